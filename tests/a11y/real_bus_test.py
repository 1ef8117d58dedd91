#!/usr/bin/python3
"""The desktop client as a screen reader sees it: through AT-SPI on a real
accessibility bus, with a real X server and window manager.

Run inside a private D-Bus session (ctest does: dbus-run-session -- ...). The
script starts Xvfb, openbox, the AT-SPI bus, the demo server and the client,
and talks to the client only as an assistive tool can: the accessible tree,
its actions and text interface, and key events where a user would type.
Every event it receives goes to the record file (--record) for diagnosis.
"""

import argparse
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

from gi.repository import GLib

# Imported once the display is up (Session.start): reaching the accessibility
# bus starts its launcher through D-Bus activation, with the activation
# environment of that moment, and a launcher without DISPLAY leaves a key
# synthesis that reaches no window (every Tab lost, now and then).
pyatspi = None

ARGS = None
WAIT = 30.0
CODE = "JMTR-K4W4-5M95@mv2025.alpha"
MISTYPED = "JMTR-K4W4-5M96@mv2025.alpha"
# A pause where a user would listen: a reader drops what a newer event overtook.
READING = 1.0
EVENT = "Mitgliederversammlung 2025"
PASSWORD = "Bus-Probe-2026!"

KEYSYMS = {"Tab": 0xFF09, "ISO_Left_Tab": 0xFE20, "Return": 0xFF0D, "space": 0x20,
           "Home": 0xFF50, "Right": 0xFF53, "Left": 0xFF51, "Escape": 0xFF1B,
           "Shift_L": 0xFFE1}
# What a screen reader hears; the rest is recorded too.
RECORDED = ["focus:", "object:state-changed:focused", "object:state-changed:checked",
            "object:state-changed:showing", "object:property-change:accessible-name",
            "object:property-change:accessible-description", "window:activate"]


def pump():
    """Hands the events that came in to the listeners."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(check, timeout=WAIT, step=0.1):
    """The first true result of check(), or None after the timeout."""
    end = time.monotonic() + timeout
    while True:
        pump()
        result = check()
        if result:
            return result
        if time.monotonic() > end:
            return None
        time.sleep(step)


def settle(seconds=0.4):
    wait_for(lambda: False, timeout=seconds)


def states_of(accessible):
    try:
        return set(accessible.getState().getStates())
    except Exception:  # the object went away while we looked
        return set()


def name_of(accessible):
    try:
        return accessible.name or ""
    except Exception:
        return ""


def description_of(accessible):
    try:
        return accessible.description or ""
    except Exception:
        return ""


def role_of(accessible):
    try:
        return accessible.getRole()
    except Exception:
        return None


def walk(accessible, depth=0):
    """Every object below accessible that is showing, depth first."""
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
        if child is not None and pyatspi.STATE_SHOWING in states_of(child):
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
    if accessible is None:
        return "(nothing)"
    try:
        return f'{accessible.getRoleName()} "{accessible.name}"'
    except Exception:
        return "(gone)"


class Recorder:
    """The events the client sent, kept in memory and in the record file."""

    def __init__(self, path):
        self.events = []
        self.file = open(path, "a", encoding="utf-8") if path else None
        pyatspi.Registry.registerEventListener(self._heard, *RECORDED)

    def _heard(self, event):
        try:
            source = event.source
            entry = (time.monotonic(), event.type, role_of(source), name_of(source),
                     event.detail1, source)
        except Exception:
            return
        self.events.append(entry)
        if self.file:
            try:
                role = source.getRoleName() if source is not None else ""
            except Exception:  # gone already
                role = "(gone)"
            self.file.write(f"{entry[0]:.2f} {event.type} {event.detail1} {role} "
                            f"\"{entry[3]}\"\n")
            self.file.flush()

    def note(self, text):
        if self.file:
            self.file.write(f"--- {text}\n")
            self.file.flush()

    def mark(self):
        pump()
        return len(self.events)

    def since(self, mark, kind=None):
        return [event for event in self.events[mark:] if kind is None or event[1] == kind]

    def close(self):
        pyatspi.Registry.deregisterEventListener(self._heard, *RECORDED)
        if self.file:
            self.file.close()


class Session:
    """Xvfb, openbox and the accessibility bus, shared by the tests: a
    process keeps its first connection to the bus."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="trelvo-a11y-")
        self.processes = []
        self.environment = dict(os.environ)
        self.recorder = None

    def start(self):
        global pyatspi
        self._start_x()
        subprocess.run(["dbus-update-activation-environment",
                        "DISPLAY=" + self.environment["DISPLAY"]], check=True)
        import pyatspi as reader_bus  # noqa: E402 (see above)
        pyatspi = reader_bus
        self.start_process(["openbox"], "openbox.log")
        self.start_process(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                           "at-spi.log")
        self.recorder = Recorder(ARGS.record)
        if ARGS.orca:
            # By hand only: Orca itself listens, and its debug log says what
            # it would speak ("SPEECH OUTPUT").
            self.start_process(["orca", "--replace", "--debug-file", ARGS.orca,
                                "-u", os.path.join(self.work, "orca")], "orca.log")
            settle(3)

    def start_process(self, command, log, **options):
        with open(os.path.join(self.work, log), "ab") as out:
            process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT,
                                       env=options.pop("env", self.environment), **options)
        self.processes.append(process)
        return process

    def _start_x(self):
        read_end, write_end = os.pipe()
        self.start_process(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                            "1280x1024x24", "-nolisten", "tcp"], "xvfb.log",
                           pass_fds=(write_end,))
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

    def stop(self):
        if self.recorder is not None:
            self.recorder.close()
        stop_processes(self.processes)
        if os.environ.get("TRELVO_A11Y_KEEP"):
            print("kept:", self.work, file=sys.stderr)
        else:
            shutil.rmtree(self.work, ignore_errors=True)


