"""The native dialogs as a screen reader finds them on the accessibility bus
(AT-SPI): every control of the proxy dialog and of the message boxes has a
name and a role, and the proxy entry's text is the text the user sees after
every kind of edit: typing, Backspace, Delete, paste and cut. Runs in a
session bus and accessibility registry of its own."""
import os
import subprocess
import sys
import time

# The other GUI tests run with the accessibility bridge off; this one starts
# its own session bus (whose accessibility bus and registry start on demand)
# under the system's Python, which has the AT-SPI bindings.
if os.environ.get("QUILLBOX_A11Y_SESSION") != "1":
    env = dict(os.environ, QUILLBOX_A11Y_SESSION="1")
    for name in ("GTK_A11Y", "NO_AT_BRIDGE", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
        env.pop(name, None)
    os.execvpe("timeout", ["timeout", "240", "dbus-run-session", "--", "/usr/bin/python3", os.path.abspath(__file__)],
               env)

import gi  # noqa: E402

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import guitest as g  # noqa: E402

DRIVER = os.path.join(g.BUILD, "input-dialog-driver")
DIALOG_TITLE = "   Enter proxy server"
LINE = "proxyServer:Port optionalUsername optionalPassword"
OK_BOX, YES_NO_BOX = 16, 4 | 32
STARTED = []


def start(*args):
    proc = subprocess.Popen([DRIVER, *args], stdout=subprocess.PIPE, stdin=subprocess.PIPE, text=True)
    STARTED.append(proc)
    return proc


def frame(title, timeout=20.0):
    """The dialog's window on the accessibility bus."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            for j in range(app.get_child_count() if app else 0):
                window = app.get_child_at_index(j)
                if window and window.get_name() == title:
                    return window
        time.sleep(0.2)
    g.fail("no window %r on the accessibility bus" % title)


def controls(node):
    """Every control under node, in tree order: (role, name, the object)."""
    found = []
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        role = child.get_role_name()
        if role in ("label", "text", "entry", "push button", "check box", "radio button"):
            found.append((role, child.get_name(), child))
        # A button's own label is read as the button's name.
        if role != "push button":
            found += controls(child)
    return found


# GTK 4.8 answers a range that ends at -1 with the empty text for every
# text object, labels and plain entries alike; the whole text is asked for
# by its length.
def text_of(entry):
    length = Atspi.Text.get_character_count(entry)
    return Atspi.Text.get_text(entry, 0, length)


def result(proc):
    out, _ = proc.communicate(timeout=30)
    return [line for line in out.splitlines() if line.startswith("RESULT ")][0][len("RESULT "):]


def wait_text(entry, expected, timeout=10.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if text_of(entry) == expected:
            return True
        time.sleep(0.05)
    return False


try:
    # The proxy dialog: the message, the entry named by it, OK and Cancel.
    proc = start("--message", LINE, "--default", "host:1")
    window = g.wait_window(DIALOG_TITLE, proc.pid)
    dialog = frame(DIALOG_TITLE)
    found = [(role, name) for role, name, _ in controls(dialog)]
    g.check(found == [("label", LINE), ("text", LINE), ("push button", "OK"), ("push button", "Cancel")],
            "the proxy dialog's controls have names and roles: %r" % found)
    entry = [c for role, _, c in controls(dialog) if role == "text"][0]
    g.check(text_of(entry) == "host:1", "the entry reads its default text: %r" % text_of(entry))

    # Each kind of edit, and what the entry then reads over the bus.
    with g.Clipboard("proxy.example:3128"):
        edits = [
            (["End", "x", "y"], "host:1xy", "typing"),
            (["BackSpace"], "host:1x", "Backspace"),
            (["Home", "Delete", "Delete"], "st:1x", "Delete"),
            (["ctrl+a", "ctrl+v"], "proxy.example:3128", "paste over a selection"),
            (["Home", "shift+Right", "shift+Right", "ctrl+x"], "oxy.example:3128", "cut"),
            (["End", "ctrl+v"], "oxy.example:3128pr", "paste of what was cut"),
            (["ctrl+a", "ctrl+x"], "", "cut of everything"),
            (["ctrl+z"], "oxy.example:3128pr", "undo"),
        ]
        for keys, expected, what in edits:
            g.key(window, *keys)
            read = wait_text(entry, expected)
            g.check(read, "after %s the entry reads %r over the bus (%r)" % (what, expected, text_of(entry)))
    g.key(window, "Return")
    g.check(result(proc) == '"oxy.example:3128pr"', "and the dialog returns that text")

    # The message boxes: the message and every button named, with its role.
    boxes = [
        (OK_BOX, [("label", "Something failed."), ("push button", "OK")]),
        (YES_NO_BOX, [("label", "A question?"), ("push button", "Yes"), ("push button", "No")]),
    ]
    for flags, expected in boxes:
        message = expected[0][1]
        proc = start("--box", str(flags), "--title", g.BOX_TITLE, "--message", message)
        window = g.wait_window(g.BOX_TITLE, proc.pid)
        found = [(role, name) for role, name, _ in controls(frame(g.BOX_TITLE))]
        # Icons and empty labels carry nothing to read.
        found = [(role, name) for role, name in found if name]
        g.check(found == expected, "the box's controls have names and roles: %r" % found)
        g.key(window, "Return")
        proc.communicate(timeout=30)
finally:
    for proc in STARTED:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
