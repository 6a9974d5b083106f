#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times whole-process "ostrel-tarvex-cli status" against "quakestat -q3s" on
# the same loopback server over N runs each and prints the means and ratios of
# wall time and of CPU time (user + system).
#
#   bench/cli_vs_quakestat.sh [N]          real engine server (openarena-server)
#   bench/cli_vs_quakestat.sh --sim [N]    simulated server (tools/ot-simserver);
#                                          the cli alone: quakestat asks "getinfo"
#                                          first, which the simulated server
#                                          does not answer
#
# OT_BUILD_DIR selects the build folder (default: build). The engine server
# answers one address about once a second after a burst of 10, so runs against
# it are spaced by 1.1 s; the pauses are not part of the figures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OT_BUILD_DIR:-$root/build}"
cli="$build/bin/ostrel-tarvex-cli"

mode=real
if [[ "${1:-}" == "--sim" ]]; then
    mode=sim
    shift
fi
runs="${1:-10}"

[[ -x "$cli" ]] || { echo "build $cli first" >&2; exit 1; }
command -v quakestat >/dev/null || { echo "quakestat (package qstat) is missing" >&2; exit 1; }

work="$(mktemp -d)"
server_pid=""
cleanup() {
    if [[ -n "$server_pid" ]]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
port="$(free_port)"

if [[ "$mode" == real ]]; then
    server="$(command -v openarena-server || echo /usr/games/openarena-server)"
    [[ -x "$server" ]] || { echo "openarena-server is missing" >&2; exit 1; }
    mkdir -p "$work/home"
    HOME="$work/home" "$server" +set dedicated 1 +set net_ip 127.0.0.1 +set net_port "$port" \
        +set sv_master1 "" +set sv_master2 "" +set sv_master3 "" +set sv_maxclients 12 \
        +set bot_enable 1 +map oa_dm1 +addbot sarge 1 +addbot grism 1 >"$work/server.log" 2>&1 </dev/null &
    server_pid=$!
    ready='Grism^7 entered the game'
    spacing=1.1
else
    "$build/bin/ot-simserver" --port "$port" --players 8 >"$work/server.log" 2>&1 &
    server_pid=$!
    ready='listening on'
    spacing=0
fi
for _ in $(seq 1 600); do
    grep -qF "$ready" "$work/server.log" && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
    sleep 0.1
done
grep -qF "$ready" "$work/server.log" || { echo "server not ready" >&2; exit 1; }

# time_runs NAME COMMAND...: prints "WALL_US CPU_US", the means per run of
# the wall time and of the process's CPU time (user + system, from wait4).
time_runs() {
    local name="$1"; shift
    python3 - "$runs" "$spacing" "$work/$name.out" "$@" <<'PY'
import os, subprocess, sys, time
runs, spacing, out, cmd = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4:]
wall = cpu = 0.0
failures = 0
for _ in range(runs):
    time.sleep(spacing)
    with open(out, "wb") as sink:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdout=sink, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(proc.pid, 0)
        wall += time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    cpu += usage.ru_utime + usage.ru_stime
    failures += proc.returncode != 0
if failures:
    sys.stderr.write(f"{cmd[0]}: {failures} of {runs} runs failed; last output:\n")
    sys.stderr.write(open(out, errors="replace").read())
print(round(wall / runs * 1e6), round(cpu / runs * 1e6))
PY
}

ms() { echo "$1 / 1000" | bc -l; }

read -r cli_wall cli_cpu < <(time_runs cli "$cli" status "127.0.0.1:$port")
grep -q "players" "$work/cli.out" || { echo "unexpected cli output" >&2; cat "$work/cli.out" >&2; }

echo "server: $mode, 127.0.0.1:$port, $runs runs each"
printf 'ostrel-tarvex-cli status : %8.2f ms wall, %6.2f ms CPU per run\n' "$(ms "$cli_wall")" "$(ms "$cli_cpu")"
[[ "$mode" == real ]] || exit 0
read -r qstat_wall qstat_cpu < <(time_runs quakestat quakestat -q3s "127.0.0.1:$port")
printf 'quakestat -q3s           : %8.2f ms wall, %6.2f ms CPU per run\n' "$(ms "$qstat_wall")" "$(ms "$qstat_cpu")"
printf 'ratio cli / quakestat    : %8.2f wall, %6.2f CPU\n' \
    "$(echo "$cli_wall / $qstat_wall" | bc -l)" "$(echo "$cli_cpu / $qstat_cpu" | bc -l)"
