"""End-to-end conversations: wrenlix-cli clients (and a scripted contact)
chatting through the local test service's switchboards."""

import json
import os
import re
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (Cli, TestServer, address, cli_binary, message_text, mutual_config,  # noqa: E402
                     text_message, typing_message)
from signin_support import CliTestCase  # noqa: E402

cli_binary()  # takes a "--cli PATH" argument out of argv before unittest sees it
NAMES = ["alice", "bob", "carol", "dave", "erin", "peer", "frank"]


STAMP = r"\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]"


class ConversationCase(CliTestCase):
    server_options = None

    def setUp(self):
        super().setUp()
        self.server = TestServer(mutual_config(NAMES, self.server_options))
        self.server.start()
        self.addCleanup(self.server.stop)
        self.folders = {}

    def start(self, name, keep_history=False, settings=None):
        folder = tempfile.mkdtemp(prefix="wrenlix-e2e-%s-" % name)
        self.addCleanup(shutil.rmtree, folder, True)
        self.folders[name] = folder
        if keep_history:
            account_folder = os.path.join(folder, address(name))
            os.makedirs(account_folder, mode=0o700)
            with open(os.path.join(account_folder, "settings"), "w", encoding="utf-8") as f:
                f.write("keepHistory=1\n")
        cli = Cli(self.binary, address(name), "pw-" + name, self.server, folder, settings)
        self.addCleanup(cli.close)
        cli.expect("contact_list", timeout=30)
        return cli

    def wait_online(self, cli, *names):
        """Until the client has seen every named contact online."""
        for name in names:
            cli.expect("contact", timeout=20, address=address(name),
                       status=lambda s: s not in (None, "", "FLN", "OFF"))

    def log_of(self, owner, partner):
        path = os.path.join(self.folders[owner], address(owner), "logs", address(partner) + ".log")
        with open(path, "rb") as f:
            return f.read().decode("utf-8")


class ChatBetweenClients(ConversationCase):
    def test_calling_answering_inviting_and_leaving(self):
        alice = self.start("alice", keep_history=True)
        bob = self.start("bob", keep_history=True)
        carol = self.start("carol")
        self.wait_online(alice, "bob", "carol")

        # Two lines before any switchboard exists: one conversation, both
        # lines in order, the first spanning two lines.
        alice.send("msg bob@example.com first\\nline")
        alice.send("msg bob@example.com second \\\\ backslash")
        opened = alice.expect("conversation", change="opened")
        self.assertEqual(opened["conv"], 1)
        self.assertEqual(opened["participants"], [address("bob")])
        first = bob.expect("message", timeout=20)
        second = bob.expect("message")
        self.assertEqual((first["from"], first["text"]), (address("alice"), "first\nline"))
        self.assertEqual(second["text"], "second \\ backslash")
        bob_conv = first["conv"]
        bob.expect("conversation", change="ready", conv=bob_conv)

        # The callee answers on the switchboard it joined.
        bob.send("say %d reply from bob" % bob_conv)
        reply = alice.expect("message", text="reply from bob")
        self.assertEqual((reply["conv"], reply["from"]), (1, address("bob")))
        self.assertEqual(alice.events_of("conversation")[-1]["change"], "joined",
                         "the caller's switchboard stays the only one")

        # Typing goes out as a control message, never as text.
        alice.send("typing 1")
        bob.expect("typing", **{"from": address("alice")})

        # A third participant hears later lines from both.
        alice.send("invite 1 carol@example.com")
        alice.expect("conversation", change="joined", address=address("carol"))
        ready = carol.expect("conversation", change="ready", timeout=20)
        self.assertEqual(sorted(ready["participants"]), [address("alice"), address("bob")])
        bob.expect("conversation", change="joined", address=address("carol"))
        alice.send("say 1 hello all")
        bob.send("say %d bob to all" % bob_conv)
        for cli, sender, text in ((carol, "alice", "hello all"), (bob, "alice", "hello all"),
                                  (carol, "bob", "bob to all"), (alice, "bob", "bob to all")):
            got = cli.expect("message", text=text, timeout=15)
            self.assertEqual(got["from"], address(sender))

        # Carol leaves: alice and bob see her go. Bob leaves: alice keeps
        # the conversation with him, and her next line calls him anew.
        carol.send("close %d" % ready["conv"])
        alice.expect("conversation", change="left", address=address("carol"))
        bob.send("close %d" % bob_conv)
        # Alice has seen him go once she has left the switchboard too.
        self.server.wait_switchboards(address("alice"), 0)
        self.assertEqual(self.server.switchboards(address("bob"))[0], 0)
        alice.send("say 1 after you left")
        again = bob.expect("message", text="after you left", timeout=20)
        self.assertNotEqual(again["conv"], bob_conv, "a new switchboard, a new conversation for bob")
        self.assertEqual(self.server.switchboards(address("alice"))[1], 2, "alice asked for two switchboards")
        bob.expect("conversation", change="ready", conv=again["conv"])
        self.assertFalse(alice.events_of("message_failed"))

        # Both histories: CR LF line ends, continuation lines unprefixed,
        # received lines under the sender's label, own lines once acknowledged
        # (a client quits only once each of its lines is settled).
        self.quit(alice)
        self.quit(bob)
        alice_log = self.log_of("alice", "bob")
        self.assertRegex(alice_log, "^" + STAMP + "[^\r\n:]*:first\r\nline\r\n" + STAMP)
        self.assertRegex(alice_log, STAMP + "Bob:reply from bob\r\n")
        self.assertRegex(alice_log, STAMP + "[^\r\n:]*:after you left\r\n")
        self.assertNotIn("\n", alice_log.replace("\r\n", ""))
        bob_log = self.log_of("bob", "alice")
        self.assertRegex(bob_log, "^" + STAMP + "Alice:first\r\nline\r\n" + STAMP + "Alice:second \\\\ backslash\r\n")
        self.assertRegex(bob_log, STAMP + "[^\r\n:]*:reply from bob\r\n")
        self.assertRegex(bob_log, STAMP + "Alice:hello all\r\n")
        self.assertNotIn("\n", bob_log.replace("\r\n", ""))


