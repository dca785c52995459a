"""Signing in with wrenlix-cli against the local test server: the list,
presence, failures, redirects, challenges and the contact-list cache."""

import os
import socket
import stat
import sys
import unittest

from harness import TestServer
from signin_support import ALICE, BOB, CAROL, CliTestCase, account, config, contact


def alice_and_bob(**options):
    return config(
        account(ALICE, groups=["Friends", "Work"],
                contacts=[contact(BOB, 11, ["Friends"], "Bob"), contact(CAROL, 3, [], "Carol")]),
        account(BOB, contacts=[contact(ALICE, 11)]),
        account(CAROL, contacts=[]),
        **options)


def by_address(contact_list):
    return {c["address"]: c for c in contact_list["contacts"]}


class SignInTest(CliTestCase):
    def test_list_groups_and_presence(self):
        with TestServer(alice_and_bob()) as server:
            bob = server.peer(BOB, "secret").sign_in(status="BSY")
            self.addCleanup(bob.sign_out)
            cli = self.start(server, ALICE, args=["--status", "AWY"])
            self.assertEqual(cli.expect("state", state=1)["text"], "Connecting...")
            self.assertEqual(cli.expect("signed_in"), {"event": "signed_in", "account": ALICE, "name": "Alice"})
            listing = cli.expect("contact_list")
            groups = {g["name"]: g["id"] for g in listing["groups"]}
            self.assertEqual(sorted(groups), ["Friends", "Work"])
            contacts = by_address(listing)
            self.assertEqual(contacts[BOB]["groups"], [groups["Friends"]])
            self.assertEqual(contacts[BOB]["lists"], 11)
            self.assertEqual(contacts[BOB]["name"], "Bob")
            self.assertEqual(contacts[CAROL]["groups"], [])
            self.assertEqual(cli.expect("own_status")["status"], "AWY")
            # The initial presence of a contact already online, then changes.
            cli.expect("contact", change="status", address=BOB, status="BSY")
            bob.set_status("NLN")
            cli.expect("contact", change="status", address=BOB, status="NLN")
            bob.sign_out()
            cli.expect("contact", change="status", address=BOB, status="")
            self.quit(cli)
            self.assertEqual(cli.expect("state", state=3)["text"], "Signed out")

            folder = os.path.join(self.data_dir(ALICE), ALICE)
            for path in (self.data_dir(ALICE), folder, os.path.join(folder, "logs"), os.path.join(folder, "files")):
                self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o700, path)
            globals_ = self.read_settings(os.path.join(self.data_dir(ALICE), "globals"))
            self.assertEqual(globals_["user"], ALICE)
            self.assertEqual(globals_["server"], "127.0.0.1:%d" % server.ns)
            # Neither the password nor a ticket lands on disk.
            for directory, _, files in os.walk(self.data_dir(ALICE)):
                for name in files:
                    with open(os.path.join(directory, name), "rb") as f:
                        data = f.read()
                    self.assertNotIn(b"secret", data, name)
                    self.assertNotIn(b"t=", data.replace(b"list=", b""), name)

    def test_failures_end_with_their_state_and_exit_status(self):
        # A port held bound but not listening refuses every connection, and
        # no server started meanwhile can take it over.
        refusing = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(refusing.close)
        refusing.bind(("127.0.0.1", 0))
        refusing_port = refusing.getsockname()[1]
        cases = [
            # (what, options, settings, password, state, failure, exit status)
            ("wrong password", {}, {}, "wrong", 6, "wrong_password", 3),
            ("login server refuses", {"refuse_passport": True}, {}, "secret", 6, "wrong_password", 3),
            # A login server that is down says nothing about the password.
            ("login server unavailable", {"passport_status": 503}, {}, "secret", 4, "passport_unreachable", 3),
            ("nothing listening", {}, {"server": "127.0.0.1:%d" % refusing_port}, "secret", 4,
             "server_unreachable", 3),
            ("hang-up in the middle of the list", {"close_after": {"command": "LST", "count": 1}}, {},
             "secret", 5, "connection_broken", 4),
        ]
        for what, options, settings, password, state, failure, status in cases:
            with self.subTest(what), TestServer(alice_and_bob(**options)) as server:
                cli = self.start(server, ALICE, password, data=what, settings=settings)
                self.assertEqual(cli.wait_exit(30), status)
                last = cli.events_of("state")[-1]
                self.assertEqual(last["state"], state)
                self.assertEqual(last["failure"], failure)
                self.assertEqual(cli.events_of("signed_in") != [], state == 5)
                if failure == "server_unreachable":
                    self.assertEqual(last["where"], "127.0.0.1:%d" % refusing_port)
                    self.assertEqual(last["reason"], "Connection refused")
                if failure == "passport_unreachable":
                    self.assertEqual(last["reason"], "HTTP 503")

    def test_redirect_to_another_notification_server(self):
        with TestServer(alice_and_bob(redirect=True)) as server:
            cli = self.signed_in(server, ALICE)
            self.quit(cli)
            globals_ = self.read_settings(os.path.join(self.data_dir(ALICE), "globals"))
            self.assertEqual(globals_["server"], "127.0.0.1:%d" % server.ns2)

    def test_challenge_answer_decides_whether_the_connection_stays(self):
        custom = {"product_id": "wrenlix@example.com", "product_key": "Q1W2E3R4T5Y6U7I8"}
        client_custom = {"productId": custom["product_id"], "productKey": custom["product_key"]}
        # (server's product, client's settings, whether the client stays signed in)
        cases = [
            ({}, {}, True),                       # the documented pair on both sides
            ({}, {"productKey": "K7B3M9D2R5T1W8X4"}, True),  # the former default follows
            (custom, client_custom, True),
            (custom, {}, False),
        ]
        for index, (server_product, settings, stays) in enumerate(cases):
            with self.subTest(server=server_product, client=settings), \
                    TestServer(alice_and_bob(chl=True, **server_product)) as server:
                if stays:
                    cli = self.signed_in(server, ALICE, data="case%d" % index, settings=settings)
                    # A wrong answer would have cost the connection; it is still usable.
                    cli.send("status BSY")
                    cli.expect("own_status", status="BSY")
                    self.quit(cli)
                else:
                    cli = self.start(server, ALICE, data="case%d" % index, settings=settings)
                    self.assertEqual(cli.wait_exit(30), 4)
                    self.assertEqual(cli.events_of("state")[-1]["state"], 5)

    def test_password_with_separators_signs_in(self):
        password = "p,a%20s%s=;w"
        with TestServer(config(account(ALICE, password=password), account(BOB))) as server:
            cli = self.signed_in(server, ALICE, password)
            self.quit(cli)


