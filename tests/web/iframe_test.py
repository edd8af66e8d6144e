"""The browser build as hosts of browser games show it: in an iframe of a longer page of another
origin, the game on one port of 127.0.0.1 and the page on another (and once on another site,
localhost, where chromium gives the frame storage of its own). Played there: the first click
gives the game the keys, a click beside the frame takes them away and a click on the game brings
them back; Space and the arrows never scroll the page while the game has them; sound starts with
the first input; a save survives a reload of the embedding page.
Usage: python3 tests/web/iframe_test.py <folder of the browser build>"""
import json
import os
import shutil
import sys
import time
import tempfile

from browser_test import (AUDIO_JS, ENTRANCE, FLOOR_TILE, arrow_js, choose, continue_shows, place_tower,
                          wait_board, wait_change, wait_menu)
from devtools import Browser, Server

passed = []
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    (passed if ok else failures).append(what)


# A host's page: a title above the game and text below it, taller than the window, so that any key
# the game lets through scrolls it. The frame allows nothing (no "allow" attribute), the strictest a
# host can be: sound then starts only by an input inside the frame.
EMBEDDING_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Games of the week</title></head>
<body style="margin: 0; font: 16px sans-serif">
<h1 id="outside" style="margin: 0; height: 60px">Games of the week</h1>
<iframe id="game" src="%s" width="1000" height="800" style="border: 0; display: block"></iframe>
<div style="height: 3000px">Comments</div>
</body></html>
"""


class EmbeddingBrowser(Browser):
    """A chromium tab whose scripts can also run inside the game's iframe: in the frame's own
    process when it is of another site (a target chromium attaches on its own), else in the
    frame's context within the page's process."""

    def __init__(self, width, height):
        self.frame_session = None
        self.contexts = {}  # frame id: its main context
        super().__init__(width, height)
        self.send("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=False, flatten=True)

    def _note(self, message):
        method, params = message.get("method"), message.get("params", {})
        if method == "Target.attachedToTarget" and params["targetInfo"]["type"] == "iframe":
            self.frame_session = params["sessionId"]
        elif method == "Target.detachedFromTarget" and params.get("sessionId") == self.frame_session:
            self.frame_session = None
        elif method == "Runtime.executionContextCreated" and "sessionId" not in message:
            aux = params["context"].get("auxData", {})
            if aux.get("isDefault"):
                self.contexts[aux.get("frameId")] = params["context"]["id"]
        elif method == "Runtime.executionContextsCleared" and "sessionId" not in message:
            self.contexts.clear()
        super()._note(message)

    def send_in_frame(self, method, **params):
        if self.frame_session:
            return self._send_in(self.frame_session, method, **params)
        tree = self.send("Page.getFrameTree")["frameTree"]
        frames = [child["frame"]["id"] for child in tree.get("childFrames", [])]
        if not frames or frames[0] not in self.contexts:
            raise RuntimeError("the game's frame has no script context yet")
        return self.send(method, contextId=self.contexts[frames[0]], **params)

    def _send_in(self, session, method, **params):
        self._next_id += 1
        my_id = self._next_id
        self.socket.send(json.dumps({"id": my_id, "sessionId": session, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == my_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self._note(message)


class GameFrame(Browser):
    """The game inside the embedding page, driven as the browser test drives a page of its own:
    scripts run in the frame, keys and clicks go to the page at the frame's place."""

    def __init__(self, page):
        self.page = page
        self.console = page.console

    def send(self, method, **params):
        if method.startswith("Runtime."):
            return self.page.send_in_frame(method, **params)
        return self.page.send(method, **params)

    def canvas_box(self):
        fx, fy = self.page.evaluate("(() => { const f = document.getElementById('game'),"
                                    " r = f.getBoundingClientRect(); return [r.x + f.clientLeft, r.y + f.clientTop]; })()")
        x, y, w, h = super().canvas_box()
        return [fx + x, fy + y, w, h]

    def open(self, url):
        self.page.open(url)

    def reload(self):
        self.page.reload()


