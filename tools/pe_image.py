#!/usr/bin/env python3
"""What the release needs to know of a Windows program.

  pe_image.py compare FIRST SECOND
      prints "identical" and exits 0 when the files are equal byte for byte;
      otherwise prints one line per differing part (the link time, the
      checksum, the other headers, each section by name, what follows the
      last section) and exits 1
  pe_image.py link-time FILE
      prints the link time in the headers (seconds since 1970)

A file that is no PE image exits 2.
"""
import struct
import sys


class Image:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if len(d) < 0x40 or d[:2] != b"MZ":
            raise ValueError("%s is no Windows program" % path)
        pe = struct.unpack_from("<I", d, 0x3C)[0]
        if d[pe:pe + 4] != b"PE\0\0":
            raise ValueError("%s is no Windows program" % path)
        self.coff = pe + 4
        sections, optional_size = struct.unpack_from("<H", d, self.coff + 2)[0], struct.unpack_from(
            "<H", d, self.coff + 16)[0]
        self.optional = self.coff + 20
        self.header_size = struct.unpack_from("<I", d, self.optional + 60)[0]
        table = self.optional + optional_size
        self.sections = []
        for i in range(sections):
            entry = table + 40 * i
            name = d[entry:entry + 8].rstrip(b"\0").decode("ascii", "replace")
            size, offset = struct.unpack_from("<II", d, entry + 16)
            self.sections.append((name, offset, size))
        self.end = max([self.header_size] + [o + s for _, o, s in self.sections])

    def link_time(self):
        return struct.unpack_from("<I", self.data, self.coff + 4)[0]

    def field(self, offset, size):
        return self.data[offset:offset + size]

    def parts(self):
        """(name, bytes) of every part, in file order."""
        time_at, sum_at = self.coff + 4, self.optional + 64
        headers = bytearray(self.data[:self.header_size])
        headers[time_at:time_at + 4] = b"\0" * 4
        headers[sum_at:sum_at + 4] = b"\0" * 4
        yield "link time", self.field(time_at, 4)
        yield "checksum", self.field(sum_at, 4)
        yield "headers", bytes(headers)
        for name, offset, size in self.sections:
            yield "section " + name, self.field(offset, size)
        yield "after the sections (symbols, a signature)", self.data[self.end:]


def main():
    command, files = sys.argv[1] if len(sys.argv) > 1 else "", sys.argv[2:]
    if (command, len(files)) not in (("compare", 2), ("link-time", 1)):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        images = [Image(path) for path in files]
    except (OSError, ValueError, struct.error) as e:
        print("pe_image: %s" % e, file=sys.stderr)
        return 2
    if command == "link-time":
        print(images[0].link_time())
        return 0
    first, second = images
    if first.data == second.data:
        print("identical")
        return 0
    a, b = dict(first.parts()), dict(second.parts())
    for name in list(a) + [n for n in b if n not in a]:
        if name not in a or name not in b:
            print("differs: %s (only in one)" % name)
        elif a[name] != b[name]:
            print("differs: %s (%d and %d bytes)" % (name, len(a[name]), len(b[name])))
    return 1


if __name__ == "__main__":
    sys.exit(main())
