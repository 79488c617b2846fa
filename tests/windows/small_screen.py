"""The windows on a small screen at a high DPI under Wine, in a Wine desktop
of 1024 x 768 pixels. At 144 DPI the main window (1200 x 900 pixels at that
DPI) is shrunk to the work area and lies wholly on it, centred, and the proxy
dialog and the waiting window lie wholly on it, centred, at their full size.
At 288 DPI the proxy dialog and the waiting window are larger than the
desktop: each is shrunk to the work area and scrolls, and in the dialog the
keyboard alone reaches OK and Cancel, the view following the focus.

Every window is driven from inside that desktop (messages and keys sent by a
helper started in it), so nothing waits for the X focus."""
import json
import os
import signal
import time

import winetest as w

DRIVER = os.path.join(w.TESTS, "quillbox-test-dialogs.exe")
SEND_MESSAGE = os.path.join(w.TESTS, "quillbox-test-send-message.exe")
DESKTOP = "quillbox-small"
SCREEN = (1024, 768)
DIALOG_TITLE = "   Enter proxy server"
BUSY_TITLE = "quillbox Setup Selection Tool"
MESSAGE = "Enter proxy server\\r\\rproxyServer:Port user password"


def set_dpi(dpi):
    w.run("reg", ["add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"])


def in_desktop(exe, args):
    """A program inside the Wine desktop of the small screen's size."""
    return w.Program("explorer", ["/desktop=%s,%dx%d" % (DESKTOP, *SCREEN), exe, *args])


def send(*args):
    """The helper inside the desktop; it is done once its explorer is."""
    in_desktop(SEND_MESSAGE, list(args)).wait(30)


def end_desktop():
    """Ends the explorer that holds the small desktop (ours)."""
    for pid, command in w.command_lines():
        if b"/desktop=" + DESKTOP.encode() in command:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass


def lines(program, key):
    return [json.loads(l)[key] for l in program.output().splitlines() if l.startswith('{"%s"' % key)]


def wait_line(program, key, count=1, timeout=60):
    deadline = time.time() + timeout
    while len(lines(program, key)) < count and time.time() < deadline:
        time.sleep(0.1)
    found = lines(program, key)
    if len(found) < count:
        w.fail("the driver did not report %r (%r)" % (key, program.output()[-400:]))
    return found[count - 1]


def wait_focus(program, control, after=0, timeout=60):
    """Where the control (by id) is once the focus has moved to it, after the
    first after moves and the view has settled, and how many moves there
    were up to then."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        moves = lines(program, "focus")
        if any(move["id"] == control for move in moves[after:]):
            time.sleep(0.5)
            moves = lines(program, "focus")
            last = max(i for i in range(after, len(moves)) if moves[i]["id"] == control)
            return moves[last], last + 1
        time.sleep(0.1)
    w.fail("the focus did not move to control %d (%r)" % (control, lines(program, "focus")))


def lies_on(placement, what, centred=True):
    left, top, right, bottom = placement["window"]
    work = placement["work"]
    w.check(work[2] - work[0] <= SCREEN[0] and work[3] - work[1] <= SCREEN[1],
            "%s: the work area is the small desktop's (%r)" % (what, work))
    w.check(work[0] <= left and work[1] <= top and right <= work[2] and bottom <= work[3],
            "%s: lies wholly on the work area (%r in %r)" % (what, placement["window"], work))
    if centred:
        centre = ((work[0] + work[2]) // 2, (work[1] + work[3]) // 2)
        w.check(abs((left + right) // 2 - centre[0]) <= 1 and abs((top + bottom) // 2 - centre[1]) <= 1,
                "%s: is centred on it" % what)


def in_view(focus):
    """Wholly in the view; a control wider than the view from its start."""
    left, top, right, bottom = focus["rect"]
    width, height = focus["client"]
    wider = right - left > width
    return 0 <= left < width and 0 <= top and bottom <= height and (wider or right <= width)


try:
    set_dpi(144)
    program = in_desktop(DRIVER, ["main-window"])
    w.x_window("%s - Wine desktop" % DESKTOP)
    time.sleep(1)
    w.screenshot("wine-small-screen-144dpi-main-window")
    send("close", "Main window")
    result = program.result()
    lies_on(result["placement"], "144 DPI, the main window")
    w.check(result["client"][0] < 1200 and result["client"][1] < 900,
            "144 DPI: the main window's client area is smaller than 1200 x 900 (%r)" % result["client"])

    program = in_desktop(DRIVER, ["input", "500", MESSAGE, "kept"])
    shown = wait_line(program, "shown")
    w.check(not shown["scrolls"], "144 DPI: the proxy dialog fits, without scroll bars")
    w.screenshot("wine-small-screen-144dpi-proxy-dialog")
    send("close", DIALOG_TITLE)
    result = program.result()
    w.check(result["result"] == "-1", "144 DPI: closing the proxy dialog cancels it")
    lies_on(result["placement"], "144 DPI, the proxy dialog")

    program = in_desktop(DRIVER, ["busy", "Loading the list of setups"])
    shown = wait_line(program, "shown")
    w.check(not shown["scrolls"], "144 DPI: the waiting window fits, without scroll bars")
    send("close", BUSY_TITLE)
    result = program.result()
    w.check(result["closed"], "144 DPI: closing the waiting window is its close request")
    lies_on(result["placement"], "144 DPI, the waiting window")
    end_desktop()

    # Three times 96 DPI: 1500 pixels of dialog for 1024 of screen.
    set_dpi(288)
    program = in_desktop(DRIVER, ["input", "500", MESSAGE, "kept"])
    shown = wait_line(program, "shown")
    w.check(shown["scrolls"] and shown["vertical_bar_shown"],
            "288 DPI: the proxy dialog, larger than the screen, scrolls (%r)" % shown)
    first, seen = wait_focus(program, 3)
    w.check(in_view(first), "288 DPI: the entry has the focus, in view (%r)" % first)
    w.screenshot("wine-small-screen-288dpi-proxy-dialog")
    send("keys", DIALOG_TITLE, "tab", "tab")
    cancel, seen = wait_focus(program, 2, seen)
    w.screenshot("wine-small-screen-288dpi-proxy-dialog-cancel")
    w.check(in_view(cancel),
            "288 DPI: Tab, Tab: Cancel has the focus, scrolled into view (%r)" % cancel)
    send("keys", DIALOG_TITLE, "shift+tab", "space")
    result = program.result()
    ok, seen = wait_focus(program, 1, seen, timeout=5)
    w.check(in_view(ok), "288 DPI: Shift+Tab: OK has the focus, in view (%r)" % ok)
    w.check(result["result"] == "kept", "288 DPI: Space on OK takes the entry (%r)" % result["result"])
    lies_on(result["placement"], "288 DPI, the proxy dialog")
    w.check(result["placement"]["window"][2] - result["placement"]["window"][0] <= SCREEN[0],
            "288 DPI: the proxy dialog is no wider than the screen")

    program = in_desktop(DRIVER, ["busy", "Loading the list of setups"])
    shown = wait_line(program, "shown")
    focus, seen = wait_focus(program, 2)
    w.screenshot("wine-small-screen-288dpi-waiting-window")
    w.check(in_view(focus), "288 DPI: the waiting window's Cancel is in view (%r)" % focus)
    send("keys", BUSY_TITLE, "escape")
    result = program.result()
    w.check(result["closed"], "288 DPI: Escape is the waiting window's close request")
    lies_on(result["placement"], "288 DPI, the waiting window")
finally:
    end_desktop()
    set_dpi(96)
