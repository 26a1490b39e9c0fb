#!/usr/bin/python3
"""A scripted desktop portal for the screen scanner's tests.

Owns org.freedesktop.portal.Desktop on the session bus of DBUS_SESSION_BUS_ADDRESS and serves
ScreenCast (version 4) and Screenshot (version 2) as told, without asking anyone. Every call is
one JSON line in the log: the method, its options and session, and what the portal answered
("response", "restore_token", "uri") or the error it returned. Prints "ready" once the name is
owned; SIGUSR1 closes every session from the portal's side (the Closed signal), SIGTERM stops it.

    screencast_portal.py --node N [--size WxH] [--forged-node N] [--screenshot PNG]
                         [--log PATH] [--mode MODE]

MODE is one of
    ok             every request succeeds (default)
    refuse         Start answers 1, as when the user declines
    cancel-select  SelectSources answers 2
    other-sender   each Response is preceded by a forged one at the same path from another
                   connection, naming --forged-node and a forged restore token
    wrong-shape    Start's streams are a string
    unknown-code   Start answers 7
    no-screencast  there is no ScreenCast interface, only Screenshot
    silent         Start never answers

OpenPipeWireRemote hands out a new connection to the PipeWire daemon the environment names
(PIPEWIRE_REMOTE, PIPEWIRE_RUNTIME_DIR, XDG_RUNTIME_DIR). Without --screenshot, Screenshot
answers 2. A restore token comes back only when SelectSources asked for persistence, as the real
portal does, and it is a new one each Start.

Run by Debian's interpreter on purpose: python3-gi is installed for it alone.
"""

import argparse
import itertools
import json
import os
import shutil
import signal
import socket
import sys
import tempfile
from urllib.parse import quote

from gi.repository import Gio, GLib

DESKTOP = "/org/freedesktop/portal/desktop"
NAME = "org.freedesktop.portal.Desktop"
MODES = ("ok", "refuse", "cancel-select", "other-sender", "wrong-shape", "unknown-code",
         "no-screencast", "silent")

INTERFACES = Gio.DBusNodeInfo.new_for_xml("""
<node>
  <interface name="org.freedesktop.portal.ScreenCast">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="SelectSources">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="Start">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="OpenPipeWireRemote">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="h" name="fd" direction="out"/>
    </method>
    <property name="AvailableSourceTypes" type="u" access="read"/>
    <property name="AvailableCursorModes" type="u" access="read"/>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Screenshot">
    <method name="Screenshot">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
    <signal name="Response">
      <arg type="u" name="response"/>
      <arg type="a{sv}" name="results"/>
    </signal>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
    <signal name="Closed">
      <arg type="a{sv}" name="details"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
""")
SCREENCAST = INTERFACES.lookup_interface("org.freedesktop.portal.ScreenCast")
SCREENSHOT = INTERFACES.lookup_interface("org.freedesktop.portal.Screenshot")
REQUEST = INTERFACES.lookup_interface("org.freedesktop.portal.Request")
SESSION = INTERFACES.lookup_interface("org.freedesktop.portal.Session")

PROPERTIES = {
    "org.freedesktop.portal.ScreenCast": {
        "AvailableSourceTypes": GLib.Variant("u", 1 | 2),
        "AvailableCursorModes": GLib.Variant("u", 1 | 2 | 4),
        "version": GLib.Variant("u", 4),
    },
    "org.freedesktop.portal.Screenshot": {"version": GLib.Variant("u", 2)},
    "org.freedesktop.portal.Session": {"version": GLib.Variant("u", 1)},
}

SUCCESS, CANCELLED, ENDED = 0, 1, 2


class CallError(Exception):
    def __init__(self, name, message):
        super().__init__(message)
        self.name = name


def parse_arguments():
    parser = argparse.ArgumentParser(description="A scripted ScreenCast and Screenshot portal.")
    parser.add_argument("--node", type=int, required=True, help="the PipeWire node Start names")
    parser.add_argument("--size", default="640x480", help="the stream size Start reports, WxH")
    parser.add_argument("--forged-node", type=int, default=999999,
                        help="the node forged Responses name in other-sender mode")
    parser.add_argument("--screenshot", help="a PNG that Screenshot hands out copies of")
    parser.add_argument("--log", help="a file that gets each call as a line of JSON")
    parser.add_argument("--mode", choices=MODES, default="ok")
    arguments = parser.parse_args()
    width, _, height = arguments.size.partition("x")
    if not (width.isdigit() and height.isdigit()):
        parser.error("--size takes WxH")
    arguments.size = (int(width), int(height))
    return arguments


def sender_path(sender):
    return sender.lstrip(":").replace(".", "_")


def plain(value):
    if isinstance(value, (bytes, bytearray)):
        return list(value)
    return str(value)


