"""The browser build's storage attacked from outside, in headless chromium: damaged stashes in
localStorage, stashed files outside the save folder, a browser that refuses or fills its storage,
the game opened in a second tab, two copies on one site, the save of an earlier build, the page
opened from a file. The page must always reach the menu (or say why it cannot), and the save
must come through untouched.
Usage: python3 tests/web/storage_test.py <folder of the browser build> [stashes refused tabs names page]"""
import base64
import json
import os
import shutil
import sys
import tempfile
import time

from browser_test import FLOOR_TILE, choose, place_tower, wait_board, wait_menu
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


def attempt(what, run):
    """Runs one case; a timeout or a broken page fails that case, not the ones after it."""
    try:
        run()
    except (AssertionError, TimeoutError, RuntimeError) as error:
        check(False, "%s: %s" % (what, error))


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
    files = page.evaluate("FS.readdir('/data').filter(n => n != '.' && n != '..')")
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
    browser = Browser(1200, 900)
    try:
        save = play_and_quit(browser, url)
        check(bool(save), "a real save is in the storage")
        for what, expression in DAMAGED:
            attempt("a stash of " + what, lambda: refused_stash(browser, what, expression, save))
        taken_stashes(browser, save)
        attempt("stashes outside the folder", lambda: foreign_paths(browser, save))
    except (AssertionError, TimeoutError, RuntimeError) as error:
        check(False, "stashes: %s" % error)
    finally:
        browser.close()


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
    browser = Browser(1200, 900)
    try:
        browser.run_before_pages(script)
        browser.open(url)
        wait_menu(browser, MENU_WAIT)
        if when == "write":
            browser.press("M")  # sound off: the settings file is written and stored
        said = browser.wait_for(NOTE_JS, 30, "the page's line about storage")
        browser.press("Return")
        wait_board(browser, "the board after \"new\"")
        check(line in said, "%s: the game plays, and the page says \"%s\"" % (what, said))
    except (AssertionError, TimeoutError, RuntimeError) as error:
        check(False, "%s: %s" % (what, error))
    finally:
        browser.close()


def storage_full_quit(url):
    """A quit whose save cannot be stored must not say that it is saved."""
    browser = Browser(1200, 900)
    try:
        browser.run_before_pages(REFUSED[4][1])
        browser.open(url)
        top = wait_menu(browser, MENU_WAIT)
        browser.press("M")
        browser.wait_for(NOTE_JS, 30, "the page's line about storage")
        said = quit_from_menu(browser, 4, top)
        check(said == "The game could not save your progress.", "storage full: quit says \"%s\"" % said)
    except (AssertionError, TimeoutError, RuntimeError) as error:
        check(False, "storage full, quit: %s" % error)
    finally:
        browser.close()


# ---- two tabs ----

def second_tab(url):
    browser = Browser(1200, 900)
    other = None
    try:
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
              "a second tab does not start the game and says \"%s\"" % said)
        browser.open("about:blank")  # the first tab goes, as a closed one would: it saves
        continue_game(other)
        check(other.pixels(*FLOOR_TILE) == tower, "once the first tab is gone the second starts, and"
              " \"continue\" brings back the first tab's tower")
    except (AssertionError, TimeoutError, RuntimeError) as error:
        check(False, "second tab: %s" % error)
    finally:
        if other:
            other.close()
        browser.close()


# ---- the storage's names ----

def copies_on_one_site(root):
    """Two copies of the site, at /a/ and /b/, keep their own settings."""
    browser = Browser(1200, 900)
    try:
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
    except (AssertionError, TimeoutError, RuntimeError) as error:
        check(False, "two copies on one site: %s" % error)
    finally:
        browser.close()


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
    browser = Browser(1200, 900)
    try:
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
    except (AssertionError, TimeoutError, RuntimeError) as error:
        check(False, "an earlier build's save: %s" % error)
    finally:
        browser.close()


# ---- the page from outside ----

def from_a_file(site):
    browser = Browser(1200, 900)
    try:
        browser.open("file://" + os.path.abspath(os.path.join(site, "index.html")))
        said = browser.wait_for("(%s).includes('python3 -m http.server') && (%s)" % (NOTICE_JS, NOTICE_JS),
                                20, "the page opened from a file says it needs a web server")
        check(True, "opened from a file, the page says: %s" % said.replace("\n", " / "))
    except (AssertionError, TimeoutError, RuntimeError) as error:
        check(False, "opened from a file: %s" % error)
    finally:
        browser.close()


def favicon(url):
    browser = Browser(1200, 900)
    try:
        browser.open(url)
        found = browser.evaluate("(() => { const link = document.querySelector('link[rel=icon]');"
                                 " return link ? fetch(link.href).then(r => r.ok && r.headers.get('content-length'))"
                                 " : null; })()")
        check(bool(found) and int(found) > 0, "the page names its icon, which the site serves (%s bytes)" % found)
    finally:
        browser.close()


def main():
    """Runs every group of cases, or those named after the folder."""
    site = sys.argv[1]
    groups = sys.argv[2:] or ["stashes", "refused", "tabs", "names", "page"]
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
            storage_full_quit(server.url)
        if "tabs" in groups:
            second_tab(server.url)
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
