"""The browser build played by touch and by a gamepad in headless chromium.
Touch (a phone's screen, emulated): a tap is one left click where it lands (a tower, the
selector's square, the wave button), and the page neither zooms nor scrolls on the canvas.
Gamepad: chromium has no pad to press, so the page gets a stand-in through the Gamepad API
(navigator.getGamepads, read by SDL at every look, and the page's gamepadconnected and
gamepaddisconnected events); plugged in at the menu, its d-pad and A choose there and build on
the board; pulled out, it is let go; plugged in again, Y starts the wave.
Usage: python3 tests/web/touch_and_pad_test.py <folder of the browser build>"""
import sys
import time

from browser_test import (ENTRANCE, FLOOR_TILE, NEXT_FLOOR_TILE, arrow_js, check, failures, passed,
                          wait_board, wait_change, wait_menu)
from devtools import Browser, Server

# Inside the selector's square (below "Tower type", right of the board) and the wave button.
SELECTOR_SQUARE = (900, 445, 20, 16)
WAVE_BUTTON = (500, 771)

# Every touch and mouse event that reaches the page, and whether the game's handlers kept the
# browser from acting on it (a "!").
RECORD_EVENTS_JS = """(() => {
  window.seen = [];
  for (const type of ['touchstart', 'touchmove', 'touchend', 'mousedown', 'mouseup', 'click'])
    document.addEventListener(type, e => seen.push(type + (e.defaultPrevented ? '!' : '')), {passive: false});
})()"""

# A pad with the standard layout (button 0 is A, 3 is Y, 12 to 15 the d-pad), in place before the
# page's own scripts: navigator.getGamepads hands out its state, which the test changes, and
# plugging it in or out tells the page as a browser does.
FAKE_PAD_JS = """
window.pad = {id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 1,
  axes: [0, 0, 0, 0], buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))};
window.pads = [null, null, null, null];
Object.defineProperty(Navigator.prototype, 'getGamepads', {configurable: true, value: () => window.pads});
window.padButton = (i, down) => {
  pad.buttons[i] = {pressed: down, touched: down, value: down ? 1 : 0};
  pad.timestamp += 1;
};
window.plugPad = (plugged) => {
  pad.connected = plugged;
  pads[0] = plugged ? pad : null;
  const e = new Event(plugged ? 'gamepadconnected' : 'gamepaddisconnected');
  e.gamepad = pad;
  window.dispatchEvent(e);
};
"""
PAD_A, PAD_Y, PAD_UP, PAD_DOWN, PAD_RIGHT = 0, 3, 12, 13, 15


def page_point(browser, frame_x, frame_y):
    x, y, w, h = browser.canvas_box()
    return x + (frame_x + 0.5) * w / 1000, y + (frame_y + 0.5) * h / 800


def touch(browser, kind, points):
    browser.send("Input.dispatchTouchEvent", type=kind,
                 touchPoints=[dict(x=x, y=y, id=i) for i, (x, y) in enumerate(points)])


def tap(browser, frame_x, frame_y):
    point = page_point(browser, frame_x, frame_y)
    touch(browser, "touchStart", [point])
    touch(browser, "touchEnd", [])


