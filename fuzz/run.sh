#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for
# SECONDS, starting from the corpus kept in the tree (fuzz/corpus/<target>/).
# New inputs go to build-fuzz/corpus/<target>/, findings (crash, leak,
# time-out, broken property) to build-fuzz/findings/<target>/. Exits 1 when
# any target found something.
#   fuzz/run.sh [SECONDS] [TARGET...]
# FUZZ_PARALLEL=N runs N targets at a time (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
SECONDS_EACH=${1:-60}
shift || true
OUT=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
JOBS=$(nproc 2>/dev/null || echo 2)

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$OUT" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVEN_FUZZ=ON -DORVEN_TESTS=OFF >/dev/null
cmake --build "$OUT" -j "$JOBS" --target fuzz-targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for d in "$ROOT"/fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

run_one() {  # run_one TARGET: one line of results; exit status 1 on a finding
    local t=$1 log="$OUT/logs/$1.log"
    mkdir -p "$OUT/corpus/$t" "$OUT/findings/$t" "$OUT/logs"
    local dict=()
    [ -f "$ROOT/fuzz/dict/$t.dict" ] && dict=(-dict="$ROOT/fuzz/dict/$t.dict")
    local status=0
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    QT_QPA_PLATFORM=offscreen \
        "$OUT/bin/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=25 -rss_limit_mb=2048 \
        -max_len=8192 -print_final_stats=1 "${dict[@]}" \
        -artifact_prefix="$OUT/findings/$t/" "$OUT/corpus/$t" "$ROOT/fuzz/corpus/$t" >"$log" 2>&1 || status=$?
    local execs speed cov ft
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    if [ "$status" -ne 0 ]; then
        printf '%-14s FINDING (exit %s) after %s runs; see %s and %s\n' "$t" "$status" "${execs:-?}" "$log" "$OUT/findings/$t/"
        grep -m3 -E 'property broken|ERROR: |runtime error' "$log" | sed 's/^/    /' || true
        return 1
    fi
    printf '%-14s clean: %s s, %s runs, %s runs/s, coverage %s edges, %s features\n' \
        "$t" "$SECONDS_EACH" "${execs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}"
}
export -f run_one
export OUT ROOT SECONDS_EACH

echo "== fuzzing ${#targets[@]} targets, ${SECONDS_EACH} s each =="
status=0
printf '%s\n' "${targets[@]}" | xargs -P "${FUZZ_PARALLEL:-1}" -I{} bash -c 'run_one {}' || status=1
exit $status
