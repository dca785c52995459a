"""Scripted hostile servers for the end-to-end tests of the transport layer.

HostileNotification: a notification server that signs in any client that
    brings a Passport ticket (the test service's login server issues it, so
    the client's sign-in runs unchanged), answers the few commands a
    signed-in client sends, and otherwise does what the test tells it:
    raw bytes, RNG invitations, a challenge.
HostileSwitchboard: a switchboard listener whose connections the test
    script drives (answer the invitation, flood, stop reading, stay silent).
HostileGateway: an HTTP proxy in front of the test service's gateway that
    passes everything through until armed, then breaks one poll response of
    the notification session (cut short or over 4 MiB) with bytes that, read
    from the middle, would spoof a contact's presence.
"""

import hashlib
import http.client
import http.server
import os
import socket
import struct
import threading
import time
import urllib.parse
import uuid

PRODUCT_KEY = "Q1P7W2E4J9R8U3S5"
CVR_REPLY = "7.0.0813 7.0.0813 6.2.0205 http://example.invalid/setup.exe http://example.invalid"


def peak_rss_kib(pid):
    """Peak resident set size (VmHWM) of a process, in KiB; None when gone."""
    try:
        with open("/proc/%d/status" % pid, encoding="ascii") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def open_descriptors(pid):
    try:
        return len(os.listdir("/proc/%d/fd" % pid))
    except OSError:
        return None


