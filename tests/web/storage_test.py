"""The browser build's storage attacked from outside, in headless chromium: damaged stashes in
localStorage, stashed files outside the save folder, a browser that refuses or fills its storage,
storage cleared or deleted under the running game, foreign entries in the page's database, files
kept aside, a tab closed or killed without beforeunload, the game opened in a second tab (also
where there are no Web Locks), two copies on one site, the save of an earlier build, the page
opened from a file. The page must always reach the menu (or say why it cannot), and the save
must come through untouched.
Usage: python3 tests/web/storage_test.py <folder of the browser build>
           [stashes refused watched foreign aside going tabs names page]"""
import base64
import json
import os
import shutil
import sys
import tempfile
import time

from browser_test import FLOOR_TILE, NEXT_FLOOR_TILE, choose, place_tower, wait_board, wait_menu
from devtools import Browser, Server

# The stash of the closing page: its name in this build (after the page's folder on the site)
# and in builds before that. A damaged stash under either must not hang the page.
STASH_KEYS = ("vorrel28 / save folder", "vorrel28 save folder")
FAR_FUTURE = 4102444800000  # 2100
MENU_WAIT = 40  # seconds: a page that has not reached the menu by then hangs

passed = []
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    (passed if ok else failures).append(what)


# How a case fails without ending the run: a check that does not hold, a page that does not
# answer in time, a browser that broke.
CASE_FAILURES = (AssertionError, TimeoutError, RuntimeError)


def attempt(what, run):
    """Runs one case; a timeout or a broken page fails that case, not the ones after it."""
    try:
        run()
    except CASE_FAILURES as error:
        check(False, "%s: %s" % (what, error))


class CaseBrowser(Browser):
    """A chromium of its own for one case, as `with CaseBrowser(what) as browser:`. A timeout or a
    broken page fails the case ("what: why"), not the ones after it; the tabs it opened, then the
    browser, close when the case ends."""

    def __init__(self, what, options=()):
        super().__init__(1200, 900, options)
        self.what = what
        self.tabs = []

    def new_tab(self):
        tab = super().new_tab()
        self.tabs.append(tab)
        return tab

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        failed = kind is not None and issubclass(kind, CASE_FAILURES)
        try:
            if failed:
                check(False, "%s: %s" % (self.what, error))
        finally:
            for tab in self.tabs:
                tab.close()
            self.close()
        return failed


# ---- the page ----

NOTICE_JS = "document.getElementById('notice').hidden ? '' : document.getElementById('notice-text').textContent"
NOTE_JS = ("(() => { const n = document.getElementById('storage-note');"
           " return n && !n.hidden ? n.textContent : ''; })()")


def file_js(path):
    """A file of the page's file system, base64, or null."""
    return ("(() => { try { const b = FS.readFile(%s); let s = '';"
            " for (let i = 0; i < b.length; ++i) s += String.fromCharCode(b[i]); return btoa(s); }"
            " catch (e) { return null; } })()" % json.dumps(path))


def text_js(path):
    return ("(() => { try { return FS.readFile(%s, {encoding: 'utf8'}); } catch (e) { return null; } })()"
            % json.dumps(path))


def quit_from_menu(page, downs, top):
    choose(page, downs, top)
    return page.wait_for("!document.getElementById('again').hidden &&"
                         " document.getElementById('notice-text').textContent", 30, "the page after quit")


def play_and_quit(page, url):
    """A real save: "new", a tower on map 1's floor, Escape, "quit". Gives the save's bytes."""
    page.open(url)
    wait_menu(page, MENU_WAIT)
    page.press("Return")
    wait_board(page, "the board after \"new\"")
    place_tower(page, FLOOR_TILE)
    page.press("Escape")
    said = quit_from_menu(page, 4, wait_menu(page, MENU_WAIT))  # the arrow stays on "new"
    if said != "Your progress is saved.":
        raise AssertionError("quit says \"%s\"" % said)
    return page.evaluate(file_js("/data/saved_data.pckl"))


def continue_game(page):
    choose(page, 1, wait_menu(page, MENU_WAIT))
    wait_board(page, "the board after \"continue\"")


def lines_since(page, start, word):
    return [line for line in page.console[start:] if word in line]


# ---- damaged and foreign stashes ----

def entry(data, time_ms=None):
    """A stashed file as the closing page writes it; by default newer than anything stored."""
    return {"time": time_ms or int(time.time() * 1000), "mode": 33188, "data": data}


def b64(text):
    return base64.b64encode(text.encode()).decode()


def text(value):
    """A script expression for that text."""
    return json.dumps(value)


def folder(files):
    """A script expression for a stash of these files, as JSON."""
    return json.dumps(json.dumps(files))


