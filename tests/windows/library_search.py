"""Where the Windows program takes its libraries from, under Wine. Marker
libraries, which leave a file behind when they are loaded, are planted under
the name of every library the program loads, WebView2Loader.dll and
libwebview.dll among them: in the current folder, beside the program, and in
place of the program's own copy of the WebView2 loader in the temporary
folder. The program is run to its first message box (the update list cannot
be had) and, with a list, to its main window, which writes, checks and loads
the loader it carries (the test flavour's stand-in); then it is ended. No
marker may be loaded, and in Wine's own record of the libraries it loaded
(its loaddll debug channel) every library file that is not Wine's built-in
code comes from the system folder, or is the program's own loader copy.

What Wine cannot show: Windows never searches for its known DLLs (kernel32,
user32, shlwapi, shcore and the like, and what they import); it maps them
from the system folder. Wine has no known DLLs: its own libraries' imports,
resolved when the process starts, before any of the program's code runs,
are searched beside the program first, and there Wine loads a planted
shcore.dll for its shlwapi.dll. So known DLLs are planted in the current
folder only. For the same reason a name that Wine implements itself (the
planted file is found, but Wine's built-in code is loaded) shows nothing
either way. The manifest's pins do take effect under Wine: with them it
looks for CRYPT32.dll and BCRYPT.dll in the system folder only; without, it
finds the planted files beside the program (and then runs its own code for
those names). Wine always has the search flags, so the program's fallback
for Windows without them (Vista, and 7 without its update) is not run here;
and Wine has no WebView2 runtime, so what Microsoft's loader loads once a
runtime starts is not seen either."""
import glob
import os
import re
import shutil
import subprocess

import winetest as w

PROGRAM = os.path.join(w.BUILD, "quillbox-test.exe")
MARKER = os.path.join(w.TESTS, "quillbox-test-marker-library.dll")
# The program's own copy of the loader: named for the program, the
# architecture and the loader's hash.
LOADER_COPY = re.compile(r"quillbox-test\.exe\.%s\.[0-9a-f]{16}\.WebView2Loader\.dll$" % (
    "x64" if os.environ.get("QUILLBOX_WINDOWS_ARCH", "amd64") == "amd64" else "x86"))
TITLE = "quillbox setup selector"
RUNTIME = w.drive_c("Program Files (x86)", "Microsoft", "EdgeWebView", "Application")
OBJDUMP = "x86_64-w64-mingw32-objdump" if os.environ.get("QUILLBOX_WINDOWS_ARCH", "amd64") == "amd64" \
    else "i686-w64-mingw32-objdump"
# Names a web view loads (the WebView2 loader; the DPI and window frame
# libraries), and what libcurl's Windows security support loads by name.
RUN_TIME = {"webview2loader.dll", "shcore.dll", "dwmapi.dll", "user32.dll", "ntdll.dll", "secur32.dll",
            "security.dll"}
# Pinned to the system folder by the manifest.
PINNED = {"crypt32.dll", "bcrypt.dll"}
# Windows' known DLLs (Windows 10's list, with ntdll and what the list's
# libraries import that the program meets): Windows never searches for them,
# so they are planted in the current folder only (see above).
KNOWN_DLLS = {"advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "gdi32.dll", "gdiplus.dll",
              "imagehlp.dll", "imm32.dll", "kernel32.dll", "kernelbase.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll",
              "nsi.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll",
              "setupapi.dll", "shcore.dll", "shell32.dll", "shlwapi.dll", "ucrtbase.dll", "user32.dll", "win32u.dll",
              "wldap32.dll", "ws2_32.dll"}
# What Wine's own WinHTTP (which the proxy lookup loads from the system
# folder) loads late, when it first needs them: Wine's delay loader looks
# beside the program first whatever the process asked for, where Windows
# takes the process's default directories, the system folder. Planted beside
# the program, Wine would run a marker in their place and crash, so they are
# planted in the current folder only.
WINE_DELAY_LOADS = {"dhcpcsvc.dll", "iphlpapi.dll", "jsproxy.dll"}
LOADED = re.compile(r'Loaded L"(.*?)" at [0-9A-Fa-f]+: (builtin|native)')


def imports(path):
    out = subprocess.run([OBJDUMP, "-p", path], capture_output=True, text=True, check=True).stdout
    return {line.split(":", 1)[1].strip().lower() for line in out.splitlines() if "DLL Name:" in line}


def loaded_libraries(program):
    """The full Windows paths of the libraries Wine reported loading, each
    with whether it is Wine's built-in code."""
    return [(m.group(1).replace("\\\\", "\\"), m.group(2) == "builtin") for m in LOADED.finditer(program.error_output())]


