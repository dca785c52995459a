"""The demo's live contact: Wren (tools/demo/bot.py on the real wrenlix-cli)
against the demo configuration, with wrenlix-cli as the demo user."""

import filecmp
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import REPO_ROOT, Cli, TestServer, cli_binary  # noqa: E402
from signin_support import CliTestCase  # noqa: E402

sys.path.insert(0, os.path.join(REPO_ROOT, "tools", "demo"))
import bot as demo_bot  # noqa: E402
import run_demo  # noqa: E402

cli_binary()  # takes a "--cli PATH" argument out of argv before unittest sees it


class DemoBotTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix="wrenlix-e2e-demo-")
        config, demo, passwords = run_demo.load_demo()
        self.user, self.bot_address = demo["user"], demo["bot"]
        self.server = TestServer(config)
        self.server.start()
        self.addCleanup(self.server.stop)
        self.bot = run_demo.start_bot(self.binary, self.server.info, self.bot_address, passwords[self.bot_address],
                                      os.path.join(self.folder, "bot"))
        self.addCleanup(run_demo.stop, self.bot)
        self.cli = Cli(self.binary, self.user, passwords[self.user], self.server, os.path.join(self.folder, "user"),
                       dict(run_demo.server_settings(self.server.info)))
        self.addCleanup(self.cli.close)
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.cli.expect("signed_in", timeout=30)

    def answer(self, **filters):
        return self.cli.expect("message", timeout=30, **{"from": self.bot_address}, **filters)

    def test_answers_each_message_typing_first(self):
        for index, text in enumerate(("hello", "how are you?")):
            self.cli.send("msg %s %s" % (self.bot_address, text))
            expected, _ = demo_bot.reply_to(text)
            message = self.answer(text=expected)
            if index == 0:
                # The engine repeats a typing notice at most every few
                # seconds, so only the first answer is sure to follow one.
                typing = self.cli.expect("typing", timeout=0, **{"from": self.bot_address})
                events = self.cli.all_events
                self.assertLess(events.index(typing), events.index(message), "typing shown before the answer")

    def test_accepts_a_file_and_says_what_arrived(self):
        path = os.path.join(self.folder, "holiday notes.txt")
        with open(path, "wb") as f:
            f.write(os.urandom(3000))
        self.cli.send("send %s %s" % (self.bot_address, path))
        offer = self.cli.expect("file_offer", timeout=30, direction="out")
        self.cli.expect("transfer", timeout=60, transfer=offer["transfer"], change="completed")
        self.answer(text=demo_bot.received_text("holiday notes.txt", 3000))
        received = [os.path.join(where, name) for where, _, names in os.walk(os.path.join(self.folder, "bot"))
                    for name in names if name == "holiday notes.txt"]
        self.assertEqual(len(received), 1)
        self.assertTrue(filecmp.cmp(path, received[0], shallow=False))

    def test_offers_a_file_when_asked(self):
        self.cli.send("msg %s could you send me a file?" % self.bot_address)
        offer = self.cli.expect("file_offer", timeout=30, direction="in", **{"from": self.bot_address})
        self.assertEqual(offer["file"], demo_bot.NOTE_NAME)
        self.cli.send("accept %s" % offer["transfer"])
        done = self.cli.expect("transfer", timeout=60, transfer=offer["transfer"], change="completed")
        with open(done["path"], encoding="utf-8") as f:
            self.assertEqual(f.read(), demo_bot.NOTE_TEXT)


if __name__ == "__main__":
    unittest.main()
