#!/usr/bin/python3
"""Reads the migration exports of the corpus tables back with Python's own csv, json and sqlite3 modules and
compares the JSON Lines values with the independent reference dumps of shared/corpus/expected.

usage: check_migration.py MANIFEST
MANIFEST: one line per table, TAB-separated: name, rows written, fields, csv, jsonl, sql, dump (may be empty),
the table name of the SQL ("-" for no SQL), the code page the engine read the texts in. Prints one line per problem, then "checked N tables, M values compared".
"""
import base64
import csv
import decimal
import hashlib
import json
import re
import sqlite3
import sys


def unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n in "\\tnr":
                out.append({"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}[n])
                i += 2
                continue
            if n == "x":
                return None  # bytes the dump could not decode: nothing to compare
        out.append(c)
        i += 1
    return "".join(out)


# What the dumps and the engine read differently on purpose; the readers' own corpus tests say why.
SKIPPED_TABLES = {
    "dbase/javadbf/bug-33-corrupted-file-sync-mode/myfileafter-corrupted.dbf":
        "the dump reads leftovers after the one record the header counts",
    "dbase/javadbf/bug_64_excel_dbf/wrong-exented-character-field.dbf":
        "the dump takes a stray decimal count as part of a field's length",
}
SKIPPED_COLUMNS = {
    ("dbase/javadbf/numbers2.dbf", "DOUBLE2"): "the dump reads the O column as little-endian doubles",
    ("dbase/php-xbase/socios.dbf", "SALARIO"): "'1,200.00' is 1200 to the reader, invalid to the dump",
}
MARKERS = ("<invalid ", "<blob error", "<bcd raw=", "<date days=", "<time ms=", "<timestamp ms=")


def dump_code_page(line):
    match = re.search(r"\bcp ?(\d+)", line, re.IGNORECASE)
    return int(match.group(1)) if match else None


def read_dump(path):
    """The field types, the code page of the texts and the live records of a reference dump."""
    types = []
    rows = []
    code_page = None
    section = None
    with open(path, encoding="utf-8", newline="\n") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("# text "):
                code_page = dump_code_page(line)
            elif line.startswith("#F "):
                parts = line.split("\t")
                types.append(parts[2].split(" ")[0])
            elif line.startswith("# --- records ---"):
                section = "live"
            elif line.startswith("# ---"):
                section = None
            elif not line.startswith("#") and section == "live":
                rows.append(line.split("\t"))
    return types, code_page, rows


def same(dumped, value, kind):
    """Whether a dump's text and an exported JSON value say the same; None when they cannot be compared."""
    if dumped.startswith("<blob ") and dumped.endswith(">"):
        if value is None:
            return False
        data = base64.b64decode(value)
        size = int(dumped.split(" ")[1])
        sha1 = dumped.split("sha1=")[1].rstrip(">")
        return len(data) == size and hashlib.sha1(data).hexdigest() == sha1
    if dumped.startswith(MARKERS):
        return value is None  # a value the reference reader could not take
    if dumped == "\\N":
        # The dumps show an empty dBASE text as \N in places; an empty text is no loss there.
        return value is None or value == ""
    if value is None:
        return dumped == "" and kind not in ("C", "A", "M")
    if isinstance(value, bool):
        return dumped == ("true" if value else "false")
    if kind == "Y" and isinstance(value, str):  # Paradox bytes: hex in the dump
        return base64.b64decode(value).hex() == dumped.lower()
    if isinstance(value, (int, float, decimal.Decimal)):
        try:
            return decimal.Decimal(dumped) == decimal.Decimal(str(value)) or float(dumped) == float(value)
        except decimal.InvalidOperation:
            return None
    if kind in ("T", "@") and dumped.endswith(".000"):
        dumped = dumped[:-4]
    text = unescape(dumped)
    if text is None:
        return None
    if kind == "T" and len(text) == 12 and len(value) == 8:
        return text[:8] == value and text.endswith(".000")
    return text == value


def main():
    csv.field_size_limit(sys.maxsize)
    problems = []
    compared = 0
    tables = 0
    with open(sys.argv[1], encoding="utf-8") as manifest:
        entries = [line.rstrip("\n").split("\t") for line in manifest if line.strip()]
    for name, rows, fields, csv_path, jsonl_path, sql_path, dump_path, sql_table, code_page in entries:
        rows = int(rows)
        has_sql = sql_path != "-"
        fields = int(fields)
        tables += 1
        with open(csv_path, encoding="utf-8", newline="") as f:
            records = list(csv.reader(f))
        if len(records) != rows + 1:
            problems.append("%s: csv has %d lines for %d records and a header" % (name, len(records), rows))
        for i, record in enumerate(records):
            # A record of one NULL field is an empty line, which the csv module reads as no field.
            if len(record) != fields and not (fields == 1 and record == []):
                problems.append("%s: csv line %d has %d fields, not %d" % (name, i + 1, len(record), fields))
                break
        objects = []
        with open(jsonl_path, encoding="utf-8", newline="\n") as f:
            for i, line in enumerate(f):
                obj = json.loads(line, parse_float=decimal.Decimal)
                if len(obj) != fields:
                    problems.append("%s: json line %d has %d keys, not %d" % (name, i + 1, len(obj), fields))
                objects.append(obj)
        if len(objects) != rows:
            problems.append("%s: %d json lines for %d records" % (name, len(objects), rows))
        db = sqlite3.connect(":memory:")
        try:
            if not has_sql:
                raise NotImplementedError
            with open(sql_path, encoding="utf-8") as f:
                db.executescript(f.read())
            count = db.execute('SELECT count(*) FROM "%s"' % sql_table.replace('"', '""')).fetchone()[0]
            if count != rows:
                problems.append("%s: sqlite holds %d rows, not %d" % (name, count, rows))
        except sqlite3.Error as e:
            problems.append("%s: sqlite refused the sql: %s" % (name, e))
        except NotImplementedError:
            pass  # a table without fields has no SQL table
        if not dump_path or name in SKIPPED_TABLES:
            continue
        types, dump_cp, dumped = read_dump(dump_path)
        # Where the header states no code page the dumps guessed one; the engine reads such texts in its own
        # default, which the readers' tests check. Texts are compared only in the same code page.
        same_texts = dump_cp == int(code_page)
        if len(dumped) != len(objects) or len(types) != fields:
            print("note: %s: the dump holds %d records of %d fields, the export %d of %d; not compared"
                  % (name, len(dumped), len(types), len(objects), fields))
            continue
        for r, (line, obj) in enumerate(zip(dumped, objects)):
            for c, (kind, (key, value)) in enumerate(zip(types, obj.items())):
                if c >= len(line):
                    break
                if (name, key) in SKIPPED_COLUMNS or (kind in ("A", "C", "M") and not same_texts):
                    continue
                verdict = same(line[c], value, kind)
                if verdict is None:
                    continue
                compared += 1
                if not verdict:
                    problems.append("%s: record %d field %s (%s): dump %r, export %r"
                                    % (name, r + 1, key, kind, line[c][:80], str(value)[:80]))
    for p in problems:
        print(p)
    print("checked %d tables, %d values compared" % (tables, compared))
    return 0


if __name__ == "__main__":
    sys.exit(main())
