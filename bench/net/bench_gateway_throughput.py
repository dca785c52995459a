#!/usr/bin/env python3
"""File throughput through the HTTP gateway of the local test service.

Two wrenlix-cli clients (alice, bob) sign in with "connection" 1 and
"directTransfers" 0, so every byte of the file travels as switchboard P2P
packets inside gateway POSTs and poll responses. alice sends a file of
random bytes to bob; the time from bob's `accept` to bob's `completed`
event is measured and the received file is compared with the original.

Usage: bench_gateway_throughput.py [--cli PATH] [--kib N] [--runs N]
(or WRENLIX_CLI=path; default 1024 KiB, one run). Prints the figures;
never fails on a number. A run whose transfer failed or delivered other
bytes is printed as such, left out of the figures, and makes the exit
status 1.
"""

import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "engine"))

from bench_chat import config  # noqa: E402
from harness import Cli, TestServer, cli_binary  # noqa: E402


def one_run(binary, size, scratch, run_index, timeout):
    path = os.path.join(scratch, "payload-%d.bin" % run_index)
    with open(path, "wb") as f:
        f.write(random.Random(size + run_index).randbytes(size))
    folders = [tempfile.mkdtemp(prefix="wrenlix-bench-gwfile-", dir=scratch) for _ in range(2)]
    with TestServer(config()) as server:
        settings = {"connection": "1", "gatewayServer": "127.0.0.1:%d" % server.gateway,
                    "directTransfers": "0", "server": "127.0.0.1:1"}
        alice = Cli(binary, "alice@example.com", "pw", server, folders[0], settings)
        bob = Cli(binary, "bob@example.com", "pw", server, folders[1], settings)
        try:
            alice.expect("contact_list", timeout=60)
            bob.expect("contact_list", timeout=60)
            alice.expect("contact", timeout=30, address="bob@example.com",
                         status=lambda s: s not in (None, "", "OFF", "FLN"))
            alice.send("send bob@example.com %s" % path)
            offer = bob.expect("file_offer", timeout=60, direction="in")
            start = time.monotonic()
            bob.send("accept %s" % offer["transfer"])
            done = bob.expect("transfer", timeout=timeout, transfer=offer["transfer"],
                              change=lambda c: c in ("completed", "failed"))
            seconds = time.monotonic() - start
            same = False
            if done["change"] == "completed":
                with open(path, "rb") as a, open(done["path"], "rb") as b:
                    same = a.read() == b.read()
            return seconds, done["change"], done.get("via"), same
        finally:
            alice.close()
            bob.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kib", type=int, default=1024)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=1800)
    binary = cli_binary(sys.argv)
    args = parser.parse_args()
    if binary is None:
        print("wrenlix-cli not found (use --cli PATH or WRENLIX_CLI)")
        return 1
    size = args.kib * 1024
    scratch = tempfile.mkdtemp(prefix="wrenlix-bench-gwfile-")
    try:
        times = []
        bad = 0
        for run_index in range(args.runs):
            seconds, change, via, same = one_run(binary, size, scratch, run_index, args.timeout)
            print("  run %d: %d KiB in %.2f s = %.1f KiB/s (%s via %s, %s)"
                  % (run_index + 1, args.kib, seconds, args.kib / seconds, change, via,
                     "same bytes" if same else "BYTES DIFFER"))
            if change == "completed" and same:
                times.append(seconds)
            else:
                bad += 1
        print("gateway file throughput (connection 1, directTransfers 0), %d KiB, %d good run(s) of %d:"
              % (args.kib, len(times), args.runs))
        if times:
            median = statistics.median(times)
            print("  median %.2f s = %.1f KiB/s" % (median, args.kib / median))
        print("identical bytes in every run: %s" % ("yes" if bad == 0 else "NO"))
        if bad:
            return 1
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
