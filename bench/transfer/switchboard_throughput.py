#!/usr/bin/env python3
"""Throughput of a file sent through the switchboard (no direct connection)
between two wrenlix-cli clients via the local test server: one data packet
of 1352 bytes per switchboard acknowledgement.

Usage: switchboard_throughput.py --cli PATH [MiB]   (default 8 MiB)
Measures from the receiver's acceptance to its completed event. Prints the
figure; never fails on a number."""

import os
import random
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from harness import Cli, TestServer, cli_binary  # noqa: E402


def main():
    binary = cli_binary()
    if binary is None:
        sys.exit("wrenlix-cli not found: pass --cli PATH or set WRENLIX_CLI")
    mib = float(sys.argv[1]) if len(sys.argv) > 1 else 8.0
    size = int(mib * 1024 * 1024)
    names = ("alice", "bob")
    accounts = [{"address": n + "@example.com", "password": "pw", "name": n,
                 "contacts": [{"address": o + "@example.com", "name": o, "lists": ["FL", "AL"]}
                              for o in names if o != n]} for n in names]
    scratch = tempfile.mkdtemp(prefix="wrenlix-bench-sb-")
    try:
        path = os.path.join(scratch, "payload.bin")
        with open(path, "wb") as f:
            f.write(random.Random(1).randbytes(size))
        with TestServer({"accounts": accounts, "options": {}}) as server:
            clients = []
            for name in names:
                folder = os.path.join(scratch, name)
                os.makedirs(folder)
                cli = Cli(binary, name + "@example.com", "pw", server, folder,
                          extra_settings={"directTransfers": "0"})
                clients.append(cli)
                cli.expect("contact_list", timeout=30)
            alice, bob = clients
            alice.send("send bob@example.com %s" % path)
            offer = bob.expect("file_offer", timeout=30, direction="in")
            start = time.monotonic()
            bob.send("accept %s" % offer["transfer"])
            done = bob.expect("transfer", timeout=3600, transfer=offer["transfer"],
                              change=lambda c: c in ("completed", "failed"))
            seconds = time.monotonic() - start
            for cli in clients:
                cli.close()
        rate = size / seconds / (1024 * 1024)
        print("switchboard path      %.1f MiB in %.2f s: %.2f MiB/s (%s, %d packets/s)"
              % (mib, seconds, rate, done["change"], size / 1352 / seconds))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