def stop_processes(processes):
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()


SESSION = None


def setUpModule():
    global SESSION
    SESSION = Session()
    try:
        SESSION.start()
    except Exception:
        SESSION.stop()
        raise


def tearDownModule():
    SESSION.stop()


class Desktop:
    """The demo server and a client with a fresh data folder, in the session."""

    def __init__(self, title):
        self.title = title
        self.work = tempfile.mkdtemp(prefix=title + "-", dir=SESSION.work)
        self.processes = []
        self.environment = dict(SESSION.environment)
        self.recorder = SESSION.recorder

    def start(self):
        self.recorder.note(self.title)
        self._start_demo_server()
        self._start_client()

    def _start(self, command, log, **options):
        process = SESSION.start_process(command, os.path.join(self.work, log),
                                        env=self.environment, **options)
        self.processes.append(process)
        return process

    def _start_demo_server(self):
        log = os.path.join(self.work, "server.log")
        self._start([ARGS.server, "--port", "0", "--state", os.path.join(self.work, "server"),
                     "--exit-with-stdin", "--quiet"], log, stdin=subprocess.PIPE)

        def first_line():
            with open(log, encoding="utf-8", errors="replace") as text:
                line = text.readline()
            return line if "client_env_file" in line else None

        line = wait_for(first_line)
        if not line:
            raise RuntimeError("the demo server gave no client settings")
        self.server = json.loads(line)
        with open(self.server["client_env_file"], encoding="utf-8") as settings:
            for entry in settings.read().splitlines():
                if "=" in entry and not entry.startswith("#"):
                    key, value = entry.split("=", 1)
                    self.environment[key] = value.strip().strip("'\"")

    def admin(self, what, body=None):
        """The demo server's admin interface (ballots, faults)."""
        context = ssl.create_default_context(cafile=self.server["ca_file"])
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.server["base_url"] + "/admin/" + what, data=data,
                                         method="POST" if data else "GET",
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, context=context, timeout=10) as answer:
            return json.loads(answer.read() or b"null")

    def _start_client(self):
        self.environment.update({
            "TRELVO_DATA_DIR": os.path.join(self.work, "client-data"),
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        })
        os.makedirs(self.environment["TRELVO_DATA_DIR"])
        self._run_client()

    def _run_client(self):
        self.client = self._start([ARGS.client], "client.log")
        self.app = wait_for(lambda: self._find_app(self.client.pid))
        if self.app is None:
            raise RuntimeError("the client did not appear on the accessibility bus")

    def restart_client(self):
        """Ends the client and starts it again on the same data folder."""
        stop_processes([self.client])
        self.processes.remove(self.client)
        self._run_client()

    @staticmethod
    def _find_app(pid):
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:  # an application that went away
                continue
        return None

    def stop(self):
        stop_processes(self.processes)

    # What a screen reader asks of the client.

    def find(self, role, name=None, starts=None):
        for accessible in walk(self.app):
            if role_of(accessible) != role:
                continue
            text = name_of(accessible)
            if (name is None or text == name) and (starts is None or text.startswith(starts)):
                return accessible
        return None

    def wait_find(self, role, name=None, starts=None, timeout=WAIT):
        found = wait_for(lambda: self.find(role, name, starts), timeout)
        if found is None:
            self.recorder.note("the window when the wait ended:\n" + self.tree())
            raise AssertionError(f"no {pyatspi.Role(role)} named {name or starts!r}; "
                                 f"focus: {describe(self.focused())}")
        return found

    def tree(self):
        lines = []

        def visit(accessible, depth):
            lines.append("  " * depth + describe(accessible))
            try:
                children = [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
            except Exception:
                return
            for child in children:
                if child is not None and pyatspi.STATE_SHOWING in states_of(child):
                    visit(child, depth + 1)

        visit(self.app, 0)
        return "\n".join(lines)

    def focused(self):
        pump()
        found = None
        for accessible in walk(self.app):
            if pyatspi.STATE_FOCUSED in states_of(accessible):
                found = accessible  # the innermost one comes last
        return found

    def press(self, keysym_name, shift=False):
        if shift:
            pyatspi.Registry.generateKeyboardEvent(KEYSYMS["Shift_L"], None, pyatspi.KEY_PRESS)
        pyatspi.Registry.generateKeyboardEvent(KEYSYMS[keysym_name], None, pyatspi.KEY_SYM)
        if shift:
            pyatspi.Registry.generateKeyboardEvent(KEYSYMS["Shift_L"], None,
                                                   pyatspi.KEY_RELEASE)
        settle(0.25)

    def type_text(self, text):
        for character in text:
            pyatspi.Registry.generateKeyboardEvent(ord(character), None, pyatspi.KEY_SYM)
        settle(0.3)

    def act(self, accessible, action=None):
        """Runs the object's (first or named) action, as a reader's "activate" does."""
        actions = accessible.queryAction()
        names = [actions.getName(index) for index in range(actions.nActions)]
        index = names.index(action) if action is not None else 0
        actions.doAction(index)
        settle()

    def set_text(self, accessible, text):
        accessible.queryEditableText().setTextContents(text)
        settle()

    def tab_cycle(self, limit=80):
        """The objects that Tab visits from the focus until it comes round."""
        stops = []
        focus = self.focused()
        for _ in range(limit):
            before = (describe(focus), description_of(focus)) if focus is not None else None
            self.press("Tab")
            # On a busy machine the focus may move (or the window become
            # active) only after the key's settle time: wait for the move,
            # and take the focus as it is when a screen has one stop only.
            focus = wait_for(lambda: (lambda f: f if f is not None and (
                describe(f), description_of(f)) != before else None)(self.focused()),
                timeout=5) or self.focused()
            key = (describe(focus), description_of(focus))
            if stops and key == stops[0][0]:
                return stops
            stops.append((key, focus))
        return stops

    def ballots(self):
        return self.admin("ballots?server=alpha")


class BusTest(unittest.TestCase):
    desktop = None

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(cls.__name__)
        try:
            cls.desktop.start()
        except Exception:
            cls.desktop.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def setUp(self):
        self.first_event = self.desktop.recorder.mark()

    def tearDown(self):
        # Whatever the test did, no object without a name took the focus.
        # (An object that was gone before the event was read cannot be
        # asked; a reader says nothing for it either.)
        unnamed = [describe(event[5]) for event in self.desktop.recorder.since(
            self.first_event, "object:state-changed:focused")
            if event[4] == 1 and not event[3] and describe(event[5]) != "(gone)"]
        self.assertEqual(unnamed, [], "objects without a name took the focus")

    def assert_cycle_named(self, screen):
        stops = self.desktop.tab_cycle()
        names = [key[0] for key, _ in stops]
        self.desktop.recorder.note(f"Tab cycle of {screen}: {names}")
        unnamed = [name for name in names if name.endswith('""') or name.startswith("(")]
        self.assertEqual(unnamed, [], f"{screen}: {names}")
        nested = [name for (name, _), focus in stops
                  if has_ancestor(focus, pyatspi.ROLE_PUSH_BUTTON)]
        self.assertEqual(nested, [], f"{screen}: a button inside a button: {names}")
        pictures = [describe(a) for a in walk(self.desktop.app)
                    if role_of(a) in (pyatspi.ROLE_IMAGE, pyatspi.ROLE_ICON) and not name_of(a)]
        self.assertEqual(pictures, [], f"{screen}: pictures without a name")
        return names

    def assert_focus(self, check, what):
        focus = wait_for(lambda: (lambda f: f if f is not None and check(f) else None)(
            self.desktop.focused()), timeout=10)
        if focus is None:
            self.desktop.recorder.note("the window when the wait ended:\n" +
                                       self.desktop.tree())
        self.assertIsNotNone(focus, f"{what}; the focus is on "
                                    f"{describe(self.desktop.focused())}")
        return focus

    def create_profile_by_keys(self):
        """From the first-start screen to the unlocked home screen, keys only."""
        desktop = self.desktop
        desktop.wait_find(pyatspi.ROLE_PUSH_BUTTON, "Neues Benutzerprofil erstellen")
        names = self.assert_cycle_named("the first-start screen")
        self.assertIn('push button "Neues Benutzerprofil erstellen"', names)
        self.assertIn('push button "Benutzerprofil importieren"', names)
        while describe(desktop.focused()) != 'push button "Neues Benutzerprofil erstellen"':
            desktop.press("Tab")
        desktop.press("Return")
        field = desktop.wait_find(pyatspi.ROLE_TEXT, "Name")
        self.assert_focus(lambda f: name_of(f) == "Name", "a new screen focuses its first field")
        desktop.type_text("Anna")
        desktop.press("Tab")
        self.assert_focus(lambda f: name_of(f) == "Passwort", "Tab leads to the password")
        desktop.type_text(PASSWORD)
        desktop.press("Tab")
        while name_of(desktop.focused()) != "Passwort wiederholen":
            desktop.press("Tab")
        desktop.type_text(PASSWORD)
        del field
        desktop.press("Return")
        understood = self.assert_focus(lambda f: name_of(f) == "Verstanden",
                                       "the confirmation's button has the focus")
        self.assertIn("Passwort wurde erfolgreich gespeichert", description_of(understood))
        desktop.press("Return")
        return self.assert_focus(lambda f: name_of(f) == "Teilnahmecode",
                                 "the home screen starts in the code field")


class Voter(BusTest):
    """A new voter with a screen reader: profile, code, three ballots."""

    def test_voter_with_a_screen_reader(self):
        desktop = self.desktop
        code_field = self.create_profile_by_keys()

        # A mistyped code: the error bar is a notification, which readers speak.
        mark = desktop.recorder.mark()
        desktop.set_text(code_field, MISTYPED)
        next_button = desktop.wait_find(pyatspi.ROLE_PUSH_BUTTON, "weiter")
        self.assertTrue(wait_for(lambda: pyatspi.STATE_SENSITIVE in states_of(next_button),
                                 timeout=5), "text set through the bus enables \"weiter\"")
        desktop.act(next_button)
        announced = wait_for(lambda: [e for e in desktop.recorder.since(
            mark, "object:state-changed:showing")
            if e[2] == pyatspi.ROLE_NOTIFICATION and e[4] == 1 and e[3]])
        self.assertTrue(announced, "the error bar came up as a notification with its message")
        bar = announced[0][5]
        settle(12)
        self.assertIn(pyatspi.STATE_SHOWING, states_of(bar), "the error bar stays to be read")

        # The code again, now accepted: the event's voting list.
        code_field = desktop.wait_find(pyatspi.ROLE_TEXT, "Teilnahmecode")
        desktop.set_text(code_field, "")
        desktop.set_text(code_field, CODE)
        code_field.queryComponent().grabFocus()
        desktop.press("Return")
        desktop.wait_find(pyatspi.ROLE_HEADING, "Aktive Abstimmungen")
        self.assert_cycle_named("the voting list")

        self.yes_no()
        self.consensus_ten()
        self.multiple_choice()

        ballots = {ballot["voting_id"]: ballot for ballot in desktop.ballots()}
        self.assertEqual(ballots["satzung"]["votes"], [{"id": "1", "vote": 1}])
        self.assertEqual([vote["vote"] for vote in ballots["ort"]["votes"]], [7, 10, 0])
        ticked = [vote["id"] for vote in ballots["beirat"]["votes"] if vote["vote"] == 1]
        self.assertEqual(len(ticked), 2)

        # Back home: Tab reaches the event row and "Aktualisieren".
        while desktop.find(pyatspi.ROLE_PUSH_BUTTON, "Zurück") is not None:
            desktop.act(desktop.find(pyatspi.ROLE_PUSH_BUTTON, "Zurück"))
        desktop.wait_find(pyatspi.ROLE_HEADING, "Meine Veranstaltungen")
        names = self.assert_cycle_named("the home screen")
        self.assertTrue([name for name in names if EVENT in name], names)
        self.assertIn('push button "Aktualisieren"', names)

    def open_voting(self, title):
        desktop = self.desktop
        row = desktop.wait_find(pyatspi.ROLE_PUSH_BUTTON, starts=title)
        row.queryComponent().grabFocus()
        desktop.act(row)
        return desktop.wait_find(pyatspi.ROLE_PUSH_BUTTON, "Stimmzettel absenden")

    def choose(self, button, name):
        """Presses a vote button; it alone is then checked, with an event."""
        desktop = self.desktop
        mark = desktop.recorder.mark()
        desktop.act(button)
        self.assertTrue(wait_for(lambda: pyatspi.STATE_CHECKED in states_of(button), 5),
                        f"{name} is checked once chosen")
        checked = [e for e in desktop.recorder.since(mark, "object:state-changed:checked")
                   if e[4] == 1]
        self.assertTrue(checked, f"choosing {name} sent a checked event")

    def send(self, title):
        desktop = self.desktop
        desktop.act(desktop.wait_find(pyatspi.ROLE_PUSH_BUTTON, "Stimmzettel absenden"))
        self.assert_focus(lambda f: name_of(f).startswith(title)
                          and ", Stimmzettel angenommen am " in name_of(f),
                          f"after sending {title} the focus is on its row, which says so")
        settle(READING)

    def ballot_names(self):
        return [name_of(a) for a in walk(self.desktop.app)
                if role_of(a) in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_RADIO_BUTTON,
                                  pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)]

    def yes_no(self):
        desktop = self.desktop
        self.open_voting("Änderung der Satzung")
        self.assert_cycle_named("a yes/no ballot")
        yes = desktop.wait_find(pyatspi.ROLE_RADIO_BUTTON, starts="Ja")
        no = desktop.wait_find(pyatspi.ROLE_RADIO_BUTTON, starts="Nein")
        self.choose(yes, "Ja")
        self.assertNotIn(pyatspi.STATE_CHECKED, states_of(no))
        self.choose(no, "Nein")
        self.assertNotIn(pyatspi.STATE_CHECKED, states_of(yes))
        self.choose(yes, "Ja")
        self.send("Änderung der Satzung")

    def consensus_ten(self):
        desktop = self.desktop
        self.open_voting("Ort der nächsten Versammlung")
        self.assert_cycle_named("a consensus ballot")
        names = [name for name in self.ballot_names() if name]
        repeated = sorted({name for name in names if names.count(name) > 1})
        self.assertEqual(repeated, [], "every control of the ballot has a name of its own")
        for value in (7, 10, 0):
            indicator = desktop.wait_find(pyatspi.ROLE_PUSH_BUTTON, starts="Noch keine Wahl")
            option = name_of(indicator).split(", ", 1)[-1]
            # A reader activates the object it is on: the focus goes there first.
            indicator.queryComponent().grabFocus()
            desktop.act(indicator)
            dialog = desktop.wait_find(pyatspi.ROLE_DIALOG, option)
            settle(READING)
            wanted = f"Widerstand {value} von 10"
            choice = next(a for a in walk(dialog)
                          if role_of(a) == pyatspi.ROLE_PUSH_BUTTON
                          and name_of(a).startswith(wanted))
            desktop.act(choice)
            self.assert_focus(lambda f, w=wanted, o=option: name_of(f) == f"{w}, {o}",
                              "back on the indicator, which names the choice")
            settle(READING)
            # In the option's row of buttons the choice alone is checked.
            checked = [name_of(a) for a in walk(desktop.app)
                       if role_of(a) == pyatspi.ROLE_RADIO_BUTTON
                       and name_of(a).endswith(", " + option)
                       and pyatspi.STATE_CHECKED in states_of(a)]
            self.assertEqual(checked, [f"{wanted}, {option}"])
        self.send("Ort der nächsten Versammlung")

    def multiple_choice(self):
        desktop = self.desktop
        self.open_voting("Wahl des Beirats")
        self.assert_cycle_named("a multiple-choice ballot")
        boxes = [a for a in walk(desktop.app) if role_of(a) == pyatspi.ROLE_CHECK_BOX]
        self.assertGreaterEqual(len(boxes), 3)
        for box in boxes[:2]:
            desktop.act(box)
        # A third tick is refused with a message, which the reader hears as
        # a window of its own, and taken back.
        desktop.act(boxes[2])
        message = wait_for(lambda: next(
            (window for window in desktop.app
             if role_of(window) in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)
             and name_of(window) == "Zu viele Optionen"), None), timeout=10)
        self.assertIsNotNone(message, desktop.tree())
        self.assert_focus(lambda f: name_of(f) == "OK", "the message's button has the focus")
        desktop.press("Return")
        ticked = [box for box in boxes if pyatspi.STATE_CHECKED in states_of(box)]
        self.assertEqual(len(ticked), 2, "the voting's maximum holds for the toggle action")
        self.send("Wahl des Beirats")


