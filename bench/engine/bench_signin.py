#!/usr/bin/env python3
"""Sign-in with a large contact list through the local test service.

One account with N contacts (default 5,000) in G groups (default 100) signs
in with wrenlix-cli. Figures:

  download: from the `signed_in` event (the server's "USR ... OK" handled)
            to the first `contact_list` event, wall time and the client's
            CPU time (user + system, from /proc) over the same span;
  cache:    the same for a second sign-in, whose unchanged list comes from
            the cache files;
  raw read: a plain socket client signs in the same account and only reads
            the list's bytes until the last LST/LSG line (no parsing),
            wall time from sending SYN.

Usage: bench_signin.py [--cli PATH] [--contacts N] [--groups G] [--runs R]
(or WRENLIX_CLI=path). Prints the figures; never fails on a number, but
exits with status 1 when a sign-in did not show every contact and group.
"""

import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from harness import Cli, CommandStream, TestServer, answer_challenge, cli_binary, passport_login  # noqa: E402

ACCOUNT = "big@example.com"
PASSWORD = "pw"
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class TimedCli(Cli):
    """Cli that stamps each event with its arrival time and the client's CPU
    seconds at that moment."""

    def _read_loop(self):
        for raw in self.process.stdout:
            now = time.monotonic()
            cpu = cpu_seconds(self.process.pid)
            try:
                event = json.loads(raw.decode("utf-8", errors="replace"))
            except ValueError:
                continue
            if not isinstance(event, dict) or "event" not in event:
                continue
            event["_t"], event["_cpu"] = now, cpu
            with self._cond:
                self.all_events.append(event)
                self._pending.append(event)
                self._cond.notify_all()
        with self._cond:
            self._eof = True
            self._cond.notify_all()


def cpu_seconds(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
    except (OSError, IndexError, ValueError):
        return float("nan")


def config(contacts, groups):
    group_names = ["Group %03d" % g for g in range(groups)]
    entries = [{"address": "contact%05d@example.com" % i, "name": "Contact Number %d" % i,
                "lists": 11, "groups": [group_names[i % groups]]} for i in range(contacts)]
    return {"accounts": [{"address": ACCOUNT, "password": PASSWORD, "name": "Big",
                          "groups": group_names, "contacts": entries}], "options": {}}


def timed_sign_in(binary, server, data_dir):
    cli = TimedCli(binary, ACCOUNT, PASSWORD, server, data_dir)
    try:
        signed = cli.expect("signed_in", timeout=120)
        listing = cli.expect("contact_list", timeout=600)
        cli.send("quit")
        cli.wait_exit(60)
        return (listing["_t"] - signed["_t"], listing["_cpu"] - signed["_cpu"], len(listing["contacts"]),
                len(listing["groups"]))
    finally:
        cli.close()


def raw_read(server):
    """Signs in over a plain socket and times reading the list's bytes."""
    ns = CommandStream(server.ns, on_challenge=answer_challenge)
    try:
        ns.expect("VER", trid=ns.send("VER", "MSNP10", "CVR0"))
        ns.expect("CVR", trid=ns.send("CVR", "0x0409", "winnt", "5.1", "i386", "MSNMSGR", "6.2", "MSMSGS",
                                      ACCOUNT))
        reply = ns.reply(ns.send("USR", "TWN", "I", ACCOUNT))
        _, ticket = passport_login(server.passport_url, server.ca_file, ACCOUNT, PASSWORD, reply[4])
        ns.expect("USR", trid=ns.send("USR", "TWN", "S", ticket))
        ns.expect("MSG")
        return _read_list(ns)
    finally:
        ns.close()


def _read_list(ns):
    """Counts list lines as the stream's reader thread cuts them; nothing
    else is done with them."""
    start = time.monotonic()
    trid = ns.send("SYN", "0", "0")
    syn = ns.expect("SYN", trid=trid, timeout=60)
    expected = int(syn[4]) + int(syn[5])
    seen = 0
    while seen < expected:
        with ns._cond:
            items, ns.backlog = ns.backlog, []
            if not items:
                ns._cond.wait(5)
        seen += sum(1 for cmd in items if cmd.name in ("LST", "LSG"))
    return time.monotonic() - start, expected


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli")
    parser.add_argument("--contacts", type=int, default=5000)
    parser.add_argument("--groups", type=int, default=100)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    if args.cli:
        os.environ["WRENLIX_CLI"] = args.cli
    binary = cli_binary([])
    if binary is None:
        print("wrenlix-cli not found (set WRENLIX_CLI or pass --cli)")
        return 1

    root = tempfile.mkdtemp(prefix="wrenlix-bench-signin-")
    try:
        downloads, caches, raws = [], [], []
        for run in range(args.runs):
            with TestServer(config(args.contacts, args.groups), startup_timeout=120) as server:
                data_dir = os.path.join(root, "run%d" % run)
                downloads.append(timed_sign_in(binary, server, data_dir))
                caches.append(timed_sign_in(binary, server, data_dir))
                raws.append(raw_read(server))
        contacts, groups = downloads[0][2], downloads[0][3]
        print("sign-in with %d contacts in %d groups, %d runs (median)" % (contacts, groups, args.runs))
        print("  download  wall %7.1f ms   client CPU %7.1f ms"
              % (1000 * statistics.median(d[0] for d in downloads),
                 1000 * statistics.median(d[1] for d in downloads)))
        print("  cache     wall %7.1f ms   client CPU %7.1f ms"
              % (1000 * statistics.median(c[0] for c in caches),
                 1000 * statistics.median(c[1] for c in caches)))
        print("  raw read  wall %7.1f ms   (%d lines, plain Python socket reader)"
              % (1000 * statistics.median(r[0] for r in raws), raws[0][1]))
        complete = all(run[2:] == (args.contacts, args.groups) for run in downloads + caches)
        print("every sign-in showed every contact and group: %s" % ("yes" if complete else "NO"))
        if not complete:
            return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
