"""Helpers for tests of the real program under an X server: our HTTP test
server, the program started with its test settings, windows found and driven
with xdotool, and screenshots for a person to look at."""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from xsession import fail, free_port, xdotool  # noqa: E402,F401
import xsession  # noqa: E402
import test_proxies  # noqa: E402

# Used by the tests as this module's own.
Clipboard, check, clipboard = xsession.Clipboard, xsession.check, xsession.clipboard

BUILD = os.environ.get("QUILLBOX_BUILD", os.path.abspath("build"))
SOURCE = os.environ.get("QUILLBOX_SOURCE", os.path.abspath("."))
SCREENSHOTS = os.path.join(BUILD, "screenshots")
BOX_TITLE = "quillbox Setup Selection Tool"


class HttpServer:
    def __init__(self, root, tls_cert=None):
        self.proc, self.port = xsession.start_test_server(root, ["--tls-cert", tls_cert] if tls_cert else [])
        self.scheme = "https" if tls_cert else "http"

    def url(self, path, host="127.0.0.1"):
        return "%s://%s:%d%s" % (self.scheme, host, self.port, path)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


class TinyProxy:
    """The real tinyproxy on a free loopback port, logging every request it
    forwards; it ends by itself after ten minutes at the latest."""

    def __init__(self, folder):
        self.port = free_port()
        self.log_path = os.path.join(folder, "tinyproxy.log")
        config = test_proxies.tinyproxy_config(folder, self.port)
        self.proc = subprocess.Popen(["timeout", "600", "tinyproxy", "-d", "-c", config],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not xsession.wait_port(self.port, 10):
            fail("tinyproxy did not start")

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


class Squid:
    """The real Squid on a free loopback port, with a working folder of its
    own; it asks for Basic credentials when a user is given, resolves the
    names in hosts (name -> address) itself, and ends by itself after ten
    minutes at the latest."""

    def __init__(self, user=None, password=None, hosts=None):
        self.port = free_port()
        self.folder = test_proxies.squid_folder(self.port, "basic" if user else "", user or "", password or "",
                                                hosts=hosts)
        self.proc = subprocess.Popen(["timeout", "600", "squid", "-N", "-f", os.path.join(self.folder, "squid.conf")],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not xsession.wait_port(self.port, 20):
            fail("squid did not start")

    def log(self, wanted=None, timeout=5.0):
        """The access log; with wanted (a test of one line), after waiting
        until such a line is there: Squid writes a line when a request has
        ended, a little after the client saw its end."""
        deadline = time.time() + timeout
        while True:
            try:
                with open(os.path.join(self.folder, "access.log"), errors="replace") as f:
                    text = f.read()
            except OSError:
                text = ""
            if wanted is None or any(wanted(line) for line in text.splitlines()) or time.time() > deadline:
                return text
            time.sleep(0.05)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=20)
        shutil.rmtree(self.folder, ignore_errors=True)


def test_authority(folder, names):
    """A test authority (folder/ca.pem) and a certificate it signed for the
    given host names and 127.0.0.1, with its key (folder/server.pem)."""
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)
    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *curve, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=quillbox test authority", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *curve, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=" + names[0])
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=%s,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n"
                % ",".join("DNS:" + n for n in names))
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-days", "2", "-extfile", "server.ext", "-out", "server.crt")
    with open(os.path.join(folder, "server.pem"), "w") as out:
        for name in ("server.crt", "server.key"):
            with open(os.path.join(folder, name)) as f:
                out.write(f.read())
    return os.path.join(folder, "ca.pem"), os.path.join(folder, "server.pem")


def trusting(ca_file):
    """A command prefix under which the system's trust store holds ca_file
    alone: a mount namespace of the program's own, nothing changed for anyone
    else (libcurl reads only the bundle it was built with)."""
    return ["unshare", "-m", "sh", "-c",
            'mount --bind "$1" /etc/ssl/certs/ca-certificates.crt && shift && exec "$@"', "sh", ca_file]


def temp_folder(name):
    return xsession.scratch_folder(BUILD, name)


def shell_recorder(folder, log_name):
    """xdg-open and gio that record each call's arguments as a line in
    folder/log_name, in place of the shell's open action: returns the folder
    to put first on PATH and the log."""
    recorder = os.path.join(folder, "recorder")
    os.makedirs(recorder)
    log = os.path.join(folder, log_name)
    for name in ("xdg-open", "gio"):
        path = os.path.join(recorder, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$*\" >> '%s'\n" % log)
        os.chmod(path, 0o755)
    return recorder, log


def recorded(log):
    """The lines a shell recorder has written so far."""
    return open(log).read().splitlines() if os.path.exists(log) else []


def setup_environment(tmp, recorder):
    """The program's environment for starting setups: downloads go to tmp,
    the signature check trusts the test authority, and the shell's open
    action is the recorder's."""
    return {"TMPDIR": tmp, "AUTHENTICODE_TRUST_FILE": os.path.join(BUILD, "fixtures", "signing", "trust.pem"),
            "PATH": recorder + ":" + os.environ["PATH"]}


def click_in(window, x, y):
    """A click at x, y of the window's client area (the page's coordinates)."""
    origin = geometry(window)
    xdotool("mousemove", str(origin["X"] + int(x)), str(origin["Y"] + int(y)))
    xdotool("click", "1")


def installed_mail_client(drive, folder, program):
    """A mail client's program file where the detectors look for it."""
    os.makedirs(os.path.join(drive, folder), exist_ok=True)
    with open(os.path.join(drive, folder, program), "wb") as f:
        f.write(b"MZ " + program.encode())