class ChatWithScriptedContact(ConversationCase):
    def test_nudges_both_ways(self):
        alice = self.start("alice")
        bob = self.start("bob")
        self.wait_online(alice, "bob")
        alice.send("msg bob@example.com hello")
        alice.expect("conversation", change="opened", conv=1)
        bob_conv = bob.expect("message", text="hello", timeout=20)["conv"]
        alice.send("nudge 1")
        self.assertEqual(bob.expect("nudge", timeout=15),
                         {"event": "nudge", "conv": bob_conv, "address": address("alice")})
        bob.send("nudge %d" % bob_conv)
        self.assertEqual(alice.expect("nudge", timeout=15), {"event": "nudge", "conv": 1, "address": address("bob")})
        self.assertEqual(alice.events_of("message"), [], "a nudge is never chat text")

    def test_one_request_for_queued_lines_and_a_new_one_after_the_contact_leaves(self):
        self.run_scenario(self.start("alice"))

    def run_scenario(self, alice):
        peer = self.server.peer(address("peer"), "pw-peer").sign_in()
        self.wait_online(alice, "peer")

        alice.send("msg peer@example.com one")
        alice.send("msg peer@example.com two")
        sb, rng = peer.answer_ring(timeout=20)
        self.assertEqual(rng[5], address("alice"))
        self.assertEqual(sb.expect_text(), (address("alice"), "one"))
        self.assertEqual(sb.expect_text(), (address("alice"), "two"))

        sb.send_payload(typing_message(address("peer")), mode="U")
        alice.expect("typing", **{"from": address("peer")})
        sb.send_payload(text_message("back at you", font="Comic Sans", colour="0080ff"))
        got = alice.expect("message", text="back at you")
        self.assertEqual((got["conv"], got["font"], got["color"]), (1, "Comic Sans", "#ff8000"))
        self.assertEqual([e["text"] for e in alice.events_of("message")], ["back at you"],
                         "typing is never shown as text")

        alice.send("typing 1")
        cmd = sb.stream.expect("MSG")
        self.assertEqual(cmd[1], address("alice"))
        self.assertIn(b"Content-Type: text/x-msmsgscontrol", cmd.payload)
        self.assertIn(("TypingUser: %s\r\n" % address("alice")).encode(), cmd.payload)

        # Exactly one switchboard was asked for: no second invitation came
        # before alice's later presence change reached the contact's
        # notification connection.
        alice.send("status BSY")
        alice.expect("own_status", status="BSY")
        peer.ns.expect("NLN", where=lambda c: c[1] == "BSY" and c[2] == address("alice"))
        self.assertEqual([c for c in peer.ns.drain() if c.name == "RNG"], [])

        # The contact leaves; the conversation stays and the next line
        # rings the contact on a new switchboard.
        sb.close()
        # Alice has seen the contact go once she has left the switchboard too.
        self.server.wait_switchboards(address("alice"), 0)
        alice.send("say 1 still there?")
        sb2, _ = peer.answer_ring(timeout=20)
        self.assertEqual(sb2.expect_text(), (address("alice"), "still there?"))
        self.assertEqual(self.server.switchboards(address("alice"))[1], 2, "alice asked for two switchboards")
        self.assertFalse(alice.events_of("message_failed"))
        peer.sign_out()