# What the case is, and the stash's text as a script expression, made when the case runs (a
# stashed file's time must be later than the save's to be taken).
DAMAGED = [
    ("text that is not JSON", lambda: text("garbage{{")),
    ("null", lambda: text("null")),
    ("a number", lambda: text("42")),
    ("an array", lambda: text("[1, 2, 3]")),
    ("megabytes of text", lambda: "'x'.repeat(2300000)"),  # under each of the two names: 4.6 MB in all
    ("data that is not base64", lambda: folder({"/data/saved_data.pckl": entry("%% not base64 %%")})),
    ("an entry that is text", lambda: folder({"/data/saved_data.pckl": "text"})),
    ("an entry with a time that is text", lambda: folder(
        {"/data/saved_data.pckl": {"time": "tomorrow", "mode": 33188, "data": b64("x")}})),
    ("a save from the year 2100", lambda: folder({"/data/saved_data.pckl": entry(b64("x"), FAR_FUTURE)})),
    ("an entry in a folder that does not exist", lambda: folder({"/data/sub/x": entry(b64("x"))})),
    ("5000 junk entries", lambda: "JSON.stringify(Object.fromEntries(Array.from({length: 5000},"
                                  " (_, i) => ['/data/junk-' + i, {time: Date.now(), mode: 33188, data: 'eA=='}])))"),
]

SHIPPED = {
    "/assets/maps/map_1.txt": None,  # filled from the page before any stash
    "/fonts/LiberationSans-Regular.ttf": None,
}
OUTSIDE = [
    ("a map of the game", "/assets/maps/map_1.txt"),
    ("the font", "/fonts/LiberationSans-Regular.ttf"),
    ("a map reached through ..", "/data/../assets/maps/map_1.txt"),
]


def reload_with_stash(page, stash_expression):
    page.evaluate("(() => { const text = %s; for (const key of %s) localStorage.setItem(key, text); })()"
                  % (stash_expression, json.dumps(STASH_KEYS)))
    start = len(page.console)
    page.reload()
    return start


def stash_gone_js():
    return "localStorage.getItem(%s) === null" % json.dumps(STASH_KEYS[0])


def refused_stash(page, what, stash_expression, save):
    start = reload_with_stash(page, stash_expression())
    wait_menu(page, MENU_WAIT)
    page.wait_for(stash_gone_js(), 10, "the stash of %s removed" % what)
    ok = page.evaluate(file_js("/data/saved_data.pckl")) == save
    # The records file is the game's own, written by the plays before; nothing of the stash may join it.
    files = page.evaluate("FS.readdir('/data').filter(n => n != '.' && n != '..' && n != 'records.txt')")
    dropped = lines_since(page, start, "dropped")
    check(ok and files == ["saved_data.pckl"] and len(dropped) == 1,
          "a stash of %s: the menu, the save untouched, nothing else in the folder %s, one line %s"
          % (what, files if len(files) < 5 else "(%d files)" % len(files), dropped))


def foreign_paths(page, save):
    for path in SHIPPED:
        SHIPPED[path] = page.evaluate(file_js(path))
    for what, path in OUTSIDE:
        def run():
            start = reload_with_stash(page, folder({path: entry(b64("junk"))}))
            wait_menu(page, MENU_WAIT)
            page.wait_for(stash_gone_js(), 10, "the stash of %s removed" % what)
            intact = all(page.evaluate(file_js(p)) == shipped for p, shipped in SHIPPED.items())
            dropped = lines_since(page, start, "dropped")
            check(intact and page.evaluate(file_js("/data/saved_data.pckl")) == save and len(dropped) == 1,
                  "a stash of %s (%s) is dropped with one line %s; the game's files and the save are untouched"
                  % (what, path, dropped))
        attempt("a stash of " + what, run)
    continue_game(page)
    check(True, "after them, \"continue\" plays the save on the shipped map")


def taken_stashes(page, save):
    """What a stash may still do: a newer file of the game's is taken, an older one is not."""
    def newer_settings():
        reload_with_stash(page, folder({"/data/settings.txt": entry(b64("sound off\n"))}))
        wait_menu(page, MENU_WAIT)
        page.wait_for(stash_gone_js(), 15, "the stash of newer settings removed once stored")
        check(page.evaluate(text_js("/data/settings.txt")) == "sound off\n",
              "a stash of newer settings is taken over")
    attempt("newer settings", newer_settings)

    def older_save():
        reload_with_stash(page, folder({"/data/saved_data.pckl": entry(b64("junk"), 1000)}))
        wait_menu(page, MENU_WAIT)
        check(page.evaluate(file_js("/data/saved_data.pckl")) == save, "a stash of an older save leaves the save")
    attempt("older save", older_save)


