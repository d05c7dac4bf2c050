#!/usr/bin/python3
"""Prints the text of the X11 clipboard (the CLIPBOARD selection) as its owner gives it.

usage: read-clipboard.py
Used with Xvfb, where no clipboard tool may be installed. Exits with 1 when nobody owns the
clipboard or no text comes within five seconds.
"""
import select
import sys
import time

from Xlib import X, display


def main():
    screen = display.Display()
    window = screen.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    clipboard = screen.intern_atom("CLIPBOARD")
    utf8 = screen.intern_atom("UTF8_STRING")
    target = screen.intern_atom("KAVLO_CLIPBOARD")
    if screen.get_selection_owner(clipboard) == X.NONE:
        return 1
    window.convert_selection(clipboard, utf8, target, X.CurrentTime)
    screen.flush()
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        while screen.pending_events():
            event = screen.next_event()
            if event.type != X.SelectionNotify:
                continue
            if event.property == X.NONE:
                return 1
            value = window.get_full_property(target, X.AnyPropertyType)
            if value is None:
                return 1
            data = value.value
            sys.stdout.write(data.decode("utf-8") if isinstance(data, bytes) else str(data))
            return 0
        select.select([screen], [], [], 0.1)
    return 1


if __name__ == "__main__":
    sys.exit(main())
