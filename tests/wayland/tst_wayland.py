#!/usr/bin/python3
"""The real app on a real Wayland desktop: headless sway with the desktop portal and an unlocked
gnome-keyring, from scripts/wayland. Everything the app gets is the session's; this script acts
as a user would, by clicks at places found on the screen, and reads what came of them from the
clipboard, the keyring and the session bus.

    tst_wayland.py --session DIR --script WAYLAND --app APP --show-picture SHOW_PICTURE

DIR is the desktop of `WAYLAND start DIR --secrets`. Codes are checked against oathtool.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time
from dataclasses import dataclass
from urllib.parse import quote

PERIOD = 30
# The app's clock ticks once a second: a code may be a tick old when copied, more on a busy
# machine.
TICK_SLACK = 3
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


# --- the code oracle --------------------------------------------------------------------------

_codes = {}


def oath_code(secret, instant):
    """oathtool's code at a whole second; the secret goes on stdin, off the process list."""
    key = (secret, instant // PERIOD)
    if key not in _codes:
        _codes[key] = subprocess.run(
            ["oathtool", "--totp", "-b", f"--now=@{instant}", "-"], input=secret, text=True,
            capture_output=True, check=True, timeout=10).stdout.strip()
    return _codes[key]


def codes_between(account, start, end):
    return {oath_code(account.secret, second)
            for second in range(int(start) - TICK_SLACK, int(end) + 1)}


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


# Where the app's controls are, read off the screen: the cards are the only runs of the card
# colour down the margin inside them, the "Scan QR code" slab the only tall run of gold there.
MARGIN_PROBE = 40


def cards_on(picture, window):
    x = window.x + MARGIN_PROBE
    cards = []
    for start, end in runs_down(picture, x, window.y, window.y + window.height,
                                lambda pixel: near(pixel, CARD)):
        if end - start < 60:
            continue
        # Out from the probe along the card's middle row to its sides.
        y = (start + end) // 2
        left = x
        while left > window.x and near(picture.pixel(left - 1, y), CARD):
            left -= 1
        right = x
        while right + 1 < window.x + window.width and near(picture.pixel(right + 1, y), CARD):
            right += 1
        cards.append(Rect(left, start, right + 1 - left, end - start))
    return cards


def scan_button_on(picture, window):
    x = window.x + MARGIN_PROBE
    runs = [(start, end) for start, end in runs_down(
        picture, x, window.y, window.y + window.height, lambda pixel: near(pixel, GOLD))
        if 40 <= end - start <= 70]
    if len(runs) != 1:
        return None
    start, end = runs[0]
    return Rect(window.x + MARGIN_PROBE, start, window.width - 2 * MARGIN_PROBE, end - start)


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
                                       inner["width"], inner["height"])))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(tree)
        return found

    def view_of(self, pid):
        return next((view for view in self.views() if view.pid == pid), None)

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
        self.app_log = os.path.join(self.folder, "app.log")
        self.picture = None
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

    def app_opens_natively(self):
        env = dict(os.environ)
        # What a user's desktop would not set: the app must pick Wayland by itself.
        for name in ("QT_QPA_PLATFORM", "QT_WAYLAND_SHELL_INTEGRATION", "DISPLAY"):
            env.pop(name, None)
        # Closed through its window, the app runs its own exit; Qt leaves its Wayland proxies,
        # and the clipboard's data they hold, to the end of the process, where LeakSanitizer
        # would report them.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        with open(self.app_log, "wb") as log:
            self.app = self.desktop.start(self.app_path, *(a.link() for a in LAUNCHED), env=env,
                                          stdout=log)

        def up():
            if self.app.poll() is not None:
                raise Failure(f"the app exited with {self.app.returncode}")
            return self.desktop.view_of(self.app.pid)
        view = wait_until("the app's window in sway's tree", up, 60, interval=0.25)
        environ = open(f"/proc/{self.app.pid}/environ", "rb").read().split(b"\0")
        forced = [v.decode() for v in environ if v.startswith((b"QT_QPA_PLATFORM=", b"DISPLAY="))]
        if forced:
            raise Failure(f"the app was started with {forced}")
        if view.shell != "xdg_shell":
            raise Failure(f"the app's window has shell {view.shell!r}, not 'xdg_shell'")
        print(f"     app_id {view.app_id!r}, shell {view.shell}, window {view.window}")

    def card_copies_its_code(self):
        def launched():
            stored = self.desktop.stored_accounts()
            return len(stored) == len(LAUNCHED) and stored
        stored = wait_until("the launch's accounts in the keyring", launched, 30, interval=0.25)
        if sorted(map(str, stored)) != sorted(map(str, LAUNCHED)) or \
                {a.secret for a in stored} != {a.secret for a in LAUNCHED}:
            raise Failure(f"the keyring holds {[str(a) for a in stored]}, "
                          f"not {[str(a) for a in LAUNCHED]}")
        window = self.desktop.view_of(self.app.pid).window
        wait_until("two cards on the screen",
                   lambda: len(cards_on(self.desktop.screen(), window)) == len(stored), 30,
                   interval=0.25)
        # The list shows the accounts in their stored order.
        for index, account in enumerate(stored):
            # Found afresh: the "Copied" notice moves the list down while it shows.
            cards = cards_on(self.desktop.screen(), window)
            if len(cards) != len(stored):
                raise Failure(f"{len(cards)} cards on the screen, not {len(stored)}")
            # In the card's padding, clear of its text and its buttons.
            x = cards[index].x + 8
            y = cards[index].centre[1]
            started = time.time()
            self.desktop.click(x, y)
            seen = {"text": None}

            def copied():
                result = self.desktop.run("wl-paste", "--no-newline", check=False, timeout=10)
                seen["text"] = result.stdout if result.returncode == 0 else None
                return seen["text"] is not None and \
                    seen["text"] in codes_between(account, started, time.time())
            try:
                wait_until(f"the code of {account} on the clipboard", copied, 10, interval=0.2)
            except Failure as failure:
                expected = sorted(codes_between(account, started, time.time()))
                raise Failure(f"{failure}; it holds {seen['text']!r} after a click at {x},{y}, "
                              f"oathtool's codes being {expected}") from None
            print(f"     the card of {account} put {seen['text']} on the clipboard")

    def scan_reads_code_elsewhere(self):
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

    def cover_reads_on_request(self):
        self.close_picture()
        screen_width = self.desktop.screen().width
        wait_until("the app's window across the screen again", lambda: abs(
            self.desktop.view_of(self.app.pid).window.width - screen_width) < 20, 10,
            interval=0.2)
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

    def app_closes(self):
        # As the desktop closes a window: the app runs its own way out.
        self.desktop.run("swaymsg", f"[pid={self.app.pid}]", "kill")
        try:
            code = self.app.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("the app did not exit within 30 s of its window being closed") from None
        with open(self.app_log, "rb") as log:
            reports = [line for line in log.read().decode(errors="replace").splitlines()
                       if "Sanitizer" in line or "runtime error:" in line]
        if code != 0 or reports:
            raise Failure(f"the app exited with {code}"
                          + "".join(f"\n     {report}" for report in reports[:5]))

    def tidy(self):
        for process in (self.picture, self.app):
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
        for name in ("app", "picture", "portal", "wlr", "sway", "keyring"):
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
        ("scan: one click on \"Scan QR code\" stores the code shown in another window",
         run.scan_reads_code_elsewhere),
        ("on request: the cover reads the screen once, and once more per \"Read the screen again\"",
         run.cover_reads_on_request),
        ("exit: the app leaves cleanly when its window is closed", run.app_closes),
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
