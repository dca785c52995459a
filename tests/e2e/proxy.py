"""A real HTTP proxy for end-to-end tests: Debian's tinyproxy, started on a
free loopback port with a generated configuration and Basic authentication.

    with TinyProxy(user="proxyuser", password="proxypass") as proxy:
        settings = {"connection": "2", "httpProxyAddress": "127.0.0.1",
                    "httpProxyPort": str(proxy.port), ...}
"""

import os
import shutil
import socket
import subprocess
import tempfile
import time

from harness import find_free_port


def tinyproxy_binary():
    """Path of tinyproxy, or None when the package is not installed."""
    for candidate in (shutil.which("tinyproxy"), "/usr/bin/tinyproxy", "/usr/sbin/tinyproxy"):
        if candidate and os.path.exists(candidate):
            return candidate
    return None


class TinyProxy:
    """Runs tinyproxy in the foreground for the lifetime of a `with` block.
    tinyproxy's configuration cannot hold a ":" or blank in the password."""

    def __init__(self, user="proxyuser", password="proxypass", startup_timeout=10,
                 log_level="Warning"):
        self.user = user
        # "Info" logs every request line (URL or CONNECT target), never credentials.
        self.log_level = log_level
        self.password = password
        self.port = None
        self.process = None
        self.folder = None
        self.startup_timeout = startup_timeout

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self, attempts=3):
        # The free port is chosen before tinyproxy binds it, so another test
        # may take it in between; a proxy that cannot bind tries another.
        for attempt in range(attempts):
            try:
                return self._start_once()
            except RuntimeError:
                self.stop()
                if attempt == attempts - 1:
                    raise

    def _start_once(self):
        binary = tinyproxy_binary()
        if binary is None:
            raise RuntimeError("tinyproxy is not installed")
        self.folder = tempfile.mkdtemp(prefix="wrenlix-proxy-")
        # tinyproxy drops root privileges to "nobody", which must still read the file.
        os.chmod(self.folder, 0o755)
        self.port = find_free_port()
        config = os.path.join(self.folder, "tinyproxy.conf")
        with open(config, "w") as out:
            out.write(
                f"Port {self.port}\n"
                "Listen 127.0.0.1\n"
                "Timeout 120\n"
                "MaxClients 64\n"
                "Allow 127.0.0.1\n"
                f"BasicAuth {self.user} {self.password}\n"
                "DisableViaHeader Yes\n"
                f"LogLevel {self.log_level}\n")
        os.chmod(config, 0o644)
        self.log = open(os.path.join(self.folder, "tinyproxy.log"), "w")
        self.process = subprocess.Popen([binary, "-d", "-c", config],
                                        stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.time() + self.startup_timeout
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("tinyproxy exited at start: " + self.read_log())
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.5):
                    return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("tinyproxy did not start listening")

    def read_log(self):
        try:
            with open(os.path.join(self.folder, "tinyproxy.log")) as f:
                return f.read()
        except OSError:
            return ""

    def settings(self, password=None):
        """Program-wide settings that send every connection through this proxy."""
        return {
            "connection": "2",
            "httpProxyAddress": "127.0.0.1",
            "httpProxyPort": str(self.port),
            "httpProxyUsername": self.user,
            "httpProxyPassword": self.password if password is None else password,
        }

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if getattr(self, "log", None):
            self.log.close()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)