def stashes(url):
    with CaseBrowser("stashes") as browser:
        save = play_and_quit(browser, url)
        check(bool(save), "a real save is in the storage")
        for what, expression in DAMAGED:
            attempt("a stash of " + what, lambda: refused_stash(browser, what, expression, save))
        taken_stashes(browser, save)
        attempt("stashes outside the folder", lambda: foreign_paths(browser, save))


# ---- storage refused ----

REFUSE = "(() => { throw new DOMException('refused', 'SecurityError'); })"
REFUSED = [
    ("no IndexedDB", "Object.defineProperty(window, 'indexedDB', {get: () => undefined, configurable: true});",
     "will not be kept", None),
    ("IndexedDB and localStorage refused",
     "for (const name of ['indexedDB', 'localStorage'])"
     " Object.defineProperty(window, name, {get: %s, configurable: true});" % REFUSE,
     "will not be kept", None),
    ("localStorage refused", "Object.defineProperty(window, 'localStorage', {get: %s, configurable: true});" % REFUSE,
     "not when the page closes", None),
    ("IndexedDB that never answers", "IDBFactory.prototype.open = function () { return {}; };",
     "will not be kept", None),
    ("storage full", "IDBObjectStore.prototype.put = function () {"
     " throw new DOMException('full', 'QuotaExceededError'); };", "will not be kept", "write"),
    ("storage full, the write aborted", "(() => { const put = IDBObjectStore.prototype.put;"
     " IDBObjectStore.prototype.put = function () { const r = put.apply(this, arguments);"
     " this.transaction.abort(); return r; }; })();", "will not be kept", "write"),
]


def refused_storage(url, what, script, line, when):
    with CaseBrowser(what) as browser:
        browser.run_before_pages(script)
        browser.open(url)
        wait_menu(browser, MENU_WAIT)
        if when == "write":
            browser.press("M")  # sound off: the settings file is written and stored
        said = browser.wait_for(NOTE_JS, 30, "the page's line about storage")
        browser.press("Return")
        wait_board(browser, "the board after \"new\"")
        check(line in said, "%s: the game plays, and the page says \"%s\"" % (what, said))


# Storage that takes a write and does not keep it whole: quit must not say that it is saved.
LOSES_BYTES = ("(() => { const put = IDBObjectStore.prototype.put;"
               " IDBObjectStore.prototype.put = function (value, key) {"
               " const kept = value && value.contents ? Object.assign({}, value, {contents: new Uint8Array(0)}) : value;"
               " return put.call(this, kept, key); }; })();")
UNSAVED_QUITS = [
    ("storage full", REFUSED[4][1]),
    ("a storage that keeps the files empty", LOSES_BYTES),
]


def unsaved_quit(url, what, script):
    """A quit whose save cannot be stored must not say that it is saved."""
    with CaseBrowser("%s, quit" % what) as browser:
        browser.run_before_pages(script)
        browser.open(url)
        top = wait_menu(browser, MENU_WAIT)
        browser.press("M")
        browser.wait_for(NOTE_JS, 30, "the page's line about storage")
        said = quit_from_menu(browser, 4, top)
        check(said == "The game could not save your progress.", "%s: quit says \"%s\"" % (what, said))


# ---- storage that goes away under the game ----

DB = "vorrel28 /"
KEPT_JS = "new Promise(done => Module.whenFilesKept(done))"
DELETE_JS = ("new Promise(done => { const r = indexedDB.deleteDatabase(%s);"
             " r.onsuccess = () => done('deleted'); r.onblocked = () => done('blocked');"
             " r.onerror = () => done('refused'); })" % json.dumps(DB))
FAIL_ONCE = ("(() => { const put = IDBObjectStore.prototype.put; let failed = false;"
             " IDBObjectStore.prototype.put = function () { if (!failed) { failed = true;"
             " throw new DOMException('full', 'QuotaExceededError'); } return put.apply(this, arguments); }; })();")


def settings_written(page, text_value):
    page.wait_for("(%s) === %s" % (text_js("/data/settings.txt"), json.dumps(text_value)), 10,
                  "M writes the settings")
    page.evaluate(KEPT_JS)


