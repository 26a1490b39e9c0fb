#!/usr/bin/env python3
"""Room for longer languages: every text of the app made 40 % longer, with accented letters
(a pseudo-translation built here from the German file's texts), and the real app read over
AT-SPI at its default window size, on the main screen and on the setup-key sheet. No text may
stick out of its parent or the window, overlap a sibling, or end outside its own box.

    tst_pseudo.py APP RESTORE LRELEASE TS     with VARNOK_ATSPI_DIR naming the session's folder
"""

import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

if len(sys.argv) != 5 or "VARNOK_ATSPI_DIR" not in os.environ:
    sys.exit("usage: VARNOK_ATSPI_DIR=DIR tst_pseudo.py APP RESTORE LRELEASE TS "
             "(DIR from scripts/atspi start)")
APP, RESTORE, LRELEASE, TEMPLATE = sys.argv[1:]

from atspi_support import (  # noqa: E402  (joins the session named above)
    STEP_ERRORS, X_ENV, Account, App, Checks, GLib, children, clear_keyring, close_app,
    do_press, extents, listed, pyatspi, restore_list, shown, showing, wait_for)

ACCOUNTS = [Account("Orbit Bank", "alice@example.com", "JBSWY3DPEHPK3PXP"),
            Account("Harbour Post", "bob", "GEZDGNBVGY3TQOJQ")]
ACCENTS = str.maketrans("aeiouyAEIOUYcnsz", "àéîõüýÀÉÎÕÜÝçñšž")
PLACEHOLDER = re.compile(r"%(?:n|L?\d)")
# A pixel of slack: extents are whole pixels of fractional positions.
SLACK = 1


def pseudo(text):
    """The text with accents, 40 % longer, its placeholders untouched."""
    pieces = PLACEHOLDER.split(text)
    marks = PLACEHOLDER.findall(text)
    out = pieces[0].translate(ACCENTS)
    for mark, piece in zip(marks, pieces[1:]):
        out += mark + piece.translate(ACCENTS)
    extra = max(2, round(len(text) * 0.4))
    return out + " " + "ŵ" * (extra - 1)


def build_translation(folder):
    """The German file's texts, pseudo-translated, as varnok-authenticator_de.qm in folder."""
    tree = ET.parse(TEMPLATE)
    for message in tree.getroot().iter("message"):
        source = message.findtext("source")
        translation = message.find("translation")
        forms = list(translation.iter("numerusform"))
        if source == "QT_LAYOUT_DIRECTION":
            continue
        if forms:
            for form in forms:
                form.text = pseudo(source)
        else:
            translation.text = pseudo(source)
    source = os.path.join(folder, "varnok-authenticator_de.ts")
    tree.write(source, encoding="utf-8", xml_declaration=True)
    subprocess.run([LRELEASE, "-silent", source], check=True, timeout=60)


def box(node):
    where = extents(node)
    return where.x, where.y, where.x + where.width, where.y + where.height


def inside(inner, outer):
    return (inner[0] >= outer[0] - SLACK and inner[1] >= outer[1] - SLACK
            and inner[2] <= outer[2] + SLACK and inner[3] <= outer[3] + SLACK)


def overlap(a, b):
    return min(a[2], b[2]) - max(a[0], b[0]) > SLACK and min(a[3], b[3]) - max(a[1], b[1]) > SLACK


def last_character_box(node):
    """Where the last character of a text node is drawn, when the node tells."""
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    count = text.characterCount
    if count == 0:
        return None
    x, y, width, height = text.getCharacterExtents(count - 1, pyatspi.DESKTOP_COORDS)
    return (x, y, x + width, y + height) if width > 0 and height > 0 else None


def layout_problems(frame):
    problems = []
    window = box(frame)

    def walk(node, parent_box):
        visible = [child for child in children(node) if showing(child)]
        boxes = []
        for child in visible:
            try:
                name, mine = child.name, box(child)
            except GLib.Error:
                continue
            if mine[2] - mine[0] <= 0 or mine[3] - mine[1] <= 0:
                continue
            if name and not inside(mine, window):
                problems.append(f"{name!r} is outside the window ({mine} in {window})")
            elif name and parent_box and not inside(mine, parent_box):
                problems.append(f"{name!r} sticks out of its parent ({mine} in {parent_box})")
            last = last_character_box(child) if name else None
            if last and not inside(last, mine):
                problems.append(f"{name!r} ends outside its own box")
            boxes.append((name, mine))
            walk(child, mine)
        for index, (name, mine) in enumerate(boxes):
            for other, theirs in boxes[index + 1:]:
                if name and other and overlap(mine, theirs):
                    problems.append(f"{name!r} overlaps {other!r}")

    walk(frame, None)
    return problems


def main():
    checks = Checks()
    app = None
    with tempfile.TemporaryDirectory(prefix="varnok-pseudo-") as folder:
        try:
            build_translation(folder)
            clear_keyring()
            restore_list(RESTORE, listed(ACCOUNTS))
            app = App(APP, env=dict(X_ENV, LANGUAGE="de", LANG="C.UTF-8",
                                    VARNOK_TRANSLATIONS_DIR=folder))

            def cards_show(frame):
                return [node for node in shown(frame, pyatspi.ROLE_PUSH_BUTTON)
                        if node.name.startswith(ACCOUNTS[1].issuer)]

            frame = wait_for(lambda: app.frame(cards_show), 30)
            if not frame:
                raise RuntimeError("the app's cards did not appear within 30 s")
            expected = pseudo("Scan QR code")
            if not shown(frame, pyatspi.ROLE_PUSH_BUTTON, expected):
                checks.record("the pseudo-translation is the one shown",
                              [f"no button reads {expected!r}"])
            checks.record("the main screen has room for texts 40 % longer",
                          layout_problems(frame))
            opener = shown(frame, pyatspi.ROLE_PUSH_BUTTON, pseudo("Enter a setup key"))
            if not opener:
                raise RuntimeError("no button opens the setup-key sheet")
            do_press(opener[0])
            sheet = wait_for(lambda: shown(frame, name=pseudo("Add this account")), 10)
            if not sheet:
                raise RuntimeError("the setup-key sheet did not open")
            checks.record("the setup-key sheet has room for texts 40 % longer",
                          layout_problems(frame))
        except (STEP_ERRORS + (subprocess.CalledProcessError,)) as error:
            checks.record("the pseudo-translated app could be read",
                          [f"{type(error).__name__}: {error}"])
        finally:
            if app:
                close_app(checks, app)
            clear_keyring()  # the tests after this one start from an empty keyring
    return checks.summary()


if __name__ == "__main__":
    sys.exit(main())
