#!/usr/bin/env python3
"""Throughput of a file sent through the switchboard (no direct connection)
between two wrenlix-cli clients via the local test server: one data packet
of 1352 bytes per switchboard acknowledgement.

Usage: switchboard_throughput.py --cli PATH [MiB [runs]]   (default 8 MiB, one run)
Measures from the receiver's acceptance to its completed event and compares
the received file with the sent one. Prints the figures; never fails on a
number. A run that failed or delivered other bytes is left out of the
figures and makes the exit status 1."""

import os
import random
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from harness import Cli, TestServer, cli_binary  # noqa: E402


def one_run(binary, accounts, scratch, path, run_index):
    """(seconds, change, same bytes) of one transfer between fresh clients."""
    names = ("alice", "bob")
    with TestServer({"accounts": accounts, "options": {}}) as server:
        clients = []
        try:
            for name in names:
                folder = os.path.join(scratch, "%s-%d" % (name, run_index))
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
            same = False
            if done["change"] == "completed":
                with open(path, "rb") as a, open(done["path"], "rb") as b:
                    same = a.read() == b.read()
            return seconds, done["change"], same
        finally:
            for cli in clients:
                cli.close()


def main():
    binary = cli_binary()
    if binary is None:
        sys.exit("wrenlix-cli not found: pass --cli PATH or set WRENLIX_CLI")
    mib = float(sys.argv[1]) if len(sys.argv) > 1 else 8.0
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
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
        times = []
        for run_index in range(runs):
            seconds, change, same = one_run(binary, accounts, scratch, path, run_index)
            print("  run %d: %.2f s (%s, %s)" % (run_index + 1, seconds, change,
                                                "same bytes" if same else "BYTES DIFFER"))
            if change == "completed" and same:
                times.append(seconds)
        if times:
            seconds = statistics.median(times)
            rate = size / seconds / (1024 * 1024)
            print("switchboard path      %.1f MiB in %.2f s (median of %d good run(s)): %.2f MiB/s, %d packets/s"
                  % (mib, seconds, len(times), rate, size / 1352 / seconds))
        print("identical bytes in every run: %s" % ("yes" if len(times) == runs else "NO"))
        return 0 if len(times) == runs else 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
