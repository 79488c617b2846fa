"""The window shown while the update list loads, with the real program: a
list that takes 3 s brings it up within a second of the request, and the
main window follows once the list is there; a list that never comes is
given up with Cancel (a click, Space on the focused button, Escape, the
close button), which ends the program with exit code 0 and no box; a quick
list shows no such window at all. Sizes at 96 and 144 DPI."""
import json
import os
import time

import guitest as g

MAIN_TITLE = "quillbox setup selector"
# The window's inner size and its Cancel button, in 1/96-inch units.
SIZE = (340, 118)
CANCEL_CENTRE = (258 + 35, 82 + 12)

STARTED = []
folder = g.temp_folder("list-waiting")
drive = g.drive_c(folder)
server = g.HttpServer(folder)


def request_time(path):
    for r in g.requests(server):
        if r["path"] == path:
            return r["time"]
    return None


def wait_busy(proc, timeout=30.0):
    """The waiting window, polled often, and the time it was first seen."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = g.windows(g.BOX_TITLE, proc.pid, busy=True)
        if found:
            seen = time.time()
            time.sleep(0.5)  # let it take its place on the screen and draw
            return found[-1], seen
        if proc.poll() is not None:
            g.fail("the program ended (code %s) before the waiting window showed" % proc.returncode)
        time.sleep(0.05)
    g.fail("no waiting window appeared")


def no_more_windows(proc, what):
    """After Cancel: the program ends with 0 and nothing else ever shows."""
    started = time.time()
    while proc.poll() is None and time.time() - started < 30:
        g.check(not g.windows(g.BOX_TITLE, proc.pid) and not g.windows(MAIN_TITLE, proc.pid) and
                not g.windows("   Enter proxy server", proc.pid), "%s: no box, dialog or main window" % what)
        time.sleep(0.02)
    code = g.wait_exit(proc)
    print("%s: the program ended %.0f ms after the request to cancel" % (what, (time.time() - started) * 1000))
    g.check(code == 0, "%s ends the program with exit code 0" % what)


try:
    with open(os.path.join(folder, "update.json"), "w") as f:
        json.dump({"quillbox": {"name": "quillbox", "windows": {"description": {"EN": "Standalone"},
                                                                "64": [{"url": server.url("/file/a.exe")}]}}}, f)

    # A list that takes 3 s: the waiting window while it loads, then the
    # main window, and the waiting window is gone by then.
    path = "/late/3/file/update.json"
    proc = g.start_program(server.url(path), drive)
    STARTED.append(proc)
    busy, seen = wait_busy(proc)
    asked = request_time(path)
    g.check(asked is not None and seen - asked < 1.0,
            "the waiting window is on screen within 1 s of the request (%.2f s)" % (seen - (asked or seen)))
    g.check(seen < asked + 3, "it shows while the list is still on its way")
    g.screenshot("list-waiting-96dpi", busy, settle=0.3)
    size = g.geometry(busy)
    g.check((size["WIDTH"], size["HEIGHT"]) == SIZE, "its inner size is %r at 96 DPI (%r)" % (SIZE, size))
    main = g.wait_window(MAIN_TITLE, proc.pid)
    g.check(not g.windows(g.BOX_TITLE, proc.pid, busy=True), "the waiting window is gone when the main window shows")
    g.check(not g.windows(g.BOX_TITLE, proc.pid), "no box either")
    g.close(main)
    g.check(g.wait_exit(proc) == 0, "the main window closes with exit code 0")

    # A quick list: no waiting window at all, straight to the main window.
    proc = g.start_program(server.url("/file/update.json"), drive)
    STARTED.append(proc)
    while not g.windows(MAIN_TITLE, proc.pid) and proc.poll() is None:
        g.check(not g.windows(g.BOX_TITLE, proc.pid, busy=True), "a quick list shows no waiting window")
        time.sleep(0.02)
    main = g.wait_window(MAIN_TITLE, proc.pid)
    g.close(main)
    g.check(g.wait_exit(proc) == 0, "closed with exit code 0")

    # A server that takes the request and never answers: each way of giving
    # up ends the program as No does.
    never = "/late/600/file/update.json"

    def click_cancel(window):
        at = g.geometry(window)
        g.xdotool("mousemove", str(at["X"] + CANCEL_CENTRE[0]), str(at["Y"] + CANCEL_CENTRE[1]), "click", "1")

    ways = [
        ("a click on Cancel", click_cancel),
        ("Space on Cancel, which has the focus", lambda window: g.key(window, "space")),
        ("Escape", lambda window: g.key(window, "Escape")),
        ("the close button", g.close),
    ]
    for what, give_up in ways:
        proc = g.start_program(server.url(never), drive)
        STARTED.append(proc)
        busy, _ = wait_busy(proc)
        give_up(busy)
        no_more_windows(proc, what)

    # German desktop, 144 DPI: everything scaled by 1.5.
    g.set_dpi(144)
    try:
        proc = g.start_program(server.url(never), drive, env={"LANG": "de_DE.UTF-8"})
        STARTED.append(proc)
        busy, _ = wait_busy(proc)
        g.screenshot("list-waiting-de-144dpi", busy, settle=0.3)
        size = g.geometry(busy)
        g.check((size["WIDTH"], size["HEIGHT"]) == (510, 177), "510 x 177 at 144 DPI (%r)" % size)
        g.key(busy, "Escape")
        no_more_windows(proc, "Escape at 144 DPI")
    finally:
        g.set_dpi(96)

    # Every new attempt that takes long brings the window back: a slow error
    # page, Yes, the proxy dialog cancelled, the second attempt.
    path = "/late/4/status/502"
    proc = g.start_program(server.url(path), drive)
    STARTED.append(proc)
    busy, _ = wait_busy(proc)
    box = g.wait_window(g.BOX_TITLE, proc.pid)
    g.check(not g.windows(g.BOX_TITLE, proc.pid, busy=True), "the waiting window goes before the box")
    g.key(box, "Return")  # Yes
    dialog = g.wait_window("   Enter proxy server", proc.pid)
    g.key(dialog, "Escape")
    busy, _ = wait_busy(proc)
    g.check(busy is not None, "the second attempt shows the waiting window again")
    g.key(busy, "Escape")
    no_more_windows(proc, "Escape on the second attempt")
finally:
    g.end_programs(STARTED)
    server.stop()
    g.cleanup(folder)
