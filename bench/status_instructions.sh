#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Instructions per server of "ostrel-tarvex-cli status --all" over many
# simulated servers on loopback, against "quakestat -f LIST" on the same
# servers, both counted by callgrind (valgrind): the whole process, start-up
# included, divided by the servers asked. Each run must keep every answer
# (the answers are counted in its output); the text form and --json are
# counted separately.
#
#   bench/status_instructions.sh [PROCESSES COUNT]
#
# PROCESSES simulated-server processes of COUNT servers each (default 5 and
# 100: 500 servers, 8 players each). A smoke run (OT_BENCH_SMOKE=1) uses 1
# process of 5 servers. OT_BUILD_DIR selects the build folder (default:
# build).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OT_BUILD_DIR:-$root/build}"
cli="$build/bin/ostrel-tarvex-cli"
sim="$build/bin/ot-simserver"

procs=5 count=100
[[ "${OT_BENCH_SMOKE:-0}" =~ ^(0|)$ ]] || { procs=1 count=5; }
procs="${1:-$procs}"
count="${2:-$count}"

[[ -x "$cli" && -x "$sim" ]] || { echo "build $cli and $sim first" >&2; exit 1; }
command -v quakestat >/dev/null || { echo "quakestat (package qstat) is missing" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind (package valgrind) is missing" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    [ -n "${OT_BENCH_KEEP:-}" ] && cp "$work"/*.out "$OT_BENCH_KEEP"/ 2>/dev/null; rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/prog/data"
printf 'ServerName,IP,Port,ModPass,RconPass\r\n' >"$work/prog/data/servers.db"
: >"$work/qstat.list"
for ((p = 0; p < procs; p++)); do
    "$sim" --count "$count" --players 8 >"$work/sim$p.log" 2>&1 &
    pids+=($!)
done
total=$((procs * count))
for _ in $(seq 1 600); do
    (($(cat "$work"/sim*.log | grep -c 'listening on') >= total)) && break
    sleep 0.1
done
mapfile -t targets < <(sed -n 's/^listening on //p' "$work"/sim*.log)
((${#targets[@]} == total)) || { echo "servers not ready" >&2; cat "$work"/sim*.log >&2; exit 1; }
for ((i = 0; i < total; i++)); do
    printf 'Sim %d,%s,%s,,\r\n' "$i" "${targets[i]%:*}" "${targets[i]##*:}" >>"$work/prog/data/servers.db"
    printf 'Q3S %s\n' "${targets[i]}" >>"$work/qstat.list"
done

# count NAME PATTERN COMMAND...: prints "INSTRUCTIONS ANSWERS"; an answer is
# an output line that matches PATTERN (an extended regular expression).
count() {
    local name="$1" pattern="$2"
    shift 2
    # Slowed down some fifty times, the command line gets a longer read
    # time-out and its retries, so that it still keeps every answer.
    valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" "$@" \
        >"$work/$name.txt" 2>"$work/$name.err"
    local ir answers
    ir="$(sed -n 's/^summary: *\([0-9]*\).*/\1/p;s/^totals: *\([0-9]*\).*/\1/p' "$work/$name.out" | head -n 1)"
    answers="$(grep -Ec "$pattern" "$work/$name.txt" || true)"
    echo "$ir $answers"
}

read -r ti ta < <(count text '^map	ut4_turnpike$' \
    "$cli" --program-dir "$work/prog" --timeout 3000 --retries 2 status --all)
read -r ji ja < <(count json '"map": "ut4_turnpike"' \
    "$cli" --program-dir "$work/prog" --timeout 3000 --retries 2 --json status --all)
read -r qi qa < <(count quakestat 'ut4_turnpike' quakestat -f "$work/qstat.list")

per() { echo "$1 / $total" | bc; }
echo "servers: $total simulated on 127.0.0.1 ($procs processes of $count, 8 players each)"
printf 'ostrel-tarvex-cli status --all       : %12d instructions, %8d per server, answers %4d of %d\n' \
    "$ti" "$(per "$ti")" "$ta" "$total"
printf 'ostrel-tarvex-cli --json status --all: %12d instructions, %8d per server, answers %4d of %d\n' \
    "$ji" "$(per "$ji")" "$ja" "$total"
printf 'quakestat -f LIST                    : %12d instructions, %8d per server, answers %4d of %d\n' \
    "$qi" "$(per "$qi")" "$qa" "$total"
printf 'ratio cli / quakestat                : %12.2f text, %.2f json\n' \
    "$(echo "$ti / $qi" | bc -l)" "$(echo "$ji / $qi" | bc -l)"