class ChatWithScriptedContactThroughTheGateway(ConversationCase):
    # A gateway session its client stopped polling (every 2 s at most while
    # it lives) ends soon, so the server sees the client leave a switchboard.
    server_options = {"gateway_idle_timeout": 6}

    def test_the_same_through_the_http_gateway(self):
        gateway = {"connection": "1", "gatewayServer": "127.0.0.1:%d" % self.server.gateway}
        ChatWithScriptedContact.run_scenario(self, self.start("alice", settings=gateway))


class FailedMessages(ConversationCase):
    server_options = {"nak_accounts": [address("dave")], "drop_messages_from": [address("erin")]}
    # Seconds between a failing line and its marker: four sweeps.
    MARKER_SPACING = 8

    def test_refused_and_unanswered_lines_are_reported_once(self):
        dave = self.start("dave")
        erin = self.start("erin")
        peer = self.server.peer(address("peer"), "pw-peer").sign_in()
        self.wait_online(dave, "peer")
        self.wait_online(erin, "peer")

        dave.send("msg peer@example.com refused line")
        sb_dave, _ = peer.answer_ring(timeout=20)
        failed = dave.expect("message_failed", timeout=20)
        self.assertEqual((failed["conv"], failed["text"]), (1, "refused line"))

        erin.send("msg peer@example.com lost line")
        sb_erin, _ = peer.answer_ring(timeout=20)
        # A contact who is not signed in never joins; that line fails too.
        erin.send("msg frank@example.com nobody home")
        # Markers: lines that fail the same ways, sent well after the ones
        # above, so a sweep reports them only after the sweeps that reported
        # those; by then those sweeps have passed over every failed line
        # again several times.
        time.sleep(self.MARKER_SPACING)
        erin.send("say 1 marker line")
        dave.send("msg frank@example.com marker line")
        lost = erin.expect("message_failed", text="lost line", timeout=90)
        self.assertEqual(lost["conv"], 1)
        erin.expect("message_failed", text="nobody home", timeout=30)
        for cli in (dave, erin):
            cli.expect("message_failed", text="marker line", timeout=90)
        self.assertEqual([e["text"] for e in dave.events_of("message_failed")],
                         ["refused line", "marker line"])
        self.assertEqual([e["text"] for e in erin.events_of("message_failed")],
                         ["lost line", "nobody home", "marker line"])
        peer.sign_out()

    def test_input_ending_right_after_a_line_still_delivers_it(self):
        alice = self.start("alice")
        bob = self.start("bob")
        self.wait_online(alice, "bob")

        alice.send("msg bob@example.com last words")
        alice.process.stdin.close()
        got = bob.expect("message", timeout=30)
        self.assertEqual((got["from"], got["text"]), (address("alice"), "last words"))
        self.assertEqual(alice.wait_exit(30), 0)
        self.assertEqual(alice.events_of("message_failed"), [])



class ACrowdJoins(ConversationCase):
    # 3,000 made-up members join the conversation one by one.
    server_options = {"crowd_joins": 3000}

    def test_each_join_is_one_short_line(self):
        alice = self.start("alice")
        self.start("bob")
        self.wait_online(alice, "bob")
        alice.send("msg bob@example.com hello crowd")
        alice.expect("conversation", timeout=60, change="joined", address="crowd2999@example.com")
        size = sum(len(json.dumps(e)) + 1 for e in alice.events_of("conversation"))
        print("3000 joins: %d bytes of conversation events" % size, file=sys.stderr)
        # Listing every member in every join line took over 100 MB.
        self.assertLess(size, 2 * 1024 * 1024)


if __name__ == "__main__":
    unittest.main()
