"""End-to-end HTTP gateway: wrenlix-cli with every connection (notification
and switchboard) tunnelled through the local test service's HTTP gateway,
directly ("connection" 1) and through a real HTTP proxy with credentials
("connection" 2, tinyproxy)."""

import base64
import os
import random
import shutil
import sys
import tempfile
import unittest
import unittest.mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Cli, TestServer, address, cli_binary, mutual_config, text_message  # noqa: E402
from signin_support import CliTestCase  # noqa: E402
from proxy import TinyProxy, tinyproxy_binary  # noqa: E402

cli_binary()  # takes a "--cli PATH" argument out of argv before unittest sees it
NAMES = ["alice", "bob", "peer"]
# tinyproxy's configuration takes no ':' or blank in a password.
PROXY_USER = "wrenproxy"
PROXY_PASSWORD = "Pr0xy-S3cret.Word"
WRONG_PROXY_PASSWORD = "Wr0ng-Pr0xy.Guess"
# Polls keep a live session busy every two seconds; a session nobody polls
# for this long is over.
IDLE_SECONDS = 8


def password(name):
    return "pw-" + name + "-Zq7"


def online(status):
    return status not in (None, "", "FLN", "OFF")


class GatewayCase(CliTestCase):
    server_options = None

    def setUp(self):
        super().setUp()
        options = dict({"gateway_idle_timeout": IDLE_SECONDS}, **(self.server_options or {}))
        self.server = TestServer(mutual_config(NAMES, options, password))
        self.server.start()
        self.addCleanup(self.server.stop)
        self.folders = {}
        self.scratch = tempfile.mkdtemp(prefix="wrenlix-e2e-gw-files-")
        self.addCleanup(shutil.rmtree, self.scratch, True)

    def gateway_settings(self, proxy=None, proxy_password=None):
        settings = {"connection": "1", "gatewayServer": "127.0.0.1:%d" % self.server.gateway,
                    "directTransfers": "0"}
        if proxy is not None:
            settings.update(proxy.settings(proxy_password))
        return settings

    def launch(self, name, settings, globals_text=None):
        """With globals_text, the data folder's settings file holds it
        before the client starts."""
        folder = tempfile.mkdtemp(prefix="wrenlix-e2e-gw-%s-" % name)
        if globals_text is not None:
            with open(os.path.join(folder, "globals"), "w", encoding="utf-8") as f:
                f.write(globals_text)
        self.addCleanup(shutil.rmtree, folder, True)
        self.folders[name] = folder
        # Nothing may reach the notification server except through the
        # gateway: the direct address given to every client is a dead one.
        settings = dict(settings, server="127.0.0.1:1")
        cli = Cli(self.binary, address(name), password(name), self.server, folder, settings,
                  capture_stderr=True)
        self.addCleanup(cli.close)
        return cli

    def signed_in(self, name, settings):
        cli = self.launch(name, settings)
        cli.expect("signed_in", timeout=40)
        cli.expect("contact_list", timeout=40)
        return cli

    def assert_secret_kept(self, cli, name, secret):
        """The secret is in no output of the client and in none of its files,
        not even encoded: a proxy password given on the command line holds
        for the run only."""
        output = repr(cli.all_events) + "\n".join(cli.raw_lines)
        self.assertNotIn(secret, output)
        self.assertNotIn(secret, cli.stderr_text())
        encoded = base64.b64encode(secret.encode("utf-8"))
        for root, _, files in os.walk(self.folders[name]):
            for file_name in files:
                path = os.path.join(root, file_name)
                with open(path, "rb") as f:
                    data = f.read()
                self.assertNotIn(secret.encode("utf-8"), data, path)
                self.assertNotIn(encoded, data, path)
                self.assertNotIn(password(name).encode("utf-8"), data, path)

    def make_file(self, file_name, size):
        path = os.path.join(self.scratch, file_name)
        with open(path, "wb") as f:
            f.write(random.Random(size).randbytes(size))
        return path

    def run_session_scenario(self, settings):
        """Sign-in, list, presence, a conversation both ways with the second
        client as the invited one, and a file relayed through the switchboard,
        with both clients on the gateway."""
        alice = self.signed_in("alice", settings)
        bob = self.signed_in("bob", settings)
        listed = {c["address"] for c in alice.events_of("contact_list")[0]["contacts"]}
        self.assertEqual(listed, {address("bob"), address("peer")})

        alice.expect("contact", timeout=20, address=address("bob"), status=online)
        bob.send("status AWY")
        alice.expect("contact", timeout=20, address=address("bob"), status="AWY")

        # alice calls; bob is rung (RNG) and answers on his own tunnel.
        alice.send("msg bob@example.com hello through the tunnel")
        alice.send("msg bob@example.com second line, \u00e9t\u00e9 \u4e2d\u6587")
        first = bob.expect("message", timeout=30, text="hello through the tunnel")
        self.assertEqual(first["from"], address("alice"))
        bob.expect("message", timeout=20, text="second line, \u00e9t\u00e9 \u4e2d\u6587")
        bob.send("say %d and back again" % first["conv"])
        reply = alice.expect("message", timeout=20, text="and back again")
        self.assertEqual((reply["conv"], reply["from"]), (1, address("bob")))

        path = self.make_file("tunnelled.bin", 5000)
        alice.send("send %s %s" % (address("bob"), path))
        offer = bob.expect("file_offer", timeout=30, direction="in")
        self.assertEqual((offer["file"], offer["size"]), ("tunnelled.bin", 5000))
        bob.send("accept %s" % offer["transfer"])
        for cli in (bob, alice):
            done = cli.expect("transfer", timeout=60, transfer=offer["transfer"],
                              change=lambda c: c in ("completed", "failed"))
            self.assertEqual((done["change"], done["via"]), ("completed", "switchboard"))
            if cli is bob:
                with open(path, "rb") as a, open(done["path"], "rb") as b:
                    self.assertEqual(a.read(), b.read(), "received file differs")

        # Signing out closes the gateway session ("OUT"); the others learn of
        # it without waiting for the gateway to end an idle session.
        alice.send("quit")
        self.assertEqual(alice.wait_exit(15), 0)
        bob.expect("contact", timeout=IDLE_SECONDS + 20, address=address("alice"),
                   status=lambda s: not online(s))
        bob.send("quit")
        self.assertEqual(bob.wait_exit(15), 0)
        for cli in (alice, bob):
            self.assertFalse(cli.events_of("message_failed"))
        return alice, bob


