"""wrenlix-cli with malformed values in the program-wide settings: a proxy
password that is not Base64, numbers that are not numbers and server
addresses that do not parse. Signing in may fail, but standard output must
stay a stream of JSON events and the client must end with one of its exit
statuses. Every address involved is on this machine: the values that do not
parse are only given where a fallback to a public default would not be
used."""

import os
import socket
import sys
import time
import unittest

from harness import Cli, TestServer
from signin_support import ALICE, BOB, CliTestCase, account, config, contact

# Exit statuses that a run without a usage error may end with.
RUN_EXIT_STATUSES = (0, 3, 4)


class MalformedSettingsTest(CliTestCase):
    def refusing_port(self):
        """A port held bound but not listening: every connection is refused."""
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(sock.close)
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]

    @staticmethod
    def store(data_dir, values):
        """Writes the program-wide settings file as a damaged one would be
        found at start-up (wrenlix-cli's --set would encode the password)."""
        os.makedirs(data_dir, mode=0o700, exist_ok=True)
        with open(os.path.join(data_dir, "globals"), "w", encoding="utf-8") as f:
            for key, value in values.items():
                f.write("%s=%s\n" % (key, value))

    def run_to_the_end(self, cli):
        """Lets the client sign in or give up; a client that signed in is
        told to quit. Returns its exit status."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if cli.process.poll() is not None:
                return cli.wait_exit(0)
            if cli.events_of("signed_in"):
                cli.send("quit")
                return cli.wait_exit(20)
            time.sleep(0.1)
        return None

    def test_stdout_stays_json_whatever_the_stored_values(self):
        server_config = config(account(ALICE, contacts=[contact(BOB)]), account(BOB))
        with TestServer(server_config) as server:
            gateway = "127.0.0.1:%d" % server.gateway
            cases = [
                # (what, stored values, text expected on standard error)
                ("proxy password not Base64, through a proxy that refuses",
                 {"connection": "2", "gatewayServer": gateway, "server": "127.0.0.1:1",
                  "httpProxyAddress": "127.0.0.1", "httpProxyPort": str(self.refusing_port()),
                  "httpProxyUsername": "user", "httpProxyPassword": "abc"},
                 "Base64"),
                ("proxy password with a character outside the alphabet",
                 {"connection": "2", "gatewayServer": gateway, "server": "127.0.0.1:1",
                  "httpProxyAddress": "127.0.0.1", "httpProxyPort": str(self.refusing_port()),
                  "httpProxyPassword": "YWJj*mFk"},
                 "Base64"),
                # Unparsable numbers read as their defaults (direct TCP), so the
                # gateway address, which would not parse either, is never used.
                ("numbers that are not numbers",
                 {"connection": "abc", "httpProxyPort": "x", "language": "zz", "directTransfers": "?",
                  "gatewayServer": ":::"},
                 None),
                # Through the gateway, the notification server named in the
                # settings only travels as a parameter to the local gateway.
                ("notification server with a port that is not a number",
                 {"connection": "1", "gatewayServer": gateway, "server": "127.0.0.1:notaport",
                  "directTransfers": "0"},
                 None),
            ]
            for what, values, warning in cases:
                with self.subTest(what):
                    self.store(self.data_dir(what), values)
                    # The client's own --set values come after the file's;
                    # the server address is repeated so it is not replaced.
                    settings = {"server": values["server"]} if "server" in values else {}
                    cli = Cli(self.binary, ALICE, "secret", server, self.data_dir(what), settings,
                              capture_stderr=True)
                    self.addCleanup(cli.close)
                    status = self.run_to_the_end(cli)
                    cli.close()
                    self.assertIn(status, RUN_EXIT_STATUSES)
                    # Every line on standard output was a JSON event.
                    self.assertEqual(cli.raw_lines, [])
                    self.assertTrue(cli.events_of("state"))
                    if warning is not None:
                        self.assertIn(warning, cli.stderr_text())


if __name__ == "__main__":
    from harness import cli_binary
    cli_binary(sys.argv)
    unittest.main()