def pipewire_socket():
    name = os.environ.get("PIPEWIRE_REMOTE") or "pipewire-0"
    if os.path.isabs(name):
        return name
    for variable in ("PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "USERPROFILE"):
        if os.environ.get(variable):
            return os.path.join(os.environ[variable], name)
    raise CallError("org.freedesktop.portal.Error.Failed", "no PipeWire runtime folder")


class Portal:
    def __init__(self, arguments, connection, forger):
        self.arguments = arguments
        self.connection = connection
        self.forger = forger
        self.log = open(arguments.log, "a", encoding="utf-8") if arguments.log else None
        self.tokens = itertools.count(1)
        self.unnamed = itertools.count(1)
        self.sessions = {}
        self.requests = {}
        self.screenshots = tempfile.mkdtemp(prefix="screencast-portal-")

    def record(self, entry):
        if self.log is None:
            return
        self.log.write(json.dumps(entry, default=plain) + "\n")
        self.log.flush()

    def export(self):
        interfaces = [SCREENSHOT]
        if self.arguments.mode != "no-screencast":
            interfaces.insert(0, SCREENCAST)
        for interface in interfaces:
            self.connection.register_object(DESKTOP, interface, self.on_desktop_call,
                                            self.on_get_property, None)

    # Requests

    def request(self, sender, options):
        token = options.get("handle_token") or f"request{next(self.unnamed)}"
        path = f"{DESKTOP}/request/{sender_path(sender)}/{token}"
        if path in self.requests:
            raise CallError("org.freedesktop.portal.Error.Exists", f"{path} is in use")
        self.requests[path] = self.connection.register_object(
            path, REQUEST, self.on_request_call, None, None)
        return path

    def answer(self, entry, sender, path, response, results, forged=None):
        """Ends the request at path. A request is answered right after its call returns, as a
        client has to be listening by then; a forged answer goes first and the true one a
        little later, so that the forgery is the first the client sees."""
        entry["response"] = response

        def emit(connection, code, values):
            connection.emit_signal(sender, path, "org.freedesktop.portal.Request", "Response",
                                   GLib.Variant("(ua{sv})", (code, values)))

        def finish():
            registration = self.requests.pop(path, None)
            if registration is None:
                return GLib.SOURCE_REMOVE
            emit(self.connection, response, results)
            self.connection.unregister_object(registration)
            return GLib.SOURCE_REMOVE

        if forged is not None and self.arguments.mode == "other-sender":
            emit(self.forger, SUCCESS, forged)
            self.forger.flush_sync(None)
            GLib.timeout_add(200, finish)
        else:
            GLib.idle_add(finish)

    def on_request_call(self, _connection, sender, path, _interface, method, _parameters,
                        invocation):
        self.record({"method": "Request.Close", "request": path})
        registration = self.requests.pop(path, None)
        if registration is not None:
            self.connection.unregister_object(registration)
        invocation.return_value(None)

    # Sessions

    def session(self, sender, path):
        session = self.sessions.get(path)
        if session is None or session["sender"] != sender:
            raise CallError("org.freedesktop.portal.Error.NotFound", f"no session {path}")
        return session

    def close_session(self, path):
        session = self.sessions.pop(path, None)
        if session is not None:
            self.connection.unregister_object(session["registration"])

    def on_session_call(self, _connection, sender, path, _interface, method, _parameters,
                        invocation):
        self.record({"method": "Session.Close", "session": path})
        self.close_session(path)
        invocation.return_value(None)

    def close_all_sessions(self):
        for path, session in list(self.sessions.items()):
            self.connection.emit_signal(session["sender"], path, "org.freedesktop.portal.Session",
                                        "Closed", GLib.Variant("(a{sv})", ({},)))
            self.close_session(path)
        return GLib.SOURCE_CONTINUE

    # Calls

    def on_get_property(self, _connection, _sender, _path, interface, name):
        return PROPERTIES[interface][name]

    def on_desktop_call(self, _connection, sender, _path, _interface, method, parameters,
                        invocation):
        handlers = {
            "CreateSession": self.create_session,
            "SelectSources": self.select_sources,
            "Start": self.start,
            "OpenPipeWireRemote": self.open_pipewire_remote,
            "Screenshot": self.screenshot,
        }
        arguments = parameters.unpack()
        entry = {"method": method, "options": arguments[-1]}
        if method in ("SelectSources", "Start", "OpenPipeWireRemote"):
            entry["session"] = arguments[0]
        if method in ("Start", "Screenshot"):
            entry["parent_window"] = arguments[-2]
        try:
            handlers[method](entry, sender, arguments, invocation)
        except CallError as error:
            entry["error"] = error.name
            invocation.return_dbus_error(error.name, str(error))
        finally:
            self.record(entry)

    def create_session(self, entry, sender, arguments, invocation):
        (options,) = arguments
        token = options.get("session_handle_token") or f"session{next(self.unnamed)}"
        path = f"{DESKTOP}/session/{sender_path(sender)}/{token}"
        if path in self.sessions:
            raise CallError("org.freedesktop.portal.Error.Exists", f"{path} is in use")
        request = self.request(sender, options)
        registration = self.connection.register_object(path, SESSION, self.on_session_call,
                                                       self.on_get_property, None)
        self.sessions[path] = {"sender": sender, "registration": registration,
                               "selected": False, "persist": 0, "started": False}
        invocation.return_value(GLib.Variant("(o)", (request,)))
        forged = {"session_handle": GLib.Variant("s", f"{DESKTOP}/session/forged/forged")}
        self.answer(entry, sender, request, SUCCESS, {"session_handle": GLib.Variant("s", path)},
                    forged)

    def select_sources(self, entry, sender, arguments, invocation):
        path, options = arguments
        session = self.session(sender, path)
        request = self.request(sender, options)
        cancelled = self.arguments.mode == "cancel-select"
        if not cancelled:
            session["selected"] = True
            session["persist"] = options.get("persist_mode", 0)
        invocation.return_value(GLib.Variant("(o)", (request,)))
        self.answer(entry, sender, request, ENDED if cancelled else SUCCESS, {}, {})

    def start(self, entry, sender, arguments, invocation):
        path, _parent, options = arguments
        session = self.session(sender, path)
        if not session["selected"]:
            raise CallError("org.freedesktop.portal.Error.Failed", "no sources selected")
        request = self.request(sender, options)
        invocation.return_value(GLib.Variant("(o)", (request,)))
        mode = self.arguments.mode
        if mode == "silent":
            return
        if mode in ("refuse", "unknown-code"):
            self.answer(entry, sender, request, CANCELLED if mode == "refuse" else 7, {})
            return
        session["started"] = True
        width, height = self.arguments.size
        properties = {"size": GLib.Variant("(ii)", (width, height)),
                      "position": GLib.Variant("(ii)", (0, 0)),
                      "source_type": GLib.Variant("u", 1)}
        if mode == "wrong-shape":
            streams = GLib.Variant("s", f"{self.arguments.node}")
        else:
            streams = GLib.Variant("a(ua{sv})", [(self.arguments.node, properties)])
        results = {"streams": streams}
        if session["persist"]:
            results["restore_token"] = GLib.Variant("s", f"token-{next(self.tokens)}")
        forged = {"streams": GLib.Variant("a(ua{sv})", [(self.arguments.forged_node, properties)]),
                  "restore_token": GLib.Variant("s", "forged-token")}
        if "restore_token" in results:
            entry["restore_token"] = results["restore_token"].unpack()
        self.answer(entry, sender, request, SUCCESS, results, forged)

    def open_pipewire_remote(self, entry, sender, arguments, invocation):
        path, _options = arguments
        if not self.session(sender, path)["started"]:
            raise CallError("org.freedesktop.portal.Error.NotAllowed", "session not started")
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as remote:
            try:
                remote.connect(pipewire_socket())
            except OSError as error:
                raise CallError("org.freedesktop.portal.Error.Failed",
                                f"cannot reach PipeWire: {error}") from error
            fds = Gio.UnixFDList()
            fds.append(remote.fileno())
        invocation.return_value_with_unix_fd_list(GLib.Variant("(h)", (0,)), fds)

    def screenshot(self, entry, sender, arguments, invocation):
        _parent, options = arguments
        request = self.request(sender, options)
        invocation.return_value(GLib.Variant("(o)", (request,)))
        if self.arguments.screenshot is None:
            self.answer(entry, sender, request, ENDED, {}, {})
            return
        # A copy each time: the client deletes the file it is given.
        handle, copy = tempfile.mkstemp(suffix=".png", dir=self.screenshots)
        os.close(handle)
        shutil.copyfile(self.arguments.screenshot, copy)
        entry["uri"] = "file://" + quote(copy)
        self.answer(entry, sender, request, SUCCESS, {"uri": GLib.Variant("s", entry["uri"])},
                    {"uri": GLib.Variant("s", "file:///forged/screenshot.png")})


def main():
    arguments = parse_arguments()
    address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None)
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    connection = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    forger = None
    if arguments.mode == "other-sender":
        forger = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    portal = Portal(arguments, connection, forger)
    portal.export()

    loop = GLib.MainLoop()
    failed = []

    def on_acquired(_connection, _name):
        print("ready", flush=True)

    def on_lost(_connection, _name):
        print(f"screencast_portal: could not own {NAME}", file=sys.stderr)
        failed.append(True)
        loop.quit()

    Gio.bus_own_name_on_connection(connection, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE,
                                   on_acquired, on_lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGINT, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, portal.close_all_sessions)
    loop.run()
    shutil.rmtree(portal.screenshots, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
