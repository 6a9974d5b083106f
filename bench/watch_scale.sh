#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "ostrel-tarvex-cli watch" over many simulated servers on loopback that keep
# the engine's request limit (ot-simserver --rate-limit drops what comes past
# it): the watcher's CPU time per minute (user + system, /proc/PID/stat), its
# resident memory (VmRSS) after a warm-up and at the end, the polls made,
# the server_down events (a dropped request, or one left too long, makes a
# silent server) and the servers the metrics page shows up at the end.
#
#   bench/watch_scale.sh [PROCESSES COUNT [SECONDS [PERIOD]]]
#
# PROCESSES simulated-server processes of COUNT servers each (default 5 and
# 100: 500 servers), watched for SECONDS (default 300) every PERIOD seconds
# (default 10); the memory is first read after two periods. A smoke run
# (OT_BENCH_SMOKE=1) uses 1 process of 5 servers for 8 s at a 2 s period.
# OT_BUILD_DIR selects the build folder (default: build).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OT_BUILD_DIR:-$root/build}"
cli="$build/bin/ostrel-tarvex-cli"
sim="$build/bin/ot-simserver"

procs=5 count=100 seconds=300 period=10
[[ "${OT_BENCH_SMOKE:-0}" =~ ^(0|)$ ]] || { procs=1 count=5 seconds=8 period=2; }
procs="${1:-$procs}"
count="${2:-$count}"
seconds="${3:-$seconds}"
period="${4:-$period}"

[[ -x "$cli" && -x "$sim" ]] || { echo "build $cli and $sim first" >&2; exit 1; }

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
for ((p = 0; p < procs; p++)); do
    "$sim" --count "$count" --players 8 --rate-limit >"$work/sim$p.log" 2>&1 &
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
done

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$cli" --program-dir "$work/prog" watch --period "$period" --events "$work/events.jsonl" \
    --metrics "127.0.0.1:$port" 2>"$work/watch.log" &
watcher=$!
pids+=("$watcher")

status=0
python3 - "$watcher" "$seconds" "$period" "$total" "$port" "$work/events.jsonl" <<'PY' || status=$?
import os, sys, time, urllib.request
pid, seconds, period, total, port, events = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]
tick = os.sysconf("SC_CLK_TCK")
def cpu():
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick
def rss():
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
warm = min(2 * period, seconds / 2)
time.sleep(warm)
cpu0, rss0, t0 = cpu(), rss(), time.monotonic()
time.sleep(seconds - warm)
cpu1, rss1, t1 = cpu(), rss(), time.monotonic()
page = urllib.request.urlopen(f"http://127.0.0.1:{port}/metrics", timeout=10).read().decode()
up = sum(1 for l in page.splitlines() if l.startswith("ostrel_server_up{") and l.endswith(" 1"))
downs = sum(1 for l in open(events) if '"event":"server_down"' in l) if os.path.exists(events) else 0
polls = int(seconds / period) * total
print(f"servers                 : {total} every {period:g} s for {seconds:g} s (about {polls} polls)")
print(f"watcher CPU per minute  : {60 * (cpu1 - cpu0) / (t1 - t0):.2f} s ({100 * (cpu1 - cpu0) / (t1 - t0):.1f} % of a core)")
print(f"resident memory         : {rss0} KiB after {warm:g} s, {rss1} KiB at the end ({rss1 - rss0:+d} KiB)")
print(f"server_down events      : {downs}")
print(f"servers up at the end   : {up} of {total}")
sys.exit(0 if up == total and downs == 0 else 1)
PY
kill -TERM "$watcher"
wait "$watcher" || true
exit $status
