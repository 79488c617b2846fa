#!/usr/bin/env python3
"""The maker's release (tools/release.sh) with throwaway keys: a root, a
code-signing certificate of the maker, one of the web view runtime's vendor
for the installer the programs carry, one of another name, and an RFC 3161
time-stamping server on 127.0.0.1 (timestamp_server.py).

  release_test.py CASE

CASE is one of the names in CASES. QUILLBOX_BUILD names the Linux build
whose windows-deps, signature checker and quillbox-signature-check the
release uses; each case works in a folder of its own there. The unsigned
release that the case "unsigned" leaves in UNSIGNED_RELEASE is what the
cases of make release-sign sign (a CTest fixture), so that they need not
build the programs again.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.environ["QUILLBOX_SOURCE"]
BUILD = os.environ["QUILLBOX_BUILD"]
sys.path.insert(0, os.path.join(SOURCE, "tools"))
from signing_fixtures import make_pe, make_root, make_signer, sign  # noqa: E402

VENDOR = "/C=US/O=Microsoft Corporation/CN=Microsoft Corporation"
MAKER = "/C=DE/O=tolvane GmbH/CN=tolvane GmbH"
OTHER = "/C=GB/O=Other Vendor Ltd/CN=Other Vendor Ltd"
PASSWORD = "pw-release-test-7f3a"
PIN = "492817"
SOFTHSM = "/usr/lib/softhsm/libsofthsm2.so"

with open(os.path.join(SOURCE, "resources/quillbox.rc.in")) as rc:
    VERSION = re.search(r'VALUE "ProductVersion", "([0-9.]+)"', rc.read()).group(1)
PROGRAMS = ["quillbox-%s-x64.exe" % VERSION, "quillbox-%s-x86.exe" % VERSION]
UNSIGNED_RELEASE = os.path.join(BUILD, "release-tests", "unsigned-release")

failures = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what, flush=True)
    if not condition:
        failures.append(what)


class Fixtures:
    def __init__(self, folder):
        self.folder = folder
        keys = os.path.join(folder, "keys")
        os.makedirs(keys)
        self.root = make_root(keys, "root", "/O=quillbox release tests/CN=quillbox Release Test Root")
        self.vendor = make_signer(keys, "vendor", VENDOR, self.root)
        self.maker = make_signer(keys, "maker", MAKER, self.root)
        self.other = make_signer(keys, "other", OTHER, self.root)
        self.tsa = make_signer(keys, "tsa", "/O=quillbox release tests/CN=quillbox Test TSA", self.root,
                               usage="critical,timeStamping")
        self.roots = self.root[1]
        plain = os.path.join(keys, "installer.exe")
        make_pe(plain, 16384, b"web view runtime installer stand-in")
        self.installer = os.path.join(folder, "vendor-installer.exe")
        sign(plain, self.installer, self.vendor)
        self.unsigned = os.path.join(folder, "unsigned-installer.exe")
        shutil.copy(plain, self.unsigned)
        self.other_signed = os.path.join(folder, "other-installer.exe")
        sign(plain, self.other_signed, self.other)
        with open(self.installer, "rb") as f:
            data = bytearray(f.read())
        data[0x410] ^= 0xFF  # in the code, which the signature covers
        self.tampered = os.path.join(folder, "tampered-installer.exe")
        with open(self.tampered, "wb") as f:
            f.write(data)
        self.password = os.path.join(keys, "password")
        with open(self.password, "w") as f:
            f.write(PASSWORD + "\n")
        self.pkcs12 = os.path.join(keys, "maker.p12")
        subprocess.run(["openssl", "pkcs12", "-export", "-inkey", self.maker[0], "-in", self.maker[1],
                        "-certfile", self.root[1], "-out", self.pkcs12, "-passout", "file:" + self.password],
                       check=True)
        # The time-stamping server's own folder: its certificate, key and chain.
        self.tsa_folder = os.path.join(folder, "tsa")
        os.makedirs(self.tsa_folder)
        shutil.copy(self.tsa[1], os.path.join(self.tsa_folder, "tsa.pem"))
        shutil.copy(self.tsa[0], os.path.join(self.tsa_folder, "tsa.key"))
        shutil.copy(self.root[1], os.path.join(self.tsa_folder, "chain.pem"))

    def token(self):
        """The maker's key on a SoftHSM token; returns its environment."""
        tokens = os.path.join(self.folder, "tokens")
        os.makedirs(tokens)
        config = os.path.join(self.folder, "softhsm2.conf")
        with open(config, "w") as f:
            f.write("directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n" % tokens)
        env = dict(os.environ, SOFTHSM2_CONF=config)
        pkcs8 = os.path.join(self.folder, "keys", "maker.p8")
        subprocess.run(["openssl", "pkcs8", "-topk8", "-nocrypt", "-in", self.maker[0], "-out", pkcs8], check=True)
        # The token's set-up only; the release reads the PIN from a file.
        for command in (["--init-token", "--free", "--label", "quillbox-release", "--pin", PIN, "--so-pin", "7788"],
                        ["--import", pkcs8, "--token", "quillbox-release", "--label", "maker", "--id", "01",
                         "--pin", PIN]):
            subprocess.run(["softhsm2-util"] + command, check=True, env=env, stdout=subprocess.DEVNULL)
        os.remove(pkcs8)
        pin = os.path.join(self.folder, "keys", "pin")
        with open(pin, "w") as f:
            f.write(PIN + "\n")
        chain = os.path.join(self.folder, "keys", "maker-chain.pem")
        with open(chain, "w") as f:
            f.write(open(self.maker[1]).read() + open(self.root[1]).read())
        return dict(env, QUILLBOX_SIGN_PKCS11_MODULE=SOFTHSM, QUILLBOX_SIGN_KEY="pkcs11:token=quillbox-release;"
                    "object=maker;type=private", QUILLBOX_SIGN_CERTS=chain, QUILLBOX_SIGN_PASSWORD_FILE=pin)


