"""Passport 1.4 login endpoint served over HTTPS with the run's own certificate."""

import ssl
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from wire import log, report_failure

FAILED = ("Passport1.4 da-status=failed,srealm=Passport.NET,ts=-3,prompt,"
          "cburl=http://www.passportimages.com/XPPassportLogo.gif,"
          "cbtxt=Type%20your%20e-mail%20address%20and%20password%20correctly.")


def _field_text(raw):
    # Header text arrives as ISO 8859-1; a client may send UTF-8 unescaped.
    try:
        raw = raw.encode("latin-1").decode("utf-8")
    except (UnicodeEncodeError, UnicodeDecodeError):
        pass
    return urllib.parse.unquote(raw, errors="replace")


def parse_authorization(value):
    """(sign-in, password, challenge) from a Passport1.4 Authorization value,
    or None. The challenge is everything after the pwd field, commas included."""
    value = value.strip()
    if not value.startswith("Passport1.4"):
        return None
    fields = value[len("Passport1.4"):].strip().split(",")
    sign_in = password = None
    for index, field in enumerate(fields):
        if field.startswith("sign-in="):
            sign_in = _field_text(field[len("sign-in="):])
        elif field.startswith("pwd="):
            password = _field_text(field[len("pwd="):])
            return sign_in, password, ",".join(fields[index + 1:])
    return None


class PassportHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 30

    def setup(self):
        super().setup()
        self.request.do_handshake()

    def log_message(self, fmt, *args):
        log("passport:", fmt % args)

    def _answer(self):
        length = self.headers.get("Content-Length", "0")
        if length.isdigit() and 0 < int(length) <= 65536:
            self.rfile.read(int(length))
        path = urllib.parse.urlsplit(self.path).path
        if path != "/login2.srf":
            self._reply(404, [])
            return
        server = self.server.owner
        status = server.options.get("passport_status")
        if status is not None:
            # A login server that answers with something else than a
            # verdict on the password (503 while it is down, ...).
            self._reply(int(status), [])
            return
        parsed = parse_authorization(self.headers.get("Authorization", ""))
        ticket = None
        with server.directory.lock:
            limit = server.options.get("refuse_passport_after")
            over_limit = limit is not None and server.directory.count("passport_logins") > int(limit)
            if parsed is not None and not server.options.get("refuse_passport") and not over_limit:
                sign_in, password, challenge = parsed
                account = server.directory.account(sign_in or "")
                if (account is not None and account.password == password
                        and challenge in server.directory.challenges):
                    ticket = server.directory.issue_ticket(account)
        if ticket is None:
            self._reply(401, [("WWW-Authenticate", FAILED)])
        else:
            info = ("Passport1.4 da-status=success,tname=MSPAuth,tname=MSPProf,tname=MSPSec,"
                    "from-PP='%s',ru=http://messenger.msn.com" % ticket)
            self._reply(200, [("Authentication-Info", info)])

    def _reply(self, status, headers):
        body = b"<html><body>Passport</body></html>\r\n"
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    do_GET = do_POST = do_HEAD = _answer


class PassportServer(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, owner, cert_file, key_file):
        super().__init__(("127.0.0.1", 0), PassportHandler)
        self.owner = owner
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(cert_file, key_file)

    def get_request(self):
        sock, address = self.socket.accept()
        # The handshake runs on the handler's own thread, so a stuck client
        # cannot hold up the accept loop.
        return self.context.wrap_socket(sock, server_side=True,
                                        do_handshake_on_connect=False), address

    def handle_error(self, request, client_address):
        report_failure("passport request from %s:%d" % client_address[:2])