def cleared_under_the_game(url):
    """The site's data cleared while the game runs: the next write makes the storage anew."""
    with CaseBrowser("site data cleared under the game") as browser:
        browser.open(url)
        wait_menu(browser, MENU_WAIT)
        browser.send("Storage.clearDataForOrigin", origin=url.rstrip("/"), storageTypes="indexeddb,local_storage")
        # The browser answers before it has cleared: the next write is the one after the clearing.
        # (asked again each second: while it clears, the browser may leave the question unanswered)
        browser.wait_for("Promise.race([indexedDB.databases().then(l => !l.some(d => d.name === %s)),"
                         " new Promise(done => setTimeout(() => done(false), 1000))])" % json.dumps(DB), 20,
                         "the site's database cleared")
        browser.press("M")
        settings_written(browser, "sound off\n")
        note = browser.evaluate(NOTE_JS)
        browser.reload()
        wait_menu(browser, MENU_WAIT)
        kept = browser.evaluate(text_js("/data/settings.txt"))
        check(not note and kept == "sound off\n", "site data cleared under the game: the next write is kept"
              " (the page's line %r, the settings after a reload %r)" % (note, kept))


def retried_after_a_failure(url):
    """A write the storage refuses once: the next write tries again, and the page's line goes."""
    with CaseBrowser("a write refused once") as browser:
        browser.run_before_pages(FAIL_ONCE)
        browser.open(url)
        wait_menu(browser, MENU_WAIT)
        browser.press("M")
        settings_written(browser, "sound off\n")
        refused = browser.evaluate(NOTE_JS)
        browser.press("M")
        settings_written(browser, "sound on\n")
        after = browser.evaluate(NOTE_JS)
        browser.reload()
        wait_menu(browser, MENU_WAIT)
        kept = browser.evaluate(text_js("/data/settings.txt"))
        check("will not be kept" in refused and not after and kept == "sound on\n",
              "a refused write, then another: the page says %r, then %r, and keeps %r"
              % (refused, after, kept))


# IndexedDB that does not answer the page's first request, and answers every later one.
LATE_ANSWER = ("(() => { const open = IDBFactory.prototype.open; let first = true;"
               " IDBFactory.prototype.open = function () {"
               " if (first) { first = false; return {}; } return open.apply(this, arguments); }; })();")


def answered_late(url):
    """The storage silent at the start answers at the next write: the write is kept, and the save
    it held joins the folder, untouched."""
    with CaseBrowser("storage that answers late") as browser:
        save = play_and_quit(browser, url)
        browser.run_before_pages(LATE_ANSWER)
        browser.reload()
        wait_menu(browser, MENU_WAIT)
        silent = browser.evaluate(NOTE_JS)
        browser.press("M")
        settings_written(browser, "sound off\n")
        after = browser.evaluate(NOTE_JS)
        browser.open("about:blank")
        other = browser.new_tab()
        other.open(url)
        wait_menu(other, MENU_WAIT)
        kept = other.evaluate(text_js("/data/settings.txt"))
        check("will not be kept" in silent and not after and kept == "sound off\n" and
              other.evaluate(file_js("/data/saved_data.pckl")) == save,
              "storage silent at the start (%r), then answering: the next write is kept (%r, the settings %r)"
              " and the save is untouched" % (silent, after, kept))


def answered_late_over_a_save(url):
    """A new campaign quit while the storage was silent at the start: once it answers, the save it
    held is kept aside as replaced, never overwritten."""
    with CaseBrowser("storage that answers late, over a save") as browser:
        save = play_and_quit(browser, url)
        browser.run_before_pages(LATE_ANSWER)
        browser.reload()
        wait_menu(browser, MENU_WAIT)
        browser.press("Return")
        wait_board(browser, "the board after \"new\"")
        place_tower(browser, NEXT_FLOOR_TILE)
        browser.press("Escape")
        said = quit_from_menu(browser, 4, wait_menu(browser, MENU_WAIT))
        browser.open("about:blank")
        other = browser.new_tab()
        other.open(url)
        wait_menu(other, MENU_WAIT)
        aside = [name for name in other.evaluate(FOLDER_JS) if ".replaced-" in name]
        kept = [other.evaluate(file_js("/data/" + name)) for name in aside]
        new = other.evaluate(file_js("/data/saved_data.pckl"))
        check(said == "Your progress is saved." and kept == [save] and new and new != save,
              "a quit while the storage was silent at the start: \"%s\", and the save it held is kept"
              " aside (%s)" % (said, aside))


def deleted_under_the_game(url):
    """The save's database deleted by a script while the game runs: quit writes it anew, and only
    then says that the progress is saved."""
    with CaseBrowser("the database deleted under the game") as browser:
        browser.open(url)
        wait_menu(browser, MENU_WAIT)
        browser.press("Return")
        wait_board(browser, "the board after \"new\"")
        tower = place_tower(browser, FLOOR_TILE)
        browser.press("Escape")
        top = wait_menu(browser, MENU_WAIT)
        how = browser.evaluate(DELETE_JS)
        said = quit_from_menu(browser, 4, top)
        browser.click_reloading("again")
        continue_game(browser)
        check(said == "Your progress is saved." and browser.pixels(*FLOOR_TILE) == tower,
              "the database deleted under the game (%s): quit says \"%s\", and \"continue\" brings the"
              " tower back" % (how, said))


