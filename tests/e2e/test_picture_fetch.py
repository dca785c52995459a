"""Display pictures fetched over P2P: two wrenlix-cli clients on the test
server, and a scripted contact that answers a picture request badly."""

import base64
import hashlib
import os
import random
import struct
import sys
import time
import unittest
import urllib.parse
import uuid
import zlib

from harness import MsnPeer, TestServer
from signin_support import ALICE, BOB, CliTestCase
from test_pictures import CAPABILITIES, friends, picture_object
from test_transfers import p2p_payload, parse_p2p, slp_message

PICTURE_GUID = "{A4268EEC-FEC5-49E5-95C3-F126696BDBF6}"
SESSION_BODY = "application/x-msnmsgr-sessionreqbody"


def make_png(width, height, seed=1, declared=None):
    """A real PNG of random pixels (so it hardly compresses); `declared`
    overrides the sides its header announces."""
    rng = random.Random(seed)
    raw = b"".join(b"\0" + rng.randbytes(width * 3) for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    w, h = declared or (width, height)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


def sha1_hex(data):
    return hashlib.sha1(data).hexdigest()


def all_files(folder):
    """Every file below the folder, relative to it."""
    found = []
    for root, _, files in os.walk(folder):
        found += [os.path.relpath(os.path.join(root, name), folder) for name in files]
    return found


def cached_pictures(data_dir):
    folder = os.path.join(data_dir, "pictures")
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


class ScriptedContact:
    """Bob, played by the test: announces pictures and answers requests for them."""

    def __init__(self, server, me, to):
        self.me = me
        self.to = to
        self.peer = MsnPeer(server, me, "secret").sign_in()
        self.sb = None

    def close(self):
        if self.sb:
            self.sb.close()
        self.peer.sign_out()

    def announce(self, obj):
        trid = self.peer.ns.send("CHG", "NLN", CAPABILITIES, *([obj] if obj else []))
        self.peer.ns.expect("CHG", trid=trid)

    def send(self, header, data, footer=1):
        payload = p2p_payload(self.to, header, data)[:-4] + struct.pack(">I", footer)
        self.sb.send_payload(payload, mode="D")

    def next_p2p(self, timeout=15):
        deadline = time.monotonic() + timeout
        while True:
            cmd = self.sb.stream.expect("MSG", timeout=max(0.1, deadline - time.monotonic()))
            if b"application/x-msnmsgrp2p" in cmd.payload:
                return parse_p2p(cmd.payload)

    def expect_slp(self, prefix, timeout=15):
        """(header, fields) of the next MSNSLP message starting so; others
        (acknowledgements, data) are skipped."""
        deadline = time.monotonic() + timeout
        while True:
            header, _, fields, start = self.next_p2p(max(0.1, deadline - time.monotonic()))
            if header[5] == 0 and start.startswith(prefix):
                return header, fields

    def wait_request(self, timeout=20):
        """Answers the client's switchboard call and returns its picture request."""
        if self.sb:
            self.sb.close()
        self.sb, _ = self.peer.answer_ring(timeout=timeout)
        _, fields = self.expect_slp("INVITE", timeout)
        self.assertion_context = fields
        return fields

    def accept(self, request, status="200 OK"):
        data = slp_message("MSNSLP/1.0 " + status, self.to, self.me, request["Call-ID"], SESSION_BODY,
                           [("SessionID", request["SessionID"])], cseq=1)
        self.send((0, random.randint(1, 1 << 30), 0, len(data), len(data), 0, 1, 0, 0), data, footer=0)

    def send_picture(self, session, content, total=None, limit=None):
        """Data preparation, then the content in chunks claiming `total` bytes."""
        session = int(session)
        self.send((session, random.randint(1, 1 << 30), 0, 4, 4, 0, 1, 0, 0), b"\0\0\0\0")
        identifier = random.randint(1, 1 << 30)
        total = len(content) if total is None else total
        offset = sent = 0
        while offset < len(content) and (limit is None or sent < limit):
            piece = content[offset:offset + 1202]
            self.send((session, identifier, offset, total, len(piece), 0x20, 1, 0, 0), piece)
            offset += len(piece)
            sent += 1

    def ask(self, obj_xml, session=4242):
        """Asks the client for the object (Context: Base64 of its XML with its NUL)."""
        context = base64.b64encode(obj_xml.encode("utf-8") + b"\0").decode("ascii")
        call_id = "{%s}" % str(uuid.uuid4()).upper()
        data = slp_message("INVITE MSNMSGR:%s MSNSLP/1.0" % self.to, self.to, self.me, call_id, SESSION_BODY,
                           [("EUF-GUID", PICTURE_GUID), ("SessionID", str(session)), ("AppID", "1"),
                            ("Context", context)])
        self.send((0, random.randint(1, 1 << 30), 0, len(data), len(data), 0, 1, 0, 0), data, footer=0)


class PicturesBetweenClients(CliTestCase):
    def test_set_fetch_cache_and_remove(self):
        picture = make_png(82, 82)  # about 20 KB
        self.assertGreater(len(picture), 19000)
        path = os.path.join(self.root, "me.png")
        with open(path, "wb") as f:
            f.write(picture)
        with TestServer(friends()) as server:
            alice = self.signed_in(server, ALICE)
            bob = self.signed_in(server, BOB)
            alice.send("picture " + path)
            announced = bob.expect("contact", change="picture", address=ALICE)
            started = time.monotonic()
            got = bob.expect("picture", timeout=30, address=ALICE)
            elapsed = time.monotonic() - started
            print("fetch of a %d-byte picture: %.0f ms" % (len(picture), elapsed * 1000), file=sys.stderr)
            self.assertEqual(got["sha1d"], sha1_hex(picture))
            self.assertEqual(announced["picture"], base64.b64encode(hashlib.sha1(picture).digest()).decode())
            with open(got["path"], "rb") as f:
                self.assertEqual(f.read(), picture)
            self.assertEqual(cached_pictures(self.data_dir(BOB)), [sha1_hex(picture)])
            own = os.path.join(self.data_dir(ALICE), ALICE, "picture")
            self.assertEqual(os.stat(own).st_mode & 0o777, 0o600)
            # No transfer reached either side: a picture is no file.
            self.assertEqual(alice.events_of("file_offer") + bob.events_of("file_offer"), [])
            self.assertEqual(alice.events_of("transfer") + bob.events_of("transfer"), [])

            # Alice's picture is remembered; Bob's next sign-in takes it
            # from the cache, with no conversation at Alice's end.
            self.quit(alice)
            alice = self.signed_in(server, ALICE)
            self.quit(bob)
            _, bob_requests = server.switchboards(BOB)
            bob = self.signed_in(server, BOB)
            again = bob.expect("picture", timeout=20, address=ALICE)
            self.assertEqual((again["sha1d"], again["path"]), (got["sha1d"], got["path"]))
            contact = [e for e in bob.events_of("contact") if e.get("address") == ALICE and "picture" in e]
            self.assertTrue(contact, "the remembered picture was not announced")
            # Bob's status change comes back from the server after anything
            # his sign-in started: no switchboard was asked for.
            bob.send("status BRB")
            bob.expect("own_status", status="BRB")
            self.assertEqual(server.switchboards(BOB), (0, bob_requests))
            self.assertEqual(alice.events_of("conversation"), [])

            alice.send("picture")
            bob.expect("contact", change="picture", address=ALICE, picture=lambda p: p is None)
            self.assertFalse(os.path.exists(own))
            self.quit(alice)
            self.quit(bob)

    def test_unusable_picture_files_are_refused(self):
        cases = {
            "huge.png": make_png(4, 4, declared=(100000, 100000)),
            "text.png": b"not a picture at all",
        }
        with TestServer(friends()) as server:
            alice = self.signed_in(server, ALICE)
            for name, content in cases.items():
                path = os.path.join(self.root, name)
                with open(path, "wb") as f:
                    f.write(content)
                alice.send("picture " + path)
                self.assertIn("picture", alice.expect("error")["message"].lower(), name)
            alice.send("picture " + os.path.join(self.root, "missing.png"))
            alice.expect("error")
            self.assertFalse(os.path.exists(os.path.join(self.data_dir(ALICE), ALICE, "picture")))
            self.quit(alice)


class HostilePictureContact(CliTestCase):
    """Bob answers Alice's requests for his picture in bad ways; each ends
    with no picture and nothing stored, and the next good picture still comes."""

    def start_pair(self, server):
        bob = ScriptedContact(server, BOB, ALICE)
        self.addCleanup(bob.close)
        alice = self.signed_in(server, ALICE)
        return alice, bob

    def test_bad_answers_leave_no_picture(self):
        good = make_png(16, 16, seed=7)
        small = make_png(40, 40, seed=3)  # about 5 KB
        other = make_png(40, 40, seed=5)
        bomb = make_png(4, 4, declared=(100000, 100000))
        cases = [
            # (name, announced data, announced sha1d, bytes sent, claimed total, chunks sent)
            ("sha1d mismatch", small, None, make_png(40, 40, seed=4), None, None),
            ("20 MB for a 5 KB object", other, None, other * 4000, 20 * 1024 * 1024, 40),
            ("decompression bomb", bomb, None, bomb, None, None),
        ]
        with TestServer(friends()) as server:
            alice, bob = self.start_pair(server)
            for name, announced, sha1d, content, total, limit in cases:
                obj, _ = picture_object(announced, creator=BOB, sha1d=sha1d)
                bob.announce(obj)
                alice.expect("contact", change="picture", address=BOB)
                alice.send("picture-get " + BOB)
                request = bob.wait_request()
                self.assertEqual(request["EUF-GUID"], PICTURE_GUID, name)
                asked = base64.b64decode(request["Context"])
                self.assertTrue(asked.endswith(b"\0"), name)
                self.assertIn(b'SHA1D="', asked, name)
                bob.accept(request)
                bob.send_picture(request["SessionID"], content, total, limit)
                # Alice gives up the session: BYE.
                bob.expect_slp("BYE", timeout=20)
                self.assertEqual(cached_pictures(self.data_dir(ALICE)), [], name)
            # The next good picture still comes.
            obj, _ = picture_object(good, creator=BOB)
            bob.announce(obj)
            alice.expect("contact", change="picture", address=BOB)
            alice.send("picture-get " + BOB)
            request = bob.wait_request()
            bob.accept(request)
            bob.send_picture(request["SessionID"], good)
            got = alice.expect("picture", timeout=20, address=BOB)
            self.assertEqual(got["sha1d"], sha1_hex(good))
            self.assertEqual(len(alice.events_of("picture")), 1)
            self.assertEqual(cached_pictures(self.data_dir(ALICE)), [sha1_hex(good)])
            self.assertEqual(alice.events_of("file_offer"), [])
            self.quit(alice)

    def test_opening_a_conversation_fetches_at_once_while_the_background_waits(self):
        first = make_png(16, 16, seed=11)
        second = make_png(16, 16, seed=12)
        with TestServer(friends()) as server:
            alice, bob = self.start_pair(server)
            data_dir = self.data_dir(ALICE)
            before = set(all_files(data_dir))
            obj, _ = picture_object(first, creator=BOB)
            bob.announce(obj)
            # The background fetch starts at once, and Bob refuses it.
            request = bob.wait_request()
            bob.accept(request, "603 Decline")
            bob.sb.close()
            bob.sb = None
            # Alice has seen Bob leave once she has left the switchboard too
            # (while it lasts she would not answer his call).
            server.wait_switchboards(ALICE, 0)
            obj, second_sha1d = picture_object(second, creator=BOB)
            bob.announce(obj)
            alice.expect("contact", change="picture", address=BOB, picture=second_sha1d)
            # The next background start is seconds away; a conversation
            # Bob opens asks for the picture now.
            bob.sb = bob.peer.start_chat(ALICE)
            _, fields = bob.expect_slp("INVITE", timeout=5)
            self.assertEqual(fields["EUF-GUID"], PICTURE_GUID)
            self.assertIn(b"Size=\"%d\"" % len(second), base64.b64decode(fields["Context"]))
            bob.accept(fields)
            bob.send_picture(fields["SessionID"], second)
            self.assertEqual(alice.expect("picture", timeout=20, address=BOB)["sha1d"], sha1_hex(second))
            # Bob's conversation shows; Alice's picture-only one did not.
            alice.expect("conversation", change="ready", participants=[BOB])
            self.assertEqual({e["conv"] for e in alice.events_of("conversation")}, {1})
            # Nothing was written but the one picture.
            added = set(all_files(data_dir)) - before
            self.assertEqual({p for p in added if not p.startswith(os.path.join(ALICE, "contacts."))},
                             {os.path.join("pictures", sha1_hex(second))})
            self.quit(alice)

    def test_requests_for_other_objects_are_declined(self):
        picture = make_png(16, 16, seed=9)
        path = os.path.join(self.root, "mine.png")
        with open(path, "wb") as f:
            f.write(picture)
        with TestServer(friends()) as server:
            alice, bob = self.start_pair(server)
            alice.send("picture " + path)
            bob.peer.ns.expect("NLN", where=lambda c: c[2] == ALICE and len(c.words) >= 6)
            bob.sb = bob.peer.start_chat(ALICE)
            mine, _ = picture_object(picture, creator=ALICE)
            theirs, _ = picture_object(make_png(16, 16, seed=10), creator=ALICE)
            bob.ask(urllib.parse.unquote(theirs), 11)
            _, answer = bob.expect_slp("MSNSLP/1.0 603", timeout=15)
            self.assertEqual(answer["SessionID"], "11")
            bob.ask(urllib.parse.unquote(mine), 12)
            header, answer = bob.expect_slp("MSNSLP/1.0 200", timeout=15)
            self.assertEqual(answer["SessionID"], "12")
            # Data preparation, then the picture: nothing of session 11.
            received = b""
            prepared = False
            while len(received) < len(picture):
                header, data, _, _ = bob.next_p2p()
                self.assertNotEqual(header[0], 11)
                if header[0] == 12 and header[5] == 0:
                    self.assertEqual(data, b"\0\0\0\0")
                    prepared = True
                elif header[5] == 0x20:
                    self.assertTrue(prepared)
                    self.assertEqual((header[0], header[2], header[3]), (12, len(received), len(picture)))
                    received += data
            self.assertEqual(received, picture)
            bob.sb.close()
            bob.sb = None
            self.quit(alice)


class WritingRightAfterAFetch(CliTestCase):
    """Bob fetches Alice's picture on a switchboard of its own, closes it and
    writes to Alice at once: his invitation to a new switchboard can reach
    Alice before she has seen the fetch's switchboard end. She answers it
    all the same, and every line arrives, in order."""

    RUNS = 30

    def test_every_line_after_a_fetch_arrives_in_order(self):
        with TestServer(friends()) as server:
            alice = self.signed_in(server, ALICE)
            bob = self.signed_in(server, BOB)
            sent = []
            for run in range(self.RUNS):
                picture = make_png(24, 24, seed=100 + run)
                path = os.path.join(self.root, "alice-%d.png" % run)
                with open(path, "wb") as f:
                    f.write(picture)
                alice.send("picture " + path)
                bob.expect("contact", change="picture", address=ALICE, timeout=20,
                           picture=lambda p: p is not None)
                bob.send("picture-get " + ALICE)
                bob.expect("picture", timeout=30, address=ALICE, sha1d=sha1_hex(picture))
                line = "line %d after the fetch" % run
                bob.send("msg %s %s" % (ALICE, line))
                sent.append(line)
                opened = bob.expect("conversation", change="opened", timeout=20)
                alice.expect("message", timeout=30, text=line)
                # Bob's next fetch opens a switchboard of its own again.
                bob.send("close %d" % opened["conv"])
            received = [e["text"] for e in alice.events_of("message") if e.get("from") == BOB]
            self.assertEqual(received, sent)
            self.assertEqual(bob.events_of("message_failed"), [])
            self.quit(alice)
            self.quit(bob)


if __name__ == "__main__":
    unittest.main()
