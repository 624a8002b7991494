#!/usr/bin/env bash
# The benchmarks of `make bench`: the Google Benchmark programs (opening and scanning tables) and whole-process
# timings of tabwell-export against the plain C baselines and the write limit of the machine.
#
#   bench/run.sh BUILD_DIR
#
# BUILD_DIR is a build configured with -DTABWELL_BENCH=ON (it holds bench/ and src/tabwell-export). The
# benchmark tables are made with the generators of ../shared/bench in a scratch folder, never in the
# repository.
#
# Environment:
#   BENCH_RECORDS   records of the large tables (default 1000000)
#   BENCH_SCRATCH   scratch folder (default a fresh folder below /tmp, removed at the end unless given)
#   BENCH_RUNS      hyperfine runs per command (default 5)
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)
shared="$repo/../shared/bench"
if [ ! -d "$shared/gen" ] || [ ! -d "$shared/baseline" ]; then
    echo "bench/run.sh: the benchmark generators and baselines are missing: expected them in" >&2
    echo "  $shared (gen/, baseline/, limits/), the shared folder beside the repository" >&2
    exit 1
fi
shared=$(cd "$shared" && pwd)
exe="$build/src/tabwell-export"
for f in "$exe" "$build/bench/bench_open" "$build/bench/bench_scan" "$build/bench/bench_sets" "$build/bench/bench_order"; do
    [ -x "$f" ] || { echo "bench/run.sh: $f is missing; configure $build with -DTABWELL_BENCH=ON and build it" >&2; exit 1; }
done
for tool in cc hyperfine /usr/bin/time /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool is missing (make deps installs it)" >&2; exit 1; }
done
pkg-config --exists pxlib 2>/dev/null || [ -f /usr/include/paradox.h ] || {
    echo "bench/run.sh: pxlib is missing (apt-get install pxlib-dev)" >&2; exit 1; }

records=${BENCH_RECORDS:-1000000}
runs=${BENCH_RUNS:-5}
if [ -n "${BENCH_SCRATCH:-}" ]; then
    scratch=$BENCH_SCRATCH
    mkdir -p "$scratch"
else
    scratch=$(mktemp -d /tmp/tabwell-bench.XXXXXX)
    trap 'rm -rf "$scratch"' EXIT
