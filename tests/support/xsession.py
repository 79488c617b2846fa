"""What the GUI tests of both builds share: checks that print as they go, X
windows driven with xdotool, the X clipboard, screenshots, loopback ports,
our HTTP test server and scratch folders. tests/gui/guitest.py (the Linux
program) and tests/windows/winetest.py (the Windows program under Wine)
build on it."""
import os
import socket
import subprocess
import sys
import tempfile
import time

SOURCE = os.environ.get("QUILLBOX_SOURCE", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)
    print("ok: " + message, flush=True)


def xdotool(*args, check_result=True):
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    if check_result and result.returncode != 0:
        fail("xdotool %s: %s" % (" ".join(args), result.stderr.strip()))
    return result.stdout.strip()


def screenshot(folder, name, window="root"):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".png")
    subprocess.run(["import", "-window", window, path], check=False, capture_output=True)
    return path


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, timeout=15.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return True
        time.sleep(0.05)
    return False


def start_test_server(root, extra=()):
    """tools/testserver.py serving root on a free loopback port: the process
    and its port."""
    proc = subprocess.Popen([sys.executable, os.path.join(SOURCE, "tools", "testserver.py"), "--root", root, *extra],
                            stdout=subprocess.PIPE, text=True)
    return proc, int(proc.stdout.readline().split()[1])


def scratch_folder(build, name):
    base = os.path.join(build, "test-area")
    os.makedirs(base, exist_ok=True)
    return tempfile.mkdtemp(prefix=name + "-", dir=base)


def clipboard():
    out = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True, timeout=20)
    return out.stdout.decode("utf-8", errors="replace")


class Clipboard:
    """The X clipboard owned by xclip, holding text, for as long as the
    object is open; it is taken once xclip serves the whole text."""

    def __init__(self, text):
        self.text = text

    def __enter__(self):
        self.proc = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"], stdin=subprocess.PIPE,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.proc.stdin.write(self.text.encode("utf-8"))
        self.proc.stdin.close()
        deadline = time.time() + 20
        while time.time() < deadline and clipboard() != self.text:
            time.sleep(0.05)
        return self

    def __exit__(self, *exc):
        self.proc.kill()
        self.proc.wait()
