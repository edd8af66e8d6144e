"""The browser build in headless chromium, played as a player would: from the menu into a wave,
then a reload and "continue", then quit and a new start of the page. The save and the settings
must come back from the browser's storage each time.
Usage: python3 tests/web/browser_test.py <folder of the browser build>"""
import os
import sys
import time

from devtools import Browser, Server

# Frame positions, as on the desktop: the arrow's column beside the menu and the Wave box. The
# tiles come from the shipped map 1, which the build plays: two floor tiles side by side and the
# entrance where enemies come in, so that a new map 1 needs no change here.
ARROW_COLUMN = (380, 330, 40, 300)
WAVE_BOX = (50, 15)
WAVE_BOX_BLUE = (150, 150, 240)
MAP_1 = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "maps", "map_1.txt")


def tile_rect(column, row):
    """Where the board draws a tile: half a tile right of the board's 180, 80 corner."""
    return (196 + 32 * column, 80 + 32 * row, 32, 32)


def map_tiles(path):
    """Two floor tiles side by side where a click builds (not on the border) and the entrance,
    with the tile the road takes from it, as rectangles of the frame."""
    with open(path) as f:
        rows = [line.rstrip("\r\n") for line in f][:20]
    floor = next((c, r) for r in range(1, 19) for c in range(1, 18)
                 if rows[r][c:c + 2] == "..")
    inward = {"v": (0, 1), "^": (0, -1), ">": (1, 0), "<": (-1, 0)}
    for r, line in enumerate(rows):
        for c, ch in enumerate(line):
            on_border = r in (0, 19) or c in (0, len(line) - 1)
            step = inward.get(ch)
            if not on_border or not step:
                continue
            nc, nr = c + step[0], r + step[1]
            if 0 < nc < len(line) - 1 and 0 < nr < 19:
                x, y, _, _ = tile_rect(min(c, nc), min(r, nr))
                entrance = (x, y, 32 * (abs(step[0]) + 1), 32 * (abs(step[1]) + 1))
                return tile_rect(*floor), tile_rect(floor[0] + 1, floor[1]), entrance
    raise SystemExit("map 1 has no entrance: " + path)


FLOOR_TILE, NEXT_FLOOR_TILE, ENTRANCE = map_tiles(MAP_1)

passed = []
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    (passed if ok else failures).append(what)


def wait_menu(browser, timeout=60):
    """Waits for the menu (no board behind the arrow); gives the arrow's top."""
    return browser.wait_for("document.getElementById('notice').hidden && !(%s) && (%s)"
                            % (board_js(), arrow_js()), timeout, "the menu shows")


def board_js():
    return ("(() => { const d = Module.canvas.getContext('2d').getImageData(%d, %d, 1, 1).data;"
            " return d[0] == %d && d[1] == %d && d[2] == %d; })()" % (WAVE_BOX + WAVE_BOX_BLUE))


def arrow_js():
    x, y, w, h = ARROW_COLUMN
    return ("(() => { const d = Module.canvas.getContext('2d').getImageData(%d, %d, %d, %d).data;"
            " for (let i = 0; i < d.length; i += 4) if (d[i] > 100) return %d + Math.floor(i / 4 / %d);"
            " return 0; })()" % (x, y, w, h, y, w))


def choose(browser, downs, top_of_new):
    """Moves the arrow down from "new" by that many entries, seeing each step, and takes the entry."""
    top = top_of_new
    for _ in range(downs):
        browser.press("Down")
        top = browser.wait_for("(() => { const t = %s; return t > %d ? t : 0; })()" % (arrow_js(), top),
                               10, "Down moves the arrow")
    browser.press("Return")


def wait_board(browser, what):
    browser.wait_for(board_js(), 30, what)


