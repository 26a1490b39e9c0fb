#!/usr/bin/python3
"""The real app on a real Wayland desktop: headless sway with the desktop portal and an unlocked
gnome-keyring, from scripts/wayland. Everything the app gets is the session's; this script acts
as a user would, by clicks at places found on the screen and keys, and reads what came of them
from the clipboard, the keyring and the session bus.

    tst_wayland.py --session DIR --script WAYLAND --app APP --show-picture SHOW_PICTURE

DIR is the desktop of `WAYLAND start DIR --secrets`. Codes are checked against oathtool; keys are
typed on wayvnc's keyboard, other clients' copies made and the clipboard read with wl-clipboard.
"""

import argparse
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time
from dataclasses import dataclass, field
from urllib.parse import quote

# The oracle is shared with the other Python tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from oath_codes import PERIOD, oath_code  # noqa: E402

# The app's clock ticks once a second: a code may be a tick old when copied, more on a busy
# machine.
TICK_SLACK = 3
# A copied code leaves the clipboard when its period ends, but never sooner than this long after
# the copy, while "Copied" shows. Read back, it may seem to leave a little before that (a read
# takes a moment) and, on a busy machine, some time after.
COPIED_FOR = 1.4
EARLY, LATE = 0.3, 2.5
# Time for what a check does between its copy and the end of the copy's period.
ROOM = 8
STORE_ATTRIBUTES = ["service", "varnok.authenticator.accounts"]


@dataclass(frozen=True)
class Account:
    issuer: str
    label: str
    secret: str

    def link(self):
        return (f"otpauth://totp/{quote(self.issuer)}:{quote(self.label)}"
                f"?secret={self.secret}&issuer={quote(self.issuer)}")

    def __str__(self):  # never the secret
        return f"{self.issuer}:{self.label}"


@dataclass(frozen=True)
class Copy:
    """A code a click on a card put on the clipboard."""
    account: Account = field(repr=False)
    code: str
    clicked: float  # by the clock, before the click
    seen: float  # when the clipboard first gave the code
    periods: tuple  # those (instants // PERIOD) whose code it is: one, bar a coincidence

    @property
    def period_end(self):
        return (self.periods[0] + 1) * PERIOD

    def due(self):
        """The earliest and the latest moment at which the app is to take the code off."""
        return (max((self.periods[0] + 1) * PERIOD, self.clicked + COPIED_FOR),
                max((self.periods[-1] + 1) * PERIOD, self.seen + COPIED_FOR))


# Added by the app's arguments, then by its scanner from the screen.
LAUNCHED = [Account("ACME", "alice@example.com", "JBSWY3DPEHPK3PXP"),
            Account("Globex", "bob", "GEZDGNBVGY3TQOJQ")]
SCANNED = Account("Initech", "carol", "MFRGGZDFMZTWQ2LK")

# The app's colours as its theme gives them, in 8-bit sRGB.
BACKGROUND = (8, 17, 15)
CARD = (23, 48, 40)
GOLD = (230, 201, 138)


class Failure(Exception):
    """A check that did not hold, with what was seen instead."""


def wait_until(what, predicate, timeout, interval=0.1):
    """Polls until the predicate gives something true, by the clock; fails naming `what`."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"{what}: not within {timeout} s")
        time.sleep(interval)


# --- the code oracle (oath_codes), as the checks use it ----------------------------------------

def codes_between(account, start, end):
    return {oath_code(account.secret, second)
            for second in range(int(start) - TICK_SLACK, int(end) + 1)}


def periods_of(account, code, start, end):
    return tuple(period for period in range((int(start) - TICK_SLACK) // PERIOD,
                                            int(end) // PERIOD + 1)
                 if oath_code(account.secret, period * PERIOD) == code)


def room_for(seconds):
    """Waits, if the period now has less than `seconds` left, for the next one: until the app's
    screen is in it too, its clock ticking once a second."""
    left = PERIOD - time.time() % PERIOD
    if left < seconds:
        time.sleep(left + TICK_SLACK)


# --- the screen -------------------------------------------------------------------------------

@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    @property
    def right(self):
        return self.x + self.width

    @property
    def bottom(self):
        return self.y + self.height

    @property
    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2


def overlap(a, b):
    return a.x < b.right and b.x < a.right and a.y < b.bottom and b.y < a.bottom


class Picture:
    """A screenshot as grim gives it in PPM: 8-bit RGB, rows top to bottom."""

    def __init__(self, ppm):
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", ppm)
        if not header or header[3] != b"255":
            raise Failure("grim's picture is not 8-bit PPM")
        self.width, self.height = int(header[1]), int(header[2])
        self.data = memoryview(ppm)[header.end():]
        if len(self.data) < self.width * self.height * 3:
            raise Failure("grim's picture is cut short")

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.data[offset:offset + 3])


def near(pixel, colour, tolerance=4):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def text_in(pixel, colour, background=BACKGROUND):
    """Whether the pixel is `colour` drawn over `background`, smoothed edges included."""
    along = [c - b for c, b in zip(colour, background)]
    offset = [p - b for p, b in zip(pixel, background)]
    share = sum(a * o for a, o in zip(along, offset)) / sum(a * a for a in along)
    miss = sum((o - share * a) ** 2 for a, o in zip(along, offset)) ** 0.5
    return share > 0.4 and miss < 14


def runs_down(picture, x, top, bottom, matches):
    """The runs [start, end) of rows in column x whose pixels match."""
    runs, start = [], None
    for y in range(top, bottom):
        if matches(picture.pixel(x, y)):
            if start is None:
                start = y
        elif start is not None:
            runs.append((start, y))
            start = None
    if start is not None:
        runs.append((start, bottom))
    return runs


# Where the app's controls are, read off the screen. On a wide window the app's column keeps a
# readable width in the middle: its sides are where the card colour or the gold of the "Scan QR
# code" slab begins, the leftmost and rightmost on any row. Inside it, the cards are the only runs
# of the card colour down their padding, the slab the only tall run of gold there. A card is
# clicked in its padding right of the probe: the pointer left there covers what is right of it.
PADDING_PROBE = 8
CARD_CLICK = 14


def column_on(picture, window):
    """The app's column as (left, right), or None while it shows neither a card nor the slab."""
    def solid(pixel):
        return near(pixel, CARD) or near(pixel, GOLD)
    left, right = None, None
    # Every 10th row: a card or the slab is far taller, its sides straight for most of it.
    for y in range(window.y, window.bottom, 10):
        for x in range(window.x, window.right if left is None else left):
            if solid(picture.pixel(x, y)):
                left = x
                break
        for x in range(window.right - 1, window.x - 1 if right is None else right - 1, -1):
            if solid(picture.pixel(x, y)):
                right = x + 1
                break
    return (left, right) if left is not None and right - left > 2 * PADDING_PROBE else None


