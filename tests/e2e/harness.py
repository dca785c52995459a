"""Helpers for end-to-end tests: the local test service, the wrenlix-cli
driver and a scripted MSNP10 peer that plays a contact over raw sockets.

    with TestServer(config) as server:
        bob = server.peer("bob@example.com", "pw").sign_in()
        cli = Cli(cli_binary(), "alice@example.com", "pw", server, data_dir)
        cli.expect("signed_in")
"""

import hashlib
import http.client
import json
import os
import queue
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVER_SCRIPT = os.path.join(REPO_ROOT, "tools", "testserver", "server.py")
# How long a client may take to quit once its input ends (sanitizer builds
# write their reports then).
CLOSE_TIMEOUT = 20
# server.py's exit status when any of its handlers raised.
SERVER_HANDLER_FAILED = 70


def _fail_skips_when_asked():
    """With WRENLIX_FAIL_ON_SKIP=1 (tools/test.sh sets it) every skip, of a
    test or of a whole class, is reported as a failure: a suite that skipped
    because wrenlix-cli or a tool was missing must not count as passed."""
    if os.environ.get("WRENLIX_FAIL_ON_SKIP") != "1":
        return

    def add_skip(result, test, reason):
        try:
            raise AssertionError("skipped with WRENLIX_FAIL_ON_SKIP=1: %s" % reason)
        except AssertionError:
            result.addFailure(test, sys.exc_info())

    unittest.TestResult.addSkip = add_skip


_fail_skips_when_asked()


