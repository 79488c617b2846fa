"""The proxy dialog and the message boxes driven with real keys and the X
clipboard, as a user edits an entry: typing, deleting, moving the caret,
selecting, cutting, copying and pasting, and moving the focus between the
controls. After every key the driver must still be running, and what the
dialog returns must be exactly the entry's text."""
import json
import os
import subprocess
import threading
import time

import guitest as g

TITLE = "   Enter proxy server"
# The sanitizer build runs only the editing cases: QUILLBOX_DIALOG_KEYS=editing.
EDITING_ONLY = os.environ.get("QUILLBOX_DIALOG_KEYS") == "editing"
DRIVER = os.path.join(g.BUILD, "input-dialog-driver")
LIMIT = 1048576
STARTED = []


class Driver:
    def __init__(self, *args, title=TITLE):
        self.proc = subprocess.Popen([DRIVER, *args], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        STARTED.append(self.proc)
        self.clips = []
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.id = g.wait_window(title, self.proc.pid)

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))

    def wait_length(self, length, timeout=30.0):
        """Waits until the entry holds that many characters."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if "LENGTH %d" % length in self.lines[-1:]:
                return
            self.alive("waiting for the entry's text")
            time.sleep(0.05)
        g.fail("the entry never held %d characters (%s)" % (length, self.lines[-1:]))

    def alive(self, what):
        if self.proc.poll() is not None:
            g.fail("the dialog ended (code %s) after %s" % (self.proc.returncode, what))

    def keys(self, *keys, ends=False):
        """One key at a time, checking that the process survived each; with
        ends, the last key is the one that closes the dialog."""
        for i, k in enumerate(keys):
            g.key(self.id, k)
            if ends and i == len(keys) - 1:
                return
            time.sleep(0.05)
            self.alive(k)

    def type(self, text):
        g.type_text(self.id, text)
        self.alive("typing %r" % text)
        # The entry holds at least what was typed before the next key goes.
        deadline = time.time() + 10
        while time.time() < deadline and self.length() < len(text):
            time.sleep(0.05)
        self.alive("typing %r" % text)

    def length(self):
        reports = [int(l.split()[1]) for l in self.lines if l.startswith("LENGTH ")]
        return reports[-1] if reports else -1

    def paste(self, text, length):
        """Pastes the text and waits until the entry holds length characters:
        the entry asks for the clipboard's text asynchronously."""
        self.clips.append(g.Clipboard(text).__enter__())
        self.keys("ctrl+v")
        self.wait_length(length)

    def result(self):
        try:
            self.proc.wait(timeout=60)
            self.reader.join(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            g.fail("the dialog did not return")
        finally:
            for clip in self.clips:
                clip.__exit__()
        lines = [l for l in self.lines if l.startswith("RESULT ")]
        if not lines:
            g.fail("the driver printed no result (code %s)" % self.proc.returncode)
        return json.loads(lines[0][len("RESULT "):])


def run(default, actions):
    """Opens the dialog with a default text, performs the actions (a key
    name, ("type", text) or ("paste", text, length after it)), confirms
    with Return and returns the result."""
    d = Driver("--default", default) if default is not None else Driver()
    for action in actions:
        if isinstance(action, tuple) and action[0] == "type":
            d.type(action[1])
        elif isinstance(action, tuple) and action[0] == "paste":
            d.paste(action[1], action[2])
        else:
            d.keys(action)
    d.keys("Return", ends=True)
    return d.result()


try:
    # Editing, on an empty entry and on one with a default text (the caret
    # starts at the beginning of the default text).
    EDITING = [
        ("", [("type", "proxy"), "BackSpace"], "prox", "Backspace on typed text"),
        ("", [("type", "proxxy:80"), "Left", "Left", "Left", "Left", "BackSpace"], "proxy:80", "a typo corrected with Backspace"),
        ("", ["BackSpace", "Delete"], "", "Backspace and Delete on an empty entry"),
        ("", [("type", "ab"), "Home", "Delete", "End", ("type", "c")], "bc", "Home, Delete, End"),
        ("host:80", ["Delete"], "ost:80", "Delete at the start of the default text"),
        ("host:80", ["BackSpace"], "host:80", "Backspace at the start deletes nothing"),
        ("host:80", ["End", "BackSpace", "BackSpace", ("type", "81")], "host:81", "End, Backspace twice, typing"),
        ("host:80", ["Right", "Right", "BackSpace", "Delete"], "ht:80", "Right moves the caret"),
        ("host:80", ["End", "Left", "Left", "Left", ("type", "x")], "hostx:80", "Left moves the caret"),
        ("host:80", ["End", "Home", ("type", "http://")], "http://host:80", "Home after End"),
        ("host:80", ["ctrl+a", ("type", "other:1")], "other:1", "select all and type over it"),
        ("host:80", ["ctrl+a", "BackSpace"], "", "select all and Backspace"),
        ("host:80", ["ctrl+a", "Delete", ("type", "z")], "z", "select all, Delete and type"),
        ("host:80", ["shift+End", ("type", "a")], "a", "typing over a selection made with Shift+End"),
        ("h\u00e4st\u20ac:8", ["End", "BackSpace", "BackSpace", "BackSpace"], "h\u00e4st", "Backspace over non-ASCII text"),
        ("\U0001F600x", ["Delete", "Delete"], "", "Delete over an astral character"),
    ]
    for default, actions, expected, what in EDITING:
        got = run(default, actions)
        g.check(got == expected, "%s: %r" % (what, got))

    # Cut, copy and paste through the X clipboard.
    d = Driver("--default", "host:80 user")
    d.keys("ctrl+a", "ctrl+x")
    time.sleep(0.2)
    g.check(g.clipboard() == "host:80 user", "cut puts the text on the clipboard")
    d.keys("ctrl+v")
    d.wait_length(12)
    d.keys("ctrl+v")
    d.wait_length(24)
    d.keys("Return", ends=True)
    g.check(d.result() == "host:80 userhost:80 user", "cut empties the entry; pasting twice gives the text twice")
    d = Driver("--default", "abc")
    d.keys("shift+End", "ctrl+c", "End")
    time.sleep(0.2)
    g.check(g.clipboard() == "abc", "copy puts the selection on the clipboard")
    d.keys("ctrl+v")
    d.wait_length(6)
    d.keys("Return", ends=True)
    g.check(d.result() == "abcabc", "copy keeps the text; paste at the end")

    PASTES = [
        ("", "proxy.example:3128", "proxy.example:3128", "a short text"),
        ("host", "\u00e4\u20ac\U0001F600", "\u00e4\u20ac\U0001F600host", "non-ASCII text and an astral character"),
    ]
    for default, pasted, expected, what in PASTES:
        g.check(run(default, [("paste", pasted, len(expected))]) == expected, "paste of %s" % what)

    # The limit counts UTF-16 units, as the Windows edit control does: a
    # paste that would pass it is cut to whole characters at the limit.
    got = run("", [("paste", "p" * (LIMIT + 10), LIMIT)])
    g.check(len(got) == LIMIT and set(got) == {"p"}, "a paste longer than the limit is cut at the limit")
    d = Driver("--default-length", str(LIMIT - 2))
    d.keys("End")
    d.paste("\u00e4\U0001F600z", LIMIT - 1)
    d.keys("Return", ends=True)
    got = d.result()
    g.check(got == "x" * (LIMIT - 2) + "\u00e4",
            "an astral character that does not fit whole is left out, and so is what follows (%d)" % len(got))

    if EDITING_ONLY:
        raise SystemExit(0)

    # The focus order is entry, OK, Cancel, entry; Space presses the focused
    # button. Tabbing into the entry selects its text, as on Windows.
    FOCUS = [
        (["Tab", "space"], "kept", "Tab moves to OK; Space presses it"),
        (["Tab", "Tab", "space"], "-1", "a second Tab moves to Cancel; Space presses it"),
        (["Tab", "Tab", "Tab", "n", "Return"], "n", "a third Tab is back in the entry, its text selected"),
        (["shift+Tab", "space"], "-1", "Shift+Tab from the entry moves to Cancel"),
        (["shift+Tab", "shift+Tab", "space"], "kept", "Shift+Tab twice moves to OK"),
        (["Tab", "Return"], "kept", "Return on OK confirms"),
        (["Tab", "Tab", "Return"], "kept", "Return on Cancel confirms: the shortcut comes first"),
        (["Tab", "Escape"], "-1", "Escape on OK cancels"),
        (["Tab", "Tab", "Escape"], "-1", "Escape on Cancel cancels"),
        (["x", "Escape"], "-1", "Escape in the entry cancels"),
    ]
    for keys, expected, what in FOCUS:
        d = Driver("--default", "kept")
        d.keys(*keys, ends=True)
        g.check(d.result() == expected, what)
    for keys in ([], ["Tab"], ["Tab", "Tab"]):
        d = Driver("--default", "kept")
        d.keys(*keys)
        g.close(d.id)
        g.check(d.result() == "-1", "the close request cancels (after %s)" % (keys or "no key"))

    # Message boxes: Return presses the focused button, Tab and the arrow
    # keys move between buttons, Space presses; Escape is OK in an OK box and
    # does nothing in a Yes/No box, which has no Cancel button.
    OK_BOX, YES_NO_BOX = 16, 4 | 32
    BOXES = [
        (OK_BOX, ["Return"], 1, "Return in an OK box"),
        (OK_BOX, ["space"], 1, "Space in an OK box"),
        (OK_BOX, ["Escape"], 1, "Escape in an OK box is OK"),
        (OK_BOX, ["Tab", "Right", "Return"], 1, "Tab and arrows keep the one button of an OK box"),
        (YES_NO_BOX, ["Return"], 6, "Return on the first button is Yes"),
        (YES_NO_BOX, ["space"], 6, "Space on the first button is Yes"),
        (YES_NO_BOX, ["Tab", "Return"], 7, "Tab moves to No"),
        (YES_NO_BOX, ["Tab", "Tab", "space"], 6, "a second Tab is back on Yes"),
        (YES_NO_BOX, ["Right", "Return"], 7, "Right moves to No"),
        (YES_NO_BOX, ["Right", "Left", "space"], 6, "Left moves back to Yes"),
        (YES_NO_BOX, ["Escape", "Escape", "Tab", "Return"], 7, "Escape does nothing in a Yes/No box"),
        (YES_NO_BOX, ["alt+n"], 7, "Alt+N is No"),
    ]
    for flags, keys, expected, what in BOXES:
        d = Driver("--box", str(flags), "--title", g.BOX_TITLE, "--message", "A question?", title=g.BOX_TITLE)
        d.keys(*keys, ends=True)
        g.check(d.result() == expected, what)
finally:
    for proc in STARTED:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
