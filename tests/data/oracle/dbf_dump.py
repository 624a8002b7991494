"""Prints every record of a dBASE table as python3-dbf reads it, one line per record, the fields joined by '|';
a deleted record starts with '*'. Texts are stripped. Exit status 3 when the dbf module is missing.
Usage: dbf_dump.py TABLE.DBF"""
import sys

try:
    import dbf
except ImportError:
    sys.exit(3)


def text(value):
    if isinstance(value, str):
        return value.strip().replace("\r", "\\r").replace("\n", "\\n")
    if hasattr(value, "isoformat"):
        return value.isoformat()
    return str(value)


table = dbf.Table(sys.argv[1])
table.open()
for record in table:
    line = "|".join(text(v) for v in record)
    print(("*" if dbf.is_deleted(record) else "") + line)
table.close()
