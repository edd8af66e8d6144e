#!/usr/bin/env python3
"""Asks an X window to close the way a window manager does: a WM_DELETE_WINDOW client message.

Usage: close_window.py <window id>   (decimal or 0x-hex; DISPLAY names the server)
xdotool's windowclose destroys the window instead, which a program never gets to answer.
"""
import sys

from Xlib import X, display
from Xlib.protocol import event


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: close_window.py <window id>")
    disp = display.Display()
    window = disp.create_resource_object("window", int(sys.argv[1], 0))
    protocols = disp.intern_atom("WM_PROTOCOLS")
    delete = disp.intern_atom("WM_DELETE_WINDOW")
    if delete not in (window.get_wm_protocols() or []):
        sys.exit("window %s does not take WM_DELETE_WINDOW" % sys.argv[1])
    message = event.ClientMessage(window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    disp.sync()  # a round trip: the server has taken the message before we hang up
    disp.close()


if __name__ == "__main__":
    main()
