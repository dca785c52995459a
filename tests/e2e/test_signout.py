"""End-to-end sign-off: closing a conversation and signing out tell the
service at once ("OUT"), over TCP and through the HTTP gateway, whose
sessions the test service otherwise keeps for a minute as real ones do."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import MsnPeer, TestServer  # noqa: E402
from signin_support import ALICE, BOB, CliTestCase, account, config, contact  # noqa: E402

# The gateway keeps a session nobody polls or closes this long.
GATEWAY_IDLE_SECONDS = 60
# Far below the idle time: a contact that waits this long would still see
# the user online if the client only dropped its end.
SEEN_WITHIN_SECONDS = 15


class SignOffIsSeenAtOnce(CliTestCase):
    def scenario(self, transport):
        with TestServer(config(account(ALICE, contacts=[contact(BOB, 11)]),
                               account(BOB, contacts=[contact(ALICE, 11)]),
                               gateway_idle_timeout=GATEWAY_IDLE_SECONDS)) as server:
            settings = {}
            if transport == "gateway":
                settings = {"connection": "1", "gatewayServer": "127.0.0.1:%d" % server.gateway,
                            "server": "127.0.0.1:1"}
            bob = MsnPeer(server, BOB, "secret").sign_in()
            self.addCleanup(bob.sign_out)
            alice = self.signed_in(server, ALICE, settings=settings)
            bob.ns.expect("NLN", timeout=20, where=lambda c: c[2] == ALICE)

            sb = bob.start_chat(ALICE, timeout=20)
            self.addCleanup(sb.close)
            ready = alice.expect("conversation", timeout=20, change="ready")
            started = time.monotonic()
            alice.send("close %d" % ready["conv"])
            sb.stream.expect("BYE", timeout=SEEN_WITHIN_SECONDS, where=lambda c: c[1] == ALICE)
            left = time.monotonic() - started

            started = time.monotonic()
            alice.send("quit")
            bob.ns.expect("FLN", timeout=SEEN_WITHIN_SECONDS, where=lambda c: c[1] == ALICE)
            gone = time.monotonic() - started
            self.assertEqual(alice.wait_exit(10), 0)
            print("%s: conversation left after %.2f s, signed out after %.2f s" % (transport, left, gone),
                  file=sys.stderr)

    def test_over_tcp_and_through_the_gateway(self):
        for transport in ("tcp", "gateway"):
            with self.subTest(transport=transport):
                self.scenario(transport)


if __name__ == "__main__":
    from harness import cli_binary
    cli_binary(sys.argv)
    unittest.main()
