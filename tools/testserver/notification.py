"""Notification server side of MSNP10: sign-in, list sync, presence, list edits."""

import hashlib
import secrets
import time

from model import FL, LIST_BITS, RL, STATUSES, new_guid, valid_address
from wire import log, serve_commands, transaction_id, url_decode, url_encode

CVR_REPLY = ("7.0.0813 7.0.0813 6.2.0205 "
             "http://download.microsoft.com/download/msnmessenger/install/6.2/w98nt42kmexp/en-us/setup.exe "
             "http://messenger.msn.com")

# The product id and key pair the public MSNP6-MSNP10 protocol documents give
# for the Messenger client; written here from those documents, never taken
# from the client under test, so a client with a wrong key fails against it.
# Longest picture object (URL-encoded) kept from a CHG; longer ones are dropped.
MAX_MSNOBJ = 2048
DEFAULT_PRODUCT_ID = "msmsgs@msnmsgr.com"
DEFAULT_PRODUCT_KEY = "Q1P7W2E4J9R8U3S5"

# Commands allowed before the account has signed in.
_PRE_LOGIN = {"VER", "CVR", "USR", "PNG", "OUT", "QRY", "SBQ"}


def _reverse_list_notice(owner, adder):
    """The XML block real servers send after an ADC RL (several hundred bytes)."""
    text = (
        '<NOTIFICATION ver="2" id="%d" siteid="45705" siteurl="http://storage.msn.com">'
        '<TO pid="0x%08x:0x%08x" name="%s"><VIA agent="messenger"/></TO>'
        '<MSG pri="1" id="1"><ACTION url="http://storage.msn.com/abservice/addressbook.htm"/>'
        '<SUBSCR url="http://storage.msn.com/abservice/addressbook.htm"/>'
        '<CAT id="111100001"/><BODY lang="1033" icon=""><TEXT>%s added you to the contact list'
        '</TEXT></BODY></MSG></NOTIFICATION>'
        % (secrets.randbelow(100000), secrets.randbelow(2 ** 32), secrets.randbelow(2 ** 32),
           owner.address, adder.address))
    return text.encode("utf-8")


