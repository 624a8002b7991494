#!/usr/bin/python3
"""A second, independent writer of the CSV, JSON Lines and SQLite SQL migration formats.

It reads dBASE tables with dbfread (Debian's python3-dbfread) and Paradox tables
from the reference dumps of the corpus (the values there are raw: doubles in
their shortest form, dates, times with milliseconds, BCD with all decimals) or,
where there is no usable dump, through Debian's pxlib (records only: the values
are decoded here), writes what the README's format section says the output must be, runs
tabwell-export over the same table and compares the bytes.

  migration_oracle.py --exporter PATH [--expected DIR --root DIR]
                      [--password-file FILE] [--require N] TABLE|FOLDER...

The code page is the one the exporter reports (--info): the code page choice is
not what is compared here. A table that the oracle cannot read (dbfread cannot
open level-7, dBASE II and some broken headers; Paradox tables need their
reference dump) or that the exporter refuses for a missing memo file is
skipped and said so. Blob cells are compared as the side-file paths, and each
side file with the value (for Paradox: size and SHA-1 of the dump); SQL holds
the blobs inline (read through pxlib where the dump has only the checksum). The
warning count on the exporter's stderr must equal the oracle's. Exit status 0
when every compared output is equal, 1 when one differs or fewer than N tables
were compared, 77 when the corpus or dbfread is absent.
"""

import argparse
import base64
import ctypes
import datetime
import hashlib
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, "/usr/lib/python3/dist-packages")
try:
    import dbfread  # noqa: E402
except ImportError:
    print("skipped: dbfread (Debian's python3-dbfread) is not installed")
    sys.exit(77)
import dbfread.memo  # noqa: E402
from dbfread.field_parser import FieldParser  # noqa: E402
from dbfread.memo import BinaryMemo  # noqa: E402

# --- values -----------------------------------------------------------------
# A value is one of: None (NULL), ("text", str), ("num", str) written bare in
# JSON, ("bool", bool), ("str", str) a date or time, ("blob", bytes) or
# ("blobref", size, sha1) where the oracle only knows the checksum.


class Skip(Exception):
    pass


def double_form(x, warn):
    """The shortest text that reads back as x, positional from 1e-6 to below 1e21."""
    if math.isnan(x) or math.isinf(x):
        warn.append("nan")
        return None
    if x == 0:
        return ("num", "0")
    m = re.fullmatch(r"(-?)(\d+)(?:\.(\d*))?(?:e([+-]?\d+))?", repr(x))
    sign, ip, fp, ex = m.group(1), m.group(2), m.group(3) or "", int(m.group(4) or 0)
    allds = ip + fp
    lead = len(allds) - len(allds.lstrip("0"))
    digits = allds.lstrip("0").rstrip("0")
    point = len(ip) + ex - lead  # value = 0.DIGITS * 10**point
    if 1e-6 <= abs(x) < 1e21:
        if point <= 0:
            s = "0." + "0" * (-point) + digits
        elif point >= len(digits):
            s = digits + "0" * (point - len(digits))
        else:
            s = digits[:point] + "." + digits[point:]
    else:
        e10 = point - 1
        s = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
        s += "e%s%d" % ("+" if e10 >= 0 else "-", abs(e10))
    return ("num", sign + s)


def dbase_number(raw, warn):
    s = raw.decode("latin-1").strip(" \x00")
    if s == "" or s == ".":
        return None
    m = re.fullmatch(r"([+-]?)(\d*)(?:\.(\d*))?([eE][+-]?\d+)?", s)
    if m and (m.group(2) or m.group(3)):
        sign, ip, fp, ex = m.group(1), m.group(2), m.group(3), m.group(4) or ""
        ip = ip.lstrip("0") or "0"
        out = ("-" if sign == "-" else "") + ip
        if fp:
            out += "." + fp
        return ("num", out + ex)
    # Other text as the table reader takes it: commas group thousands beside a
    # point and are the decimal point without one.
    t = s[1:] if s.startswith("+") else s
    t = t.replace(",", "") if "." in t else t.replace(",", ".")
    if re.fullmatch(r"[0-9.eE+-]+", t):
        try:
            v = float(t)
        except ValueError:
            v = None
        if v is not None and math.isfinite(v):
            warn.append("number read as double " + s)
            return double_form(v, warn)
    warn.append("number " + s)
    return None


def logical(b, warn):
    if b in "TtYyJj":
        return ("bool", True)
    if b in "FfNn":
        return ("bool", False)
    if b in "? ":
        return None
    warn.append("logical")
    return None


