#!/usr/bin/env python3
"""Clicks as a real mouse would make them, as fast as the X server takes them: XTEST moves the
pointer and presses and releases the left button, so the clicks reach the game through the server's
own input path (xdotool --window sends synthetic events instead, which arrive differently).

Usage: click_flood.py <window id> <clicks> <x,y> [<x,y> ...]
Positions are in the window; the clicks go round them in turn. Returns once the server has made
every event.
"""
import sys

from Xlib import X, display
from Xlib.ext import xtest


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: click_flood.py <window id> <clicks> <x,y> [<x,y> ...]")
    disp = display.Display()
    if not disp.has_extension("XTEST"):
        sys.exit("the X server has no XTEST extension")
    window = disp.create_resource_object("window", int(sys.argv[1], 0))
    clicks = int(sys.argv[2])
    root = disp.screen().root
    points = []
    for arg in sys.argv[3:]:
        x, y = (int(v) for v in arg.split(","))
        at = root.translate_coords(window, x, y)  # XTEST moves the pointer in root positions
        points.append((at.x, at.y))
    for i in range(clicks):
        x, y = points[i % len(points)]
        xtest.fake_input(disp, X.MotionNotify, x=x, y=y)
        xtest.fake_input(disp, X.ButtonPress, 1)
        xtest.fake_input(disp, X.ButtonRelease, 1)
        if i % 500 == 499:
            disp.sync()  # keeps our own requests from piling up in the server
    disp.sync()
    disp.close()


if __name__ == "__main__":
    main()
