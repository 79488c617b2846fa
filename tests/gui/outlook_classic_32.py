"""A 32-bit Outlook classic where Office installs it (Office16 under the
32-bit program folder) is found by the real program: the page recommends the
Outlook add-in and marks its 32-bit buttons, not the 64-bit ones, and the
standalone program is no longer the recommendation."""
import json
import os

import guitest as g

# Each entry's class and title, and each of its buttons' class and text.
REPORTER = ('<img src="data:," style="display:none" onerror="setTimeout(function(){'
            "var f=function(s){return [].map.call(document.querySelectorAll(s+' .entry'),function(e){"
            "return {entry:e.className,title:e.querySelector('.entryTitle').textContent,"
            "buttons:[].map.call(e.querySelectorAll('a'),function(a){return a.className+'|'+a.textContent.trim()})}})};"
            "(new Image()).src='%s?'+encodeURIComponent(JSON.stringify({recommended:f('#recommended'),other:f('#other')}));"
            '},500)">')

folder = g.temp_folder("outlook32")
drive = g.drive_c(folder)
g.installed_mail_client(drive, os.path.join("Program Files (x86)", "Microsoft Office", "root", "Office16"),
                        "outlook.exe")
server = g.HttpServer(folder)

try:
    products = {
        "quillbox": {"name": "quillbox" + REPORTER % server.url("/report"),
                     "windows": {"description": {"EN": "Standalone"},
                                 "32": [{"url": server.url("/file/qb-x86.exe")}],
                                 "64": [{"url": server.url("/file/qb-x64.exe")}]}},
        "OLClassicAddIn": {"name": "Outlook add-in",
                           "windows": {"description": {"EN": "For Outlook classic"},
                                       "32": [{"url": server.url("/file/ol-x86.exe")}],
                                       "64": [{"url": server.url("/file/ol-x64.exe")}]}},
    }
    with open(os.path.join(folder, "update.json"), "w") as f:
        json.dump(products, f)
    proc = g.start_program(server.url("/file/update.json"), drive)
    window = g.wait_window("quillbox setup selector", proc.pid)
    report = g.wait_report(server, lambda r: r["recommended"] or r["other"], "the entries")
    g.screenshot("outlook-classic-32")
    recommended = [e["title"] for e in report["recommended"]]
    g.check(recommended == ["Outlook add-in"], "the Outlook add-in is the one recommendation (got %r)" % recommended)
    g.check([e["title"] for e in report["other"]] == ["quillbox"], "the standalone program is among the others")
    buttons = report["recommended"][0]["buttons"] if report["recommended"] else []
    g.check(any(b.startswith("recommended|") and b.endswith("32 Bit") for b in buttons),
            "the add-in's 32-bit install button is marked (%r)" % buttons)
    g.check(all(not b.startswith("recommended|") for b in buttons if b.endswith("64 Bit")),
            "its 64-bit buttons are not marked (%r)" % buttons)
    g.close(window)
    g.check(g.wait_exit(proc) == 0, "closed with exit code 0")
finally:
    server.stop()
    g.cleanup(folder)
