#!/usr/bin/env python3
"""Self-test of tools/testserver over raw loopback sockets."""

import http.client
import os
import socket
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import (CommandStream, Switchboard, TestServer, answer_challenge,  # noqa: E402
                     passport_login, text_message)

ALICE, BOB, CAROL = "alice@example.com", "bob@example.com", "carol@example.com"


def config(**options):
    return {
        "accounts": [
            {"address": ALICE, "password": "p,w%d 1", "name": "Alice A", "groups": ["Friends", "Work"],
             "contacts": [
                 {"address": BOB, "name": "Bob", "lists": ["FL", "AL"], "groups": ["Friends"]},
                 {"address": CAROL, "name": "Carol", "lists": "FL,AL", "groups": ["Friends", "Work"]},
                 {"address": "dave@example.com", "name": "Dave", "lists": ["RL"]},
             ]},
            {"address": BOB, "password": "bobpw", "name": "Bob B",
             "contacts": [{"address": ALICE, "lists": ["FL", "AL"]}]},
            {"address": CAROL, "password": "carolpw", "name": "Carol C",
             "contacts": [{"address": ALICE, "lists": ["FL", "AL"]}]},
        ],
        "options": options,
    }


PASSWORDS = {ALICE: "p,w%d 1", BOB: "bobpw", CAROL: "carolpw"}


def sign_in(server, address, status="NLN", version="0 0"):
    return server.peer(address, PASSWORDS[address]).sign_in(status=status, sync_version=version)


def gateway_post(port, query, body=b""):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    conn.request("POST", "/gateway/gateway.dll?" + query, body=body)
    response = conn.getresponse()
    data = response.read()
    header = response.getheader("X-MSN-Messenger") or ""
    conn.close()
    return response.status, header, data


def session_of(header):
    return header.split("SessionID=", 1)[1].split(";", 1)[0]


