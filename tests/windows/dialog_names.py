"""The Win32 proxy dialog and message boxes as a screen reader reads them:
Windows' accessibility layer names a standard control by its text (a button
without its mnemonic ampersand, a static text) and an edit control by the
static text just before it, and takes the role from the class and style; an
edit control's value is its text, which follows what the user types. Read
under Wine from outside with the probe while the dialogs are open."""
import os

import winetest as w

DRIVER = os.path.join(w.TESTS, "quillbox-test-dialogs.exe")
DIALOG_TITLE = "   Enter proxy server"
SS_TYPE, SS_ICON, BS_TYPE = 0x1F, 0x3, 0xF
PUSH_BUTTONS = (0x0, 0x1)  # BS_PUSHBUTTON, BS_DEFPUSHBUTTON


def readable(window):
    """(role, name) of each visible control, in the order a reader walks
    them; icons carry nothing to read."""
    found, label = [], ""
    for c in window["children"]:
        cls = c["class"].lower()
        if not c["visible"] or (cls == "static" and c["style"] & SS_TYPE == SS_ICON):
            continue
        if cls == "static":
            label = c["text"]
            found.append(("text", c["text"]))
        elif cls == "edit":
            found.append(("editable text", label))
        elif cls == "button":
            kind = "push button" if c["style"] & BS_TYPE in PUSH_BUTTONS else "button of style %#x" % c["style"]
            found.append((kind, c["text"].replace("&", "")))
        else:
            found.append((cls, c["text"]))
    return found


# The proxy dialog: the message names the entry; OK and Cancel.
message = "Enter proxy server"
program = w.Program(DRIVER, ["input", "500", message, "host:1"])
x = w.x_window(DIALOG_TITLE)
found, _ = w.wait_probe(title=DIALOG_TITLE)
controls = readable(found)
w.check(controls == [("text", message), ("editable text", message), ("push button", "OK"),
                     ("push button", "Cancel")],
        "the proxy dialog's controls have names and roles: %r" % controls)
w.check(w.child(found, "edit")["value"] == "host:1", "the entry's value is its default text")

# Its value after each kind of edit.
for keys, expected, what in [
    (["End", "x", "y"], "host:1xy", "typing"),
    (["BackSpace"], "host:1x", "Backspace"),
    (["Home", "Delete", "Delete"], "st:1x", "Delete"),
    (["ctrl+a", "ctrl+x"], "", "cut"),
    (["ctrl+v", "ctrl+v"], "st:1xst:1x", "paste"),
]:
    w.key(x, *keys)
    found, _ = w.wait_probe(title=DIALOG_TITLE)
    value = w.child(found, "edit")["value"]
    w.check(value == expected, "after %s the entry's value is %r (%r)" % (what, expected, value))
w.key(x, "Return")
w.check(program.result()["result"] == "st:1xst:1x", "and the dialog returns that text")

# Message boxes: the message and every button named, with its role.
for flags, text, buttons in [
    (16, "Something failed.", ["OK"]),
    (36, "A question?", ["Yes", "No"]),
]:
    program = w.Program(DRIVER, ["box", str(flags), text])
    x = w.x_window(w.BOX_TITLE)
    found, _ = w.wait_probe(title=w.BOX_TITLE)
    controls = readable(found)
    expected = [("text", text)] + [("push button", b) for b in buttons]
    w.check(sorted(controls) == sorted(expected), "the box's controls have names and roles: %r" % controls)
    w.key(x, "Return")
    program.result()
