"""The browser build's download broken from outside, in headless chromium: a file missing or
refused by the server, a file cut short, a transfer dropped half-way, a package whose files do
not unpack. Each must end on the page's line that the game could not be loaded, with a button to
try again; never an alert, never "Loading…" for ever. And the page served under a strict
Content-Security-Policy still plays.
Usage: python3 tests/web/download_test.py <folder of the browser build> [broken csp]"""
import json
import os
import re
import sys

from browser_test import wait_menu
from devtools import Browser, Server

passed = []
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    (passed if ok else failures).append(what)


# Any dialog would hold the page (and the player) until answered: the page must never open one.
# Each one is counted instead of shown.
NO_DIALOGS = """window.dialogs = [];
for (const name of ['alert', 'confirm', 'prompt'])
  window[name] = function (text) { window.dialogs.push(name + ': ' + text); return null; };"""

FAILED_JS = """(() => {
  const notice = document.getElementById('notice'), again = document.getElementById('again');
  const text = document.getElementById('notice-text').textContent;
  return !notice.hidden && !again.hidden && text.includes('could not be loaded')
      ? {text: text, button: again.textContent} : null;
})()"""
LOAD_WAIT = 40  # seconds: a page that has not said it by then says "Loading…" for ever


def package_files(site):
    """Where index.js's package puts each file in index.data: name -> (start, end)."""
    with open(os.path.join(site, "index.js")) as f:
        script = f.read()
    return {name: (int(start), int(end)) for name, start, end in
            re.findall(r'"filename":"([^"]+)","start":(\d+),"end":(\d+)', script)}


def damaged_package(site, name, damage):
    """index.data with one file's bytes changed in place (its length kept)."""
    with open(os.path.join(site, "index.data"), "rb") as f:
        data = bytearray(f.read())
    start, end = package_files(site)[name]
    data[start:end] = damage(bytes(data[start:end]))
    return bytes(data)


def sound_that_does_not_unpack(packed):
    # The packed header's length of the samples, far beyond the file's end.
    return packed[:4] + (0x7ffffff0).to_bytes(4, "little") + packed[8:]


def broken_font(font):
    return bytes(len(font))


def cases(site):
    size = {name: os.path.getsize(os.path.join(site, name)) for name in ("index.data", "index.wasm", "index.js")}
    sound = next(name for name in package_files(site) if name.endswith(".wav.packed"))
    font = next(name for name in package_files(site) if name.startswith("/fonts/"))
    return [
        ("index.data missing (404)", {"/index.data": ("status", 404)}),
        ("index.data refused (500)", {"/index.data": ("status", 500)}),
        ("index.data cut to half its bytes", {"/index.data": ("cut", size["index.data"] // 2)}),
        ("index.data dropped after 100 kB", {"/index.data": ("drop", 100000)}),
        ("index.wasm missing (404)", {"/index.wasm": ("status", 404)}),
        ("index.wasm cut to half its bytes", {"/index.wasm": ("cut", size["index.wasm"] // 2)}),
        ("index.wasm dropped after 100 kB", {"/index.wasm": ("drop", 100000)}),
        ("index.js missing (404)", {"/index.js": ("status", 404)}),
        ("index.js cut to half its bytes", {"/index.js": ("cut", size["index.js"] // 2)}),
        ("a sound that does not unpack",
         {"/index.data": ("bytes", damaged_package(site, sound, sound_that_does_not_unpack))}),
        ("a font that does not open", {"/index.data": ("bytes", damaged_package(site, font, broken_font))}),
    ]


def broken_download(site, what, faults):
    server = Server(site, faults)
    browser = Browser(1200, 900)
    try:
        browser.run_before_pages(NO_DIALOGS)
        browser.open(server.url)
        said = browser.wait_for(FAILED_JS, LOAD_WAIT, "the page's line that the game could not be loaded")
        dialogs = browser.evaluate("window.dialogs")
        check(said["button"] == "Try again" and not dialogs,
              "%s: the page says \"%s\" with a button \"%s\"%s"
              % (what, said["text"].replace("\n", " / "), said["button"], ", and opened %s" % dialogs if dialogs else ""))
    except (AssertionError, TimeoutError, RuntimeError) as error:
        check(False, "%s: %s (the page shows \"%s\")" % (what, error, notice(browser)))
    finally:
        browser.close()
        server.close()


def notice(browser):
    try:
        return browser.evaluate("document.getElementById('notice-text').textContent")
    except (RuntimeError, TimeoutError):
        return "?"


def try_again(site):
    """The button loads the game again: once the server has the file, the menu comes."""
    server = Server(site, {"/index.data": ("status", 404)})
    browser = Browser(1200, 900)
    try:
        browser.open(server.url)
        browser.wait_for(FAILED_JS, LOAD_WAIT, "the page's line that the game could not be loaded")
        server.faults.clear()
        # The button loads the page anew: its menu is looked for in the new page, not the old.
        browser.click_reloading("again", LOAD_WAIT)
        wait_menu(browser, LOAD_WAIT)
        check(True, "once the file is there, \"Try again\" loads the game and the menu shows")
    except (AssertionError, TimeoutError, RuntimeError) as error:
        check(False, "try again: %s (the page shows \"%s\")" % (error, notice(browser)))
    finally:
        browser.close()
        server.close()


# What a careful host sends: scripts and styles from the site itself only, WebAssembly allowed
# to compile, nothing inline, nothing else. The README names the same policy.
STRICT_CSP = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
              "object-src 'none'; base-uri 'none'")
VIOLATIONS_JS = """window.violations = [];
document.addEventListener('securitypolicyviolation',
  e => window.violations.push(e.violatedDirective + ' ' + (e.blockedURI || 'inline')));"""


def strict_csp(site):
    server = Server(site, headers={"Content-Security-Policy": STRICT_CSP})
    browser = Browser(1200, 900)
    try:
        browser.run_before_pages(VIOLATIONS_JS)
        browser.open(server.url)
        wait_menu(browser, LOAD_WAIT)
        browser.press("Return")  # "new": the board's images and the first sound
        browser.wait_for("Module.passes > 0", 10, "the game runs")
        styled = browser.evaluate("getComputedStyle(document.body).backgroundColor")
        violations = browser.evaluate("window.violations")
        check(not violations and styled == "rgb(0, 0, 0)",
              "under a strict Content-Security-Policy the page plays, styled (%s), with no violation %s"
              % (styled, violations))
    except (AssertionError, TimeoutError, RuntimeError) as error:
        check(False, "strict Content-Security-Policy: %s (violations %s)"
              % (error, json.dumps(browser.evaluate("window.violations"))))
    finally:
        browser.close()
        server.close()


def main():
    site = sys.argv[1]
    groups = sys.argv[2:] or ["broken", "csp"]
    if "broken" in groups:
        for what, faults in cases(site):
            broken_download(site, what, faults)
        try_again(site)
    if "csp" in groups:
        strict_csp(site)
    print("%d passed, %d failed" % (len(passed), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
