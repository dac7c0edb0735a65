#!/usr/bin/python3
"""Builds the stored value of a web-search engine straight from the documented layout, as an
independent check of the program's writer and reader.

Input (stdin): a JSON object with the record's fields. Output (stdout): the 210 bytes in hex.
Strings are stored in code page 1252 as a length byte and their characters, cut to the field.
"""
import json
import struct
import sys

# version (uint16 LE), then the 208-byte record:
#   LangCode string[2], Name string[20], Description string[20], HomeURL string[32],
#   QueryURL string[96], FontName string[20], FontSize byte, Bold byte, 2 bytes alignment,
#   Color uint32 LE, 4 spare bytes.
LAYOUT = struct.Struct("<H B2s B20s B20s B32s B96s B20s B B 2x I 4x")
STRINGS = [("LangCode", 2), ("Name", 20), ("Description", 20), ("HomeURL", 32),
           ("QueryURL", 96), ("FontName", 20)]


def main():
    rec = json.load(sys.stdin)
    values = [1]
    for name, capacity in STRINGS:
        raw = rec.get(name, "").encode("cp1252", errors="replace")[:capacity]
        values += [len(raw), raw]
    values += [rec.get("FontSize", 0), rec.get("Bold", 0), rec.get("Color", 0)]
    data = LAYOUT.pack(*values)
    assert LAYOUT.size == 210, LAYOUT.size
    sys.stdout.write(data.hex())


if __name__ == "__main__":
    main()
