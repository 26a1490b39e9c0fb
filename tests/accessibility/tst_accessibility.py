#!/usr/bin/env python3
"""What a screen reader gets from the real app over AT-SPI.

The app runs on the private session of scripts/atspi (Xvfb, a D-Bus session with gnome-keyring,
the accessibility bus and its registry); this script reads the app's accessible tree and events
as a screen reader would, with pyatspi. Codes are checked against oathtool.

    tst_accessibility.py APP        with VARNOK_ATSPI_DIR naming the session's folder
"""

import os
import sys
import time

if len(sys.argv) != 2 or "VARNOK_ATSPI_DIR" not in os.environ:
    sys.exit("usage: VARNOK_ATSPI_DIR=DIR tst_accessibility.py APP (DIR from scripts/atspi start)")
APP = sys.argv[1]

from atspi_support import (  # noqa: E402  (joins the session named above)
    NAME, PERIOD, STEP_ERRORS, TICK_SLACK, Account, App, Checks, Events, card_of, click,
    clipboard, descendants, do_press, extents, faces, fields, focus_window, hold_clipboard,
    name_problems, oath_code, pump, pyatspi, read_name, showing, shown, spoken, wait_for,
    xdotool)

MESSAGE = "That is not a VarnokOrbiT QR code or setup key."


# A name is made from a template and these texts: a "%1" in a label must stay as it is.
ACCOUNTS = [Account("ACME", "alice@example.com", "JBSWY3DPEHPK3PXP"),
            Account("Globex", "bob", "GEZDGNBVGY3TQOJQ"),
            Account("Initech 100%", "%1 ops", "MFRGGZDFMZTWQ2LK")]


def dialogs(frame):
    return shown(frame, pyatspi.ROLE_DIALOG)


# --- the checks -------------------------------------------------------------------------------

def check_cards(checks, frame):
    problems = []
    for account in ACCOUNTS:
        cards = card_of(frame, account)
        if len(cards) != 1:
            # The cards are the buttons that hold buttons.
            read = [node.name for node in shown(frame, pyatspi.ROLE_PUSH_BUTTON) if node.childCount]
            problems.append(f"{len(cards)} push buttons read as the card of {account.label!r}; "
                            f"the cards read {read}")
            continue
        problems += name_problems(account, *read_name(cards[0]))
        inside = [(child.getRole(), child.name) for child in descendants(cards[0])]
        if inside != [(pyatspi.ROLE_PUSH_BUTTON, "Edit"), (pyatspi.ROLE_PUSH_BUTTON, "Remove")]:
            problems.append(f"the card of {account.label!r} holds {inside}, not its two buttons")
    checks.record("each card is one push button read as issuer, label, code and seconds left",
                  problems)


def check_main_screen(checks, frame):
    problems = [f"no push button named {title!r}" for title in ("Scan QR code", "Enter a setup key")
                if len(shown(frame, pyatspi.ROLE_PUSH_BUTTON, title)) != 1]
    checks.record("the main screen's buttons carry their titles", problems)

    texts = [(pyatspi.ROLE_HEADING, "Authenticator"), (None, "Tap a code to copy it"),
             (None, "This app shows the 6-digit code. You type that code on the computer. "
                    "There is no PIN to enter here.")]
    problems = [f"nothing showing is named {name!r}" + (" as a heading" if role else "")
                for role, name in texts if not shown(frame, role, name)]
    checks.record("the main screen's title and hints are read", problems)


def check_message(checks, frame, events):
    # A paste of text that holds no link: the message shows.
    holder = hold_clipboard("just some words")
    try:
        problems = []
        if not wait_for(lambda: clipboard() == "just some words", 5):
            problems.append("xclip did not take the clipboard")
        else:
            moment = time.monotonic()
            focus_window()
            xdotool("key", "--clearmodifiers", "ctrl+v")
            if not wait_for(lambda: MESSAGE in events.shown_alerts(moment), 5):
                problems.append(f"no alert named {MESSAGE!r} became showing; "
                                f"alerts shown: {events.shown_alerts(moment)}")
            if len(shown(frame, pyatspi.ROLE_ALERT, MESSAGE)) != 1:
                problems.append("the message is not one showing alert")
        checks.record("a refused paste's message is an alert, announced as it shows", problems)
    finally:
        holder.kill()
        holder.wait()


def check_copied(checks, frame, events):
    account = ACCOUNTS[0]
    card = card_of(frame, account)[0]
    moment = time.monotonic()
    start = time.time()
    do_press(card)
    problems = []
    if not wait_for(lambda: "Copied" in events.shown_alerts(moment), 3):
        problems.append(f"no alert named 'Copied' became showing; alerts shown: "
                        f"{events.shown_alerts(moment)}")
    copied = wait_for(clipboard, 3)
    codes = {code for code, _ in faces(account, start, time.time())}
    if copied is None or spoken(copied) not in codes:
        problems.append("the clipboard does not hold the card's code")
    if not wait_for(lambda: "Copied" in events.hidden_alerts(moment), 4):
        problems.append("'Copied' did not stop showing")
    checks.record("pressing a card copies its code; 'Copied' is an alert, announced", problems)


