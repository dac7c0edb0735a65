"""Writes package files for the package reader's tests, laid out independently of the reader.

    python3 make_packages.py <folder>

Each member: a name (type 6: length byte; 12: 4-byte length; 18: 4-byte count of UTF-16
units; 20: 4-byte byte count of UTF-8), then, for a non-empty name, a size (type 2, 3 or 4:
1, 2 or 4 bytes, little-endian, signed) and the content. Beside every good package a manifest
"<package>.txt" lists each member as name, size and SHA-256, separated by tabs.
"""
import hashlib
import os
import struct
import sys


def name6(text, encoding="utf-8"):
    raw = text.encode(encoding)
    return bytes([6, len(raw)]) + raw


def name12(text):
    raw = text.encode("utf-8")
    return bytes([12]) + struct.pack("<i", len(raw)) + raw


def name18(text):
    raw = text.encode("utf-16-le")
    return bytes([18]) + struct.pack("<i", len(raw) // 2) + raw


def name20(text):
    raw = text.encode("utf-8")
    return bytes([20]) + struct.pack("<i", len(raw)) + raw


def size(kind, n):
    fmt = {2: "<b", 3: "<h", 4: "<i"}[kind]
    return bytes([kind]) + struct.pack(fmt, n)


def write(folder, name, data, members=None):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
    if members is not None:
        with open(os.path.join(folder, name + ".txt"), "w", encoding="utf-8") as f:
            for member, content in members:
                f.write("%s\t%d\t%s\n" % (member, len(content), hashlib.sha256(content).hexdigest()))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)

    hello = b"hello"
    binary = bytes(range(256)) + b"x" * 44
    wide = ("Zeile\r\n" * 200).encode("cp1252")
    members = [("a.txt", hello), ("b.bin", binary), ("\u00e4-wide.txt", wide),
               ("\u00fc8.txt", b""), ("sub/c.txt", b"in a folder"), ("\u00f6-ansi.txt", b"1252")]
    data = (name6("a.txt") + size(2, len(hello)) + hello
            + name6("")  # an empty name: no size, no content
            + name12("b.bin") + size(3, len(binary)) + binary
            + name18("\u00e4-wide.txt") + size(4, len(wide)) + wide
            + name20("\u00fc8.txt") + size(2, 0)
            + name6("sub\\c.txt") + size(2, 11) + b"in a folder"
            + name6("\u00f6-ansi.txt", "cp1252") + size(2, 4) + b"1252")
    write(folder, "all_types.pck", data, members)
    write(folder, "only_empty_names.pck", name6("") + name6(""), [])

    write(folder, "empty.pck", b"")
    write(folder, "negative_size.pck", name6("x") + size(2, -1))
    write(folder, "negative_name.pck", bytes([12]) + struct.pack("<i", -5) + b"abcde")
    write(folder, "huge_name.pck", bytes([12]) + struct.pack("<i", 0x7FFFFFFF) + b"abc")
    write(folder, "huge_wide_name.pck", bytes([18]) + struct.pack("<i", 0x40000000) + b"a\0")
    write(folder, "truncated.pck", name6("x") + size(2, 100) + b"0123456789")
    write(folder, "truncated_size.pck", name6("x") + bytes([4, 1, 0]))
    write(folder, "bad_name_type.pck", bytes([7, 1]) + b"x" + size(2, 0))
    write(folder, "bad_size_type.pck", name6("x") + bytes([5, 0]))
    write(folder, "parent.pck", name6("ok.txt") + size(2, 2) + b"ok"
          + name6("..\\escaped.txt") + size(2, 2) + b"no")
    write(folder, "absolute.pck", name6("/tmp/escaped.txt") + size(2, 2) + b"no")
    write(folder, "drive.pck", name6("C:\\escaped.txt") + size(2, 2) + b"no")


if __name__ == "__main__":
    main()
