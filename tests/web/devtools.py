"""Headless chromium driven through its DevTools protocol (python3-websocket): pages, keys and
clicks as a player gives them, script results, canvas pixels, screenshots and CPU time.
Also a static server for the browser build on 127.0.0.1, as any web server would serve it, or
broken in the ways a server or a network breaks a download."""
import base64
import functools
import http.server
import json
import os
import shutil
import socket
import socketserver
import subprocess
import tempfile
import threading
import time
import urllib.parse
import urllib.request

import websocket

# What the DOM's keyboard events carry for the keys the game reads; SDL reads keyCode.
KEYS = {
    "Up": ("ArrowUp", "ArrowUp", 38),
    "Down": ("ArrowDown", "ArrowDown", 40),
    "Return": ("Enter", "Enter", 13),
    "Escape": ("Escape", "Escape", 27),
    "Space": (" ", "Space", 32),
    "M": ("m", "KeyM", 77),
}


class Server:
    """Serves a folder on 127.0.0.1 at a free port, in a thread, until closed.
    faults maps a path of the site ("/index.data") to how its download breaks, and may change
    while the server runs: ("status", 404) answers with that status; ("cut", n) sends only the
    first n bytes, as the whole file; ("drop", n) promises the whole file and closes the
    connection after n bytes; ("bytes", data) sends data instead. headers go with every answer."""

    def __init__(self, folder, faults=None, headers=None):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.httpd.faults = self.faults = dict(faults or {})
        self.httpd.headers = dict(headers or {})
        self.port = self.httpd.server_address[1]
        self.url = "http://127.0.0.1:%d/" % self.port
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

    def log_message(self, *args):
        pass

    def end_headers(self):
        for name, value in self.server.headers.items():
            self.send_header(name, value)
        super().end_headers()

    def do_GET(self):
        fault = self.server.faults.get(urllib.parse.urlsplit(self.path).path)
        if not fault:
            return super().do_GET()
        kind, value = fault
        if kind == "status":
            return self.send_error(value)
        if kind == "bytes":
            body = value
        else:
            with open(self.translate_path(self.path), "rb") as f:
                body = f.read()
        length = len(body)
        if kind in ("cut", "drop"):
            body = body[:value]
            length = value if kind == "cut" else length
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(self.path))
        self.send_header("Content-Length", str(length))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)
        if kind == "drop":
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True