def thread_count(pid):
    try:
        with open("/proc/%d/status" % pid, encoding="ascii") as f:
            for line in f:
                if line.startswith("Threads:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


class LineConnection:
    """One accepted connection read as protocol lines; commands named in
    `payload_commands` carry a payload whose length is their last word."""

    def __init__(self, sock, payload_commands=("MSG", "QRY")):
        self.sock = sock
        self.payload_commands = payload_commands
        self.buffer = bytearray()
        self.lock = threading.Lock()
        self.closed = False

    def read_command(self):
        """(words, payload or None); None at the end of the stream."""
        while b"\n" not in self.buffer:
            if not self._fill():
                return None
        line, _, rest = bytes(self.buffer).partition(b"\n")
        self.buffer = bytearray(rest)
        words = line.rstrip(b"\r").decode("utf-8", "replace").split()
        payload = None
        if words and words[0] in self.payload_commands and words[-1].isdigit():
            length = int(words[-1])
            while len(self.buffer) < length:
                if not self._fill():
                    return None
            payload = bytes(self.buffer[:length])
            del self.buffer[:length]
        return words, payload

    def _fill(self):
        try:
            chunk = self.sock.recv(65536)
        except OSError:
            chunk = b""
        if not chunk:
            return False
        self.buffer += chunk
        return True

    def send(self, data):
        with self.lock:
            self.sock.sendall(data)

    def send_line(self, text, payload=b""):
        self.send(text.encode("utf-8") + b"\r\n" + payload)

    def close(self):
        with self.lock:
            if self.closed:
                return
            self.closed = True
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


def listening_socket(receive_buffer=None):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if receive_buffer:
        # Set before listen so accepted connections inherit it: a small
        # window makes a peer that stops reading felt at once.
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    sock.bind(("127.0.0.1", 0))
    sock.listen(1024)
    return sock


def borrow_challenge(service_port, address):
    """A Passport challenge issued by the test service's notification server
    (its login server only takes challenges it issued)."""
    sock = socket.create_connection(("127.0.0.1", service_port), timeout=10)
    conn = LineConnection(sock)
    try:
        conn.send_line("VER 1 MSNP10 CVR0")
        conn.read_command()
        conn.send_line("CVR 2 0x0409 winnt 5.1 i386 MSNMSGR 6.2.0208 MSMSGS %s" % address)
        conn.read_command()
        conn.send_line("USR 3 TWN I %s" % address)
        words, _ = conn.read_command()
        if words[:4] != ["USR", "3", "TWN", "S"]:
            raise AssertionError("no challenge from the test service: %r" % words)
        return " ".join(words[4:])
    finally:
        conn.close()


class HostileNotification:
    """Signs one client in, then leaves the connection to the test."""

    def __init__(self, service_port, challenge=None):
        """`service_port`: the test service's notification server, where the
        Passport challenge comes from. `challenge`: raw bytes sent as
        "CHL 0 <bytes>" right after USR OK."""
        self.service_port = service_port
        self.challenge = challenge
        self.listener = listening_socket()
        self.port = self.listener.getsockname()[1]
        self.conn = None
        self.account = None
        self.received = []
        self.signed_in = threading.Event()
        self.ended = threading.Event()
        self._cond = threading.Condition()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        try:
            sock, _ = self.listener.accept()
        except OSError:
            return
        self.conn = LineConnection(sock)
        try:
            while True:
                command = self.conn.read_command()
                if command is None:
                    return
                with self._cond:
                    self.received.append(command)
                    self._cond.notify_all()
                self._answer(*command)
        except OSError:
            pass
        finally:
            self.ended.set()

    def _answer(self, words, payload):
        if not words:
            return
        code = words[0]
        trid = words[1] if len(words) > 1 else "0"
        if code == "VER":
            self.conn.send_line("VER %s MSNP10 CVR0" % trid)
        elif code == "CVR":
            self.conn.send_line("CVR %s %s" % (trid, CVR_REPLY))
        elif code == "USR" and len(words) > 4 and words[3] == "I":
            self.account = words[4]
            challenge = borrow_challenge(self.service_port, self.account)
            self.conn.send_line("USR %s TWN S %s" % (trid, challenge))
        elif code == "USR" and len(words) > 4 and words[3] == "S":
            self.conn.send_line("USR %s OK %s Alice 1 0" % (trid, self.account))
            profile = b"MIME-Version: 1.0\r\nContent-Type: text/x-msmsgsprofile; charset=UTF-8\r\n" \
                      b"ClientIP: 127.0.0.1\r\nClientPort: 1\r\n\r\n"
            self.conn.send_line("MSG Hotmail Hotmail %d" % len(profile), profile)
            if self.challenge is not None:
                self.conn.send(b"CHL 0 " + self.challenge + b"\r\n")
            self.signed_in.set()
        elif code == "SYN":
            self.conn.send_line("SYN %s 1 1 0 0" % trid)
        elif code == "CHG" and len(words) > 2:
            self.conn.send_line("CHG %s %s %s" % (trid, words[2], words[3] if len(words) > 3 else "0"))
        elif code == "PNG":
            self.conn.send_line("QNG 50")
        elif code == "QRY":
            # Checked as a server written like the test service would: the
            # challenge line decoded with replacement characters.
            if self.challenge is not None and payload != self.expected_answer():
                self.conn.send_line("540 %s" % trid)
                self.conn.close()
                return
            self.conn.send_line("QRY %s" % trid)
        elif code == "OUT":
            self.conn.close()

    def expected_answer(self):
        text = self.challenge.decode("utf-8", "replace") + PRODUCT_KEY
        return hashlib.md5(text.encode("utf-8")).hexdigest().encode("ascii")

    def wait_for(self, code, timeout=10):
        """The first received command named `code` (words, payload)."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for command in self.received:
                    if command[0] and command[0][0] == code:
                        return command
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no %s from the client; got %r"
                                         % (code, [c[0][:3] for c in self.received]))
                self._cond.wait(left)

    def ring(self, caller, sb_port, session_id, cookie="cookie"):
        self.conn.send_line("RNG %s 127.0.0.1:%d CKI %s %s %s"
                            % (session_id, sb_port, cookie, caller, caller.split("@")[0]))

    def close(self):
        try:
            self.listener.close()
        except OSError:
            pass
        if self.conn is not None:
            self.conn.close()


class HostileSwitchboard:
    """Accepts switchboard connections; `script(conn)` runs for each on its
    own thread (None: accept and never read or answer)."""

    def __init__(self, script=None, receive_buffer=None):
        self.script = script
        self.listener = listening_socket(receive_buffer)
        self.port = self.listener.getsockname()[1]
        self.connections = []
        self.lock = threading.Lock()
        threading.Thread(target=self._accept_loop, daemon=True).start()

    def _accept_loop(self):
        while True:
            try:
                sock, _ = self.listener.accept()
            except OSError:
                return
            conn = LineConnection(sock)
            with self.lock:
                self.connections.append(conn)
            if self.script is not None:
                threading.Thread(target=self._run, args=(conn,), daemon=True).start()

    def _run(self, conn):
        try:
            self.script(conn)
        except OSError:
            pass

    def accepted(self):
        with self.lock:
            return len(self.connections)

    def wait_accepted(self, count, timeout=30):
        """Until `count` connections were accepted (or `timeout` passes);
        returns how many were."""
        deadline = time.monotonic() + timeout
        while self.accepted() < count and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.accepted()

    def unread_bytes(self):
        """Bytes the clients sent that wait unread in this side's buffers."""
        total = 0
        with self.lock:
            connections = list(self.connections)
        for conn in connections:
            try:
                total += len(conn.sock.recv(1 << 20, socket.MSG_PEEK | socket.MSG_DONTWAIT))
            except OSError:
                pass
        return total

    def open_connections(self):
        """Connections the client has not closed (probed without reading)."""
        count = 0
        with self.lock:
            connections = list(self.connections)
        for conn in connections:
            if conn.closed:
                continue
            try:
                data = conn.sock.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT)
                if data:
                    count += 1
            except BlockingIOError:
                count += 1
            except OSError:
                pass
        return count

    def close(self):
        try:
            self.listener.close()
        except OSError:
            pass
        with self.lock:
            connections = list(self.connections)
        for conn in connections:
            conn.close()