def find_free_port():
    """A TCP port on 127.0.0.1 that was free a moment ago."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def cli_binary(argv=None):
    """Path of wrenlix-cli from $WRENLIX_CLI or a "--cli PATH" argument (which
    is removed from argv so unittest does not see it); None when unknown."""
    argv = sys.argv if argv is None else argv
    for index, arg in enumerate(list(argv)):
        if arg == "--cli" and index + 1 < len(argv):
            path = argv[index + 1]
            del argv[index:index + 2]
            os.environ["WRENLIX_CLI"] = path
            break
        if arg.startswith("--cli="):
            del argv[index]
            os.environ["WRENLIX_CLI"] = arg[len("--cli="):]
            break
    path = os.environ.get("WRENLIX_CLI")
    return path if path and os.path.exists(path) else None


def address(name):
    """The test address of a short account name."""
    return name + "@example.com"


def mutual_config(names, options=None, password=lambda name: "pw-" + name):
    """A test service config with an account for each name (address(name),
    password(name)) that lists every other one as a contact, on its forward
    and allow lists."""
    accounts = []
    for name in names:
        contacts = [{"address": address(other), "name": other.title(), "lists": ["FL", "AL"]}
                    for other in names if other != name]
        accounts.append({"address": address(name), "password": password(name),
                         "name": name.title(), "contacts": contacts})
    return {"accounts": accounts, "options": options or {}}


# ---------------------------------------------------------------------------
# The test service
# ---------------------------------------------------------------------------

class TestServer:
    """Runs tools/testserver/server.py for the lifetime of a `with` block."""

    __test__ = False  # not a unittest case

    def __init__(self, config, verbose=None, startup_timeout=30):
        self.config = config
        self.verbose = (os.environ.get("WRENLIX_TESTSERVER_VERBOSE") == "1"
                        if verbose is None else verbose)
        self.startup_timeout = startup_timeout
        self.process = None
        self.info = {}
        self._dir = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self._dir = tempfile.mkdtemp(prefix="wrenlix-e2e-server-")
        config_path = os.path.join(self._dir, "config.json")
        with open(config_path, "w", encoding="utf-8") as f:
            json.dump(self.config, f)
        command = [sys.executable, SERVER_SCRIPT, "--config", config_path]
        if self.verbose:
            command.append("--verbose")
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        lines = queue.Queue()
        threading.Thread(target=lambda: lines.put(self.process.stdout.readline()),
                         daemon=True).start()
        try:
            line = lines.get(timeout=self.startup_timeout)
        except queue.Empty:
            line = b""
        if not line:
            self.stop()
            raise RuntimeError("test server did not start")
        self.info = json.loads(line.decode("utf-8"))

    def stop(self):
        """Stops the server; raises AssertionError when any of its handlers
        raised (their tracebacks are on standard error), so a test that
        expected a dropped connection cannot pass on a server crash."""
        while _open_streams:
            _open_streams.pop().close()
        status = None
        if self.process is not None:
            try:
                self.process.stdin.close()
            except OSError:
                pass
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.terminate()
                try:
                    self.process.wait(5)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
            status = self.process.returncode
            self.process.stdout.close()
            self.process = None
        if self._dir:
            shutil.rmtree(self._dir, ignore_errors=True)
            self._dir = None
        if status == SERVER_HANDLER_FAILED:
            raise AssertionError("the test server's handlers raised (tracebacks on standard error)")

    @property
    def ns(self):
        return self.info["ns"]

    @property
    def ns2(self):
        return self.info.get("ns2")

    @property
    def sb(self):
        return self.info["sb"]

    @property
    def gateway(self):
        return self.info["gateway"]

    @property
    def passport_url(self):
        return self.info["passport_url"]

    @property
    def ca_file(self):
        return self.info["ca_file"]

    def peer(self, address, password):
        return MsnPeer(self, address, password)

    def switchboards(self, address):
        """(sessions, requests): the switchboard sessions the address is in
        now and the switchboards it asked for so far, as the server records."""
        stream = CommandStream(self.ns)
        try:
            trid = stream.send("SBQ", address)
            answer = stream.expect("SBQ", trid=trid)
            return int(answer[3]), int(answer[4])
        finally:
            stream.close()

    def wait_switchboards(self, address, sessions, timeout=15):
        """Waits until the server has the address in that many switchboard
        sessions (for instance none once it has left its last one)."""
        deadline = time.monotonic() + timeout
        while True:
            now = self.switchboards(address)[0]
            if now == sessions:
                return
            if time.monotonic() > deadline:
                raise AssertionError("%s is in %d switchboard sessions, not %d" % (address, now, sessions))
            time.sleep(0.05)


# ---------------------------------------------------------------------------
# wrenlix-cli driver
# ---------------------------------------------------------------------------

class Cli:
    """Runs wrenlix-cli against a TestServer and collects its JSON events."""

    def __init__(self, binary, account, password, server, data_dir, extra_settings=None,
                 capture_stderr=False, expected_exit=0):
        """With capture_stderr, standard error is collected (stderr_text())
        instead of passed through. `expected_exit` is the status close()
        accepts."""
        self.account = account
        self.expected_exit = expected_exit
        self.exit_status = None
        self._status_taken = False
        self._secret_dir = tempfile.mkdtemp(prefix="wrenlix-e2e-secret-")
        password_file = os.path.join(self._secret_dir, "password")
        fd = os.open(password_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(password)
        settings = {
            "server": "127.0.0.1:%d" % server.ns,
            "passportUrl": server.passport_url,
            "passportCaFile": server.ca_file,
        }
        settings.update(extra_settings or {})
        command = [binary, "--account", account, "--data-dir", data_dir,
                   "--password-file", password_file]
        for key, value in settings.items():
            command += ["--set", "%s=%s" % (key, value)]
        self.command = command
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE if capture_stderr else None)
        self._stderr = bytearray()
        self._stderr_reader = None
        if capture_stderr:
            self._stderr_reader = threading.Thread(target=self._read_stderr, daemon=True)
            self._stderr_reader.start()
        self.all_events = []
        self.raw_lines = []
        self._pending = []
        self._cond = threading.Condition()
        self._eof = False
        self._reader = threading.Thread(target=self._read_loop, daemon=True)
        self._reader.start()

    def _read_loop(self):
        for raw in self.process.stdout:
            self._take_line(raw)
        with self._cond:
            self._eof = True
            self._cond.notify_all()

    def _take_line(self, raw):
        """Files one line of the client's output: an event, or other output."""
        text = raw.decode("utf-8", errors="replace").strip()
        if not text:
            return
        try:
            event = json.loads(text)
        except ValueError:
            event = None
        with self._cond:
            if isinstance(event, dict) and "event" in event:
                self.all_events.append(event)
                self._pending.append(event)
            else:
                self.raw_lines.append(text)
            self._cond.notify_all()

    def _read_stderr(self):
        for raw in self.process.stderr:
            with self._cond:
                self._stderr += raw

    def stderr_text(self):
        """What the client wrote to standard error so far (capture_stderr
        only); all of it once the client has ended."""
        if self._stderr_reader is not None and self.process.poll() is not None:
            # The pipe may still hold the last lines the reader has not taken.
            self._stderr_reader.join(5)
        with self._cond:
            return self._stderr.decode("utf-8", errors="replace")

    def send(self, line):
        self.process.stdin.write((line.rstrip("\n") + "\n").encode("utf-8"))
        self.process.stdin.flush()

    @staticmethod
    def _matches(event, name, filters):
        if event.get("event") != name:
            return False
        for key, wanted in filters.items():
            value = event.get(key)
            if callable(wanted):
                if not wanted(value):
                    return False
            elif value != wanted:
                return False
        return True

    def expect(self, event_name, timeout=10, **filters):
        """The next unconsumed event with this name whose fields equal the
        filters (a filter may also be a predicate). Earlier non-matching
        events stay available to later calls."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for index, event in enumerate(self._pending):
                    if self._matches(event, event_name, filters):
                        del self._pending[index]
                        return event
                remaining = deadline - time.monotonic()
                if remaining <= 0 or self._eof:
                    raise AssertionError(
                        "no %r event matching %r within %ss; unconsumed: %s; other output: %s"
                        % (event_name, filters, timeout, self._pending[-20:], self.raw_lines[-10:]))
                self._cond.wait(remaining)

    def events_of(self, name):
        """Every event of this name received so far, consumed or not."""
        with self._cond:
            return [e for e in self.all_events if e.get("event") == name]

    def wait_exit(self, timeout=10):
        """The exit status, None when the client is still running after
        `timeout`. A status returned here is the test's to judge; close()
        judges any other way the client ends."""
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
        self._status_taken = True
        return status

    def close(self):
        """Ends the client by closing its standard input, as a user ending
        the session would, and cleans up. Raises AssertionError when the
        client had to be killed, or ended with another status than
        `expected_exit` (0: every sanitizer report at exit changes it),
        unless the test took the status itself from wait_exit()."""
        killed = False
        if self.process.poll() is None:
            try:
                self.process.stdin.close()
            except OSError:
                pass
            try:
                self.process.wait(CLOSE_TIMEOUT)
            except subprocess.TimeoutExpired:
                killed = True
                self.process.terminate()
                try:
                    self.process.wait(5)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
        self._reader.join(5)
        if self._stderr_reader is not None:
            self._stderr_reader.join(5)
        readers = [self._reader, self._stderr_reader]
        if not any(r is not None and r.is_alive() for r in readers):
            for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
                if stream is not None:
                    try:
                        stream.close()
                    except OSError:
                        pass
        shutil.rmtree(self._secret_dir, ignore_errors=True)
        self.exit_status = self.process.returncode
        if killed:
            raise AssertionError("%s did not quit within %ss of the end of its input; killed"
                                 % (self.account, CLOSE_TIMEOUT))
        if not self._status_taken and self.exit_status != self.expected_exit:
            raise AssertionError("%s exited with status %s, expected %s"
                                 % (self.account, self.exit_status, self.expected_exit))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# ---------------------------------------------------------------------------
# Scripted peer
# ---------------------------------------------------------------------------

class Command:
    """One received line: `words` (code first), `payload` bytes or None."""

    def __init__(self, words, payload=None):
        self.words = words
        self.payload = payload

    @property
    def name(self):
        return self.words[0] if self.words else ""

    def __getitem__(self, index):
        if isinstance(index, slice):
            return self.words[index]
        return self.words[index] if index < len(self.words) else ""

    def __repr__(self):
        text = " ".join(self.words)
        if self.payload is not None:
            text += " +%d bytes" % len(self.payload)
        return "<%s>" % text


_open_streams = []


class CommandStream:
    """A raw protocol connection with a reader thread. MSG and NOT carry
    payloads whose length is the last word of their line."""

    _trid_lock = threading.Lock()
    _next_trid = 0

    def __init__(self, port, host="127.0.0.1", on_challenge=None):
        self.on_challenge = on_challenge
        self.sock = socket.create_connection((host, port), timeout=10)
        _open_streams.append(self)
        self.sock.settimeout(None)
        self.backlog = []
        self.closed = False
        self._cond = threading.Condition()
        threading.Thread(target=self._read_loop, daemon=True).start()

    @classmethod
    def new_trid(cls):
        with cls._trid_lock:
            cls._next_trid += 1
            return cls._next_trid

    def _read_loop(self):
        buf = bytearray()

        def fill():
            try:
                chunk = self.sock.recv(65536)
            except OSError:
                return False
            buf.extend(chunk)
            return bool(chunk)

        try:
            while True:
                while b"\r\n" not in buf:
                    if not fill():
                        return
                pos = buf.index(b"\r\n")
                words = [w for w in buf[:pos].decode("utf-8", errors="replace").split(" ") if w]
                del buf[:pos + 2]
                payload = None
                if words and words[0] in ("MSG", "NOT") and words[-1].isdigit():
                    length = int(words[-1])
                    while len(buf) < length:
                        if not fill():
                            return
                    payload = bytes(buf[:length])
                    del buf[:length]
                if words and words[0] == "CHL" and self.on_challenge is not None:
                    self.on_challenge(self, Command(words))
                    continue
                with self._cond:
                    self.backlog.append(Command(words, payload))
                    self._cond.notify_all()
        finally:
            with self._cond:
                self.closed = True
                self._cond.notify_all()

    def send_raw(self, data):
        self.sock.sendall(data)

    def send(self, code, *params, payload=None, trid=True):
        """Send a command; returns its transaction id (None without one)."""
        number = self.new_trid() if trid else None
        words = [code] + ([str(number)] if trid else []) + [str(p) for p in params]
        data = (" ".join(words) + "\r\n").encode("utf-8")
        if payload is not None:
            data += payload
        self.sock.sendall(data)
        return number

    def expect(self, code, timeout=10, trid=None, where=None):
        """The next received command named `code` (a name or a tuple of
        names), with transaction id `trid` and satisfying `where` when given;
        others stay in the backlog."""
        codes = (code,) if isinstance(code, str) else tuple(code)
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for index, cmd in enumerate(self.backlog):
                    if cmd.name not in codes:
                        continue
                    if trid is not None and cmd[1] != str(trid):
                        continue
                    if where is not None and not where(cmd):
                        continue
                    del self.backlog[index]
                    return cmd
                remaining = deadline - time.monotonic()
                if remaining <= 0 or self.closed:
                    raise AssertionError("no %s (trid %s) within %ss; backlog: %r; closed: %s"
                                         % (code, trid, timeout, self.backlog[-20:], self.closed))
                self._cond.wait(remaining)

    def reply(self, trid, timeout=10):
        """The next command (of any code) answering `trid`."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for index, cmd in enumerate(self.backlog):
                    if cmd[1] == str(trid):
                        del self.backlog[index]
                        return cmd
                remaining = deadline - time.monotonic()
                if remaining <= 0 or self.closed:
                    raise AssertionError("no reply to %s; backlog: %r" % (trid, self.backlog[-20:]))
                self._cond.wait(remaining)

    def wait_closed(self, timeout=10):
        deadline = time.monotonic() + timeout
        with self._cond:
            while not self.closed:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return False
                self._cond.wait(remaining)
        return True

    def drain(self):
        with self._cond:
            items, self.backlog = self.backlog, []
        return items

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        if self in _open_streams:
            _open_streams.remove(self)


