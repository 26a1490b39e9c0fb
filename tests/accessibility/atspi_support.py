"""What the screen-reader tests share: the private session of scripts/atspi, the app run on it,
its accessible tree and events read with pyatspi, X input with xdotool, the clipboard with
xclip, and oathtool as the code oracle.

Importing this module joins the session named by VARNOK_ATSPI_DIR (from scripts/atspi start).
"""

import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from urllib.parse import quote
from uuid import uuid4

# The oracle is shared with the other Python tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from oath_codes import PERIOD, oath_code  # noqa: E402

if "VARNOK_ATSPI_DIR" not in os.environ:
    sys.exit(f"usage: VARNOK_ATSPI_DIR=DIR {os.path.basename(sys.argv[0])} APP ... "
             "(DIR from scripts/atspi start)")
SESSION = os.environ["VARNOK_ATSPI_DIR"]

# libatspi looks for the accessibility bus in its environment first, then on the display's root
# window, then on the session bus: only the last may be asked here, or a desktop around the run
# would be read instead.
os.environ["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={SESSION}/keyring/bus"
for inherited in ("AT_SPI_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"):
    os.environ.pop(inherited, None)

import pyatspi  # noqa: E402  (reads the bus address set above)
from gi.repository import GLib  # noqa: E402


def x_env(server_dir):
    """The environment of a client of the X server of scripts/xserver in `server_dir`."""
    with open(os.path.join(server_dir, "display"), encoding="ascii") as display_file:
        return dict(os.environ, DISPLAY=display_file.read().strip(),
                    XAUTHORITY=os.path.join(server_dir, "xauthority"))


# The session's own display.
X_ENV = x_env(os.path.join(SESSION, "xserver"))

# The app's clock ticks once a second: a name may be a tick old when read, more on a busy machine.
TICK_SLACK = 3
NAME = re.compile(r"(?P<issuer>.*), (?P<label>.*), code (?P<code>\d( \d){5}), "
                  r"(?P<left>\d+) (?P<unit>seconds?) left")

STEP_ERRORS = (RuntimeError, GLib.Error, subprocess.SubprocessError, OSError, IndexError)


@dataclass(frozen=True)
class Account:
    issuer: str
    label: str
    secret: str = field(repr=False)  # never in a message

    def link(self):
        return (f"otpauth://totp/{quote(self.issuer)}:{quote(self.label)}"
                f"?secret={self.secret}&issuer={quote(self.issuer)}")


class Checks:
    """Every check runs and is reported; the run fails if any did."""

    SHOWN = 6

    def __init__(self):
        self.failed = []
        self.passed = 0

    def record(self, title, problems):
        if problems:
            self.failed.append(title)
            print(f"FAIL {title}")
            for problem in problems[:self.SHOWN]:
                print(f"     {problem}")
            if len(problems) > self.SHOWN:
                print(f"     and {len(problems) - self.SHOWN} more")
        else:
            self.passed += 1
            print(f"PASS {title}")

    def summary(self):
        """Prints the counts; the exit status of the run."""
        print(f"{self.passed} passed, {len(self.failed)} failed")
        return 1 if self.failed else 0


# --- the code oracle (oath_codes), as the checks use it ----------------------------------------

def spoken(code):
    return " ".join(code)


def faces(account, start, end):
    """(spoken code, seconds left) the app may show for a name read between start and end."""
    return {(spoken(oath_code(account.secret, second)), PERIOD - second % PERIOD)
            for second in range(int(start) - TICK_SLACK, int(end) + 1)}


# --- reading the tree -------------------------------------------------------------------------

def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(predicate, timeout):
    """Polls with events dispatched; gives the predicate's last value."""
    deadline = time.monotonic() + timeout
    while True:
        pump()
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(0.05)


def children(node):
    for index in range(node.childCount):
        try:
            child = node.getChildAtIndex(index)
        except GLib.Error:
            continue  # gone while being read
        if child is not None:
            yield child


def descendants(node):
    for child in children(node):
        yield child
        yield from descendants(child)


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except GLib.Error:
        return False


def shown(root, role=None, name=None):
    return [node for node in descendants(root) if showing(node)
            and (role is None or node.getRole() == role) and (name is None or node.name == name)]


def fields(root):
    return [node for node in shown(root)
            if node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)
            and node.getState().contains(pyatspi.STATE_EDITABLE)]


