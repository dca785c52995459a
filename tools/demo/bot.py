#!/usr/bin/env python3
"""Wren, the demo's live contact: a small bot driving the real wrenlix-cli.

    bot.py --cli PATH --account ADDRESS [--data-dir DIR] [--set KEY=VALUE]...

The password is the first line of standard input (as for wrenlix-cli).
Prints {"bot": "ready"} on standard output once signed in. Then it answers
each message (showing that it types first), accepts every file it is offered
and says what arrived, and offers a small file when asked for one. It signs
out and ends when its standard input ends or on SIGTERM/SIGINT.
"""

import argparse
import json
import os
import re
import signal
import subprocess
import sys
import threading

# How long the bot "types" before its answer appears.
TYPING_SECONDS = 0.8
NOTE_NAME = "wren-note.txt"
NOTE_TEXT = ("Hello from Wren, the Wrenlix demo bot.\n"
             "This little file came to you through the local test server.\n")

_ASKS_FOR_FILE = re.compile(r"\b(send|give|want|need)\b.*\bfiles?\b|\bfiles?\b.*\bplease\b|文件", re.I)
_GREETING = re.compile(r"^\s*(hi|hello|hey|good (morning|afternoon|evening)|你好|您好)\b", re.I)


def reply_to(text):
    """(answer, offer_a_file) for a message the bot received."""
    if _ASKS_FOR_FILE.search(text):
        return "Here comes a small file: %s." % NOTE_NAME, True
    if _GREETING.search(text):
        return ("Hello! I'm Wren, the demo bot. Send me a message or a file, "
                "or ask me to send you a file."), False
    quoted = text if len(text) <= 200 else text[:200] + "..."
    return ('You said: "%s". Send me a file and I\'ll tell you what arrived, '
            'or ask me to send you a file.' % quoted), False


def received_text(name, size):
    return "Got your file %s (%d bytes), thanks!" % (name, size)


def failed_text(name, reason):
    return "Your file %s did not arrive (%s)." % (name, reason or "failed")


def command_text(text):
    """TEXT as wrenlix-cli reads it: \\n is a line break, \\\\ a backslash."""
    return text.replace("\\", "\\\\").replace("\r", "").replace("\n", "\\n")


class Bot:
    def __init__(self, cli, account, data_dir, settings, verbose=False):
        self.account = account
        self.data_dir = data_dir
        self.verbose = verbose
        os.makedirs(data_dir, mode=0o700, exist_ok=True)
        self.note = os.path.join(data_dir, NOTE_NAME)
        with open(self.note, "w", encoding="utf-8") as f:
            f.write(NOTE_TEXT)
        command = [cli, "--account", account, "--data-dir", data_dir]
        for key, value in settings:
            command += ["--set", "%s=%s" % (key, value)]
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self._lock = threading.Lock()
        self._offers = {}  # transfer -> (conversation, file name, size)
        self._ended = False

    def log(self, text):
        if self.verbose:
            sys.stderr.write("bot: %s\n" % text)
            sys.stderr.flush()

    def send(self, line):
        with self._lock:
            if self._ended:
                return
            try:
                self.process.stdin.write((line + "\n").encode("utf-8"))
                self.process.stdin.flush()
            except (BrokenPipeError, ValueError):
                self._ended = True

    def stop(self):
        """Signs out (the CLI waits until every line is delivered)."""
        self.send("quit")
        with self._lock:
            self._ended = True
            try:
                self.process.stdin.close()
            except OSError:
                pass

    def answer(self, conv, text):
        """Typing first, then the answer a moment later."""
        self.send("typing %s" % conv)
        timer = threading.Timer(TYPING_SECONDS, lambda: self.send("say %s %s" % (conv, command_text(text))))
        timer.daemon = True
        timer.start()

    def handle(self, event):
        kind = event.get("event")
        if kind == "signed_in":
            sys.stdout.write(json.dumps({"bot": "ready"}) + "\n")
            sys.stdout.flush()
        elif kind == "message" and event.get("from", "").lower() != self.account.lower():
            answer, offer = reply_to(event.get("text", ""))
            self.answer(event["conv"], answer)
            if offer:
                self.send("send %s %s" % (event["from"], self.note))
        elif kind == "file_offer" and event.get("direction") == "in":
            self._offers[event["transfer"]] = (event["conv"], event.get("file", ""), event.get("size", 0))
            self.send("accept %s" % event["transfer"])
        elif kind == "transfer" and event.get("transfer") in self._offers:
            conv, name, size = self._offers[event["transfer"]]
            if event.get("change") == "completed":
                del self._offers[event["transfer"]]
                self.answer(conv, received_text(name, event.get("bytes", size)))
            elif event.get("change") == "failed":
                del self._offers[event["transfer"]]
                self.answer(conv, failed_text(name, event.get("reason")))

    def run(self):
        """Handles the CLI's events until it ends; returns its exit status."""
        for raw in self.process.stdout:
            try:
                event = json.loads(raw.decode("utf-8", errors="replace"))
            except ValueError:
                continue
            self.log(json.dumps(event))
            if isinstance(event, dict):
                self.handle(event)
        return self.process.wait()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--account", required=True)
    parser.add_argument("--data-dir", required=True)
    parser.add_argument("--set", action="append", default=[], metavar="KEY=VALUE")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args(argv)
    settings = [tuple(item.split("=", 1)) for item in args.set if "=" in item]
    password = sys.stdin.buffer.readline().decode("utf-8").rstrip("\r\n")

    bot = Bot(args.cli, args.account, args.data_dir, settings, args.verbose)
    bot.send(password)
    password = None

    signal.signal(signal.SIGTERM, lambda *_: bot.stop())
    signal.signal(signal.SIGINT, lambda *_: bot.stop())

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except (OSError, ValueError):
            pass
        bot.stop()
    threading.Thread(target=watch_stdin, daemon=True).start()
    return bot.run()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
