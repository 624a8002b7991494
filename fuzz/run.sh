#!/bin/sh
# A time-boxed fuzzing pass: every libFuzzer target of the build folder $1 runs for $2 seconds (default 60)
# over a scratch copy of its seed corpus, with fuzz/<target>.dict as its dictionary where there is one. Inputs
# that crash land in fuzz/crashes/<target>/ to be kept as tests.
set -e
build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
root=$(cd "$(dirname "$0")" && pwd)
work="$root/work"
mkdir -p "$work"
status=0
for exe in "$build"/fuzz/fuzz_*; do
    [ -x "$exe" ] || continue
    name=$(basename "$exe")
    mkdir -p "$work/$name" "$root/crashes/$name"
    [ -d "$root/corpus/$name" ] && cp -n "$root/corpus/$name"/* "$work/$name"/ 2>/dev/null || true
    dict=""
    [ -f "$root/$name.dict" ] && dict="-dict=$root/$name.dict"
    echo "== $name for ${seconds}s"
    # shellcheck disable=SC2086
    if ! "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 $dict \
            -artifact_prefix="$root/crashes/$name/" "$work/$name"; then
        echo "$name found a crash: see fuzz/crashes/$name/ and keep it as a test"
        status=1
    fi
done
exit $status
