"""What the save written in play costs in the browser build (docs/performance.md): three towers,
a wave played at double speed until it closes (the game saves there), then Escape (it saves
again). For each write: the time its hand-over to IndexedDB took inside the pass, the gap between
the two animation frames around it, and when IndexedDB had it; and the longest gap of the run
beside the frames without a write.
Usage: python3 tests/web/save_cost.py <folder of the browser build>"""
import json
import sys
import time

import devtools
from devtools import Browser, Server
from browser_test import FLOOR_TILE, NEXT_FLOOR_TILE, board_js, place_tower, wait_menu

devtools.KEYS.setdefault("F", ("f", "KeyF", 70))  # fast-forward

# Frame times from an animation-frame loop of our own, and every hand-over of the save folder
# (Module.keepFiles, which save_folder.js answers by copying the folder into IndexedDB) with its
# own time and the time IndexedDB reported it done.
PROBE = """(() => {
  window.frames_at = [];
  (function tick(t) { window.frames_at.push(t); requestAnimationFrame(tick); })(performance.now());
  window.writes = [];
  const keep = Module.keepFiles;
  Module.keepFiles = function () {
    const start = performance.now();
    const result = keep.apply(this, arguments);
    const write = {at: start, took: performance.now() - start, stored: null};
    window.writes.push(write);
    Module.whenFilesKept(function () { write.stored = performance.now() - start; });
    return result;
  };
})()"""

WAVE_TEXT_JS = ("(() => { const d = Module.canvas.getContext('2d').getImageData(60, 15, 140, 30).data;"
                " let s = 0; for (let i = 0; i < d.length; i += 4) s += d[i] * 3 + d[i + 1] * 5 + d[i + 2] * 7;"
                " return s; })()")


def gap_around(frames, at):
    for before, after in zip(frames, frames[1:]):
        if before <= at <= after:
            return after - before
    return None


def main():
    server = Server(sys.argv[1])
    browser = Browser(1200, 900)
    try:
        browser.open(server.url)
        wait_menu(browser)
        browser.evaluate(PROBE)
        browser.press("Return")
        browser.wait_for(board_js(), 30, "the board after \"new\"")
        place_tower(browser, FLOOR_TILE)
        place_tower(browser, NEXT_FLOOR_TILE)
        wave_text = browser.evaluate(WAVE_TEXT_JS)
        browser.press("F")
        browser.press("Space")
        browser.wait_for("window.writes.length >= 1 && (%s) != %d" % (WAVE_TEXT_JS, wave_text), 240,
                         "the wave's close writes the save")
        time.sleep(1)
        browser.press("Escape")
        browser.wait_for("window.writes.length >= 2", 30, "Escape writes the save")
        browser.wait_for("window.writes.every(w => w.stored !== null)", 30, "IndexedDB has every write")
        time.sleep(0.5)
        writes = browser.evaluate("JSON.stringify(window.writes)")
        frames = browser.evaluate("JSON.stringify(window.frames_at)")
    finally:
        browser.close()
        server.close()
    writes, frames = json.loads(writes), json.loads(frames)
    gaps = [b - a for a, b in zip(frames, frames[1:])]
    for name, write in zip(["wave close", "Escape"] + ["write"] * 10, writes):
        print("%s: hand-over %.2f ms in the pass, frame gap around it %s, in IndexedDB after %.1f ms"
              % (name, write["took"], "%.1f ms" % gap_around(frames, write["at"])
                 if gap_around(frames, write["at"]) else "none (no frame due)", write["stored"]))
    written = set(round(w["at"]) for w in writes)
    quiet = [g for a, g in zip(frames, gaps) if not any(a <= w <= a + g for w in written)]
    print("frames: %d, gap median %.1f ms, longest %.1f ms; longest without a write %.1f ms"
          % (len(gaps), sorted(gaps)[len(gaps) // 2], max(gaps), max(quiet)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
