#!/usr/bin/python3
"""Regenerates resources/db/countries.csv from Debian's iso-codes package.

Every country of ISO 3166-1 becomes one row with its German name, ISO2 and ISO3 code and a
short key of at most four characters. The wine facts of an existing file (area, yield, memo,
remark, address, source) are kept per ISO2 code, so the hand-written details survive a rerun.

Run with Debian's interpreter:  /usr/bin/python3 scripts/gen_countries.py
"""
import csv
import gettext
import json
import os
import sys
import unicodedata

ISO_JSON = "/usr/share/iso-codes/json/iso_3166-1.json"
LOCALE_DIR = "/usr/share/locale"
HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, "..", "resources", "db", "countries.csv")

FIELDS = ["L_Key", "L_Name", "L_ISO2", "L_ISO3", "L_Groesse", "L_Ertrag", "L_Memo",
          "L_Bemerkung", "L_URL", "L_Quelle"]
NAME_SIZE = 32  # L_Name A32
KEY_SIZE = 4    # L_Key A4

# Short keys users know from car plates for the wine countries; every other country is keyed
# by its ISO3 code.
KEYS = {
    "DE": "D", "FR": "F", "IT": "I", "ES": "E", "PT": "P", "AT": "A", "CH": "CH", "HU": "H",
    "US": "USA", "AU": "AUS", "NZ": "NZ", "ZA": "ZA", "CL": "RCH", "AR": "RA", "GR": "GR",
    "SI": "SLO", "HR": "HR", "BG": "BG", "RO": "RO", "LU": "L", "GB": "GB", "CZ": "CZ",
    "SK": "SK", "IL": "IL", "LB": "RL", "CA": "CDN", "MX": "MEX", "UY": "ROU", "GE": "GE",
    "MD": "MD", "CY": "CY", "TR": "TR", "BR": "BR", "CN": "CHN", "JP": "J", "MA": "MA",
    "TN": "TN", "DZ": "DZ", "BE": "B", "NL": "NL", "DK": "DK", "SE": "S", "PL": "PL",
    "RS": "SRB", "MK": "NMK", "ME": "MNE", "BA": "BIH", "AM": "ARM", "UA": "UA", "RU": "RUS",
}

# German names that are too long for the field or read oddly in a list of wine countries.
NAMES = {
    "BO": "Bolivien",
    "BQ": "Bonaire, St. Eustatius, Saba",
    "FK": "Falklandinseln",
    "FM": "Mikronesien",
    "IO": "Brit. Territorium Ind. Ozean",
    "IR": "Iran",
    "KP": "Nordkorea",
    "KR": "Südkorea",
    "LA": "Laos",
    "MD": "Moldau",
    "MF": "Saint-Martin (franz. Teil)",
    "PS": "Palästina",
    "RU": "Russland",
    "GS": "Südgeorgien, Südl. Sandwichins.",
    "SH": "St. Helena",
    "SX": "Sint Maarten (niederl. Teil)",
    "SY": "Syrien",
    "TF": "Franz. Süd- u. Antarktisgebiete",
    "TW": "Taiwan",
    "TZ": "Tansania",
    "UM": "US-Überseeinseln",
    "VA": "Vatikanstadt",
    "VC": "St. Vincent u. die Grenadinen",
    "VE": "Venezuela",
    "CC": "Kokosinseln",
    "GB": "Großbritannien",
}


def sort_key(name):
    plain = unicodedata.normalize("NFD", name.replace("ß", "ss"))
    return "".join(ch for ch in plain if not unicodedata.combining(ch)).casefold()


def main():
    with open(ISO_JSON, encoding="utf-8") as f:
        countries = json.load(f)["3166-1"]
    de = gettext.translation("iso_3166-1", localedir=LOCALE_DIR, languages=["de"])

    kept = {}
    if os.path.exists(TARGET):
        with open(TARGET, encoding="utf-8", newline="") as f:
            for row in csv.DictReader(f):
                kept[row["L_ISO2"]] = row

    rows = []
    for c in countries:
        iso2, iso3 = c["alpha_2"], c["alpha_3"]
        name = NAMES.get(iso2) or de.gettext(c["name"])
        key = KEYS.get(iso2, iso3)
        if len(name) > NAME_SIZE or len(key) > KEY_SIZE:
            sys.exit(f"{iso2}: name or key too long: {name!r} {key!r}")
        row = {k: "" for k in FIELDS}
        row.update(kept.get(iso2, {}))
        row.update({"L_Key": key, "L_Name": name, "L_ISO2": iso2, "L_ISO3": iso3})
        rows.append({k: row.get(k, "") for k in FIELDS})

    keys = [r["L_Key"] for r in rows]
    dup = {k for k in keys if keys.count(k) > 1}
    if dup:
        sys.exit(f"short keys not unique: {sorted(dup)}")

    # Sorted as a German reader expects: umlauts and accents with their base letter.
    rows.sort(key=lambda r: sort_key(r["L_Name"]))
    with open(TARGET, "w", encoding="utf-8", newline="") as f:
        w = csv.DictWriter(f, fieldnames=FIELDS, lineterminator="\r\n")
        w.writeheader()
        w.writerows(rows)
    print(f"{len(rows)} countries written to {os.path.normpath(TARGET)}")


if __name__ == "__main__":
    main()