class TimestampServer:
    def __init__(self, folder):
        self.folder = folder
        self.process = subprocess.Popen([sys.executable, os.path.join(SOURCE, "tests/release/timestamp_server.py"),
                                         folder, "900"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.url = "http://127.0.0.1:%s" % self.process.stdout.readline().decode().strip()

    def requests(self):
        path = os.path.join(self.folder, "requests")
        return len(open(path).read().split()) if os.path.exists(path) else 0

    def stop(self):
        self.process.stdin.close()
        self.process.wait(30)


def release(mode, fixtures, out, installer=None, **settings):
    env = {k: v for k, v in os.environ.items() if not k.startswith("QUILLBOX_SIGN")}
    env.update(QUILLBOX_WEBVIEW_INSTALLER=installer or fixtures.installer, QUILLBOX_RELEASE_ROOTS=fixtures.roots,
               QUILLBOX_RELEASE_FOLDER=out)
    env.update(settings)
    done = subprocess.run(["bash", os.path.join(SOURCE, "tools/release.sh"), mode, BUILD], env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True)
    output = done.stdout + done.stderr
    print(output.rstrip())
    return done.returncode, output


def verified(path, fixtures):
    report = subprocess.run(["osslsigncode", "verify", "-in", path, "-CAfile", fixtures.roots,
                             "-TSA-CAfile", fixtures.roots], capture_output=True, text=True)
    return report.returncode == 0, report.stdout


def stripped_sum(path, scratch):
    target = os.path.join(scratch, os.path.basename(path) + ".stripped")
    subprocess.run(["osslsigncode", "remove-signature", "-in", path, "-out", target], check=True,
                   stdout=subprocess.DEVNULL)
    return file_sum(target)


def sums(out):
    with open(os.path.join(out, "SHA256SUMS")) as f:
        return {name: digest for digest, name in (line.split() for line in f)}


def file_sum(path):
    return subprocess.run(["sha256sum", path], capture_output=True, text=True).stdout.split()[0]


def unsigned_copy(work):
    """A copy of the unsigned release the case "unsigned" built."""
    out = os.path.join(work, "release")
    os.makedirs(out)
    for name in PROGRAMS + ["SHA256SUMS", "quillbox-%s-build.txt" % VERSION]:
        shutil.copy(os.path.join(UNSIGNED_RELEASE, name), out)
    return out


def case_installer_refused(fixtures, work):
    """An installer that is not the vendor's stops the release before it builds."""
    rows = [
        ("unsigned", fixtures.unsigned, "carries no valid Authenticode signature"),
        ("signed by another name", fixtures.other_signed, "is not signed by CN=Microsoft Corporation"),
        ("changed after signing", fixtures.tampered, "carries no valid Authenticode signature"),
    ]
    for mode in ("release", "check"):
        for what, installer, message in rows:
            out = os.path.join(work, "out")
            code, output = release(mode, fixtures, out, installer=installer)
            check(code != 0 and message in output and not os.path.exists(out),
                  "%s: an installer %s stops the build with '%s'" % (mode, what, message))
    code, output = release("release", fixtures, os.path.join(work, "out"), installer=os.path.join(work, "none.exe"))
    check(code != 0 and "is no file" in output, "a missing installer stops the build")
    # A release folder that holds anything but an earlier release is kept.
    other = os.path.join(work, "papers")
    os.makedirs(other)
    with open(os.path.join(other, "keep.txt"), "w") as f:
        f.write("mine\n")
    for mode in ("release", "check"):
        code, output = release(mode, fixtures, other)
        check(code != 0 and "holds something else than an earlier release" in output
              and open(os.path.join(other, "keep.txt")).read() == "mine\n",
              "%s: a folder of other files is neither emptied nor used" % mode)


def case_reproducible(fixtures, work):
    """Two builds in two folders, with another time zone and mask, compare equal."""
    code, output = release("check", fixtures, os.path.join(work, "check"))
    lines = [line for line in output.splitlines() if "identical in both builds" in line]
    check(code == 0 and len(lines) == 2, "both programs are identical in both builds")


def case_path_refused(fixtures, work):
    """A program that holds a folder of the building machine stops the release:
    here through the installer it carries, which names the build folder."""
    plain = os.path.join(work, "path-installer-plain.exe")
    make_pe(plain, 16384, ("installer built in %s" % BUILD).encode())
    installer = os.path.join(work, "path-installer.exe")
    sign(plain, installer, fixtures.vendor)
    code, output = release("release", fixtures, os.path.join(work, "release"), installer=installer)
    check(code != 0 and "holds the path of " in output, "a program holding the build folder stops the release")


def signed_release(mode, fixtures, out, settings, secret):
    """make release with signing, or make release-sign of an unsigned release
    in out, and what the signed release must then be."""
    work = os.path.dirname(out)
    server = TimestampServer(fixtures.tsa_folder)
    try:
        code, output = release(mode, fixtures, out, QUILLBOX_SIGN_TIMESTAMP_URL=server.url, **settings)
        check(code == 0, "%s signs and verifies both programs" % mode)
        check(server.requests() >= 2, "each program got its timestamp from the server")
    finally:
        server.stop()
    check(secret not in output, "the password or PIN appears nowhere in what the release prints")
    listed = sums(out)
    check(sorted(listed) == PROGRAMS, "SHA256SUMS names both programs")
    for name, digest in listed.items():
        path = os.path.join(out, name)
        ok, report = verified(path, fixtures)
        check(ok and "Subject: /C=DE/O=tolvane GmbH/CN=tolvane GmbH" in report,
              "%s: osslsigncode verifies the maker's signature" % name)
        check("Timestamp Server Signature verification: ok" in report, "%s carries a valid timestamp" % name)
        check(stripped_sum(path, work) == digest, "%s without its signature is the program SHA256SUMS lists" % name)
    record = open(os.path.join(out, "quillbox-%s-build.txt" % VERSION)).read()
    for field in ("commit: ", "compiler x86_64: ", "binutils: ", "libcurl: ", "PCRE: ", "WebView2 SDK: ",
                  "signed by /C=US/O=Microsoft Corporation/CN=Microsoft Corporation"):
        check(field in record, "the build record holds '%s'" % field)
    check("UNSIGNED" not in output, "a signed release does not call itself unsigned")


def case_signed_pkcs12(fixtures, work):
    """make release, building and signing with a key in a PKCS#12 file."""
    signed_release("release", fixtures, os.path.join(work, "release"),
                   {"QUILLBOX_SIGN_PKCS12": fixtures.pkcs12, "QUILLBOX_SIGN_PASSWORD_FILE": fixtures.password},
                   PASSWORD)


def case_signed_pkcs11(fixtures, work):
    """make release-sign of an unsigned release, with a key on a PKCS#11 token."""
    signed_release("sign", fixtures, unsigned_copy(work), fixtures.token(), PIN)


def unchanged(out):
    """Whether out is still the unsigned release, and holds nothing more."""
    listed = sums(out)
    return (sorted(os.listdir(out)) == sorted(PROGRAMS + ["SHA256SUMS", "quillbox-%s-build.txt" % VERSION])
            and all(file_sum(os.path.join(out, name)) == digest for name, digest in listed.items()))


def case_wrong_signer(fixtures, work):
    """A signature the program's own check refuses stops the signing, and the
    release stays unsigned and whole."""
    out = unsigned_copy(work)
    server = TimestampServer(fixtures.tsa_folder)
    try:
        code, output = release("sign", fixtures, out, QUILLBOX_SIGN_PKCS12=fixtures.pkcs12,
                               QUILLBOX_SIGN_PASSWORD_FILE=fixtures.password, QUILLBOX_SIGN_TIMESTAMP_URL=server.url,
                               QUILLBOX_SIGNER="CN=Other Vendor Ltd")
    finally:
        server.stop()
    check(code != 0 and "the program's own check refuses it: refused: signed by another publisher (tolvane GmbH)"
          in output, "a program signed by someone else than the configured signer stops the signing")
    check(unchanged(out), "the refused signing leaves the unsigned release as it was")
    for mode in ("release", "sign"):
        code, output = release(mode, fixtures, os.path.join(work, "no-service-" + mode),
                               QUILLBOX_SIGN_PKCS12=fixtures.pkcs12, QUILLBOX_SIGN_PASSWORD_FILE=fixtures.password)
        check(code != 0 and "QUILLBOX_SIGN_TIMESTAMP_URL" in output, "%s without a time-stamping service stops" % mode)


def case_sign_refused(fixtures, work):
    """make release-sign signs only an unsigned release as it was built."""
    key = dict(QUILLBOX_SIGN_PKCS12=fixtures.pkcs12, QUILLBOX_SIGN_PASSWORD_FILE=fixtures.password,
               QUILLBOX_SIGN_TIMESTAMP_URL="http://127.0.0.1:9/")
    out = unsigned_copy(work)
    code, output = release("sign", fixtures, out)
    check(code != 0 and "signing needs a key" in output and unchanged(out), "without a key nothing is signed")
    empty = os.path.join(work, "empty")
    os.makedirs(empty)
    code, output = release("sign", fixtures, empty, **key)
    check(code != 0 and "holds no release to sign" in output, "a folder without a release is refused")
    with open(os.path.join(out, PROGRAMS[1]), "r+b") as f:
        f.seek(0x400)
        f.write(b"changed")
    code, output = release("sign", fixtures, out, **key)
    check(code != 0 and "%s is not the program SHA256SUMS lists" % PROGRAMS[1] in output,
          "a program changed since it was built is refused")


def case_unsigned(fixtures, work):
    """Without signing the release says so, last; the release stays for the
    cases of make release-sign."""
    code, output = release("release", fixtures, UNSIGNED_RELEASE)
    check(code == 0 and "UNSIGNED" in output.strip().splitlines()[-1], "an unsigned release says so last")
    ok, _ = verified(os.path.join(UNSIGNED_RELEASE, PROGRAMS[0]), fixtures)
    check(not ok, "the unsigned program carries no signature")


CASES = {name[5:]: case for name, case in globals().items() if name.startswith("case_")}


def main():
    case = CASES.get(sys.argv[1] if len(sys.argv) > 1 else "")
    if case is None:
        print("usage: release_test.py %s" % "|".join(CASES), file=sys.stderr)
        return 2
    deps = os.path.join(BUILD, "windows-deps", "webview2")
    if not os.path.isdir(deps):
        print("the Windows libraries are not built (make windows): skipped")
        return 77
    base = os.path.join(BUILD, "release-tests")
    os.makedirs(base, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix=sys.argv[1] + "-", dir=base) as work:
        case(Fixtures(os.path.join(work, "fixtures")), work)
    print("%d failed" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
