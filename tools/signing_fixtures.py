#!/usr/bin/env python3
"""Makes signed test setups: throwaway code-signing certificates (openssl)
and small PE files signed with osslsigncode.

  signing_fixtures.py OUTPUT_FOLDER

writes into OUTPUT_FOLDER:
  trust.pem               the roots a check should trust (AUTHENTICODE_TRUST_FILE)
  maker-signed.exe        signed by "CN=tolvane GmbH, O=tolvane GmbH, C=DE"
  maker-suffix.exe        signed by "CN=tolvane GmbH Software Division, O=tolvane GmbH"
  other-signed.exe        signed by another maker
  longer-name.exe         signed by "CN=Tolvanen Oy", a name that begins with the maker's
  issuer-named.exe        another maker, certified by a root named "CN=tolvane Root CA"
  untrusted-lookalike.exe self-signed, untrusted, subject holds "Status: Valid" and "CN=tolvane"
  unsigned.exe            a PE file without a signature
  tampered.exe            maker-signed, then one byte of its code changed
  small-signed.exe        maker-signed, smaller than 5120 bytes
  borrowed-zero.exe       another maker (serial 0) signed; the signature also carries the maker's
                          certificate, which sorts first among its certificates
  borrowed-late.exe       another maker signed; the signature also carries a maker certificate whose
                          serial number sorts after the signer's
  maker-no-codesigning.exe  signed by a maker certificate for server authentication only
  nested-maker-inside.exe another maker's primary signature, the maker's nested in it
  nested-maker-outside.exe the maker's primary signature, another maker's nested in it
  issuer-reencoded.exe    maker-signed, the signer information's issuer name re-encoded (same text,
                          another string type), so that it names no certificate byte for byte
  not-a-pe.exe            plain text
  name-*.exe              signed by the maker's root for subjects that hold the maker's name
                          where it is not the signer's own name (see NAMED below), and for a
                          long subject in the style of an EV certificate, which names the maker
"""
import os
import struct
import subprocess
import sys


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_pe(path, size, marker=b"quillbox test setup"):
    """A minimal 32-bit PE image: headers, one code section, padded to size."""
    file_align = 0x200
    code = (b"\xC3" + marker).ljust(max(size - 0x400, file_align), b"\x90")
    code = code.ljust((len(code) + file_align - 1) // file_align * file_align, b"\x90")
    dos = bytearray(0x80)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 0x80)
    coff = struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 0xE0, 0x0102)
    optional = bytearray(0xE0)
    struct.pack_into("<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII", optional, 0,
                     0x10B, 14, 0, len(code), 0, 0, 0x1000, 0x1000, 0x2000, 0x400000, 0x1000, file_align,
                     6, 0, 0, 0, 6, 0, 0, 0x1000 + (len(code) + 0xFFF) // 0x1000 * 0x1000, 0x400, 0, 2, 0x8140,
                     0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    section = struct.pack("<8sIIIIIIHHI", b".text", len(code), 0x1000, len(code), 0x400, 0, 0, 0, 0, 0x60000020)
    header = bytes(dos) + b"PE\0\0" + coff + bytes(optional) + section
    header = header.ljust(0x400, b"\0")
    with open(path, "wb") as f:
        f.write(header + code)


def make_root(folder, name, subject):
    key, cert = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".pem")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
        "-days", "3650", "-subj", subject, "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return key, cert


# Subjects (openssl's -subj, "+" joins the attributes of one part) whose
# setups a check must refuse, or, for the EV subject, accept.
NAMED = {
    "name-ou.exe": "/C=US/OU=CN=tolvane/CN=Evil Corp",
    "name-comma.exe": "/C=US/O=x, CN=tolvane GmbH",
    "name-quotes.exe": '/C=US/CN=Evil "CN=tolvane" Ltd',
    "name-multi.exe": "/C=US/OU=CN=tolvane+CN=Evil",
    "name-umlaut.exe": "/C=DE/CN=tolvane\u00e4 AG",
    # What a console's code page or line handling would once have shown as
    # the maker's name.
    "name-macron.exe": "/C=LV/CN=Tolv\u0101ne SIA",
    "name-fullwidth.exe": "/C=JP/CN=\uff54\uff4f\uff4c\uff56\uff41\uff4e\uff45",
    "name-fullwidth-comma.exe": "/CN=Evil/O=x\uff0c CN\uff1dtolvane",
    "name-line-feed.exe": "/C=DE/CN=tol\nvane",
    "name-carriage-return.exe": "/C=DE/CN=tol\rvane",
    "name-ev.exe": "/C=DE/ST=Bayern/L=M\u00fcnchen/street=Musterstra\u00dfe 12/O=tolvane GmbH"
                   "/businessCategory=Private Organization/serialNumber=HRB 123456/jurisdictionC=DE"
                   "/CN=tolvane GmbH",
}


def self_signed_der(folder, name, subject, multivalued=False, patch=None):
    """A self-signed certificate for subject (openssl's -subj, UTF-8; with
    multivalued, "+" joins the attributes of one part) in DER. patch
    (old, new) replaces bytes of the encoding where openssl's -subj cannot
    say them (a zero byte); the signature no longer fits then, which only a
    check of the signature would notice."""
    key, der = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".der")
    run("openssl", "req", "-x509", "-utf8", *(["-multivalue-rdn"] if multivalued else []), "-newkey", "ec",
        "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-outform", "DER", "-out", der,
        "-days", "30", "-subj", subject)
    with open(der, "rb") as f:
        data = f.read()
    if patch:
        assert len(patch[0]) == len(patch[1]) and patch[0] in data
        data = data.replace(*patch)
    return data


