#!/usr/bin/env python3
"""Local MSNP10 service for tests: notification and switchboard servers,
Passport over HTTPS and the HTTP gateway, all on 127.0.0.1 free ports.

Usage: server.py --config FILE [--verbose] [--ignore-stdin]

Prints one JSON line when ready and runs until SIGTERM or until its standard
input reaches end of file (so it never outlives the test that started it):
{"ns", "sb", "gateway", "passport", "passport_url", "ca_file"[, "ns2"]}.
Every exception a handler raises is printed to standard error and counted;
when any was, the server says how many and exits with status 70, which the
test fixtures report as a failure.

Tests may ask the notification server, signed in or not, "SBQ trid ADDRESS":
the answer "SBQ trid ADDRESS SESSIONS REQUESTS" gives the switchboard sessions
the address is in now and the switchboards it asked for (XFR SB) so far.

Config: {"accounts": [{"address", "password", "name", "groups": [names],
"contacts": [{"address", "name", "lists", "groups": [names]}]}], "options": {}}
where "lists" is a bit set, a list of "FL"/"AL"/"BL"/"RL" or "FL,AL".

Options:
  chl                   send CHL after sign-in; a wrong QRY gets 540 and a hang-up
  product_id, product_key   what the QRY answer is checked against
  redirect              true/"usr": USR TWN I answered with XFR NS to the "ns2"
                        port; "ver": already VER is redirected
  always_send_list      SYN always downloads the list
  lst_plain_non_fl      contacts not on FL listed as "LST N=addr bits" (no F=)
  close_after           {"command": "LST", "count": N, "times": 1}: hang up the
                        notification connection after its Nth such line; with
                        "out": "SSD" it sends "OUT SSD" first (server going
                        down). A second sign-in of an account always ends the
                        first with "OUT OTH".
  refuse_passport       every Passport login fails (401)
  refuse_passport_after N: Passport logins after the Nth fail (401)
  passport_status       N: every Passport request is answered with status N
                        (503: a login server that is down)
  allow_unknown_contacts    ADC FL accepts addresses that are no account
  no_not                no NOT payload after ADC RL
  group_replies_without_version   "RMG trid gid" / "REG trid gid name"
  nak_accounts          [addresses] whose switchboard messages get NAK
  crowd_joins           N: a CAL is followed by N JOI lines of made-up members
  drop_messages_from    [addresses] whose messages get no receipt, no relay
  relay_rate            bytes a second each switchboard member's messages are
                        relayed at most (a slow network)
  gateway_cut           every other gateway response is cut in the middle
  gateway_fail_polls    N: polls after the Nth end with a dropped connection
  gateway_fail_polls_file   path: polls end that way while this file exists
  gateway_idle_timeout  seconds a gateway session nobody uses is kept (default
                        60); "OUT" through a session ends it at once
  gw_ip                 the GW-IP value ("127.0.0.1"; "{port}" = gateway port)
"""

import argparse
import json
import os
import shutil
import signal
import socket
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from certs import make_certificates  # noqa: E402
from gateway import GatewayServer  # noqa: E402
from model import Directory  # noqa: E402
from notification import NotificationSession  # noqa: E402
from passport import PassportServer  # noqa: E402
from switchboard import SwitchboardConnection  # noqa: E402
from wire import Connection, count_thread_failures, failure_count, log, set_verbose  # noqa: E402


# Exit status when any handler raised (EX_SOFTWARE).
EXIT_HANDLER_FAILED = 70


def _listen():
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    sock.listen(64)
    return sock


def _start_thread(target, *args):
    thread = threading.Thread(target=target, args=args, daemon=True)
    thread.start()
    return thread


