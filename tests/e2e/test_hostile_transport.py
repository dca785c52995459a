"""The transport layer against hostile servers (issue 15, points 1-4 and 14),
with wrenlix-cli signed in to a scripted notification server (the Passport
ticket comes from the test service) or tunnelled through a proxy in front
of the test service's gateway:

  flood:        a switchboard pours 60 KB chat messages in; the client's
                memory stays bounded (reading waits for the owner thread).
  stalled:      a switchboard stops reading while it sends requests that
                the client answers; the client is never stuck: quit ends at
                once, and the connection ends by itself.
  ring burst:   2,000 RNG invitations open at most the caps of switchboard
                connections and the client survives.
  gateway:      a poll response cut short or over 4 MiB ends the session as
                broken; the bytes after it are never read as commands.
  challenge:    a challenge with bytes that are not UTF-8 (F4 B1 B1 B1)
                signs in.

The figures (peak memory, times) are printed.
"""

import os
import shutil
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Cli, TestServer, cli_binary  # noqa: E402
from signin_support import CliTestCase  # noqa: E402
from hostile import (HostileGateway, HostileNotification, HostileSwitchboard,  # noqa: E402
                     SPOOF_NAME, answer_invitation, chat_payload, open_descriptors, p2p_bye,
                     peak_rss_kib, thread_count)

cli_binary()  # takes a "--cli PATH" argument out of argv before unittest sees it
ALICE = "alice@example.com"
MALLORY = "mallory@example.com"


def config():
    return {"accounts": [
        {"address": ALICE, "password": "pw-alice", "name": "Alice",
         "contacts": [{"address": "bob@example.com", "name": "Bob", "lists": ["FL", "AL"]}]},
        {"address": "bob@example.com", "password": "pw-bob", "name": "Bob",
         "contacts": [{"address": ALICE, "name": "Alice", "lists": ["FL", "AL"]}]},
    ], "options": {}}


def report(text):
    print("\n  [figure] " + text, file=sys.stderr, flush=True)


class CountingCli(Cli):
    """Keeps no message texts (a flood would fill the test's own memory):
    "message" events are only counted, and read slowly, as a busy display
    would, so the client's owner thread falls behind its network reading."""

    READ_DELAY = 0.003

    def __init__(self, *args, **kwargs):
        self.messages = 0
        super().__init__(*args, **kwargs)

    def _take_line(self, raw):
        if not raw.startswith(b'{"event":"message"'):
            super()._take_line(raw)
            return
        time.sleep(self.READ_DELAY)
        with self._cond:
            self.messages += 1
            self._cond.notify_all()

    def wait_messages(self, count, timeout):
        deadline = time.monotonic() + timeout
        with self._cond:
            while self.messages < count and not self._eof:
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self._cond.wait(left)
            return self.messages


class HostileCase(CliTestCase):
    def setUp(self):
        super().setUp()
        self.server = TestServer(config())
        self.server.start()
        self.addCleanup(self.server.stop)

    def folder(self):
        path = tempfile.mkdtemp(prefix="wrenlix-e2e-hostile-")
        self.addCleanup(shutil.rmtree, path, True)
        return path

    def launch(self, ns, cli_class=Cli, settings=None):
        settings = dict(settings or {}, server="127.0.0.1:%d" % ns.port, directTransfers="0")
        cli = cli_class(self.binary, ALICE, "pw-alice", self.server, self.folder(), settings,
                        capture_stderr=True)
        self.addCleanup(cli.close)
        cli.expect("signed_in", timeout=30)
        cli.expect("contact_list", timeout=30)
        return cli

    def hostile_ns(self, **kwargs):
        ns = HostileNotification(self.server.ns, **kwargs)
        self.addCleanup(ns.close)
        return ns

    def hostile_sb(self, script=None, receive_buffer=None):
        sb = HostileSwitchboard(script, receive_buffer)
        self.addCleanup(sb.close)
        return sb

    def quit_and_time(self, cli, limit):
        start = time.monotonic()
        cli.send("quit")
        status = cli.wait_exit(limit)
        seconds = time.monotonic() - start
        if status is None:
            cli.process.kill()
        return status, seconds