# ---- what the page's own database may hold ----

def plant_js(entries):
    """Puts entries (a script expression for [key, value] pairs) into the page's database, laid
    out as the page lays it out."""
    return """new Promise((done, fail) => {
  const request = indexedDB.open(%s, 21);
  request.onupgradeneeded = () => {
    request.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', {unique: false});
  };
  request.onsuccess = () => {
    const db = request.result;
    const put = db.transaction(['FILE_DATA'], 'readwrite');
    for (const [key, value] of %s) put.objectStore('FILE_DATA').put(value, key);
    put.oncomplete = () => { db.close(); done(true); };
    put.onerror = () => fail(String(put.error));
  };
  request.onerror = () => fail(String(request.error));
})""" % (json.dumps(DB), entries)


def plant_and_open(page, url, entries):
    """Plants entries from another document of the site (the game's own page would make its
    database the folder again as it goes), then opens the game."""
    page.open(url + "favicon.ico")
    page.evaluate(plant_js(entries))
    start = len(page.console)
    page.open(url)
    return start


KEYS_JS = """new Promise(done => {
  const request = indexedDB.open(%s);
  request.onsuccess = () => {
    const db = request.result;
    const keys = db.transaction(['FILE_DATA']).objectStore('FILE_DATA').getAllKeys();
    keys.onsuccess = () => { db.close(); done(keys.result); };
  };
})""" % json.dumps(DB)
FOLDER_JS = "FS.readdir('/data').filter(n => n != '.' && n != '..').sort()"


def stored_file(text_value, time_ms="Date.now()"):
    return ("{timestamp: new Date(%s), mode: 33188, contents: new TextEncoder().encode(%s)}"
            % (time_ms, json.dumps(text_value)))


def foreign_entries(url):
    """Entries of the page's database outside the save folder are never mounted over the game's
    own files (a map, the font), and leave the database."""
    with CaseBrowser("foreign entries in the database") as browser:
        browser.open(url)
        wait_menu(browser, MENU_WAIT)
        shipped = {path: browser.evaluate(file_js(path)) for path in SHIPPED}
        start = plant_and_open(browser, url, "[%s]" % ", ".join(
            "[%s, %s]" % (json.dumps(path), stored_file("junk\n")) for path in
            list(SHIPPED) + ["/data/../assets/maps/map_2.txt", "/elsewhere.txt"]))
        wait_menu(browser, MENU_WAIT)
        intact = all(browser.evaluate(file_js(path)) == bytes_ for path, bytes_ in shipped.items())
        browser.evaluate(KEPT_JS)
        keys = browser.evaluate(KEYS_JS)
        dropped = lines_since(browser, start, "dropped")
        check(intact and all(key.startswith("/data/") and ".." not in key for key in keys) and len(dropped) == 1,
              "entries of the database for a map, the font and outside the folder are not taken, with one"
              " line %s, and leave it (it holds %s)" % (dropped, keys))


def save_as_folder(url):
    """A save stored as a folder is kept aside as unreadable, and a new save is written."""
    with CaseBrowser("a save stored as a folder") as browser:
        plant_and_open(browser, url, "[['/data/saved_data.pckl', {timestamp: new Date(), mode: 16877}],"
                                     " ['/data/saved_data.pckl/inside', %s]]" % stored_file("x"))
        top = wait_menu(browser, MENU_WAIT)
        names = browser.evaluate(FOLDER_JS)
        aside = [name for name in names if name.startswith("saved_data.pckl.unreadable-")]
        browser.press("Return")
        wait_board(browser, "the board after \"new\"")
        tower = place_tower(browser, FLOOR_TILE)
        browser.press("Escape")
        said = quit_from_menu(browser, 4, wait_menu(browser, MENU_WAIT))
        browser.click_reloading("again")
        continue_game(browser)
        check(len(aside) == 1 and "saved_data.pckl" not in names and said == "Your progress is saved." and
              browser.pixels(*FLOOR_TILE) == tower and top,
              "a save stored as a folder is kept aside (%s), and a new one is saved (\"%s\") and continued"
              % (names, said))


# ---- files kept aside ----

