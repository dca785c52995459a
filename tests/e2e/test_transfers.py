"""End-to-end file transfers: two wrenlix-cli clients (and a scripted
contact speaking raw P2P) through the local test service, over a direct
connection or through the switchboard."""

import base64
import os
import random
import shutil
import socket
import struct
import sys
import tempfile
import threading
import time
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Cli, TestServer, address, cli_binary, mutual_config  # noqa: E402
from signin_support import CliTestCase  # noqa: E402

cli_binary()  # takes a "--cli PATH" argument out of argv before unittest sees it
NAMES = ["alice", "bob", "carol", "peer"]


def reserve_port():
    """A listening socket on a free port: while it lives, nobody else can
    listen there."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind(("0.0.0.0", 0))
    sock.listen(1)
    return sock


def free_port():
    sock = reserve_port()
    port = sock.getsockname()[1]
    sock.close()
    return port


# ---------------------------------------------------------------------------
# Raw P2P for the scripted contact
# ---------------------------------------------------------------------------

HEADER = struct.Struct("<IIQQIIIIQ")
FILE_EUF_GUID = "{5D3E02AB-6190-11D3-BBBB-00C04F795683}"


def p2p_payload(dest, header, data=b""):
    mime = ("MIME-Version: 1.0\r\nContent-Type: application/x-msnmsgrp2p\r\nP2P-Dest: %s\r\n\r\n"
            % dest).encode("ascii")
    return mime + HEADER.pack(*header) + data + b"\0\0\0\0"


def slp_message(start, to, sender, call_id, content_type, fields, cseq=0):
    body = "".join("%s: %s\r\n" % (k, v) for k, v in fields).encode("utf-8") + b"\r\n\0"
    head = ("%s\r\nTo: <msnmsgr:%s>\r\nFrom: <msnmsgr:%s>\r\nVia: MSNSLP/1.0/TLP ;branch={%s}\r\n"
            "CSeq: %d\r\nCall-ID: %s\r\nMax-Forwards: 0\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n"
            % (start, to, sender, str(uuid.uuid4()).upper(), cseq, call_id, content_type, len(body)))
    return head.encode("utf-8") + body


def file_context(name, size):
    record = bytearray(590)
    struct.pack_into("<IIQI", record, 0, 574, 2, size, 1)
    encoded = name.encode("utf-16-le")[:570]
    record[20:20 + len(encoded)] = encoded
    return base64.b64encode(bytes(record)).decode("ascii")


def parse_p2p(payload):
    """(header tuple, data, slp fields dict, start line) of a relayed MSG payload."""
    body = payload.split(b"\r\n\r\n", 1)[1]
    header = HEADER.unpack_from(body, 0)
    data = body[48:48 + header[4]]
    fields, start = {}, ""
    if header[5] == 0 and data:
        text = data.decode("utf-8", "replace")
        start = text.split("\r\n", 1)[0]
        for line in text.replace("\0", "").split("\r\n"):
            if ": " in line:
                key, value = line.split(": ", 1)
                fields.setdefault(key, value)
    return header, data, fields, start


class ScriptedSender:
    """The contact "peer" offering files to a wrenlix client over raw P2P."""

    def __init__(self, server, to):
        from harness import MsnPeer
        self.me = address("peer")
        self.to = to
        self.peer = MsnPeer(server, self.me, "pw-peer").sign_in()
        self.sb = self.peer.start_chat(to)

    def close(self):
        self.sb.close()
        self.peer.sign_out()

    def send_slp(self, start, content_type, fields, call_id, session_id=0):
        data = slp_message(start, self.to, self.me, call_id, content_type, fields)
        header = (session_id, random.randint(1, 32767), 0, len(data), len(data), 0,
                  random.randint(1, 32767), 0, 0)
        self.sb.send_payload(p2p_payload(self.to, header, data), mode="D")

    def offer(self, name, size, session_id):
        call_id = "{%s}" % str(uuid.uuid4()).upper()
        self.send_slp("INVITE MSNMSGR:%s MSNSLP/1.0" % self.to, "application/x-msnmsgr-sessionreqbody",
                      [("EUF-GUID", FILE_EUF_GUID), ("AppID", "2"), ("SessionID", str(session_id)),
                       ("SChannelState", "0"), ("Capabilities-Flags", "1"),
                       ("Context", file_context(name, size))], call_id)
        return call_id

    def expect_slp(self, start_prefix, timeout=15):
        """Fields of the next MSNSLP message whose start line begins so."""
        deadline = time.monotonic() + timeout
        while True:
            cmd = self.sb.stream.expect("MSG", timeout=max(0.1, deadline - time.monotonic()))
            if b"application/x-msnmsgrp2p" not in cmd.payload:
                continue
            header, _, fields, start = parse_p2p(cmd.payload)
            if header[5] == 0 and start.startswith(start_prefix):
                return fields

    def send_data(self, session_id, content):
        identifier = random.randint(1, 32767)
        offset = 0
        while True:
            chunk = content[offset:offset + 1352]
            header = (session_id, identifier, offset, len(content), len(chunk), 0x1000030, 0, 0, 0)
            self.sb.send_payload(p2p_payload(self.to, header, chunk), mode="D")
            offset += len(chunk)
            if offset >= len(content):
                return


# ---------------------------------------------------------------------------

class TransferCase(CliTestCase):
    server_options = {}

    def setUp(self):
        super().setUp()
        self.server = TestServer(mutual_config(NAMES, self.server_options))
        self.server.start()
        self.addCleanup(self.server.stop)
        self.folders = {}
        self.scratch = tempfile.mkdtemp(prefix="wrenlix-e2e-files-")
        self.addCleanup(shutil.rmtree, self.scratch, True)

    def start(self, name, direct=True, ports=None):
        folder = tempfile.mkdtemp(prefix="wrenlix-e2e-%s-" % name)
        self.addCleanup(shutil.rmtree, folder, True)
        self.folders[name] = folder
        settings = {} if direct else {"directTransfers": "0"}
        cli = Cli(self.binary, address(name), "pw-" + name, self.server, folder, extra_settings=settings)
        self.addCleanup(cli.close)
        cli.expect("contact_list", timeout=30)
        port = ports if ports is not None else free_port()
        # Each client listens on its own port, so parallel runs never compete.
        cli.send("direct-ports %d %d" % (port, port))
        # Both ends of a direct connection are on this machine.
        cli.send("direct-loopback on")
        return cli

    def received_folder(self, name):
        return os.path.join(self.folders[name], address(name), "files")

    def received_files(self, name):
        folder = self.received_folder(name)
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def make_file(self, name, size, seed=1):
        path = os.path.join(self.scratch, name)
        with open(path, "wb") as f:
            f.write(random.Random(seed).randbytes(size))
        return path

    def offer(self, sender, receiver, path, to_name):
        sender.send("send %s %s" % (address(to_name), path))
        out = sender.expect("file_offer", timeout=20, direction="out")
        got = receiver.expect("file_offer", timeout=20, direction="in")
        self.assertEqual(got["transfer"], out["transfer"])
        self.assertEqual((got["file"], got["size"]), (os.path.basename(path), os.path.getsize(path)))
        return got["transfer"]

    def transfer_both(self, sender, receiver, path, to_name, via):
        transfer = self.offer(sender, receiver, path, to_name)
        receiver.send("accept %s" % transfer)
        done_in = receiver.expect("transfer", timeout=60, transfer=transfer,
                                  change=lambda c: c in ("completed", "failed"))
        done_out = sender.expect("transfer", timeout=60, transfer=transfer,
                                 change=lambda c: c in ("completed", "failed"))
        self.assertEqual((done_in["change"], done_out["change"]), ("completed", "completed"))
        self.assertEqual((done_in["via"], done_out["via"]), (via, via))
        with open(path, "rb") as a, open(done_in["path"], "rb") as b:
            self.assertEqual(a.read(), b.read(), "received file differs")
        return done_in


class DirectTransfers(TransferCase):
    def test_receiver_listens(self):
        alice, bob = self.start("alice"), self.start("bob")
        path = self.make_file("report.pdf", 3 * 1024 * 1024 + 5)
        done = self.transfer_both(alice, bob, path, "bob", "direct")
        self.assertEqual(done["path"], os.path.join(self.received_folder("bob"), "report.pdf"))
        bob.expect("transfer", change="started", via="direct")
        alice.expect("transfer", change="started", via="direct")

    def test_sender_listens_when_receiver_cannot(self):
        busy = reserve_port()
        self.addCleanup(busy.close)
        alice = self.start("alice")
        bob = self.start("bob", ports=busy.getsockname()[1])
        path = self.make_file("photo.jpg", 700000)
        self.transfer_both(alice, bob, path, "bob", "direct")


class SwitchboardTransfers(TransferCase):
    def test_files_through_the_switchboard(self):
        alice, bob = self.start("alice", direct=False), self.start("bob", direct=False)
        self.transfer_both(alice, bob, self.make_file("three.bin", 3000), "bob", "switchboard")
        empty = self.transfer_both(alice, bob, self.make_file("empty.txt", 0), "bob", "switchboard")
        self.assertEqual(os.path.getsize(empty["path"]), 0)
        # The same name again lands beside the first, never over it.
        self.transfer_both(alice, bob, self.make_file("three.bin", 3000, seed=2), "bob", "switchboard")
        self.assertEqual(self.received_files("bob"), ["empty.txt", "three (1).bin", "three.bin"])

    def test_one_side_without_direct_transfers(self):
        alice, bob = self.start("alice"), self.start("bob", direct=False)
        self.transfer_both(alice, bob, self.make_file("a.bin", 20000), "bob", "switchboard")
        self.transfer_both(bob, alice, self.make_file("b.bin", 20000), "alice", "switchboard")


class EndingEarly(TransferCase):
    # A slow network, so a cancel lands in the middle of the transfer.
    server_options = {"relay_rate": 1024 * 1024}

    def test_decline_by_receiver_and_cancel_before_acceptance(self):
        alice, bob = self.start("alice"), self.start("bob")
        transfer = self.offer(alice, bob, self.make_file("no.txt", 100), "bob")
        bob.send("decline %s" % transfer)
        bob.expect("transfer", transfer=transfer, change="failed", reason="declined")
        alice.expect("transfer", timeout=20, transfer=transfer, change="failed")

        transfer = self.offer(alice, bob, self.make_file("later.txt", 100), "bob")
        alice.send("cancel %s" % transfer)
        alice.expect("transfer", transfer=transfer, change="failed", reason="cancelled")
        bob.expect("transfer", timeout=20, transfer=transfer, change="failed")
        self.assertEqual(self.received_files("bob"), [])

    def test_cancel_during_the_transfer_from_either_side(self):
        alice, bob = self.start("alice", direct=False), self.start("bob", direct=False)
        for canceller, other in ((alice, bob), (bob, alice)):
            path = self.make_file("big.bin", 8 * 1024 * 1024)
            transfer = self.offer(alice, bob, path, "bob")
            bob.send("accept %s" % transfer)
            canceller.expect("transfer", timeout=30, transfer=transfer, change="progress")
            canceller.send("cancel %s" % transfer)
            canceller.expect("transfer", transfer=transfer, change="failed", reason="cancelled")
            other.expect("transfer", timeout=30, transfer=transfer, change="failed")
            self.assertFalse([e for e in alice.events_of("transfer") + bob.events_of("transfer")
                              if e["transfer"] == transfer and e["change"] == "completed"])
            self.assertEqual(self.received_files("bob"), [], "partial file left behind")


    def test_cancel_leaves_the_file_an_acceptance_would_replace(self):
        alice, bob = self.start("alice", direct=False), self.start("bob", direct=False)
        target = os.path.join(self.scratch, "keep.txt")
        with open(target, "wb") as f:
            f.write(b"the original")
        transfer = self.offer(alice, bob, self.make_file("big.bin", 8 * 1024 * 1024), "bob")
        bob.send("accept %s %s" % (transfer, target))
        bob.expect("transfer", timeout=30, transfer=transfer, change="progress")
        alice.send("cancel %s" % transfer)
        bob.expect("transfer", timeout=30, transfer=transfer, change="failed")
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"the original")
        self.assertEqual(sorted(os.listdir(self.scratch)), ["big.bin", "keep.txt"], "temporary file left")


class Bystanders(TransferCase):
    def test_third_participant_sees_nothing(self):
        alice, bob = self.start("alice", direct=False), self.start("bob", direct=False)
        carol = self.start("carol", direct=False)
        transfer = self.offer(alice, bob, self.make_file("private.txt", 5000), "bob")
        # Carol joins the switchboard that carries the rest of the transfer.
        conv = bob.events_of("file_offer")[-1]["conv"]
        bob.send("invite %d %s" % (conv, address("carol")))
        carol.expect("conversation", timeout=20, change="ready")
        bob.send("accept %s" % transfer)
        bob.expect("transfer", timeout=30, transfer=transfer, change="completed")
        alice.expect("transfer", timeout=30, transfer=transfer, change="completed")
        # A later line on the same switchboard: carol handles what it relays
        # in order, so anything of the transfer would have come before it.
        alice.send("say %d marker" % alice.events_of("file_offer")[-1]["conv"])
        carol.expect("message", timeout=20, text="marker")
        self.assertEqual(carol.events_of("file_offer") + carol.events_of("transfer"), [])
        self.assertEqual(self.received_files("carol"), [])


    def test_no_nonce_reaches_a_third_participant(self):
        """With three in the conversation the file goes through the
        switchboard: a participant reading everything learns no nonce it
        could use to join or feed a direct connection."""
        from harness import MsnPeer
        alice, bob = self.start("alice"), self.start("bob")
        eve = MsnPeer(self.server, address("peer"), "pw-peer").sign_in()
        self.addCleanup(eve.sign_out)
        path = self.make_file("group.bin", 30000)
        transfer = self.offer(alice, bob, path, "bob")
        conv = bob.events_of("file_offer")[-1]["conv"]
        bob.send("invite %d %s" % (conv, address("peer")))
        sb, _ = eve.answer_ring(timeout=20)
        self.addCleanup(sb.close)
        for cli in (alice, bob):
            cli.expect("conversation", timeout=20, change="joined", address=address("peer"))
        bob.send("accept %s" % transfer)
        for cli in (bob, alice):
            done = cli.expect("transfer", timeout=60, transfer=transfer,
                              change=lambda c: c in ("completed", "failed"))
            self.assertEqual((done["change"], done["via"]), ("completed", "switchboard"))
        seen = [parse_p2p(cmd.payload)[2] for cmd in sb.stream.drain()
                if cmd.name == "MSG" and b"application/x-msnmsgrp2p" in cmd.payload]
        self.assertTrue(seen, "the third participant saw none of the negotiation")
        self.assertFalse([f for f in seen if f.get("Listening", "").lower() == "true"])


class HostilePeer(TransferCase):
    def test_offered_names_stay_inside_the_folder(self):
        alice = self.start("alice", direct=False)
        sender = ScriptedSender(self.server, address("alice"))
        self.addCleanup(sender.close)
        expected = [("../../evil", "evil"), ("/etc/passwd", "passwd"), ("../../evil", "evil (1)")]
        for index, (offered, stored) in enumerate(expected):
            session_id = 500 + index
            content = random.Random(index).randbytes(2000)
            sender.offer(offered, len(content), session_id)
            got = alice.expect("file_offer", timeout=20, direction="in")
            self.assertEqual(got["file"], os.path.basename(offered))
            alice.send("accept %s" % got["transfer"])
            sender.expect_slp("MSNSLP/1.0 200 OK")
            sender.send_data(session_id, content)
            done = alice.expect("transfer", timeout=20, transfer=str(session_id), change="completed")
            self.assertEqual(done["path"], os.path.join(self.received_folder("alice"), stored))
            with open(done["path"], "rb") as f:
                self.assertEqual(f.read(), content)
        self.assertEqual(self.received_files("alice"), ["evil", "evil (1)", "passwd"])
        self.assertFalse(os.path.exists(os.path.join(self.folders["alice"], "evil")))

    def test_wrong_nonce_is_refused_and_the_real_peer_gets_through(self):
        alice = self.start("alice")
        sender = ScriptedSender(self.server, address("alice"))
        self.addCleanup(sender.close)
        content = random.Random(9).randbytes(5000)
        call_id = sender.offer("direct.bin", len(content), 700)
        got = alice.expect("file_offer", timeout=20, direction="in")
        alice.send("accept %s" % got["transfer"])
        sender.expect_slp("MSNSLP/1.0 200 OK")
        sender.send_slp("INVITE MSNMSGR:%s MSNSLP/1.0" % address("alice"), "application/x-msnmsgr-transreqbody",
                        [("SessionID", "700"), ("SChannelState", "0"), ("Capabilities-Flags", "1"),
                         ("Bridges", "TCPv1"), ("NetID", "0"), ("Conn-Type", "Direct-Connect"),
                         ("TCP-Conn-Type", "Direct-Connect"), ("UPnPNat", "false"), ("ICF", "false")], call_id)
        answer = sender.expect_slp("MSNSLP/1.0 200 OK")
        self.assertEqual(answer["Listening"], "true")
        self.assertNotEqual(answer["Nonce"], "{5B0E93C7-2A64-4F1D-8E37-C6A90D41B25F}")
        host, port = answer["IPv4Internal-Addrs"].split(" ")[0], int(answer["IPv4Internal-Port"])
        greeting = struct.pack("<I", 4) + b"foo\0"

        def nonce_packet(nonce_text):
            header = bytearray(HEADER.pack(0, 1024, 0, 0, 0, 0x100, 0, 0, 0))
            header[32:48] = uuid.UUID(nonce_text.strip("{}")).bytes_le
            return struct.pack("<I", 48) + bytes(header)

        stranger = socket.create_connection((host, port), timeout=5)
        stranger.sendall(greeting + nonce_packet(str(uuid.uuid4())))
        self.assertEqual(stranger.recv(100), b"", "a stranger got an answer")
        stranger.close()

        real = socket.create_connection((host, port), timeout=5)
        real.sendall(greeting + nonce_packet(answer["Nonce"]))
        reply = b""
        while len(reply) < 52:
            reply += real.recv(52 - len(reply))
        self.assertEqual(reply, nonce_packet(answer["Nonce"]))
        identifier = 4000
        for offset in range(0, len(content), 1352):
            chunk = content[offset:offset + 1352]
            header = HEADER.pack(700, identifier, offset, len(content), len(chunk), 0x1000030, 0, 0, 0)
            real.sendall(struct.pack("<I", 48 + len(chunk)) + header + chunk)
        ack = b""
        while len(ack) < 52:
            ack += real.recv(52 - len(ack))
        self.assertEqual(HEADER.unpack_from(ack, 4)[5], 2)
        done = alice.expect("transfer", timeout=20, transfer="700", change="completed")
        self.assertEqual(done["via"], "direct")
        with open(done["path"], "rb") as f:
            self.assertEqual(f.read(), content)
        real.close()


if __name__ == "__main__":
    unittest.main()
