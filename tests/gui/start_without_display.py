"""Starts whose display is not there yet, or never: a display that comes up
a moment after the program still gets its box; one that never comes, or no
display named at all, ends the program with exit code 0 and one line on
standard error that names what it tried, never silently."""
import os
import subprocess
import time

import guitest as g


def free_display():
    for number in range(300, 400):
        if not os.path.exists("/tmp/.X%d-lock" % number) and not os.path.exists("/tmp/.X11-unix/X%d" % number):
            return ":%d" % number
    g.fail("no free display number")


def start(url, drive, display):
    return g.start_program(url, drive, env={"DISPLAY": display, "WAYLAND_DISPLAY": ""}, stderr=subprocess.PIPE)


def own_lines(stderr):
    return [line for line in stderr.splitlines() if line.startswith("quillbox:")]


folder = g.temp_folder("no-display")
drive = g.drive_c(folder)
server = g.HttpServer(folder)
xvfb = None
try:
    url = server.url("/status/503")

    # The display comes up 1.5 s after the program has started: the
    # question about the list shows there all the same.
    display = free_display()
    proc = start(url, drive, display)
    time.sleep(1.5)
    g.check(proc.poll() is None, "the program waits for a display that is not there yet")
    xvfb = subprocess.Popen(["timeout", "300", "Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.environ["DISPLAY"] = display
    box = g.wait_window(g.BOX_TITLE, proc.pid, timeout=20)
    g.screenshot("box-on-a-late-display", box)
    g.key(box, "alt+n")
    g.check(g.wait_exit(proc) == 0, "its No ends the program with exit code 0")
    g.check(own_lines(proc.stderr.read().decode()) == [], "and nothing is said on standard error")

    # A display that never comes: the program gives up after a few seconds
    # and says which display it tried.
    started = time.time()
    never = free_display()
    proc = start(url, drive, never)
    code = g.wait_exit(proc, timeout=30)
    lines = own_lines(proc.stderr.read().decode())
    print("gave up after %.1f s: %r" % (time.time() - started, lines))
    g.check(code == 0, "a display that never comes ends the program with exit code 0")
    g.check(len(lines) == 1 and 'DISPLAY="%s"' % never in lines[0], "with one line naming that display")

    # No display named at all: the same line at once.
    started = time.time()
    proc = start(url, drive, "")
    code = g.wait_exit(proc, timeout=30)
    lines = own_lines(proc.stderr.read().decode())
    g.check(code == 0 and time.time() - started < 4, "without any display the program ends at once, exit code 0")
    g.check(len(lines) == 1 and "DISPLAY unset" in lines[0] and "WAYLAND_DISPLAY unset" in lines[0],
            "with one line saying that no display is set: %r" % lines)
finally:
    if xvfb:
        xvfb.terminate()
        xvfb.wait()
    server.stop()
    g.cleanup(folder)