def replaced_save_survives(url):
    """"new" over a saved campaign keeps the save it replaced; it is still there after Play again."""
    with CaseBrowser("a replaced save") as browser:
        play_and_quit(browser, url)
        browser.click_reloading("again")
        wait_menu(browser, MENU_WAIT)
        browser.press("Return")
        wait_board(browser, "the board after the second \"new\"")
        place_tower(browser, NEXT_FLOOR_TILE)  # another campaign than the saved one
        browser.press("Escape")
        said = quit_from_menu(browser, 4, wait_menu(browser, MENU_WAIT))
        kept = [name for name in browser.evaluate(FOLDER_JS) if ".replaced-" in name]
        browser.click_reloading("again")
        wait_menu(browser, MENU_WAIT)
        after = [name for name in browser.evaluate(FOLDER_JS) if ".replaced-" in name]
        check(said == "Your progress is saved." and len(kept) == 1 and after == kept,
              "a save replaced by \"new\" is kept aside (%s) and still there after Play again (%s)" % (kept, after))


def aside_capped(url):
    """Of five replaced saves and five unreadable ones in the database, the newest three of each stay."""
    with CaseBrowser("files kept aside capped") as browser:
        names = ["saved_data.pckl.%s-2026010%d-120000" % (kind, day) for kind in ("replaced", "unreadable")
                 for day in (1, 2, 3, 4, 5)] + ["saved_data.pckl.replaced-20260105-120000-2"]
        plant_and_open(browser, url, "[%s]" % ", ".join(
            "['/data/%s', %s]" % (name, stored_file(name)) for name in names))
        wait_menu(browser, MENU_WAIT)
        browser.evaluate(KEPT_JS)
        kept = browser.evaluate(FOLDER_JS)
        keys = sorted(key.split("/")[-1] for key in browser.evaluate(KEYS_JS))
        want = sorted(["saved_data.pckl.replaced-20260104-120000", "saved_data.pckl.replaced-20260105-120000",
                       "saved_data.pckl.replaced-20260105-120000-2"] +
                      ["saved_data.pckl.unreadable-2026010%d-120000" % day for day in (3, 4, 5)])
        check(kept == want and keys == want, "files kept aside: the newest three of each kind stay (%s)" % kept)


# ---- a tab that goes without beforeunload ----

# As on phones and tablets: the page never hears beforeunload.
NO_BEFOREUNLOAD = """(() => {
  const add = EventTarget.prototype.addEventListener;
  EventTarget.prototype.addEventListener = function (type, ...rest) {
    if (type !== 'beforeunload') return add.call(this, type, ...rest);
  };
  Object.defineProperty(window, 'onbeforeunload', {set() {}, get() { return null; }, configurable: true});
})();"""
# A disk slow to commit: a write to IndexedDB is taken and never completes.
SLOW_COMMIT = """(() => {
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function () {
    const request = put.apply(this, arguments);
    const store = this;
    (function busy() { store.count().onsuccess = busy; })();
    return request;
  };
})();"""


def tower_on_a_new_board(page, url):
    page.open(url)
    wait_menu(page, MENU_WAIT)
    page.press("Return")
    wait_board(page, "the board after \"new\"")
    return place_tower(page, FLOOR_TILE)


def closed_without_beforeunload(url):
    """A tab closed as a phone closes it: pagehide, no beforeunload. The next start continues."""
    with CaseBrowser("a tab closed without beforeunload") as browser:
        browser.run_before_pages(NO_BEFOREUNLOAD)
        tower = tower_on_a_new_board(browser, url)
        browser.open("about:blank")
        browser.open(url)
        continue_game(browser)
        check(browser.pixels(*FLOOR_TILE) == tower, "a tab closed without beforeunload has saved:"
              " \"continue\" brings the tower back")


def hidden_then_killed(url):
    """A tab put in the background, then killed with its page (no event at all): it saved when it
    was hidden."""
    with CaseBrowser("a tab hidden, then killed") as browser:
        tower = tower_on_a_new_board(browser, url)
        other = browser.new_tab()
        other.send("Page.bringToFront")
        browser.wait_for("document.visibilityState === 'hidden'", 10, "the first tab hidden")
        browser.crash()
        other.open(url)
        continue_game(other)
        check(other.pixels(*FLOOR_TILE) == tower, "a tab hidden, then killed, has saved: \"continue\" in"
              " another brings the tower back")


def settings_written_through(url):
    """M on a disk slow to commit, then the tab killed at once: the choice is kept all the same."""
    with CaseBrowser("settings written through") as browser:
        browser.run_before_pages(SLOW_COMMIT)
        browser.open(url)
        wait_menu(browser, MENU_WAIT)
        browser.press("M")
        browser.wait_for("(%s) === 'sound off\\n'" % text_js("/data/settings.txt"), 10, "M writes the settings")
        browser.crash()
        other = browser.new_tab()
        other.open(url)
        wait_menu(other, MENU_WAIT)
        kept = other.evaluate(text_js("/data/settings.txt"))
        check(kept == "sound off\n", "M, then the tab killed before IndexedDB commits: the settings are"
              " kept (%r)" % kept)


