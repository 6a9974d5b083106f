#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every benchmark once at its smallest size (OT_BENCH_SMOKE=1), from the
# test build that scripts/test.sh makes (build-test/, or $OT_BUILD_DIR), so a
# benchmark cannot stop working unseen. The only check: each one ends within
# its time limit with status 0 and prints its figures. The figures mean
# nothing here (a test build, a short run, a shared machine); take real ones
# with scripts/bench.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OT_BUILD_DIR:-$root/build-test}"
limit="${OT_BENCH_SMOKE_LIMIT:-90}" # seconds, for each benchmark

export OT_BENCH_SMOKE=1
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The line each benchmark's figures must include (an extended regular
# expression). A benchmark without one here only has to end well and print.
figures_of() {
    case "$1" in
    ot_bench_console) echo 'BM_ShowCommandReply_View/1000/' ;;
    ot_bench_status) echo 'BM_ApplyStatusReply64' ;;
    ot_bench_uistall) echo 'polling a silent server .*longest stall [0-9.]+ ms' ;;
    ot_bench_pollsoak) echo 'resident memory after [0-9]+ warm-up polls: [0-9]+ KiB' ;;
    ot_bench_quickanswer) echo 'command line +sim large .* delayed +last datagram to end: median +[0-9.]+ ms' ;;
    ot_bench_history) echo 'BM_SearchNamePart/10000 ' ;;
    cli_vs_quakestat) echo 'ratio cli / quakestat +: +[0-9.]+ wall' ;;
    cli_vs_quakestat_many) echo 'ratio --all / single status +: +[0-9.]+ wall' ;;
    scale_vs_quakestat) echo 'loaded +ratio cli / quakestat +: +[0-9.]+ wall' ;;
    status_instructions) echo 'ratio cli / quakestat +: +[0-9.]+ text' ;;
    watch_scale) echo 'watcher CPU per minute +: +[0-9.]+ s' ;;
    *) echo '.' ;;
    esac
}

failed=()
# smoke NAME COMMAND...
smoke() {
    local name="$1" status=0 start=$SECONDS
    shift
    echo "== $name"
    timeout --kill-after=5 "$limit" "$@" >"$work/out" 2>&1 || status=$?
    cat "$work/out"
    if ((status == 124 || status == 137)); then
        echo "FAILED $name: still running after $limit s"
    elif ((status != 0)); then
        echo "FAILED $name: exit status $status"
    elif ! grep -Eq "$(figures_of "$name")" "$work/out"; then
        echo "FAILED $name: its figures are missing"
    else
        echo "-- $name: done in $((SECONDS - start)) s"
        return 0
    fi
    failed+=("$name")
}

start=$SECONDS
for name in ot_bench_console ot_bench_status ot_bench_uistall ot_bench_pollsoak \
    ot_bench_quickanswer ot_bench_history; do
    [[ -x "$build/bench/$name" ]] || { echo "FAILED $name: not built in $build" >&2; failed+=("$name"); }
done
for bench in "$build"/bench/ot_bench_*; do
    # (The build folder also holds the programs' generated-code folders.)
    if [[ -f "$bench" && -x "$bench" ]]; then
        smoke "$(basename "$bench")" "$bench"
    fi
done
smoke cli_vs_quakestat env OT_BUILD_DIR="$build" bash "$root/bench/cli_vs_quakestat.sh"
smoke cli_vs_quakestat_many env OT_BUILD_DIR="$build" bash "$root/bench/cli_vs_quakestat.sh" --many 3
smoke scale_vs_quakestat env OT_BUILD_DIR="$build" bash "$root/bench/scale_vs_quakestat.sh"
smoke status_instructions env OT_BUILD_DIR="$build" bash "$root/bench/status_instructions.sh"
smoke watch_scale env OT_BUILD_DIR="$build" bash "$root/bench/watch_scale.sh"

echo "benchmark smoke run: $((SECONDS - start)) s"
if ((${#failed[@]})); then
    echo "benchmarks that failed: ${failed[*]}" >&2
    exit 1
fi
