#!/usr/bin/python3
"""Writes the workbook the reader benchmark reads: about 20 MB of BIFF8 made by python3-xlwt,
with wine rows of numbers, dates, texts (shared strings, many of them unique) and formulas.
Usage: xlsread_make_book.py <output.xls> (run with Debian's /usr/bin/python3)."""
import datetime
import sys

import xlwt

NAMES = ["Riesling", "Spätburgunder", "Grüner Veltliner", "Château Margaux", "Müller-Thurgau",
         "Silvaner", "Chardonnay", "Tempranillo", "Nebbiolo", "Blaufränkisch"]


def main(path):
    wb = xlwt.Workbook(encoding="utf-8")
    date = xlwt.easyxf(num_format_str="dd.mm.yyyy")
    money = xlwt.easyxf(num_format_str="#,##0.00")
    base = datetime.date(1990, 1, 1)
    n = 0
    for s in range(3):
        sheet = wb.add_sheet("Blatt %d" % (s + 1))
        for r in range(44000):
            n += 1
            sheet.write(r, 0, n)
            sheet.write(r, 1, "%s %d" % (NAMES[n % 10], n))
            sheet.write(r, 2, 1950 + n % 70)
            sheet.write(r, 3, (n % 9000) / 100.0 + 0.01, money)
            sheet.write(r, 4, base + datetime.timedelta(days=n % 10000), date)
            sheet.write(r, 5, NAMES[(n * 7) % 10])
            sheet.write(r, 6, n * 1.5)
            sheet.write(r, 7, "Lage %d, Regal %d" % (n % 977, n % 31))
            if r % 10 == 0:
                sheet.write(r, 8, xlwt.Formula("D%d*G%d" % (r + 1, r + 1)))
    wb.save(path)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
