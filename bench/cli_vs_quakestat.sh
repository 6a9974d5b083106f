#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times whole-process "ostrel-tarvex-cli status" against "quakestat -q3s" on
# the same loopback server over N runs each and prints the means and ratios of
# wall time and of CPU time (user + system).
#
#   bench/cli_vs_quakestat.sh [N]             real engine server (openarena-server)
#   bench/cli_vs_quakestat.sh --sim [N]       simulated server (tools/ot-simserver)
#   bench/cli_vs_quakestat.sh --many K [N]    K simulated servers (K >= 2): a single
#                                             "status", "status --all" over a stored
#                                             list of the K, "status" with the K
#                                             targets, and quakestat given the same
#                                             K servers as arguments and with -f
#
# N is 10 by default, 1 in a smoke run (OT_BENCH_SMOKE=1).
# OT_BUILD_DIR selects the build folder (default: build). The engine server
# answers one address about once a second after a burst of 10, so runs against
# it are spaced by 1.1 s; the pauses are not part of the figures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OT_BUILD_DIR:-$root/build}"
cli="$build/bin/ostrel-tarvex-cli"

mode=real
count=1
if [[ "${1:-}" == "--sim" ]]; then
    mode=sim
    shift
elif [[ "${1:-}" == "--many" ]]; then
    mode=many
    count="${2:?--many needs a number of servers}"
    ((count >= 2)) || { echo "--many needs at least 2 servers" >&2; exit 1; }
    shift 2
fi
default_runs=10
[[ "${OT_BENCH_SMOKE:-0}" =~ ^(0|)$ ]] || default_runs=1
runs="${1:-$default_runs}"

[[ -x "$cli" ]] || { echo "build $cli first" >&2; exit 1; }
command -v quakestat >/dev/null || { echo "quakestat (package qstat) is missing" >&2; exit 1; }

work="$(mktemp -d)"
server_pid=""
sim_pids=()
cleanup() {
    for pid in $server_pid "${sim_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
port="$(free_port)"

wait_ready() { # LOG PID TEXT
    for _ in $(seq 1 600); do
        grep -qF "$3" "$1" && return 0
        kill -0 "$2" 2>/dev/null || { cat "$1" >&2; exit 1; }
        sleep 0.1
    done
    echo "server not ready" >&2
    exit 1
}

spacing=0
if [[ "$mode" == real ]]; then
    server="$(command -v openarena-server || echo /usr/games/openarena-server)"
    [[ -x "$server" ]] || { echo "openarena-server is missing" >&2; exit 1; }
    mkdir -p "$work/home"
    HOME="$work/home" "$server" +set dedicated 1 +set net_ip 127.0.0.1 +set net_port "$port" \
        +set sv_master1 "" +set sv_master2 "" +set sv_master3 "" +set sv_maxclients 12 \
        +set bot_enable 1 +map oa_dm1 +addbot sarge 1 +addbot grism 1 >"$work/server.log" 2>&1 </dev/null &
    server_pid=$!
    wait_ready "$work/server.log" "$server_pid" 'Grism^7 entered the game'
    spacing=1.1
    targets=("127.0.0.1:$port")
else
    # The simulated servers share one process (--count) unless
    # OT_SIM_SEPARATE=1 gives each its own; the --many runs also get a
    # program folder whose list names them all.
    mkdir -p "$work/prog/data"
    printf 'ServerName,IP,Port,ModPass,RconPass\r\n' >"$work/prog/data/servers.db"
    : >"$work/qstat.list"
    if [[ "${OT_SIM_SEPARATE:-0}" == 1 ]]; then
        for ((i = 0; i < count; i++)); do
            ((i == 0)) || port="$(free_port)"
            "$build/bin/ot-simserver" --port "$port" --players 8 >"$work/sim$i.log" 2>&1 &
            sim_pids+=($!)
            wait_ready "$work/sim$i.log" "$!" 'listening on'
        done
        cat "$work"/sim*.log >"$work/server.log"
    else
        "$build/bin/ot-simserver" --port "$port" --players 8 --count "$count" >"$work/server.log" 2>&1 &
        server_pid=$!
        for _ in $(seq 1 600); do
            (($(grep -c 'listening on' "$work/server.log") >= count)) && break
            sleep 0.1
        done
    fi
    mapfile -t targets < <(sed -n 's/^listening on //p' "$work/server.log")
    ((${#targets[@]} == count)) || { echo "servers not ready" >&2; cat "$work/server.log" >&2; exit 1; }
    for ((i = 0; i < count; i++)); do
        printf 'Sim %d,%s,%s,,\r\n' "$i" "${targets[i]%:*}" "${targets[i]##*:}" >>"$work/prog/data/servers.db"
        printf 'Q3S %s\n' "${targets[i]}" >>"$work/qstat.list"
    done
fi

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

line() { # LABEL WALL_US CPU_US
    printf '%-38s: %8.2f ms wall, %6.2f ms CPU per run\n' "$1" "$(ms "$2")" "$(ms "$3")"
}
ratio() { echo "$1 / $2" | bc -l; }

read -r cli_wall cli_cpu < <(time_runs cli "$cli" status "${targets[0]}")
grep -q "players" "$work/cli.out" || { echo "unexpected cli output" >&2; cat "$work/cli.out" >&2; }

if [[ "$mode" == many ]]; then
    echo "servers: $count simulated on 127.0.0.1, $runs runs each"
    line "ostrel-tarvex-cli status (1 server)" "$cli_wall" "$cli_cpu"
    read -r all_wall all_cpu < <(time_runs all "$cli" --program-dir "$work/prog" status --all)
    [[ "$(grep -c '^server' "$work/all.out")" == "$count" ]] || { echo "unexpected --all output" >&2; cat "$work/all.out" >&2; }
    line "ostrel-tarvex-cli status --all" "$all_wall" "$all_cpu"
    read -r args_wall args_cpu < <(time_runs args "$cli" status "${targets[@]}")
    line "ostrel-tarvex-cli status TARGET x$count" "$args_wall" "$args_cpu"
    read -r qa_wall qa_cpu < <(time_runs qargs quakestat -default q3s "${targets[@]}")
    line "quakestat -default q3s TARGET x$count" "$qa_wall" "$qa_cpu"
    read -r qf_wall qf_cpu < <(time_runs qfile quakestat -f "$work/qstat.list")
    line "quakestat -f LIST ($count)" "$qf_wall" "$qf_cpu"
    [[ "$(grep -c 'ut4_turnpike' "$work/qfile.out")" == "$count" ]] || { echo "unexpected quakestat output" >&2; cat "$work/qfile.out" >&2; }
    printf 'ratio --all / single status            : %8.2f wall (budget 1.3), %6.2f CPU\n' \
        "$(ratio "$all_wall" "$cli_wall")" "$(ratio "$all_cpu" "$cli_cpu")"
    printf 'ratio --all / quakestat -f             : %8.2f wall, %6.2f CPU\n' \
        "$(ratio "$all_wall" "$qf_wall")" "$(ratio "$all_cpu" "$qf_cpu")"
    exit 0
fi

echo "server: $mode, ${targets[0]}, $runs runs each"
line "ostrel-tarvex-cli status" "$cli_wall" "$cli_cpu"
read -r qstat_wall qstat_cpu < <(time_runs quakestat quakestat -q3s "${targets[0]}")
line "quakestat -q3s" "$qstat_wall" "$qstat_cpu"
printf 'ratio cli / quakestat                  : %8.2f wall, %6.2f CPU\n' \
    "$(ratio "$cli_wall" "$qstat_wall")" "$(ratio "$cli_cpu" "$qstat_cpu")"
