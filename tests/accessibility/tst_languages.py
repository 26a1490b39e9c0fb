#!/usr/bin/env python3
"""The real app in German, Spanish and Arabic, as a screen reader meets it: started with
LANGUAGE set, its window, buttons, heading and a card read over AT-SPI are the translated
ones, a card's code and seconds are in ASCII digits and match oathtool, and under Arabic the
card's buttons are mirrored.

    tst_languages.py APP RESTORE     with VARNOK_ATSPI_DIR naming the session's folder
                                     (RESTORE: varnok-restore-accounts)
"""

import os
import re
import sys
import time

if len(sys.argv) != 3 or "VARNOK_ATSPI_DIR" not in os.environ:
    sys.exit("usage: VARNOK_ATSPI_DIR=DIR tst_languages.py APP RESTORE "
             "(DIR from scripts/atspi start)")
APP, RESTORE = sys.argv[1:]

from atspi_support import (  # noqa: E402  (joins the session named above)
    X_ENV, Account, App, Checks, clear_keyring, close_app, extents, faces, listed, pyatspi,
    restore_list, run_steps, shown, wait_for)

ACCOUNT = Account("Orbit Bank", "alice@example.com", "JBSWY3DPEHPK3PXP")


def seconds_de(n):
    return "noch 1 Sekunde" if n == 1 else f"noch {n} Sekunden"


def seconds_es(n):
    return "queda 1 segundo" if n == 1 else f"quedan {n} segundos"


def seconds_ar(n):
    # Arabic counts in six forms; 1 to 30 meet four of them.
    if n == 1:
        return "تبقّت ثانية واحدة"
    if n == 2:
        return "تبقّت ثانيتان"
    if 3 <= n % 100 <= 10:
        return f"تبقّت {n} ثوانٍ"
    return f"تبقّت {n} ثانية"


LANGUAGES = {
    "de": {"title": "Varnok Authenticator", "heading": "Authenticator",
           "buttons": ["QR-Code scannen", "Einrichtungsschlüssel eingeben", "Bearbeiten",
                       "Entfernen"],
           "code": "Code {}", "seconds": seconds_de, "mirrored": False},
    "es": {"title": "Varnok Authenticator", "heading": "Authenticator",
           "buttons": ["Escanear código QR", "Introducir clave de configuración", "Editar",
                       "Eliminar"],
           "code": "código {}", "seconds": seconds_es, "mirrored": False},
    "ar": {"title": "Varnok Authenticator", "heading": "أداة المصادقة",
           "buttons": ["مسح رمز QR", "إدخال مفتاح الإعداد", "تعديل", "إزالة"],
           "code": "الرمز {}", "seconds": seconds_ar, "mirrored": True},
}


def card_problems(language, card, start, end):
    """Why the card's name, read between start and end, is not the translated one."""
    texts = LANGUAGES[language]
    parts = card.name.split(", ")
    if len(parts) != 4 or parts[:2] != [ACCOUNT.issuer, ACCOUNT.label]:
        return [f"{card.name!r} is not issuer, label, code, seconds left"]
    allowed = {(texts["code"].format(code), texts["seconds"](left))
               for code, left in faces(ACCOUNT, start, end)}
    problems = []
    if (parts[2], parts[3]) not in allowed:
        problems.append(f"{card.name!r}: not the translated code and seconds of oathtool's "
                        "code at that time")
    if re.search(r"[^\x00-\x7f]", re.sub(r"[^\d]", "", parts[2] + parts[3])):
        problems.append(f"{card.name!r}: digits other than ASCII")
    return problems


def check_language(checks, language):
    texts = LANGUAGES[language]
    app = App(APP, env=dict(X_ENV, LANGUAGE=language, LANG="C.UTF-8"))
    try:
        def card_of(frame):
            cards = [node for node in shown(frame, pyatspi.ROLE_PUSH_BUTTON)
                     if node.name.startswith(f"{ACCOUNT.issuer}, {ACCOUNT.label}, ")]
            return cards[0] if cards else None

        frame = wait_for(lambda: app.frame(card_of), 30)
        if not frame:
            raise RuntimeError(f"the app under LANGUAGE={language} did not show its card "
                               "within 30 s")
        problems = []
        if frame.name != texts["title"]:
            problems.append(f"the window is named {frame.name!r}")
        headings = [node.name for node in shown(frame, pyatspi.ROLE_HEADING)]
        if texts["heading"] not in headings:
            problems.append(f"the headings are {headings}")
        buttons = {node.name: node for node in shown(frame, pyatspi.ROLE_PUSH_BUTTON)}
        problems += [f"no button {name!r} among {sorted(buttons)}" for name in texts["buttons"]
                     if name not in buttons]
        start = time.time()
        card = card_of(frame)
        problems += card_problems(language, card, start, time.time())
        edit, remove = (buttons.get(name) for name in texts["buttons"][2:])
        if edit and remove:
            edit_first = extents(edit).x > extents(remove).x
            if edit_first != texts["mirrored"]:
                problems.append("Edit is " + ("right" if edit_first else "left")
                                + " of Remove")
        checks.record(f"under LANGUAGE={language}, the window, heading, buttons and a card "
                      "read translated, with oathtool's code in ASCII digits", problems)
    finally:
        close_app(checks, app, f"the app under LANGUAGE={language}")


def main():
    checks = Checks()
    try:
        clear_keyring()
        restore_list(RESTORE, listed([ACCOUNT]))
        run_steps(checks, [(f"LANGUAGE={language}", lambda language=language:
                            check_language(checks, language)) for language in LANGUAGES])
    finally:
        clear_keyring()  # the tests after this one start from an empty keyring
    return checks.summary()


if __name__ == "__main__":
    sys.exit(main())