def answer_invitation(conn, caller):
    """Reads the client's ANS and lets it in with `caller` on the roster;
    returns the client's address."""
    command = conn.read_command()
    if command is None or command[0][0] != "ANS":
        raise AssertionError("expected ANS, got %r" % (command,))
    words = command[0]
    conn.send_line("IRO %s 1 1 %s %s" % (words[1], caller, caller.split("@")[0]))
    conn.send_line("ANS %s OK" % words[1])
    return words[2]


def chat_payload(text):
    header = (b"MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
              b"X-MMS-IM-Format: FN=Arial; EF=; CO=0; CS=0; PF=22\r\n\r\n")
    return header + text


P2P_HEADER = struct.Struct("<IIQQIIIIQ")


def p2p_bye(to, sender, identifier):
    """A P2P MSNSLP BYE for a session nobody knows: the client answers it with
    a P2P acknowledgement, and does nothing else."""
    body = b"\r\n\0"
    slp = ("BYE MSNMSGR:%s MSNSLP/1.0\r\nTo: <msnmsgr:%s>\r\nFrom: <msnmsgr:%s>\r\n"
           "Via: MSNSLP/1.0/TLP ;branch={%s}\r\nCSeq: 0\r\nCall-ID: {%s}\r\nMax-Forwards: 0\r\n"
           "Content-Type: application/x-msnmsgr-sessionclosebody\r\nContent-Length: %d\r\n\r\n"
           % (to, to, sender, str(uuid.uuid4()).upper(), str(uuid.uuid4()).upper(), len(body))
           ).encode("ascii") + body
    mime = ("MIME-Version: 1.0\r\nContent-Type: application/x-msnmsgrp2p\r\nP2P-Dest: %s\r\n\r\n"
            % to).encode("ascii")
    header = P2P_HEADER.pack(0, identifier, 0, len(slp), len(slp), 0, identifier ^ 0x5A5A, 0, 0)
    return mime + header + slp + b"\0\0\0\0"


# ---------------------------------------------------------------------------
# Gateway
# ---------------------------------------------------------------------------

SPOOF_NAME = "Spoofed%20Bob"


