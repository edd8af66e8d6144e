#!/usr/bin/env python3
"""Key presses as a real keyboard would make them, as fast as the X server takes them: XTEST
presses and releases a key, so the keys reach the game through the server's own input path.

Usage: key_flood.py <presses> <key name> [<key name> ...]
The keys (X keysym names, e.g. "a", "x") go round in turn, each pressed and released. Returns
once the server has made every event. Keys go to the window under the pointer (no window manager).
"""
import sys

from Xlib import X, XK, display
from Xlib.ext import xtest


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: key_flood.py <presses> <key name> [<key name> ...]")
    disp = display.Display()
    if not disp.has_extension("XTEST"):
        sys.exit("the X server has no XTEST extension")
    presses = int(sys.argv[1])
    codes = []
    for name in sys.argv[2:]:
        code = disp.keysym_to_keycode(XK.string_to_keysym(name))
        if not code:
            sys.exit("no key for %s" % name)
        codes.append(code)
    for i in range(presses):
        code = codes[i % len(codes)]
        xtest.fake_input(disp, X.KeyPress, code)
        xtest.fake_input(disp, X.KeyRelease, code)
        if i % 500 == 499:
            disp.sync()  # keeps our own requests from piling up in the server
    disp.sync()
    disp.close()


if __name__ == "__main__":
    main()
