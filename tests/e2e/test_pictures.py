"""Display pictures announced by a scripted peer, as wrenlix-cli sees them."""

import base64
import hashlib
import unittest
import urllib.parse

from harness import TestServer
from signin_support import ALICE, BOB, CliTestCase, account, config, contact

CAPABILITIES = "268435456"


def picture_object(data, creator=BOB, size=None, sha1d=None):
    """The URL-encoded object announcing `data`, and its SHA1D."""
    sha1d = sha1d or base64.b64encode(hashlib.sha1(data).digest()).decode()
    xml = ('<msnobj Creator="%s" Size="%d" Type="3" Location="TFR2C2.tmp" Friendly="AAA=" SHA1D="%s"/>'
           % (creator, len(data) if size is None else size, sha1d))
    return urllib.parse.quote(xml, safe=""), sha1d


def friends():
    return config(account(ALICE, contacts=[contact(BOB)]), account(BOB, contacts=[contact(ALICE)]))


class ContactPictureTest(CliTestCase):
    def announce(self, peer, *params):
        trid = peer.ns.send("CHG", "NLN", CAPABILITIES, *params)
        peer.ns.expect("CHG", trid=trid)

    def test_picture_known_at_sign_in_and_changes_after(self):
        data = b"\x89PNG picture bytes of Bob"
        obj, sha1d = picture_object(data)
        with TestServer(friends()) as server:
            bob = server.peer(BOB, "secret").sign_in()
            self.announce(bob, obj)
            alice = self.signed_in(server, ALICE)
            self.assertEqual(alice.expect("contact", change="picture", address=BOB)["picture"], sha1d)

            # Announcing the same object again is no change; another one is.
            self.announce(bob, obj)
            other, other_sha1d = picture_object(b"another picture")
            self.announce(bob, other)
            self.assertEqual(alice.expect("contact", change="picture", address=BOB)["picture"], other_sha1d)
            # A status change keeps the picture on the contact's events.
            trid = bob.ns.send("CHG", "BRB", CAPABILITIES, other)
            bob.ns.expect("CHG", trid=trid)
            self.assertEqual(alice.expect("contact", change="status", address=BOB, status="BRB")["picture"],
                             other_sha1d)
            # Without an object the picture goes.
            self.announce(bob)
            self.assertNotIn("picture", alice.expect("contact", change="picture", address=BOB))
            self.assertEqual(len([e for e in alice.events_of("contact") if e["change"] == "picture"]), 3)
            self.quit(alice)
            bob.ns.close()

    def test_hostile_objects_are_no_picture(self):
        good, sha1d = picture_object(b"fine")
        hostile = [
            picture_object(b"x", size=1 << 30)[0],                        # 1 GB announced
            picture_object(b"x", sha1d="../../x")[0],                     # path-like SHA1D
            urllib.parse.quote("not <xml> at all", safe=""),
            picture_object(b"x", creator="mallory@example.com")[0],       # someone else's object
            urllib.parse.quote('<msnobj Creator="bob@example.com"', safe=""),
            "%3Cmsnobj" + "%20" * 400 + "%2F%3E",                          # longer than any object
        ]
        with TestServer(friends()) as server:
            bob = server.peer(BOB, "secret").sign_in()
            alice = self.signed_in(server, ALICE)
            for obj in hostile:
                self.announce(bob, good)
                self.assertEqual(alice.expect("contact", change="picture", address=BOB)["picture"], sha1d)
                self.announce(bob, obj)
                self.assertNotIn("picture", alice.expect("contact", change="picture", address=BOB), obj)
            self.quit(alice)
            bob.ns.close()


if __name__ == "__main__":
    unittest.main()
