#!/usr/bin/python3
"""Writes the import sheet of the import benchmark with python3-xlwt (BIFF8).

  import_make_sheet.py <out.xls> <rows> <names.txt>

names.txt holds the names the cellar knows, one "kind<TAB>name" per line (kinds: land,
gebiet, sorte, erzeuger, haendler). The rows use them, so that the import looks them up, and
one producer in ten is new, so that it creates addresses; every row books some bottles.
"""
import random
import sys

import xlwt

HEADINGS = ["Lfd.", "Name", "Bezeichnung", "Jahrgang", "Typ", "Land", "Gebiet", "Lage",
            "Rebsorte", "Erzeuger", "Flasche", "Bestand", "Händler", "Kaufpreis", "Zeitwert",
            "Alkohol", "Trinkreif von", "Trinkreif bis", "Trinkreif ideal", "Trinktemp.",
            "Prädikat", "Bestell-Nr.", "Lagerplatz", "Bemerkung"]
TYPES = ["Rotwein", "Weißwein", "Rosé", "Perl- / Schaumwein", "Süßwein"]


def main(out, rows, names_file):
    names = {}
    with open(names_file, encoding="utf-8") as f:
        for line in f:
            kind, _, name = line.rstrip("\n").partition("\t")
            if name:
                names.setdefault(kind, []).append(name)
    rnd = random.Random(26)
    book = xlwt.Workbook(encoding="utf-8")
    ws = book.add_sheet("Import")
    for c, h in enumerate(HEADINGS):
        ws.write(0, c, h)
    pick = lambda kind: rnd.choice(names.get(kind) or [""])
    for r in range(1, rows + 1):
        year = rnd.randint(1990, 2022)
        producer = pick("erzeuger") if rnd.random() > 0.1 else "Neues Weingut %d" % rnd.randint(1, 400)
        row = [r, "Importwein %05d" % r, "Lage %d" % rnd.randint(1, 500), year, rnd.choice(TYPES),
               pick("land"), pick("gebiet"), "Parzelle %d" % rnd.randint(1, 90), pick("sorte"),
               producer, "0,75 l", rnd.randint(1, 12), pick("haendler"),
               round(rnd.uniform(4, 80), 2), round(rnd.uniform(4, 120), 2),
               round(rnd.uniform(9, 15), 1), year + 2, year + 12, year + 6, rnd.randint(8, 18),
               rnd.choice(["Kabinett", "Spätlese", "Auslese", ""]), "",
               "Regal %d" % rnd.randint(1, 40), "Import"]
        for c, v in enumerate(row):
            if v != "":
                ws.write(r, c, v)
    book.save(out)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), sys.argv[3])
