#!/usr/bin/env python3
"""Chat latency through the HTTP gateway of the local test service.

Two wrenlix-cli clients (alice, bob) sign in with "connection" 1 (or 2
through tinyproxy with --proxy) so that both ends of every switchboard are
tunnelled; alice sends lines one at a time with `say` on one conversation
and the time from writing `say` to alice's input until bob prints the
`message` event is measured. A line goes out at once and reaches bob with
his next poll, so the figure is bound by the poll interval by design: every
two seconds when idle, every 500 ms for a few seconds after traffic. The
lines of the first figure follow each other within that busy window; those
of the second ("after an idle pause") each come after a pause longer than
it, when bob polls only every two seconds.

Usage: bench_gateway_latency.py [--cli PATH] [--lines N] [--idle-lines N]
[--proxy] (or WRENLIX_CLI=path). Prints the figures; never fails on a
number. A line reported failed is left out of the figures and makes the
exit status 1.
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "engine"))

from bench_chat import TimedCli, config, percentile  # noqa: E402
from harness import TestServer, cli_binary  # noqa: E402
from proxy import TinyProxy  # noqa: E402


# Longer than the client's busy polling after traffic (5 s).
IDLE_PAUSE_SECONDS = 6.5


def run(binary, lines, idle_lines, proxy):
    folders = [tempfile.mkdtemp(prefix="wrenlix-bench-gw-") for _ in range(2)]
    try:
        with TestServer(config()) as server:
            settings = {"connection": "1", "gatewayServer": "127.0.0.1:%d" % server.gateway}
            if proxy is not None:
                settings.update(proxy.settings())
            alice = TimedCli(binary, "alice@example.com", "pw", server, folders[0], settings)
            bob = TimedCli(binary, "bob@example.com", "pw", server, folders[1], settings)
            try:
                alice.expect("contact_list", timeout=60)
                bob.expect("contact_list", timeout=60)
                alice.expect("contact", timeout=30, address="bob@example.com",
                             status=lambda s: s not in (None, "", "OFF", "FLN"))
                alice.send("msg bob@example.com warm-up")
                bob.expect("message", text="warm-up", timeout=60)

                def timed_line(text):
                    """Milliseconds until bob shows the line; None when alice
                    reports it failed."""
                    start = time.monotonic()
                    alice.send("say 1 " + text)
                    event = bob.expect("message", text=text, timeout=60)
                    if any(e["text"] == text for e in alice.events_of("message_failed")):
                        return None
                    return (event["_t"] - start) * 1000.0

                latencies = []
                for i in range(lines):
                    latencies.append(timed_line("lat-%d" % i))
                    # The next line starts at another point of bob's poll cycle
                    # (which just ended with this message): spread over ~2.2 s.
                    time.sleep((i * 0.37) % 2.2)
                idle = []
                for i in range(idle_lines):
                    # Each after a pause that lets bob's polling slow down,
                    # at another point of his two-second cycle.
                    time.sleep(IDLE_PAUSE_SECONDS + (i * 0.37) % 2.0)
                    idle.append(timed_line("idle-%d" % i))
                failed = len(alice.events_of("message_failed"))
                return ([v for v in latencies if v is not None], [v for v in idle if v is not None], failed)
            finally:
                alice.close()
                bob.close()
    finally:
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)


def describe(name, values):
    if not values:
        print("  %s: no line arrived" % name)
        return
    print("  %s: median %.0f ms, p90 %.0f ms, min %.0f ms, max %.0f ms (%d lines)" % (
        name, statistics.median(values), percentile(values, 0.9), min(values), max(values), len(values)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", type=int, default=30)
    parser.add_argument("--idle-lines", type=int, default=5)
    parser.add_argument("--proxy", action="store_true", help="through tinyproxy (connection 2)")
    binary = cli_binary(sys.argv)
    args = parser.parse_args()
    if binary is None:
        print("wrenlix-cli not found (use --cli PATH or WRENLIX_CLI)")
        return 1
    if args.proxy:
        with TinyProxy() as proxy:
            latencies, idle, failed = run(binary, args.lines, args.idle_lines, proxy)
    else:
        latencies, idle, failed = run(binary, args.lines, args.idle_lines, None)
    print("gateway latency (say -> message), connection %d:" % (2 if args.proxy else 1))
    describe("one line after another", latencies)
    describe("after an idle pause of %.1f s or more" % IDLE_PAUSE_SECONDS, idle)
    print("  failed: %d" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