def passport_login(passport_url, ca_file, address, password, challenge):
    """Returns (status, ticket or None) for one Passport1.4 request."""
    url = urllib.parse.urlsplit(passport_url)
    context = ssl.create_default_context(cafile=ca_file)
    conn = http.client.HTTPSConnection(url.hostname, url.port, context=context, timeout=10)
    auth = ("Passport1.4 OrgVerb=GET,OrgURL=http%3A%2F%2Fmessenger%2Emsn%2Ecom,sign-in="
            + urllib.parse.quote(address, safe="") + ",pwd="
            + urllib.parse.quote(password, safe="") + "," + challenge)
    conn.request("GET", url.path, headers={"Authorization": auth})
    response = conn.getresponse()
    response.read()
    info = response.getheader("Authentication-Info") or ""
    conn.close()
    ticket = None
    if "from-PP='" in info:
        ticket = info.split("from-PP='", 1)[1].split("'", 1)[0]
    return response.status, ticket


def answer_challenge(stream, chl, product_id="msmsgs@msnmsgr.com", key="Q1P7W2E4J9R8U3S5"):
    """Answers a CHL the way the official client does (QRY with an MD5 payload)."""
    answer = hashlib.md5((chl[2] + key).encode("utf-8")).hexdigest().encode("ascii")
    stream.send("QRY", product_id, "32", payload=answer)


