"""Two accounts signed in with wrenlix-cli: adding, presence and names
between them, blocking, groups, nicknames and deleting."""

import os
import sys
import unittest

from harness import TestServer
from signin_support import ALICE, BOB, CliTestCase, account, config, contact


def strangers():
    return config(account(ALICE, name="Alice"), account(BOB, name="Bob"))


class TwoAccountsTest(CliTestCase):
    def test_add_presence_name_block_and_delete(self):
        with TestServer(strangers()) as server:
            alice = self.signed_in(server, ALICE)
            bob = self.signed_in(server, BOB)

            alice.send("add " + BOB)
            added = alice.expect("contact", change="added", address=BOB)
            self.assertEqual(added["lists"] & 1, 1)
            self.assertEqual(bob.expect("added_by"), {"event": "added_by", "address": ALICE, "name": "Alice"})
            bob.send("allow " + ALICE)
            bob.send("add " + ALICE)
            bob.expect("contact", change="added", address=ALICE)
            # Bob is online for Alice now; his presence and name reach her.
            alice.expect("contact", change="status", address=BOB, status="NLN")
            bob.send("status BRB")
            bob.expect("own_status", status="BRB")
            alice.expect("contact", change="status", address=BOB, status="BRB")
            bob.send("name Robert \"Bob\" \\o/ \u00e9\u4e2d")
            bob.expect("own_name", name="Robert \"Bob\" \\o/ \u00e9\u4e2d")
            alice.expect("contact", change="name", address=BOB, name="Robert \"Bob\" \\o/ \u00e9\u4e2d")

            # Blocked, Bob no longer sees Alice; unblocked, he does again.
            bob.expect("contact", change="status", address=ALICE, status="NLN")
            alice.send("block " + BOB)
            self.assertTrue(alice.expect("contact", change="blocked", address=BOB)["lists"] & 4)
            bob.expect("contact", change="status", address=ALICE, status="")
            alice.send("unblock " + BOB)
            alice.expect("contact", change="unblocked", address=BOB)
            bob.expect("contact", change="status", address=ALICE, status="NLN")

            alice.send("delete " + BOB)
            removed = alice.expect("contact", change="removed", address=BOB)
            self.assertEqual(removed["lists"] & 1, 0)
            alice.send("contacts")
            listing = alice.expect("contact_list")
            self.assertEqual([c["lists"] & 1 for c in listing["contacts"] if c["address"] == BOB], [0])
            self.quit(alice)
            self.quit(bob)

    def test_groups_and_moves(self):
        with TestServer(config(account(ALICE, contacts=[contact(BOB, 11)]), account(BOB))) as server:
            alice = self.signed_in(server, ALICE)
            alice.send("group-add Work mates")
            group = alice.expect("group", change="added", name="Work mates")
            gid = group["id"]
            alice.send("group-rename %s Office" % gid)
            alice.expect("group", change="renamed", id=gid, name="Office")

            # In: leaves the no-group position first; out: the reverse.
            alice.send("group-put %s %s" % (BOB, gid))
            left = alice.expect("contact", change="left_group", address=BOB)
            joined = alice.expect("contact", change="joined_group", address=BOB)
            self.assertEqual((left["group"], joined["group"]), ("", gid))
            self.assertLess(alice.all_events.index(left), alice.all_events.index(joined))
            alice.send("group-take %s %s" % (BOB, gid))
            left = alice.expect("contact", change="left_group", address=BOB)
            joined = alice.expect("contact", change="joined_group", address=BOB)
            self.assertEqual((left["group"], joined["group"]), (gid, ""))

            alice.send("group-put %s %s" % (BOB, gid))
            alice.expect("contact", change="joined_group", address=BOB, group=gid)
            alice.send("group-delete " + gid)
            alice.expect("group", change="removed", id=gid)
            alice.send("contacts")
            listing = alice.expect("contact_list")
            self.assertEqual(listing["groups"], [])
            self.assertEqual(listing["contacts"][0]["groups"], [])
            self.quit(alice)

    def test_nickname_and_bad_commands(self):
        with TestServer(config(account(ALICE, contacts=[contact(BOB, 11, name="Bob")]), account(BOB))) as server:
            alice = self.signed_in(server, ALICE)
            for line in ("frobnicate", "add", "status XYZ", "group-put nobody@example.com 1",
                         "delete nobody@example.com", "add a b"):
                alice.send(line)
                self.assertIn("message", alice.expect("error"))
            alice.send("nickname %s Bestie" % BOB)
            changed = alice.expect("contact", change="name", address=BOB)
            self.assertEqual((changed["nickname"], changed["name"]), ("Bestie", "Bob"))
            self.quit(alice)
            local = os.path.join(self.data_dir(ALICE), ALICE, "contacts.local")
            with open(local, encoding="utf-8") as f:
                self.assertIn("nickname=Bestie", f.read())


if __name__ == "__main__":
    from harness import cli_binary
    cli_binary(sys.argv)
    unittest.main()