def run(app, cwd, url, scenario):
    """Runs the program copy in app from cwd to its first box or its main
    window, ends it, and returns the libraries it loaded."""
    program = w.Program(os.path.join(app, "quillbox-test.exe"), env={"QUILLBOX_TEST_UPDATE_LIST_URL": url,
                                                                      "WINEDEBUG": "+loaddll"},
                        cwd=cwd, keep_errors=True)
    if scenario == "box":
        x = w.x_window(w.BOX_TITLE)
        w.key(x, "n")
    else:
        x = w.x_window(TITLE)
        w.key(x, "alt+F4")
    w.check(program.wait() == 0, "%s: the program reached its %s and ended with 0"
            % (scenario, "update list message" if scenario == "box" else "main window"))
    return loaded_libraries(program)


folder = w.temp_folder("library-search")
servers = w.Servers(folder, proxies=False, tls=False)
os.makedirs(RUNTIME, exist_ok=True)  # no runtime question before the list
try:
    app = os.path.join(folder, "Downloads")
    cwd = os.path.join(folder, "current")
    os.makedirs(app)
    os.makedirs(cwd)
    shutil.copy(PROGRAM, app)
    code, out = w.run("cmd", ["/c", "echo", "%TEMP%"])
    temp = out.strip()
    shutil.copy(os.path.join(w.SOURCE, "tests", "fixtures", "update-sample.json"), servers.root)
    scenarios = {"box": "http://127.0.0.1:%d/update.json" % w.free_port(),
                 "window": servers.http + "/file/update-sample.json"}

    # Every name: the static imports, the names loaded at run time, and what
    # Wine reports loading in runs with nothing planted.
    names = imports(PROGRAM) | RUN_TIME
    for scenario, url in scenarios.items():
        names |= {os.path.basename(p.replace("\\", "/")).lower() for p, _ in run(app, cwd, url, scenario)}
    names = {n for n in names if n.endswith(".dll")}
    # Written by the runs with a window (the newest: an earlier build's
    # loader may have left a copy of another hash).
    linux_temp = w.drive_c(*temp.split("\\")[1:])
    copies = sorted((n for n in os.listdir(linux_temp) if LOADER_COPY.match(n)),
                    key=lambda n: os.path.getmtime(os.path.join(linux_temp, n)))
    w.check(copies, "the program wrote its own copy of the loader")
    own_loader = (temp.rstrip("\\") + "\\" + copies[-1]).lower()
    loader_copy = os.path.join(linux_temp, copies[-1])
    names.add("libwebview.dll")
    w.check("webview2loader.dll" in names and "crypt32.dll" in names and "bcrypt.dll" in names,
            "%d library names to plant, among them WebView2Loader.dll, CRYPT32.dll and BCRYPT.dll" % len(names))

    own_program = w.windows_path(os.path.join(app, "quillbox-test.exe")).lower()
    # First in the current folder alone (a copy beside the program would be
    # found first), then in both places.
    for layout in ("current folder", "current folder and beside the program"):
        for name in names:
            shutil.copy(MARKER, os.path.join(cwd, name))
            if layout != "current folder" and name not in KNOWN_DLLS and name not in WINE_DELAY_LOADS:
                shutil.copy(MARKER, os.path.join(app, name))
        if layout != "current folder":
            # In place of the program's own copy: checked, and replaced.
            shutil.copy(MARKER, loader_copy)
        for scenario, url in scenarios.items():
            what = "%s, planted in the %s" % (scenario, layout)
            loaded = run(app, cwd, url, scenario)
            w.check(loaded, "%s: Wine reported the libraries it loaded" % what)
            markers = sorted(os.path.relpath(p, folder) for p in glob.glob(os.path.join(folder, "*", "*.loaded")))
            markers += glob.glob(loader_copy + ".loaded")
            w.check(not markers, "%s: no planted library was loaded: %s" % (what, markers))
            elsewhere = [p for p, builtin in loaded if not builtin and not p.lower().startswith("c:\\windows\\") and
                         p.lower() not in (own_loader, own_program)]
            w.check(not elsewhere, "%s: every library file came from the system folder, the WebView2 loader from "
                    "the program's own copy: %s" % (what, elsewhere))
            pinned = [p for p, _ in loaded if os.path.basename(p.replace("\\", "/")).lower() in PINNED]
            w.check(len(pinned) == len(PINNED) and all(p.lower().startswith("c:\\windows\\") for p in pinned),
                    "%s: the pinned imports were looked for in the system folder only: %s" % (what, pinned))
            if scenario == "window":
                w.check(own_loader in [p.lower() for p, _ in loaded],
                        "%s: the program's own copy of its WebView2 loader was loaded" % what)
finally:
    servers.stop()
    shutil.rmtree(folder, ignore_errors=True)
