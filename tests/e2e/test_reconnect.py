"""End-to-end staying signed in: with --reconnect, wrenlix-cli signs in again
by itself after the service drops the connection or goes down, restoring the
status the user had; a refused password, or signing in at another place,
ends it."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import TestServer  # noqa: E402
from signin_support import ALICE, BOB, CliTestCase, account, config, contact  # noqa: E402

# The second CHG reply the service sends (the answer to "status AWY") is
# followed by a hang-up, once.
CUT_AFTER_STATUS = {"command": "CHG", "count": 2, "times": 1}


def alice_and_bob(**options):
    options.setdefault("close_after", CUT_AFTER_STATUS)
    return config(account(ALICE, contacts=[contact(BOB, 11)]), account(BOB, contacts=[contact(ALICE, 11)]),
                  **options)


class Reconnect(CliTestCase):
    def test_signs_in_again_after_the_connection_drops(self):
        with TestServer(alice_and_bob()) as server:
            alice = self.signed_in(server, ALICE, args=["--reconnect"])
            alice.send("status AWY")
            alice.expect("own_status", status="AWY")
            alice.expect("state", state=5)
            waiting = alice.expect("reconnecting")
            self.assertTrue(1 <= waiting["seconds"] <= 3, waiting)
            alice.expect("signed_in", timeout=20)
            alice.expect("contact_list", timeout=20)
            alice.expect("own_status", timeout=20, status="AWY")
            self.quit(alice)
            self.assertEqual(len(alice.events_of("reconnecting")), 1)

    def test_lines_typed_while_away_go_out_in_order_once_signed_in_again(self):
        with TestServer(alice_and_bob()) as server:
            bob = server.peer(BOB, "secret").sign_in()
            self.addCleanup(bob.sign_out)
            alice = self.signed_in(server, ALICE, args=["--reconnect"])
            alice.send("status AWY")
            alice.expect("state", state=5)
            lines = ["typed while away", "and one more"]
            for line in lines:
                alice.send("msg %s %s" % (BOB, line))
            alice.expect("signed_in", timeout=20)
            sb, _ = bob.answer_ring(timeout=20)
            self.addCleanup(sb.close)
            self.assertEqual([sb.expect_text(timeout=20) for _ in lines], [(ALICE, line) for line in lines])
            self.quit(alice)
            self.assertFalse(alice.events_of("message_failed"))

    def test_a_refused_password_ends_it(self):
        # The password works once; the service refuses it when the client
        # comes back.
        with TestServer(alice_and_bob(refuse_passport_after=1)) as server:
            alice = self.signed_in(server, ALICE, args=["--reconnect"])
            alice.send("status AWY")
            alice.expect("reconnecting")
            alice.expect("state", timeout=20, state=6)
            self.assertEqual(alice.wait_exit(10), 3)
            self.assertEqual(len(alice.events_of("reconnecting")), 1)

    def test_signed_in_elsewhere_ends_it_without_a_reconnect(self):
        with TestServer(alice_and_bob()) as server:
            alice = self.signed_in(server, ALICE, args=["--reconnect"])
            # The same account signs in at another place: the service ends
            # this session with OUT OTH.
            elsewhere = server.peer(ALICE, "secret").sign_in()
            alice.expect("signed_out", reason="elsewhere")
            state = alice.expect("state", state=5)
            self.assertEqual(state["failure"], "signed_in_elsewhere")
            self.assertEqual(alice.wait_exit(10), 4)
            self.assertFalse(alice.events_of("reconnecting"))
            # The other place stays signed in.
            self.assertEqual(elsewhere.set_status("BSY")[2], "BSY")
            elsewhere.sign_out()

    def test_a_server_going_down_is_waited_out(self):
        going_down = dict(CUT_AFTER_STATUS, out="SSD")
        with TestServer(alice_and_bob(close_after=going_down)) as server:
            alice = self.signed_in(server, ALICE, args=["--reconnect"])
            alice.send("status AWY")
            alice.expect("own_status", status="AWY")
            alice.expect("signed_out", reason="server")
            self.assertEqual(alice.expect("state", state=5)["failure"], "server_going_down")
            alice.expect("reconnecting")
            alice.expect("signed_in", timeout=20)
            alice.expect("own_status", timeout=20, status="AWY")
            self.quit(alice)

    def test_without_the_option_a_drop_ends_the_client(self):
        with TestServer(alice_and_bob()) as server:
            alice = self.signed_in(server, ALICE)
            alice.send("status AWY")
            alice.expect("state", state=5)
            self.assertEqual(alice.wait_exit(10), 4)
            self.assertFalse(alice.events_of("reconnecting"))


if __name__ == "__main__":
    from harness import cli_binary
    cli_binary(sys.argv)
    unittest.main()
