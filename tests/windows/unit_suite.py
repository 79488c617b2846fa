"""The GoogleTest suite of the Windows build under Wine, with the test
server, a TLS server, tinyproxy and microsocks on 127.0.0.1, and the signed
test setups of tools/signing_fixtures.py on drive Z:.

  unit_suite.py [gtest arguments]
    runs the suite and ends as it ends;
  unit_suite.py --report FILE [gtest arguments]
    runs the suite and writes GoogleTest's report to FILE; it fails only
    when the suite did not run to its end;
  unit_suite.py --read FILE SUITE
    shows the cases of one test suite from that report, and fails when one
    of them failed; it ends with 77 (skipped) when the suite has no case
    built for Windows.
CTest runs the suite once with --report and gives each test suite an entry
of its own with --read, so that a failure under Wine names its case."""
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import winetest as w

SKIPPED = 77


def run_suite(gtest_args):
    folder = w.temp_folder("unit")
    servers = w.Servers(folder)
    try:
        fixtures = os.path.join(w.BUILD, "fixtures", "signing")
        if not os.path.exists(os.path.join(fixtures, "maker-signed.exe")):
            subprocess.run([sys.executable, os.path.join(w.SOURCE, "tools", "signing_fixtures.py"), fixtures],
                           check=True, stdout=subprocess.DEVNULL)
        # A run that stopped inside the test that swaps the system's
        # powershell.exe leaves Wine's own aside; put it back first.
        for system in ("system32", "syswow64"):
            saved = w.drive_c("windows", system, "WindowsPowerShell", "v1.0", "powershell.exe.quillbox-saved")
            if os.path.exists(saved):
                os.replace(saved, saved[:-len(".quillbox-saved")])
        env = {
            "QUILLBOX_TEST_SERVER": servers.http,
            "QUILLBOX_TEST_SERVER_ROOT": w.windows_path(servers.root),
            "QUILLBOX_TEST_SIGNING_FIXTURES": w.windows_path(fixtures),
        }
        if servers.tls:
            env["QUILLBOX_TEST_TLS_SERVER"] = servers.tls
        if servers.http_proxy and servers.socks_proxy:
            env["QUILLBOX_TEST_HTTP_PROXY"] = servers.http_proxy
            env["QUILLBOX_TEST_SOCKS_PROXY"] = servers.socks_proxy
        code, out = w.run(os.path.join(w.TESTS, "windows_unit_tests.exe"), ["--gtest_color=no", *gtest_args],
                          env=env, timeout=1200)
        print(out, flush=True)
        return code
    finally:
        servers.stop()
        shutil.rmtree(folder, ignore_errors=True)


def read_report(report, suite):
    try:
        root = ElementTree.parse(report).getroot()
    except (OSError, ElementTree.ParseError) as error:
        print("no report of the suite's run (%s): see the entry wine_unit_suite" % error)
        return 1
    found = [s for s in root.iter("testsuite") if s.get("name") == suite]
    if not found:
        # Its cases are all of the other layer's (compiled out here).
        print("the suite's run has no test suite %s: none of its cases is built for Windows" % suite)
        return SKIPPED
    failed = 0
    for case in found[0].iter("testcase"):
        name = "%s.%s" % (suite, case.get("name"))
        failures = case.findall("failure")
        if failures:
            failed += 1
            print("[  FAILED  ] " + name)
            for failure in failures:
                print(failure.text or failure.get("message", ""))
        elif case.find("skipped") is not None or case.get("result") == "skipped":
            print("[  SKIPPED ] " + name)
        else:
            print("[       OK ] %s (%s s)" % (name, case.get("time")))
    return 1 if failed else 0


def main(args):
    if args[:1] == ["--read"] and len(args) == 3:
        return read_report(args[1], args[2])
    if args[:1] == ["--report"] and len(args) >= 2:
        report = os.path.abspath(args[1])
        if os.path.exists(report):
            os.remove(report)
        run_suite(["--gtest_output=xml:" + w.windows_path(report), *args[2:]])
        if not os.path.exists(report):
            print("the suite did not run to its end: no report")
            return 1
        return 0
    return run_suite(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
