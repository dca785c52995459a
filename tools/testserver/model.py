"""In-memory accounts, lists, groups and the tokens that tie sessions together.

Everything here is guarded by `Directory.lock`; sessions take it around each
command so a change and the notifications it causes are one step.
"""

import datetime
import re
import secrets
import threading
import time
import uuid

FL, AL, BL, RL = 1, 2, 4, 8
LIST_BITS = {"FL": FL, "AL": AL, "BL": BL, "RL": RL}
STATUSES = ("NLN", "BSY", "IDL", "BRB", "AWY", "PHN", "LUN", "HDN")

_ADDRESS_RE = re.compile(r"^[^@\s,]+@[^@\s,]+\.[^@\s,]+$")
_VERSION_EPOCH = datetime.datetime(2026, 1, 1, 0, 0, 0)


def valid_address(text):
    return len(text) <= 129 and bool(_ADDRESS_RE.match(text))


def new_guid():
    return str(uuid.uuid4())


def parse_lists(value):
    """Config lists: an int bit set, a list of names, or "FL,AL"."""
    if isinstance(value, int):
        return value & 15
    if isinstance(value, str):
        value = [v for v in re.split(r"[,\s]+", value) if v]
    bits = 0
    for name in value or []:
        bits |= LIST_BITS.get(str(name).upper(), 0)
    return bits


class Contact:
    def __init__(self, address, name, lists=0):
        self.address = address
        self.name = name or address
        self.lists = lists
        self.id = ""
        self.groups = []


class Account:
    def __init__(self, address, password, name):
        self.address = address
        self.password = password
        self.name = name or address
        self.groups = {}  # id -> name, in creation order
        self.contacts = {}  # lower-case address -> Contact
        self.version = 1
        self.tickets = set()
        self.ns = None  # the signed-in NotificationSession
        self.status = None  # None until the first CHG
        self.capab = "0"
        self.msnobj = ""  # URL-encoded picture object of the last CHG

    # -- list version --------------------------------------------------------
    def version_tokens(self):
        stamp = _VERSION_EPOCH + datetime.timedelta(seconds=self.version)
        text = stamp.strftime("%Y-%m-%dT%H:%M:%S") + ".000-08:00"
        return text + " " + text

    def bump(self):
        self.version += 1

    # -- lookup ------------------------------------------------------------
    def contact(self, address):
        return self.contacts.get(address.lower())

    def contact_by_id(self, cid):
        for c in self.contacts.values():
            if c.id and c.id == cid:
                return c
        return None

    def group_by_name(self, name):
        for gid, gname in self.groups.items():
            if gname == name:
                return gid
        return None

    def ensure_contact(self, address, name=None):
        c = self.contact(address)
        if c is None:
            c = Contact(address, name)
            self.contacts[address.lower()] = c
        return c

    def drop_if_empty(self, contact):
        if contact.lists == 0:
            self.contacts.pop(contact.address.lower(), None)

    def has_on(self, address, bit):
        c = self.contact(address)
        return c is not None and bool(c.lists & bit)

    # -- presence ------------------------------------------------------------
    @property
    def signed_in(self):
        return self.ns is not None

    @property
    def presence_started(self):
        return self.ns is not None and self.status is not None

    @property
    def appears_online(self):
        return self.presence_started and self.status != "HDN"


class Directory:
    def __init__(self, options):
        self.lock = threading.RLock()
        self.options = options
        self.accounts = {}
        self.challenges = set()
        self.tickets = {}  # full ticket text -> lower-case address
        self.sb_cookies = {}  # cookie -> (address, expiry)
        self.ring_cookies = {}  # cookie -> (session id, lower-case address, expiry)
        self.sb_sessions = {}  # session id -> SwitchboardSession
        self.counters = {}

    # -- configuration -------------------------------------------------------
    def load(self, config):
        for entry in config.get("accounts", []):
            address = str(entry["address"])
            account = Account(address, str(entry.get("password", "")), entry.get("name"))
            for gname in entry.get("groups", []):
                account.groups[new_guid()] = str(gname)
            self.accounts[address.lower()] = account
        for entry in config.get("accounts", []):
            account = self.accounts[str(entry["address"]).lower()]
            for c in entry.get("contacts", []):
                address = str(c["address"])
                contact = account.ensure_contact(address, c.get("name"))
                contact.lists |= parse_lists(c.get("lists", FL | AL))
                if contact.lists & FL and not contact.id:
                    contact.id = new_guid()
                for gname in c.get("groups", []):
                    gid = account.group_by_name(str(gname))
                    if gid is None:
                        gid = new_guid()
                        account.groups[gid] = str(gname)
                    if contact.lists & FL and gid not in contact.groups:
                        contact.groups.append(gid)
        # A forward-list entry puts the owner on the other account's reverse list.
        for account in self.accounts.values():
            for contact in list(account.contacts.values()):
                other = self.account(contact.address)
                if contact.lists & FL and other is not None:
                    back = other.ensure_contact(account.address, account.name)
                    back.lists |= RL

    def account(self, address):
        return self.accounts.get(address.lower())

    # -- presence rules --------------------------------------------------------
    def visible_to(self, subject, watcher):
        """Whether `watcher` may see `subject` online right now."""
        return (subject.appears_online
                and watcher.has_on(subject.address, FL)
                and not subject.has_on(watcher.address, BL))

    def watchers(self, subject):
        """Signed-in accounts that follow `subject` and are not blocked by it."""
        result = []
        for other in self.accounts.values():
            if other is subject or not other.presence_started:
                continue
            if other.has_on(subject.address, FL) and not subject.has_on(other.address, BL):
                result.append(other)
        return result

    # -- tokens ------------------------------------------------------------------
    def new_challenge(self):
        tpf = secrets.token_hex(16)
        challenge = ("lc=1033,id=507,tw=40,fs=1,ru=http%3A%2F%2Fmessenger%2Emsn%2Ecom,"
                     "ct=" + str(int(time.time())) + ",kpp=1,kv=5,ver=2.1.0173.1,tpf=" + tpf)
        self.challenges.add(challenge)
        return challenge

    def issue_ticket(self, account):
        ticket = "t=%s&p=%s" % (secrets.token_urlsafe(48), secrets.token_urlsafe(24))
        self.tickets[ticket] = account.address.lower()
        return ticket

    def new_sb_cookie(self, account):
        cookie = "%d.%d.%d" % (secrets.randbelow(10 ** 10), secrets.randbelow(10 ** 6),
                               secrets.randbelow(10 ** 6))
        self.sb_cookies[cookie] = (account.address.lower(), time.time() + 300)
        return cookie

    def take_sb_cookie(self, cookie, address):
        entry = self.sb_cookies.get(cookie)
        if entry is None or entry[0] != address.lower() or entry[1] < time.time():
            return False
        del self.sb_cookies[cookie]
        return True

    def new_ring_cookie(self, session_id, account):
        cookie = "%d.%d.%d" % (secrets.randbelow(10 ** 10), secrets.randbelow(10 ** 6),
                               secrets.randbelow(10 ** 6))
        self.ring_cookies[cookie] = (session_id, account.address.lower(), time.time() + 300)
        return cookie

    def take_ring_cookie(self, cookie, address, session_id):
        entry = self.ring_cookies.get(cookie)
        if (entry is None or entry[0] != session_id or entry[1] != address.lower()
                or entry[2] < time.time()):
            return False
        del self.ring_cookies[cookie]
        return True

    def count(self, key):
        """Increment and return a named server-wide counter."""
        self.counters[key] = self.counters.get(key, 0) + 1
        return self.counters[key]