def text_message(text, font="Arial", colour="0"):
    header = ("MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
              "X-MMS-IM-Format: FN=%s; EF=; CO=%s; CS=0; PF=22\r\n\r\n"
              % (urllib.parse.quote(font), colour))
    return header.encode("utf-8") + text.encode("utf-8")


def typing_message(address):
    return ("MIME-Version: 1.0\r\nContent-Type: text/x-msmsgscontrol\r\nTypingUser: %s\r\n\r\n\r\n"
            % address).encode("utf-8")


def message_text(payload):
    """The body of a MIME payload as text."""
    head, _, body = payload.partition(b"\r\n\r\n")
    return body.decode("utf-8", errors="replace")


class MsnPeer:
    """A contact played by the test: signs in over raw TCP and can chat."""

    def __init__(self, server, address, password):
        self.server = server
        self.address = address
        self.password = password
        self.ns = None
        self.list_lines = []
        self.sync = None

    def sign_in(self, status="NLN", sync_version="0 0", port=None):
        ns = CommandStream(port or self.server.ns, on_challenge=answer_challenge)
        trid = ns.send("VER", "MSNP10", "CVR0")
        ns.expect("VER", trid=trid)
        trid = ns.send("CVR", "0x0409", "winnt", "5.1", "i386", "MSNMSGR", "6.2.0208",
                       "MSMSGS", self.address)
        ns.expect("CVR", trid=trid)
        trid = ns.send("USR", "TWN", "I", self.address)
        reply = ns.reply(trid)
        if reply.name == "XFR":
            ns.close()
            return self.sign_in(status, sync_version, int(reply[3].rsplit(":", 1)[1]))
        status_code, ticket = passport_login(self.server.passport_url, self.server.ca_file,
                                             self.address, self.password, reply[4])
        if ticket is None:
            ns.close()
            raise AssertionError("passport refused %s (%s)" % (self.address, status_code))
        trid = ns.send("USR", "TWN", "S", ticket)
        ns.expect("USR", trid=trid)
        ns.expect("MSG")  # profile
        self.ns = ns
        trid = ns.send("SYN", *sync_version.split(" "))
        self.sync = ns.expect("SYN", trid=trid)
        expected = int(self.sync[4] or 0) + int(self.sync[5] or 0)
        self.list_lines = []
        while len(self.list_lines) < expected:
            self.list_lines.append(self._next_list_line())
        if status:
            trid = ns.send("CHG", status, "268435456")
            ns.expect("CHG", trid=trid)
        return self

    def _next_list_line(self):
        return self.ns.expect(("LSG", "LST"))

    def set_status(self, status):
        trid = self.ns.send("CHG", status, "268435456")
        return self.ns.expect("CHG", trid=trid)

    def set_name(self, name):
        trid = self.ns.send("PRP", "MFN", urllib.parse.quote(name, safe=""))
        return self.ns.reply(trid)

    def start_chat(self, *addresses, timeout=10):
        """Asks for a switchboard and invites the addresses; waits for each JOI."""
        trid = self.ns.send("XFR", "SB")
        grant = self.ns.reply(trid)
        if grant.name != "XFR":
            raise AssertionError("no switchboard: %r" % grant)
        sb = Switchboard(self, int(grant[3].rsplit(":", 1)[1]))
        sb.login(grant[5])
        for address in addresses:
            sb.invite(address)
        for address in addresses:
            sb.stream.expect("JOI", timeout=timeout, where=lambda c, a=address: c[1] == a)
        return sb

    def answer_ring(self, timeout=10):
        """Waits for an RNG and joins that switchboard."""
        rng = self.ns.expect("RNG", timeout=timeout)
        sb = Switchboard(self, int(rng[2].rsplit(":", 1)[1]))
        sb.answer(rng[4], rng[1])
        return sb, rng

    def sign_out(self):
        if self.ns is not None:
            try:
                self.ns.send("OUT", trid=False)
            except OSError:
                pass
            self.ns.close()
            self.ns = None


