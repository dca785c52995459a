"""HTTP gateway: tunnels notification and switchboard sessions through POSTs.

Each gateway session owns one end of a socket pair; the other end is served
by an ordinary notification or switchboard session, so the tunnelled path
runs exactly the same protocol code as plain TCP.
"""

import os
import secrets
import socket
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from wire import close_socket, log, report_failure

MAX_BODY = 1 << 20
# Bytes held for a client before the session stops reading its server side.
MAX_BUFFERED = 256 * 1024


class GatewaySession:
    def __init__(self, session_id, kind, sock):
        self.id = session_id
        self.kind = kind
        self.sock = sock
        self.buffer = bytearray()
        self.closed = False
        self.stopped = False
        self.cut_pending = False
        self.last_used = time.monotonic()
        self.cond = threading.Condition()
        self.write_lock = threading.Lock()
        threading.Thread(target=self._read_loop, daemon=True).start()

    def _read_loop(self):
        while True:
            with self.cond:
                # A client that does not poll holds the server side back.
                self.cond.wait_for(lambda: len(self.buffer) < MAX_BUFFERED or self.stopped)
                if self.stopped:
                    return
            try:
                chunk = self.sock.recv(65536)
            except OSError:
                chunk = b""
            with self.cond:
                if not chunk:
                    self.closed = True
                    self.cond.notify_all()
                    return
                self.buffer += chunk
                self.cond.notify_all()

    def write(self, data):
        with self.write_lock:
            try:
                self.sock.sendall(data)
            except OSError:
                pass

    def take(self, wait_for_reply, cut):
        """Queued bytes for one response. After a POST that carried commands,
        wait briefly so the reply travels with the response to that POST."""
        with self.cond:
            if wait_for_reply:
                deadline = time.monotonic() + 0.5
                while not self.buffer and not self.closed and time.monotonic() < deadline:
                    self.cond.wait(deadline - time.monotonic())
                # Let a burst (a reply followed by more lines) finish arriving.
                quiet_until = time.monotonic() + 0.1
                size = len(self.buffer)
                while not self.closed and time.monotonic() < quiet_until:
                    self.cond.wait(quiet_until - time.monotonic())
                    if len(self.buffer) != size:
                        size = len(self.buffer)
                        quiet_until = time.monotonic() + 0.1
            data = bytes(self.buffer)
            if self.cut_pending:
                # The rest of a cut response goes out whole, so every cut heals.
                self.cut_pending = False
            elif cut and len(data) > 1:
                self.cut_pending = True
                point = len(data) // 2
                if data[point - 1:point] == b"\n":
                    point += 1  # never cut exactly at a line end: the point is to split one
                data = data[:point]
            del self.buffer[:len(data)]
            self.cond.notify_all()
            drained = self.closed and not self.buffer
            return data, drained

    def close(self):
        with self.cond:
            self.stopped = True
            self.cond.notify_all()
        close_socket(self.sock)


class GatewayHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 60

    def log_message(self, fmt, *args):
        log("gateway:", fmt % args)

    def do_GET(self):
        self._plain(405)

    def do_POST(self):
        gateway = self.server.gateway
        length = self.headers.get("Content-Length", "0").strip()
        if not length.isdigit() or int(length) > MAX_BODY:
            self._plain(400)
            return
        body = self.rfile.read(int(length)) if int(length) else b""
        split = urllib.parse.urlsplit(self.path)
        if split.path != "/gateway/gateway.dll":
            self._plain(404)
            return
        query = dict(urllib.parse.parse_qsl(split.query, keep_blank_values=True))
        action = query.get("Action", "")
        if action == "open":
            session = gateway.open_session(query.get("Server", ""), query.get("IP", ""),
                                           self.client_address)
            if session is None:
                self._plain(400)
                return
        else:
            session = gateway.find(query.get("SessionID", ""))
            if session is None:
                self._plain(400)
                return
        if action == "poll" and not body and gateway.poll_should_fail():
            log("gateway: failing poll for", session.id)
            self.close_connection = True
            return
        session.last_used = time.monotonic()
        if body:
            session.write(body)
        data, drained = session.take(bool(body), bool(gateway.options.get("gateway_cut")))
        state = "SessionID=%s; GW-IP=%s" % (session.id, gateway.gw_ip())
        if drained:
            state = "Session=close; " + state
            gateway.forget(session)
        self.send_response(200)
        self.send_header("X-MSN-Messenger", state)
        self.send_header("Content-Type", "application/x-msn-messenger")
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def _plain(self, status):
        self.send_response(status)
        self.send_header("Content-Length", "0")
        self.end_headers()


class GatewayServer(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, owner):
        super().__init__(("127.0.0.1", 0), GatewayHandler)
        self.gateway = self
        self.owner = owner
        self.options = owner.options
        self.sessions = {}
        self.lock = threading.Lock()
        self.polls = 0
        threading.Thread(target=self._expire_loop, daemon=True).start()

    def gw_ip(self):
        value = self.options.get("gw_ip", "127.0.0.1")
        return str(value).replace("{port}", str(self.server_address[1]))

    def open_session(self, kind, ip, client_address):
        target = self.owner.gateway_target(kind, ip)
        if target is None:
            return None
        ours, theirs = socket.socketpair()
        session_id = secrets.token_hex(12)
        session = GatewaySession(session_id, kind, ours)
        with self.lock:
            self.sessions[session_id] = session
        target(theirs, ("127.0.0.1", client_address[1]))
        return session

    def find(self, session_id):
        with self.lock:
            return self.sessions.get(session_id)

    def forget(self, session):
        with self.lock:
            self.sessions.pop(session.id, None)
        session.close()

    def poll_should_fail(self):
        switch = self.options.get("gateway_fail_polls_file")
        if switch and os.path.exists(switch):
            return True
        limit = self.options.get("gateway_fail_polls")
        if limit is None:
            return False
        with self.lock:
            self.polls += 1
            return self.polls > int(limit)

    def _expire_loop(self):
        idle = float(self.options.get("gateway_idle_timeout", 60))
        while True:
            time.sleep(1)
            now = time.monotonic()
            with self.lock:
                stale = [s for s in self.sessions.values() if now - s.last_used > idle]
            for session in stale:
                log("gateway: session expired", session.id)
                self.forget(session)

    def handle_error(self, request, client_address):
        report_failure("gateway request from %s:%d" % client_address[:2])

    def close_all(self):
        with self.lock:
            sessions = list(self.sessions.values())
            self.sessions.clear()
        for s in sessions:
            s.close()
