#!/usr/bin/env python3
"""Finding an account among a hundred, the codes that leave the clipboard, and the column on a
wide window, as the keyboard and a screen reader meet them in the real app.

The app runs on the private session of scripts/atspi with a list of 100 accounts restored into
the session's keyring before it starts; the keyring is cleared again at the end, for the tests
that add accounts of their own. The wide window gets an X server of its own (scripts/xserver),
as the session's is smaller than the window.

    tst_find.py APP RESTORE XSERVER     with VARNOK_ATSPI_DIR naming the session's folder
                                        (RESTORE: varnok-restore-accounts, XSERVER: scripts/xserver)
"""

import json
import os
import random
import subprocess
import sys
import tempfile
import time
import uuid

if len(sys.argv) != 4 or "VARNOK_ATSPI_DIR" not in os.environ:
    sys.exit("usage: VARNOK_ATSPI_DIR=DIR tst_find.py APP RESTORE XSERVER "
             "(DIR from scripts/atspi start)")
APP, RESTORE, XSERVER = sys.argv[1:]

from atspi_support import (  # noqa: E402  (joins the session named above)
    NAME, PERIOD, STEP_ERRORS, X_ENV, Account, App, Checks, Events, GLib, app_window, card_of,
    clipboard, do_press, extents, faces, fields, focus_window, hold_clipboard, name_problems,
    oath_code, pump, pyatspi, read_name, shown, spoken, wait_for, x_env, xdotool)
from selection_watch import NO_OWNER, SET_OWNER, SelectionWatch, describe  # noqa: E402

SERVICE = "varnok.authenticator.accounts"
FIELD = "Find an account"
NO_MATCH = "No accounts match"
# Accounts whose names are found only with case and accents folded, among the generated ones.
FOLDED = {37: ("Örbit", "pilot"), 58: ("Café Nord", "Table 4"), 73: ("OrbitalBank", "Ops"),
          84: ("Bank", "Zoë Müller")}
NEW = Account("Zephyr Mail", "late@example.com", "KRUGS4ZANFZSAYLO")
# What another client copies.
OTHER_COPY = "words copied by someone else"


def stored_list():
    """Ids and accounts in stored order: "Issuer N" with "userN@example.com", N from 1 to 100,
    made as the benchmarks make them, but for the four in FOLDED."""
    alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"
    rng = random.Random(2024)  # the same list every time
    stored = []
    for number in range(1, 101):
        account_id = str(uuid.UUID(int=rng.getrandbits(128), version=4)).upper()
        secret = "".join(rng.choice(alphabet) for _ in range(32))
        issuer, label = FOLDED.get(number, (f"Issuer {number}", f"user{number}@example.com"))
        stored.append((account_id, Account(issuer, label, secret)))
    return stored


STORED = stored_list()
ACCOUNTS = [account for _, account in STORED]


def numbered(*numbers):
    return [ACCOUNTS[number - 1] for number in numbers]


def summary(count):
    if count == 0:
        return NO_MATCH
    return "1 account matches" if count == 1 else f"{count} accounts match"


# --- the keyring ------------------------------------------------------------------------------

def clear_keyring():
    # It fails where there is nothing to clear: what counts is that nothing is left.
    subprocess.run(["secret-tool", "clear", "service", SERVICE], timeout=30,
                   capture_output=True)
    if keyring_holds_list():
        raise RuntimeError("the keyring still holds the list after it was cleared")


