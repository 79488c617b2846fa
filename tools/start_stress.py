#!/usr/bin/env python3
"""Starts the program many times, each on a fresh X display and a fresh
session bus, and records for every start whether a window appeared and how
the program ended. Run on demand, never as part of make check:

    python3 tools/start_stress.py --build build --starts 300 --list fail --load

--list fail serves an HTML error page (the program must ask its Yes/No
question), ok a valid list (the main window must open), both alternates.
--load keeps every core busy meanwhile. --late S starts the X server S
seconds after the program, as for a session whose display is still coming
up.

A start counts as silent when the program ended before any window of it
became visible and wrote nothing on standard error: the outcome a user must
never meet. Exits with 1 when any start was silent or hung."""
import argparse
import collections
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
import xsession  # noqa: E402

VALID_LIST = {"products": [{"name": "quillbox", "version": "1.0", "type": "standalone",
                            "url": "http://127.0.0.1:1/setup.exe", "info": "http://127.0.0.1:1/"}]}


def free_display_number():
    for number in range(200, 400):
        if not os.path.exists("/tmp/.X%d-lock" % number) and not os.path.exists("/tmp/.X11-unix/X%d" % number):
            return number
    raise RuntimeError("no free display number")


def fresh_display(display):
    """An Xvfb of its own on display; returns once it accepts clients."""
    xvfb = subprocess.Popen(["timeout", "300", "Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                             "-noreset"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 20
    while time.time() < deadline:
        if subprocess.run(["xset", "-display", display, "q"], capture_output=True).returncode == 0:
            break
        time.sleep(0.02)
    return xvfb


def visible_windows(display):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."], capture_output=True, text=True,
                         env=dict(os.environ, DISPLAY=display)).stdout
    names = []
    for window in out.split():
        name = subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True,
                              env=dict(os.environ, DISPLAY=display)).stdout.strip()
        names.append(name)
    return names


def noise(line):
    """Lines on standard error that say nothing about the program: the
    session bus's own, and GTK's word that the C library lacks the locale."""
    return (not line.strip() or line.startswith("dbus-daemon[") or "Locale not supported by C library" in line
            or "fallback 'C' locale" in line)


def one_start(args, url, drive):
    display = ":%d" % free_display_number()
    xvfb = fresh_display(display) if not args.late else None
    env = dict(os.environ)
    for key in ("GTK_A11Y", "NO_AT_BRIDGE", "WAYLAND_DISPLAY", "http_proxy", "https_proxy", "all_proxy"):
        env.pop(key, None)
    env.update({"DISPLAY": display, "QUILLBOX_TEST_UPDATE_LIST_URL": url, "QUILLBOX_TEST_DRIVE_C": drive,
                "LANG": args.lang})
    stderr = tempfile.TemporaryFile()
    started = time.time()
    proc = subprocess.Popen(["dbus-run-session", "--", os.path.join(args.build, "quillbox-test")], env=env,
                            stdout=subprocess.DEVNULL, stderr=stderr, start_new_session=True)
    if args.late:
        time.sleep(args.late)
        xvfb = fresh_display(display)
    outcome, shown = None, ""
    deadline = started + args.timeout
    while outcome is None:
        names = [n for n in visible_windows(display) if n]
        if names:
            outcome, shown = "window", names[0]
        elif proc.poll() is not None:
            outcome = "ended"
        elif time.time() > deadline:
            outcome = "hung"
        else:
            time.sleep(0.05)
    seconds = time.time() - started
    if proc.poll() is None:
        os.killpg(proc.pid, signal.SIGTERM)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
    xvfb.terminate()
    xvfb.wait()
    stderr.seek(0)
    said = [line for line in stderr.read().decode(errors="replace").splitlines() if not noise(line)]
    stderr.close()
    if outcome == "ended":
        outcome = "ended-with-message" if said else "silent"
    return {"outcome": outcome, "window": shown, "code": proc.returncode if outcome != "window" else None,
            "seconds": round(seconds, 2), "stderr": said[-3:]}


def busy_cores(count, lifetime):
    """Processes that keep count cores busy, each ending by itself."""
    loop = "import time\nend = time.time() + %d\nwhile time.time() < end: pass\n" % lifetime
    return [subprocess.Popen([sys.executable, "-c", loop]) for _ in range(count)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--starts", type=int, default=300)
    parser.add_argument("--list", choices=("fail", "ok", "both"), default="both")
    parser.add_argument("--load", action="store_true", help="keep every core busy")
    parser.add_argument("--late", type=float, default=0.0, help="start the X server this many seconds after the program")
    parser.add_argument("--lang", default="en_US.UTF-8")
    parser.add_argument("--timeout", type=float, default=30.0, help="seconds a start may take to show a window")
    parser.add_argument("--report", help="write every start's record here as JSON lines")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)

    folder = tempfile.mkdtemp(prefix="start-stress-")
    drive = os.path.join(folder, "drive_c")
    os.makedirs(os.path.join(drive, "Program Files (x86)", "Microsoft", "EdgeWebView", "Application"))
    with open(os.path.join(folder, "update.json"), "w") as f:
        json.dump(VALID_LIST, f)
    server_proc, port = xsession.start_test_server(folder, ["--lifetime", str(args.starts * (args.timeout + 5))])
    urls = {"fail": "http://127.0.0.1:%d/status/503" % port, "ok": "http://127.0.0.1:%d/file/update.json" % port}
    kinds = ["fail", "ok"] if args.list == "both" else [args.list]
    load = busy_cores(os.cpu_count() or 2, int(args.starts * (args.timeout + 5))) if args.load else []
    counts = collections.Counter()
    report = open(args.report, "w") if args.report else None
    try:
        for i in range(args.starts):
            kind = kinds[i % len(kinds)]
            record = one_start(args, urls[kind], drive)
            record.update({"start": i + 1, "list": kind})
            counts[(kind, record["outcome"])] += 1
            if report:
                report.write(json.dumps(record) + "\n")
                report.flush()
            if record["outcome"] not in ("window",):
                print("start %d (%s list): %s, exit code %s, %.2f s %s" % (
                    i + 1, kind, record["outcome"], record["code"], record["seconds"], record["stderr"]), flush=True)
    finally:
        for proc in load:
            proc.kill()
            proc.wait()
        server_proc.terminate()
        server_proc.wait()
        shutil.rmtree(folder, ignore_errors=True)
        if report:
            report.close()
    print("starts: %d%s%s" % (args.starts, ", cores busy" if args.load else "",
                              ", display %.1f s late" % args.late if args.late else ""))
    for (kind, outcome), n in sorted(counts.items()):
        print("  %s list: %-18s %d" % (kind, outcome, n))
    return 1 if any(outcome in ("silent", "hung") for (_, outcome) in counts) else 0


if __name__ == "__main__":
    sys.exit(main())