def press(checks, title, node, done, stuck=lambda: None):
    """The AT-SPI press action on `node` must bring `done` about; else the check fails and a
    click does it, so that the checks after this one still run. `stuck` says what, if anything,
    came about that makes a click pointless."""
    do_press(node)
    worked = wait_for(done, 2)
    why = None if worked else stuck()
    problems = [] if worked else ["nothing of it showed within 2 s"] + ([why] if why else [])
    checks.record(title, problems)
    if why:
        raise RuntimeError(f"{title}: {why}")
    if not worked:
        click(node)
        if not wait_for(done, 5):
            raise RuntimeError(f"{title}: a click did not do it either")


def hidden_dialog(frame):
    """Where a dialog is that is in the tree but not showing, if one is."""
    window = extents(frame)
    for node in descendants(frame):
        if node.getRole() == pyatspi.ROLE_DIALOG and not showing(node):
            where = extents(node)
            return (f"a dialog is open but not showing, at {where.x},{where.y} "
                    f"{where.width}x{where.height} in the {window.width}x{window.height} window")
    return None


def check_sheet(checks, frame, opener, name, expected_fields, buttons, texts, values=(),
                inside=None):
    """Opens a sheet through `opener`, reads it, runs `inside(sheet)` and closes it."""
    try:
        press(checks, f"pressing {opener.name!r} through AT-SPI opens the {name}", opener,
              lambda: dialogs(frame), lambda: hidden_dialog(frame))
    except RuntimeError:
        # Whatever is open but not showing goes, so that the main screen takes input again.
        focus_window()
        xdotool("key", "Escape")
        raise
    sheet = dialogs(frame)[0]

    found = fields(sheet)
    problems = []
    if [field.name for field in found] != expected_fields:
        problems.append(f"fields named {[field.name for field in found]}, not {expected_fields}")
    for field, value in zip(found, values):
        text = field.queryText().getText(0, -1)
        if text != value:
            problems.append(f"field {field.name!r} holds {text!r}, not {value!r}")
    checks.record(f"the {name}'s fields are named by their placeholders", problems)

    problems = [f"no push button named {title!r}" for title in buttons
                if len(shown(sheet, pyatspi.ROLE_PUSH_BUTTON, title)) != 1]
    checks.record(f"the {name}'s buttons carry their titles", problems)

    problems = [f"nothing showing is named {text!r}" + (" as a heading" if role else "")
                for role, text in texts if not shown(sheet, role, text)]
    checks.record(f"the {name}'s title and hint are read", problems)

    if inside:
        inside(sheet)
    close = shown(sheet, pyatspi.ROLE_PUSH_BUTTON, "Close")[0]
    press(checks, f"pressing 'Close' through AT-SPI closes the {name}", close,
          lambda: not dialogs(frame))


def check_cover(checks, frame):
    """The scanner cover, whose camera module loads when it first opens: its two buttons are
    read, and its 'Close' brings the main screen back."""
    cover_up = lambda: shown(frame, pyatspi.ROLE_PUSH_BUTTON, "Setup key")
    opener = shown(frame, pyatspi.ROLE_PUSH_BUTTON, "Scan QR code")[0]
    press(checks, "pressing 'Scan QR code' through AT-SPI opens the scanner cover", opener,
          cover_up)
    problems = [f"no push button named {title!r}" for title in ("Close", "Setup key")
                if len(shown(frame, pyatspi.ROLE_PUSH_BUTTON, title)) != 1]
    checks.record("the scanner cover's buttons carry their titles", problems)
    close = shown(frame, pyatspi.ROLE_PUSH_BUTTON, "Close")[0]
    press(checks, "pressing 'Close' through AT-SPI closes the scanner cover", close,
          lambda: not cover_up())


def check_refused_key(checks, events, sheet):
    """"Add this account" with no key: the sheet says why, as an alert."""
    add = shown(sheet, pyatspi.ROLE_PUSH_BUTTON, "Add this account")[0]
    moment = time.monotonic()
    press(checks, "pressing 'Add this account' through AT-SPI tries the empty key", add,
          lambda: shown(sheet, pyatspi.ROLE_ALERT, MESSAGE))
    problems = [] if MESSAGE in events.shown_alerts(moment) else [
        f"no alert named {MESSAGE!r} became showing; alerts shown: {events.shown_alerts(moment)}"]
    checks.record("the sheet's message is an alert, announced as it shows", problems)


