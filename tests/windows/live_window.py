"""The main window during a long download under Wine: the transfer runs
beside the window, which goes on answering messages and painting, and
closing the window ends the transfer and removes the unfinished file."""
import os

import winetest as w

DRIVER = os.path.join(w.TESTS, "quillbox-test-dialogs.exe")
SEND_MESSAGE = os.path.join(w.TESTS, "quillbox-test-send-message.exe")

folder = w.temp_folder("live")
servers = w.Servers(folder, proxies=False, tls=False)
try:
    with open(os.path.join(servers.root, "setup.exe"), "wb") as f:
        f.write(b"MZ" + b"x" * 200000)
    target = os.path.join(folder, "setup.exe")
    # About 20 KB a second: ten seconds for the whole file.
    program = w.Program(DRIVER, ["live-download", servers.http + "/slow/20000/setup.exe", w.windows_path(target)])
    x = w.x_window("Main window")
    for attempt in range(3):
        code, _ = w.run(SEND_MESSAGE, ["ping", "Main window"], timeout=30)
        w.check(code == 0, "during the transfer the window answers a message within 5 s (%d)" % attempt)
    w.screenshot("wine-live-download", x)
    w.check(os.path.exists(target), "the download is under way")
    code, _ = w.run(SEND_MESSAGE, ["close", "Main window"], timeout=30)
    result = program.result(timeout=20)
    w.check(code == 0 and result["cancelled"] and not result["downloaded"],
            "closing the window cancels the transfer: %r" % result)
    w.check(result["shown"], "the progress was shown meanwhile")
    w.check(not result["file"] and not os.path.exists(target), "and removes the unfinished file")
finally:
    servers.stop()
