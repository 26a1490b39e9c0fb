#!/usr/bin/env python3
"""The real app following what another program stores in the session's keyring while it runs,
as a screen reader meets it: the restore tool replacing the list in place (gnome-keyring
announces no such change; coming back to the window shows it), and the item deleted (the cards
stay, and the user is told). The app writes nothing of its own meanwhile.

    tst_follow.py APP RESTORE     with VARNOK_ATSPI_DIR naming the session's folder
                                  (RESTORE: varnok-restore-accounts)
"""

import os
import subprocess
import sys
import time

if len(sys.argv) != 3 or "VARNOK_ATSPI_DIR" not in os.environ:
    sys.exit("usage: VARNOK_ATSPI_DIR=DIR tst_follow.py APP RESTORE "
             "(DIR from scripts/atspi start)")
APP, RESTORE = sys.argv[1:]

from atspi_support import (  # noqa: E402  (joins the session named above)
    STEP_ERRORS, X_ENV, Account, App, Checks, app_window, card_of, clear_keyring, close_app,
    listed, name_problems, pyatspi, read_name, restore_list, run_steps, shown, stored_list,
    wait_for, xdotool)

BEFORE = [Account("Before Mail", "old@example.com", "JBSWY3DPEHPK3PXP")]
RESTORED = [Account("Orbit Bank", "new@example.com", "KRUGS4ZANFZSAYLO"),
            Account("Harbour Post", "second@example.com", "GEZDGNBVGY3TQOJQ")]
DELETED = "Another program removed these accounts from this device. Your next change saves them again."


def cards_show(frame, accounts):
    return all(card_of(frame, account) for account in accounts)


def code_problems(frame, accounts):
    problems = []
    for account in accounts:
        cards = card_of(frame, account)
        if len(cards) != 1:
            problems.append(f"{len(cards)} cards for {account.issuer}, {account.label}")
            continue
        problems += name_problems(account, *read_name(cards[0]))
    return problems


class OtherWindow:
    """A window of another program, to take the keyboard from the app's window."""

    def __init__(self):
        self.process = subprocess.Popen(["xmessage", "-name", "elsewhere", "somewhere else"],
                                        env=X_ENV, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.window = xdotool("search", "--sync", "--onlyvisible", "--classname", "elsewhere",
                              env=X_ENV).split()[0]

    def focus(self):
        xdotool("windowfocus", "--sync", self.window, env=X_ENV)

    def close(self):
        self.process.kill()
        self.process.wait()


def check_restored_in_place(checks, frame, other):
    """Replaced while the app's window was not the active one, shown once it is again."""
    other.focus()
    entries = listed(RESTORED)
    restore_list(RESTORE, entries)
    time.sleep(2)  # what an announcement would have had time to bring
    print("before the window was activated again, the cards showed "
          + ("the restored list" if cards_show(frame, RESTORED) else "the list from before"))
    xdotool("windowfocus", "--sync", app_window(), env=X_ENV)
    shows = wait_for(lambda: cards_show(frame, RESTORED) and not card_of(frame, BEFORE[0]), 10)
    problems = [] if shows else ["the restored list did not replace the cards within 10 s"]
    if shows:
        problems += code_problems(frame, RESTORED)
    time.sleep(1)
    if stored_list() != entries:
        problems.append("the stored list is no longer exactly what the restore tool wrote")
    checks.record("a list restored in place shows after the window is activated, with "
                  "oathtool's codes, and nothing is written", problems)


def check_deleted(checks, frame):
    """The item deleted elsewhere: the cards stay, the user is told, nothing is written."""
    clear_keyring()
    told = wait_for(lambda: shown(frame, pyatspi.ROLE_ALERT, DELETED)
                    or shown(frame, name=DELETED), 10)
    problems = [] if told else [f"no {DELETED!r} within 10 s"]
    if not cards_show(frame, RESTORED):
        problems.append("the cards went with the item")
    time.sleep(1)
    if stored_list() is not None:
        problems.append("the app wrote the list back without a change of the user's")
    checks.record("an item deleted elsewhere leaves the cards, says so, and writes nothing",
                  problems)


def main():
    checks = Checks()
    app = other = None
    try:
        clear_keyring()
        restore_list(RESTORE, listed(BEFORE))
        app = App(APP)
        frame = wait_for(lambda: app.frame(lambda f: card_of(f, BEFORE[0])), 30)
        if not frame:
            raise RuntimeError("the app's window with its card did not appear on the "
                               "accessibility bus within 30 s")
        other = OtherWindow()
        run_steps(checks, [
            ("restoring in place", lambda: check_restored_in_place(checks, frame, other)),
            ("deleting", lambda: check_deleted(checks, frame)),
        ])
    except STEP_ERRORS as error:
        checks.record("the app could be read", [f"{type(error).__name__}: {error}"])
    finally:
        if other:
            other.close()
        if app:
            close_app(checks, app)
        try:
            clear_keyring()  # the tests after this one start from an empty keyring
        except STEP_ERRORS as error:
            checks.record("the keyring is cleared at the end", [f"{type(error).__name__}: {error}"])
    return checks.summary()


if __name__ == "__main__":
    sys.exit(main())