# ---- two tabs ----

def second_tab(url, options=(), where=""):
    with CaseBrowser("second tab%s" % where, options) as browser:
        browser.open(url)
        wait_menu(browser, MENU_WAIT)
        browser.press("Return")
        wait_board(browser, "the board in the first tab")
        tower = place_tower(browser, FLOOR_TILE)
        other = browser.new_tab()
        other.send("Page.bringToFront")
        other.open(url)
        # The page says why it waits once it has found the game open elsewhere.
        said = other.wait_for("(%s).includes('open in another tab') && (%s)" % (NOTICE_JS, NOTICE_JS), 30,
                              "the second tab's line")
        started = other.evaluate("typeof Module == 'object' && Module.passes > 0")
        check("open in another tab" in said and not started,
              "a second tab%s does not start the game and says \"%s\"" % (where, said))
        browser.open("about:blank")  # the first tab goes, as a closed one would: it saves
        continue_game(other)
        check(other.pixels(*FLOOR_TILE) == tower, "once the first tab%s is gone the second starts, and"
              " \"continue\" brings back the first tab's tower" % where)


# A host name other than this computer's, mapped to it: plain http there is no secure context,
# so the page has no Web Locks.
INSECURE = ("--host-resolver-rules=MAP vorrel.test 127.0.0.1",)
# A tab in the background gets no frames: a started game shows only as the notice gone.
STARTED_JS = "typeof Module == 'object' && !!Module.canvas && document.getElementById('notice').hidden"
DECIDED_JS = ("(%s) || document.getElementById('notice-text').textContent.includes('open in another tab')"
              % STARTED_JS)


def insecure_url(server):
    return "http://vorrel.test:%d/" % server.port


def tabs_at_once(url):
    """Two tabs opened at the same moment (a restored session) without Web Locks: one plays."""
    with CaseBrowser("two tabs at once without Web Locks", INSECURE) as browser:
        other = browser.new_tab()
        for page in (browser, other):
            page._events.clear()
            page.send("Page.navigate", url=url)
        # Each tab's page is there before it is asked anything; the two loaded at the same time.
        for page in (browser, other):
            page.wait_event("Page.loadEventFired", MENU_WAIT)
        for page in (browser, other):
            page.wait_for(DECIDED_JS, MENU_WAIT, "the tab starts or says the game is open elsewhere")
        locks = browser.evaluate("[window.isSecureContext, typeof navigator.locks]")
        started = [page.evaluate(STARTED_JS) for page in (browser, other)]
        check(locks == [False, "undefined"] and started.count(True) == 1,
              "two tabs opened at once without Web Locks (secure context, locks: %s): one starts (%s)"
              % (locks, started))


def first_tab_killed(url):
    """Without Web Locks, a tab killed with its page leaves its claim behind: the waiting tab
    takes it over once no one answers for it, and continues the killed tab's save."""
    with CaseBrowser("first tab killed without Web Locks", INSECURE) as browser:
        tower = tower_on_a_new_board(browser, url)
        other = browser.new_tab()
        other.send("Page.bringToFront")
        other.open(url)
        other.wait_for("document.getElementById('notice-text').textContent.includes('open in another tab')",
                       MENU_WAIT, "the second tab waits")
        browser.crash()
        continue_game(other)
        check(other.pixels(*FLOOR_TILE) == tower, "without Web Locks, once the first tab is killed the second"
              " starts, and \"continue\" brings back the first tab's tower")


# ---- the storage's names ----

def copies_on_one_site(root):
    """Two copies of the site, at /a/ and /b/, keep their own settings."""
    with CaseBrowser("two copies on one site") as browser:
        browser.open(root + "a/")
        wait_menu(browser, MENU_WAIT)
        browser.press("M")
        browser.wait_for("(%s) === 'sound off\\n'" % text_js("/data/settings.txt"), 10, "M writes the settings")
        browser.evaluate("new Promise(done => Module.whenFilesKept(done))")
        browser.open(root + "b/")
        wait_menu(browser, MENU_WAIT)
        in_b = browser.evaluate(text_js("/data/settings.txt"))
        browser.open(root + "a/")
        wait_menu(browser, MENU_WAIT)
        in_a = browser.evaluate(text_js("/data/settings.txt"))
        check(in_b is None and in_a == "sound off\n",
              "two copies on one site keep their own settings (/b/: %r, /a/ again: %r)" % (in_b, in_a))