class SignInAndSync(unittest.TestCase):
    def test_sign_in_list_and_cached_version(self):
        with TestServer(config()) as server:
            alice = sign_in(server, ALICE, status=None)
            sync = alice.sync
            self.assertEqual(sync[4:], ["3", "2"])
            groups = {cmd[2]: cmd[1] for cmd in alice.list_lines if cmd.name == "LSG"}
            self.assertEqual(set(groups.values()), {"Friends", "Work"})
            lst = {cmd[1]: cmd for cmd in alice.list_lines if cmd.name == "LST"}
            bob = lst["N=" + BOB]
            self.assertEqual(bob[2], "F=Bob")
            self.assertTrue(bob[3].startswith("C=") and len(bob[3]) > 10)
            self.assertEqual(bob[4], "11")  # FL AL, and RL because Bob lists Alice
            self.assertEqual([groups[g] for g in bob[5].split(",")], ["Friends"])
            self.assertEqual(len(lst["N=" + CAROL][5].split(",")), 2)
            self.assertEqual(lst["N=dave@example.com"].words[2:], ["F=Dave", "8"])
            # Real servers also send GTC and BLP during a sync.
            names = [c.name for c in alice.ns.drain()]
            self.assertIn("GTC", names)
            self.assertIn("BLP", names)
            # Same version: no list.
            version = " ".join(sync.words[2:4])
            trid = alice.ns.send("SYN", *version.split(" "))
            self.assertEqual(alice.ns.reply(trid).words[2:], version.split(" ") + ["0", "0"])
            alice.sign_out()

    def test_always_send_list_and_close_after(self):
        with TestServer(config(always_send_list=True,
                               close_after={"command": "LST", "count": 2})) as server:
            alice = server.peer(ALICE, PASSWORDS[ALICE])
            with self.assertRaises(AssertionError):
                alice.sign_in()  # connection cut after two LST lines
            alice = sign_in(server, ALICE)  # only the first connection is cut
            version = " ".join(alice.sync.words[2:4])
            trid = alice.ns.send("SYN", *version.split(" "))
            self.assertEqual(alice.ns.reply(trid)[4:], ["3", "2"])

    def test_wrong_ticket_and_unknown_command(self):
        with TestServer(config()) as server:
            ns = CommandStream(server.ns)
            ns.expect("VER", trid=ns.send("VER", "MSNP10", "CVR0"))
            self.assertEqual(ns.reply(ns.send("SYN", "0", "0")).name, "715")
            ns.reply(ns.send("USR", "TWN", "I", ALICE))
            self.assertEqual(ns.reply(ns.send("USR", "TWN", "S", "t=forged&p=x")).name, "911")
            self.assertTrue(ns.wait_closed())

    def test_redirect(self):
        with TestServer(config(redirect=True)) as server:
            ns = CommandStream(server.ns)
            ns.expect("VER", trid=ns.send("VER", "MSNP10", "CVR0"))
            reply = ns.reply(ns.send("USR", "TWN", "I", ALICE))
            self.assertEqual(reply.words[2:], ["NS", "127.0.0.1:%d" % server.ns2, "0", "127.0.0.1:1863"])
            self.assertTrue(ns.wait_closed())
            alice = sign_in(server, ALICE)  # follows the redirect
            self.assertEqual(alice.sync[4], "3")

    def test_challenge_answers(self):
        with TestServer(config(chl=True)) as server:
            sign_in(server, BOB)  # answers the CHL correctly and stays connected
            wrong = [("msmsgs@msnmsgr.com", "WRONGKEY00000000"),
                     ("msmsgs@msnmsgr.com", "K7B3M9D2R5T1W8X4"),
                     ("other@msnmsgr.com", "Q1P7W2E4J9R8U3S5")]
            for product_id, key in wrong:
                with self.subTest(product_id=product_id, key=key):
                    ns = CommandStream(server.ns, on_challenge=lambda s, c, p=product_id, k=key:
                                       answer_challenge(s, c, product_id=p, key=k))
                    ns.expect("VER", trid=ns.send("VER", "MSNP10", "CVR0"))
                    challenge = ns.reply(ns.send("USR", "TWN", "I", ALICE))[4]
                    _, ticket = passport_login(server.passport_url, server.ca_file, ALICE,
                                               PASSWORDS[ALICE], challenge)
                    ns.expect("USR", trid=ns.send("USR", "TWN", "S", ticket))
                    self.assertEqual(ns.expect("540").name, "540")
                    self.assertTrue(ns.wait_closed())


class PassportLogin(unittest.TestCase):
    def test_credentials(self):
        with TestServer(config()) as server:
            ns = CommandStream(server.ns)
            challenge = ns.reply(ns.send("USR", "TWN", "I", ALICE))[4]
            cases = [
                (ALICE, PASSWORDS[ALICE], challenge, 200),  # "," "%" and " " survive URL-encoding
                (ALICE, "wrong", challenge, 401),
                ("nobody@example.com", "x", challenge, 401),
                (ALICE, PASSWORDS[ALICE], challenge.replace("tpf=", "tpf=0"), 401),
            ]
            for address, password, chl, status in cases:
                with self.subTest(address=address, password=password):
                    got, ticket = passport_login(server.passport_url, server.ca_file, address, password, chl)
                    self.assertEqual(got, status)
                    self.assertEqual(ticket is not None, status == 200)
        for options, status in (({"refuse_passport": True}, 401), ({"passport_status": 503}, 503)):
            with self.subTest(options=options), TestServer(config(**options)) as server:
                ns = CommandStream(server.ns)
                challenge = ns.reply(ns.send("USR", "TWN", "I", ALICE))[4]
                got, ticket = passport_login(server.passport_url, server.ca_file, ALICE, PASSWORDS[ALICE],
                                             challenge)
                self.assertEqual(got, status)
                self.assertIsNone(ticket)

    def test_the_server_ends_sessions_with_out(self):
        # A second sign-in of an account ends the first with OUT OTH.
        with TestServer(config()) as server:
            first = sign_in(server, ALICE)
            second = sign_in(server, ALICE)
            self.assertEqual(first.ns.expect("OUT").words[1:], ["OTH"])
            self.assertTrue(first.ns.wait_closed())
            self.assertEqual(second.set_status("BSY")[2], "BSY")
            second.sign_out()
        # close_after with "out": the server says it is going down first.
        with TestServer(config(close_after={"command": "CHG", "count": 2, "out": "SSD"})) as server:
            alice = sign_in(server, ALICE)
            trid = alice.ns.send("CHG", "AWY", "268435456")
            alice.ns.expect("CHG", trid=trid)
            self.assertEqual(alice.ns.expect("OUT").words[1:], ["SSD"])
            self.assertTrue(alice.ns.wait_closed())


