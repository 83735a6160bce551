#!/usr/bin/python3
"""Prints "x y", the middle of the program's control of an accessible name.

    find-control.py NAME [ROLE]

Reads the program "ZIRKO!" through the accessibility interface (AT-SPI) of
the session bus in DBUS_SESSION_BUS_ADDRESS, as screen readers do, and looks
for a showing control of that name (and role name, e.g. "push button" or
"text"), for up to 15 s while the window builds. Screen coordinates, for a
pointer click; fails if no control or more than one is found.
"""

import sys
import time

import pyatspi


def walk(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def matches(name, role):
    desktop = pyatspi.Registry.getDesktop(0)
    found = []
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is None or app.name != "ZIRKO!":
            continue
        for node in walk(app):
            if node.name != name or (role and node.getRoleName() != role):
                continue
            state = node.getState()
            if state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_VISIBLE):
                box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                if box.width > 0 and box.height > 0:
                    found.append(box)
    return found


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: find-control.py NAME [ROLE]")
    name, role = sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else ""
    found = []
    end = time.monotonic() + 15
    while time.monotonic() < end:
        try:
            found = matches(name, role)
        except Exception:  # the tree changes while it is read
            found = []
        if found:
            break
        time.sleep(0.2)
    if len(found) != 1:
        sys.exit("find-control: %d showing controls \"%s\" (%s)" % (len(found), name, role or "any role"))
    box = found[0]
    print(box.x + box.width // 2, box.y + box.height // 2)


main()