class NotificationSession:
    def __init__(self, server, conn, primary):
        self.server = server
        self.dir = server.directory
        self.options = server.options
        self.conn = conn
        self.primary = primary
        self.account = None
        self.pending_address = None
        self.chl_answer = None
        self.sent_counts = {}

    # -- output --------------------------------------------------------------
    def out(self, text, payload=None):
        data = (text + "\r\n").encode("utf-8")
        if payload is not None:
            data += payload
        self.conn.send(data)
        self._maybe_cut(text.split(" ", 1)[0])

    def _maybe_cut(self, name):
        rule = self.options.get("close_after")
        if not isinstance(rule, dict) or rule.get("command") != name:
            return
        self.sent_counts[name] = self.sent_counts.get(name, 0) + 1
        if self.sent_counts[name] == int(rule.get("count", 1)):
            if self.dir.count("close_after") <= int(rule.get("times", 1)):
                log("close_after reached on", name)
                if rule.get("out"):
                    # The server ends the session first ("SSD": going down).
                    self.conn.send(("OUT %s\r\n" % rule["out"]).encode("ascii"))
                self.conn.close()

    # -- main loop -----------------------------------------------------------
    def run(self):
        serve_commands(self.conn, self.dir.lock, {"MSG": 65536, "QRY": 65536},
                       self.dispatch, self.sign_out)

    def dispatch(self, words, payload):
        cmd = words[0]
        trid = transaction_id(words)
        if self.account is None and cmd not in _PRE_LOGIN:
            self.out("715 " + trid)
            return
        handler = getattr(self, "cmd_" + cmd, None)
        if handler is None or not cmd.isalpha() or not cmd.isupper():
            self.out("200 " + trid)
            return
        handler(words, trid, payload)

    # -- sign-in -------------------------------------------------------------
    def _redirect_mode(self):
        value = self.options.get("redirect")
        if not value or not self.primary:
            return None
        return value.lower() if isinstance(value, str) else "usr"

    def _redirect(self, trid):
        self.out("XFR %s NS 127.0.0.1:%d 0 127.0.0.1:1863" % (trid, self.server.ns2_port))
        self.conn.close()

    def cmd_VER(self, words, trid, payload):
        if "MSNP10" not in words[2:]:
            self.out("VER %s 0" % trid)
            self.conn.close()
            return
        if self._redirect_mode() == "ver":
            self._redirect(trid)
            return
        self.out("VER %s MSNP10 CVR0" % trid)

    def cmd_CVR(self, words, trid, payload):
        self.out("CVR %s %s" % (trid, CVR_REPLY))

    def cmd_USR(self, words, trid, payload):
        if self.account is not None:
            self.out("207 " + trid)
            return
        if len(words) < 5 or words[2] != "TWN":
            self.out("911 " + trid)
            self.conn.close()
            return
        if words[3] == "I":
            if self._redirect_mode() == "usr":
                self._redirect(trid)
                return
            self.pending_address = words[4]
            self.out("USR %s TWN S %s" % (trid, self.dir.new_challenge()))
        elif words[3] == "S" and self.pending_address is not None:
            owner = self.dir.tickets.get(words[4])
            account = self.dir.account(self.pending_address)
            if account is None or owner != account.address.lower():
                self.out("911 " + trid)
                self.conn.close()
                return
            self._sign_in(account, trid)
        else:
            self.out("911 " + trid)
            self.conn.close()

    def _sign_in(self, account, trid):
        previous = account.ns
        if previous is not None:
            before = self._visible_set(account)
            previous.out("OUT OTH")
            previous.conn.close()
            previous.account = None
            account.ns = None
            account.status = None
            self._announce(account, before, set())
        account.ns = self
        account.status = None
        self.account = account
        self.out("USR %s OK %s %s 1 0" % (trid, account.address, url_encode(account.name)))
        self.out("MSG Hotmail Hotmail %d" % len(self._profile()), self._profile())
        if self.options.get("chl"):
            self._send_challenge()

    def _profile(self):
        host, port = self.conn.peer
        lines = [
            "MIME-Version: 1.0",
            "Content-Type: text/x-msmsgsprofile; charset=UTF-8",
            "LoginTime: %d" % int(time.time()),
            "EmailEnabled: 0",
            "MemberIdHigh: 0",
            "MemberIdLow: 12345",
            "lang_preference: 1033",
            "preferredEmail: ",
            "country: ",
            "PostalCode: ",
            "Gender: ",
            "Kid: 0",
            "Age: ",
            "BDayPre: ",
            "Birthday: ",
            "Wallet: ",
            "Flags: 1027",
            "sid: 507",
            "kv: 5",
            "MSPAuth: 0",
            "ClientIP: %s" % host,
            "ClientPort: %d" % port,
            "ABCHMigrated: 1",
        ]
        return ("\r\n".join(lines) + "\r\n\r\n").encode("utf-8")

    def _send_challenge(self):
        challenge = "".join(secrets.choice("0123456789") for _ in range(20))
        key = self.options.get("product_key", DEFAULT_PRODUCT_KEY)
        self.chl_answer = hashlib.md5((challenge + key).encode("utf-8")).hexdigest()
        self.out("CHL 0 " + challenge)

    def cmd_QRY(self, words, trid, payload):
        product_id = self.options.get("product_id", DEFAULT_PRODUCT_ID)
        answer = payload.decode("ascii", errors="replace") if payload else ""
        if (self.chl_answer is None or len(words) < 4 or words[2] != product_id
                or answer != self.chl_answer):
            self.out("540 " + trid)
            self.conn.close()
            return
        self.chl_answer = None
        self.out("QRY " + trid)

    def sign_out(self):
        account = self.account
        if account is None or account.ns is not self:
            return
        before = self._visible_set(account)
        account.ns = None
        account.status = None
        self.account = None
        self._announce(account, before, set())

    # -- presence helpers ------------------------------------------------------
    def _visible_set(self, subject):
        return {w for w in self.dir.watchers(subject) if self.dir.visible_to(subject, w)}

    def _nln_line(self, subject):
        return "NLN %s %s %s %s%s" % (subject.status, subject.address, url_encode(subject.name),
                                      subject.capab, self._msnobj_suffix(subject))

    @staticmethod
    def _msnobj_suffix(subject):
        """The picture object an account announced with its last CHG, as it
        sent it (URL-encoded), after a space; nothing when it sent none."""
        return " " + subject.msnobj if subject.msnobj else ""

    def _announce(self, subject, before, after, everyone=False):
        """Tell watchers what changed: NLN to those who now see the subject
        (all of them when `everyone`), FLN to those who no longer do."""
        for w in after:
            if everyone or w not in before:
                w.ns.out(self._nln_line(subject))
        for w in before - after:
            if w.ns is not None:
                w.ns.out("FLN " + subject.address)

    # -- list sync -------------------------------------------------------------
    def cmd_SYN(self, words, trid, payload):
        me = self.account
        version = me.version_tokens()
        if " ".join(words[2:4]) == version and not self.options.get("always_send_list"):
            self.out("SYN %s %s 0 0" % (trid, version))
            return
        contacts = sorted(me.contacts.values(), key=lambda c: c.address.lower())
        self.out("SYN %s %s %d %d" % (trid, version, len(contacts), len(me.groups)))
        self.out("GTC A")
        self.out("BLP AL")
        for gid, name in me.groups.items():
            self.out("LSG %s %s" % (url_encode(name), gid))
        plain = self.options.get("lst_plain_non_fl")
        for c in contacts:
            if c.lists & FL:
                line = "LST N=%s F=%s C=%s %d" % (c.address, url_encode(c.name), c.id, c.lists)
                if c.groups:
                    line += " " + ",".join(c.groups)
            elif plain:
                line = "LST N=%s %d" % (c.address, c.lists)
            else:
                line = "LST N=%s F=%s %d" % (c.address, url_encode(c.name), c.lists)
            self.out(line)

    # -- presence --------------------------------------------------------------
    def cmd_CHG(self, words, trid, payload):
        me = self.account
        if len(words) < 3 or words[2] not in STATUSES:
            self.out("201 " + trid)
            return
        first = me.status is None
        before = self._visible_set(me)
        me.status = words[2]
        me.capab = words[3] if len(words) > 3 and words[3].isdigit() else "0"
        me.msnobj = words[4] if len(words) > 4 and len(words[4]) <= MAX_MSNOBJ else ""
        self.out("CHG %s %s %s%s" % (trid, me.status, me.capab, self._msnobj_suffix(me)))
        if first:
            for c in sorted(me.contacts.values(), key=lambda c: c.address.lower()):
                other = self.dir.account(c.address)
                if c.lists & FL and other is not None and self.dir.visible_to(other, me):
                    self.out("ILN %s %s %s %s %s%s" % (trid, other.status, other.address,
                                                       url_encode(other.name), other.capab,
                                                       self._msnobj_suffix(other)))
        self._announce(me, before, self._visible_set(me), everyone=True)

    def cmd_PRP(self, words, trid, payload):
        me = self.account
        if len(words) < 4 or words[2] != "MFN" or len(words[3]) > 387:
            self.out("201 " + trid)
            return
        name = url_decode(words[3])
        if not name.strip():
            self.out("201 " + trid)
            return
        me.name = name
        self.out("PRP %s MFN %s" % (trid, url_encode(name)))
        visible = self._visible_set(me)
        self._announce(me, visible, visible, everyone=True)

    # -- list edits ------------------------------------------------------------
    @staticmethod
    def _split_args(words):
        named, positional = {}, []
        for w in words[3:]:
            if len(w) >= 2 and w[1] == "=" and w[0] in "NFC":
                named[w[0]] = w[2:]
            else:
                positional.append(w)
        return named, positional

    def cmd_ADC(self, words, trid, payload):
        me = self.account
        if len(words) < 4:
            self.out("201 " + trid)
            return
        list_name = words[2]
        named, positional = self._split_args(words)
        if list_name == "FL" and "N" in named:
            self._add_forward(trid, named, positional)
        elif list_name == "FL" and "C" in named and positional:
            contact = me.contact_by_id(named["C"])
            gid = positional[0]
            if contact is None or not contact.lists & FL:
                self.out("216 " + trid)
            elif gid not in me.groups:
                self.out("224 " + trid)
            elif gid in contact.groups:
                self.out("215 " + trid)
            else:
                contact.groups.append(gid)
                me.bump()
                self.out("ADC %s FL C=%s %s" % (trid, contact.id, gid))
        elif list_name in ("AL", "BL") and "N" in named:
            address = named["N"]
            bit = LIST_BITS[list_name]
            if not valid_address(address):
                self.out("201 " + trid)
                return
            if me.has_on(address, bit):
                self.out("215 " + trid)
                return
            before = self._visible_set(me)
            me.ensure_contact(address).lists |= bit
            me.bump()
            self.out("ADC %s %s N=%s" % (trid, list_name, address))
            self._announce(me, before, self._visible_set(me))
        else:
            self.out("201 " + trid)

    def _add_forward(self, trid, named, positional):
        me = self.account
        address = named["N"]
        if not valid_address(address) or address.lower() == me.address.lower():
            self.out("201 " + trid)
            return
        other = self.dir.account(address)
        if other is None and not self.options.get("allow_unknown_contacts"):
            self.out("205 " + trid)
            return
        if me.has_on(address, FL):
            self.out("215 " + trid)
            return
        gid = positional[0] if positional else None
        if gid is not None and gid not in me.groups:
            self.out("224 " + trid)
            return
        name = url_decode(named.get("F", address)) or address
        contact = me.ensure_contact(address, name)
        contact.lists |= FL
        contact.name = name
        contact.id = contact.id or new_guid()
        contact.groups = [gid] if gid else []
        me.bump()
        reply = "ADC %s FL N=%s F=%s C=%s" % (trid, contact.address, url_encode(name), contact.id)
        self.out(reply + (" " + gid if gid else ""))
        if other is None:
            return
        back = other.ensure_contact(me.address, me.name)
        if not back.lists & RL:
            back.lists |= RL
            other.bump()
            if other.ns is not None:
                data = None if self.options.get("no_not") else _reverse_list_notice(other, me)
                other.ns.out("ADC 0 RL N=%s F=%s" % (me.address, url_encode(me.name)))
                if data is not None:
                    other.ns.out("NOT %d" % len(data), data)
        if me.presence_started and self.dir.visible_to(other, me):
            self.out(self._nln_line(other))

    def cmd_REM(self, words, trid, payload):
        me = self.account
        if len(words) < 4:
            self.out("201 " + trid)
            return
        list_name, target = words[2], words[3]
        if list_name == "FL":
            contact = me.contact(target) if "@" in target else me.contact_by_id(target)
            if contact is None or not contact.lists & FL:
                self.out("216 " + trid)
                return
            if len(words) > 4:
                gid = words[4]
                if gid not in me.groups:
                    self.out("224 " + trid)
                elif gid not in contact.groups:
                    self.out("225 " + trid)
                else:
                    contact.groups.remove(gid)
                    me.bump()
                    self.out("REM %s FL %s %s" % (trid, target, gid))
                return
            contact.lists &= ~FL
            contact.groups = []
            contact.id = ""
            me.drop_if_empty(contact)
            me.bump()
            self.out("REM %s FL %s" % (trid, target))
            other = self.dir.account(contact.address)
            back = other.contact(me.address) if other is not None else None
            if back is not None and back.lists & RL:
                back.lists &= ~RL
                other.drop_if_empty(back)
                other.bump()
                if other.ns is not None:
                    other.ns.out("REM 0 RL " + me.address)
        elif list_name in ("AL", "BL"):
            bit = LIST_BITS[list_name]
            contact = me.contact(target)
            if contact is None or not contact.lists & bit:
                self.out("216 " + trid)
                return
            before = self._visible_set(me)
            contact.lists &= ~bit
            me.drop_if_empty(contact)
            me.bump()
            self.out("REM %s %s %s" % (trid, list_name, target))
            self._announce(me, before, self._visible_set(me))
        else:
            self.out("201 " + trid)

    # -- groups ----------------------------------------------------------------
    def _group_version(self):
        return "" if self.options.get("group_replies_without_version") else " %d" % self.account.version

    def _check_group_name(self, trid, encoded):
        name = url_decode(encoded)
        if not name.strip() or len(name) > 61:
            self.out("229 " + trid)
            return None
        if self.account.group_by_name(name) is not None:
            self.out("228 " + trid)
            return None
        return name

    def cmd_ADG(self, words, trid, payload):
        me = self.account
        if len(words) < 3:
            self.out("201 " + trid)
            return
        name = self._check_group_name(trid, words[2])
        if name is None:
            return
        gid = new_guid()
        me.groups[gid] = name
        me.bump()
        self.out("ADG %s %s %s" % (trid, url_encode(name), gid))

    def cmd_RMG(self, words, trid, payload):
        me = self.account
        if len(words) < 3 or words[2] not in me.groups:
            self.out("224 " + trid)
            return
        gid = words[2]
        del me.groups[gid]
        for c in me.contacts.values():
            if gid in c.groups:
                c.groups.remove(gid)
        me.bump()
        self.out("RMG %s%s %s" % (trid, self._group_version(), gid))

    def cmd_REG(self, words, trid, payload):
        me = self.account
        if len(words) < 4 or words[2] not in me.groups:
            self.out("224 " + trid)
            return
        name = self._check_group_name(trid, words[3])
        if name is None:
            return
        me.groups[words[2]] = name
        me.bump()
        self.out("REG %s%s %s %s 0" % (trid, self._group_version(), words[2], url_encode(name)))

    # -- the rest --------------------------------------------------------------
    def cmd_XFR(self, words, trid, payload):
        me = self.account
        if len(words) < 3 or words[2] != "SB":
            self.out("201 " + trid)
            return
        if me.status == "HDN":
            self.out("913 " + trid)
            return
        self.dir.count("xfr_sb:" + me.address.lower())
        cookie = self.dir.new_sb_cookie(me)
        self.out("XFR %s SB 127.0.0.1:%d CKI %s" % (trid, self.server.sb_port, cookie))

    def cmd_SBQ(self, words, trid, payload):
        """Tests' question, allowed before sign-in: "SBQ trid address" is
        answered "SBQ trid address SESSIONS REQUESTS", the switchboard
        sessions the address is in now and the switchboards it has asked
        for (XFR SB) since the server started."""
        if len(words) < 3:
            self.out("201 " + trid)
            return
        address = words[2].lower()
        sessions = sum(1 for session in self.dir.sb_sessions.values()
                       if any(m.account and m.account.address.lower() == address for m in session.members))
        requests = self.dir.counters.get("xfr_sb:" + address, 0)
        self.out("SBQ %s %s %d %d" % (trid, words[2], sessions, requests))

    def cmd_PNG(self, words, trid, payload):
        self.out("QNG 50")

    def cmd_OUT(self, words, trid, payload):
        self.conn.close()

    def cmd_MSG(self, words, trid, payload):
        # Clients have no business sending messages to the notification server.
        self.out("200 " + trid)
