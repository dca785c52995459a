"""Byte-level plumbing shared by the notification and switchboard sides.

A `Connection` reads CR LF lines (and counted payloads) on the thread that
owns the session and writes through a queue drained by its own thread, so a
session may hand lines to any other session while holding the directory lock
without ever blocking on a slow peer. A session that relays a stream to a
peer waits, outside the lock, until that peer's queue is short again
(`wait_below`), so a fast sender is paced by a slow reader instead of
piling up unbounded data here, as a real service's buffers do.
"""

import queue
import socket
import sys
import threading
import traceback
import urllib.parse

MAX_LINE = 16384

_log_lock = threading.Lock()
_verbose = False
_failures = 0


def set_verbose(flag):
    global _verbose
    _verbose = bool(flag)


def log(*parts):
    if not _verbose:
        return
    with _log_lock:
        print("[testserver]", *parts, file=sys.stderr, flush=True)


def report_failure(where, exc_info=None):
    """A handler of this server raised: always told on standard error, with
    its traceback, and counted (a client's hang-up is no failure). Tests
    that expect a dropped connection must not pass because the server broke."""
    global _failures
    exc_type, exc, tb = exc_info or sys.exc_info()
    if exc_type is None or issubclass(exc_type, OSError):
        return
    with _log_lock:
        _failures += 1
        print("[testserver] %s raised:\n%s" % (where, "".join(traceback.format_exception(exc_type, exc, tb))),
              file=sys.stderr, end="", flush=True)


def failure_count():
    with _log_lock:
        return _failures


def count_thread_failures():
    """Every uncaught exception of any thread counts as a handler failure."""
    def hook(args):
        if args.exc_type is not SystemExit:
            report_failure("thread %s" % (args.thread.name if args.thread else "?"),
                           (args.exc_type, args.exc_value, args.exc_traceback))
    threading.excepthook = hook


def url_encode(text):
    return urllib.parse.quote(text, safe="")


def url_decode(text):
    return urllib.parse.unquote(text, errors="replace")


class Connection:
    """One command stream. `label` only decorates the verbose log."""

    def __init__(self, sock, peer, label):
        self.sock = sock
        self.peer = peer
        self.label = label
        self._buf = bytearray()
        self._out = queue.Queue()
        self._queued = 0
        self._drained = threading.Condition()
        self._closing = threading.Event()
        self._writer = threading.Thread(target=self._write_loop, daemon=True)
        self._writer.start()

    # -- writing -----------------------------------------------------------
    def send(self, data):
        if self._closing.is_set():
            return
        if _verbose:
            log(self.label, "<<", bytes(data[:300]))
        with self._drained:
            self._queued += len(data)
        self._out.put(bytes(data))

    def wait_below(self, limit, timeout=30.0):
        """Waits until fewer than `limit` bytes wait to be written (or the
        connection ends, or `timeout` passes: a stuck peer never stalls
        others for good)."""
        with self._drained:
            self._drained.wait_for(lambda: self._queued < limit or self._closing.is_set(), timeout)

    def send_line(self, text):
        self.send((text + "\r\n").encode("utf-8"))

    def close(self):
        """Close once everything queued so far has been written."""
        if not self._closing.is_set():
            self._closing.set()
            self._out.put(None)

    def abort(self):
        self._closing.set()
        self._out.put(None)
        self._shutdown()

    @property
    def closing(self):
        return self._closing.is_set()

    def _shutdown(self):
        close_socket(self.sock)

    def _write_loop(self):
        while True:
            item = self._out.get()
            if item is None:
                break
            try:
                self.sock.sendall(item)
            except OSError:
                break
            with self._drained:
                self._queued -= len(item)
                self._drained.notify_all()
        self._closing.set()
        with self._drained:
            self._drained.notify_all()
        self._shutdown()

    # -- reading -----------------------------------------------------------
    def _fill(self):
        try:
            chunk = self.sock.recv(65536)
        except OSError:
            return False
        if not chunk:
            return False
        self._buf += chunk
        return True

    def read_line(self):
        """Next line without its end, decoded leniently; None at end of stream
        or when a line grows past MAX_LINE (nobody legitimate sends that)."""
        while True:
            pos = self._buf.find(b"\n")
            if pos >= 0:
                raw = bytes(self._buf[:pos])
                del self._buf[: pos + 1]
                if raw.endswith(b"\r"):
                    raw = raw[:-1]
                if _verbose:
                    log(self.label, ">>", raw[:300])
                return raw.decode("utf-8", errors="replace")
            if len(self._buf) > MAX_LINE:
                return None
            if not self._fill():
                return None

    def read_exact(self, count):
        while len(self._buf) < count:
            if not self._fill():
                return None
        data = bytes(self._buf[:count])
        del self._buf[:count]
        if _verbose:
            log(self.label, ">> payload", data[:200])
        return data


def split_command(line):
    """Words of a command line; runs of spaces count as one separator."""
    return [w for w in line.split(" ") if w]


def parse_payload_length(word, limit):
    """Decimal payload length or None when it is not a sane number."""
    if not word.isdigit() or len(word) > 9:
        return None
    value = int(word)
    if value > limit:
        return None
    return value


def close_socket(sock):
    """Shut down first: that wakes a thread blocked in recv on the socket."""
    try:
        sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    try:
        sock.close()
    except OSError:
        pass


def transaction_id(words):
    """The transaction id word of a command, "0" when it has none."""
    if len(words) > 1 and words[1].isdigit():
        return words[1]
    return "0"


def serve_commands(conn, lock, payload_limits, handle, finish, settle=None):
    """Reads commands until the stream ends or breaks the rules.

    `payload_limits` maps the commands that carry a payload to its largest
    allowed length (a longer or malformed one ends the connection, as the
    service does). `handle(words, payload)` and finally `finish()` run under
    `lock`, so each command and its effects on other sessions are one step.
    `settle()`, when given, runs after each command outside the lock.
    """
    try:
        while not conn.closing:
            line = conn.read_line()
            if line is None:
                break
            words = split_command(line)
            if not words:
                continue
            payload = None
            if words[0] in payload_limits:
                limit = payload_limits[words[0]]
                length = parse_payload_length(words[-1], limit) if len(words) > 2 else None
                if length is None:
                    break
                payload = conn.read_exact(length)
                if payload is None:
                    break
            with lock:
                handle(words, payload)
            if settle is not None:
                settle()
    except Exception:
        report_failure(conn.label + " session")
    finally:
        with lock:
            finish()
        conn.close()