fi
case "$scratch" in "$repo"/*) echo "bench/run.sh: the scratch folder must lie outside the repository" >&2; exit 1 ;; esac
bin="$scratch/bin" tables="$scratch/tables" out="$scratch/out" json="$scratch/json"
mkdir -p "$bin" "$tables" "$out" "$json"

echo "== building the generators and baselines"
cc -O2 -o "$bin/gen_px" "$shared/gen/gen_px.c" -lpx -lm
cc -O2 -o "$bin/px_dump" "$shared/baseline/px_dump.c" -lpx
cc -O2 -o "$bin/dbf_dump" "$shared/baseline/dbf_dump.c"
cc -O2 -o "$bin/fwrite_limit" "$shared/limits/fwrite_limit.c"
cc -O2 -o "$bin/gen_px_index" "$repo/bench/tools/gen_px_index.c" -lpx

echo "== making the tables ($records records, and 10000 and 100000 for the scaling figures)"
sizes="10000 100000 $records"
for n in $sizes; do
    [ -f "$tables/ORD$n.DB" ] || "$bin/gen_px" "$n" "$tables/ORD$n.DB" >/dev/null
    [ -f "$tables/ORD$n.DBF" ] || /usr/bin/python3 "$shared/gen/gen_dbf.py" "$n" "$tables/ORD$n.DBF" >/dev/null
done
[ -f "$tables/MEM$records.DBF" ] || /usr/bin/python3 "$shared/gen/gen_dbf.py" "$records" "$tables/MEM$records.DBF" --memo >/dev/null
PX="$tables/ORD$records.DB" DBF="$tables/ORD$records.DBF" MEM="$tables/MEM$records.DBF"
half=$((records / 2))
[ -f "$tables/HALF$half.DB" ] || "$bin/gen_px" "$half" "$tables/HALF$half.DB" >/dev/null
# The same tables with secondary indexes on QTY (integer) and NAME (string), each in a folder of its own so
# that the plain figures above read tables without them.
idx="$scratch/indexed" big="$scratch/big" win="$scratch/window"
mkdir -p "$idx" "$big" "$win"
# add_indexes DIR N [NDBF]: ORD.DB of N records and ORD.DBF of NDBF (default N) in DIR, with the index files.
add_indexes() {
    local dir=$1 n=$2 ndbf=${3:-$2}
    [ -f "$dir/ORD.DB" ] || "$bin/gen_px" "$n" "$dir/ORD.DB" >/dev/null
    [ -f "$dir/ORD.DBF" ] || /usr/bin/python3 "$shared/gen/gen_dbf.py" "$ndbf" "$dir/ORD.DBF" >/dev/null
    # The production index is written last, so a folder without it is made again.
    if [ ! -f "$dir/ORD.MDX" ]; then
        rm -f "$dir/ORD.X02" "$dir/ORD.X04"
        "$bin/gen_px_index" "$dir/ORD.X02" NAME A 20 2 && /usr/bin/python3 "$repo/bench/tools/make_bench_indexes.py" paradox "$dir/ORD.X02" 2
        "$bin/gen_px_index" "$dir/ORD.X04" QTY S 2 4 && /usr/bin/python3 "$repo/bench/tools/make_bench_indexes.py" paradox "$dir/ORD.X04" 4
        /usr/bin/python3 "$repo/bench/tools/make_bench_indexes.py" dbase "$dir/ORD.DBF"
    fi
}
add_indexes "$idx" "$records"
[ -f "$win/ORD.DB" ] || ln -sf "$PX" "$win/ORD.DB"

echo "== Google Benchmark"
export TABWELL_BENCH_PX="$PX" TABWELL_BENCH_DBF="$DBF" TABWELL_BENCH_DBF_MEMO="$MEM"
# Medians of repeated runs (the machines are shared and noisy); the scan runs on one core.
pin=""
command -v taskset >/dev/null && pin="taskset -c 0"
"$build/bench/bench_open" --benchmark_min_time=0.5 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
$pin "$build/bench/bench_scan" --benchmark_min_time=1 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
"$build/bench/bench_sets" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
# The search bar over the large Paradox table, offscreen (built when the build has the desktop program).
if [ -x "$build/bench/bench_search" ]; then
    QT_QPA_PLATFORM=offscreen "$build/bench/bench_search" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
# Choosing an index computes its order over every record (goals: integer key < 0.25 s, string key < 0.4 s).
TABWELL_BENCH_PX="$idx/ORD.DB" TABWELL_BENCH_DBF="$idx/ORD.DBF" "$build/bench/bench_order" \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
if [ -x "$build/bench/bench_grid" ]; then
    TABWELL_BENCH_PX_SMALL="$tables/ORD10000.DB" TABWELL_BENCH_DBF_SMALL="$tables/ORD10000.DBF" \
        QT_QPA_PLATFORM=offscreen "$build/bench/bench_grid" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi

# median LABEL COMMAND: times the command with hyperfine and prints its median in seconds.
median() {
    local label=$1 cmd=$2 file="$json/$1.json"
    hyperfine --style none --warmup 1 --runs "$runs" --export-json "$file" -- "$cmd" >/dev/null 2>"$json/$1.err" || {
        echo "bench/run.sh: '$cmd' failed: $(tail -2 "$json/$1.err")" >&2; exit 1; }
    /usr/bin/python3 -c 'import json,sys; print("%.4f" % json.load(open(sys.argv[1]))["results"][0]["median"])' "$file"
}
# peak_kb COMMAND: the peak resident set of the command in KiB.
peak_kb() {
    /usr/bin/time -f %M sh -c "$1" 2>&1 >/dev/null | tail -1
}
ratio() {
    /usr/bin/python3 -c 'import sys; a, b = float(sys.argv[1]), float(sys.argv[2]); print("%.2f" % (a / b if b else float("inf")))' "$1" "$2"
}

echo
echo "== whole-process timings (hyperfine medians of $runs runs, seconds)"
t_px=$(median ours_px "$exe $PX -o $out/ours-px.txt")
t_px_lines=$(median ours_px_lines "$exe $PX --layout lines -o $out/ours-px-lines.txt")
t_pxdump=$(median px_dump "$bin/px_dump -H -s tab $PX $out/pxdump.txt")
t_px_limit=$(median fwrite_px "$bin/fwrite_limit $(stat -L -c %s "$out/ours-px.txt") $out/fwrite.txt")
t_dbf=$(median ours_dbf "$exe $DBF -o $out/ours-dbf.txt")
t_dbf_lines=$(median ours_dbf_lines "$exe $DBF --layout lines -o $out/ours-dbf-lines.txt")
t_mem=$(median ours_mem "$exe $MEM -o $out/ours-mem.txt")
t_dbfdump=$(median dbf_dump "$bin/dbf_dump -H -s tab $DBF $out/dbfdump.txt")
t_dbf_limit=$(median fwrite_dbf "$bin/fwrite_limit $(stat -L -c %s "$out/ours-dbf.txt") $out/fwrite.txt")
t_pgdbf=""
if command -v pgdbf >/dev/null; then
    t_pgdbf=$(median pgdbf "pgdbf $DBF > $out/pgdbf.sql")
fi
# The restricted exports, each paired with the plain one it is measured against.
t_px_test=$(median ours_px_test "$exe $PX --from QTY=-100000 --to QTY=100000 -o $out/ours-px-test.txt")
t_dbf_test=$(median ours_dbf_test "$exe $DBF --from QTY=-100000 --to QTY=100000 -o $out/ours-dbf-test.txt")
t_px_plain_idx=$(median ours_px_plain_idx "$exe $idx/ORD.DB -o $out/ours-px-i.txt")
t_px_idx_int=$(median ours_px_idx_int "$exe $idx/ORD.DB --index QTY -o $out/ours-px-i.txt")
t_px_idx_str=$(median ours_px_idx_str "$exe $idx/ORD.DB --index NAME -o $out/ours-px-i.txt")
t_dbf_plain_idx=$(median ours_dbf_plain_idx "$exe $idx/ORD.DBF -o $out/ours-dbf-i.txt")
t_dbf_idx_int=$(median ours_dbf_idx_int "$exe $idx/ORD.DBF --index QTY -o $out/ours-dbf-i.txt")
t_dbf_idx_str=$(median ours_dbf_idx_str "$exe $idx/ORD.DBF --index NAME -o $out/ours-dbf-i.txt")
t_px_range=$(median ours_px_range "$exe $PX --range-from 1 --range-to $half -o $out/ours-px-r.txt")
t_px_half=$(median ours_px_half "$exe $tables/HALF$half.DB -o $out/ours-px-h.txt")
t_px_2core=$(median ours_px_2core "taskset -c 0,1 $exe $PX -o $out/ours-px.txt")
t_px_limit_2core=$(median fwrite_px_2core "taskset -c 0,1 $bin/fwrite_limit $(stat -L -c %s "$out/ours-px.txt") $out/fwrite.txt")
t_window="" t_window_cli=""
if [ -x "$build/bench/bench_window" ]; then
    # The click's own time in the window against the whole command-line process, paired round by round.
    # Each empties a file of the same size that it wrote before; that file's bytes are written out to the
    # disk first, untimed (bench_window does so before every click), since emptying a file whose bytes are
    # still on their way waits for them.
    wt=() ct=()
    for _ in $(seq "$runs"); do
        wt+=("$(QT_QPA_PLATFORM=offscreen "$build/bench/bench_window" "$win/ORD.DB" "$out/WINDOW.TXT" 1 2>/dev/null | cut -d' ' -f1)")
        [ -f "$out/ours-px-w.txt" ] && sync "$out/ours-px-w.txt"
        ct+=("$(/usr/bin/python3 -c 'import subprocess, sys, time
s = time.perf_counter(); subprocess.run(sys.argv[1:], check=True); print("%.4f" % (time.perf_counter() - s))' \
            "$exe" "$win/ORD.DB" -o "$out/ours-px-w.txt")")
    done
    t_window=$(printf '%s\n' "${wt[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
    t_window_cli=$(printf '%s\n' "${ct[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
    cmp -s "$out/WINDOW.TXT" "$out/ours-px-w.txt" || echo "bench/run.sh: the window wrote other bytes than the command line" >&2
fi
t_px_100k=$(median ours_px_100k "$exe $tables/ORD100000.DB -o $out/ours-px-100k.txt")
t_dbf_100k=$(median ours_dbf_100k "$exe $tables/ORD100000.DBF -o $out/ours-dbf-100k.txt")

# The migration formats over the same fields as Columns (every field).
t_px_csv=$(median ours_px_csv "$exe $PX --format csv -o $out/ours-px.csv")
t_px_jsonl=$(median ours_px_jsonl "$exe $PX --format jsonl -o $out/ours-px.jsonl")
t_dbf_csv=$(median ours_dbf_csv "$exe $DBF --format csv -o $out/ours-dbf.csv")
t_dbf_jsonl=$(median ours_dbf_jsonl "$exe $DBF --format jsonl -o $out/ours-dbf.jsonl")

# Whole folders to SQLite: the large tables alone (a folder holding a link to each), and a folder of 100
# tables of 100 records each.
mkdir -p "$scratch/folder-px" "$scratch/folder-dbf" "$scratch/folder-100"
ln -sf "$PX" "$scratch/folder-px/ORD.DB"
ln -sf "$DBF" "$scratch/folder-dbf/ORD.DBF"
[ -f "$tables/SMALL100.DB" ] || "$bin/gen_px" 100 "$tables/SMALL100.DB" >/dev/null
for i in $(seq -w 1 100); do cp "$tables/SMALL100.DB" "$scratch/folder-100/T$i.DB"; done
t_px_sqlite=$(median ours_px_sqlite "$exe --all $scratch/folder-px --into sqlite:$out/px.sqlite --replace")
t_dbf_sqlite=$(median ours_dbf_sqlite "$exe --all $scratch/folder-dbf --into sqlite:$out/dbf.sqlite --replace")
t_100_sqlite=$(median ours_100_sqlite "$exe --all $scratch/folder-100 --into sqlite:$out/100.sqlite --replace")
dbf_live=$(/usr/bin/python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("select count(*) from ORD").fetchone()[0])' "$out/dbf.sqlite")

printf '  %-44s %8s\n' "tabwell-export Paradox, Columns" "$t_px" \
    "tabwell-export Paradox, Lines" "$t_px_lines" "px_dump -H (C over pxlib)" "$t_pxdump" \
    "fwrite limit, Paradox output size" "$t_px_limit" "tabwell-export dBASE, Columns" "$t_dbf" \
    "tabwell-export dBASE, Lines" "$t_dbf_lines" "tabwell-export dBASE with memos" "$t_mem" \
    "dbf_dump -H (plain C)" "$t_dbfdump" "fwrite limit, dBASE output size" "$t_dbf_limit"
[ -n "$t_pgdbf" ] && printf '  %-44s %8s\n' "pgdbf" "$t_pgdbf"
printf '  %-44s %8s\n' "tabwell-export Paradox, CSV" "$t_px_csv" "tabwell-export Paradox, JSON Lines" "$t_px_jsonl" \
    "tabwell-export dBASE, CSV" "$t_dbf_csv" "tabwell-export dBASE, JSON Lines" "$t_dbf_jsonl" \
    "tabwell-export --all Paradox to SQLite" "$t_px_sqlite" "tabwell-export --all dBASE to SQLite" "$t_dbf_sqlite" \
    "tabwell-export --all 100 tables x 100 to SQLite" "$t_100_sqlite"
printf '  %-44s %8s\n' "Paradox, record test passing every record" "$t_px_test" \
    "dBASE, record test passing every record" "$t_dbf_test" \
    "Paradox with indexes, natural order" "$t_px_plain_idx" "Paradox, index QTY (integer)" "$t_px_idx_int" \
    "Paradox, index NAME (string)" "$t_px_idx_str" "dBASE with indexes, natural order" "$t_dbf_plain_idx" \
    "dBASE, index QTY" "$t_dbf_idx_int" "dBASE, index NAME" "$t_dbf_idx_str" \
    "Paradox, key range of half the records" "$t_px_range" "Paradox, a table of those records" "$t_px_half" \
    "Paradox on two cores" "$t_px_2core" "fwrite limit on two cores" "$t_px_limit_2core"
[ -n "$t_window" ] && printf '  %-44s %8s\n' "main window, Start Export (click to end)" "$t_window" \
    "command line, the same export" "$t_window_cli"

echo
echo "== peak memory (max RSS, KiB; the mapped table counts where its pages were touched)"
for n in $sizes; do
    for ext in DB DBF; do
        t="$tables/ORD$n.$ext"
        printf '  %-44s %8s   (table %s KiB)\n' "tabwell-export ORD$n.$ext" "$(peak_kb "$exe $t -o $out/rss.txt")" \
            "$(( $(stat -L -c %s "$t") / 1024 ))"
    done
done

echo
echo "== peak memory of the migration formats (max RSS, KiB; the same at 100000 and at $records records)"
for n in 100000 $records; do
    for ext in DB DBF; do
        t="$tables/ORD$n.$ext"
        for format in csv jsonl; do
            printf '  %-44s %8s   (table %s KiB)\n' "tabwell-export ORD$n.$ext --format $format" \
                "$(peak_kb "$exe $t --format $format -o $out/rss.$format")" "$(( $(stat -L -c %s "$t") / 1024 ))"
        done
    done
done

echo
echo "== peak memory of the restricted exports (max RSS, KiB; the goal counts what lies beyond the mapped table)"
# mem_row LABEL TABLE ARGS: the peak and the table's size.
mem_row() {
    local peak table
    peak=$(peak_kb "$exe $2 $3 -o $out/rss.txt")
    table=$(( $(stat -L -c %s "$2") / 1024 ))
    printf '  %-44s %8s   (table %s KiB; %s MB beyond it, goal < 64)\n' "$1" "$peak" "$table" "$(( (peak - table) / 1024 ))"
}
mem_row "Paradox, record test" "$PX" "--from QTY=-100000 --to QTY=100000"
mem_row "Paradox, index QTY" "$idx/ORD.DB" "--index QTY"
mem_row "Paradox, index NAME" "$idx/ORD.DB" "--index NAME"
mem_row "dBASE, index NAME" "$idx/ORD.DBF" "--index NAME"
mem_row "Paradox, key range" "$PX" "--range-from 1 --range-to $half"
bigrecords=${BENCH_BIG_RECORDS:-5000000}
if [ "$bigrecords" -gt 0 ]; then
    # The Paradox generator writes at most 2,000,000 records.
    bigpx=$(( bigrecords < 2000000 ? bigrecords : 2000000 ))
    add_indexes "$big" "$bigpx" "$bigrecords"
    mem_row "Paradox $bigpx, plain" "$big/ORD.DB" ""
    mem_row "Paradox $bigpx, record test" "$big/ORD.DB" "--from QTY=-100000 --to QTY=100000"
    mem_row "Paradox $bigpx, index QTY" "$big/ORD.DB" "--index QTY"
    mem_row "Paradox $bigpx, index NAME" "$big/ORD.DB" "--index NAME"
    mem_row "dBASE $bigrecords, plain" "$big/ORD.DBF" ""
    mem_row "dBASE $bigrecords, record test" "$big/ORD.DBF" "--from QTY=-100000 --to QTY=100000"
    mem_row "dBASE $bigrecords, index QTY" "$big/ORD.DBF" "--index QTY"
    mem_row "dBASE $bigrecords, index NAME" "$big/ORD.DBF" "--index NAME"
fi

echo
echo "== ratios"
printf '  %-58s %6s  (goal <= 1.2)\n' "Paradox: CSV / Columns" "$(ratio "$t_px_csv" "$t_px")"
printf '  %-58s %6s  (goal <= 1.2)\n' "dBASE: CSV / Columns" "$(ratio "$t_dbf_csv" "$t_dbf")"
printf '  %-58s %6s  (goal <= 1.5)\n' "Paradox: JSON Lines / Columns" "$(ratio "$t_px_jsonl" "$t_px")"
printf '  %-58s %6s  (goal <= 1.5)\n' "dBASE: JSON Lines / Columns" "$(ratio "$t_dbf_jsonl" "$t_dbf")"
printf '  %-58s %6s  (goal >= 500000)\n' "Paradox to SQLite: rows a second" "$(/usr/bin/python3 -c "print(int($records / $t_px_sqlite))")"
printf '  %-58s %6s  (goal >= 500000)\n' "dBASE to SQLite: rows a second" "$(/usr/bin/python3 -c "print(int($dbf_live / $t_dbf_sqlite))")"
printf '  %-58s %6s  (goal < 1 s)\n' "100 tables of 100 records to SQLite, seconds" "$t_100_sqlite"
printf '  %-58s %6s  (goal >= 7)\n' "Paradox: px_dump / tabwell-export" "$(ratio "$t_pxdump" "$t_px")"
printf '  %-58s %6s  (goal <= 5)\n' "Paradox: tabwell-export / fwrite limit" "$(ratio "$t_px" "$t_px_limit")"
if [ -n "$t_pgdbf" ]; then
    printf '  %-58s %6s  (goal >= 2)\n' "dBASE: pgdbf / tabwell-export" "$(ratio "$t_pgdbf" "$t_dbf")"
else
    echo "  dBASE: pgdbf / tabwell-export                              (pgdbf not installed: apt-get install pgdbf)"
fi
printf '  %-58s %6s\n' "dBASE: dbf_dump / tabwell-export" "$(ratio "$t_dbfdump" "$t_dbf")"
printf '  %-58s %6s  (goal <= 5)\n' "dBASE: tabwell-export / fwrite limit" "$(ratio "$t_dbf" "$t_dbf_limit")"
printf '  %-58s %6s  (goal <= 1.2)\n' "Paradox: Lines / Columns" "$(ratio "$t_px_lines" "$t_px")"
printf '  %-58s %6s  (goal <= 1.2)\n' "dBASE: Lines / Columns" "$(ratio "$t_dbf_lines" "$t_dbf")"
printf '  %-58s %6s  (goal <= 1.3)\n' "dBASE: with memos / without" "$(ratio "$t_mem" "$t_dbf")"
printf '  %-58s %6s  (goal <= 1.15)\n' "Paradox: record test passing every record / plain" "$(ratio "$t_px_test" "$t_px")"
printf '  %-58s %6s  (goal <= 1.15)\n' "dBASE: record test passing every record / plain" "$(ratio "$t_dbf_test" "$t_dbf")"
printf '  %-58s %6s  (goal <= 1.3)\n' "Paradox: index QTY / plain" "$(ratio "$t_px_idx_int" "$t_px_plain_idx")"
printf '  %-58s %6s  (goal <= 1.3)\n' "Paradox: index NAME / plain" "$(ratio "$t_px_idx_str" "$t_px_plain_idx")"
printf '  %-58s %6s  (goal <= 1.3)\n' "dBASE: index QTY / plain" "$(ratio "$t_dbf_idx_int" "$t_dbf_plain_idx")"
printf '  %-58s %6s  (goal <= 1.3)\n' "dBASE: index NAME / plain" "$(ratio "$t_dbf_idx_str" "$t_dbf_plain_idx")"
printf '  %-58s %6s  (goal <= 1.2)\n' "Paradox: key range of half / plain export of those records" "$(ratio "$t_px_range" "$t_px_half")"
printf '  %-58s %6s  (goal <= 3.5)\n' "Paradox on two cores / fwrite limit on two cores" "$(ratio "$t_px_2core" "$t_px_limit_2core")"
printf '  %-58s %6s  (goal <= 1.8)\n' "Paradox: plain / fwrite limit" "$(ratio "$t_px" "$t_px_limit")"
printf '  %-58s %6s  (goal <= 1.8)\n' "dBASE: plain / fwrite limit" "$(ratio "$t_dbf" "$t_dbf_limit")"
[ -n "$t_window" ] && printf '  %-58s %6s  (goal <= 1.10)\n' "main window / command line" "$(ratio "$t_window" "$t_window_cli")"
per_1m_px=$(/usr/bin/python3 -c "print($t_px / $records)")
per_100k_px=$(/usr/bin/python3 -c "print($t_px_100k / 100000)")
per_1m_dbf=$(/usr/bin/python3 -c "print($t_dbf / $records)")
per_100k_dbf=$(/usr/bin/python3 -c "print($t_dbf_100k / 100000)")
printf '  %-58s %6s  (goal <= 1.2)\n' "Paradox: time per record at $records / at 100000" "$(ratio "$per_1m_px" "$per_100k_px")"
printf '  %-58s %6s  (goal <= 1.2)\n' "dBASE: time per record at $records / at 100000" "$(ratio "$per_1m_dbf" "$per_100k_dbf")"

# List printing: a list of every page ("Alles") to PDF with the desktop program's --print-list, offscreen.
# The generated tables of 10,000 and 100,000 records stand for 10,000 and 100,000 records of the large one
# (the same generator); the peak memory of both shows what grows with the pages.
if [ -x "$build/src/tabwell" ]; then
    gui="$build/src/tabwell"
    export XDG_RUNTIME_DIR="$scratch/runtime"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    echo
    echo "== list printing to PDF (hyperfine medians of $runs runs)"
    t_print_10k=$(median print_10k "$gui --print-list $tables/ORD10000.DB --pdf $out/list10k.pdf --all-pages")
    t_print_100k=$(median print_100k "$gui --print-list $tables/ORD100000.DB --pdf $out/list100k.pdf --all-pages")
    printf '  %-58s %6s\n' "10000 records, records a second" "$(/usr/bin/python3 -c "print(int(10000 / $t_print_10k))")"
    printf '  %-58s %6s\n' "100000 records, records a second" "$(/usr/bin/python3 -c "print(int(100000 / $t_print_100k))")"
    printf '  %-58s %6s\n' "10000 records, peak memory KiB" "$(peak_kb "$gui --print-list $tables/ORD10000.DB --pdf $out/list10k.pdf --all-pages")"
    printf '  %-58s %6s\n' "100000 records, peak memory KiB" "$(peak_kb "$gui --print-list $tables/ORD100000.DB --pdf $out/list100k.pdf --all-pages")"
    printf '  %-58s %6s\n' "PDF of 10000 records, KiB" "$(( $(stat -L -c %s "$out/list10k.pdf") / 1024 ))"
    printf '  %-58s %6s\n' "PDF of 100000 records, KiB" "$(( $(stat -L -c %s "$out/list100k.pdf") / 1024 ))"
fi