# The storage of earlier builds, as emscripten's IDBFS wrote it: database "/data", store FILE_DATA.
PLANT_OLD_SAVE = """new Promise((done, fail) => {
  const request = indexedDB.open('/data', 21);
  request.onupgradeneeded = () => {
    request.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', {unique: false});
  };
  request.onsuccess = () => {
    const db = request.result;
    const put = db.transaction(['FILE_DATA'], 'readwrite');
    put.objectStore('FILE_DATA').put({timestamp: new Date(1700000000000), mode: 33188,
                                      contents: new TextEncoder().encode('sound off\\n')}, '/data/settings.txt');
    put.oncomplete = () => { db.close(); done(true); };
    put.onerror = () => fail(put.error);
  };
  request.onerror = () => fail(request.error);
})"""
OLD_DB_JS = "indexedDB.databases().then(all => all.some(db => db.name === '/data'))"


def old_save_carried_once(root):
    """The save of an earlier build goes to the first copy opened after it, and only there."""
    with CaseBrowser("an earlier build's save") as browser:
        browser.open(root + "a/")
        wait_menu(browser, MENU_WAIT)
        browser.evaluate(PLANT_OLD_SAVE)
        browser.open(root + "b/")
        wait_menu(browser, MENU_WAIT)
        carried = browser.evaluate(text_js("/data/settings.txt"))
        browser.wait_for("%s.then(old => !old)" % OLD_DB_JS, 15, "the old storage removed")
        browser.open(root + "c/")
        wait_menu(browser, MENU_WAIT)
        again = browser.evaluate(text_js("/data/settings.txt"))
        check(carried == "sound off\n" and again is None,
              "an earlier build's save goes to the first copy opened, once (/b/: %r, /c/: %r)" % (carried, again))


# ---- the page from outside ----

def from_a_file(site):
    with CaseBrowser("opened from a file") as browser:
        browser.open("file://" + os.path.abspath(os.path.join(site, "index.html")))
        said = browser.wait_for("(%s).includes('python3 -m http.server') && (%s)" % (NOTICE_JS, NOTICE_JS),
                                20, "the page opened from a file says it needs a web server")
        check(True, "opened from a file, the page says: %s" % said.replace("\n", " / "))


def favicon(url):
    with CaseBrowser("favicon") as browser:
        browser.open(url)
        found = browser.evaluate("(() => { const link = document.querySelector('link[rel=icon]');"
                                 " return link ? fetch(link.href).then(r => r.ok && r.headers.get('content-length'))"
                                 " : null; })()")
        check(bool(found) and int(found) > 0, "the page names its icon, which the site serves (%s bytes)" % found)


def main():
    """Runs every group of cases, or those named after the folder."""
    site = sys.argv[1]
    groups = sys.argv[2:] or ["stashes", "refused", "watched", "foreign", "aside", "going", "tabs", "names", "page"]
    # One site with three copies of the game under sub-paths, as on a personal site.
    root_folder = tempfile.mkdtemp(prefix="vorrel-site-")
    for name in ("a", "b", "c"):
        os.symlink(os.path.abspath(site), os.path.join(root_folder, name))
    server = Server(site)
    shared = Server(root_folder)
    try:
        if "stashes" in groups:
            stashes(server.url)
        if "refused" in groups:
            for what, script, line, when in REFUSED:
                refused_storage(server.url, what, script, line, when)
            for what, script in UNSAVED_QUITS:
                unsaved_quit(server.url, what, script)
        if "watched" in groups:
            cleared_under_the_game(server.url)
            retried_after_a_failure(server.url)
            answered_late(server.url)
            answered_late_over_a_save(server.url)
            deleted_under_the_game(server.url)
        if "foreign" in groups:
            foreign_entries(server.url)
            save_as_folder(server.url)
        if "aside" in groups:
            replaced_save_survives(server.url)
            aside_capped(server.url)
        if "going" in groups:
            closed_without_beforeunload(server.url)
            hidden_then_killed(server.url)
            settings_written_through(server.url)
        if "tabs" in groups:
            second_tab(server.url)
            second_tab(insecure_url(server), INSECURE, " without Web Locks")
            tabs_at_once(insecure_url(server))
            first_tab_killed(insecure_url(server))
        if "names" in groups:
            copies_on_one_site(shared.url)
            old_save_carried_once(shared.url)
        if "page" in groups:
            from_a_file(site)
            attempt("favicon", lambda: favicon(server.url))
    finally:
        server.close()
        shared.close()
        shutil.rmtree(root_folder, ignore_errors=True)
    print("%d passed, %d failed" % (len(passed), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
