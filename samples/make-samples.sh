#!/bin/sh
# Fills this folder with copies of small fixture tables, so `make run` opens on tables at once. The tables
# are the ones the fixture writers of tests/fixtures made (pxlib for Paradox, python3-dbf for dBASE); run
# `make fixtures` first to write those anew.
set -e
here=$(cd "$(dirname "$0")" && pwd)
fixtures="$here/../tests/fixtures"

copy() {
    cp "$fixtures/$1" "$here/$(basename "$1")"
}

# Paradox: every field type with its blob file, a code page 850 table, a keyed table with two indexes.
copy paradox/types.db
copy paradox/types.mb
copy paradox/cp850.db
copy paradox/cp850.mb
copy paradox/keyed.db
copy paradox/keyed.X02
copy paradox/keyed.XG0
# dBASE: III with memos, IV with a production index, FoxPro in code page 850.
copy dbase/db3memo.dbf
copy dbase/db3memo.dbt
copy dbase/db4blk.dbf
copy dbase/db4blk.dbt
copy dbase/db4blk.mdx
copy dbase/fox850.dbf
copy dbase/fox850.fpt