class PresenceAndLists(unittest.TestCase):
    def test_presence_flow(self):
        with TestServer(config()) as server:
            bob = sign_in(server, BOB)
            alice = sign_in(server, ALICE, status=None)
            trid = alice.ns.send("CHG", "BSY", "268435456")
            alice.ns.expect("CHG", trid=trid)
            iln = alice.ns.expect("ILN", trid=trid)
            self.assertEqual(iln.words[2:], ["NLN", BOB, "Bob%20B", "268435456"])
            self.assertEqual(bob.ns.expect("NLN").words[1:4], ["BSY", ALICE, "Alice%20A"])
            self.assertEqual(alice.set_name("Alice Ünïcode").words[2:], ["MFN", "Alice%20%C3%9Cn%C3%AFcode"])
            self.assertEqual(bob.ns.expect("NLN")[3], "Alice%20%C3%9Cn%C3%AFcode")
            alice.set_status("HDN")
            self.assertEqual(bob.ns.expect("FLN")[1], ALICE)
            alice.set_status("NLN")
            bob.ns.expect("NLN")
            # Blocking hides Alice from Bob; unblocking shows her again.
            alice.ns.reply(alice.ns.send("ADC", "BL", "N=" + BOB))
            self.assertEqual(bob.ns.expect("FLN")[1], ALICE)
            alice.ns.reply(alice.ns.send("REM", "BL", BOB))
            bob.ns.expect("NLN")
            alice.sign_out()
            self.assertEqual(bob.ns.expect("FLN")[1], ALICE)

    def test_list_edits(self):
        with TestServer(config()) as server:
            bob = sign_in(server, BOB)
            carol = sign_in(server, CAROL)
            # Bob adds Carol: Carol's side gets ADC RL followed by a NOT payload.
            reply = bob.ns.reply(bob.ns.send("ADC", "FL", "N=" + CAROL, "F=Carol%20C"))
            self.assertEqual(reply.words[2:5], ["FL", "N=" + CAROL, "F=Carol%20C"])
            contact_id = reply[5][2:]
            self.assertEqual(carol.ns.expect("ADC").words[1:], ["0", "RL", "N=" + BOB, "F=Bob%20B"])
            notice = carol.ns.expect("NOT")
            self.assertGreater(len(notice.payload), 200)
            self.assertTrue(notice.payload.startswith(b"<NOTIFICATION"))
            self.assertEqual(bob.ns.expect("NLN")[2], CAROL)  # Carol is online
            errors = [
                (("ADC", "FL", "N=" + CAROL, "F=x"), "215"),
                (("ADC", "FL", "N=nobody@example.com", "F=x"), "205"),
                (("ADC", "FL", "N=not-an-address", "F=x"), "201"),
                (("REM", "FL", "00000000-0000-0000-0000-000000000000"), "216"),
                (("RMG", "no-such-group"), "224"),
                (("ADC", "FL", "C=" + contact_id, "no-such-group"), "224"),
                (("BOGUS",), "200"),
            ]
            for command, code in errors:
                with self.subTest(command=command):
                    self.assertEqual(bob.ns.reply(bob.ns.send(*command)).name, code)
            # Groups.
            adg = bob.ns.reply(bob.ns.send("ADG", "New%20Group", "0"))
            self.assertEqual(adg.words[2], "New%20Group")
            gid = adg[3]
            self.assertEqual(bob.ns.reply(bob.ns.send("ADG", "New%20Group", "0")).name, "228")
            self.assertEqual(bob.ns.reply(bob.ns.send("ADC", "FL", "C=" + contact_id, gid)).words[2:],
                             ["FL", "C=" + contact_id, gid])
            reg = bob.ns.reply(bob.ns.send("REG", gid, "Renamed"))
            self.assertTrue(reg[2].isdigit())
            self.assertEqual(reg.words[3:], [gid, "Renamed", "0"])
            self.assertEqual(bob.ns.reply(bob.ns.send("REM", "FL", contact_id, gid)).words[2:],
                             ["FL", contact_id, gid])
            rmg = bob.ns.reply(bob.ns.send("RMG", gid))
            self.assertEqual(rmg[3], gid)
            # Removal tells Carol her reverse list lost Bob.
            self.assertEqual(bob.ns.reply(bob.ns.send("REM", "FL", contact_id)).words[2:], ["FL", contact_id])
            self.assertEqual(carol.ns.expect("REM").words[1:], ["0", "RL", BOB])
            # The list version moved on: a SYN with the old one downloads the list.
            self.assertNotEqual(bob.ns.reply(bob.ns.send("SYN", *bob.sync.words[2:4]))[4], "0")
            bob.ns.send("PNG", trid=False)
            self.assertEqual(bob.ns.expect("QNG")[1], "50")


