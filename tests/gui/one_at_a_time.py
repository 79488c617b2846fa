"""One program at a time in a session: a second start while the first loads
its list, or shows its page, ends with exit code 0 at once, shows nothing of
its own and fetches nothing; the first's current window comes to the top.
A copy of the program under another name is a program of its own, and once
the first has ended the next start is a first start again. Runs in a
session bus of its own, as a desktop session has one."""
import json
import os
import shutil
import subprocess
import time

if os.environ.get("QUILLBOX_SESSION_BUS") != "1":
    env = dict(os.environ, QUILLBOX_SESSION_BUS="1")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    os.execvpe("timeout", ["timeout", "240", "dbus-run-session", "--", "python3", os.path.abspath(__file__)], env)

import guitest as g  # noqa: E402

MAIN_TITLE = "quillbox setup selector"
COPY = os.path.join(g.BUILD, "quillbox-test-copy")

folder = g.temp_folder("one-at-a-time")
drive = g.drive_c(folder)
server = g.HttpServer(folder)
started = []


def start(url, program="quillbox-test"):
    proc = g.start_program(url, drive, program=program)
    started.append(proc)
    return proc


def second_start(url):
    """A second start: its exit code and how long it took."""
    began = time.time()
    proc = start(url)
    code = g.wait_exit(proc, timeout=20)
    return code, time.time() - began


def stacking():
    """The top-level windows from the bottom of the stack to its top."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    # xwininfo lists them from the top down.
    return [line.split()[0] for line in out.splitlines() if line.strip().startswith("0x")][::-1]


def above(window, other):
    order = [int(w, 16) for w in stacking()]
    return order.index(int(window)) > order.index(int(other))


def fetches(path):
    return sum(r["path"] == path for r in g.requests(server))


try:
    with open(os.path.join(folder, "update.json"), "w") as f:
        json.dump({"quillbox": {"name": "quillbox", "windows": {"description": {"EN": "Standalone"},
                                                                "64": [{"url": server.url("/file/a.exe")}]}}}, f)
    shutil.copy(os.path.join(g.BUILD, "quillbox-test"), COPY)

    # While the first loads a slow list, in its waiting window.
    slow = "/late/6/file/update.json"
    first = start(server.url(slow))
    busy = g.wait_window(g.BOX_TITLE, first.pid, busy=True)
    code, took = second_start(server.url(slow))
    print("the second start took %.2f s" % took)
    g.check(code == 0 and took < 5, "a second start while the list loads ends with exit code 0 at once")
    g.check(fetches(slow) == 1, "and fetched nothing")
    g.check(g.windows(g.BOX_TITLE, busy=True) == [busy] and not g.windows(g.BOX_TITLE) and not g.windows(MAIN_TITLE),
            "it showed nothing of its own")

    # With the page showing and another program's window above it.
    main = g.wait_window(MAIN_TITLE, first.pid)
    other = start(server.url("/file/update.json"), program="quillbox-test-copy")
    other_main = g.wait_window(MAIN_TITLE, other.pid)
    g.check(above(other_main, main), "a differently named copy is a program of its own, its window on top")
    fetched = fetches("/file/update.json")
    code, took = second_start(server.url("/file/update.json"))
    print("the second start took %.2f s" % took)
    g.check(code == 0 and took < 5, "a second start with the page showing ends with exit code 0 at once")
    g.check(fetches("/file/update.json") == fetched, "and fetched nothing")
    deadline = time.time() + 10
    while time.time() < deadline and not above(main, other_main):
        time.sleep(0.1)
    g.check(above(main, other_main), "the first program's window comes to the top")
    g.screenshot("one-at-a-time-raised")
    g.check(len(g.windows(MAIN_TITLE)) == 2, "no third window")

    # Once the first has ended, a start is a first start again.
    g.close(main)
    g.check(g.wait_exit(first) == 0, "the first program ends")
    again = start(server.url("/file/update.json"))
    g.wait_window(MAIN_TITLE, again.pid)
    g.check(again.poll() is None, "the next start opens its own window")
finally:
    g.end_programs(started)
    server.stop()
    if os.path.exists(COPY):
        os.remove(COPY)
    g.cleanup(folder)