class Switchboard:
    def __init__(self, peer, port):
        self.peer = peer
        self.stream = CommandStream(port)
        self.roster = []

    def login(self, cookie):
        trid = self.stream.send("USR", self.peer.address, cookie)
        reply = self.stream.reply(trid)
        if reply.name != "USR":
            raise AssertionError("switchboard refused: %r" % reply)

    def answer(self, cookie, session_id):
        trid = self.stream.send("ANS", self.peer.address, cookie, session_id)
        while True:
            cmd = self.stream.reply(trid)
            if cmd.name == "IRO":
                self.roster.append(cmd[4])
            elif cmd.name == "ANS":
                return
            else:
                raise AssertionError("answer refused: %r" % cmd)

    def invite(self, address):
        trid = self.stream.send("CAL", address)
        return self.stream.reply(trid)

    def send_payload(self, payload, mode="A"):
        return self.stream.send("MSG", mode, str(len(payload)), payload=payload)

    def send_text(self, text, mode="A"):
        return self.send_payload(text_message(text), mode)

    def expect_text(self, timeout=10):
        """(sender, text) of the next chat text message."""
        while True:
            cmd = self.stream.expect("MSG", timeout=timeout)
            if b"Content-Type: text/plain" in cmd.payload:
                return cmd[1], message_text(cmd.payload)

    def close(self):
        try:
            self.stream.send("OUT", trid=False)
        except OSError:
            pass
        self.stream.close()