class KeyboardOnly(BusTest):
    """Keys only, in a real window: two events, a ballot and a result."""

    def tab_to(self, check, what, backwards=False, limit=80):
        desktop = self.desktop
        for _ in range(limit):
            focus = desktop.focused()
            if focus is not None and check(focus):
                return focus
            desktop.press("Tab", shift=backwards)
        self.fail(f"{'Shift+' if backwards else ''}Tab did not reach {what}")

    def redeem_by_keys(self, code, heading):
        desktop = self.desktop
        self.tab_to(lambda f: name_of(f) == "Teilnahmecode", "the code field")
        desktop.type_text(code)
        desktop.press("Return")
        desktop.wait_find(pyatspi.ROLE_HEADING, heading)

    def go_back_by_keys(self):
        self.tab_to(lambda f: name_of(f) == "Zurück", "\"Zurück\"", backwards=True)
        self.desktop.press("Return")

    def test_keyboard_alone(self):
        desktop = self.desktop
        self.create_profile_by_keys()
        self.redeem_by_keys(CODE, "Aktive Abstimmungen")
        self.go_back_by_keys()
        self.redeem_by_keys("RJWZ-FV78@zeltlager.alpha", "Aktive Abstimmungen")
        self.go_back_by_keys()

        # Every event row of the home screen is a Tab stop; Enter opens one.
        desktop.wait_find(pyatspi.ROLE_HEADING, "Meine Veranstaltungen")
        for event in ("Zeltlager", EVENT):
            self.tab_to(lambda f, e=event: e in name_of(f), f"the row of {event}")
        desktop.press("Return")
        desktop.wait_find(pyatspi.ROLE_HEADING, "Aktive Abstimmungen")

        # A ballot: its row by Tab, "Ja" by Space, sent with Enter.
        self.tab_to(lambda f: name_of(f).startswith("Änderung der Satzung"), "the ballot's row")
        desktop.press("Return")
        desktop.wait_find(pyatspi.ROLE_PUSH_BUTTON, "Stimmzettel absenden")
        yes = self.tab_to(lambda f: role_of(f) == pyatspi.ROLE_RADIO_BUTTON, "the vote buttons")
        self.assertTrue(name_of(yes).startswith("Ja"), describe(yes))
        desktop.press("space")
        self.assertTrue(wait_for(lambda: pyatspi.STATE_CHECKED in states_of(yes), 5))
        self.tab_to(lambda f: name_of(f) == "Stimmzettel absenden", "\"Stimmzettel senden\"")
        desktop.press("Return")
        self.assert_focus(lambda f: "Stimmzettel angenommen" in name_of(f),
                          "the focus is back on the row, which says the ballot was accepted")
        ballots = {ballot["voting_id"]: ballot for ballot in desktop.ballots()}
        self.assertEqual(ballots["satzung"]["votes"], [{"id": "1", "vote": 1}])

        # A result: a finished voting's row, found backwards.
        self.tab_to(lambda f: name_of(f).startswith("Entlastung des Vorstands"),
                    "the finished voting's row", backwards=True)
        desktop.press("Return")
        desktop.wait_find(pyatspi.ROLE_HEADING, "Zusammenfassung der Auswertung")
        self.assert_cycle_named("a result")

        # The next start: "Weiter", the password, then straight into the code field.
        desktop.restart_client()
        self.assert_focus(lambda f: name_of(f) == "Weiter", "the start screen starts on "
                                                            "\"Weiter\"")
        desktop.press("Return")
        self.assert_focus(lambda f: name_of(f) == "Passwort", "the unlock screen starts in "
                                                              "the password")
        desktop.type_text(PASSWORD)
        desktop.press("Return")
        self.assert_focus(lambda f: name_of(f) == "Teilnahmecode",
                          "after unlocking the focus is in the code field")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--client", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--record", default="")
    parser.add_argument("--orca", default="", help="runs Orca too, with this debug log")
    ARGS, rest = parser.parse_known_args()
    if ARGS.record and os.path.exists(ARGS.record):
        os.remove(ARGS.record)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
