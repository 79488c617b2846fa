"""The windows on a small screen at a high DPI under Wine: in a Wine desktop
of 1024 x 768 pixels at 144 DPI, the main window (1200 x 900 pixels at that
DPI) is shrunk to the work area and lies wholly on it, centred; the proxy
dialog lies wholly on it, centred, at its full size."""
import json
import os
import signal
import time

import winetest as w

DRIVER = os.path.join(w.TESTS, "quillbox-test-dialogs.exe")
DESKTOP = "quillbox-small"
SCREEN = (1024, 768)


def set_dpi(dpi):
    w.run("reg", ["add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"])


def in_desktop(args):
    """The driver with args, inside a Wine desktop of the small screen's size."""
    return w.Program("explorer", ["/desktop=%s,%dx%d" % (DESKTOP, *SCREEN), DRIVER, *args])


def end_desktop():
    """Ends the explorer that holds the small desktop (ours)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read()
        except OSError:
            continue
        if b"/desktop=" + DESKTOP.encode() in command:
            try:
                os.kill(int(entry), signal.SIGKILL)
            except OSError:
                pass


def lies_on(placement, what):
    left, top, right, bottom = placement["window"]
    work = placement["work"]
    w.check(work[2] - work[0] <= SCREEN[0] and work[3] - work[1] <= SCREEN[1],
            "%s: the work area is the small desktop's (%r)" % (what, work))
    w.check(work[0] <= left and work[1] <= top and right <= work[2] and bottom <= work[3],
            "%s: lies wholly on the work area (%r in %r)" % (what, placement["window"], work))
    centre = ((work[0] + work[2]) // 2, (work[1] + work[3]) // 2)
    w.check(abs((left + right) // 2 - centre[0]) <= 1 and abs((top + bottom) // 2 - centre[1]) <= 1,
            "%s: is centred on it" % what)


set_dpi(144)
try:
    program = in_desktop(["main-window"])
    desktop = w.x_window("%s - Wine desktop" % DESKTOP)
    time.sleep(1)
    w.screenshot("wine-small-screen-144dpi-main-window", desktop)
    w.key(desktop, "alt+F4")
    result = program.result()
    lies_on(result["placement"], "the main window")
    w.check(result["client"][0] < 1200 and result["client"][1] < 900,
            "the main window's client area is smaller than 1200 x 900 (%r)" % result["client"])

    program = in_desktop(["input", "500", "Enter proxy server\\r\\rproxyServer:Port user password", "kept"])
    deadline = time.time() + 60
    while '"shown"' not in program.output() and time.time() < deadline:
        time.sleep(0.1)
    shown = json.loads([l for l in program.output().splitlines() if '"shown"' in l][0])["shown"]
    time.sleep(1)
    w.screenshot("wine-small-screen-144dpi-proxy-dialog", desktop)
    # A click on its title bar, where the desktop shows it, makes it the
    # active window, which then takes the key.
    left, top = shown["window"][0], shown["window"][1]
    w.xdotool("mousemove", "--window", desktop, str(left + 60), str(top + 6))
    w.xdotool("click", "1")
    w.xdotool("windowfocus", "--sync", desktop, check_result=False)
    w.xdotool("key", "--clearmodifiers", "Escape")
    result = program.result()
    w.check(result["result"] == "-1", "Escape cancels the dialog")
    lies_on(result["placement"], "the proxy dialog")
finally:
    end_desktop()
    set_dpi(96)
