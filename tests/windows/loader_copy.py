"""The copy of the WebView2 loader that the program writes to the temporary
folder never blocks a start. Its name carries the program's name, the
architecture and the loader's hash. A web view is made (the test loader
loaded from the copy) with no copy there, with a copy of other bytes (written
over), and with one that cannot be written over: read-only, hidden, a folder
of that name, or held open by another program with no sharing (then after
about a second, from a fresh copy under a name of its own). Two starts at
the same moment with no copy there both make their web view."""
import glob
import os
import re
import shutil
import stat
import time

import winetest as w

DRIVER = os.path.join(w.TESTS, "quillbox-test-dialogs.exe")
ARCH = "x64" if os.environ.get("QUILLBOX_WINDOWS_ARCH", "amd64") == "amd64" else "x86"
SHARED = re.compile(r"quillbox-test-dialogs\.exe\.%s\.[0-9a-f]{16}\.WebView2Loader\.dll$" % ARCH)
OWN = re.compile(r"quillbox-test-dialogs\.exe\.%s\.[0-9a-f]{16}\.\d+-\d+\.WebView2Loader\.dll$" % ARCH)

code, out = w.run("cmd", ["/c", "echo", "%TEMP%"])
temp = w.drive_c(*out.strip().split("\\")[1:])


def copies():
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(temp, "quillbox-test-dialogs.exe.*")))


def clear():
    for path in glob.glob(os.path.join(temp, "quillbox-test-dialogs.exe.*")):
        if os.path.isdir(path):
            shutil.rmtree(path)
        else:
            os.chmod(path, stat.S_IRUSR | stat.S_IWUSR)
            os.remove(path)


def web_view_made(what):
    result = w.Program(DRIVER, ["webview"]).result(timeout=60)
    w.check(result["created"], "%s: the web view is made" % what)


def attribute(path, flag):
    w.run("attrib", [flag, w.windows_path(path)])


clear()
try:
    web_view_made("no copy there")
    found = copies()
    w.check(len(found) == 1 and SHARED.match(found[0]),
            "one copy, named for the program, the architecture and the loader's hash: %s" % found)
    shared = os.path.join(temp, found[0])
    with open(shared, "rb") as f:
        carried = f.read()

    web_view_made("the copy there already")
    w.check(copies() == found, "the same copy is used again, no other is written: %s" % copies())

    with open(shared, "wb") as f:
        f.write(b"MZ other bytes")
    web_view_made("a copy of other bytes")
    with open(shared, "rb") as f:
        w.check(f.read() == carried and copies() == found, "it is written over with the carried loader")

    cases = (("read-only", "+r"), ("hidden", "+h"), ("a folder of that name", None))
    for what, flag in cases:
        clear()
        if flag:
            with open(shared, "wb") as f:
                f.write(b"MZ other bytes")
            attribute(shared, flag)
        else:
            os.makedirs(shared)
        web_view_made("%s, not ours to write" % what)
        own = [c for c in copies() if OWN.match(c)]
        if flag:
            # Windows refuses to write over such a file; Wine lets root do it.
            with open(shared, "rb") as f:
                written_over = f.read() == carried
            w.check(len(own) == 1 or (written_over and not own),
                    "%s: a fresh copy under a name of its own, or the file written over: %s" % (what, copies()))
        else:
            w.check(len(own) == 1, "%s: a fresh copy under a name of its own: %s" % (what, copies()))

    # Held with no sharing by another program for longer than a start waits.
    clear()
    with open(shared, "wb") as f:
        f.write(carried)
    holder = w.Program(DRIVER, ["hold", w.windows_path(shared), "20"])
    deadline = time.time() + 30
    while '"held"' not in holder.output() and time.time() < deadline:
        time.sleep(0.1)
    w.check('"held":true' in holder.output(), "another program holds the copy")
    started = time.time()
    web_view_made("the copy held by another program")
    waited = time.time() - started
    own = [c for c in copies() if OWN.match(c)]
    w.check(len(own) == 1, "held: a fresh copy under a name of its own, after waiting (%.1f s): %s" % (waited, copies()))
    holder.wait(60)

    # Two starts at the same moment, no copy there: one may find the other
    # writing it, and waits.
    for round_ in range(3):
        clear()
        both = [w.Program(DRIVER, ["webview"]) for _ in range(2)]
        results = [p.result(timeout=60) for p in both]
        w.check(all(r["created"] for r in results),
                "two starts at the same moment (round %d): both make their web view (%s)" % (round_ + 1, copies()))
finally:
    clear()
