"""Start-up of the real program under Xvfb, from process start until its
list is rendered, beside a bare page in the same web view library. Measured
from outside: the moment our server sees the list request, and the report a
script in the list's product name sends once the entries exist. Then the
timeline of a start, each step's median over several starts: the steps the
test flavour records with QUILLBOX_TEST_STARTUP_TRACE, between the launch
and the list's report."""
import collections
import json
import os
import statistics
import subprocess
import sys
import time
import urllib.request

build, source = sys.argv[1], sys.argv[2]
folder = os.path.join(build, "bench", "startup")
drive = os.path.join(folder, "drive_c")
os.makedirs(os.path.join(drive, "Program Files (x86)", "Microsoft", "EdgeWebView", "Application"), exist_ok=True)
server = subprocess.Popen([sys.executable, os.path.join(source, "tools", "testserver.py"), "--root", folder],
                          stdout=subprocess.PIPE, text=True)
port = int(server.stdout.readline().split()[1])
url = "http://127.0.0.1:%d" % port
with open(os.path.join(source, "tools", "demo", "update.json")) as f:
    products = json.load(f)
products["quillbox"]["name"] += ('<img src="data:," style="display:none" onerror="(new Image()).src=\'%s/report-list\'">'
                                 % url)
with open(os.path.join(folder, "update.json"), "w") as f:
    json.dump(products, f)


def requests():
    return json.loads(urllib.request.urlopen(url + "/_requests").read())


def run(argv, env, marker, launched=None):
    """Seconds from the start until the list request and until the marker."""
    before = len(requests())
    start = time.time()
    if launched is not None:
        launched.append(start)
    proc = subprocess.Popen(argv, env=env, stderr=subprocess.DEVNULL)
    found = {}
    deadline = start + 60
    while time.time() < deadline and marker not in found:
        for r in requests()[before:]:
            for key in ("/file/update.json", marker):
                if r["path"].startswith(key) and key not in found:
                    found[key] = r["time"] - start
        time.sleep(0.01)
    proc.terminate()
    proc.wait()
    settle()
    return found.get("/file/update.json", float("nan")), found.get(marker, float("nan"))


def settle():
    """Waits (at most 5 s) until the engine's helper processes of the run
    before have ended: while they wind down they take the CPU from the next
    start, and from ours more than from the bare page's."""
    deadline = time.time() + 5
    while time.time() < deadline and subprocess.run(["pgrep", "-x", "-u", str(os.getuid()),
                                                      "WebKit(WebProces|NetworkPr|GPUProces)"],
                                                     capture_output=True).returncode == 0:
        time.sleep(0.02)


env = dict(os.environ, QUILLBOX_TEST_UPDATE_LIST_URL=url + "/file/update.json", QUILLBOX_TEST_DRIVE_C=drive,
           GTK_A11Y="none")
# Each run of ours is followed by its reference run, so that both meet the
# machine in the same state; the ratio is taken pair by pair, over enough
# pairs that a few disturbed ones move the median little.
listed, shown, bare = [], [], []
for _ in range(15):
    asked, rendered = run([os.path.join(build, "quillbox-test")], env, "/report-list")
    listed.append(asked)
    shown.append(rendered)
    bare.append(run([os.path.join(build, "bare_page"), url + "/report-bare"], env, "/report-bare")[1])


def cancelled_while_loading():
    """Seconds from Escape in the waiting window (over a list that never
    comes) until the program has ended."""
    argv = [os.path.join(build, "quillbox-test")]
    proc = subprocess.Popen(argv, env=dict(env, QUILLBOX_TEST_UPDATE_LIST_URL=url + "/late/600/file/update.json"),
                            stderr=subprocess.DEVNULL)
    deadline = time.time() + 30
    window = None
    while time.time() < deadline and not window:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid), "--name",
                                "^quillbox Setup Selection Tool$"], capture_output=True, text=True).stdout.split()
        window = found[-1] if found else None
        time.sleep(0.05)
    if not window:
        proc.kill()
        proc.wait()
        return float("nan")
    time.sleep(0.3)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], capture_output=True)
    start = time.time()
    subprocess.run(["xdotool", "key", "Escape"], capture_output=True)
    proc.wait()
    return time.time() - start


cancels = [cancelled_while_loading() for _ in range(7)]


def line(what, ours, reference, unit):
    ratios = sorted(o / r for o, r in zip(ours, reference))
    quartiles = statistics.quantiles(ratios, n=4)
    print("| %-34s | %-22s %10.3f | %-22s %10.3f | %6.2f | %s; ratio IQR %.2f-%.2f" % (
        what, "s", statistics.median(ours), "bare page s", statistics.median(reference), statistics.median(ratios),
        unit, quartiles[0], quartiles[2]))


line("start-up until the list request", listed, bare, "before the window")
line("start-up until the list shows", shown, bare, "time to the page")
print("| %-34s | %-22s %10.3f | %-22s %10s | %6s | %s" % (
    "Cancel while the list loads", "s until the exit", statistics.median(cancels), "", "", "",
    "Escape in the waiting window; goal under 0.25 s; worst %.3f s" % max(cancels)))

# The timeline of a start, ours and the bare page's: after one untimed
# warm-up, each step's median over several starts, in ms from the launch,
# and the time since the step before it. One start alone is too much at the
# machine's mercy to say where the time goes. A step that comes more than
# once (the page asks each detector twice) is counted by its turn.
def timeline(title, argv, marker, rendered, starts=9):
    trace = os.path.join(folder, "startup-trace.txt")
    times = {}
    for start in range(starts + 1):
        if os.path.exists(trace):
            os.remove(trace)
        launched = []
        before = len(requests())
        run(argv, dict(env, QUILLBOX_TEST_STARTUP_TRACE=trace), marker, launched)
        if start == 0:
            continue
        with open(trace) as f:
            steps = [(float(stamp), step) for stamp, step in
                     (entry.rstrip("\n").split(" ", 1) for entry in f)]
        steps += [(r["time"], rendered if r["path"].startswith(marker) else "server: " + r["path"].split("?")[0])
                  for r in requests()[before:] if r["path"].startswith(("/file/update.json", marker))]
        turns = collections.Counter()
        for stamp, step in sorted(steps):
            turns[step] += 1
            name = step if turns[step] == 1 else "%s (turn %d)" % (step, turns[step])
            times.setdefault(name, []).append((stamp - launched[0]) * 1000)
    print()
    print("%s (median of %d starts; ms from the launch, and since the step before):" % (title, starts))
    print("  %8.1f  %+8.1f  %s" % (0, 0, "launched (by the benchmark)"))
    previous = 0.0
    for ms, name in sorted((statistics.median(v), name) for name, v in times.items()):
        print("  %8.1f  %+8.1f  %s" % (ms, ms - previous, name))
        previous = ms
        if name == rendered:
            break


timeline("Start-up timeline", [os.path.join(build, "quillbox-test")], "/report-list",
         "list rendered (the page's report reaches the server)")
timeline("Bare page timeline", [os.path.join(build, "bare_page"), url + "/report-bare"], "/report-bare",
         "bare page shown (its report reaches the server)")
server.terminate()