def cards_on(picture, window):
    column = column_on(picture, window)
    if column is None:
        return []
    left, right = column
    # Each card spans the column.
    return [Rect(left, start, right - left, end - start) for start, end in runs_down(
        picture, left + PADDING_PROBE, window.y, window.bottom, lambda pixel: near(pixel, CARD))
        if end - start >= 60]


def scan_button_on(picture, window):
    column = column_on(picture, window)
    if column is None:
        return None
    left, right = column
    runs = [(start, end) for start, end in runs_down(
        picture, left + PADDING_PROBE, window.y, window.y + window.height,
        lambda pixel: near(pixel, GOLD)) if 40 <= end - start <= 70]
    if len(runs) != 1:
        return None
    start, end = runs[0]
    return Rect(left, start, right - left, end - start)


def cover_frame_on(picture, window):
    """The cover's target frame, if the cover is up: along the window's middle row, its two
    sides are the only thin gold lines the same way out from the middle."""
    cx, cy = window.centre
    lines = []
    start = None
    for x in range(window.x, window.right + 1):
        gold = x < window.right and text_in(picture.pixel(x, cy), GOLD)
        if gold and start is None:
            start = x
        elif not gold and start is not None:
            lines.append((start, x))
            start = None
    thin = [(start, end) for start, end in lines if end - start <= 8]
    if len(thin) != 2 or len(lines) != 2:
        return None
    (left, _), (_, right) = thin
    if abs((cx - left) - (right - cx)) > 4 or right - left < 100:
        return None
    side = right - left
    return Rect(left, cy - side // 2, side, side)


def read_again_on(picture, window):
    """The cover's line of gold text under its target frame, if shown: the lowest band of rows
    with gold near the middle, a line of text high, below the frame."""
    frame = cover_frame_on(picture, window)
    if frame is None:
        return None
    half = 160
    left, right = window.centre[0] - half, window.centre[0] + half
    bands, start = [], None
    for y in range(frame.bottom + 8, window.bottom + 1):
        gold = y < window.bottom and any(text_in(picture.pixel(x, y), GOLD)
                                         for x in range(left, right))
        if gold and start is None:
            start = y
        elif not gold and start is not None:
            bands.append((start, y))
            start = None
    lines = [(start, end) for start, end in bands if 8 <= end - start <= 40]
    if not lines:
        return None
    start, end = lines[-1]
    columns = [x for x in range(left, right)
               if any(text_in(picture.pixel(x, y), GOLD) for y in range(start, end))]
    found = Rect(columns[0], start, columns[-1] + 1 - columns[0], end - start)
    return found if abs(found.centre[0] - window.centre[0]) <= 20 else None


def shows_qr_code(picture, window):
    """Whether the window shows a code: black modules on white around its middle, white at
    its corners."""
    cx, cy = window.centre
    side = min(window.width, window.height) // 3
    samples = [picture.pixel(x, y) for y in range(cy - side // 2, cy + side // 2, 3)
               for x in range(cx - side // 2, cx + side // 2, 3)]
    black = sum(1 for p in samples if near(p, (0, 0, 0), 8)) / len(samples)
    white = sum(1 for p in samples if near(p, (255, 255, 255), 8)) / len(samples)
    corners = [picture.pixel(x, y) for x in (window.x + 2, window.x + window.width - 3)
               for y in (window.y + 2, window.y + window.height - 3)]
    return (0.2 < black < 0.8 and black + white > 0.97
            and all(near(p, (255, 255, 255), 8) for p in corners))


# --- the desktop ------------------------------------------------------------------------------

@dataclass(frozen=True)
class View:
    pid: int
    app_id: str
    shell: str
    window: Rect  # what the client draws, in layout pixels
    con_id: int
    focused: bool  # whether it has the seat's keyboard


# X keysyms, as RFB names keys.
KEYSYMS = {"Control": 0xFFE3, "Shift": 0xFFE1, "q": 0x71}


class Desktop:
    """The session of scripts/wayland: commands in it run as its user with its environment."""

    def __init__(self, script, folder):
        self.script = script
        self.folder = folder
        self.shots = 0

    def command(self, *command):
        return [self.script, "run", self.folder, "--", *command]

    def run(self, *command, text=True, input=None, timeout=20, check=True):
        result = subprocess.run(self.command(*command), input=input, capture_output=True,
                                text=text, timeout=timeout)
        if check and result.returncode != 0:
            error = result.stderr if text else result.stderr.decode(errors="replace")
            raise Failure(f"{command[0]} exited with {result.returncode}: {error.strip()[-400:]}")
        return result

    def start(self, *command, env=None, stdin=subprocess.DEVNULL, stdout=None):
        return subprocess.Popen(self.command(*command), env=env, stdin=stdin, stdout=stdout,
                                stderr=subprocess.STDOUT if stdout else None)

    def click(self, x, y):
        subprocess.run([self.script, "click", self.folder, str(x), str(y)], check=True,
                       timeout=20)

    def views(self):
        tree = json.loads(self.run("swaymsg", "-r", "-t", "get_tree").stdout)
        found = []

        def walk(node):
            if node.get("pid"):
                outer, inner = node["rect"], node["window_rect"]
                found.append(View(node["pid"], node.get("app_id") or "", node.get("shell", ""),
                                  Rect(outer["x"] + inner["x"], outer["y"] + inner["y"],
                                       inner["width"], inner["height"]),
                                  node["id"], node.get("focused", False)))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(tree)
        return found

    def view_of(self, pid):
        return next((view for view in self.views() if view.pid == pid), None)

    def focused_pid(self):
        return next((view.pid for view in self.views() if view.focused), None)

    def focus(self, view):
        self.run("swaymsg", f"[con_id={view.con_id}]", "focus")

    def paste(self):
        """What the clipboard gives, as wl-paste reads it: (text, None), or (None, what wl-paste
        said instead) when it gives nothing."""
        result = self.run("wl-paste", "--no-newline", check=False, timeout=10)
        if result.returncode == 0:
            return result.stdout, None
        return None, result.stderr.strip() or f"wl-paste exited with {result.returncode}"

    def copy_elsewhere(self, text):
        """Another client's copy: wl-copy holds it until someone copies over it, then exits."""
        return self.start("wl-copy", "--foreground", "--", text)

    def press(self, *keys):
        """Presses the keys in order and lets them go in reverse on wayvnc's keyboard, which
        types into the window with the seat's keyboard: as an RFB 3.8 client on its socket, where
        it asks for no authentication."""
        with socket.socket(socket.AF_UNIX) as vnc:
            vnc.settimeout(10)
            vnc.connect(os.path.join(self.folder, "run", "vnc"))

            def receive(count):
                data = b""
                while len(data) < count:
                    more = vnc.recv(count - len(data))
                    if not more:
                        raise Failure("wayvnc closed the connection")
                    data += more
                return data
            if not receive(12).startswith(b"RFB 003."):
                raise Failure("wayvnc does not speak RFB 3")
            vnc.sendall(b"RFB 003.008\n")
            offered = receive(receive(1)[0])
            if 1 not in offered:
                raise Failure(f"wayvnc asks for security types {list(offered)}, not None (1)")
            vnc.sendall(b"\x01")
            if receive(4) != bytes(4):
                raise Failure("wayvnc refused the connection")
            vnc.sendall(b"\x01")  # shared: nobody else is put off
            receive(20)  # the screen's size and pixel format
            receive(int.from_bytes(receive(4), "big"))  # its name
            for down, key in [(1, key) for key in keys] + [(0, key) for key in reversed(keys)]:
                vnc.sendall(struct.pack(">BBxxI", 4, down, KEYSYMS[key]))

    def screen(self):
        return Picture(self.run("grim", "-t", "ppm", "-", text=False).stdout)

    def keep_screen(self, name):
        """Saves the screen in the session's folder for whoever reads a failure; its path."""
        self.shots += 1
        path = os.path.join(self.folder, f"failure-{self.shots}-{name}.png")
        result = self.run("grim", path, check=False)
        return path if result.returncode == 0 else f"(no screenshot: {result.stderr.strip()})"

    def stored_accounts(self):
        """The accounts in the app's keyring item, in order; [] while there is none."""
        result = self.run("secret-tool", "lookup", *STORE_ATTRIBUTES, check=False)
        if result.returncode != 0 or not result.stdout:
            return []
        try:
            stored = json.loads(result.stdout)
            return [Account(entry["issuer"], entry["label"], entry["secret"]) for entry in stored]
        except (ValueError, KeyError, TypeError):
            # Its text would show secrets: only that it is not what the app writes.
            raise Failure("the keyring item does not hold a JSON list of accounts") from None


class PortalCalls:
    """Method calls to the Screenshot and ScreenCast portals on the session bus, as dbus-monitor
    sees them: one line each with --profile."""

    RULES = ["type='method_call',interface='org.freedesktop.portal.Screenshot'",
             "type='method_call',interface='org.freedesktop.portal.ScreenCast'"]

    def __init__(self, desktop):
        self.lines = []
        self.lock = threading.Lock()
        self.process = desktop.start("dbus-monitor", "--profile", *self.RULES,
                                     stdout=subprocess.PIPE)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            fields = line.decode(errors="replace").rstrip("\n").split("\t")
            with self.lock:
                self.lines.append(fields)

    def count(self, interface, member=None):
        """Calls seen so far; a --profile line is type, time, serial, sender, destination, path,
        interface and member."""
        interface = f"org.freedesktop.portal.{interface}"
        with self.lock:
            return sum(1 for f in self.lines if len(f) >= 8 and f[0] == "mc"
                       and f[6] == interface and (member is None or f[7] == member))

    def screenshots(self):
        return self.count("Screenshot", "Screenshot")

    def listening(self):
        """Whether the monitor is on the bus: it announces itself by the names it gets."""
        with self.lock:
            return any(f and f[0] == "sig" for f in self.lines)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


# --- the checks -------------------------------------------------------------------------------

class Run:
    def __init__(self, arguments):
        self.desktop = Desktop(arguments.script, arguments.session)
        self.app_path = arguments.app
        self.show_picture = arguments.show_picture
        self.folder = arguments.session
        self.app = None
        self.app_logs = []  # one for each start of the app, the last the running one's
        self.picture = None
        self.others = []  # other clients' copies
        self.copied_over = None
        self.calls = None
        self.passed, self.failed = [], []

    def check(self, title, body):
        started = time.monotonic()
        try:
            body()
        except (Failure, subprocess.SubprocessError, OSError, ValueError) as error:
            self.failed.append(title)
            print(f"FAIL {title} ({time.monotonic() - started:.1f} s)\n     {error}")
            name = re.sub(r"\W+", "-", title.split(":")[0])
            try:
                print(f"     the screen then: {self.desktop.keep_screen(name)}")
            except (subprocess.SubprocessError, OSError) as error:
                print(f"     no screenshot: {error}")
            return False
        self.passed.append(title)
        print(f"PASS {title} ({time.monotonic() - started:.1f} s)")
        return True

    # A build below a folder closed to others (a checkout in /root) cannot be run by the
    # session's user: the programs are copied into the session's folder, the app with the
    # libraries it loads from its own folder.
    def reach_programs(self):
        if self.desktop.run("test", "-x", self.app_path, check=False).returncode == 0 and \
                self.desktop.run("test", "-x", self.show_picture, check=False).returncode == 0:
            return
        programs = os.path.join(os.path.realpath(self.folder), "programs")
        os.makedirs(programs, exist_ok=True)
        os.chmod(programs, 0o755)
        app_folder = os.path.dirname(self.app_path)
        copies = [self.app_path, self.show_picture] + [
            os.path.join(app_folder, name) for name in sorted(os.listdir(app_folder))
            if name.startswith("libvarnok-authenticator-") and name.endswith(".so")]
        for path in copies:
            target = os.path.join(programs, os.path.basename(path))
            shutil.copyfile(path, target)
            os.chmod(target, 0o755)
        self.app_path = os.path.join(programs, os.path.basename(self.app_path))
        self.show_picture = os.path.join(programs, os.path.basename(self.show_picture))
        print(f"     the programs are copied to {programs}: the build is closed to the session")

    # The session's own checks, so that a failure below is the app's and not the fixture's.
    def session_works(self):
        self.reach_programs()
        for path in [self.app_path, self.show_picture]:
            result = self.desktop.run("test", "-r", path, "-a", "-x", path, check=False)
            if result.returncode != 0:
                raise Failure(f"the session's user cannot run {path}")
        self.calls = PortalCalls(self.desktop)
        wait_until("dbus-monitor on the session bus", self.calls.listening, 10)
        # One screenshot of our own proves the rule catches the call the app makes.
        before = self.calls.screenshots()
        self.desktop.run("gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
                         "--object-path", "/org/freedesktop/portal/desktop", "--method",
                         "org.freedesktop.portal.Screenshot.Screenshot", "",
                         "{'interactive': <false>}")
        wait_until("dbus-monitor seeing a Screenshot call",
                   lambda: self.calls.screenshots() == before + 1, 10)
        if self.desktop.stored_accounts():
            raise Failure("the keyring is not fresh: it holds the app's accounts already")

    def start_app(self, *arguments):
        """The app as a user's desktop starts it, with its own log; its window's view."""
        env = dict(os.environ)
        # What a user's desktop would not set: the app must pick Wayland by itself.
        for name in ("QT_QPA_PLATFORM", "QT_WAYLAND_SHELL_INTEGRATION", "DISPLAY"):
            env.pop(name, None)
        # Closed through its window, the app runs its own exit; Qt leaves its Wayland proxies,
        # and the clipboard's data they hold, to the end of the process, where LeakSanitizer
        # would report them.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        self.app_logs.append(os.path.join(
            self.folder, "app.log" if not self.app_logs else f"app-{len(self.app_logs) + 1}.log"))
        with open(self.app_logs[-1], "wb") as log:
            self.app = self.desktop.start(self.app_path, *arguments, env=env, stdout=log)

        def up():
            if self.app.poll() is not None:
                raise Failure(f"the app exited with {self.app.returncode}")
            return self.desktop.view_of(self.app.pid)
        return wait_until("the app's window in sway's tree", up, 60, interval=0.25)

    def app_opens_natively(self):
        view = self.start_app(*(a.link() for a in LAUNCHED))
        environ = open(f"/proc/{self.app.pid}/environ", "rb").read().split(b"\0")
        forced = [v.decode() for v in environ if v.startswith((b"QT_QPA_PLATFORM=", b"DISPLAY="))]
        if forced:
            raise Failure(f"the app was started with {forced}")
        if view.shell != "xdg_shell":
            raise Failure(f"the app's window has shell {view.shell!r}, not 'xdg_shell'")
        print(f"     app_id {view.app_id!r}, shell {view.shell}, window {view.window}")

    def main_screen(self):
        """Waits for the app's main screen with a card for each stored account; the accounts."""
        stored = self.desktop.stored_accounts()
        window = self.desktop.view_of(self.app.pid).window
        wait_until(f"{len(stored)} cards on the screen",
                   lambda: len(cards_on(self.desktop.screen(), window)) == len(stored), 30,
                   interval=0.25)
        return stored

    def copy_code(self, index, at=None):
        """Clicks the card of stored account `index`, at the instant `at` if given, and waits
        for its code on the clipboard."""
        stored = self.desktop.stored_accounts()
        account = stored[index]
        window = self.desktop.view_of(self.app.pid).window
        # Found afresh: the "Copied" notice moves the list down while it shows.
        cards = wait_until(f"{len(stored)} cards on the screen", lambda: (
            lambda cards: len(cards) == len(stored) and cards)(
            cards_on(self.desktop.screen(), window)), 10, interval=0.25)
        # In the card's padding, clear of its text and its buttons.
        x = cards[index].x + CARD_CLICK
        y = cards[index].centre[1]
        if at is not None:
            time.sleep(max(0.0, at - time.time()))
        clicked = time.time()
        self.desktop.click(x, y)
        seen = {"text": None}

        def copied():
            seen["text"] = self.desktop.paste()[0]
            return seen["text"] is not None and \
                seen["text"] in codes_between(account, clicked, time.time())
        try:
            wait_until(f"the code of {account} on the clipboard", copied, 10, interval=0.2)
        except Failure as failure:
            expected = sorted(codes_between(account, clicked, time.time()))
            raise Failure(f"{failure}; it holds {seen['text']!r} after a click at {x},{y}, "
                          f"oathtool's codes being {expected}") from None
        now = time.time()
        return Copy(account, seen["text"], clicked, now,
                    periods_of(account, seen["text"], clicked, now))

    def card_copies_its_code(self):
        def launched():
            stored = self.desktop.stored_accounts()
            return len(stored) == len(LAUNCHED) and stored
        stored = wait_until("the launch's accounts in the keyring", launched, 30, interval=0.25)
        if sorted(map(str, stored)) != sorted(map(str, LAUNCHED)) or \
                {a.secret for a in stored} != {a.secret for a in LAUNCHED}:
            raise Failure(f"the keyring holds {[str(a) for a in stored]}, "
                          f"not {[str(a) for a in LAUNCHED]}")
        self.main_screen()
        # The list shows the accounts in their stored order.
        for index, account in enumerate(stored):
            copy = self.copy_code(index)
            print(f"     the card of {account} put {copy.code} on the clipboard")

    def watch_code_leave(self, copy):
        """Reads the clipboard until the copy's code is off it; fails unless it went at its time:
        not before it was due, nor later than LATE after."""
        early, late = copy.due()
        held = None
        while True:
            began = time.time()
            text, said = self.desktop.paste()
            ended = time.time()
            if text != copy.code:
                break
            held = began
            if began > late + LATE:
                raise Failure(f"the code of {copy.account} is on the clipboard still, "
                              f"{began - late:.1f} s after it was due to leave")
            time.sleep(0.1)
        gives = repr(text) if text is not None else f"nothing ({said})"
        if held is None:
            raise Failure(f"the code of {copy.account} was off the clipboard when the watch "
                          f"began, {early - began:.1f} s before it was due to leave; it gives "
                          f"{gives}")
        if ended < early - EARLY:
            raise Failure(f"the code of {copy.account} left the clipboard {early - ended:.1f} s "
                          f"before it was due; it gives {gives}")
        print(f"     the code of {copy.account}, copied {early - copy.clicked:.1f} s before it "
              f"was due to leave, left {held - early:+.2f} to {ended - early:+.2f} s from then; "
              f"the clipboard gives {gives}")

    def press_in_app(self, *keys):
        focused = self.desktop.focused_pid()
        if focused != self.app.pid:
            raise Failure(f"the keyboard is not the app's but pid {focused}'s")
        self.desktop.press(*keys)

    def copy_over_code(self, text):
        """Another client copies over our code; after it, a key the app ignores. Like any input,
        it gives the app a serial newer than that copy's, as a user's would: a clear sent with the
        click's older serial would be refused by the compositor and hide a fault."""
        process = self.desktop.copy_elsewhere(text)
        self.others.append(process)
        wait_until("the other client's text on the clipboard",
                   lambda: self.desktop.paste()[0] == text, 10, interval=0.1)
        self.press_in_app("Shift")
        return process

    def show_code_window(self):
        """A window beside the app, showing the code of SCANNED's link; its view."""
        if self.picture is None:
            # Ours to place on the desktop, whatever platform the run's environment names.
            env = dict(os.environ, QT_QPA_PLATFORM="wayland")
            with open(os.path.join(self.folder, "picture.log"), "wb") as log:
                self.picture = self.desktop.start(self.show_picture, "--qr", env=env,
                                                  stdin=subprocess.PIPE, stdout=log)
            self.picture.stdin.write(SCANNED.link().encode())
            self.picture.stdin.close()

        def up():
            if self.picture.poll() is not None:
                raise Failure(f"show_picture exited with {self.picture.returncode}")
            return self.desktop.view_of(self.picture.pid)
        shown = wait_until("the code's window in sway's tree", up, 30, interval=0.25)
        app_view = self.desktop.view_of(self.app.pid)
        if overlap(app_view.window, shown.window):
            raise Failure(f"the windows overlap: the app's {app_view.window}, "
                          f"the code's {shown.window}")
        return shown

    def code_leaves_unfocused(self):
        shown = self.show_code_window()
        room_for(ROOM)
        copy = self.copy_code(len(LAUNCHED) - 1)
        # The click gave the app the keyboard: back to the other window, as a user pastes there.
        self.desktop.focus(shown)
        wait_until("the keyboard in the code's window",
                   lambda: self.desktop.focused_pid() == self.picture.pid, 10, interval=0.1)
        if time.time() > copy.due()[0] - 2:
            raise Failure("the code's period was all but over before the other window had the "
                          "keyboard: the check says nothing")
        self.watch_code_leave(copy)
        focused = self.desktop.focused_pid()
        if focused != self.picture.pid:
            raise Failure(f"the keyboard went to pid {focused} before the code left")

    def scan_reads_code_elsewhere(self):
        shown = self.show_code_window()

        def ready():
            screen = self.desktop.screen()
            return shows_qr_code(screen, shown.window) and \
                scan_button_on(screen, self.desktop.view_of(self.app.pid).window)
        button = wait_until("the code beside the app's \"Scan QR code\"", ready, 30,
                            interval=0.25)
        before = self.calls.screenshots()
        self.desktop.click(*button.centre)
        started = time.monotonic()

        def scanned():
            stored = self.desktop.stored_accounts()
            return any(str(a) == str(SCANNED) and a.secret == SCANNED.secret for a in stored) \
                and stored
        try:
            stored = wait_until(f"{SCANNED} in the keyring after one click", scanned, 30,
                                interval=0.25)
        except Failure as failure:
            names = [str(a) for a in self.desktop.stored_accounts()]
            raise Failure(f"{failure}; {self.calls.screenshots() - before} Screenshot calls "
                          f"were made and the keyring holds {names}") from None
        print(f"     stored after {time.monotonic() - started:.1f} s, with "
              f"{self.calls.count('ScreenCast')} ScreenCast calls in all")
        if len(stored) != len(LAUNCHED) + 1:
            raise Failure(f"the keyring holds {[str(a) for a in stored]}")
        made = self.calls.screenshots() - before
        if made != 1:
            raise Failure(f"{made} Screenshot calls for one reading of the screen, not 1")
        # The code taken, the cover is gone and the main screen shows the new card.
        window = self.desktop.view_of(self.app.pid).window
        wait_until("the main screen with three cards after the scan",
                   lambda: len(cards_on(self.desktop.screen(), window)) == len(stored), 15,
                   interval=0.25)

    def close_picture(self):
        if self.picture and self.picture.poll() is None:
            self.picture.terminate()
            self.picture.wait(10)
        wait_until("the code's window gone", lambda: all(
            view.pid == self.app.pid for view in self.desktop.views()), 10, interval=0.2)

    def app_fills_screen(self):
        screen_width = self.desktop.screen().width
        wait_until("the app's window across the screen", lambda: abs(
            self.desktop.view_of(self.app.pid).window.width - screen_width) < 20, 10,
            interval=0.2)

    # Made before the cover's check, whose clicks come after it, and looked at after that check,
    # once our code's period has ended.
    def other_copies_over_code(self):
        self.close_picture()
        self.app_fills_screen()
        self.main_screen()
        room_for(ROOM)
        copy = self.copy_code(0)
        text = "copied by another client"
        process = self.copy_over_code(text)
        if time.time() > copy.due()[0] - 2:
            raise Failure("our code's period was all but over when the other client copied: "
                          "the check says nothing")
        self.copied_over = copy, text, process

    def other_copy_stays(self):
        copy, text, process = self.copied_over
        late = copy.due()[1]
        time.sleep(max(0.0, late + LATE - time.time()))
        if self.app.poll() is not None:
            raise Failure(f"the app exited with {self.app.returncode}")
        gives, said = self.desktop.paste()
        if gives != text:
            raise Failure(f"{time.time() - late:.1f} s after our code's period ended the "
                          f"clipboard gives {gives!r} ({said}), not {text!r}; wl-copy "
                          + ("still runs" if process.poll() is None else "has exited"))
        print(f"     {text!r} is on the clipboard {time.time() - late:.1f} s after the end of "
              f"the period of our code, {copy.code}")

    def cover_reads_on_request(self):
        self.close_picture()
        self.app_fills_screen()
        window = self.desktop.view_of(self.app.pid).window
        button = wait_until("\"Scan QR code\"",
                            lambda: scan_button_on(self.desktop.screen(), window), 15,
                            interval=0.25)
        before = self.calls.screenshots()
        self.desktop.click(*button.centre)
        wait_until("a Screenshot call after the cover opened",
                   lambda: self.calls.screenshots() > before, 20, interval=0.1)
        again = wait_until("\"Read the screen again\" on the cover",
                           lambda: read_again_on(self.desktop.screen(), window), 20,
                           interval=0.25)
        # Watched for 10 s once the first picture is read: a reader that polled would have asked
        # again well within that, however slow the machine.
        time.sleep(10)
        made = self.calls.screenshots() - before
        if made != 1:
            raise Failure(f"{made} Screenshot calls with the cover open for 10 s after its "
                          "first reading, not 1")

        before = self.calls.screenshots()
        self.desktop.click(*again.centre)
        wait_until("a Screenshot call after \"Read the screen again\"",
                   lambda: self.calls.screenshots() > before, 20, interval=0.1)
        asked = time.monotonic()
        # Back to waiting for the user: the control shows again once the picture is read.
        wait_until("\"Read the screen again\" back on the cover",
                   lambda: read_again_on(self.desktop.screen(), window), 20, interval=0.25)
        time.sleep(max(0.0, asked + 10 - time.monotonic()))
        made = self.calls.screenshots() - before
        if made != 1:
            raise Failure(f"{made} Screenshot calls in 10 s after one press, not 1")

    def ends_cleanly(self, how):
        try:
            code = self.app.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure(f"the app did not exit within 30 s of {how}") from None
        with open(self.app_logs[-1], "rb") as log:
            reports = [line for line in log.read().decode(errors="replace").splitlines()
                       if "Sanitizer" in line or "runtime error:" in line]
        if code != 0 or reports:
            raise Failure(f"the app exited with {code} after {how}"
                          + "".join(f"\n     {report}" for report in reports[:5]))

    def close_window(self):
        # As the desktop closes a window: xdg_toplevel.close, and the app runs its own way out.
        self.desktop.run("swaymsg", f"[pid={self.app.pid}]", "kill")

    def app_closes(self):
        self.close_window()
        self.ends_cleanly("its window being closed")

    def code_leaves_focused(self):
        self.start_app()
        self.main_screen()
        room_for(ROOM)
        copy = self.copy_code(0)
        focused = self.desktop.focused_pid()
        if focused != self.app.pid:
            raise Failure(f"the keyboard is pid {focused}'s, not the app's, after the click")
        self.watch_code_leave(copy)
        focused = self.desktop.focused_pid()
        if focused != self.app.pid:
            raise Failure(f"the keyboard went to pid {focused} before the code left")

    # How the app is ended, and whether another client copies over our code before that. With
    # our code on the clipboard, it goes with the app; another's copy stays. (A client's data
    # source goes with its connection, and what the app sends as it exits may never reach the
    # compositor; a clear that does, after the key above, takes the other copy off.)
    QUITS = [("Ctrl+Q", False), ("Ctrl+Q", True),
             ("its window being closed", False), ("its window being closed", True)]

    def quitting_takes_code_along(self):
        for how, elsewhere in self.QUITS:
            case = f"{how}, " + ("another client's copy over our code" if elsewhere
                                 else "our code on the clipboard")
            try:
                if self.app.poll() is not None:
                    self.start_app()
                self.main_screen()
                room_for(ROOM)
                copy = self.copy_code(0)
                text = f"copied by another client before {how}" if elsewhere else None
                if elsewhere:
                    self.copy_over_code(text)
                if how == "Ctrl+Q":
                    self.press_in_app("Control", "q")
                else:
                    self.close_window()
                self.ends_cleanly(how)
                # Its period over, the code would have left anyway.
                if time.time() > copy.due()[0]:
                    raise Failure("the code's period ended before the app did: the case says "
                                  "nothing")
                if elsewhere:
                    gives, said = self.desktop.paste()
                    if gives != text:
                        raise Failure(f"the clipboard gives {gives!r} ({said}), not {text!r}")
                else:
                    seen = {}

                    def gone():
                        seen["gives"] = self.desktop.paste()
                        return seen["gives"][0] != copy.code
                    wait_until(f"the code of {copy.account} off the clipboard", gone, 5,
                               interval=0.1)
                    gives, said = seen["gives"]
            except Failure as failure:
                raise Failure(f"{case}: {failure}") from None
            print(f"     {case}: the app exited with 0, the clipboard gives "
                  + (repr(gives) if gives is not None else f"nothing ({said})"))

    def late_copy_outlasts_period(self):
        self.start_app()
        self.main_screen()
        # Half a second before a period's end: the app's screen, a tick behind at most, shows
        # the code of that period still.
        for _ in range(2):
            at = (time.time() // PERIOD + 1) * PERIOD - 0.5
            if at - time.time() < 3:
                at += PERIOD
            copy = self.copy_code(0, at=at)
            if copy.periods == (int(copy.clicked) // PERIOD,):
                break
            print("     the click was taken after the period's end; once more")
        else:
            raise Failure("the click was taken after the period's end twice")
        if copy.due()[0] < copy.period_end + 0.5:
            raise Failure(f"the click was {copy.period_end - copy.clicked:.1f} s before the "
                          "period's end: the code would leave with the period")
        self.watch_code_leave(copy)
        self.close_window()
        self.ends_cleanly("its window being closed")

    def tidy(self):
        for process in [self.picture, self.app] + self.others:
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.calls:
            self.calls.stop()

    def report_logs(self):
        names = [os.path.basename(path)[:-4] for path in self.app_logs[-1:]]
        for name in names + ["picture", "portal", "wlr", "sway", "keyring"]:
            path = os.path.join(self.folder, f"{name}.log")
            try:
                with open(path, "rb") as log:
                    lines = log.read().decode(errors="replace").splitlines()[-15:]
            except OSError:
                continue
            if lines:
                print(f"the end of {path}:\n    " + "\n    ".join(lines))


def main():
    # Line by line, so that a run stopped by CTest's timeout still shows how far it came.
    sys.stdout.reconfigure(line_buffering=True)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--session", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--app", required=True)
    parser.add_argument("--show-picture", required=True)
    run = Run(parser.parse_args())
    # Each needs what those before it made; after a failure the rest cannot say anything.
    steps = [
        ("session: the portal calls are seen on the bus and the keyring is fresh",
         run.session_works),
        ("native: the app's window is an xdg_shell one, from the session's environment alone",
         run.app_opens_natively),
        ("copy: a click on a card puts oathtool's code for it on the clipboard",
         run.card_copies_its_code),
        ("unfocused: a copied code leaves the clipboard when its period ends, another window "
         "having the keyboard", run.code_leaves_unfocused),
        ("scan: one click on \"Scan QR code\" stores the code shown in another window",
         run.scan_reads_code_elsewhere),
        ("copied over: another client's copy takes our code's place on the clipboard",
         run.other_copies_over_code),
        ("on request: the cover reads the screen once, and once more per \"Read the screen again\"",
         run.cover_reads_on_request),
        ("copied over, kept: the end of our code's period leaves the other client's copy",
         run.other_copy_stays),
        ("exit: the app leaves cleanly when its window is closed", run.app_closes),
        ("focused: a copied code leaves the clipboard when its period ends, the app having the "
         "keyboard", run.code_leaves_focused),
        ("quit: Ctrl+Q, as closing the window, ends the app with 0 and takes our code off the "
         "clipboard, not another client's copy", run.quitting_takes_code_along),
        ("last moment: a code copied as its period ends stays for as long as \"Copied\" shows",
         run.late_copy_outlasts_period),
    ]
    try:
        for index, (title, body) in enumerate(steps):
            if not run.check(title, body):
                for skipped, _ in steps[index + 1:]:
                    print(f"SKIP {skipped}")
                break
    finally:
        run.tidy()
    if run.failed:
        run.report_logs()
    print(f"{len(run.passed)} passed, {len(run.failed)} failed, "
          f"{len(steps) - len(run.passed) - len(run.failed)} not run")
    return 0 if len(run.passed) == len(steps) else 1


if __name__ == "__main__":
    sys.exit(main())