class SwitchboardTests(unittest.TestCase):
    def test_chat_between_three(self):
        with TestServer(config()) as server:
            alice, bob, carol = sign_in(server, ALICE), sign_in(server, BOB), sign_in(server, CAROL)
            trid = alice.ns.send("XFR", "SB")
            grant = alice.ns.reply(trid)
            self.assertEqual(grant[3], "127.0.0.1:%d" % server.sb)
            self.assertEqual(grant[4], "CKI")
            sb = Switchboard(alice, server.sb)
            sb.login(grant[5])
            calling = sb.invite(BOB)
            self.assertEqual(calling[2], "RINGING")
            rng = bob.ns.expect("RNG")
            self.assertEqual(rng.words[1:3], [calling[3], "127.0.0.1:%d" % server.sb])
            self.assertEqual(rng.words[3], "CKI")
            self.assertEqual(rng.words[5:], [ALICE, "Alice%20A"])
            self.assertEqual(server.switchboards(ALICE), (1, 1))
            self.assertEqual(server.switchboards(BOB), (0, 0))
            bob_sb = Switchboard(bob, server.sb)
            bob_sb.answer(rng[4], rng[1])
            self.assertEqual(bob_sb.roster, [ALICE])
            self.assertEqual(server.switchboards(BOB.upper()), (1, 0))
            self.assertEqual(sb.stream.expect("JOI").words[1:], [BOB, "Bob%20B"])
            # Text with A: relayed byte for byte, then ACK.
            payload = text_message("héllo")
            trid = sb.send_payload(payload)
            relayed = bob_sb.stream.expect("MSG")
            self.assertEqual(relayed.words[1:], [ALICE, "Alice%20A", str(len(payload))])
            self.assertEqual(relayed.payload, payload)
            self.assertEqual(sb.stream.reply(trid).name, "ACK")
            # Mode N: relayed without receipt; P2P with D: relayed and ACKed.
            sb.send_payload(b"MIME-Version: 1.0\r\nContent-Type: text/x-msmsgscontrol\r\n\r\n", "N")
            p2p = (b"MIME-Version: 1.0\r\nContent-Type: application/x-msnmsgrp2p\r\n"
                   b"P2P-Dest: someone@else.com\r\n\r\n" + bytes(range(48)) + b"\0\0\0\0")
            trid = sb.send_payload(p2p, "D")
            self.assertEqual(bob_sb.stream.expect("MSG", where=lambda c: b"msnmsgrp2p" in c.payload).payload, p2p)
            self.assertEqual(sb.stream.reply(trid).name, "ACK")
            self.assertEqual([c.name for c in sb.stream.drain()], [])
            # A third participant.
            sb.invite(CAROL)
            carol_sb, _ = carol.answer_ring()
            self.assertEqual(sorted(carol_sb.roster), [ALICE, BOB])
            bob_sb.stream.expect("JOI")
            # Leaving.
            bob_sb.close()
            self.assertEqual(sb.stream.expect("BYE")[1], BOB)
            self.assertEqual(carol_sb.stream.expect("BYE")[1], BOB)
            self.assertEqual(server.switchboards(BOB), (0, 0))
            self.assertEqual(server.switchboards(CAROL), (1, 0))
            # Oversized message closes the sender.
            sb.send_payload(b"x" * 1665)
            self.assertTrue(sb.stream.wait_closed())
            self.assertEqual(carol_sb.stream.expect("BYE")[1], ALICE)

    def test_call_errors_and_receipts(self):
        with TestServer(config(nak_accounts=[CAROL], drop_messages_from=[BOB])) as server:
            alice, bob = sign_in(server, ALICE), sign_in(server, BOB)
            carol = sign_in(server, CAROL)
            sb = alice.start_chat()
            self.assertEqual(sb.invite("nobody@example.com").name, "208")
            carol.set_status("HDN")
            self.assertEqual(sb.invite(CAROL).name, "217")
            carol.set_status("NLN")
            bob.ns.reply(bob.ns.send("ADC", "BL", "N=" + ALICE))
            self.assertEqual(sb.invite(BOB).name, "217")
            # Alone in the session: nothing delivered, so NAK.
            self.assertEqual(sb.stream.reply(sb.send_text("anyone?")).name, "NAK")
            sb.invite(CAROL)
            carol_sb, _ = carol.answer_ring()
            sb.stream.expect("JOI")
            self.assertEqual(carol_sb.stream.reply(carol_sb.send_text("refused")).name, "NAK")
            # Bob's messages vanish: no receipt, no relay.
            bob.ns.reply(bob.ns.send("REM", "BL", ALICE))
            sb.invite(BOB)
            bob_sb, _ = bob.answer_ring()
            trid = bob_sb.send_text("lost")
            # A later line on each path: once it is answered, a receipt for
            # "lost" or its relay would have come before the answer.
            self.assertEqual(bob_sb.invite(ALICE).name, "215")
            self.assertEqual(sb.invite(BOB).name, "215")
            self.assertEqual([c for c in bob_sb.stream.drain() if c[1] == str(trid)], [])
            self.assertEqual([c for c in sb.stream.drain() if c.name == "MSG"], [])
            # A bad cookie is refused.
            bad = CommandStream(server.sb)
            self.assertEqual(bad.reply(bad.send("USR", ALICE, "1.2.3")).name, "911")
            self.assertTrue(bad.wait_closed())


