"""Measures the browser build in headless chromium (docs/performance.md): gzip sizes of the
served files, time from the start of the page load to the first frame on the canvas, passes per
second in a wave, and chromium's CPU use at the menu and in a wave.
Usage: python3 tests/web/measure.py <folder of the browser build> [seconds per measurement] [folder for
screenshots of the menu and a wave]"""
import gzip
import os
import sys
import time

from devtools import Browser, Server
from browser_test import FLOOR_TILE, board_js, wait_menu

# Notes the time of the first picture the game puts on the canvas (SDL presents with
# putImageData), on the page's clock, whose zero is the start of the navigation.
FIRST_FRAME_PROBE = """
(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    if (window.firstFrameAt === undefined) window.firstFrameAt = performance.now();
    return put.apply(this, args);
  };
})();
"""


def sizes(folder):
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            raw = open(path, "rb").read()
            print("| %s | %d | %d |" % (name, len(raw), len(gzip.compress(raw, 9))))


def cpu_and_passes(browser, seconds):
    cpu, passes, start = browser.cpu_seconds(), browser.evaluate("Module.passes || 0"), time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    cpu_share = (browser.cpu_seconds() - cpu) / elapsed * 100
    return cpu_share, (browser.evaluate("Module.passes || 0") - passes) / elapsed


def main():
    folder = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10
    shots = sys.argv[3] if len(sys.argv) > 3 else None
    print("| file | bytes | gzip -9 |\n|---|---|---|")
    sizes(folder)
    server = Server(folder)
    browser = Browser(1200, 900)
    try:
        browser.send("Page.addScriptToEvaluateOnNewDocument", source=FIRST_FRAME_PROBE)
        for visit in ("first visit (empty browser cache)", "second visit (files from the browser cache)"):
            browser.open(server.url)
            wait_menu(browser)
            timing = browser.evaluate("[firstFrameAt, performance.getEntriesByType('navigation')[0].loadEventEnd]")
            print("%s: first frame %.0f ms after the navigation started (load event at %.0f ms)"
                  % (visit, timing[0], timing[1]))
        if shots:
            browser.screenshot(os.path.join(shots, "menu.png"))
        time.sleep(2)
        cpu, _ = cpu_and_passes(browser, seconds)
        print("menu: chromium CPU %.1f %% of one core" % cpu)
        browser.press("Return")
        browser.wait_for(board_js(), 30, "the board")
        browser.click(FLOOR_TILE[0] + 16, FLOOR_TILE[1] + 16)
        browser.press("Space")
        time.sleep(2)
        cpu, passes = cpu_and_passes(browser, seconds)
        print("wave: chromium CPU %.1f %% of one core, %.1f passes a second" % (cpu, passes))
        if shots:
            browser.screenshot(os.path.join(shots, "wave.png"))
    finally:
        browser.close()
        server.close()


if __name__ == "__main__":
    main()
