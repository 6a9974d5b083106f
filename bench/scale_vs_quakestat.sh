#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "ostrel-tarvex-cli status --all" over many simulated servers on loopback
# against "quakestat -f LIST" on the same servers in the same run, first on a
# quiet machine and then with every core kept busy by busy loops this script
# starts (each ends by itself). For each: the mean wall time per run, the
# answers that came (fewest of the runs), and the datagrams the system
# dropped for a full receive buffer (UDP RcvbufErrors of /proc/net/snmp,
# machine-wide, summed over the runs).
#
#   bench/scale_vs_quakestat.sh [PROCESSES COUNT [N]]
#
# PROCESSES simulated-server processes of COUNT servers each (default 5 and
# 100: 500 servers), N runs each (default 5). A smoke run (OT_BENCH_SMOKE=1)
# uses 1 process of 5 servers and 1 run. OT_BUILD_DIR selects the build
# folder (default: build).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OT_BUILD_DIR:-$root/build}"
cli="$build/bin/ostrel-tarvex-cli"
sim="$build/bin/ot-simserver"

procs=5 count=100 runs=5
[[ "${OT_BENCH_SMOKE:-0}" =~ ^(0|)$ ]] || { procs=1 count=5 runs=1; }
procs="${1:-$procs}"
count="${2:-$count}"
runs="${3:-$runs}"

[[ -x "$cli" && -x "$sim" ]] || { echo "build $cli and $sim first" >&2; exit 1; }
command -v quakestat >/dev/null || { echo "quakestat (package qstat) is missing" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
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

# measure LABEL PATTERN COMMAND...: "WALL_US FEWEST_ANSWERS DROPS" over the
# runs; an answer is an output line that matches PATTERN.
measure() {
    python3 - "$runs" "$work/out" "$@" <<'PY'
import re, subprocess, sys, time
runs, out, pattern, cmd = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
def drops():
    lines = [l.split() for l in open("/proc/net/snmp") if l.startswith("Udp:")]
    return int(lines[1][lines[0].index("RcvbufErrors")])
wall, fewest, dropped = 0.0, None, 0
for _ in range(runs):
    time.sleep(0.2)
    before = drops()
    start = time.perf_counter()
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    wall += time.perf_counter() - start
    dropped += drops() - before
    answers = len(re.findall(pattern, result.stdout.decode("latin-1"), re.M))
    fewest = answers if fewest is None else min(fewest, answers)
print(round(wall / runs * 1e6), fewest, dropped)
PY
}

series() { # LOAD
    read -r cw ca cd < <(measure '^map\tut4_turnpike$' "$cli" --program-dir "$work/prog" status --all)
    read -r qw qa qd < <(measure 'ut4_turnpike' quakestat -f "$work/qstat.list")
    printf '%-10s ostrel-tarvex-cli status --all: %9.2f ms wall, answers %4d of %d, receive-buffer drops %d\n' \
        "$1" "$(echo "$cw / 1000" | bc -l)" "$ca" "$total" "$cd"
    printf '%-10s quakestat -f LIST            : %9.2f ms wall, answers %4d of %d, receive-buffer drops %d\n' \
        "$1" "$(echo "$qw / 1000" | bc -l)" "$qa" "$total" "$qd"
    printf '%-10s ratio cli / quakestat        : %9.2f wall\n' "$1" "$(echo "$cw / $qw" | bc -l)"
}

echo "servers: $total simulated on 127.0.0.1 ($procs processes of $count), $runs runs each"
series quiet
cores="$(nproc)"
for ((i = 0; i < cores; i++)); do
    timeout 300 sh -c 'while :; do :; done' &
    pids+=($!)
done
series loaded
