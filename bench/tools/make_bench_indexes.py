#!/usr/bin/python3
"""Gives the benchmark tables secondary indexes, in the files the engine reads them from.

usage: make_bench_indexes.py paradox TABLE.Xnn KEYFIELD     (after gen_px_index wrote TABLE.Xnn)
       make_bench_indexes.py dbase TABLE.DBF                 (writes TABLE.MDX, sets the table's MDX flag)

Paradox: the index table's header gets file type 5 (single-field secondary index), the indexed field at
0x15 and the field-number array (the key field, then the table's primary key field 1) after the names.
dBASE: a production index with the tags QTY (numeric) and NAME (character) over the generated table's
fields; the engine computes the orders from the records, so the tags hold no keys.
"""
import struct
import sys


def after_names(d):
    """Offset just past the field names of a level-4+ Paradox header."""
    n = struct.unpack_from('<h', d, 0x21)[0]
    p = 0x78 + 2 * n + 4 + 4 * n + (261 if d[0x39] >= 12 else 79)
    for _ in range(n):
        p = d.index(b'\0', p) + 1
    return p


def paradox(path, key_field):
    with open(path, 'rb') as f:
        d = bytearray(f.read())
    d[0x04] = 5
    d[0x15] = key_field
    d[0x55] = 0
    p = after_names(d)
    tail = struct.pack('<HH', key_field, 1) + b'ascii\0\0'
    d[p:p + len(tail)] = tail
    with open(path, 'wb') as f:
        f.write(bytes(d))


def dbase(table):
    tags = [("QTY", "QTY", "N"), ("NAME", "NAME", "C")]
    with open(table, 'r+b') as f:
        f.seek(28)
        f.write(b"\x01")
    base = table.rsplit("/", 1)[-1].rsplit(".", 1)[0].upper().encode("ascii")
    header = bytearray(544 + 32 * len(tags))
    header[0] = 2
    header[1:4] = bytes([124, 1, 18])
    header[4:4 + len(base)] = base
    struct.pack_into("<HH", header, 0x14, 2, 1024)
    header[0x18] = 1
    header[0x19] = 48
    header[0x1A] = 32
    struct.pack_into("<H", header, 0x1C, len(tags))
    first_page = 4
    pages = []
    for i, (name, expression, key_type) in enumerate(tags):
        page = first_page + 2 * i
        entry = 544 + 32 * i
        struct.pack_into("<I", header, entry, page)
        header[entry + 4:entry + 4 + len(name)] = name.encode("ascii")
        header[entry + 0x13] = 0x02
        header[entry + 0x14] = ord(key_type)
        tag = bytearray(1024)
        tag[0x09] = ord(key_type)
        struct.pack_into("<H", tag, 0x0C, 12 if key_type == "N" else 20)
        tag[0x18:0x18 + len(expression)] = expression.encode("ascii")
        pages.append(tag)
    struct.pack_into("<I", header, 0x20, first_page + 2 * len(tags))
    data = bytearray(header + b"\x00" * (first_page * 512 - len(header)))
    for tag in pages:
        data += tag
    with open(table.rsplit(".", 1)[0] + ".MDX", 'wb') as f:
        f.write(bytes(data))


if __name__ == "__main__":
    if sys.argv[1] == "paradox":
        paradox(sys.argv[2], int(sys.argv[3]))
    else:
        dbase(sys.argv[2])
