"""End-to-end: one program per data folder. wrenlix-cli shares a data
folder with other clients of other accounts, refuses (exit status 2, with
the reason on standard error) when another client holds the same account's
folder or the desktop program holds the data folder, and leaves the files
of the one that holds it as they were."""

import fcntl
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Cli, TestServer  # noqa: E402
from signin_support import ALICE, BOB, CliTestCase, account, config, contact  # noqa: E402

IN_USE = 2


def folder_files(folder):
    """Every file below the folder (but the lock files) with its bytes."""
    found = {}
    for directory, _, files in os.walk(folder):
        for name in files:
            if name == "lock":
                continue
            path = os.path.join(directory, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


class OneProgramPerDataFolder(CliTestCase):
    def refused(self, server, address, data):
        cli = Cli(self.binary, address, "secret", server, self.data_dir(data), capture_stderr=True,
                  expected_exit=IN_USE)
        self.addCleanup(cli.close)
        self.assertEqual(cli.wait_exit(20), IN_USE)
        self.assertEqual(cli.all_events, [], "a refused client signs nothing in")
        return cli.stderr_text()

    def test_a_second_client_of_one_account_is_refused_and_other_accounts_share(self):
        with TestServer(config(account(ALICE, contacts=[contact(BOB)]), account(BOB, contacts=[contact(ALICE)]))) \
                as server:
            alice = self.signed_in(server, ALICE, data="shared")
            before = folder_files(self.data_dir("shared"))

            error = self.refused(server, ALICE, "shared")
            self.assertIn("in use by another wrenlix-cli", error)
            self.assertIn(ALICE, error)
            self.assertEqual(folder_files(self.data_dir("shared")), before)

            # Another account on the same data folder runs beside it.
            bob = self.signed_in(server, BOB, data="shared")
            self.quit(bob)
            self.quit(alice)
            # Once the first has ended, the account's folder is free again.
            self.quit(self.signed_in(server, ALICE, data="shared"))

    def test_a_client_is_refused_while_the_desktop_program_holds_the_data_folder(self):
        with TestServer(config(account(ALICE))) as server:
            folder = self.data_dir("desktop")
            os.makedirs(folder, mode=0o700)
            # What the desktop program holds while it runs.
            with open(os.path.join(folder, "lock"), "w") as held:
                fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
                error = self.refused(server, ALICE, "desktop")
                self.assertIn("in use by the Wrenlix desktop program", error)
                self.assertEqual(folder_files(folder), {}, "the refused client wrote nothing")
            self.quit(self.signed_in(server, ALICE, data="desktop"))


if __name__ == "__main__":
    from harness import cli_binary
    cli_binary(sys.argv)
    unittest.main()
