"""Switchboard side: sessions joined with USR or ANS, invitations, relayed MSG."""

import secrets
import time

from model import BL
from wire import serve_commands, transaction_id, url_encode

MAX_MESSAGE = 1664
# A sender is read on only once what it sent has mostly reached the others.
RELAY_BACKLOG = 256 * 1024


class SwitchboardSession:
    def __init__(self, session_id):
        self.id = session_id
        self.members = []


class SwitchboardConnection:
    def __init__(self, server, conn):
        self.server = server
        self.dir = server.directory
        self.options = server.options
        self.conn = conn
        self.account = None
        self.session = None
        self._relayed_to = []
        # relay_rate: bytes this connection has relayed since it started.
        self._relayed_bytes = 0
        self._relay_started = None

    def out(self, text, payload=None):
        data = (text + "\r\n").encode("utf-8")
        if payload is not None:
            data += payload
        self.conn.send(data)

    def run(self):
        # A longer message is a protocol violation: the service hangs up.
        serve_commands(self.conn, self.dir.lock, {"MSG": MAX_MESSAGE}, self.dispatch, self.leave,
                       self.settle)

    def settle(self):
        relayed, self._relayed_to = self._relayed_to, []
        for conn in relayed:
            conn.wait_below(RELAY_BACKLOG)
        rate = self.options.get("relay_rate")
        if relayed and rate:
            # A slow network: what this member sends reaches the others at
            # no more than `rate` bytes a second.
            ahead = self._relayed_bytes / float(rate) - (time.monotonic() - self._relay_started)
            if ahead > 0:
                time.sleep(ahead)

    def dispatch(self, words, payload):
        cmd = words[0]
        trid = transaction_id(words)
        if cmd == "OUT":
            self.conn.close()
            self.leave()
            return
        if self.session is None:
            if cmd == "USR":
                self.cmd_USR(words, trid)
            elif cmd == "ANS":
                self.cmd_ANS(words, trid)
            else:
                self._refuse(trid)
            return
        if cmd == "CAL":
            self.cmd_CAL(words, trid)
        elif cmd == "MSG":
            self.cmd_MSG(words, trid, payload)
        elif cmd in ("USR", "ANS"):
            self.out("207 " + trid)
        else:
            self.out("200 " + trid)

    def _refuse(self, trid):
        self.out("911 " + trid)
        self.conn.close()

    def cmd_USR(self, words, trid):
        if len(words) < 4:
            self._refuse(trid)
            return
        account = self.dir.account(words[2])
        if account is None or not self.dir.take_sb_cookie(words[3], words[2]):
            self._refuse(trid)
            return
        session_id = str(10000 + secrets.randbelow(90000000))
        while session_id in self.dir.sb_sessions:
            session_id = str(10000 + secrets.randbelow(90000000))
        self.session = SwitchboardSession(session_id)
        self.dir.sb_sessions[session_id] = self.session
        self.account = account
        self.session.members.append(self)
        self.out("USR %s OK %s %s" % (trid, account.address, url_encode(account.name)))

    def cmd_ANS(self, words, trid):
        if len(words) < 5:
            self._refuse(trid)
            return
        address, cookie, session_id = words[2], words[3], words[4]
        account = self.dir.account(address)
        session = self.dir.sb_sessions.get(session_id)
        if (account is None or session is None or not session.members
                or not self.dir.take_ring_cookie(cookie, address, session_id)):
            self._refuse(trid)
            return
        others = list(session.members)
        for index, member in enumerate(others):
            self.out("IRO %s %d %d %s %s" % (trid, index + 1, len(others), member.account.address,
                                             url_encode(member.account.name)))
        self.out("ANS %s OK" % trid)
        for member in others:
            member.out("JOI %s %s" % (account.address, url_encode(account.name)))
        self.account = account
        self.session = session
        session.members.append(self)

    def cmd_CAL(self, words, trid):
        if len(words) < 3:
            self.out("201 " + trid)
            return
        me = self.account
        target = self.dir.account(words[2])
        if target is None:
            self.out("208 " + trid)
            return
        if any(m.account is target for m in self.session.members):
            self.out("215 " + trid)
            return
        if not target.appears_online or target.has_on(me.address, BL):
            self.out("217 " + trid)
            return
        cookie = self.dir.new_ring_cookie(self.session.id, target)
        self.out("CAL %s RINGING %s" % (trid, self.session.id))
        # A crowd that exists only as JOI lines, for bounded-output checks.
        for index in range(int(self.options.get("crowd_joins", 0))):
            self.out("JOI crowd%04d@example.com Crowd%%20%d" % (index, index))
        target.ns.out("RNG %s 127.0.0.1:%d CKI %s %s %s" % (
            self.session.id, self.server.sb_port, cookie, me.address, url_encode(me.name)))

    def cmd_MSG(self, words, trid, payload):
        me = self.account
        mode = words[2]
        if mode not in ("A", "N", "U", "D"):
            self.out("282 " + trid)
            return
        wants_receipt = mode in ("A", "D")
        address = me.address.lower()
        if address in [a.lower() for a in self.options.get("nak_accounts", [])]:
            if wants_receipt:
                self.out("NAK " + trid)
            return
        if address in [a.lower() for a in self.options.get("drop_messages_from", [])]:
            return
        others = [m for m in self.session.members if m is not self]
        header = "MSG %s %s %d" % (me.address, url_encode(me.name), len(payload))
        for member in others:
            member.out(header, payload)
        self._relayed_to = [member.conn for member in others]
        if self._relay_started is None:
            self._relay_started = time.monotonic()
        self._relayed_bytes += len(payload)
        if wants_receipt:
            self.out(("ACK " if others else "NAK ") + trid)

    def leave(self):
        session = self.session
        if session is None or self not in session.members:
            return
        session.members.remove(self)
        for member in session.members:
            member.out("BYE " + self.account.address)
        if not session.members:
            self.dir.sb_sessions.pop(session.id, None)