def card_of(frame, account):
    prefix = f"{account.issuer}, {account.label}, code "
    return [node for node in shown(frame, pyatspi.ROLE_PUSH_BUTTON) if node.name.startswith(prefix)]


def read_name(card):
    start = time.time()
    name = card.name
    return name, start, time.time()


def name_problems(account, name, start, end):
    """Why `name`, read between start and end, is not what the card should say; [] if it is."""
    match = NAME.fullmatch(name)
    if not match:
        return [f"{name!r} does not read as issuer, label, code digit by digit, seconds left"]
    problems = []
    if (match["issuer"], match["label"]) != (account.issuer, account.label):
        problems.append(f"{name!r} names {match['issuer']!r}, {match['label']!r}")
    if (match["code"], int(match["left"])) not in faces(account, start, end):
        problems.append(f"{name!r}: code and seconds left are not oathtool's at that time")
    return problems


# --- the events a screen reader hears ---------------------------------------------------------

class Events:
    """What was heard: (monotonic time, type, detail1, source path, source role, source name,
    the event's value)."""

    TYPES = ("object:state-changed:showing", "object:property-change:accessible-name")

    def __init__(self, extra_types=()):
        self.heard = []
        for event_type in (*self.TYPES, *extra_types):
            pyatspi.Registry.registerEventListener(self._hear, event_type)

    def _hear(self, event):
        try:
            source = event.source
            self.heard.append((time.monotonic(), str(event.type), event.detail1, source.path,
                               source.getRole(), source.name, event.any_data))
        except GLib.Error:
            pass  # the source is gone already

    def since(self, moment, event_type):
        return [heard for heard in self.heard if heard[0] >= moment and heard[1] == event_type]

    def shown_alerts(self, moment):
        """Names of alerts that became showing since `moment`."""
        return [heard[5] for heard in self.since(moment, "object:state-changed:showing")
                if heard[2] == 1 and heard[4] == pyatspi.ROLE_ALERT]

    def hidden_alerts(self, moment):
        return [heard[5] for heard in self.since(moment, "object:state-changed:showing")
                if heard[2] == 0 and heard[4] == pyatspi.ROLE_ALERT]

    def renamed(self, moment, node):
        return [heard[5] for heard in self.since(moment, "object:property-change:accessible-name")
                if heard[3] == node.path]


# --- X input and the clipboard ----------------------------------------------------------------

def xdotool(*arguments, env=X_ENV):
    return subprocess.run(["xdotool", *arguments], env=env, check=True, capture_output=True,
                          text=True, timeout=10).stdout


def app_window(env=X_ENV):
    return xdotool("search", "--sync", "--onlyvisible", "--name", "^Varnok Authenticator$",
                   env=env).split()[0]


def focus_window(env=X_ENV):
    """Gives the app's window the keyboard, as a click on it would."""
    xdotool("windowfocus", "--sync", app_window(env), env=env)


def do_press(node):
    actions = node.queryAction()
    names = [actions.getName(index) for index in range(actions.nActions)]
    if "Press" not in names:
        raise RuntimeError(f"{node.name!r} offers no press action, only {names}")
    actions.doAction(names.index("Press"))