class MessageFlood(HostileCase):
    MESSAGES = 1000  # 60 MB in all; before the bound, memory grew by about 5 times that
    TEXT_BYTES = 60 * 1024

    def test_memory_stays_bounded_under_a_flood_of_large_messages(self):
        # In an AddressSanitizer build, freed memory is held back for a while
        # (256 MB by default), which would swamp the figure; kept small here.
        # Other builds ignore the variable.
        saved = os.environ.get("ASAN_OPTIONS")

        def restore():
            if saved is None:
                os.environ.pop("ASAN_OPTIONS", None)
            else:
                os.environ["ASAN_OPTIONS"] = saved

        self.addCleanup(restore)
        os.environ["ASAN_OPTIONS"] = ((saved + ":") if saved else "") + "quarantine_size_mb=8"
        flood_done = threading.Event()

        def flood(conn):
            answer_invitation(conn, MALLORY)
            payload = chat_payload(b"m" * self.TEXT_BYTES)
            line = b"MSG %s Mallory %d\r\n" % (MALLORY.encode(), len(payload))
            for _ in range(self.MESSAGES):
                conn.send(line + payload)
            flood_done.set()

        ns = self.hostile_ns()
        sb = self.hostile_sb(flood)
        cli = self.launch(ns, CountingCli)
        ns.ring(MALLORY, sb.port, "1")
        start = time.monotonic()
        got = cli.wait_messages(self.MESSAGES, timeout=300)
        seconds = time.monotonic() - start
        peak = peak_rss_kib(cli.process.pid)
        self.assertEqual(got, self.MESSAGES)
        self.assertTrue(flood_done.is_set())
        report("flood of %d x %d KB messages: all shown in %.1f s, peak RSS of wrenlix-cli %.1f MB"
               % (self.MESSAGES, self.TEXT_BYTES // 1024, seconds, peak / 1024.0))
        self.assertLess(peak, 100 * 1024, "peak RSS %d KiB" % peak)
        status, _ = self.quit_and_time(cli, 30)
        self.assertEqual(status, 0)


class StalledSwitchboard(HostileCase):
    def stalling_switchboard(self, requests):
        """A switchboard that sends `requests` requests the client answers (a
        P2P acknowledgement each) and never reads a byte of the answers.
        Returns (switchboard, events): "refused" is set once the client
        hung up while they were going out."""
        events = {"refused": threading.Event()}

        def stall(conn):
            me = answer_invitation(conn, MALLORY)
            try:
                for i in range(requests):
                    payload = p2p_bye(me, MALLORY, i + 1)
                    conn.send(b"MSG %s Mallory %d\r\n%s" % (MALLORY.encode(), len(payload), payload))
            except OSError:
                events["refused"].set()

        # A small receive window: what the client writes piles up at once.
        return self.hostile_sb(stall, receive_buffer=self.RECEIVE_BUFFER), events

    REQUESTS = 40000  # their answers: several MB, far more than the socket buffers hold
    RECEIVE_BUFFER = 4096
    # Unread answers that show the switchboard's small window is full.
    STALLED_BYTES = RECEIVE_BUFFER // 2

    def test_quit_is_never_held_up_by_a_switchboard_that_takes_nothing(self):
        sb, _ = self.stalling_switchboard(self.REQUESTS)
        ns = self.hostile_ns()
        cli = self.launch(ns)
        ns.ring(MALLORY, sb.port, "1")
        # Quit once the client's answers have filled the switchboard's
        # receive window: from then on they pile up on the client's side.
        deadline = time.monotonic() + 60
        while sb.unread_bytes() < self.STALLED_BYTES and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertGreaterEqual(sb.unread_bytes(), self.STALLED_BYTES, "the client never answered")
        status, seconds = self.quit_and_time(cli, 90)
        report("quit under a switchboard that stopped reading: ended in %.2f s (status %s)"
               % (seconds, status))
        self.assertEqual(status, 0)
        self.assertLess(seconds, 60)

    def test_the_connection_ends_when_the_peer_takes_nothing(self):
        sb, events = self.stalling_switchboard(self.REQUESTS)
        ns = self.hostile_ns()
        cli = self.launch(ns)
        start = time.monotonic()
        ns.ring(MALLORY, sb.port, "1")
        # The client's send queue overflows (or nothing is taken for 30 s):
        # it hangs up, and the switchboard's flood fails.
        self.assertTrue(events["refused"].wait(90), "the client kept the stalled connection")
        report("switchboard that takes nothing: the client ended the connection %.1f s after "
               "the invitation" % (time.monotonic() - start))
        self.assertIsNone(cli.process.poll(), "the client itself keeps running")
        status, _ = self.quit_and_time(cli, 30)
        self.assertEqual(status, 0)


class RingBurst(HostileCase):
    RINGS = 2000
    UNANSWERED_CAP = 20   # invitations whose switchboard has not let the client in
    CONNECTION_CAP = 40   # switchboard connections in all

    def burst(self, ns, sb, cli, first):
        """RINGS invitations from new callers, then a name change the client
        handles after all of them (notifications are handled in order): on
        return it has decided on every invitation."""
        for i in range(first, first + self.RINGS):
            ns.ring("caller%d@example.com" % i, sb.port, str(1000 + i), "cookie%d" % i)
        marker = "Marker%d" % first
        ns.conn.send_line("PRP 0 MFN %s" % marker)
        cli.expect("own_name", timeout=120, name=marker)

    def finish(self, cli, sb):
        self.assertIsNone(cli.process.poll(), "the client died")
        pid = cli.process.pid
        figures = (sb.accepted(), open_descriptors(pid), thread_count(pid))
        status, seconds = self.quit_and_time(cli, 30)
        self.assertEqual(status, 0)
        return figures, seconds

    def report_burst(self, name, rings, figures, seconds, cap):
        accepted, descriptors, threads = figures
        report("%d RNG lines, %s: %d switchboard connections opened (cap %d), "
               "%s descriptors, %s threads; quit in %.2f s"
               % (rings, name, accepted, cap, descriptors, threads, seconds))

    def test_a_burst_of_invitations_to_a_silent_switchboard_opens_the_unanswered_cap(self):
        ns = self.hostile_ns()
        sb = self.hostile_sb(None)
        cli = self.launch(ns)
        self.burst(ns, sb, cli, 0)
        self.assertEqual(sb.wait_accepted(self.UNANSWERED_CAP), self.UNANSWERED_CAP)
        figures, seconds = self.finish(cli, sb)
        self.report_burst("silent switchboard", self.RINGS, figures, seconds, self.UNANSWERED_CAP)
        self.assertEqual(figures[0], self.UNANSWERED_CAP)

    def test_a_burst_of_invitations_to_an_answering_switchboard_opens_the_connection_cap(self):
        let_in = threading.Event()

        def answer_and_hold(conn):
            let_in.wait(120)
            answer_invitation(conn, "x@example.com")
            while conn.read_command() is not None:
                pass

        ns = self.hostile_ns()
        sb = self.hostile_sb(answer_and_hold)
        cli = self.launch(ns)
        # Nobody is let in yet: the unanswered cap holds the first burst.
        self.burst(ns, sb, cli, 0)
        self.assertEqual(sb.wait_accepted(self.UNANSWERED_CAP), self.UNANSWERED_CAP)
        let_in.set()
        for _ in range(self.UNANSWERED_CAP):
            cli.expect("conversation", timeout=30, change="ready")
        # Twenty more fit under the connection cap; then nothing more does.
        self.burst(ns, sb, cli, self.RINGS)
        self.assertEqual(sb.wait_accepted(self.CONNECTION_CAP), self.CONNECTION_CAP)
        for _ in range(self.CONNECTION_CAP - self.UNANSWERED_CAP):
            cli.expect("conversation", timeout=30, change="ready")
        self.burst(ns, sb, cli, 2 * self.RINGS)
        figures, seconds = self.finish(cli, sb)
        self.report_burst("answering switchboard", 3 * self.RINGS, figures, seconds, self.CONNECTION_CAP)
        self.assertEqual(figures[0], self.CONNECTION_CAP)


class BrokenGatewayResponses(HostileCase):
    def test_a_cut_or_oversized_response_ends_the_session_as_broken(self):
        for mode in ("cut", "oversize"):
            with self.subTest(mode):
                gateway = HostileGateway(self.server.gateway, "bob@example.com")
                self.addCleanup(gateway.close)
                settings = {"connection": "1", "gatewayServer": "127.0.0.1:%d" % gateway.port,
                            "server": "127.0.0.1:1"}
                cli = Cli(self.binary, ALICE, "pw-alice", self.server, self.folder(), settings,
                          capture_stderr=True)
                self.addCleanup(cli.close)
                cli.expect("signed_in", timeout=40)
                cli.expect("contact_list", timeout=40)
                gateway.arm(mode)
                self.assertTrue(gateway.broken_sent.wait(20))
                state = cli.expect("state", timeout=30, state=lambda s: s not in (0, 1, 2))
                self.assertEqual((state["state"], state["text"]), (5, "The connection was lost."))
                self.assertEqual(cli.wait_exit(15), 4)
                # The bytes after the lost ones were never read as commands.
                spoofed = [e for e in cli.events_of("contact")
                           if e.get("name") == urllib.parse.unquote(SPOOF_NAME)]
                self.assertEqual(spoofed, [])
                report("gateway response %s: session ended as broken (state 5), no spoofed presence"
                       % mode)


class MalformedChallenge(HostileCase):
    def test_a_challenge_that_is_not_utf8_signs_in(self):
        ns = self.hostile_ns(challenge=b"\xf4\xb1\xb1\xb1")
        cli = self.launch(ns)
        words, payload = ns.wait_for("QRY")
        # The answer is the one for the challenge as decoded with U+FFFD for
        # each malformed part (as Python's decoder does on the server side).
        self.assertEqual(payload, ns.expected_answer())
        cli.send("status BSY")
        cli.expect("own_status", timeout=10, status="BSY")
        status, _ = self.quit_and_time(cli, 20)
        self.assertEqual(status, 0)
        errors = cli.stderr_text()
        self.assertNotIn("assert", errors.lower())


if __name__ == "__main__":
    unittest.main()