class Parser(FieldParser):
    """dbfread's parser giving the values above instead of Python objects."""

    def __init__(self, table, memofile=None):
        super().__init__(table, memofile)
        self.warn = []

    def parseC(self, field, data):
        return ("text", self.decode_text(data.rstrip(b" \x00")))

    def parseN(self, field, data):
        return dbase_number(data, self.warn)

    parseF = parseN

    def parseD(self, field, data):
        s = data.decode("latin-1")
        if s.strip(" \x000") == "":
            return None
        try:
            d = datetime.date(int(s[:4]), int(s[4:6]), int(s[6:8]))
        except ValueError:
            self.warn.append("date")
            return None
        return ("str", "%04d-%02d-%02d" % (d.year, d.month, d.day))

    def parseL(self, field, data):
        return logical(data.decode("latin-1"), self.warn)

    def parseI(self, field, data):
        return ("num", str(struct.unpack("<i", data)[0]))

    parse2B = parseI

    def parseY(self, field, data):
        v = struct.unpack("<q", data)[0]
        sign = "-" if v < 0 else ""
        v = abs(v)
        return ("num", "%s%d.%04d" % (sign, v // 10000, v % 10000))

    def parseO(self, field, data):
        # Outside level 7 (which dbfread cannot open) the one writer of O seen
        # stores a big-endian double with the sign bit flipped.
        bits = struct.unpack(">Q", data)[0]
        if bits:
            bits ^= 1 << 63
        return double_form(struct.unpack("<d", struct.pack("<Q", bits))[0], self.warn)

    def parseT(self, field, data):
        if not data.strip(b" \x00"):
            return None
        day, ms = struct.unpack("<ll", data)
        if day == 0:
            return None
        try:
            d = datetime.date.fromordinal(day - 1721425)
        except ValueError:
            self.warn.append("timestamp")
            return None
        return ("str", "%04d-%02d-%02d %s" % (d.year, d.month, d.day, clock(ms)))

    parse40 = parseT

    def _memo(self, data, binary):
        memo = self.get_memo(self._parse_memo_index(data))
        if not memo:  # no block, or a block of length 0
            return None
        if binary or isinstance(memo, BinaryMemo):
            return ("blob", bytes(memo))
        return ("text", self.decode_text(bytes(memo)))

    def parseM(self, field, data):
        return self._memo(data, False)

    def parseB(self, field, data):
        if self.dbversion in (0x30, 0x31, 0x32):
            return double_form(struct.unpack("<d", data)[0], self.warn)
        return self._memo(data, True)

    def parseG(self, field, data):
        return self._memo(data, True)

    parseP = parseG


def clock(ms):
    h, rest = divmod(ms, 3600000)
    m, rest = divmod(rest, 60000)
    s, ms = divmod(rest, 1000)
    out = "%02d:%02d:%02d" % (h, m, s)
    if ms:
        out += ".%03d" % ms
    return out


class DbtFile:
    """A .dbt memo file. dBASE III memos run to the first 0x1A in blocks of 512
    bytes; dBASE IV blocks (size in the header's bytes 20-21) start with
    FF FF 08 00 and a 32-bit length that counts these 8 bytes. (dbfread reads
    dBASE IV memos 8 bytes too long and with a fixed block size.)"""

    def __init__(self, filename, dbase3):
        with open(filename, "rb") as f:
            self.data = f.read()
        self.dbase3 = dbase3
        self.block = 512
        if not dbase3 and len(self.data) >= 22:
            self.block = struct.unpack("<H", self.data[20:22])[0] or 512

    def __enter__(self):
        return self

    def __exit__(self, *args):
        return False

    def __getitem__(self, index):
        if index <= 0:
            return None
        off = index * self.block
        p = self.data[off:]
        if not self.dbase3 and p[:4] == b"\xff\xff\x08\x00":
            n = struct.unpack("<I", p[4:8])[0]
            return p[8:n]
        end = p.find(b"\x1a")
        return p if end < 0 else p[:end]


def read_dbase(path, codepage):
    """The live records of the slots the header counts (as far as the file holds them).

    A slot whose flag byte is "*" is deleted; any other flag byte is a live record
    (dbfread itself keeps only those flagged with a blank)."""
    table = dbfread.DBF(path, encoding=codec(codepage), parserclass=Parser, load=False,
                        char_decode_errors="replace", ignore_missing_memofile=True)
    fields = list(table.fields)
    if 1 + sum(f.length for f in fields) != table.header.recordlen:
        # some writers put a high length byte into the decimals of a character
        # field; the record length tells whether it counts
        for f in fields:
            if f.type == "C":
                f.length &= 0xFF
    # Visual FoxPro: the hidden _NullFlags field holds a bit for each field
    # flagged nullable (descriptor byte 18, bit 1), in field order.
    flags = next((i for i, f in enumerate(fields) if f.type == "0"), None)
    nullbit = {}
    for i, f in enumerate(fields):
        if f.type != "0" and f.reserved1 & 0x02:
            nullbit[i] = len(nullbit)
    shown = [i for i, f in enumerate(fields) if f.type != "0"]
    names = [fields[i].name for i in shown]
    rows = []
    memofile = table._open_memofile()
    if isinstance(memofile, (dbfread.memo.DB3MemoFile, dbfread.memo.DB4MemoFile)):
        memofile = DbtFile(memofile.filename, table.header.dbversion == 0x83)
    with open(path, "rb") as fh, memofile:
        parser = Parser(table, memofile)
        fh.seek(table.header.headerlen)
        for _ in range(table.header.numrecords):
            rec = fh.read(table.header.recordlen)
            if len(rec) < table.header.recordlen:
                break
            if rec[0:1] == b"*":
                continue
            values, pos = [], 1
            for f in fields:
                values.append(rec[pos:pos + f.length])
                pos += f.length
            bits = int.from_bytes(values[flags], "little") if flags is not None else 0
            rows.append([None if i in nullbit and bits >> nullbit[i] & 1
                         else parser.parse(fields[i], values[i]) for i in shown])
    version = table.header.dbversion
    types = [dbase_sql_type(fields[i].type, fields[i].length, fields[i].decimal_count, version)
             for i in shown]
    return names, [i + 1 for i in shown], rows, parser.warn, (types, [])


def codec(cp):
    if cp == 65001:
        return "utf-8"
    return "cp%d" % cp


# --- Paradox from the reference dumps ----------------------------------------

UNESC = {"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}


def unescape(s):
    out = []
    raw = bytearray()
    i = 0
    while i < len(s):
        c = s[i]
        if c == "\\" and i + 1 < len(s):
            n = s[i + 1]
            if n == "x":
                out.append(chr(int(s[i + 2:i + 4], 16)))
                i += 4
                continue
            out.append(UNESC.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def read_paradox_dump(dump):
    fields = []
    rows = []
    meta = {}
    in_records = False
    with open(dump, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#F "):
                parts = line[3:].split("\t")
                dec = 0
                for p in parts[4:]:
                    if p.startswith("decimals="):
                        dec = int(p[9:])
                fields.append((parts[1], parts[2].split(" ")[0], dec))
            elif line.startswith("# --- records"):
                in_records = True
            elif line.startswith("# text converted from: "):
                meta["codepage"] = line.split(": ", 1)[1]
            elif line.startswith("# raw header: "):
                meta["key"] = int(re.search(r"primaryKeyFields=(\d+)", line).group(1))
            elif line.startswith("# pxlib header: "):
                meta["encrypted"] = not re.search(r"encryption=0x0+ ", line)
            elif line.startswith("#"):
                continue
            elif in_records:
                cells = line.split("\t")
                if len(cells) != len(fields):
                    raise Skip("dump line with %d cells" % len(cells))
                rows.append(cells)
    return fields, rows, meta


def paradox_value(kind, dec, cell, warn):
    if cell == "\\N":
        return None
    if cell.startswith("<date") or cell.startswith("<time"):
        warn.append("invalid")
        return None
    if cell.startswith("<blob error") or cell.startswith("<bcd") or cell.startswith("<invalid"):
        raise Skip("dump value " + cell[:40])
    m = re.fullmatch(r"<blob (\d+) bytes sha1=([0-9a-f]+)>", cell)
    if m:
        return ("blobref", int(m.group(1)), m.group(2))
    if kind in ("A", "M"):
        return ("text", unescape(cell))
    if kind in ("N", "$"):
        return double_form(float(cell), warn)
    if kind in ("S", "I", "+"):
        return ("num", cell)
    if kind == "#":
        sign = "-" if cell.startswith("-") else ""
        ip, _, fp = cell.lstrip("-").partition(".")
        ip = ip.lstrip("0") or "0"
        return ("num", sign + ip + ("." + fp if fp else ""))
    if kind == "L":
        return ("bool", cell == "true")
    if kind == "D":
        return ("str", cell)
    if kind in ("T", "@"):
        head, _, ms = cell.rpartition(".")
        return ("str", head + ("." + ms if ms != "000" else ""))
    if kind == "Y":
        return ("blob", bytes.fromhex(cell))
    raise Skip("field kind " + kind)


def read_paradox(dump, codepage):
    fields, cells, meta = read_paradox_dump(dump)
    cp = meta.get("codepage", "")
    if cp.startswith("CP") and int(cp[2:]) != codepage:
        raise Skip("the dump decodes %s, the program code page %d" % (cp, codepage))
    if not cp.startswith("CP") and cp != "(none)":
        raise Skip("the dump decodes " + cp)
    warn = []
    rows = [[paradox_value(k, d, c, warn) for (n, k, d), c in zip(fields, row)] for row in cells]
    types = [PARADOX_SQL.get(f[1], "BLOB") for f in fields]
    schema = (types, list(range(meta.get("key", 0))))
    return [f[0] for f in fields], list(range(1, len(fields) + 1)), rows, warn, meta, schema


# --- dBASE tables dbfread cannot open, from their reference dumps ------------

def read_dbase_dump(dump):
    fields, rows, section, warn, version = [], [], None, [], 0
    with open(dump, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#F "):
                p = line[3:].split("\t")
                fields.append((p[1], p[2], int(p[3]), int(p[4])))
            elif line.startswith("# raw header: "):
                version = int(re.search(r"version=0x([0-9a-fA-F]+)", line).group(1), 16)
            elif line.startswith("# --- "):
                section = line[6:]
                if section.startswith("end"):
                    section = None
                elif section != "records ---":
                    raise Skip("the dump lists records apart from the live ones")
            elif not line.startswith("#") and section:
                cells = line.split("\t")
                if len(cells) != len(fields):
                    raise Skip("dump line with %d cells" % len(cells))
                rows.append([dump_dbase_value(f[1], c, warn) for f, c in zip(fields, cells)])
    types = [dbase_sql_type(t, ln, dc, version) for n, t, ln, dc in fields]
    return [f[0] for f in fields], list(range(1, len(fields) + 1)), rows, warn, (types, [])


def dump_dbase_value(t, cell, warn):
    m = re.fullmatch(r"<invalid (\w) raw=([0-9a-f]*): (.*)>", cell)
    if m:
        if m.group(1) in "NF":
            return dbase_number(bytes.fromhex(m.group(2)), warn)
        raise Skip("dump value " + cell[:60])
    if cell == "\\N":
        return None
    if t == "C":
        return ("text", unescape(cell))
    if t in "NF":
        return dbase_number(cell.encode("latin-1"), warn)
    if t in "I+":
        return ("num", cell)
    raise Skip("dump field type " + t)


# --- Paradox tables through pxlib (fixtures without a reference dump) ---------
# pxlib gives the records in the order of the block chain, decrypted; the
# values are decoded here from the record bytes, the blobs read by pxlib.

class PxField(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("type", ctypes.c_char),
                ("len", ctypes.c_int), ("dc", ctypes.c_int)]


def pxlib():
    lib = ctypes.CDLL("libpx.so.0")
    lib.PX_new.restype = ctypes.c_void_p
    lib.PX_open_file.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    lib.PX_get_fields.restype = ctypes.POINTER(PxField)
    lib.PX_get_fields.argtypes = [ctypes.c_void_p]
    lib.PX_get_num_fields.argtypes = [ctypes.c_void_p]
    lib.PX_get_num_records.argtypes = [ctypes.c_void_p]
    lib.PX_get_record.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p]
    lib.PX_get_record.restype = ctypes.c_void_p
    lib.PX_set_blob_file.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    for f in ("PX_get_data_blob", "PX_get_data_graphic"):
        getattr(lib, f).argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(ctypes.c_void_p)]
    lib.PX_close.argtypes = [ctypes.c_void_p]
    lib.PX_delete.argtypes = [ctypes.c_void_p]
    return lib


def px_int(b):
    v = int.from_bytes(b, "big") ^ (1 << (8 * len(b) - 1))
    return v - (1 << 8 * len(b)) if v >> (8 * len(b) - 1) else v


def px_double(b):
    bits = int.from_bytes(b, "big")
    bits = bits & ~(1 << 63) if bits >> 63 else ~bits & 0xFFFFFFFFFFFFFFFF
    return struct.unpack(">d", bits.to_bytes(8, "big"))[0]


def px_day(n, warn):
    try:
        return datetime.date.fromordinal(n)
    except (ValueError, OverflowError):
        warn.append("date")
        return None


def read_paradox_pxlib(path, codepage, tmp):
    lib = pxlib()
    doc = lib.PX_new()
    if lib.PX_open_file(doc, path.encode()) < 0:
        raise Skip("pxlib cannot open it")
    n = lib.PX_get_num_fields(doc)
    pf = lib.PX_get_fields(doc)
    fields = [(pf[i].name.decode(codec(codepage)), pf[i].type[0], pf[i].len) for i in range(n)]
    base = os.path.splitext(path)[0]
    mb = next((base + e for e in (".mb", ".MB") if os.path.exists(base + e)), None)
    if mb:
        # pxlib 0.6.8 overruns a buffer on opening an .MB that ends where it does;
        # one byte more avoids it
        copy = os.path.join(tmp, "blobs.mb")
        with open(mb, "rb") as a, open(copy, "wb") as b:
            b.write(a.read() + b"\0")
        lib.PX_set_blob_file(doc, copy.encode())
    size = sum(f[2] for f in fields)
    buf = ctypes.create_string_buffer(size)
    warn, rows = [], []
    for r in range(lib.PX_get_num_records(doc)):
        if not lib.PX_get_record(doc, r, buf):
            raise Skip("pxlib cannot read record %d" % (r + 1))
        rec, pos, row = buf.raw, 0, []
        for name, t, ln in fields:
            b = rec[pos:pos + ln]
            pos += ln
            row.append(None if not any(b) else px_value(lib, doc, t, b, codepage, warn))
        rows.append(row)
    lib.PX_close(doc)
    lib.PX_delete(doc)
    with open(path, "rb") as f:
        head = f.read(0x25)
    types = [PARADOX_SQL.get(PX_LETTER.get(f[1], "?"), "BLOB") for f in fields]
    key = list(range(struct.unpack("<h", head[0x23:0x25])[0]))
    return [f[0] for f in fields], list(range(1, n + 1)), rows, warn, (types, key)


def px_value(lib, doc, t, b, codepage, warn):
    if t == 0x01:
        return ("text", b.split(b"\0", 1)[0].decode(codec(codepage), errors="replace"))
    if t in (0x03, 0x04, 0x16):
        return ("num", str(px_int(b)))
    if t in (0x05, 0x06):
        return double_form(px_double(b), warn)
    if t == 0x02:
        d = px_day(px_int(b), warn)
        return d and ("str", d.isoformat().rjust(10, "0"))
    if t == 0x14:
        ms = px_int(b)
        if not 0 <= ms < 86400000:
            warn.append("time")
            return None
        return ("str", clock(ms))
    if t == 0x15:
        v = px_double(b)
        total = int(math.floor(abs(v) + 0.5)) * (1 if v >= 0 else -1)
        day, ms = divmod(total, 86400000)
        d = px_day(day, warn)
        return d and ("str", "%04d-%02d-%02d %s" % (d.year, d.month, d.day, clock(ms)))
    if t == 0x09:
        return ("bool", b[0] == 0x81) if b[0] in (0x80, 0x81) else (warn.append("logical") or None)
    if t == 0x17:
        scale = b[0] & 0x3F
        nib = "".join("%02x" % x for x in b[1:17])
        if b[0] & 0x80 == 0:
            nib = "".join("%x" % (int(c, 16) ^ 0xF) for c in nib)
        if not nib.isdigit():
            raise Skip("BCD with nibbles above 9")
        ip, fp = nib[:32 - scale].lstrip("0") or "0", nib[32 - scale:]
        return ("num", ("" if b[0] & 0x80 else "-") + ip + ("." + fp if fp else ""))
    if t == 0x18:
        return ("blob", b)
    if t in (0x0C, 0x0D, 0x0E, 0x0F, 0x10):
        mod, bsize, val = ctypes.c_int(), ctypes.c_int(), ctypes.c_void_p()
        # (PX_get_data_graphic cuts the length by the graphic's 8-byte prefix but
        # not the start; the blob reader gives the whole stored value)
        if lib.PX_get_data_blob(doc, b, len(b), ctypes.byref(mod), ctypes.byref(bsize),
                                ctypes.byref(val)) <= 0 or not val.value:
            return None
        data = ctypes.string_at(val.value, bsize.value)
        if t == 0x0C:
            return ("text", data.decode(codec(codepage), errors="replace"))
        if t == 0x10:  # the picture, without the 8 bytes before it
            data = data[8:]
        return ("blob", data)
    raise Skip("field type 0x%02x" % t)


# --- writers ------------------------------------------------------------------

def unique_names(names):
    seen = set()
    out = []
    for n in names:
        cand, i = n, 1
        while cand.lower() in seen:
            i += 1
            cand = "%s_%d" % (n, i)
        seen.add(cand.lower())
        out.append(cand)
    return out


def blob_cell(value, fieldno, recno, outname, blobs):
    rel = "%s.blobs/%d-%d.bin" % (outname, fieldno, recno)
    blobs[rel] = value
    return rel


def csv_quote(s, sep):
    if s == "" or sep in s or '"' in s or "\r" in s or "\n" in s:
        return '"' + s.replace('"', '""') + '"'
    return s


def csv_cell(v, fieldno, recno, outname, blobs):
    if v is None:
        return None
    kind = v[0]
    if kind in ("blob", "blobref"):
        return blob_cell(v, fieldno, recno, outname, blobs)
    if kind == "bool":
        return "true" if v[1] else "false"
    return v[1]


def write_csv(names, fieldnos, rows, outname, blobs):
    lines = [",".join(csv_quote(n, ",") for n in unique_names(names))]
    for recno, row in enumerate(rows, 1):
        cells = []
        for fno, v in zip(fieldnos, row):
            c = csv_cell(v, fno, recno, outname, blobs)
            cells.append("" if c is None else csv_quote(c, ","))
        lines.append(",".join(cells))
    return "".join(l + "\r\n" for l in lines).encode("utf-8")


def json_string(s):
    out = ['"']
    for ch in s:
        o = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\b":
            out.append("\\b")
        elif ch == "\f":
            out.append("\\f")
        elif o < 0x20:
            out.append("\\u%04x" % o)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def write_jsonl(names, fieldnos, rows, outname, blobs):
    keys = [json_string(n) for n in unique_names(names)]
    out = []
    for recno, row in enumerate(rows, 1):
        parts = []
        for key, fno, v in zip(keys, fieldnos, row):
            if v is None:
                j = "null"
            elif v[0] == "num":
                j = v[1]
            elif v[0] == "bool":
                j = "true" if v[1] else "false"
            elif v[0] in ("blob", "blobref"):
                j = json_string(blob_cell(v, fno, recno, outname, blobs))
            else:
                j = json_string(v[1])
            parts.append(key + ":" + j)
        out.append("{" + ",".join(parts) + "}\n")
    return "".join(out).encode("utf-8")


def sql_string(s, warn):
    if "\0" in s:
        warn.extend(["nul"] * s.count("\0"))
        s = s.replace("\0", "")
    return "'" + s.replace("'", "''") + "'"


def sql_ident(s):
    return '"' + s.replace('"', '""') + '"'


def write_sqlite(table, names, types, key, rows, warn):
    """SQLite statements: the layout tabwell-export writes, as the README gives it."""
    idents = [sql_ident(n) for n in unique_names(names)]
    out = ["BEGIN;\n", "CREATE TABLE %s (\n" % sql_ident(table)]
    cols = ["  %s %s" % (i, t) for i, t in zip(idents, types)]
    if key:
        cols.append("  PRIMARY KEY (%s)" % ",".join(idents[k] for k in key))
    out.append(",\n".join(cols) + "\n);\n")
    for start in range(0, len(rows), 500):
        out.append("INSERT INTO %s (%s) VALUES\n" % (sql_ident(table), ",".join(idents)))
        lines = []
        for row in rows[start:start + 500]:
            cells = []
            for v in row:
                if v is None:
                    cells.append("NULL")
                elif v[0] == "num":
                    cells.append(v[1])
                elif v[0] == "bool":
                    cells.append("1" if v[1] else "0")
                elif v[0] == "blob":
                    cells.append("X'" + v[1].hex() + "'")
                elif v[0] == "blobref":
                    raise Skip("a blob known only by its checksum")
                else:
                    cells.append(sql_string(v[1], warn))
            lines.append("(" + ",".join(cells) + ")")
        out.append(",\n".join(lines) + ";\n")
    out.append("COMMIT;\n")
    return "".join(out).encode("utf-8")


DBASE_SQL = {"C": "TEXT", "V": "TEXT", "M": "TEXT", "I": "INTEGER", "+": "INTEGER", "O": "REAL",
             "Y": "NUMERIC(19,4)", "L": "INTEGER", "D": "TEXT", "T": "TEXT", "@": "TEXT"}
PARADOX_SQL = {"A": "TEXT", "M": "TEXT", "N": "REAL", "$": "REAL", "S": "INTEGER", "I": "INTEGER",
               "+": "INTEGER", "#": "NUMERIC", "L": "INTEGER", "D": "TEXT", "T": "TEXT", "@": "TEXT"}
PX_LETTER = {0x01: "A", 0x02: "D", 0x03: "S", 0x04: "I", 0x05: "$", 0x06: "N", 0x09: "L", 0x0C: "M",
             0x14: "T", 0x15: "@", 0x16: "+", 0x17: "#"}


def dbase_sql_type(t, length, decimals, version):
    if t in "NF":
        return "NUMERIC(%d,%d)" % (length, decimals)
    if t == "B" and version in (0x30, 0x31, 0x32):
        return "REAL"
    return DBASE_SQL.get(t, "BLOB")


# --- comparing ----------------------------------------------------------------

def first_difference(a, b):
    n = min(len(a), len(b))
    i = next((k for k in range(n) if a[k] != b[k]), n)
    line = a[:i].count(b"\n") + 1
    return i, line


def context(data, i):
    start = data.rfind(b"\n", 0, i) + 1
    end = data.find(b"\n", i)
    end = len(data) if end < 0 else end
    return data[start:min(end, start + 300)]


def code_page_of(exporter, table, extra):
    r = subprocess.run([exporter, "--info", table] + extra, capture_output=True)
    m = re.search(rb"^Code page:\s+(\d+)", r.stdout, re.M)
    return int(m.group(1)) if m else 1252


def warning_count(stderr):
    """The sum of the counts on the exporter's warnings line."""
    m = re.search(r"warnings: (.*)", stderr)
    if not m:
        return 0
    return sum(int(n) for n in re.findall(r"(?:^|, )(\d+) ", m.group(1)))


def compare_table(args, table, report):
    rel = os.path.relpath(table, args.root) if args.root else os.path.basename(table)
    warn = []
    # The password goes to every table: one without protection ignores it.
    extra = ["--password-file", args.password_file] if args.password_file else []
    cp = code_page_of(args.exporter, table, extra)
    if table.lower().endswith(".dbf"):
        try:
            names, fieldnos, rows, warn, schema = read_dbase(table, cp)
            kind = "dbase"
        except Exception as e:  # dbfread cannot take every file
            dump = os.path.join(args.expected, rel + ".txt") if args.expected else None
            if not dump or not os.path.exists(dump):
                report.append("skip %s: dbfread: %s" % (rel, str(e)[:100]))
                return None
            try:
                names, fieldnos, rows, warn, schema = read_dbase_dump(dump)
            except Skip as s:
                report.append("skip %s: dbfread: %s; dump: %s" % (rel, str(e)[:100], s))
                return None
            kind = "dbase, dump: dbfread cannot open it"
    else:
        dump = os.path.join(args.expected, rel + ".txt") if args.expected else None
        meta = {}
        why = "no reference dump"
        try:
            if dump and os.path.exists(dump):
                try:
                    names, fieldnos, rows, warn, meta, schema = read_paradox(dump, cp)
                    why = None
                except Skip as e:
                    why = str(e)
            if why:
                # the dump cannot serve: pxlib reads the table itself
                with tempfile.TemporaryDirectory() as tmp:
                    names, fieldnos, rows, warn, schema = read_paradox_pxlib(table, cp, tmp)
                kind = "paradox, pxlib: " + why
        except Skip as e:
            report.append("skip %s: %s; pxlib: %s" % (rel, why, e))
            return None
        if meta.get("encrypted") and not args.password_file:
            report.append("skip %s: protected, no --password-file" % rel)
            return None
        if not why:
            kind = "paradox"
    ok = True
    nvalues = len(rows) * len(names)
    with tempfile.TemporaryDirectory() as tmp:
        sqlname = os.path.splitext(os.path.basename(table))[0]
        for fmt in ("csv", "jsonl", "sql"):
            outname = "out." + fmt
            blobs = {}
            fmtwarn = warn
            if fmt == "csv":
                want = write_csv(names, fieldnos, rows, outname, blobs)
            elif fmt == "jsonl":
                want = write_jsonl(names, fieldnos, rows, outname, blobs)
            else:
                fmtwarn = list(warn)
                if not names:  # an SQL table needs a column: the exporter refuses
                    r = subprocess.run([args.exporter, table, "-o", os.path.join(tmp, outname),
                                        "--format", fmt] + extra, capture_output=True)
                    if r.returncode == 0:
                        report.append("DIFF %s sql: written for a table without fields" % rel)
                        ok = False
                    continue
                try:
                    want = write_sqlite(sqlname, names, schema[0], schema[1], rows, fmtwarn)
                except Skip:
                    # the dump knows a blob by its checksum only: pxlib reads the values
                    with tempfile.TemporaryDirectory() as pxtmp:
                        pxrows = read_paradox_pxlib(table, cp, pxtmp)[2]
                    fmtwarn = list(warn)
                    want = write_sqlite(sqlname, names, schema[0], schema[1], pxrows, fmtwarn)
            out = os.path.join(tmp, outname)
            r = subprocess.run([args.exporter, table, "-o", out, "--format", fmt] + extra,
                               capture_output=True)
            if r.returncode != 0:
                if memo_file_missing(table):
                    report.append("skip %s: the memo file is missing and the exporter refuses: %s"
                                  % (rel, r.stderr.decode(errors="replace").strip()[:120]))
                    return None
                report.append("DIFF %s %s: exporter failed: %s" % (rel, fmt, r.stderr.decode()[:200]))
                ok = False
                continue
            with open(out, "rb") as f:
                got = f.read()
            if got != want:
                i, line = first_difference(got, want)
                report.append("DIFF %s %s line %d:\n  ours:   %r\n  oracle: %r"
                              % (rel, fmt, line, context(got, i), context(want, i)))
                ok = False
            counted = warning_count(r.stderr.decode(errors="replace"))
            if counted != len(fmtwarn):
                report.append("DIFF %s %s: %d warnings counted, the oracle has %d: %s"
                              % (rel, fmt, counted, len(fmtwarn), "; ".join(fmtwarn[:5])))
                ok = False
            for relpath, v in blobs.items():
                p = os.path.join(tmp, relpath)
                if not os.path.exists(p):
                    report.append("DIFF %s %s: no blob file %s" % (rel, fmt, relpath))
                    ok = False
                    continue
                with open(p, "rb") as f:
                    data = f.read()
                if v[0] == "blob":
                    same = data == v[1]
                else:  # the dump knows size and sha1 (graphics without 8 leading bytes)
                    same = any(len(d) == v[1] and hashlib.sha1(d).hexdigest() == v[2]
                               for d in (data, data[8:]))
                if not same:
                    report.append("DIFF %s %s: blob %s differs" % (rel, fmt, relpath))
                    ok = False
            if blobs:
                r = subprocess.run(["sha256sum", "--quiet", "-c", "SHA256SUMS"],
                                   cwd=os.path.join(tmp, outname + ".blobs"), capture_output=True)
                if r.returncode != 0:
                    report.append("DIFF %s %s: sha256sum -c fails" % (rel, fmt))
                    ok = False
            shutil.rmtree(os.path.join(tmp, outname + ".blobs"), ignore_errors=True)
    report.append("%s %s (%s): %d records, %d values" % ("ok  " if ok else "FAIL", rel, kind,
                                                           len(rows), nvalues))
    return ok, nvalues


def memo_file_missing(table):
    """True for a table with memo fields whose memo file is not there."""
    base = os.path.splitext(table)[0]
    if not table.lower().endswith(".dbf"):
        return not any(os.path.exists(base + e) for e in (".mb", ".MB", ".Mb", ".mB"))
    try:
        t = dbfread.DBF(table, load=False, ignore_missing_memofile=True)
    except Exception:
        return False
    return any(f.type in "MBGP" for f in t.fields) and t.memofilename is None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exporter", required=True)
    ap.add_argument("--expected", help="folder of the reference dumps (for Paradox tables)")
    ap.add_argument("--root", help="folder the dumps' paths are relative to")
    ap.add_argument("--password-file", help="password of the protected Paradox tables")
    ap.add_argument("--require", type=int, default=1,
                    help="fail unless at least this many tables were compared")
    ap.add_argument("tables", nargs="+")
    args = ap.parse_args()
    if args.root and not os.path.isdir(args.root):
        print("skipped: no corpus at " + args.root)
        return 77
    report = []
    tables = []
    for t in args.tables:
        if os.path.isdir(t):
            for d, _, files in os.walk(t):
                tables += [os.path.join(d, f) for f in files
                           if f.lower().endswith((".db", ".dbf"))]
        else:
            tables.append(t)
    ntables = nvalues = 0
    failed = False
    for t in sorted(tables):
        try:
            res = compare_table(args, t, report)
        except Exception as e:
            report.append("FAIL %s: the oracle failed: %r" % (t, e))
            failed = True
            continue
        if res is None:
            continue
        ntables += 1
        nvalues += res[1]
        failed |= not res[0]
    print("\n".join(report))
    print("compared %d tables, %d values" % (ntables, nvalues))
    if ntables < args.require:
        print("fewer tables compared than required (%d)" % args.require)
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
