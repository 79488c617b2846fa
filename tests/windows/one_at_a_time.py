"""One program at a time, in the Windows program under Wine: while a first
start waits for its list, a second start of the same program ends with exit
code 0 at once, shows nothing and fetches nothing, and the first's window
becomes the foreground window again, even after another program took the
foreground; a copy under another name is a program of its own; once the
first has crashed, the next start is a first start."""
import os
import shutil
import time

import winetest as w

PROGRAM = os.path.join(w.BUILD, "quillbox-test.exe")
COPY = os.path.join(w.BUILD, "quillbox-test-copy.exe")
CLASS = "QuillboxBusyWindow"
SLOW = "/late/600/file/update.json"

os.makedirs(w.drive_c("Program Files (x86)", "Microsoft", "EdgeWebView", "Application"), exist_ok=True)
folder = w.temp_folder("one-at-a-time")
servers = w.Servers(folder, proxies=False, tls=False)


def start(program=PROGRAM):
    return w.Program(program, env={"QUILLBOX_TEST_UPDATE_LIST_URL": servers.http + SLOW})


def busy_windows():
    return [x for x in w.probe()["windows"] if x["class"] == CLASS]


def wait_busy_count(count):
    deadline = time.time() + 60
    while time.time() < deadline:
        found = busy_windows()
        if len(found) == count:
            return found
        time.sleep(0.2)
    w.fail("not %d waiting windows" % count)


def is_foreground(hwnd):
    return any(x["hwnd"] == hwnd and x["foreground"] for x in busy_windows())


try:
    shutil.copy(PROGRAM, COPY)
    first = start()
    [mine] = wait_busy_count(1)
    copy = start(COPY)
    theirs = [x for x in wait_busy_count(2) if x["hwnd"] != mine["hwnd"]][0]
    w.check(theirs["pid"] != mine["pid"], "a copy under another name is a program of its own")
    w.activate(w.x_window(w.BOX_TITLE))  # the newest: the copy's
    deadline = time.time() + 10
    while time.time() < deadline and not is_foreground(theirs["hwnd"]):
        time.sleep(0.2)
    w.check(not is_foreground(mine["hwnd"]), "the copy's window has the foreground")

    fetched = sum(r["path"] == SLOW for r in servers.requests())
    began = time.time()
    code = start().wait(30)
    print("the second start ended after %.2f s" % (time.time() - began))
    w.check(code == 0, "a second start ends with exit code 0")
    deadline = time.time() + 10
    while time.time() < deadline and not is_foreground(mine["hwnd"]):
        time.sleep(0.2)
    w.check(is_foreground(mine["hwnd"]), "the first start's window is the foreground window again")
    w.check(len(busy_windows()) == 2, "the second start showed nothing of its own")
    w.check(sum(r["path"] == SLOW for r in servers.requests()) == fetched, "and fetched nothing")

    # Once the first has ended, even by a crash, a start is a first start
    # again.
    first.proc.kill()
    first.proc.wait()
    wait_busy_count(1)
    again = start()
    wait_busy_count(2)
    w.check(again.proc.poll() is None, "the next start is a first start and waits for its list")
finally:
    servers.stop()
    w.end_our_programs()
    if os.path.exists(COPY):
        os.remove(COPY)
    shutil.rmtree(folder, ignore_errors=True)