def extents(node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def click(node, env=X_ENV):
    where = extents(node)
    xdotool("mousemove", "--sync", str(where.x + where.width // 2),
            str(where.y + where.height // 2), "click", "1", env=env)


def clipboard(env=X_ENV):
    result = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env,
                            capture_output=True, text=True, timeout=5)
    return result.stdout if result.returncode == 0 else None


def hold_clipboard(text, env=X_ENV):
    """Another client's copy of `text`: xclip serves the clipboard until it is killed or loses
    it. Whoever calls this kills it."""
    holder = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard"], env=env,
                              stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, text=True)
    holder.stdin.write(text)
    holder.stdin.close()
    return holder


# --- the app ----------------------------------------------------------------------------------

class App:
    """The real app on an X display, with a runtime folder of its own: a later launch with the
    same folder hands its links to this one."""

    def __init__(self, program, arguments=(), env=X_ENV):
        self.program = program
        self._runtime = tempfile.TemporaryDirectory(prefix="varnok-a11y-")
        self.log = open(os.path.join(self._runtime.name, "app.log"), "w+", encoding="utf-8",
                        errors="replace")
        self.env = dict(env, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=self._runtime.name)
        # Qt joins the accessibility bus because org.a11y.Status says a reader is on, as it
        # would for a user; not because it is told to.
        self.env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        # libxkbcommon-x11 copies the server's unterminated key names with strndup, which strict
        # string checks reject.
        self.env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                          "strict_string_checks=0"]))
        self.process = subprocess.Popen([program, *arguments], env=self.env,
                                        stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)

    def frame(self, ready):
        """The app's window on the accessibility bus once `ready(frame)` holds, else None."""
        if self.process.poll() is not None:
            return None
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() != self.process.pid:
                    continue
                frames = [child for child in children(app)
                          if child.getRole() == pyatspi.ROLE_FRAME]
                if frames and ready(frames[0]):
                    return frames[0]
            except GLib.Error:
                pass  # still coming up
        return None

    def launch_again(self, *arguments):
        """A second launch, as a desktop would start it for a link: it hands its arguments to
        this app and ends. Gives its exit status."""
        return subprocess.run([self.program, *arguments], env=self.env,
                              stdin=subprocess.DEVNULL, stdout=self.log,
                              stderr=subprocess.STDOUT, timeout=30).returncode

    def wait(self, timeout):
        """The exit status once the app has ended within `timeout`, else None."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        """Ends the app if it still runs; gives the status it had ended with before, or None."""
        ended = self.process.poll()
        if ended is None:
            self.process.send_signal(signal.SIGTERM)
            if self.wait(5) is None:
                self.process.kill()
                self.process.wait()
        return ended

    def output_tail(self, lines=40):
        self.log.flush()
        self.log.seek(0)
        return self.log.read().splitlines()[-lines:]

    def close(self):
        self.stop()
        self.log.close()
        self._runtime.cleanup()


# --- running the checks -----------------------------------------------------------------------

def run_steps(checks, steps):
    """Runs each (title, step): one that cannot be checked is recorded, and the rest still run."""
    for title, step in steps:
        try:
            step()
        except STEP_ERRORS as error:
            checks.record(f"{title} could be checked", [f"{type(error).__name__}: {error}"])


def close_app(checks, app, title="the app"):
    """Ends the app, recording a crash, and prints the end of its output when a check failed."""
    crashed = app.stop()
    if crashed not in (None, 0):
        checks.record(f"{title} ran to the end", [f"it exited with {crashed}"])
    if checks.failed:
        print(f"{title}'s output, last lines:\n  " + "\n  ".join(app.output_tail()))
    app.close()


# --- the session's keyring --------------------------------------------------------------------

SERVICE = "varnok.authenticator.accounts"


def listed(accounts):
    """The accounts as the stored list holds them, each with an id of its own."""
    return [{"id": str(uuid4()).upper(), "issuer": account.issuer, "label": account.label,
             "secret": account.secret} for account in accounts]


def stored_list():
    """The stored list, parsed, or None without an item; its secrets are never printed."""
    result = subprocess.run(["secret-tool", "lookup", "service", SERVICE], capture_output=True,
                            text=True, timeout=30)
    return json.loads(result.stdout) if result.returncode == 0 else None


def clear_keyring():
    subprocess.run(["secret-tool", "clear", "service", SERVICE], timeout=30, capture_output=True)
    if stored_list() is not None:
        raise RuntimeError("the keyring still holds the list after it was cleared")


def restore_list(restore_tool, entries):
    """The restore tool writes `entries` in place, over the item that is there."""
    result = subprocess.run([restore_tool], input=json.dumps(entries), text=True,
                            capture_output=True, timeout=60)
    if result.returncode != 0:
        raise RuntimeError(f"the restore tool failed with {result.returncode}: "
                           f"{result.stderr.strip()}")
