#!/usr/bin/python3
"""The main window through the desktop's accessibility interface (AT-SPI).

Starts the accessibility bus on the session bus, a small HTTP server for the
configuration file, and the program itself, twice; reads the main window's
buttons and status line as a screen reader does and presses buttons through
the interface.
1. The server refuses the file: "NOT CONNECT SERVER" is shown and the four
   buttons are disabled; "X" ends the program.
2. The server sends a file that switches every button on: the buttons are
   enabled and the status line is hidden; the welcome page and the advert
   strip, pages that ask for the keyboard (autofocus), report no focus while
   a button has it; Q-DECK opens a portal window, "X" ends the program and its
   configuration file is gone.

Run under the test environment (a session bus and an X server):
    scripts/with-test-env.sh /usr/bin/python3 tests/app/tst_accessibility.py <zirko executable>
"""

import http.server
import os
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi

CONFIG = b"""[SYSTEM]
v_stabile=4.1.8.4
[WIN_MAIN]
but_radio=1
but_tv=1
but_webcam=1
but_q-deck=1
[AD]
ad_exe_main=1
"""
# Adverts that ask for the keyboard as soon as they load.
ADVERT = (b"<!DOCTYPE html><html><head><title>advert</title></head><body>"
          b"<a href='/x'>advert link</a> <input autofocus aria-label='advert box'></body></html>")