def make_signer(folder, name, subject, ca, serial=None, usage="codeSigning"):
    key, csr, cert = (os.path.join(folder, name + ext) for ext in (".key", ".csr", ".pem"))
    ext = os.path.join(folder, name + ".ext")
    with open(ext, "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n" % usage)
    run("openssl", "req", "-utf8", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", subject)
    numbering = ["-CAcreateserial"] if serial is None else ["-set_serial", str(serial)]
    run("openssl", "x509", "-req", "-in", csr, "-CA", ca[1], "-CAkey", ca[0], *numbering,
        "-out", cert, "-days", "1825", "-extfile", ext)
    return key, cert


def sign(source, target, signer, extra_certificate=None, nest=False):
    if os.path.exists(target):
        os.remove(target)
    extra = ["-ac", extra_certificate[1]] if extra_certificate else []
    run("osslsigncode", "sign", "-certs", signer[1], "-key", signer[0], *extra, "-h", "sha256",
        "-n", "quillbox setup", *(["-nest"] if nest else []), "-in", source, "-out", target)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    keys = os.path.join(out, "keys")
    os.makedirs(keys, exist_ok=True)
    root = make_root(keys, "root", "/O=quillbox tests/CN=quillbox Test Root")
    named_root = make_root(keys, "named-root", "/O=Lookalike Trust/CN=tolvane Root CA")
    maker = make_signer(keys, "maker", "/C=DE/O=tolvane GmbH/CN=tolvane GmbH", root)
    suffix = make_signer(keys, "suffix", "/C=DE/O=tolvane GmbH/CN=tolvane GmbH Software Division", root)
    other = make_signer(keys, "other", "/C=GB/O=Other Vendor Ltd/CN=Other Vendor Ltd", root)
    longer = make_signer(keys, "longer", "/C=FI/O=Tolvanen Oy/CN=Tolvanen Oy", root)
    issued = make_signer(keys, "issued", "/C=GB/O=Reseller Ltd/CN=Reseller Ltd", named_root)
    lookalike = make_root(keys, "lookalike", "/O=Status : Valid/CN=tolvane GmbH Status: Valid")
    with open(os.path.join(out, "trust.pem"), "w") as f:
        f.write(open(root[1]).read() + open(named_root[1]).read())

    plain = os.path.join(keys, "plain.exe")
    make_pe(plain, 8192)
    make_pe(os.path.join(out, "unsigned.exe"), 8192)
    sign(plain, os.path.join(out, "maker-signed.exe"), maker)
    sign(plain, os.path.join(out, "maker-suffix.exe"), suffix)
    sign(plain, os.path.join(out, "other-signed.exe"), other)
    sign(plain, os.path.join(out, "longer-name.exe"), longer)
    sign(plain, os.path.join(out, "issuer-named.exe"), issued)
    sign(plain, os.path.join(out, "untrusted-lookalike.exe"), lookalike)
    small = os.path.join(keys, "small.exe")
    make_pe(small, 1024)
    sign(small, os.path.join(out, "small-signed.exe"), maker)
    with open(os.path.join(out, "maker-signed.exe"), "rb") as f:
        data = bytearray(f.read())
    data[0x410] ^= 0xFF  # inside the code section, covered by the signature
    with open(os.path.join(out, "tampered.exe"), "wb") as f:
        f.write(data)
    with open(os.path.join(out, "not-a-pe.exe"), "w") as f:
        f.write("this is not a program\n" * 400)

    # Signatures by another party that carry the maker's certificate as well:
    # the signer is the certificate the signer information names, never one
    # found by its serial alone or by its place. A signature's certificates
    # are sorted by their encoding, so the longer subject puts the signer's
    # certificate after the maker's.
    zero = make_signer(keys, "zero", "/C=GB/O=Other Vendor Ltd/CN=Other Vendor Ltd Code Signing Serial Zero", root,
                       serial=0)
    sign(plain, os.path.join(out, "borrowed-zero.exe"), zero, extra_certificate=maker)
    first = make_signer(keys, "first", "/C=GB/O=Other Vendor Ltd/CN=Other Vendor Ltd", root, serial=1)
    late = make_signer(keys, "late", "/C=DE/O=tolvane GmbH/CN=tolvane GmbH", root, serial=(1 << 158) + 1)
    sign(plain, os.path.join(out, "borrowed-late.exe"), first, extra_certificate=late)
    server = make_signer(keys, "server", "/C=DE/O=tolvane GmbH/CN=tolvane GmbH", root, usage="serverAuth")
    sign(plain, os.path.join(out, "maker-no-codesigning.exe"), server)
    # osslsigncode's -nest keeps the signature already there as the primary.
    sign(os.path.join(out, "other-signed.exe"), os.path.join(out, "nested-maker-inside.exe"), maker, nest=True)
    sign(os.path.join(out, "maker-signed.exe"), os.path.join(out, "nested-maker-outside.exe"), other, nest=True)
    # The certificate table lies outside what the signature covers, and the
    # signer information (after the certificates) holds the issuer's name
    # last: its organisation, a UTF8String, becomes a PrintableString.
    with open(os.path.join(out, "maker-signed.exe"), "rb") as f:
        data = bytearray(f.read())
    organisation = b"\x0c\x0equillbox tests"
    data[data.rfind(organisation)] = 0x13
    with open(os.path.join(out, "issuer-reencoded.exe"), "wb") as f:
        f.write(data)

    for target, subject in NAMED.items():
        sign(plain, os.path.join(out, target), make_signer(keys, target[:-4], subject, root))


if __name__ == "__main__":
    main()