def check_updates(checks, frame, events):
    # A card whose name is wrong from the start has failed already.
    cards = {account: found[0] for account in ACCOUNTS if (found := card_of(frame, account))}
    if not cards:
        raise RuntimeError("no card to follow")

    # Within a tick or two the seconds left change, and the change is announced.
    moment = time.monotonic()
    problems = []
    for account, card in cards.items():
        first = NAME.fullmatch(card.name)
        before = first["left"] if first else None

        def moved():
            name, start, end = read_name(card)
            match = NAME.fullmatch(name)
            return (name, start, end) if match and match["left"] != before else None
        read = wait_for(moved, 2.5)
        if not read:
            problems.append(f"the name of {account.label!r} kept its seconds left for 2.5 s")
            continue
        problems += name_problems(account, *read)
        if not events.renamed(moment, card):
            problems.append(f"no accessible-name change was announced for {account.label!r}")
    checks.record("the names follow the countdown, and each change is announced", problems)

    # Through the next period boundary, every read checked: the last second, then the next
    # period's code with a full countdown.
    boundary = (int(time.time()) // PERIOD + 1) * PERIOD
    last_second = {}
    new_code = set()
    wrong = {}
    while time.time() < boundary + TICK_SLACK + 1 and len(new_code) < len(cards):
        pump()
        for account, card in cards.items():
            name, start, end = read_name(card)
            for problem in name_problems(account, name, start, end):
                wrong.setdefault(problem, None)
            match = NAME.fullmatch(name)
            if not match:
                continue
            if match["left"] == "1":
                last_second[account] = match["unit"]
            if start >= boundary and match["code"] == spoken(oath_code(account.secret, boundary)):
                new_code.add(account)
        time.sleep(0.1)
    problems = list(wrong)
    problems += [f"{account.label!r} did not read the code of the period after the boundary "
                 f"within {TICK_SLACK + 1} s of it" for account in cards if account not in new_code]
    checks.record("through a period boundary the names read oathtool's code and countdown",
                  problems)

    problems = [f"{account.label!r} read '1 {last_second[account]} left'" for account in cards
                if last_second.get(account, "second") != "second"]
    problems += [f"{account.label!r} never read 1 second left" for account in cards
                 if account not in last_second]
    checks.record("the last second reads '1 second left'", problems)


# --- the run ----------------------------------------------------------------------------------

def main():
    checks = Checks()
    events = Events()
    app = App(APP, [account.link() for account in ACCOUNTS])
    started = time.monotonic()
    try:
        # The links are all added before the window opens.
        frame = wait_for(lambda: app.frame(lambda frame: card_of(frame, ACCOUNTS[0])), 30)
        if not frame:
            raise RuntimeError("the app's window with the cards did not appear on the "
                               "accessibility bus within 30 s")
        print(f"the app was on the accessibility bus after {time.monotonic() - started:.1f} s")

        # Each step is reported on its own: one that cannot go on leaves the others to run.
        steps = [
            ("the cards", lambda: check_cards(checks, frame)),
            ("the main screen", lambda: check_main_screen(checks, frame)),
            ("copying", lambda: check_copied(checks, frame, events)),
            # The sheet's message first: closing the sheet clears it for the main screen's.
            ("the setup-key sheet", lambda: check_sheet(
                checks, frame, shown(frame, pyatspi.ROLE_PUSH_BUTTON, "Enter a setup key")[0],
                "setup-key sheet", ["Account name", "Setup key"], ["Close", "Add this account"],
                [(pyatspi.ROLE_HEADING, "Setup key"),
                 (None, "Type the key shown under the QR code, or paste the otpauth link.")],
                inside=lambda sheet: check_refused_key(checks, events, sheet))),
            ("the edit sheet", lambda: check_sheet(
                checks, frame,
                shown(card_of(frame, ACCOUNTS[0])[0], pyatspi.ROLE_PUSH_BUTTON, "Edit")[0],
                "edit sheet", ["Account name"], ["Close", "Save name", "Remove this account"],
                [(pyatspi.ROLE_HEADING, "Edit account"),
                 (None, "Change the name, or remove this account and scan the computer again.")],
                values=[ACCOUNTS[0].label])),
            ("the scanner cover", lambda: check_cover(checks, frame)),
            ("the main screen's message", lambda: check_message(checks, frame, events)),
            ("the names over time", lambda: check_updates(checks, frame, events)),
        ]
        for step, run in steps:
            try:
                run()
            except STEP_ERRORS as error:
                checks.record(f"{step} could be checked", [f"{type(error).__name__}: {error}"])
    except STEP_ERRORS as error:
        checks.record("the app could be read", [f"{type(error).__name__}: {error}"])
    finally:
        crashed = app.stop()
        checks.record("the app ran to the end",
                      [] if crashed is None else [f"it exited with {crashed}"])
        if checks.failed:
            tail = app.output_tail()
            if tail:
                print("the app's output, last lines:\n  " + "\n  ".join(tail))
        app.close()
    print(f"{checks.passed} passed, {len(checks.failed)} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
