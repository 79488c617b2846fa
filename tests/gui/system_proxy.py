"""The desktop's proxy settings with the real program: the update list is
only served through a proxy, and the settings, in a private keyfile store,
name one. First a PAC script from our test server sends the list host to a
proxy that is down and then to Squid, and everything else directly; then a
manual proxy; then the same manual settings with http_proxy naming tinyproxy,
which wins. Each time the main window opens without a question."""
import json
import os
import subprocess

import guitest as g

folder = g.temp_folder("system-proxy")
drive = g.drive_c(folder)
with open(os.path.join(folder, "update.json"), "w") as f:
    json.dump({"quillbox": {"name": "quillbox", "windows": {"description": {"EN": "Standalone"}}}}, f)
server = g.HttpServer(folder)
squid = g.Squid()
tiny = g.TinyProxy(folder)
settings = os.path.join(folder, "settings")
store = {"GSETTINGS_BACKEND": "keyfile", "XDG_CONFIG_HOME": settings}
down = g.free_port()
with open(os.path.join(folder, "proxy.pac"), "w") as f:
    f.write('function FindProxyForURL(url, host) {\n'
            '  if (host == "localhost") return "PROXY 127.0.0.1:%d; PROXY 127.0.0.1:%d";\n'
            '  return "DIRECT";\n}\n' % (down, squid.port))


def desktop(key, value, child=""):
    schema = "org.gnome.system.proxy" + ("." + child if child else "")
    subprocess.run(["gsettings", "set", schema, key, value], env=dict(os.environ, **store), check=True)


def run_to_window(what, env=None):
    """The program on a session bus of its own; the list must arrive
    without a question, and the window closes with exit code 0."""
    proc = g.start_program(server.url("/via-only/update.json", "localhost"), drive,
                           env=dict(store, **(env or {})), prefix=["timeout", "120", "dbus-run-session", "--"])
    try:
        window = g.wait_window("quillbox setup selector", timeout=60)
        g.check(not g.windows(g.BOX_TITLE), "%s: no question before the main window" % what)
        g.close(window)
        g.check(g.wait_exit(proc) == 0, "%s: the program ends with exit code 0" % what)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def fetches():
    return [r for r in g.requests(server) if r["path"] == "/via-only/update.json"]


try:
    desktop("ignore-hosts", "[]")
    desktop("mode", "auto")
    desktop("autoconfig-url", server.url("/file/proxy.pac"))
    run_to_window("PAC script")
    g.check(len(fetches()) == 1 and "squid" in fetches()[-1]["headers"].get("Via", ""),
            "the PAC script sent the list past the proxy that is down, through Squid")
    g.check(sum(r["path"] == "/file/proxy.pac" for r in g.requests(server)) == 1, "the script was fetched once")

    desktop("mode", "manual")
    desktop("host", "127.0.0.1", "http")
    desktop("port", str(squid.port), "http")
    run_to_window("manual proxy")
    g.check(len(fetches()) == 2 and "squid" in fetches()[-1]["headers"].get("Via", ""),
            "the manual proxy is Squid")

    run_to_window("environment", {"http_proxy": "http://127.0.0.1:%d" % tiny.port})
    g.check(len(fetches()) == 3 and "tinyproxy" in fetches()[-1]["headers"].get("Via", ""),
            "http_proxy wins over the desktop's settings")
finally:
    tiny.stop()
    squid.stop()
    server.stop()
    g.cleanup(folder)