class Browser:
    """One headless chromium with a fresh profile (so a fresh IndexedDB), and its first tab."""

    def __init__(self, width=1000, height=800, options=()):
        self.profile = tempfile.mkdtemp(prefix="vorrel-chromium-")
        self.process = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--autoplay-policy=document-user-activation-required", "--remote-debugging-port=0",
             "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height), *options, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.console = []
        self._next_id = 0
        self._events = []
        self.socket = websocket.create_connection(self._page_socket(), timeout=60)
        self.send("Page.enable")
        self.send("Runtime.enable")

    def _page_socket(self):
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("chromium ended at start, status %d" % self.process.returncode)
            try:
                self.port = open(port_file).read().split()[0]
                pages = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json/list" % self.port, timeout=10))
                for page in pages:
                    if page.get("type") == "page":
                        return page["webSocketDebuggerUrl"]
            except (OSError, IndexError, ValueError):
                pass
            time.sleep(0.1)
        raise RuntimeError("chromium's DevTools did not come up within 60 s")

    def new_tab(self):
        """A second tab of this chromium: the same profile, so the same storage."""
        request = urllib.request.Request("http://127.0.0.1:%s/json/new?about:blank" % self.port, method="PUT")
        target = json.load(urllib.request.urlopen(request, timeout=10))
        return Tab(target["webSocketDebuggerUrl"])

    def run_before_pages(self, script):
        """Runs a script in every page this tab opens from now on, before the page's own."""
        self.send("Page.addScriptToEvaluateOnNewDocument", source=script)

    def crash(self):
        """Ends the tab's page as a killed process would: no beforeunload, no pagehide. The page
        never answers, so nothing is waited for."""
        self._next_id += 1
        self.socket.send(json.dumps({"id": self._next_id, "method": "Page.crash", "params": {}}))

    def close(self):
        try:
            self.socket.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            shutil.rmtree(self.profile, ignore_errors=True)

    # ---- the protocol ----

    def send(self, method, **params):
        self._next_id += 1
        my_id = self._next_id
        self.socket.send(json.dumps({"id": my_id, "method": method, "params": params}))
        while True:
            try:
                message = json.loads(self.socket.recv())
            except websocket.WebSocketTimeoutException:
                # A page held by a dialog, or gone, answers nothing: that case fails, not the run.
                raise TimeoutError("%s: no answer from the page" % method) from None
            if message.get("id") == my_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self._note(message)

    def _note(self, message):
        if message.get("method") == "Runtime.consoleAPICalled":
            args = message["params"].get("args", [])
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        elif message.get("method") == "Runtime.exceptionThrown":
            details = message["params"]["exceptionDetails"]
            self.console.append("exception: " + details.get("exception", {}).get("description", details.get("text", "")))
        elif "method" in message:
            self._events.append(message["method"])

    def wait_event(self, method, timeout=60):
        """Waits for a protocol event (e.g. Page.loadEventFired) that came after the last wait."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if method in self._events:
                self._events.clear()
                return
            self.socket.settimeout(max(0.1, deadline - time.monotonic()))
            try:
                self._note(json.loads(self.socket.recv()))
            except websocket.WebSocketTimeoutException:
                break
            finally:
                self.socket.settimeout(60)
        raise TimeoutError("no %s within %d s" % (method, timeout))

    def evaluate(self, expression):
        """The value of a script expression in the page (promises are awaited)."""
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("script failed: %s" % result["exceptionDetails"])
        return result["result"].get("value")

    def wait_for(self, expression, timeout, what):
        """Polls a script expression until it is true; returns its value."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError("%s: not within %d s" % (what, timeout))

    # ---- the page as a player has it ----

    def open(self, url):
        self._events.clear()
        self.send("Page.navigate", url=url)
        self.wait_event("Page.loadEventFired")

    def reload(self):
        self._events.clear()
        self.send("Page.reload")
        self.wait_event("Page.loadEventFired")

    def click_reloading(self, element_id, timeout=60):
        """Clicks a button of the page that loads the page anew, and waits for the new page. The
        click runs after the script that asks for it has answered: a page that goes while a
        script runs in it leaves that script without an answer."""
        self._events.clear()
        self.evaluate("setTimeout(() => document.getElementById(%s).click(), 0)" % json.dumps(element_id))
        self.wait_event("Page.loadEventFired", timeout)

    def press(self, *names):
        for name in names:
            key, code, key_code = KEYS[name]
            common = dict(key=key, code=code, windowsVirtualKeyCode=key_code, nativeVirtualKeyCode=key_code)
            text = {"text": key} if len(key) == 1 else {}
            self.send("Input.dispatchKeyEvent", type="keyDown", **common, **text)
            self.send("Input.dispatchKeyEvent", type="keyUp", **common)

    def canvas_box(self):
        """Where the canvas is on the page: x, y, width, height in CSS pixels."""
        return self.evaluate("(() => { const r = Module.canvas.getBoundingClientRect();"
                             " return [r.x, r.y, r.width, r.height]; })()")

    def click(self, frame_x, frame_y):
        """A left click at a position of the game's 1000 x 800 frame, wherever the page put it."""
        x, y, w, h = self.canvas_box()
        page_x, page_y = x + (frame_x + 0.5) * w / 1000, y + (frame_y + 0.5) * h / 800
        self.send("Input.dispatchMouseEvent", type="mouseMoved", x=page_x, y=page_y)
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", type=kind, x=page_x, y=page_y, button="left", clickCount=1)

    def pixels(self, x, y, w, h):
        """The canvas's RGBA bytes of a frame region, row by row."""
        data = self.evaluate("Array.from(Module.canvas.getContext('2d').getImageData(%d, %d, %d, %d).data)"
                             % (x, y, w, h))
        return bytes(data)

    def pixel(self, x, y):
        return tuple(self.pixels(x, y, 1, 1)[:3])

    def screenshot(self, path):
        shot = self.send("Page.captureScreenshot", format="png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def cpu_seconds(self):
        """CPU time of every chromium process so far (browser, renderer, GPU), in seconds."""
        ticks = os.sysconf("SC_CLK_TCK")
        total = 0
        for pid in _process_tree(self.process.pid):
            try:
                fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
                total += int(fields[11]) + int(fields[12])
            except OSError:
                pass
        return total / ticks


class Tab(Browser):
    """Another tab of a Browser, driven alike; closing it leaves the browser running."""

    def __init__(self, socket_url):
        self.process = None
        self.console = []
        self._next_id = 0
        self._events = []
        self.socket = websocket.create_connection(socket_url, timeout=60)
        self.send("Page.enable")
        self.send("Runtime.enable")

    def close(self):
        self.socket.close()


def _process_tree(root):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                parent = int(open("/proc/%s/stat" % entry).read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found