class Gateway(unittest.TestCase):
    def test_notification_through_gateway(self):
        with TestServer(config()) as server:
            status, header, data = gateway_post(server.gateway, "Action=open&Server=NS&IP=127.0.0.1")
            self.assertEqual(status, 200)
            self.assertIn("GW-IP=127.0.0.1", header)
            sid = session_of(header)
            status, header, data = gateway_post(server.gateway, "SessionID=" + sid,
                                                b"VER 1 MSNP10 CVR0\r\nCVR 2 0x0409 winnt 5.1 i386 MSNMSGR 6.2 MSMSGS a@b.c\r\n")
            self.assertTrue(data.startswith(b"VER 1 MSNP10 CVR0\r\nCVR 2 "))
            status, header, data = gateway_post(server.gateway, "Action=poll&SessionID=" + session_of(header))
            self.assertEqual((status, data), (200, b""))
            self.assertEqual(gateway_post(server.gateway, "Action=poll&SessionID=nope")[0], 400)
            # OUT ends the session; the last response says so.
            status, header, data = gateway_post(server.gateway, "SessionID=" + sid, b"OUT\r\n")
            self.assertIn("Session=close", header)
            self.assertEqual(gateway_post(server.gateway, "Action=poll&SessionID=" + sid)[0], 400)

    def test_cut_and_failing_polls(self):
        with TestServer(config(gateway_cut=True, gateway_fail_polls=1, gw_ip="127.0.0.1:{port}")) as server:
            _, header, _ = gateway_post(server.gateway, "Action=open&Server=NS&IP=127.0.0.1")
            self.assertIn("GW-IP=127.0.0.1:%d" % server.gateway, header)
            sid = session_of(header)
            _, _, first = gateway_post(server.gateway, "SessionID=" + sid, b"VER 1 MSNP10 CVR0\r\n")
            _, _, second = gateway_post(server.gateway, "Action=poll&SessionID=" + sid)
            self.assertFalse(first.endswith(b"\n"))
            self.assertEqual(first + second, b"VER 1 MSNP10 CVR0\r\n")
            with self.assertRaises((http.client.HTTPException, ConnectionError)):
                gateway_post(server.gateway, "Action=poll&SessionID=" + sid)

    def test_switchboard_through_gateway(self):
        with TestServer(config()) as server:
            alice, bob = sign_in(server, ALICE), sign_in(server, BOB)
            grant = alice.ns.reply(alice.ns.send("XFR", "SB"))
            _, header, _ = gateway_post(server.gateway, "Action=open&Server=SB&IP=" + grant[3])
            sid = session_of(header)
            _, _, data = gateway_post(server.gateway, "SessionID=" + sid,
                                      ("USR 1 %s %s\r\nCAL 2 %s\r\n" % (ALICE, grant[5], BOB)).encode())
            self.assertIn(b"USR 1 OK " + ALICE.encode(), data)
            bob_sb, _ = bob.answer_ring()
            bob_sb.send_text("via gateway")
            deadline = time.time() + 5
            received = b""
            while b"via gateway" not in received and time.time() < deadline:
                received += gateway_post(server.gateway, "Action=poll&SessionID=" + sid)[2]
                time.sleep(0.1)
            self.assertIn(b"JOI " + BOB.encode(), received)
            self.assertIn(b"via gateway", received)


class Robustness(unittest.TestCase):
    def test_garbage_does_not_hurt_the_service(self):
        with TestServer(config()) as server:
            junk = [b"\xff\xfe\x00garbage\r\n", b"MSG 1 A notanumber\r\n", b"MSG\r\n",
                    b"QRY 1 x 99999999999\r\n", b"   \r\n\r\n", b"A" * 20000, b"USR\r\n"]
            for port in (server.ns, server.sb):
                for data in junk:
                    with socket.create_connection(("127.0.0.1", port)) as sock:
                        sock.sendall(data)
                        sock.settimeout(0.5)
                        try:
                            sock.recv(1024)
                        except OSError:
                            pass
            conn = http.client.HTTPConnection("127.0.0.1", server.gateway, timeout=5)
            conn.request("POST", "/gateway/gateway.dll?Action=open&Server=XX", body=b"junk")
            self.assertEqual(conn.getresponse().status, 400)
            conn.close()
            alice = sign_in(server, ALICE)
            self.assertEqual(alice.sync[4], "3")


if __name__ == "__main__":
    unittest.main()
