"""What the progress panel says while the real program downloads a setup
from the test server: a server that stays silent, a connection that breaks
and is tried again after a countdown, a server that sends the whole file
again, and the speed with the time left. Each setup is checked and started
in the end."""
import json
import os
import shutil
import time
import urllib.parse

import guitest as g

folder = g.temp_folder("progress")
drive = g.drive_c(folder)
tmp = os.path.join(folder, "tmp")
os.makedirs(tmp)
recorder, calls = g.shell_recorder(folder, "started.txt")
shutil.copy(os.path.join(g.BUILD, "fixtures", "signing", "maker-signed.exe"), os.path.join(folder, "setup.exe"))
SIZE = os.path.getsize(os.path.join(folder, "setup.exe"))
RATE = SIZE // 4  # about four seconds a download
server = g.HttpServer(folder)

# Every 200 ms: the install button's place, the overlay and the progress line.
REPORTER = ('<img src="data:," style="display:none" onerror="setInterval(function(){'
            "var a=document.querySelector('#recommended a').getBoundingClientRect();"
            "(new Image()).src='%s?'+encodeURIComponent(JSON.stringify({button:[a.left+a.width/2,a.top+a.height/2],"
            "overlay:!!document.getElementById('fullPageOverlay'),"
            "progress:document.getElementById('progressText').textContent,t:Date.now()}));"
            '},200)">') % server.url("/report")


def reports(since):
    found = []
    for request in g.requests(server):
        if request["path"].startswith("/report?"):
            report = json.loads(urllib.parse.unquote(request["path"].split("?", 1)[1]))
            if report["t"] >= since:
                found.append(report)
    return found


def install(name, route, expected, timeout=40):
    """Installs the one setup of a list from route; returns every progress
    line the page showed, once each of expected has shown and the setup has
    started."""
    with open(os.path.join(folder, "update.json"), "w") as f:
        json.dump({"quillbox": {"name": "quillbox" + REPORTER,
                                "windows": {"description": {"EN": name}, "64": [{"url": server.url(route)}]}}}, f)
    since = time.time() * 1000
    env = g.setup_environment(tmp, recorder)
    proc = g.start_program(server.url("/file/update.json"), drive, env=env)
    seen = []
    try:
        window = g.wait_window("quillbox setup selector", proc.pid)
        report = g.wait_report(server, lambda r: r["t"] >= since, "the page")
        g.click_in(window, *report["button"])
        deadline = time.time() + timeout
        shot = set()
        while time.time() < deadline:
            seen = [r["progress"] for r in reports(since) if r["overlay"]]
            for i, text in enumerate(expected):
                if i not in shot and any(text in line for line in seen):
                    shot.add(i)
                    g.screenshot("progress-%s-%d" % (name, i), window, settle=0)
            if len(shot) == len(expected) and len(g.recorded(calls)) > install.started:
                break
            time.sleep(0.2)
        install.started = len(g.recorded(calls))
        g.close(window)
        g.wait_exit(proc)
    finally:
        g.end_programs([proc])
    for text in expected:
        g.check(any(text in line for line in seen), "%s: the panel said %r" % (name, text))
    return seen


install.started = 0

try:
    # Seven seconds of silence before the answer, then a steady flow.
    seen = install("silent", "/late/7/slow/%d/setup.exe" % RATE, ["Waiting for the server… 5\u00a0s", "\u00a0s left"])
    g.check(any("KB/s" in line for line in seen), "the speed showed once data flowed")
    g.check(install.started == 1, "the setup was started")

    # Two breaks: the pauses before attempts 2 and 3 count down.
    install("breaks", "/flaky/setup.exe?cuts=2&after=%d&rate=%d" % (SIZE // 4, RATE),
            ["Connection lost. Trying again in", "(attempt 2 of 6)", "(attempt 3 of 6)"])
    g.check(install.started == 2, "the setup was started")

    # One break, and the rest asked for comes as the whole file again.
    install("over", "/flaky/setup.exe?cuts=1&after=%d&range=ignore&rate=%d" % (SIZE // 2, RATE),
            ["The server started the file over"])
    g.check(install.started == 3, "the setup was started")
finally:
    server.stop()
    g.cleanup(folder)