class ThroughTheGateway(GatewayCase):
    def test_everything_runs_through_the_gateway(self):
        self.run_session_scenario(self.gateway_settings())


@unittest.skipIf(tinyproxy_binary() is None, "tinyproxy not installed")
class ThroughAProxy(GatewayCase):
    def test_everything_runs_through_the_proxy_with_credentials(self):
        with TinyProxy(PROXY_USER, PROXY_PASSWORD, log_level="Info") as proxy:
            alice, bob = self.run_session_scenario(self.gateway_settings(proxy))
            log = proxy.read_log()
        # Gateway requests and the Passport login both went through the proxy.
        self.assertIn("POST http://127.0.0.1:%d/gateway/gateway.dll?" % self.server.gateway, log)
        self.assertIn("CONNECT 127.0.0.1:%d" % self.server.info["passport"], log)
        self.assertIn("Action=open&Server=SB", log)
        self.assert_secret_kept(alice, "alice", PROXY_PASSWORD)
        self.assert_secret_kept(bob, "bob", PROXY_PASSWORD)

    def test_an_earlier_versions_proxy_password_is_taken_once_from_the_file(self):
        """A proxy password an earlier version kept in the file (Base64) is
        used and leaves the file; with no keyring it is kept nowhere else."""
        encoded = base64.b64encode(PROXY_PASSWORD.encode("utf-8")).decode("ascii")
        with TinyProxy(PROXY_USER, PROXY_PASSWORD) as proxy:
            settings = self.gateway_settings(proxy)
            del settings["httpProxyPassword"]
            # No session bus: the user's own keyring is never reached.
            with unittest.mock.patch.dict(os.environ, {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"}):
                cli = self.launch("alice", settings, globals_text="httpProxyPassword=%s\n" % encoded)
            cli.expect("signed_in", timeout=40)
            cli.close()
        self.assert_secret_kept(cli, "alice", PROXY_PASSWORD)

    def test_a_wrong_proxy_password_fails_the_connect_and_leaks_nothing(self):
        with TinyProxy(PROXY_USER, PROXY_PASSWORD) as proxy:
            cli = self.launch("alice", self.gateway_settings(proxy, WRONG_PROXY_PASSWORD))
            state = cli.expect("state", timeout=40, state=lambda s: s not in (0, 1))
            self.assertEqual((state["state"], state["text"]), (4, "Cannot connect to the MSN server."))
            self.assertEqual(cli.wait_exit(15), 3)
            cli.close()
        self.assertFalse(cli.events_of("signed_in"))
        self.assert_secret_kept(cli, "alice", WRONG_PROXY_PASSWORD)


class CutResponses(GatewayCase):
    # Every other gateway response stops in the middle; the next one carries
    # the rest.
    server_options = {"gateway_cut": True}

    def test_nothing_is_lost_when_responses_are_cut(self):
        alice = self.signed_in("alice", self.gateway_settings())
        self.assertEqual(len(alice.events_of("contact_list")[0]["contacts"]), 2)
        peer = self.server.peer(address("peer"), password("peer")).sign_in()
        self.addCleanup(peer.sign_out)
        alice.expect("contact", timeout=20, address=address("peer"), status=online)

        alice.send("msg peer@example.com ring")
        sb, _ = peer.answer_ring(timeout=30)
        self.assertEqual(sb.expect_text(timeout=20), (address("alice"), "ring"))
        # Several lines land in one response, which the gateway cuts inside
        # a payload.
        texts = ["line %d %s" % (i, "\u00fc\u4e2d" * (i * 40)) for i in range(8)]
        for text in texts:
            sb.send_payload(text_message(text))
        for text in texts:
            got = alice.expect("message", timeout=30)
            self.assertEqual((got["from"], got["text"]), (address("peer"), text))
        for i in range(3):
            alice.send("say 1 answer %d" % i)
        for i in range(3):
            self.assertEqual(sb.expect_text(timeout=20), (address("alice"), "answer %d" % i))
        self.assertFalse(alice.events_of("message_failed"))
        sb.close()


class FailingPolls(GatewayCase):
    def setUp(self):
        self.switch = os.path.join(tempfile.mkdtemp(prefix="wrenlix-e2e-gw-switch-"), "fail")
        self.addCleanup(shutil.rmtree, os.path.dirname(self.switch), True)
        self.server_options = {"gateway_fail_polls_file": self.switch}
        super().setUp()

    def test_three_failed_polls_break_the_connection(self):
        alice = self.signed_in("alice", self.gateway_settings())
        open(self.switch, "w").close()
        state = alice.expect("state", timeout=30, state=lambda s: s not in (1, 2))
        self.assertEqual((state["state"], state["text"]), (5, "The connection was lost."))
        self.assertEqual(alice.wait_exit(15), 4)


if __name__ == "__main__":
    unittest.main()