def keyring_holds_list():
    # lookup prints the secret: it goes nowhere.
    return subprocess.run(["secret-tool", "lookup", "service", SERVICE], timeout=30,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def restore_list():
    clear_keyring()
    listed = [{"id": account_id, "issuer": account.issuer, "label": account.label,
               "secret": account.secret} for account_id, account in STORED]
    result = subprocess.run([RESTORE], input=json.dumps(listed), text=True, capture_output=True,
                            timeout=60)
    if result.returncode != 0:
        raise RuntimeError(f"the restore tool failed with {result.returncode}: "
                           f"{result.stderr.strip()}")


# --- reading the screen -----------------------------------------------------------------------

class FindEvents(Events):
    """The events, and the description each description change left on its source, read as the
    event is heard: the event itself carries the object, not the text."""

    DESCRIPTION = "object:property-change:accessible-description"

    def __init__(self):
        self.descriptions = []
        self.description_values = set()  # the types of the events' values
        super().__init__([self.DESCRIPTION])

    def _hear(self, event):
        super()._hear(event)
        if str(event.type) != self.DESCRIPTION:
            return
        try:
            self.description_values.add(type(event.any_data).__name__)
            self.descriptions.append((time.monotonic(), event.source.path,
                                      event.source.description))
        except GLib.Error:
            pass  # the source is gone already

    def described(self, moment, node):
        return [text for heard, path, text in self.descriptions
                if heard >= moment and path == node.path]


def card_nodes(frame):
    return [node for node in shown(frame, pyatspi.ROLE_PUSH_BUTTON) if NAME.fullmatch(node.name)]


def who(node):
    match = NAME.fullmatch(node.name)
    return (match["issuer"], match["label"]) if match else node.name


def names(accounts):
    return [(account.issuer, account.label) for account in accounts]


def shown_cards(frame):
    """The showing cards' issuer and label, top to bottom as they show. (The order they are
    read in is checked on its own, on the wide window.)"""
    return [who(node) for node in sorted(card_nodes(frame), key=lambda node: extents(node).y)]


def find_fields(frame):
    return [node for node in fields(frame) if node.name == FIELD]


def text_of(node):
    return node.queryText().getText(0, -1)


def focused(node):
    try:
        return node.getState().contains(pyatspi.STATE_FOCUSED)
    except GLib.Error:
        return False


def focused_card(frame):
    cards = [who(node) for node in card_nodes(frame) if focused(node)]
    return cards[0] if len(cards) == 1 else None


def key(*keys, env=X_ENV):
    xdotool("key", "--clearmodifiers", *keys, env=env)


def type_text(text):
    xdotool("type", "--delay", "40", text)


def field_closed(frame):
    return not find_fields(frame)


def close_find(frame):
    """Escape until the field is closed, so that the next step starts on the whole list."""
    if field_closed(frame):
        return
    focus_window()
    key("Escape")
    if not wait_for(lambda: field_closed(frame), 3):
        raise RuntimeError("Escape did not close the find field")


def typed_query(frame, query, expected):
    """Types `query` on the main screen; gives the problems if the field's count and the cards
    did not come to show `expected` (all of them, or as many as fit from the top)."""
    focus_window()
    type_text(query)
    wanted = names(expected)

    def settled():
        found = find_fields(frame)
        if len(found) != 1 or (text_of(found[0]), found[0].description) != (
                query, summary(len(expected))):
            return False
        cards = shown_cards(frame)
        return cards == wanted or (len(cards) >= 3 and cards == wanted[:len(cards)])
    if wait_for(settled, 5):
        return []
    found = find_fields(frame)
    return [f"after typing {query!r} the field reads "
            f"{[(text_of(node), node.description) for node in found]}, the cards "
            f"{shown_cards(frame)}; wanted {summary(len(expected))!r} and {wanted}"]


# --- the checks: finding ----------------------------------------------------------------------

def check_start(checks, frame):
    cards = shown_cards(frame)
    problems = [] if len(cards) >= 3 and cards == names(ACCOUNTS[:len(cards)]) else [
        f"the cards read {cards}, not the first of the stored list"]
    checks.record("the first cards of the stored list show, in stored order", problems)
    return cards


def check_first_key(checks, frame, events, whole):
    """The field a key opens, its name, and the count each key brings, heard as the field's
    description; Backspace on the emptied field closes it."""
    moment = time.monotonic()
    focus_window()
    key("1")
    opened = wait_for(lambda: find_fields(frame), 5)
    problems = []
    if len(opened or []) != 1:
        problems.append(f"{len(opened or [])} showing editable texts are named {FIELD!r}; the "
                        f"fields read {[(node.name, text_of(node)) for node in fields(frame)]}")
    elif text_of(opened[0]) != "1":
        problems.append(f"the field holds {text_of(opened[0])!r}, not the key's '1'")
    checks.record(f"a typed character opens the find field, named {FIELD!r}, holding it",
                  problems)
    if not opened:
        raise RuntimeError("no find field to go on with")
    field = opened[0]

    # Each key changes the count: the ones with a 1, with 10, then 100 (Issuer 100 alone),
    # none, and back.
    steps = [("1", 20), ("0", 2), ("0", 1), ("0", 0), ("BackSpace", 1)]
    problems = []
    for step, (pressed, count) in enumerate(steps):
        if step:
            moment = time.monotonic()
            key(pressed)
        if not wait_for(lambda: summary(count) in events.described(moment, field), 3):
            problems.append(f"after {pressed!r} no change of the description to "
                            f"{summary(count)!r} was heard; heard "
                            f"{events.described(moment, field)}")
        if field.description != summary(count):
            problems.append(f"after {pressed!r} the description reads {field.description!r}")
    checks.record("each key's new count is announced as the find field's description",
                  problems)

    key("BackSpace", "BackSpace", "BackSpace")
    problems = []
    if not wait_for(lambda: text_of(field) == "" and field.description == summary(len(ACCOUNTS)),
                    3):
        problems.append(f"the emptied field reads {text_of(field)!r}, {field.description!r}")
    if field_closed(frame):
        problems.append("the field closed before it was empty")
    key("BackSpace")
    if not wait_for(lambda: field_closed(frame) and shown_cards(frame) == whole, 3):
        problems.append(f"after one more Backspace the field is "
                        f"{'closed' if field_closed(frame) else 'open'} and the cards read "
                        f"{shown_cards(frame)}, not {whole}")
    checks.record("Backspace in the emptied field closes it, and the whole list is back",
                  problems)


# Issuer or label, case and accents ignored, each word anywhere, in any order.
QUERIES = [("ORBIT", numbered(37, 73)),
           ("cafe", numbered(58)),
           ("nord café", numbered(58)),
           ("muller zoe", numbered(84)),
           ("42 issuer", numbered(42))]


def check_matching(checks, frame):
    problems = []
    for query, expected in QUERIES:
        problems += typed_query(frame, query, expected)
        close_find(frame)
    checks.record("typing a name leaves only the cards that match, in stored order, case and "
                  "accents ignored, words in any order", problems)


def keyboard_at(frame):
    """The card that has the keyboard, FIELD for the find field, or None."""
    if any(focused(node) for node in find_fields(frame)):
        return FIELD
    return focused_card(frame)


def walk(frame, pressed, times, seen):
    """Presses `pressed` `times` times, each once the keyboard has moved on (or 3 s have
    passed); gives where the keyboard was after each, and adds the showing cards to `seen`."""
    walked = []
    for _ in range(times):
        before = walked[-1] if walked else keyboard_at(frame)
        key(pressed)
        wait_for(lambda: keyboard_at(frame) not in (None, before), 3)
        walked.append(keyboard_at(frame))
        seen |= set(shown_cards(frame))
    return walked


def check_walk(checks, frame, whole):
    """'user1': more cards than fit; Down walks them all (the list scrolls), Up comes back."""
    expected = numbered(1, *range(10, 20), 100)
    order = names(expected)
    problems = typed_query(frame, "user1", expected)
    seen = set(shown_cards(frame))
    # One more than there are: the keyboard stays on the last.
    walked = walk(frame, "Down", len(order) + 1, seen)
    if walked != order + order[-1:]:
        problems.append(f"Down gave the keyboard to {walked}, not to {order} and then stayed "
                        f"on the last")
    if seen - set(order):
        problems.append(f"cards that do not match showed on the way: {sorted(seen - set(order))}")
    checks.record("typing 'user1' shows user1, user10 to user19 and user100 and no other card, "
                  "and Down walks them in stored order", problems)

    walked = walk(frame, "Up", len(order), seen)
    back = order[-2::-1] + [FIELD]
    problems = [] if walked == back else [f"Up gave the keyboard to {walked}, not to {back}"]
    checks.record("Up walks back through the shown cards, and from the first to the field",
                  problems)

    key("Escape")
    problems = [] if wait_for(lambda: field_closed(frame) and shown_cards(frame) == whole, 3) \
        else [f"after Escape the field is {'closed' if field_closed(frame) else 'open'} and "
              f"the cards read {shown_cards(frame)}, not {whole}"]
    checks.record("Escape in the field closes it, and the whole list is back from the top",
                  problems)


def check_no_match(checks, frame):
    # Both words are in the list, never in the same account.
    problems = typed_query(frame, "nord user", [])
    lines = [node for node in shown(frame, name=NO_MATCH) if node.getRole() != pyatspi.ROLE_TEXT]
    if len(lines) != 1 or lines[0].getRole() not in (pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC):
        problems.append(f"{len(lines)} showing static texts read {NO_MATCH!r}: "
                        f"{[node.getRoleName() for node in lines]}")
    if shown_cards(frame):
        problems.append(f"cards showed: {shown_cards(frame)}")
    close_find(frame)
    if shown(frame, name=NO_MATCH):
        problems.append(f"{NO_MATCH!r} still shows after the field closed")
    checks.record(f"when nothing matches, {NO_MATCH!r} is read in the list's place, no card",
                  problems)


def check_return(checks, frame, events):
    """Return copies the first shown card's code. Gives (code, when it was copied)."""
    first = numbered(37)[0]
    problems = typed_query(frame, "ORBIT", numbered(37, 73))
    moment = time.monotonic()
    start = time.time()
    key("Return")
    if not wait_for(lambda: "Copied" in events.shown_alerts(moment), 3):
        problems.append(f"no alert named 'Copied' became showing; alerts shown: "
                        f"{events.shown_alerts(moment)}")
    copied = wait_for(clipboard, 3)
    copied_at = time.time()
    if copied is None or spoken(copied) not in {code for code, _ in faces(first, start, copied_at)}:
        problems.append("the clipboard does not hold the first card's code")
    checks.record("Return in the field copies the first shown card's code, and 'Copied' is "
                  "announced", problems)
    close_find(frame)
    return copied, start


def period_end(account, code, copied):
    """When the period of `code`, copied at `copied`, ends; the app's clock may be a tick old."""
    for instant in range(int(copied), int(copied) - 3, -1):
        if oath_code(account.secret, instant) == code:
            return (instant // PERIOD + 1) * PERIOD
    return (int(copied) // PERIOD + 1) * PERIOD


def watch_clipboard(until, still):
    """Reads the clipboard until `until` (wall clock) or until `still(text)` no longer holds;
    gives the wall time of the last read that held, and of the first that did not (or None)."""
    last_held = None
    while time.time() < until:
        pump()
        text = clipboard()
        now = time.time()
        if not still(text):
            return last_held, now
        last_held = now
        time.sleep(0.1)
    return last_held, None


def check_period_end(checks, code, copied):
    """The code stays while its period lasts (and at least 1.4 s) and goes when it ends."""
    problems = []
    if code is None:
        raise RuntimeError("no code was copied")
    end = max(period_end(numbered(37)[0], code, copied), copied + 1.4)
    # The app's timer and the reads here are a tenth of a second or two apart.
    last_held, gone = watch_clipboard(end + 3, lambda text: text == code)
    if gone is None:
        problems.append(f"the code was still on the clipboard {end + 3 - copied:.1f} s after "
                        f"it was copied, 3 s after its period ended")
    elif gone < end - 0.5:
        problems.append(f"the code left the clipboard {end - gone:.1f} s before its period "
                        f"ended")
    else:
        print(f"the code left the clipboard {gone - end:+.2f} s from its period's end, "
              f"{gone - copied:.1f} s after the copy")
    checks.record("a copied code leaves the clipboard when its period ends, not before",
                  problems)


def check_new_account(checks, frame, app):
    focus_window()
    key("ctrl+f")
    opened = wait_for(lambda: find_fields(frame), 3)
    problems = [] if opened and text_of(opened[0]) == "" and \
        opened[0].description == summary(len(ACCOUNTS)) else [
        f"Ctrl+F gave the fields {[(text_of(node), node.description) for node in opened or []]}"]
    checks.record("Ctrl+F opens the find field empty, with every account matching", problems)

    type_text("cafe")
    problems = [] if wait_for(lambda: shown_cards(frame) == names(numbered(58)), 3) else [
        f"'cafe' left the cards {shown_cards(frame)}"]
    status = app.launch_again(NEW.link())
    if status != 0:
        problems.append(f"the second launch ended with {status}")
    # The list is whole again: the account before the new one, filtered out until now, shows
    # above it.
    wanted = names([ACCOUNTS[-1], NEW])
    if not wait_for(lambda: field_closed(frame) and shown_cards(frame)[-2:] == wanted, 5):
        problems.append(f"the field is {'closed' if field_closed(frame) else 'open'} and the "
                        f"cards show {shown_cards(frame)}; wanted the last two {wanted}")
    elif card_of(frame, NEW):
        problems += name_problems(NEW, *read_name(card_of(frame, NEW)[0]))
    checks.record("a link handed over by a second launch closes the find field and shows the "
                  "new card at the end of the whole list", problems)


# --- the checks: the clipboard and quitting ---------------------------------------------------

def quit_app(app, env=X_ENV):
    """Ctrl+Q on the app's window; gives the problems with how it ended."""
    if app.process.poll() is not None:
        return [f"the app had ended already, with {app.process.poll()}"]
    focus_window(env)
    key("ctrl+q", env=env)
    status = app.wait(10)
    if status is None:
        return ["the app still ran 10 s after Ctrl+Q"]
    return [] if status == 0 else [f"the app ended with {status}"]


def copy_card(frame, card, env=X_ENV):
    """Presses a card (its node or its account) through AT-SPI, with at least 5 s of the period
    left; gives the code and when it was copied."""
    if isinstance(card, Account):
        card = card_of(frame, card)[0]
    issuer, label = who(card)
    account = next(account for account in ACCOUNTS + [NEW]
                   if (account.issuer, account.label) == (issuer, label))
    if PERIOD - time.time() % PERIOD < 5:
        time.sleep(PERIOD - time.time() % PERIOD + 0.5)
    start = time.time()
    do_press(card)
    copied = wait_for(lambda: clipboard(env), 3)
    if copied is None or spoken(copied) not in {code for code, _ in faces(account, start,
                                                                              time.time())}:
        raise RuntimeError(f"pressing the card of {account.label!r} did not copy its code")
    return copied, start


def heard_all(watch):
    """A moment after every change the watch has heard so far."""
    watch.heard()
    return time.monotonic()


def check_other_copy(checks, frame, app):
    """Someone copies after the app: that copy stays through the period's end and the quit."""
    watch = SelectionWatch(X_ENV)
    holder = None
    try:
        code, copied = copy_card(frame, NEW)
        holder = hold_clipboard(OTHER_COPY)
        if not wait_for(lambda: clipboard() == OTHER_COPY, 5):
            raise RuntimeError("xclip did not take the clipboard")
        moment = heard_all(watch)
        end = max(period_end(NEW, code, copied), copied + 1.4) + 2
        last_held, lost = watch_clipboard(end, lambda text: text == OTHER_COPY)
        problems = [] if lost is None else [
            f"the other client's copy left the clipboard {lost - copied:.1f} s after the code "
            f"was copied: it read {clipboard()!r}"]
        withdrawn = [change for change in watch.heard(moment)
                     if change[1] == SET_OWNER and change[2] == NO_OWNER]
        if withdrawn:
            problems.append(f"the clipboard's owner was set to none: "
                            f"{describe(watch.heard(moment))}")
        checks.record("a text another client copied after the code stays once the code's period "
                      "has ended", problems)

        moment = heard_all(watch)
        problems = quit_app(app)
        checks.record("Ctrl+Q ends the app with status 0", problems)
        if clipboard() != OTHER_COPY:
            problems = [f"after the quit the clipboard reads {clipboard()!r}"]
        else:
            problems = [f"the clipboard changed hands as the app quit: "
                        f"{describe(watch.heard(moment))}"] if watch.heard(moment) else []
        checks.record("quitting leaves another client's copy on the clipboard", problems)
    finally:
        if holder:
            holder.kill()
            holder.wait()
        watch.close()


def check_quit_own_code(checks, frame, app, env):
    """Ctrl+Q with the app's code on the clipboard: the app withdraws it before it goes, where
    a clipboard manager would otherwise keep what the app left."""
    watch = SelectionWatch(env)
    try:
        copy_card(frame, card_nodes(frame)[0], env)
        moment = heard_all(watch)
        problems = quit_app(app, env)
        checks.record("Ctrl+Q ends the app with status 0, on the wide window too", problems)
        problems = [] if clipboard(env) is None else [
            f"after the quit the clipboard reads {clipboard(env)!r}"]
        changes = wait_for(lambda: watch.heard(moment), 2)
        if not changes or changes[0][1:] != (SET_OWNER, NO_OWNER):
            problems.append(f"the app did not withdraw its code: the clipboard went as "
                            f"{describe(changes)}")
        checks.record("quitting with Ctrl+Q takes the app's own code off the clipboard",
                      problems)
    finally:
        watch.close()


# --- the checks: the wide window --------------------------------------------------------------

def column_problems(frame):
    """The cards, the title and the main button are at most 720 px wide and centred; the cards
    are read in the order they show, top to bottom, one after another from the stored list."""
    window = extents(frame)
    middle = window.x + window.width / 2
    nodes = card_nodes(frame) + shown(frame, pyatspi.ROLE_HEADING, "Authenticator") + \
        shown(frame, pyatspi.ROLE_PUSH_BUTTON, "Scan QR code")
    problems = []
    for node in nodes:
        where = extents(node)
        if where.width > 720 or abs(where.x + where.width / 2 - middle) > 1:
            problems.append(f"{node.name[:40]!r} is {where.width} px wide at x {where.x} in the "
                            f"{window.width} px window")
    cards = card_nodes(frame)
    tops = [extents(node).y for node in cards]
    if tops != sorted(tops):
        problems.append(f"the cards are read in the order {[who(node) for node in cards]} but "
                        f"show from the top at {tops}")
    seen = shown_cards(frame)
    start = names(ACCOUNTS).index(seen[0]) if seen and seen[0] in names(ACCOUNTS) else -1
    if start < 0 or seen != names(ACCOUNTS[start:start + len(seen)]):
        problems.append(f"the cards show {seen} from the top, not a run of the stored list")
    return problems


def at_rest(frame):
    """Waits, 3 s at most, until the cards have stayed where they are for three reads."""
    reads = []

    def still():
        reads.append([(who(node), extents(node).y) for node in card_nodes(frame)])
        return len(reads) >= 3 and reads[-1] == reads[-2] == reads[-3]
    return wait_for(still, 3)


def check_wide(checks, frame, env):
    narrow = extents(card_nodes(frame)[0]).width
    xdotool("windowsize", "--sync", app_window(env), "1600", "900", env=env)
    if not wait_for(lambda: (extents(frame).width, extents(frame).height) == (1600, 900)
                    and card_nodes(frame) and extents(card_nodes(frame)[0]).width != narrow, 5) \
            or not at_rest(frame):
        where = extents(frame)
        raise RuntimeError(f"the window did not become 1600x900 with its cards laid out again: "
                           f"{where.width}x{where.height}")
    problems = column_problems(frame)
    if len(card_nodes(frame)) < 4:
        problems.append(f"only {len(card_nodes(frame))} cards show on the 900 px high window")
    checks.record("on a 1600x900 window the column is at most 720 px wide and centred, and the "
                  "cards are read top to bottom", problems)

    # Scrolled down and partly back: the cards made on the way are still read in their order.
    first = card_nodes(frame)[0]
    where = extents(first)
    xdotool("mousemove", "--sync", str(where.x + where.width // 2), str(where.y + 20),
            env=env)
    for wheel, clicks in (("5", 12), ("4", 5)):
        before = shown_cards(frame)
        xdotool("click", "--repeat", str(clicks), "--delay", "30", wheel, env=env)
        if not wait_for(lambda: shown_cards(frame) != before, 3) or not at_rest(frame):
            raise RuntimeError(f"the wheel ({wheel}) did not move the list from {before}, or "
                               f"it did not come to rest")
    problems = column_problems(frame)
    if shown_cards(frame)[0] == names(ACCOUNTS[:1])[0]:
        problems.append("the list came back to the top; the check wanted it scrolled")
    checks.record("scrolled down and partly back, the cards are still read top to bottom",
                  problems)


# --- the run ----------------------------------------------------------------------------------

def run_step(checks, step, run):
    try:
        return run()
    except STEP_ERRORS as error:
        checks.record(f"{step} could be checked", [f"{type(error).__name__}: {error}"])
        return None


def first_card_shows(frame):
    return card_of(frame, ACCOUNTS[0])


def report_output(checks, app, title):
    if checks.failed:
        tail = app.output_tail()
        if tail:
            print(f"{title}'s output, last lines:\n  " + "\n  ".join(tail))


def on_the_session(checks):
    """Finding, copying with Return, the clipboard over a period and the quit, on the session's
    display."""
    events = FindEvents()
    app = App(APP)
    started = time.monotonic()
    try:
        frame = wait_for(lambda: app.frame(first_card_shows), 30)
        if not frame:
            raise RuntimeError("the app's window with the cards did not appear on the "
                               "accessibility bus within 30 s")
        print(f"the app was on the accessibility bus after {time.monotonic() - started:.1f} s")
        whole = check_start(checks, frame)
        steps = [
            ("the field's first key", lambda: check_first_key(checks, frame, events, whole)),
            ("matching", lambda: check_matching(checks, frame)),
            ("walking the cards", lambda: check_walk(checks, frame, whole)),
            ("no match", lambda: check_no_match(checks, frame)),
        ]
        for step, run in steps:
            run_step(checks, step, run)
            run_step(checks, f"closing the field after {step}", lambda: close_find(frame))
        copy = run_step(checks, "Return", lambda: check_return(checks, frame, events))
        run_step(checks, "the end of the period", lambda: check_period_end(checks, *copy)
                 if copy else None)
        run_step(checks, "a new account", lambda: check_new_account(checks, frame, app))
        run_step(checks, "another client's copy", lambda: check_other_copy(checks, frame, app))
        # What a reader is sent: the changed object (its description read from it), or text.
        print(f"the description-change events carried as their value: "
              f"{sorted(events.description_values)}")
    finally:
        crashed = app.stop()
        if crashed not in (None, 0):
            checks.record("the app ran to the end", [f"it exited with {crashed}"])
        report_output(checks, app, "the app")
        app.close()


def on_a_wide_screen(checks):
    """The wide window, and the quit with the app's own code, on an X server of its own."""
    folder = tempfile.TemporaryDirectory(prefix="varnok-find-x-")
    server = os.path.join(folder.name, "xserver")
    app = None
    try:
        subprocess.run([XSERVER, "start", server, "1920x1080"], check=True, timeout=30)
        env = x_env(server)
        app = App(APP, env=env)
        frame = wait_for(lambda: app.frame(first_card_shows), 30)
        if not frame:
            raise RuntimeError("the app's window on the wide screen did not appear on the "
                               "accessibility bus within 30 s")
        run_step(checks, "the wide window", lambda: check_wide(checks, frame, env))
        run_step(checks, "quitting with the app's code",
                 lambda: check_quit_own_code(checks, frame, app, env))
    finally:
        if app:
            crashed = app.stop()
            if crashed not in (None, 0):
                checks.record("the app on the wide screen ran to the end",
                              [f"it exited with {crashed}"])
            report_output(checks, app, "the app on the wide screen")
            app.close()
        subprocess.run([XSERVER, "stop", server], timeout=30)
        folder.cleanup()


def main():
    checks = Checks()
    try:
        restore_list()
        run_step(checks, "the app on the session", lambda: on_the_session(checks))
        run_step(checks, "the app on a wide screen", lambda: on_a_wide_screen(checks))
    except STEP_ERRORS as error:
        checks.record("the app could be read", [f"{type(error).__name__}: {error}"])
    finally:
        # The tests after this one add accounts of their own to an empty keyring.
        try:
            clear_keyring()
            problems = []
        except STEP_ERRORS as error:
            problems = [f"{type(error).__name__}: {error}"]
        checks.record("the stored list is cleared at the end", problems)
    print(f"{checks.passed} passed, {len(checks.failed)} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
