"""Shared bits of the sign-in and contact-list end-to-end tests."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import Cli, cli_binary

ALICE = "alice@example.com"
BOB = "bob@example.com"
CAROL = "carol@example.com"


def account(address, password="secret", name=None, groups=(), contacts=()):
    return {"address": address, "password": password, "name": name or address.split("@")[0].title(),
            "groups": list(groups), "contacts": list(contacts)}


def contact(address, lists=11, groups=(), name=None):
    entry = {"address": address, "lists": lists, "groups": list(groups)}
    if name:
        entry["name"] = name
    return entry


def config(*accounts, **options):
    return {"accounts": list(accounts), "options": options}


class _CliWithArgs(Cli):
    """Cli with extra command-line arguments (e.g. --status)."""

    def __init__(self, binary, account, password, server, data_dir, settings, args):
        if args:
            real_popen = subprocess.Popen

            def popen(command, *a, **kw):
                return real_popen(list(command) + args, *a, **kw)

            subprocess.Popen = popen
            try:
                super().__init__(binary, account, password, server, data_dir, settings)
            finally:
                subprocess.Popen = real_popen
        else:
            super().__init__(binary, account, password, server, data_dir, settings)


class CliTestCase(unittest.TestCase):
    """Gives each test its own data folders and closes every client it starts."""

    @classmethod
    def setUpClass(cls):
        cls.binary = cli_binary()
        if cls.binary is None:
            raise unittest.SkipTest("wrenlix-cli not built (set WRENLIX_CLI or pass --cli PATH)")

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="wrenlix-e2e-")
        self.addCleanup(shutil.rmtree, self.root, True)

    def data_dir(self, name):
        return os.path.join(self.root, name)

    def start(self, test_server, address, password="secret", data=None, settings=None, args=()):
        """Starts wrenlix-cli; `settings` are extra --set values, `args`
        extra command-line arguments."""
        cli = _CliWithArgs(self.binary, address, password, test_server, self.data_dir(data or address),
                           settings, list(args))
        self.addCleanup(cli.close)
        return cli

    def signed_in(self, test_server, address, password="secret", data=None, settings=None, args=()):
        """A client that has signed in and received its contact list."""
        cli = self.start(test_server, address, password, data, settings, args)
        cli.expect("signed_in", timeout=20)
        cli.expect("contact_list", timeout=20)
        return cli

    def quit(self, cli):
        cli.send("quit")
        self.assertEqual(cli.wait_exit(10), 0)

    @staticmethod
    def read_settings(path):
        values = {}
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                for line in f:
                    if "=" in line and not line.startswith("["):
                        key, _, value = line.rstrip("\n").partition("=")
                        values[key] = value
        return values