def tap_changes(browser, region, what):
    before = browser.pixels(*region)
    tap(browser, region[0] + region[2] // 2, region[1] + region[3] // 2)
    return wait_change(browser, region, before, 20, what)


def check_touch(server):
    browser = Browser(1000, 800)
    try:
        # A phone held sideways: a small screen, two device pixels to the CSS pixel, touch only.
        browser.send("Emulation.setDeviceMetricsOverride", width=800, height=640, deviceScaleFactor=2, mobile=True)
        browser.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        browser.open(server.url)
        wait_menu(browser)
        browser.press("Return")  # the menu takes keys only
        wait_board(browser, "the board after \"new\"")
        check(browser.evaluate("getComputedStyle(Module.canvas).touchAction") == "none",
              "the canvas leaves no touch gesture to the browser (touch-action: none)")
        browser.evaluate(RECORD_EVENTS_JS)
        tapped = tap_changes(browser, FLOOR_TILE, "a tap on a floor tile")
        events = browser.evaluate("seen.join(' ')")
        check(events == "touchstart! touchend!",
              "a tap reaches the game as a touch only, kept from the browser (%s)" % events)
        # The same tower as a click builds: one click, not a build and an upgrade.
        empty = browser.pixels(*NEXT_FLOOR_TILE)
        browser.click(NEXT_FLOOR_TILE[0] + 16, NEXT_FLOOR_TILE[1] + 16)
        clicked = wait_change(browser, NEXT_FLOOR_TILE, empty, 20, "a click on a floor tile")
        check(tapped == clicked, "a tap on a floor tile builds the tower a click builds")
        upgraded = tap_changes(browser, FLOOR_TILE, "a tap on a tower")
        check(upgraded != clicked, "a tap on a tower upgrades it")
        tap_changes(browser, SELECTOR_SQUARE, "a tap on the selector's square")
        check(True, "a tap on the selector's square selects the next kind")
        before = browser.pixels(*ENTRANCE)
        tap(browser, *WAVE_BUTTON)
        wait_change(browser, ENTRANCE, before, 30, "a tap on the wave button")
        check(True, "a tap on the wave button starts the wave: an enemy comes in")
        # Two fingers spread over the canvas, then one dragged across it.
        x, y = page_point(browser, 500, 400)
        touch(browser, "touchStart", [(x - 20, y - 20), (x + 20, y + 20)])
        for step in range(1, 15):
            touch(browser, "touchMove", [(x - 20 - 10 * step, y - 20 - 10 * step), (x + 20 + 10 * step, y + 20 + 10 * step)])
        touch(browser, "touchEnd", [])
        touch(browser, "touchStart", [(x, y)])
        for step in range(1, 15):
            touch(browser, "touchMove", [(x, y - 15 * step)])
        touch(browser, "touchEnd", [])
        time.sleep(0.5)
        scale, scroll = browser.evaluate("[visualViewport.scale, window.scrollX + window.scrollY]")
        check(scale == 1 and scroll == 0, "a pinch and a drag on the canvas neither zoom nor scroll the page "
              "(scale %s, scrolled %s)" % (scale, scroll))
    finally:
        browser.close()


def press_pad(browser, button):
    """A press and its release, each seen by the game: SDL reads the pad at every look."""
    for down in (True, False):
        browser.evaluate("padButton(%d, %s)" % (button, "true" if down else "false"))
        time.sleep(0.1)  # the game looks at every animation frame while a pad is plugged in


def check_pad(server):
    browser = Browser(1000, 800)
    try:
        browser.run_before_pages(FAKE_PAD_JS)
        browser.open(server.url)
        top = wait_menu(browser)
        browser.evaluate("plugPad(true)")  # at the menu, as a player plugs one in
        browser.evaluate("padButton(%d, true)" % PAD_DOWN)
        browser.wait_for("(%s) > %d" % (arrow_js(), top), 10, "the d-pad moves the menu's arrow down")
        browser.evaluate("padButton(%d, false)" % PAD_DOWN)
        browser.evaluate("padButton(%d, true)" % PAD_UP)
        browser.wait_for("(%s) === %d" % (arrow_js(), top), 10, "the d-pad moves the menu's arrow up")
        browser.evaluate("padButton(%d, false)" % PAD_UP)
        check(True, "the d-pad moves the menu's arrow")
        press_pad(browser, PAD_A)
        wait_board(browser, "the board after A on \"new\"")
        check(True, "A chooses \"new\"")
        # The outline shows at the top left, then goes down and right to the floor tile.
        column, row = (FLOOR_TILE[0] - 196) // 32, (FLOOR_TILE[1] - 80) // 32
        for button in [PAD_DOWN] * (row + 1) + [PAD_RIGHT] * column:
            press_pad(browser, button)
        empty = browser.pixels(FLOOR_TILE[0] + 4, FLOOR_TILE[1] + 4, 24, 24)  # inside the outline
        browser.evaluate("padButton(%d, true)" % PAD_A)
        wait_change(browser, (FLOOR_TILE[0] + 4, FLOOR_TILE[1] + 4, 24, 24), empty, 20, "A on the floor tile")
        browser.evaluate("padButton(%d, false)" % PAD_A)
        check(True, "the d-pad and A build on a floor tile")
        # While a pad is plugged in the game looks at it at every frame; pulled out, it is let go
        # and play without a wave rests again between events.
        passes = browser.evaluate("Module.passes")
        browser.wait_for("Module.passes > %d + 10" % passes, 10, "passes while a pad is plugged in")
        browser.evaluate("plugPad(false)")
        time.sleep(0.5)
        passes = browser.evaluate("Module.passes")
        time.sleep(1)
        check(browser.evaluate("Module.passes") == passes, "a pad pulled out is let go: play at rest runs no pass")
        browser.evaluate("plugPad(true)")
        before = browser.pixels(*ENTRANCE)
        press_pad(browser, PAD_Y)
        wait_change(browser, ENTRANCE, before, 30, "Y")
        check(True, "plugged in again, the pad's Y starts the wave: an enemy comes in")
    finally:
        browser.close()


def main():
    server = Server(sys.argv[1])
    try:
        for part in (check_touch, check_pad):
            try:
                part(server)
            except (AssertionError, TimeoutError, RuntimeError) as error:
                check(False, "%s: %s" % (part.__name__, error))
    finally:
        server.close()
    print("%d passed, %d failed" % (len(passed), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
