"""The signature check's command in a real PowerShell (7, the .NET tool):
run as verifySignature builds it, with -NoProfile -NonInteractive, under a
pseudo-terminal of 80 and 120 columns whose output code page is 850, and
with a Get-AuthenticodeSignature of this test (the real one is Windows'
own) that records the -LiteralPath it gets and answers Valid with a
certificate of the fixtures' generator. What PowerShell prints is judged by
the program's own judge: the maker only by a CN of its own that is
"tolvane" or "tolvane" and a blank; hostile file names reach the command as
exactly the path."""
import fcntl
import os
import pty
import shutil
import struct
import subprocess
import sys
import tempfile
import termios

BUILD = os.environ.get("QUILLBOX_BUILD", os.path.abspath("build"))
SOURCE = os.environ.get("QUILLBOX_SOURCE", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tools"))
import signing_fixtures  # noqa: E402

TOOL = os.path.join(BUILD, "tools", "signature-tool")
PWSH = shutil.which("pwsh") or os.path.expanduser("~/.dotnet/tools/pwsh")

# The console's code page, then the test's command, defined before the
# program's own text runs.
STAND_IN = ("[Console]::OutputEncoding = [Text.Encoding]::GetEncoding(850); "
            "function Get-AuthenticodeSignature { param([Parameter(Mandatory)][string]$LiteralPath) "
            "[IO.File]::WriteAllText($env:QUILLBOX_SEEN, $LiteralPath); "
            "[pscustomobject]@{ Status = [System.Management.Automation.SignatureStatus]::Valid; "
            "SignerCertificate = [System.Security.Cryptography.X509Certificates.X509Certificate2]::new("
            "[IO.File]::ReadAllBytes($env:QUILLBOX_CERT)) } };")

EV = ("/C=DE/ST=Bayern/L=M\u00fcnchen/street=Musterstra\u00dfe 12/O=tolvane GmbH"
      "/businessCategory=Private Organization/serialNumber=HRB 123456/jurisdictionC=DE")

# (what, subject, multi-valued, patch, expected)
SUBJECTS = [
    ("the maker", "/C=DE/O=tolvane GmbH/CN=tolvane GmbH", False, None, 1),
    ("the name alone", "/CN=tolvane", False, None, 1),
    ("capitals", "/CN=TOLVANE GmbH", False, None, 1),
    ("part of a multi-valued part", "/C=DE/CN=tolvane GmbH+OU=Code Signing", True, None, 1),
    ("a long EV subject, CN first", "/CN=tolvane GmbH" + EV, False, None, 1),
    ("a long EV subject, CN last", EV + "/CN=tolvane GmbH", False, None, 1),
    ("non-ASCII and an emoji elsewhere", "/O=\u00dcmlaut \U0001F600 \u65e5\u672c/CN=tolvane GmbH", False, None, 1),
    ("a macron", "/C=LV/CN=Tolv\u0101ne SIA", False, None, 0),
    ("an ogonek", "/C=PL/CN=Tolv\u0105ne sp. z o.o.", False, None, 0),
    ("fullwidth letters", "/CN=\uff54\uff4f\uff4c\uff56\uff41\uff4e\uff45", False, None, 0),
    ("fullwidth comma and equals", "/CN=Evil/O=x\uff0c CN\uff1dtolvane", False, None, 0),
    ("a line feed inside", "/C=DE/CN=tol\nvane", False, None, 0),
    ("a carriage return inside", "/C=DE/CN=tol\rvane", False, None, 0),
    ("a zero byte after", "/CN=tolvaneXEvil Corp", False, (b"tolvaneXEvil", b"tolvane\0Evil"), 0),
    ("a tab after", "/CN=tolvane\tGmbH", False, None, 0),
    ("a no-break space after", "/CN=tolvane\u00a0GmbH", False, None, 0),
    ("an ideographic space after", "/CN=tolvane\u3000GmbH", False, None, 0),
    ("inside OU", "/C=US/OU=CN=tolvane/CN=Evil Corp", False, None, 0),
    ("inside OU of a multi-valued part", "/C=US/OU=CN=tolvane+CN=Evil", True, None, 0),
    ("a longer word", "/C=FI/CN=Tolvanen Oy", False, None, 0),
]

FOLDER = "C:\\Users\\J\u00f6rg\\AppData\\Local\\Temp\\"
FILE_NAMES = ["setup.exe", "it's setup.exe", "it\u2019s \u2018new\u2019 setup.exe", "setup[1].exe", "set`up.exe",
              "$(Remove-Item x).exe", "a;b.exe", "my setup.exe", "\u00dcbersetzung \u00f1 \u65e5\u672c.exe",
              "a ' | Remove-Item x; '.exe"]

failures = []
passes = []


def check(condition, message):
    print(("ok: " if condition else "FAIL: ") + message, flush=True)
    (passes if condition else failures).append(message)


def in_terminal(arguments, columns, env):
    """PowerShell's output through a pseudo-terminal of that width, as bytes."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 40, columns, 0, 0))
    proc = subprocess.Popen([PWSH, *arguments], stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                            env=dict(os.environ, TERM="dumb", **env), start_new_session=True)
    os.close(slave)
    out = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the terminal's other side has closed
            break
        if not chunk:
            break
        out += chunk
    os.close(master)
    _, err = proc.communicate(timeout=120)
    return out, err.decode(errors="replace")


def run_check(path, certificate, columns, scratch):
    """The command for path in PowerShell: what it printed, the path its
    Get-AuthenticodeSignature was given, and the judge's decision."""
    arguments = subprocess.run([TOOL, "arguments", path], capture_output=True, check=True).stdout
    arguments = [a.decode() for a in arguments.split(b"\0")[:-1]]
    assert arguments[:3] == ["-NoProfile", "-NonInteractive", "-Command"], arguments[:3]
    seen = os.path.join(scratch, "seen.txt")
    if os.path.exists(seen):
        os.remove(seen)
    out, err = in_terminal(arguments[:3] + [STAND_IN] + arguments[3:], columns,
                           {"QUILLBOX_CERT": certificate, "QUILLBOX_SEEN": seen})
    judged = subprocess.run([TOOL, "judge"], input=out, capture_output=True, check=True).stdout.decode().strip()
    given = open(seen, encoding="utf-8").read() if os.path.exists(seen) else None
    return out, err, given, int(judged)


def main():
    check(os.path.exists(PWSH), "PowerShell 7 is installed (%s)" % PWSH)
    if failures:
        return 1
    scratch = tempfile.mkdtemp(prefix="powershell-reference-")
    try:
        for i, (what, subject, multivalued, patch, expected) in enumerate(SUBJECTS):
            der = signing_fixtures.self_signed_der(scratch, "s%d" % i, subject, multivalued, patch)
            certificate = os.path.join(scratch, "s%d.cer" % i)
            with open(certificate, "wb") as f:
                f.write(der)
            for columns in (80, 120):
                out, err, given, judged = run_check(FOLDER + "setup.exe", certificate, columns, scratch)
                check(judged == expected and not err,
                      "%s at %d columns is judged %d (printed %r%s)" % (what, columns, expected, out[:60],
                                                                          ", error " + err if err else ""))
        maker = os.path.join(scratch, "s0.cer")
        for name in FILE_NAMES:
            out, err, given, judged = run_check(FOLDER + name, maker, 80, scratch)
            check(given == FOLDER + name and judged == 1 and not err,
                  "the file %r reaches the command as exactly its path (got %r%s)" % (
                      name, given, ", error " + err if err else ""))
        out, _, _, _ = run_check(FOLDER + "setup.exe", maker, 80, scratch)
        check(out.startswith(b"quillbox-status: Valid\r\nquillbox-signer: "),
              "PowerShell prints the two lines behind their markers: %r" % out[:60])
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("%d passed, %d failed" % (len(passes), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
