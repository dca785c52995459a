#!/usr/bin/env python3
"""Chat throughput and latency through the local test service.

Two wrenlix-cli clients (alice, bob) sign in to tools/testserver; alice sends
lines with `say` on one conversation and bob's `message` events are timed.

  latency: one line at a time; time from writing `say` to alice's input to
           bob printing the `message` event (median, 99th percentile).
  burst:   all lines written at once; messages per second until the last
           one arrives at bob.

Usage: bench_chat.py [--cli PATH] [--latency N] [--burst N]
(or WRENLIX_CLI=path). Prints the figures; never fails on a number, but
exits with status 1 when the burst arrived out of order or a line failed.
"""

import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from harness import Cli, TestServer, cli_binary  # noqa: E402


class TimedCli(Cli):
    """Cli whose events carry their arrival time ("_t", monotonic seconds)."""

    def _read_loop(self):
        for raw in self.process.stdout:
            now = time.monotonic()
            text = raw.decode("utf-8", errors="replace").strip()
            try:
                event = json.loads(text)
            except ValueError:
                continue
            if not isinstance(event, dict) or "event" not in event:
                continue
            event["_t"] = now
            with self._cond:
                self.all_events.append(event)
                self._pending.append(event)
                self._cond.notify_all()
        with self._cond:
            self._eof = True
            self._cond.notify_all()


def config():
    names = ["alice", "bob"]
    return {"accounts": [{"address": n + "@example.com", "password": "pw", "name": n.title(),
                          "contacts": [{"address": o + "@example.com", "name": o.title(),
                                        "lists": ["FL", "AL"]} for o in names if o != n]}
                         for n in names]}


def percentile(values, fraction):
    ordered = sorted(values)
    index = min(len(ordered) - 1, max(0, int(round(fraction * (len(ordered) - 1)))))
    return ordered[index]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--latency", type=int, default=300)
    parser.add_argument("--burst", type=int, default=1000)
    binary = cli_binary(sys.argv)
    args = parser.parse_args()
    if binary is None:
        print("wrenlix-cli not found (use --cli PATH or WRENLIX_CLI)")
        return 1

    folders = [tempfile.mkdtemp(prefix="wrenlix-bench-") for _ in range(2)]
    try:
        with TestServer(config()) as server:
            alice = TimedCli(binary, "alice@example.com", "pw", server, folders[0])
            bob = TimedCli(binary, "bob@example.com", "pw", server, folders[1])
            try:
                alice.expect("contact_list", timeout=30)
                bob.expect("contact_list", timeout=30)
                alice.expect("contact", timeout=20, address="bob@example.com",
                             status=lambda s: s not in (None, "", "OFF"))

                alice.send("msg bob@example.com warm-up")
                bob.expect("message", text="warm-up", timeout=30)

                latencies = []
                for i in range(args.latency):
                    text = "lat-%d" % i
                    start = time.monotonic()
                    alice.send("say 1 " + text)
                    event = bob.expect("message", text=text, timeout=30)
                    latencies.append((event["_t"] - start) * 1000.0)

                start = time.monotonic()
                lines = "".join("say 1 burst-%d\n" % i for i in range(args.burst))
                alice.process.stdin.write(lines.encode("utf-8"))
                alice.process.stdin.flush()
                last = bob.expect("message", text="burst-%d" % (args.burst - 1), timeout=120)
                elapsed = last["_t"] - start
                received = [e for e in bob.events_of("message") if e["text"].startswith("burst-")]
                in_order = [e["text"] for e in received] == ["burst-%d" % i for i in range(args.burst)]
                failed = len(alice.events_of("message_failed"))

                print("latency (say -> message), %d lines one at a time:" % len(latencies))
                print("  median %.2f ms, p99 %.2f ms, min %.2f ms, max %.2f ms" % (
                    statistics.median(latencies), percentile(latencies, 0.99),
                    min(latencies), max(latencies)))
                print("burst of %d lines: %.2f s, %.0f messages/s, in order: %s, failed: %d" % (
                    args.burst, elapsed, args.burst / elapsed, in_order, failed))
                if not in_order or failed:
                    return 1
            finally:
                alice.close()
                bob.close()
    finally:
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