ADVERTS = ("/ad_exe_welcome.html", "/ad_exe_main.html")
# The configuration file arrives this long after the request.
CONFIG_DELAY = 1.0
SERVE = {"config": True, "adverts": False}
BUTTONS = ["RADIO", "TV", "WEBCAM", "Q-DECK"]
STATUS_TEXTS = ("PLEASE WAIT", "NOT CONNECT SERVER")


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path in ADVERTS and SERVE["adverts"]:
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(ADVERT)))
            self.end_headers()
            self.wfile.write(ADVERT)
            return
        if self.path != "/cfg_net.ini" or not SERVE["config"]:
            self.send_error(404)
            return
        time.sleep(CONFIG_DELAY)
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(CONFIG)))
        self.end_headers()
        self.wfile.write(CONFIG)

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def wait_for(what, predicate, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            value = predicate()
        except Exception:  # the tree changes while it is read
            value = None
        if value:
            return value
        time.sleep(0.2)
    fail("timed out waiting for " + what)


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


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "ZIRKO!":
            return app
    return None


def states(node):
    return node.getState()


def showing(node):
    s = states(node)
    return s.contains(pyatspi.STATE_VISIBLE) and s.contains(pyatspi.STATE_SHOWING)


def buttons(app):
    found = {}
    for node in walk(app):
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name in BUTTONS:
            found[node.name] = node
    return found if len(found) == len(BUTTONS) else None


def status_labels(app):
    return [n for n in walk(app) if n.getRole() == pyatspi.ROLE_LABEL and n.name in STATUS_TEXTS]


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click", "activate"):
            action.doAction(i)
            return
    action.doAction(0)


def main():
    if len(sys.argv) != 2:
        fail("usage: tst_accessibility.py <zirko executable>")
    program = os.path.abspath(sys.argv[1])

    work = tempfile.mkdtemp(prefix="zirko-a11y-")
    for d in ("config", "db", "plug-ins"):
        os.mkdir(os.path.join(work, d))
    runtime = tempfile.mkdtemp(prefix="zirko-a11y-run-")
    os.chmod(runtime, 0o700)

    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    host = "127.0.0.1:%d" % server.server_address[1]

    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ)
    env.update({
        "ZIRKO_HOSTS": host,
        "XDG_RUNTIME_DIR": runtime,
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_ACCESSIBILITY": "1",
    })
    proc = None
    try:
        time.sleep(0.5)

        def start():
            p = subprocess.Popen([program], cwd=work, env=env)
            return p, wait_for("the program on the accessibility bus", find_app)

        def exit_through_glyph(p, app):
            exits = [n for n in walk(app)
                     if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name == "X"
                     and n.description == "Exit ZIRKO!"]
            if len(exits) != 1:
                fail("expected one exit glyph with the hint 'Exit ZIRKO!', found %d" % len(exits))
            press(exits[0])
            try:
                code = p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                fail("the program did not end after its exit glyph was pressed")
            if code != 0:
                fail("the program ended with status %d" % code)

        # 1. No configuration file: the status line shows the failure.
        SERVE["config"] = False
        proc, app = start()
        shown = wait_for("the status line 'NOT CONNECT SERVER'",
                         lambda: [n for n in status_labels(app)
                                  if n.name == "NOT CONNECT SERVER" and showing(n)],
                         timeout=CONFIG_DELAY + 20)
        print("status line read: " + shown[0].name, flush=True)
        for name, node in wait_for("the four main buttons", lambda: buttons(app)).items():
            if states(node).contains(pyatspi.STATE_ENABLED):
                fail(name + " is enabled without a configuration file")
        exit_through_glyph(proc, app)

        # 2. The file switches every button on.
        SERVE["config"] = True
        SERVE["adverts"] = True
        proc, app = start()
        wait_for("the buttons to be enabled",
                 lambda: all(states(n).contains(pyatspi.STATE_ENABLED) for n in buttons(app).values()),
                 timeout=CONFIG_DELAY + 20)
        labels = status_labels(app)
        if not labels:
            fail("the status line is not in the accessibility tree")
        if any(showing(n) for n in labels):
            fail("the hidden status line is reported as showing")

        # The adverts are in the tree under their pages' title; while a button
        # has the keyboard, none of them (nor anything in them) reports the
        # focus.
        def adverts():
            found = [n for n in walk(app)
                     if (n.name == "advert" or n.getRole() == pyatspi.ROLE_DOCUMENT_WEB) and showing(n)]
            return found if len(found) >= 2 else None
        docs = wait_for("the welcome page and the advert strip", adverts, timeout=40)
        radio = buttons(app)["RADIO"]

        def focus_radio():
            # The window gets the keyboard from the X server (there is no
            # window manager to give it), then RADIO the focus within it. The
            # display is shared with other tests, which may take it back.
            if not states(radio).contains(pyatspi.STATE_FOCUSED):
                subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid), "--name", "^ZIRKO!$",
                                "windowfocus"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)
                radio.queryComponent().grabFocus()
                time.sleep(0.2)
            return states(radio).contains(pyatspi.STATE_FOCUSED)

        # For a while (a page's own focus request comes after it has loaded),
        # whenever RADIO has the focus no advert may report it.
        end = time.monotonic() + 3.0
        checked = 0
        while time.monotonic() < end or not checked:
            if time.monotonic() > end + 20:
                fail("RADIO never had the focus")
            if focus_radio():
                for doc in docs:
                    for node in walk(doc):
                        if states(node).contains(pyatspi.STATE_FOCUSED):
                            fail("an advert reports the focus while RADIO has it: %s '%s'"
                                 % (node.getRoleName(), node.name))
                checked += 1
            time.sleep(0.2)
        print("adverts hold no focus", flush=True)

        # Pressing Q-DECK through the interface opens a portal window.
        press(buttons(app)["Q-DECK"])
        wait_for("the portal window",
                 lambda: any(n.getRole() == pyatspi.ROLE_LABEL and n.name == "Q-DECK" and showing(n)
                             for n in walk(app)))

        exit_through_glyph(proc, app)
        if os.path.exists(os.path.join(work, "config", "cfg_net.ini")):
            fail("the configuration file was left behind by the exit")
        print("PASS", flush=True)
    finally:
        if proc is not None and proc.poll() is None:
            proc.kill()
            proc.wait()
        bus.terminate()
        try:
            bus.wait(timeout=5)
        except subprocess.TimeoutExpired:
            bus.kill()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    main()
