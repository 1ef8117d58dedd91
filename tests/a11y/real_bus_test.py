#!/usr/bin/python3
"""The desktop client as a screen reader sees it: through AT-SPI on a real
accessibility bus, with a real X server and window manager.

Run inside a private D-Bus session (ctest does: dbus-run-session -- ...). The
script starts Xvfb, openbox, the AT-SPI bus, the demo server and the client,
and talks to the client only as an assistive tool can: the accessible tree,
its actions and text interface, and key events where a user would type.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi

ARGS = None
WAIT = 20.0


def wait_for(check, timeout=WAIT, step=0.1):
    """The first true result of check(), or None after the timeout."""
    end = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > end:
            return None
        time.sleep(step)


def states_of(accessible):
    try:
        return set(accessible.getState().getStates())
    except Exception:  # the object went away while we looked
        return set()


def walk(accessible, depth=0):
    """Every object below accessible, depth first."""
    yield accessible
    if depth > 60:
        return
    try:
        count = accessible.childCount
    except Exception:
        return
    for index in range(count):
        try:
            child = accessible.getChildAtIndex(index)
        except Exception:
            continue
        if child is not None:
            yield from walk(child, depth + 1)


def has_ancestor(accessible, role):
    try:
        parent = accessible.parent
        while parent is not None:
            if parent.getRole() == role:
                return True
            parent = parent.parent
    except Exception:
        pass
    return False


def describe(accessible):
    try:
        return f'{accessible.getRoleName()} "{accessible.name}"'
    except Exception:
        return "(gone)"


class Desktop:
    """Xvfb, openbox, the accessibility bus, the demo server and the client."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="trelvo-a11y-")
        self.processes = []
        self.environment = dict(os.environ)

    def start(self):
        self._start_x()
        self._start(["openbox"], "openbox.log")
        self._start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                    "at-spi.log")
        self._start_demo_server()
        self._start_client()

    def _start(self, command, log, **options):
        with open(os.path.join(self.work, log), "wb") as out:
            process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT,
                                       env=self.environment, **options)
        self.processes.append(process)
        return process

    def _start_x(self):
        read_end, write_end = os.pipe()
        self._start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp"], "xvfb.log", pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.environment["DISPLAY"] = ":" + number.decode().strip()
        os.environ["DISPLAY"] = self.environment["DISPLAY"]

    def _start_demo_server(self):
        log = os.path.join(self.work, "server.log")
        self.server_input = None
        with open(log, "wb") as out:
            server = subprocess.Popen(
                [ARGS.server, "--port", "0", "--state", os.path.join(self.work, "server"),
                 "--exit-with-stdin", "--quiet"],
                stdin=subprocess.PIPE, stdout=out, stderr=subprocess.STDOUT,
                env=self.environment)
        self.processes.append(server)

        def first_line():
            with open(log, encoding="utf-8", errors="replace") as text:
                line = text.readline()
            return line if "client_env_file" in line else None

        line = wait_for(first_line)
        if not line:
            raise RuntimeError("the demo server gave no client settings")
        with open(json.loads(line)["client_env_file"], encoding="utf-8") as settings:
            for entry in settings.read().splitlines():
                if "=" in entry and not entry.startswith("#"):
                    key, value = entry.split("=", 1)
                    self.environment[key] = value.strip().strip("'\"")

    def _start_client(self):
        self.environment.update({
            "TRELVO_DATA_DIR": os.path.join(self.work, "client-data"),
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        os.makedirs(self.environment["TRELVO_DATA_DIR"])
        self._start([ARGS.client], "client.log")
        self.app = wait_for(self._find_app)
        if self.app is None:
            raise RuntimeError("the client did not appear on the accessibility bus")

    @staticmethod
    def _find_app():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and (app.name or "").lower().startswith("trelvo"):
                return app
        return None

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
        if os.environ.get("TRELVO_A11Y_KEEP"):
            print("kept:", self.work, file=sys.stderr)
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    # What a screen reader asks of the client.

    def showing(self, role, name):
        for accessible in walk(self.app):
            try:
                if (accessible.getRole() == role and accessible.name == name and
                        pyatspi.STATE_SHOWING in states_of(accessible)):
                    return accessible
            except Exception:
                continue
        return None

    def focused(self):
        for accessible in walk(self.app):
            if pyatspi.STATE_FOCUSED in states_of(accessible):
                # The innermost focused object is the one a reader names.
                inner = [child for child in walk(accessible)
                         if child is not accessible and pyatspi.STATE_FOCUSED in states_of(child)]
                return inner[-1] if inner else accessible
        return None

    def press(self, keysym_name):
        keyval = {"Tab": 0xFF09, "ISO_Left_Tab": 0xFE20, "Return": 0xFF0D}[keysym_name]
        pyatspi.Registry.generateKeyboardEvent(keyval, None, pyatspi.KEY_SYM)


class FirstStart(unittest.TestCase):
    """A fresh data folder: the first-start screen."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        try:
            cls.desktop.start()
        except Exception:
            cls.desktop.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def test_every_tab_stop_is_named_and_each_action_is_one_stop(self):
        desktop = self.desktop
        self.assertIsNotNone(
            wait_for(lambda: desktop.showing(pyatspi.ROLE_PUSH_BUTTON,
                                             "Neues Benutzerprofil erstellen")),
            "the first-start screen did not show")
        stops = []
        for _ in range(30):
            desktop.press("Tab")
            time.sleep(0.3)
            focus = desktop.focused()
            stops.append((describe(focus) if focus is not None else "(nothing)", focus))
            if len(stops) > 2 and stops[-1][0] == stops[0][0]:
                break
        if len(stops) > 1 and stops[-1][0] == stops[0][0]:
            stops.pop()
        cycle = [name for name, _ in stops]
        unnamed = [name for name in cycle if name.endswith('""') or name == "(nothing)"]
        self.assertEqual(unnamed, [], f"Tab cycle: {cycle}")
        # A button inside a button is a second stop for the same action.
        nested = [name for name, focus in stops
                  if focus is not None and has_ancestor(focus, pyatspi.ROLE_PUSH_BUTTON)]
        self.assertEqual(nested, [], f"Tab cycle: {cycle}")
        for action in ("Neues Benutzerprofil erstellen", "Benutzerprofil importieren"):
            self.assertIn(f'push button "{action}"', cycle)

def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--server", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
