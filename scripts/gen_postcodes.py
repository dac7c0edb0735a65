#!/usr/bin/python3
"""Regenerates the postcode files plzzahl.dat and plzort.dat of the database folder.

Source: the German bank-code directory (Bankleitzahlendatei) of the Deutsche Bundesbank as
Debian's package libktoblzcheck1v5 ships it (/usr/share/ktoblzcheck/blz_<date>.txt). Debian
distributes the package, data included, under the GNU Lesser General Public License 2.1 or
later (/usr/share/doc/libktoblzcheck1v5/copyright). Every bank office in it carries a real
German postcode and its town, which gives the postcodes of all larger places and many
postcodes of large recipients; a postcode without a bank office is not in the files.

When the package is not installed, the script fetches it into a temporary folder with
`apt-get download` and unpacks it with `dpkg-deb -x`; nothing is installed.

Layout written (what the address dialog reads):
  plzort.dat   town names in code page 1252, each ended by a zero byte; every name once.
  plzzahl.dat  one 13-byte record per postcode, sorted: bytes 0-4 the postcode, bytes 5-10 the
               position of its town as six decimal digits with leading blanks (the name starts
               at byte position - 10 of plzort.dat), bytes 11-12 CR LF.
A postcode listed with several towns gets the town most of its bank offices name (the first in
alphabetical order on a tie).

Run with Debian's interpreter:  /usr/bin/python3 scripts/gen_postcodes.py
"""
import collections
import glob
import os
import subprocess
import sys
import tempfile

PACKAGE = "libktoblzcheck1v5"
DATA_GLOB = "usr/share/ktoblzcheck/blz_*.txt"
HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "..", "resources", "progdir", "Data")

# Record of the bank-code directory (fixed width, 0-based columns): bank code 0-7, flag 8,
# name 9-66, postcode 67-71, town 72-106, ...
POSTCODE = slice(67, 72)
TOWN = slice(72, 107)
POSITION_BASE = 10  # the files' own offset between a position and the byte it names
TOWN_SIZE = 32      # Z_Ort A32: a longer name loses its remark in brackets, then its end


def fitted(town):
    if len(town) > TOWN_SIZE and "(" in town:
        town = town[:town.index("(")].rstrip()
    return town[:TOWN_SIZE]


def source_file(root):
    files = sorted(glob.glob(os.path.join(root, DATA_GLOB)))
    return files[-1] if files else None


def read_towns(path):
    """Postcode -> Counter of towns, from the bank-code directory (code page 1252)."""
    towns = collections.defaultdict(collections.Counter)
    with open(path, "rb") as f:
        for raw in f:
            line = raw.rstrip(b"\r\n")
            if len(line) < TOWN.start:
                continue
            code = line[POSTCODE].decode("ascii", "replace")
            town = fitted(line[TOWN].decode("cp1252").strip())
            if len(code) == 5 and code.isdigit() and town:
                towns[code][town] += 1
    return towns


def write_files(towns, folder):
    chosen = {}
    for code, counter in towns.items():
        best = max(counter.values())
        chosen[code] = sorted(t for t, n in counter.items() if n == best)[0]

    names = sorted(set(chosen.values()))
    offsets = {}
    blob = bytearray()
    for name in names:
        offsets[name] = len(blob)
        blob += name.encode("cp1252") + b"\0"

    records = bytearray()
    for code in sorted(chosen):
        position = offsets[chosen[code]] + POSITION_BASE
        if position > 999999:
            sys.exit("town list too long for six-digit positions")
        records += code.encode("ascii") + b"%6d" % position + b"\r\n"

    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "plzort.dat"), "wb") as f:
        f.write(blob)
    with open(os.path.join(folder, "plzzahl.dat"), "wb") as f:
        f.write(records)
    return len(chosen), len(names)


def main():
    path = source_file("/")
    with tempfile.TemporaryDirectory() as tmp:
        if path is None:
            subprocess.run(["apt-get", "download", PACKAGE], cwd=tmp, check=True)
            debs = glob.glob(os.path.join(tmp, PACKAGE + "_*.deb"))
            if not debs:
                sys.exit("apt-get download gave no package file")
            unpacked = os.path.join(tmp, "root")
            subprocess.run(["dpkg-deb", "-x", debs[0], unpacked], check=True)
            path = source_file(unpacked)
            if path is None:
                sys.exit("the package holds no bank-code directory")
        codes, names = write_files(read_towns(path), TARGET)
    print(f"{os.path.basename(path)}: {codes} postcodes, {names} towns -> {os.path.normpath(TARGET)}")


if __name__ == "__main__":
    main()
