#!/usr/bin/env python3
"""Starts the Wrenlix demo: the local test server with the demo accounts
(demo.json), the live contact Wren (bot.py), a few contacts that are online,
busy or away, and the desktop program signed in to none of them yet, with the
demo account's address filled in. Ends everything when the program ends.

    run_demo.py --build BUILD_DIR [--verbose] [--serve-only]

With --serve-only it starts the server, the bot and the present contacts
but not the program, prints one JSON line for a driver that signs in by
itself ({"ns", "passport_url", "ca_file", "user", "password"}; the
password goes only to that pipe) and runs until its standard input ends
(tools/screenshots.sh uses it).

Every account gets a fresh random password; the demo account's is printed
here and shown nowhere else (the server reads its configuration through a
pipe). The program keeps its settings in a fresh folder below the user's
cache folder (or the temporary folder), removed at the end; the user's own
data folder is never touched. Everything listens on 127.0.0.1 only.
"""

import argparse
import json
import os
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
REPO_ROOT = os.path.dirname(os.path.dirname(HERE))
SERVER_SCRIPT = os.path.join(REPO_ROOT, "tools", "testserver", "server.py")
BOT_SCRIPT = os.path.join(HERE, "bot.py")
CONFIG_FILE = os.path.join(HERE, "demo.json")
STARTUP_SECONDS = 30


def new_password():
    alphabet = "abcdefghjkmnpqrstuvwxyz23456789"
    return "".join(secrets.choice(alphabet) for _ in range(10))


def load_demo():
    """(server configuration with fresh passwords, the "demo" section,
    {address: password})."""
    with open(CONFIG_FILE, encoding="utf-8") as f:
        config = json.load(f)
    demo = config.pop("demo")
    passwords = {}
    for account in config["accounts"]:
        passwords[account["address"]] = account["password"] = new_password()
    return config, demo, passwords


def server_settings(info):
    """The --set pairs that point a client at the running test server."""
    return [("server", "127.0.0.1:%d" % info["ns"]),
            ("passportUrl", info["passport_url"]),
            ("passportCaFile", info["ca_file"]),
            # Files go through the server too, so nothing listens beyond it.
            ("directTransfers", "0")]


def _read_line(process, what):
    """The first line of a child's output, or an error after a while."""
    lines = []
    reader = threading.Thread(target=lambda: lines.append(process.stdout.readline()), daemon=True)
    reader.start()
    reader.join(STARTUP_SECONDS)
    if not lines or not lines[0]:
        raise RuntimeError("%s did not start" % what)
    return lines[0].decode("utf-8")


def start_server(config, verbose=False):
    """The test server reading its configuration from a pipe; returns
    (process, ready information). It ends when its standard input ends."""
    read_end, write_end = os.pipe()
    with os.fdopen(write_end, "w", encoding="utf-8") as f:
        f.write(json.dumps(config))
    command = [sys.executable, SERVER_SCRIPT, "--config", "/dev/fd/%d" % read_end]
    if verbose:
        command.append("--verbose")
    try:
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   pass_fds=(read_end,), start_new_session=True)
    finally:
        os.close(read_end)
    return process, json.loads(_read_line(process, "the test server"))


def start_bot(cli, info, address, password, data_dir, verbose=False):
    """Wren on wrenlix-cli, signed in; it ends when its standard input ends."""
    command = [sys.executable, BOT_SCRIPT, "--cli", cli, "--account", address, "--data-dir", data_dir]
    for key, value in server_settings(info):
        command += ["--set", "%s=%s" % (key, value)]
    if verbose:
        command.append("--verbose")
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               start_new_session=True)
    process.stdin.write((password + "\n").encode("utf-8"))
    process.stdin.flush()
    if json.loads(_read_line(process, "the demo bot")).get("bot") != "ready":
        raise RuntimeError("the demo bot did not sign in")
    return process


def start_present_contact(cli, info, address, password, status, data_dir):
    """A contact that only stays signed in with a status."""
    command = [cli, "--account", address, "--status", status, "--data-dir", data_dir]
    for key, value in server_settings(info):
        command += ["--set", "%s=%s" % (key, value)]
    process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               start_new_session=True)
    process.stdin.write((password + "\n").encode("utf-8"))
    process.stdin.flush()
    return process


def stop(process, seconds=10):
    """Ends a child by closing its standard input, then by signals."""
    if process is None:
        return
    try:
        process.stdin.close()
    except (OSError, AttributeError):
        pass
    for send in (None, process.terminate, process.kill):
        if send is not None:
            send()
        try:
            process.wait(seconds)
            return
        except subprocess.TimeoutExpired:
            pass


def wait_for_end_of_input(stopping):
    """Until standard input ends (the driver is done) or a signal came."""
    reader = threading.Thread(target=sys.stdin.buffer.read, daemon=True)
    reader.start()
    while reader.is_alive() and not stopping.is_set():
        reader.join(0.5)


def demo_folder():
    """A fresh private folder below the user's cache folder, else the
    temporary folder."""
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    try:
        os.makedirs(cache, mode=0o700, exist_ok=True)
        return tempfile.mkdtemp(prefix="wrenlix-demo-", dir=cache)
    except OSError:
        return tempfile.mkdtemp(prefix="wrenlix-demo-")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(REPO_ROOT, "build"))
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--serve-only", action="store_true")
    args = parser.parse_args(argv)
    program = os.path.join(args.build, "wrenlix")
    cli = os.path.join(args.build, "wrenlix-cli")

    config, demo, passwords = load_demo()
    folder = demo_folder()
    children = []
    gui = None
    stopping = threading.Event()

    def on_signal(*_):
        stopping.set()
        if gui is not None and gui.poll() is None:
            gui.terminate()
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    try:
        server, info = start_server(config, args.verbose)
        children.append(server)
        bot = demo["bot"]
        children.append(start_bot(cli, info, bot, passwords[bot], os.path.join(folder, "bot"), args.verbose))
        for address, status in demo.get("present", {}).items():
            children.append(start_present_contact(cli, info, address, passwords[address], status,
                                                  os.path.join(folder, "contacts")))
        if stopping.is_set():
            return 1
        user = demo["user"]
        if args.serve_only:
            ready = {key: info[key] for key in ("ns", "passport_url", "ca_file")}
            ready.update(user=user, password=passwords[user])
            print(json.dumps(ready))
            sys.stdout.flush()
            wait_for_end_of_input(stopping)
            return 0
        print("Wrenlix demo, on a local test server (127.0.0.1 only)\n"
              "  sign in as:  %s\n"
              "  password:    %s\n"
              "  Wren (demo bot) answers your messages, accepts files and sends you\n"
              "  a small file when you ask for one (\"send me a file\").\n"
              "  Closing Wrenlix (File > Quit) ends the demo." % (user, passwords[user]))
        sys.stdout.flush()
        command = [program, "--data-dir", os.path.join(folder, "data"), "--set", "user=" + user]
        for key, value in server_settings(info):
            command += ["--set", "%s=%s" % (key, value)]
        gui = subprocess.Popen(command)
        while gui.poll() is None:
            try:
                gui.wait()
            except InterruptedError:
                pass
        return gui.returncode
    finally:
        for child in reversed(children):
            stop(child)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