def wait_change(browser, region, before, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        now = browser.pixels(*region)
        if now != before:
            return now
        time.sleep(0.05)
    raise AssertionError("%s: no change within %d s" % (what, timeout))


# The state of the audio output SDL opened for the game.
AUDIO_JS = "Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'"

# The settings file as the game left it in the page's save folder.
SETTINGS_JS = ("(() => { try { return FS.readFile('/data/settings.txt', {encoding: 'utf8'}); }"
               " catch (e) { return null; } })()")


# Counts what the game sends to the canvas: putImageData calls and their pixels.
COUNT_PUTS_JS = """(() => {
  if (window.puts !== undefined) return;
  window.puts = 0;
  window.pixelsPut = 0;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    window.puts += 1;
    window.pixelsPut += args.length > 6 ? args[5] * args[6] : args[0].width * args[0].height;
    return put.apply(this, args);
  };
})()"""

# Right of the board, below the HUD: a pointer there changes nothing on the screen.
QUIET_SPOT = (960, 600)


def move_pointer(browser, frame_x, frame_y):
    x, y, w, h = browser.canvas_box()
    browser.send("Input.dispatchMouseEvent", type="mouseMoved",
                 x=x + (frame_x + 0.5) * w / 1000, y=y + (frame_y + 0.5) * h / 800)


# The game has run a pass since the given count and waits for events again: the pass and its
# sends to the canvas are over (the clock counts a pass at its start and sets Module.wakeGame
# only while it waits).
def pass_over_js(passes):
    return "Module.passes > %d && !!Module.wakeGame" % passes


def check_rest(browser):
    """Play without a wave: the game runs a pass only for an event, a pass that changes nothing
    sends nothing to the canvas, and the audio output rests while no sound plays."""
    browser.evaluate(COUNT_PUTS_JS)
    passes = browser.evaluate("Module.passes")
    move_pointer(browser, *QUIET_SPOT)
    browser.wait_for(pass_over_js(passes), 10, "the pass of a pointer move")
    passes, puts = browser.evaluate("[Module.passes, window.puts]")
    time.sleep(1)
    check(browser.evaluate("Module.passes") == passes, "play without a wave runs no pass while nothing happens")
    move_pointer(browser, QUIET_SPOT[0] + 1, QUIET_SPOT[1] + 1)
    browser.wait_for(pass_over_js(passes), 10, "a pointer move wakes the game")
    check(browser.evaluate("window.puts") == puts,
          "a frame in which nothing changed sends nothing to the canvas (%d sends)"
          % (browser.evaluate("window.puts") - puts))
    browser.wait_for("(%s) === 'suspended'" % AUDIO_JS, 10, "the audio output rests")
    check(True, "the audio output rests while no sound plays")


def check_wave_sends_changes(browser):
    """A running wave sends its changed parts, far less than the whole frame at every pass."""
    passes, pixels = browser.evaluate("[Module.passes, window.pixelsPut]")
    browser.wait_for("Module.passes >= %d" % (passes + 60), 30, "a second of the wave's passes")
    passes, pixels = [b - a for a, b in zip((passes, pixels), browser.evaluate("[Module.passes, window.pixelsPut]"))]
    check(0 < pixels < passes * 1000 * 800 / 4,
          "a wave sends only what changed (%d pixels in %d passes)" % (pixels, passes))


def play_into_a_wave(browser, url):
    browser.open(url)
    top = wait_menu(browser)
    check(40 < top - 330 < 80, "the menu's arrow stands beside \"new\" (top %d)" % top)
    # Browsers hold a page's sound until the player acts on it; the first key lets it play.
    check(browser.evaluate(AUDIO_JS) == "suspended", "no sound before the first key")
    browser.press("Return")
    wait_board(browser, "the board after \"new\"")
    check(True, "\"new\" shows the board")
    # Its output rests again once the sound has ended: seen running within a few seconds.
    browser.wait_for("(%s) === 'running'" % AUDIO_JS, 5, "sound after the first key")
    check(True, "sound plays after the first key")
    tower = place_tower(browser, FLOOR_TILE)
    check(True, "a click on a floor tile places a tower")
    check_rest(browser)
    entrance = browser.pixels(*ENTRANCE)
    browser.press("Space")
    wait_change(browser, ENTRANCE, entrance, 30, "Space")
    check(True, "Space starts a wave: an enemy comes in at the entrance")
    browser.wait_for("(%s) === 'running'" % AUDIO_JS, 5, "the wave's sounds")
    check(True, "the wave's sounds wake the audio output")
    check_wave_sends_changes(browser)
    passes = browser.evaluate("Module.passes")
    browser.wait_for("Module.passes > %d" % passes, 10, "the wave's next pass")
    check(True, "the gameplay loop keeps running")
    return tower


def place_tower(browser, tile):
    empty = browser.pixels(*tile)
    browser.click(tile[0] + 16, tile[1] + 16)
    return wait_change(browser, tile, empty, 20, "a click on a floor tile")


def continue_shows(browser, towers, what):
    top = wait_menu(browser)
    choose(browser, 1, top)
    wait_board(browser, "the board after \"continue\"")
    check(all(browser.pixels(*tile) == tower for tile, tower in towers), what)


def quit_and_start_again(browser, tower):
    # One more tower, which only the quit can have saved.
    second = place_tower(browser, NEXT_FLOOR_TILE)
    browser.press("Escape")
    top_of_continue = wait_menu(browser)  # the arrow stays on "continue"
    browser.press("M")  # sound off: the settings file is written
    browser.wait_for("(%s) === 'sound off\\n'" % SETTINGS_JS, 10, "M writes the settings")
    choose(browser, 3, top_of_continue)  # "quit"
    text = browser.wait_for("!document.getElementById('again').hidden &&"
                            " document.getElementById('notice-text').textContent", 20, "the page after quit")
    check(text == "Your progress is saved.", "quit says the progress is saved (\"%s\")" % text)
    browser.click_reloading("again")
    wait_menu(browser)
    check(browser.evaluate(SETTINGS_JS) == "sound off\n", "the settings come back after a new start of the page")
    continue_shows(browser, [(FLOOR_TILE, tower), (NEXT_FLOOR_TILE, second)],
                   "after quit and a new start, \"continue\" brings both towers back")


def main():
    server = Server(sys.argv[1])
    browser = Browser(1200, 900)
    try:
        tower = play_into_a_wave(browser, server.url)
        # No quit: the page goes away in the middle of the wave, as a closed tab would.
        browser.reload()
        continue_shows(browser, [(FLOOR_TILE, tower)],
                       "after a reload in the middle of a wave, \"continue\" brings the tower back")
        quit_and_start_again(browser, tower)
        errors = [line for line in browser.console if "exception" in line or "Aborted" in line]
        check(not errors, "the page reported no script error %s" % errors)
    except (AssertionError, TimeoutError, RuntimeError) as error:
        check(False, str(error))
        print("page console:\n  " + "\n  ".join(browser.console[-20:]))
    finally:
        browser.close()
        server.close()
    print("%d passed, %d failed" % (len(passed), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