def spoofing_stream(victim_contact):
    """Bytes of a notification stream: a message whose text, read from its
    middle, holds command lines that would set a contact's presence and name.
    Returns (head, tail): head ends inside the payload, just before them."""
    evil = ("\r\nILN 0 NLN %s %s 0\r\nNLN NLN %s %s 0\r\n"
            % (victim_contact, SPOOF_NAME, victim_contact, SPOOF_NAME)).encode("ascii")
    payload = (b"MIME-Version: 1.0\r\nContent-Type: text/x-msmsgsinitialemailnotification\r\n\r\n"
               + b"Inbox-Unread: 1\r\n" + b"x" * 200 + evil + b"y" * 20)
    line = b"MSG Hotmail Hotmail %d\r\n" % len(payload)
    cut = len(line) + payload.index(evil)
    stream = line + payload
    return stream[:cut], stream[cut:]


class HostileGateway(http.server.ThreadingHTTPServer):
    """Passes gateway requests on to `target_port` (the test service's
    gateway) until arm() is called; then the next poll of the notification
    session gets a broken response ("cut": shorter than its Content-Length;
    "oversize": a body over 4 MiB) that stops inside a message payload, and
    the poll after it the rest of that payload, whose lines spoof a contact."""

    daemon_threads = True

    def __init__(self, target_port, victim_contact):
        super().__init__(("127.0.0.1", 0), _GatewayProxyHandler)
        self.target_port = target_port
        self.victim_contact = victim_contact
        self.lock = threading.Lock()
        self.ns_sessions = set()
        self.mode = None
        self.stage = 0
        self.broken_sent = threading.Event()
        self.tail_sent = threading.Event()
        self.port = self.server_address[1]
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def arm(self, mode):
        with self.lock:
            self.mode = mode
            self.stage = 1

    def take_injection(self, session_id):
        """What to do with a poll of this session: None (pass on), "broken"
        or "tail"."""
        with self.lock:
            if session_id not in self.ns_sessions or self.stage == 0:
                return None
            if self.stage == 1:
                self.stage = 2
                return "broken"
            if self.stage == 2:
                self.stage = 3
                return "tail"
            return None

    def close(self):
        self.shutdown()
        self.server_close()


class _GatewayProxyHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def do_POST(self):
        gateway = self.server
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query,
                                            keep_blank_values=True))
        session_id = query.get("SessionID", "")
        if query.get("Action") == "poll":
            injection = gateway.take_injection(session_id)
            if injection is not None:
                self._inject(injection, session_id)
                return
        upstream = http.client.HTTPConnection("127.0.0.1", gateway.target_port, timeout=30)
        try:
            upstream.request("POST", self.path, body=body,
                             headers={"Content-Type": "application/x-msn-messenger"})
            response = upstream.getresponse()
            data = response.read()
            state = response.getheader("X-MSN-Messenger", "")
            status = response.status
        finally:
            upstream.close()
        if query.get("Action") == "open" and query.get("Server") == "NS":
            for part in state.split(";"):
                part = part.strip()
                if part.startswith("SessionID="):
                    with gateway.lock:
                        gateway.ns_sessions.add(part[len("SessionID="):])
        self.send_response(status)
        if state:
            self.send_header("X-MSN-Messenger", state)
        self.send_header("Content-Type", "application/x-msn-messenger")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def _inject(self, injection, session_id):
        gateway = self.server
        head, tail = spoofing_stream(gateway.victim_contact)
        state = "SessionID=%s; GW-IP=127.0.0.1" % session_id
        self.send_response(200)
        self.send_header("X-MSN-Messenger", state)
        self.send_header("Content-Type", "application/x-msn-messenger")
        if injection == "tail":
            self.send_header("Content-Length", str(len(tail)))
            self.end_headers()
            self.wfile.write(tail)
            gateway.tail_sent.set()
            return
        if gateway.mode == "oversize":
            # Harmless lines first, so the whole is over 4 MiB and still
            # ends inside the payload.
            filler = b"QNG 50\r\n" * ((4 * 1024 * 1024) // 8 + 16)
            data = filler + head
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        else:
            # Announced whole, sent half: the connection ends mid-body.
            self.send_header("Content-Length", str(len(head) * 2))
            self.end_headers()
            self.wfile.write(head)
            self.wfile.flush()
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        gateway.broken_sent.set()