class MessengerService:
    def __init__(self, config, temp_dir):
        self.options = dict(config.get("options") or {})
        self.directory = Directory(self.options)
        self.directory.load(config)
        self.ca_file, cert_file, key_file = make_certificates(temp_dir)

        self.ns_listener = _listen()
        self.ns_port = self.ns_listener.getsockname()[1]
        self.ns2_listener = _listen() if self.options.get("redirect") else None
        self.ns2_port = self.ns2_listener.getsockname()[1] if self.ns2_listener else 0
        self.sb_listener = _listen()
        self.sb_port = self.sb_listener.getsockname()[1]
        self.passport = PassportServer(self, cert_file, key_file)
        self.gateway = GatewayServer(self)

    def start(self):
        _start_thread(self._accept_loop, self.ns_listener,
                      lambda s, p: self.start_notification(s, p, True))
        if self.ns2_listener is not None:
            _start_thread(self._accept_loop, self.ns2_listener,
                          lambda s, p: self.start_notification(s, p, False))
        _start_thread(self._accept_loop, self.sb_listener, self.start_switchboard)
        _start_thread(self.passport.serve_forever, 0.2)
        _start_thread(self.gateway.serve_forever, 0.2)

    def ready_info(self):
        info = {
            "ns": self.ns_port,
            "sb": self.sb_port,
            "gateway": self.gateway.server_address[1],
            "passport": self.passport.server_address[1],
            "passport_url": "https://127.0.0.1:%d/login2.srf" % self.passport.server_address[1],
            "ca_file": self.ca_file,
        }
        if self.ns2_listener is not None:
            info["ns2"] = self.ns2_port
        return info

    @staticmethod
    def _accept_loop(listener, start):
        while True:
            try:
                sock, peer = listener.accept()
            except OSError:
                return
            start(sock, peer)

    def start_notification(self, sock, peer, primary):
        conn = Connection(sock, peer, "NS%s:%d" % ("" if primary else "2", peer[1]))
        _start_thread(NotificationSession(self, conn, primary).run)

    def start_switchboard(self, sock, peer):
        conn = Connection(sock, peer, "SB:%d" % peer[1])
        _start_thread(SwitchboardConnection(self, conn).run)

    def gateway_target(self, kind, ip):
        """Where a new gateway session goes: the IP parameter's port picks the
        redirect target; otherwise the server type alone decides."""
        port = ip.rsplit(":", 1)[1] if ":" in ip else ""
        if kind == "NS":
            if self.ns2_listener is not None and port == str(self.ns2_port):
                return lambda s, p: self.start_notification(s, p, False)
            return lambda s, p: self.start_notification(s, p, True)
        if kind == "SB":
            return self.start_switchboard
        return None

    def stop(self):
        for listener in (self.ns_listener, self.ns2_listener, self.sb_listener):
            if listener is not None:
                try:
                    listener.close()
                except OSError:
                    pass
        self.gateway.close_all()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--config", required=True)
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--ignore-stdin", action="store_true",
                        help="keep running at end of standard input (stop with SIGTERM)")
    args = parser.parse_args(argv)
    set_verbose(args.verbose)
    count_thread_failures()
    with open(args.config, encoding="utf-8") as f:
        config = json.load(f)

    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())

    temp_dir = tempfile.mkdtemp(prefix="wrenlix-testserver-")
    try:
        service = MessengerService(config, temp_dir)
        service.start()
        sys.stdout.write(json.dumps(service.ready_info()) + "\n")
        sys.stdout.flush()
        if not args.ignore_stdin:
            def watch_stdin():
                try:
                    while sys.stdin.buffer.read(4096):
                        pass
                except (OSError, ValueError):
                    pass
                stop.set()
            _start_thread(watch_stdin)
        while not stop.wait(0.5):
            pass
        log("stopping")
        service.stop()
    finally:
        shutil.rmtree(temp_dir, ignore_errors=True)
    sys.stdout.flush()
    sys.stderr.flush()
    failures = failure_count()
    if failures:
        sys.stderr.write("[testserver] %d handler exception(s) in this run\n" % failures)
        sys.stderr.flush()
    # Session threads may still sit in blocking calls; nothing is left to save.
    os._exit(EXIT_HANDLER_FAILED if failures else 0)


if __name__ == "__main__":
    main(sys.argv[1:])
