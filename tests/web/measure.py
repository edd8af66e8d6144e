"""Measures the browser build in headless chromium (docs/performance.md): sizes of the served
files, time from the start of the page load to the first frame on the canvas, passes per second
in a wave, and chromium's CPU use on each screen beside two reference pages in the same run (a
blank page and an empty requestAnimationFrame loop), as a ratio to the loop: the share of a
core depends on the machine and its load, the ratio much less.
Usage: python3 tests/web/measure.py <folder of the browser build> [seconds per measurement] [folder for
screenshots of the menu and a wave]"""
import gzip
import os
import sys
import time

from devtools import Browser, Server
from browser_test import FLOOR_TILE, board_js, wait_menu

# Notes the time of the first picture the game puts on the canvas (with putImageData), on the
# page's clock, whose zero is the start of the navigation, and counts the pixels sent.
FIRST_FRAME_PROBE = """
(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  window.puts = 0;
  window.pixelsPut = 0;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    if (window.firstFrameAt === undefined) window.firstFrameAt = performance.now();
    window.puts += 1;
    window.pixelsPut += args.length > 6 ? args[5] * args[6] : args[0].width * args[0].height;
    return put.apply(this, args);
  };
})();
"""

BLANK_PAGE = "data:text/html,<!doctype html><title>blank</title>"
ANIMATION_LOOP = ("data:text/html,<!doctype html><title>loop</title>"
                  "<script>(function f() { requestAnimationFrame(f); })();</script>")


def sizes(folder):
    total_raw = total_gzip = 0
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            raw = open(path, "rb").read()
            packed = len(gzip.compress(raw, 9))
            total_raw, total_gzip = total_raw + len(raw), total_gzip + packed
            print("| %s | %d | %d |" % (name, len(raw), packed))
    print("| all | %d | %d |" % (total_raw, total_gzip))


def cpu_and_passes(browser, seconds):
    cpu, passes, start = browser.cpu_seconds(), browser.evaluate("window.Module && Module.passes || 0"), time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    cpu_share = (browser.cpu_seconds() - cpu) / elapsed * 100
    return cpu_share, (browser.evaluate("window.Module && Module.passes || 0") - passes) / elapsed


def loadavg():
    return open("/proc/loadavg").read().split()[0]


def report(name, cpu, loop, extra=""):
    ratio = " (%.2fx the loop)" % (cpu / loop) if loop > 0 else ""
    print("%s: chromium CPU %.1f %% of one core%s%s [load %s]" % (name, cpu, ratio, extra, loadavg()), flush=True)


def references(browser, seconds):
    browser.open(BLANK_PAGE)
    time.sleep(1)
    blank, _ = cpu_and_passes(browser, seconds)
    browser.open(ANIMATION_LOOP)
    time.sleep(1)
    loop, _ = cpu_and_passes(browser, seconds)
    report("blank page", blank, loop)
    report("empty requestAnimationFrame loop", loop, loop)
    return loop


def screens(browser, server, seconds, loop, shots):
    browser.open(server.url)
    wait_menu(browser)
    if shots:
        browser.screenshot(os.path.join(shots, "menu.png"))
    # For some seconds after a load chromium compiles the wasm's optimised tier in the background
    # (measured: 5.4 % of a core in the first 5 s at the menu, 0.0 to 1.2 % after 7 s).
    time.sleep(10)
    cpu, _ = cpu_and_passes(browser, seconds)
    report("menu", cpu, loop)
    browser.press("Return")
    browser.wait_for(board_js(), 30, "the board")
    browser.click(FLOOR_TILE[0] + 16, FLOOR_TILE[1] + 16)
    time.sleep(3)  # the build sound ends and the audio output rests
    cpu, passes = cpu_and_passes(browser, seconds)
    report("play at rest (no wave)", cpu, loop, ", %.1f passes a second" % passes)
    browser.press("Space")
    time.sleep(2)
    puts, pixels = browser.evaluate("[window.puts, window.pixelsPut]")
    cpu, passes = cpu_and_passes(browser, seconds)
    puts, pixels = [b - a for a, b in zip((puts, pixels), browser.evaluate("[window.puts, window.pixelsPut]"))]
    report("wave", cpu, loop, ", %.1f passes a second, %.0f pixels to the canvas a pass"
           % (passes, pixels / max(1, passes * seconds)))
    if shots:
        browser.screenshot(os.path.join(shots, "wave.png"))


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
            print("%s: first frame %.0f ms after the navigation started (load event at %.0f ms) [load %s]"
                  % (visit, timing[0], timing[1], loadavg()), flush=True)
        loop = references(browser, seconds)
        screens(browser, server, seconds, loop, shots)
    finally:
        browser.close()
        server.close()


if __name__ == "__main__":
    main()
