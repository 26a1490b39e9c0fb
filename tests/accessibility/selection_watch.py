"""How the clipboard of an X display changes hands, as the XFixes extension reports it.

An app that quits while it owns the clipboard leaves it without an owner whatever it does; what
tells a withdrawn copy from an abandoned one (which a clipboard manager would have kept) is the
way the owner went: a withdrawn copy ends with the selection's owner set to none, an abandoned
one with its window or its connection gone. Talks to the server through libxcb, which the app's
X11 platform needs as well.
"""

import ctypes
import os
import time

SET_OWNER, WINDOW_DESTROYED, CLIENT_CLOSED = 0, 1, 2
NO_OWNER = 0


class _Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class _ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("rem", ctypes.c_int), ("index", ctypes.c_int)]


def _bind(library, name, restype, *argtypes):
    function = getattr(library, name)
    function.restype, function.argtypes = restype, list(argtypes)
    return function


class SelectionWatch:
    """Hears every change of the CLIPBOARD selection's owner on one display from its start:
    (monotonic time heard, SET_OWNER / WINDOW_DESTROYED / CLIENT_CLOSED, the new owner)."""

    def __init__(self, env):
        xcb = ctypes.CDLL("libxcb.so.1")
        xfixes = ctypes.CDLL("libxcb-xfixes.so.0")
        libc = ctypes.CDLL(None)
        pointer, u8, u16, u32 = ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_uint32
        self._free = _bind(libc, "free", None, pointer)
        connect = _bind(xcb, "xcb_connect", pointer, ctypes.c_char_p, pointer)
        has_error = _bind(xcb, "xcb_connection_has_error", ctypes.c_int, pointer)
        get_setup = _bind(xcb, "xcb_get_setup", pointer, pointer)
        roots = _bind(xcb, "xcb_setup_roots_iterator", _ScreenIterator, pointer)
        intern_atom = _bind(xcb, "xcb_intern_atom", _Cookie, pointer, u8, u16, ctypes.c_char_p)
        intern_atom_reply = _bind(xcb, "xcb_intern_atom_reply", pointer, pointer, _Cookie, pointer)
        extension_data = _bind(xcb, "xcb_get_extension_data", pointer, pointer, pointer)
        query_version = _bind(xfixes, "xcb_xfixes_query_version", _Cookie, pointer, u32, u32)
        query_version_reply = _bind(xfixes, "xcb_xfixes_query_version_reply", pointer, pointer,
                                    _Cookie, pointer)
        select_input = _bind(xfixes, "xcb_xfixes_select_selection_input", _Cookie, pointer, u32,
                             u32, u32)
        self._poll_for_event = _bind(xcb, "xcb_poll_for_event", pointer, pointer)
        self._disconnect = _bind(xcb, "xcb_disconnect", None, pointer)
        flush = _bind(xcb, "xcb_flush", ctypes.c_int, pointer)

        # libxcb finds the display's cookie through XAUTHORITY as it connects.
        inherited = os.environ.get("XAUTHORITY")
        os.environ["XAUTHORITY"] = env["XAUTHORITY"]
        try:
            self._connection = connect(env["DISPLAY"].encode(), None)
        finally:
            if inherited is None:
                os.environ.pop("XAUTHORITY")
            else:
                os.environ["XAUTHORITY"] = inherited
        if has_error(self._connection):
            self._disconnect(self._connection)
            raise RuntimeError(f"cannot connect to the X server {env['DISPLAY']}")
        root = u32.from_address(roots(get_setup(self._connection)).data).value
        reply = intern_atom_reply(self._connection,
                                  intern_atom(self._connection, 0, 9, b"CLIPBOARD"), None)
        clipboard = u32.from_address(reply + 8).value  # after type, pad, sequence and length
        self._free(reply)
        # The version is asked for first: the server takes no other XFixes request before it.
        reply = query_version_reply(self._connection, query_version(self._connection, 5, 0), None)
        if not reply:
            raise RuntimeError("the X server has no XFixes extension")
        self._free(reply)
        extension = extension_data(self._connection,
                                   ctypes.addressof(ctypes.c_byte.in_dll(xfixes, "xcb_xfixes_id")))
        self._event = u8.from_address(extension + 10).value  # its first event number
        select_input(self._connection, root, clipboard, 0b111)  # all three ways an owner goes
        flush(self._connection)
        self._heard = []

    def heard(self, moment=0.0):
        """What was heard since `moment`."""
        while event := self._poll_for_event(self._connection):
            raw = ctypes.string_at(event, 32)
            self._free(event)
            if raw[0] & 0x7f == self._event:
                self._heard.append((time.monotonic(), raw[1], int.from_bytes(raw[8:12], "little")))
        return [change for change in self._heard if change[0] >= moment]

    def close(self):
        self._disconnect(self._connection)


def describe(changes):
    ways = {SET_OWNER: "owner set to", WINDOW_DESTROYED: "owner's window destroyed",
            CLIENT_CLOSED: "owner's connection closed"}
    return [f"{ways.get(way, way)}" + (f" {owner:#x}" if way == SET_OWNER else "")
            for _, way, owner in changes]