class ContactCacheTest(CliTestCase):
    def test_unchanged_list_comes_from_the_cache(self):
        with TestServer(alice_and_bob()) as server:
            first = self.signed_in(server, ALICE)
            first.send("nickname %s Bobby" % BOB)
            first.expect("contact", change="name", address=BOB, nickname="Bobby")
            self.quit(first)
            self.assertEqual(len(first.events_of("contact_list")), 1)
            folder = os.path.join(self.data_dir(ALICE), ALICE)
            sync = os.path.join(folder, "contacts.sync")
            self.assertTrue(os.path.exists(sync))
            self.assertNotEqual(self.read_settings(os.path.join(folder, "settings"))["contactVersion"], "0 0")
            written = os.stat(sync).st_mtime_ns

            second = self.signed_in(server, ALICE)
            second.send("contacts")
            listing = second.expect("contact_list")
            self.quit(second)
            # The server sent no list lines this time: the cache was used and
            # not rewritten, and it brought the groups and the nickname back.
            self.assertEqual(os.stat(sync).st_mtime_ns, written)
            contacts = by_address(listing)
            self.assertEqual(sorted(contacts), [BOB, CAROL])
            self.assertEqual(contacts[BOB]["nickname"], "Bobby")
            self.assertEqual(contacts[BOB]["name"], "Bob")
            self.assertEqual(sorted(g["name"] for g in listing["groups"]), ["Friends", "Work"])

    def test_list_sent_again_over_the_cache_leaves_no_duplicates(self):
        with TestServer(alice_and_bob(always_send_list=True)) as server:
            self.quit(self.signed_in(server, ALICE))
            second = self.signed_in(server, ALICE)
            # Cache first, then the same list again from the server.
            listing = second.expect("contact_list")
            second.send("contacts")
            final = second.expect("contact_list")
            self.quit(second)
            for shown in (listing, final):
                self.assertEqual(sorted(c["address"] for c in shown["contacts"]), [BOB, CAROL])
                self.assertEqual(sorted(g["name"] for g in shown["groups"]), ["Friends", "Work"])

    def test_list_cut_short_is_downloaded_again(self):
        with TestServer(alice_and_bob(close_after={"command": "LST", "count": 1})) as server:
            cut = self.start(server, ALICE)
            self.assertEqual(cut.wait_exit(30), 4)
            # The interrupted download did not pass for a current cache.
            again = self.signed_in(server, ALICE)
            contacts = by_address(again.events_of("contact_list")[-1])
            self.assertEqual(sorted(contacts), [BOB, CAROL])
            self.quit(again)


if __name__ == "__main__":
    from harness import cli_binary
    cli_binary(sys.argv)
    unittest.main()
