"""The windows on small screens at a high DPI: at 144 DPI on a 1024 x 768
and on a 1366 x 768 screen, and at 240 DPI on an 800 x 600 one, the main
window is no larger than the screen and lies wholly on it, and the page
scrolls inside it; the waiting window, a failure box and the proxy dialog
lie wholly on it too; where the dialog is larger than the screen it scrolls,
and the keyboard alone still fills it in; and 50 starts in a row on the
test's screen each open the window centred and wholly on the screen."""
import json
import os
import subprocess
import time

import guitest as g

MAIN_TITLE = "quillbox setup selector"

folder = g.temp_folder("small-screen")
drive = g.drive_c(folder)
server = g.HttpServer(folder)
started = []


def free_display():
    for number in range(400, 500):
        if not os.path.exists("/tmp/.X%d-lock" % number) and not os.path.exists("/tmp/.X11-unix/X%d" % number):
            return ":%d" % number
    g.fail("no free display number")


def on_screen(window, screen):
    size = g.geometry(window)
    inside = (size["X"] >= 0 and size["Y"] >= 0 and size["X"] + size["WIDTH"] <= screen[0] and
              size["Y"] + size["HEIGHT"] <= screen[1])
    return inside, size


try:
    # The demo's list, its descriptions long enough that the page is taller
    # than a small window.
    with open(os.path.join(g.SOURCE, "tools", "demo", "update.json"), encoding="utf-8") as f:
        entries = json.load(f)
    for entry in entries.values():
        entry["windows"]["description"]["EN"] = " ".join([entry["windows"]["description"]["EN"]] * 6)
    with open(os.path.join(folder, "update.json"), "w") as f:
        json.dump(entries, f)
    url = server.url("/file/update.json")

    saved_display = os.environ["DISPLAY"]
    for width, height, dpi in ((1024, 768, 144), (1366, 768, 144), (800, 600, 240)):
        screen = (width, height)
        name = "%d x %d at %d DPI" % (width, height, dpi)
        display = free_display()
        xvfb = subprocess.Popen(["timeout", "120", "Xvfb", display, "-screen", "0", "%dx%dx24" % screen,
                                 "-nolisten", "tcp", "-noreset"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            os.environ["DISPLAY"] = display
            deadline = time.time() + 20
            while subprocess.run(["xset", "q"], capture_output=True).returncode != 0 and time.time() < deadline:
                time.sleep(0.05)
            g.set_dpi(dpi)
            proc = g.start_program(url, drive)
            started.append(proc)
            main = g.wait_window(MAIN_TITLE, proc.pid)
            time.sleep(2)  # the page's layout
            # The other entries opened by keys, so that the page is longer
            # than the window and scrolls.
            g.key(main, "shift+Tab", "Return", "End")
            inside, size = on_screen(main, screen)
            g.screenshot("small-screen-%dx%d-%ddpi" % (width, height, dpi))
            g.check(inside, "%s: the main window lies wholly on the screen (%r)" % (name, size))
            g.close(main)
            g.check(g.wait_exit(proc) == 0, "and closes with exit code 0")

            # A list that takes a while, then an error page: the waiting
            # window, the box and, after Yes, the proxy dialog.
            proc = g.start_program(server.url("/late/3/status/404"), drive)
            started.append(proc)
            deadline = time.time() + 20
            while not g.windows(g.BOX_TITLE, proc.pid, busy=True) and time.time() < deadline:
                time.sleep(0.05)
            waiting = g.windows(g.BOX_TITLE, proc.pid, busy=True)
            g.check(waiting and on_screen(waiting[0], screen)[0],
                    "%s: the waiting window lies wholly on the screen" % name)
            box = g.wait_window(g.BOX_TITLE, proc.pid)
            inside, size = on_screen(box, screen)
            g.check(inside, "%s: the failure box lies wholly on the screen (%r)" % (name, size))
            g.key(box, "Return")
            dialog = g.wait_window("   Enter proxy server", proc.pid)
            inside, size = on_screen(dialog, screen)
            g.screenshot("small-screen-%dx%d-%ddpi-proxy-dialog" % (width, height, dpi))
            g.check(inside, "%s: the proxy dialog lies wholly on the screen (%r)" % (name, size))
            if dpi == 240:
                # Larger than the screen: the keyboard alone reaches every
                # control, the view following the focus.
                g.type_text(dialog, "127.0.0.1:9")
                g.key(dialog, "Tab", "Tab")
                g.screenshot("small-screen-%dx%d-%ddpi-proxy-dialog-cancel" % (width, height, dpi))
                g.key(dialog, "shift+Tab", "Return")
                box = g.wait_window(g.BOX_TITLE, proc.pid)
                copied = ""
                for _ in range(50):
                    g.key(box, "ctrl+c")
                    copied = g.clipboard()
                    if "proxy" in copied:
                        break
                    time.sleep(0.1)
                g.check(copied.rstrip().endswith("The proxy server cannot be reached."),
                        "%s: OK, reached by Tab, took the proxy typed in (%r)" % (name, copied[-80:]))
                g.close(box)
            else:
                g.key(dialog, "Escape")
                g.close(g.wait_window(g.BOX_TITLE, proc.pid))
            g.check(g.wait_exit(proc) == 0, "and the program ends after No")
        finally:
            os.environ["DISPLAY"] = saved_display
            xvfb.terminate()
            xvfb.wait()

    # Starts in a row on the test's own screen: centred, never off it.
    screen = tuple(int(v) for v in subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True,
                                                  text=True).stdout.split())
    outside = []
    for i in range(50):
        proc = g.start_program(url, drive)
        started.append(proc)
        main = g.wait_window(MAIN_TITLE, proc.pid)
        inside, size = on_screen(main, screen)
        centred = (abs(size["X"] - (screen[0] - size["WIDTH"]) // 2) <= 1 and
                   abs(size["Y"] - (screen[1] - size["HEIGHT"]) // 2) <= 1)
        if not inside or not centred:
            outside.append((i, size))
            g.screenshot("start-%d-misplaced" % i)
        g.close(main)
        g.wait_exit(proc)
    g.check(not outside, "50 starts in a row: every window centred and wholly on the screen %r" % outside)
finally:
    g.end_programs(started)
    server.stop()
    g.cleanup(folder)
