"""An HTTPS update list behind a Squid that asks for Basic credentials, with
the real program. The list's host name is known to Squid alone, so the
direct fetch fails with "errUpdateJson". In the proxy dialog the user first
enters a wrong password: Squid refuses the tunnel, the same box comes back,
and the dialog offers the entry again; the user corrects the password and
the list arrives through the tunnel from a server whose certificate only the
program's own trust store accepts. Nothing the user typed is left on disk."""
import json
import os
import subprocess

import guitest as g

HOST = "quillbox-list.invalid"
folder = g.temp_folder("proxy-auth")
drive = g.drive_c(folder)
home = os.path.join(folder, "home")
os.makedirs(home)
with open(os.path.join(folder, "update.json"), "w") as f:
    json.dump({"quillbox": {"name": "quillbox", "windows": {"description": {"EN": "Standalone"}}}}, f)
authority = os.path.join(folder, "authority")
os.makedirs(authority)
ca, cert = g.test_authority(authority, [HOST])
server = g.HttpServer(folder, tls_cert=cert)
squid = g.Squid("anna", "r1ght-pass", hosts={HOST: "127.0.0.1"})
DIALOG = "   Enter proxy server"
private = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
           "XDG_DATA_HOME": os.path.join(home, ".local", "share"), "XDG_CACHE_HOME": os.path.join(home, ".cache"),
           "GSETTINGS_BACKEND": "memory"}
proc = None
try:
    proc = g.start_program(server.url("/file/update.json", HOST), drive, env=private, prefix=g.trusting(ca))
    box = g.wait_window(g.BOX_TITLE, proc.pid, timeout=60)
    g.screenshot("proxy-auth-direct", box)
    g.key(box, "Return")  # Yes
    if not g.wait_gone(box, 10):
        g.screenshot("proxy-auth-stuck", "root")
    dialog = g.wait_window(DIALOG, proc.pid)
    g.type_text(dialog, "127.0.0.1:%d anna wr0ng-pass" % squid.port)
    g.key(dialog, "Return")

    box = g.wait_window(g.BOX_TITLE, proc.pid, timeout=60)
    g.check(g.wait_gone(dialog), "a wrong password: the box comes back")
    g.screenshot("proxy-auth-refused", box)
    refused = lambda line: "TCP_DENIED/407" in line and "CONNECT %s" % HOST in line
    g.check(any(refused(line) for line in squid.log(refused).splitlines()),
            "Squid refused the tunnel for the wrong password")
    g.key(box, "Return")  # Yes
    dialog = g.wait_window(DIALOG, proc.pid)
    # The entry is offered again; its last ten characters are the password.
    g.key(dialog, "End", *["BackSpace"] * 10)
    g.type_text(dialog, "r1ght-pass")
    g.key(dialog, "Return")

    window = g.wait_window("quillbox setup selector", proc.pid, timeout=60)
    g.check(window is not None, "the right password fetches the HTTPS list through the tunnel")
    tunnel = lambda line: "TCP_TUNNEL/200" in line and "CONNECT %s" % HOST in line and "anna" in line
    g.check(any(tunnel(line) for line in squid.log(tunnel).splitlines()), "Squid opened the tunnel for anna")
    g.close(window)
    g.check(g.wait_exit(proc) == 0, "closing the window ends the program with exit code 0")
    found = subprocess.run(["grep", "-rlaF", "-e", "r1ght-pass", "-e", "wr0ng-pass", home],
                           capture_output=True, text=True).stdout.strip()
    g.check(found == "", "no file holds a password the user typed: %s" % (found or "none"))
finally:
    if proc and proc.poll() is None:
        proc.kill()
        proc.wait()
    squid.stop()
    server.stop()
    g.cleanup(folder)