def drive_c(folder, runtime=True):
    """A folder that stands for drive C:, with the web view runtime folder
    unless a test is about its absence."""
    drive = os.path.join(folder, "drive_c")
    os.makedirs(drive, exist_ok=True)
    if runtime:
        os.makedirs(os.path.join(drive, "Program Files (x86)", "Microsoft", "EdgeWebView", "Application"),
                    exist_ok=True)
    return drive


def start_program(url, drive, program="quillbox-test", env=None, args=(), prefix=(), stderr=None):
    full_env = dict(os.environ)
    full_env["QUILLBOX_TEST_UPDATE_LIST_URL"] = url
    full_env["QUILLBOX_TEST_DRIVE_C"] = drive
    full_env.setdefault("LANG", "en_US.UTF-8")
    full_env.pop("LC_ALL", None)
    for key in ("http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"):
        full_env.pop(key, None)
    full_env.update(env or {})
    return subprocess.Popen([*prefix, os.path.join(BUILD, program), *args], env=full_env, stderr=stderr)


# The role of the window shown while the update list loads, which has the
# message boxes' title.
BUSY_ROLE = "quillbox-busy"


def role(window):
    """The window's WM_WINDOW_ROLE, "" when it has none, None when the
    window has gone meanwhile."""
    result = subprocess.run(["xprop", "-id", window, "WM_WINDOW_ROLE"], capture_output=True, text=True)
    if result.returncode != 0:
        return None
    return result.stdout.split("=", 1)[1].strip().strip('"') if "=" in result.stdout else ""


def windows(name=None, pid=None, busy=False):
    """Visible windows by title and process. Under the boxes' title, the
    waiting window counts only with busy, and then only it does."""
    args = ["search", "--all", "--onlyvisible"]
    if pid is not None:
        args += ["--pid", str(pid)]
    args += ["--name", "^%s$" % name if name else "."]
    out = xdotool(*args, check_result=False)
    found = [w for w in out.split() if w]
    if name == BOX_TITLE:
        roles = {w: role(w) for w in found}
        found = [w for w in found if roles[w] is not None and (roles[w] == BUSY_ROLE) == busy]
    return found


def wait_window(name, pid=None, timeout=30.0, busy=False):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = windows(name, pid, busy)
        if found:
            time.sleep(0.5)  # let it draw
            return found[-1]
        time.sleep(0.1)
    fail("no window named %r appeared" % name)


def wait_gone(window, timeout=15.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if window not in windows():
            return True
        time.sleep(0.1)
    return False


def geometry(window):
    out = xdotool("getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return {k: int(v) for k, v in values.items() if v.lstrip("-").isdigit()}


def close(window):
    """The close button of the title bar, as a window manager sends it."""
    subprocess.run([os.path.join(BUILD, "tools", "wm-close"), window], check=False)


def key(window, *keys):
    xdotool("windowfocus", "--sync", window, check_result=False)
    xdotool("key", "--clearmodifiers", *keys)


def type_text(window, text):
    xdotool("windowfocus", "--sync", window, check_result=False)
    xdotool("type", "--clearmodifiers", "--delay", "20", text)


def screenshot(name, window="root", settle=1.0):
    time.sleep(settle)  # let the engine paint what the page reported
    return xsession.screenshot(SCREENSHOTS, name, window)


def wait_exit(proc, timeout=30.0):
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        fail("the program did not end")


def end_programs(procs):
    """Ends the programs a test started that still run: a check that failed
    leaves them waiting."""
    for proc in procs:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def cleanup(folder):
    shutil.rmtree(folder, ignore_errors=True)


def content_size(path):
    """Width and height of what is not the black root window in a screenshot:
    the client area, measured from the content (bare Xvfb draws no frames)."""
    out = subprocess.run(["convert", path, "-bordercolor", "black", "-border", "1", "-fuzz", "2%", "-trim",
                          "-format", "%w %h", "info:"], capture_output=True, text=True).stdout.split()
    return int(out[0]), int(out[1])


def requests(server):
    import json
    import urllib.request
    return json.loads(urllib.request.urlopen(server.url("/_requests")).read())


def wait_request(server, prefix, timeout=30.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for r in requests(server):
            if r["path"].startswith(prefix):
                return r["path"]
        time.sleep(0.2)
    fail("no request for %s arrived" % prefix)


def set_dpi(dpi):
    subprocess.run(["xrdb", "-nocpp", "-merge"], input="Xft.dpi: %d\n" % dpi, text=True, check=False)


# A script for a product name (rendered as HTML): once the entries exist it
# reports the page's two sections to the test server.
REPORTER = ('<img src="data:," style="display:none" onerror="setTimeout(function(){'
            "var r=[].map.call(document.querySelectorAll('#recommended .entry'),function(e){return e.className+'|'+e.querySelector('.entryTitle').textContent});"
            "var o=[].map.call(document.querySelectorAll('#other .entry'),function(e){return e.className+'|'+e.querySelector('.entryTitle').textContent});"
            "(new Image()).src='%s?'+encodeURIComponent(JSON.stringify({recommended:r,other:o,title:document.querySelector('h1').textContent}));"
            '},500)">')


def latest_report(server, prefix="/report?"):
    """The JSON that a script in the page sent last to the test server, as
    the query of a request for prefix, or None."""
    import json
    import urllib.parse
    reports = [r["path"] for r in requests(server) if r["path"].startswith(prefix)]
    return json.loads(urllib.parse.unquote(reports[-1].split("?", 1)[1])) if reports else None


def wait_report(server, condition, what="the expected state", timeout=30, prefix="/report?"):
    """Waits until the page's latest report meets condition; returns it."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        report = latest_report(server, prefix)
        if report and condition(report):
            return report
        time.sleep(0.1)
    fail("the page did not report %s (last: %r)" % (what, latest_report(server, prefix)))