def click_page(page, x, y):
    for kind in ("mousePressed", "mouseReleased"):
        page.send("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)


SCROLL_JS = "window.scrollY"
FOCUS_JS = "document.hasFocus() && document.activeElement === Module.canvas"
# A quiet spot of the menu (no entry there: the menu takes no clicks) and of play (right of the board).
MENU_SPOT = (900, 700)
PLAY_SPOT = (960, 600)


def keys_reach_the_game(frame, page, top):
    """Down and Up move the menu's arrow and leave the page where it is; gives the arrow's top."""
    frame.press("Down")
    lower = frame.wait_for("(() => { const t = %s; return t > %d ? t : 0; })()" % (arrow_js(), top),
                           10, "Down moves the menu's arrow")
    frame.press("Up")
    frame.wait_for("(%s) === %d" % (arrow_js(), top), 10, "Up moves the arrow back")
    return lower


def wait_pointer_reaches_frame(frame, spot):
    """Moves the pointer over the game until the frame sees it. A frame of another site is drawn by
    a process of its own, and until the browser knows where that frame lies on the page, input at
    its place goes to the page; a move gives no focus, so the click after it is still the first."""
    frame.evaluate("window.movesSeen = 0; addEventListener('mousemove', () => { window.movesSeen++; }, true)")
    x, y, w, h = frame.canvas_box()
    deadline = time.time() + 20
    step = 0
    while not frame.evaluate("window.movesSeen > 0"):
        if time.time() > deadline:
            raise TimeoutError("the pointer over the game never reached its frame")
        step += 1
        page_x, page_y = x + (spot[0] + step % 2 + 0.5) * w / 1000, y + (spot[1] + 0.5) * h / 800
        frame.page.send("Input.dispatchMouseEvent", type="mouseMoved", x=page_x, y=page_y)
        time.sleep(0.05)


def focus_and_scrolling(frame, page):
    top = wait_menu(frame)
    check(frame.evaluate(AUDIO_JS) == "suspended", "no sound before the first input")
    check(not frame.evaluate("document.hasFocus()"), "the game has no keys before it is clicked")

    wait_pointer_reaches_frame(frame, MENU_SPOT)
    frame.click(*MENU_SPOT)
    frame.wait_for(FOCUS_JS, 10, "the first click focuses the canvas")
    check(True, "the first click on the game gives its canvas the keys")
    frame.wait_for("(%s) === 'running'" % AUDIO_JS, 10, "sound after the first click")
    check(True, "sound starts with the first input (a click)")
    keys_reach_the_game(frame, page, top)
    # Chromium hands the arrows' scrolling on from a frame that cannot scroll to the page around
    # it (Space's it keeps in the frame), so the arrows are what would show a key let through.
    frame.press("Space")
    check(page.evaluate(SCROLL_JS) == 0, "Space and the arrows leave the embedding page where it is")

    click_page(page, 20, 20)  # the page's title, beside the game
    frame.wait_for("!document.hasFocus()", 10, "a click beside the game takes the keys away")
    # The page's own scrolling glides: its end is awaited before the page is put back.
    page.evaluate("window.scrolled = new Promise(done => addEventListener('scrollend', done, {once: true})), 0")
    frame.press("Down")
    page.evaluate("window.scrolled.then(() => 0)")
    check(page.evaluate(SCROLL_JS) > 0 and frame.evaluate(arrow_js()) == top,
          "a click beside the game takes the keys from it: Down scrolls the page")
    page.evaluate("window.scrollTo({top: 0, behavior: 'instant'}), 0")

    frame.click(*MENU_SPOT)
    frame.wait_for(FOCUS_JS, 10, "a click on the game brings its keys back")
    keys_reach_the_game(frame, page, top)
    check(page.evaluate(SCROLL_JS) == 0, "a click on the game again gives it the keys back")


def play_in_the_frame(frame, page):
    """From the menu into a wave by keys and clicks in the frame; gives the tower's pixels."""
    frame.press("Return")
    wait_board(frame, "the board after \"new\"")
    tower = place_tower(frame, FLOOR_TILE)
    check(True, "a click in the frame builds a tower")
    frame.press("Down", "Up")
    entrance = frame.pixels(*ENTRANCE)
    frame.press("Space")
    wait_change(frame, ENTRANCE, entrance, 30, "Space")
    check(page.evaluate(SCROLL_JS) == 0, "in play, Space starts the wave and the arrows move the cursor, "
                                         "the page does not scroll")
    return tower


def embedded(name, page_host, site):
    """One embedding: the game's server and the page's on two ports, the page named by page_host."""
    root = tempfile.mkdtemp(prefix="vorrel-embedding-")
    game_server = Server(site)
    with open(os.path.join(root, "index.html"), "w") as f:
        f.write(EMBEDDING_PAGE % game_server.url)
    page_server = Server(root)
    page_url = page_server.url.replace("127.0.0.1", page_host)
    page = EmbeddingBrowser(1200, 1100)
    frame = GameFrame(page)
    print("-- the game at %s in a page at %s (%s)" % (game_server.url, page_url, name), flush=True)
    try:
        page.open(page_url)
        focus_and_scrolling(frame, page)
        tower = play_in_the_frame(frame, page)
        page.reload()
        wait_menu(frame)
        wait_pointer_reaches_frame(frame, MENU_SPOT)
        frame.click(*MENU_SPOT)
        continue_shows(frame, [(FLOOR_TILE, tower)], "the save survives a reload of the embedding page")
    except (AssertionError, TimeoutError, RuntimeError) as error:
        check(False, "%s: %s" % (name, error))
        print("page console:\n  " + "\n  ".join(page.console[-20:]))
    finally:
        page.close()
        page_server.close()
        game_server.close()
        shutil.rmtree(root, ignore_errors=True)


def main():
    site = sys.argv[1]
    embedded("another origin of the same site", "127.0.0.1", site)
    embedded("another site", "localhost", site)
    print("%d passed, %d failed" % (len(passed), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
