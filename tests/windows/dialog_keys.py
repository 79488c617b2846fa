"""The Win32 proxy dialog and message boxes under Wine, driven with real keys
and the X clipboard: editing the entry, the focus order of the dialog, the
keys of the message boxes, and close requests sent from another process."""
import os
import time

import winetest as w

DRIVER = os.path.join(w.TESTS, "quillbox-test-dialogs.exe")
SEND_MESSAGE = os.path.join(w.TESTS, "quillbox-test-send-message.exe")
DIALOG_TITLE = "   Enter proxy server"
LIMIT = 1048576


def dialog(default):
    program = w.Program(DRIVER, ["input", "500", "Message", default])
    return program, w.x_window(DIALOG_TITLE)


def alive(program, what):
    if program.proc.poll() is not None:
        w.fail("the dialog ended after %s" % what)


def edit(default, actions, finish="Return"):
    """Performs the actions (a key name, ("type", text) or ("paste", text)),
    checking after each that the driver still runs; then the finishing key.
    A paste happens inside the key's handling, so no wait is needed."""
    program, x = dialog(default)
    for action in actions:
        if isinstance(action, tuple) and action[0] == "type":
            w.type_text(x, action[1])
        elif isinstance(action, tuple) and action[0] == "paste":
            with w.Clipboard(action[1]):
                # Wine looks at the X clipboard's owner every couple of
                # seconds where it cannot follow it with XFixes, and pastes
                # what it saw last until then.
                time.sleep(2.5)
                w.key(x, "ctrl+v")
                # Wine asks the X selection for the text while it handles
                # the key; a long text takes a while to come over.
                time.sleep(0.5 + len(action[1]) / 500000)
        else:
            w.key(x, action)
        time.sleep(0.1)
        alive(program, action)
    w.key(x, finish)
    return program.result()["result"]


# Editing: the caret starts at the beginning of the default text, as
# SetFocus leaves it in an edit control.
for default, actions, expected, what in [
    ("", [("type", "proxxy:80"), "Left", "Left", "Left", "Left", "BackSpace"], "proxy:80", "a typo corrected"),
    ("host:80", ["Delete"], "ost:80", "Delete at the start"),
    ("host:80", ["BackSpace"], "host:80", "Backspace at the start deletes nothing"),
    ("host:80", ["End", "BackSpace", "BackSpace", ("type", "81")], "host:81", "End, Backspace, typing"),
    ("host:80", ["Right", "Right", "BackSpace", "Delete"], "ht:80", "Right moves the caret"),
    ("host:80", ["End", "Home", ("type", "x")], "xhost:80", "Home after End"),
    ("host:80", ["shift+End", ("type", "a")], "a", "typing over a selection"),
    # Ctrl+A selects all in the edit controls of Windows Vista and later and
    # of Wine alike.
    ("host:80", ["ctrl+a", ("type", "z")], "z", "select all and type over it"),
    ("", [("paste", "h\u00e4st\u20ac:8"), "BackSpace", "BackSpace", "BackSpace"], "h\u00e4st",
     "Backspace over pasted non-ASCII text"),
    ("host", [("paste", "\u00e4\u20ac\U0001F600:1 ")], "\u00e4\u20ac\U0001F600:1 host", "paste of non-ASCII text"),
    ("", [("paste", "p" * (LIMIT + 10))], "p" * LIMIT, "a paste past the limit is cut at the limit"),
]:
    got = edit(default, actions)
    w.check(got == expected, "%s (%r)" % (what, got[:40]))

# Focus: entry, OK, Cancel, entry; Space presses the focused button; Return
# and Escape keep their shortcut meaning wherever the focus is.
for keys, finish, expected, what in [
    (["Tab"], "space", "kept", "Tab moves to OK; Space presses it"),
    (["Tab", "Tab"], "space", "-1", "a second Tab moves to Cancel; Space presses it"),
    (["Tab", "Tab", "Tab", "n"], "Return", "n", "a third Tab is back in the entry, its text selected"),
    (["shift+Tab"], "space", "-1", "Shift+Tab from the entry moves to Cancel"),
    (["shift+Tab", "shift+Tab"], "space", "kept", "Shift+Tab twice moves to OK"),
    (["Tab", "Tab"], "Return", "kept", "Return on Cancel confirms"),
    (["Tab"], "Escape", "-1", "Escape on OK cancels"),
]:
    w.check(edit("kept", keys, finish) == expected, what)

# A close request sent from another process ends the dialog at once, and
# the main window's loop too.
program, x = dialog("kept")
code, said = w.run(SEND_MESSAGE, ["close", DIALOG_TITLE], timeout=30)
w.check(code == 0, "the close request reached the dialog (%d: %r)" % (code, said.strip()))
w.check(program.result(timeout=20)["result"] == "-1", "a WM_CLOSE sent from another process cancels the dialog")
program = w.Program(DRIVER, ["main-window"])
w.x_window("Main window")
code, said = w.run(SEND_MESSAGE, ["close", "Main window"], timeout=30)
w.check(code == 0, "the close request reached the main window (%d: %r)" % (code, said.strip()))
w.check(program.result(timeout=20)["client"] == [800, 600],
        "a WM_CLOSE sent from another process closes the main window")

# Message boxes: Return presses the focused button, Tab and the arrow keys
# move between buttons, Space presses. Escape is left out: Windows answers
# it with OK in an OK box and ignores it in a Yes/No box, but Wine's
# MessageBoxW answers IDCANCEL in both.
for flags, keys, expected, what in [
    (16, ["Tab", "Return"], 1, "OK box: Tab keeps the one button"),
    (16, ["Right", "space"], 1, "OK box: an arrow keeps the one button"),
    (36, ["Tab", "Return"], 7, "Yes/No box: Tab moves to No"),
    (36, ["Tab", "Tab", "space"], 6, "Yes/No box: a second Tab is back on Yes"),
    (36, ["Right", "Return"], 7, "Yes/No box: Right moves to No"),
    (36, ["Right", "Left", "space"], 6, "Yes/No box: Left moves back to Yes"),
]:
    program = w.Program(DRIVER, ["box", str(flags), "A question?"])
    x = w.x_window(w.BOX_TITLE)
    for k in keys:
        w.key(x, k)
        time.sleep(0.1)
    w.check(program.result()["result"] == expected, what)
