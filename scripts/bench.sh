#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds in release mode and runs every benchmark; figures go to stdout.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OT_BENCH_BUILD_DIR:-$root/build-bench}"
OT_BUILD_DIR="$build" OT_BUILD_TYPE=Release "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
for b in "$build"/bench/ot_bench_*; do
  # (The folder also holds the programs' generated-code folders.)
  if [ ! -f "$b" ] || [ ! -x "$b" ]; then continue; fi
  echo "== $(basename "$b")"
  "$b" "$@"
done
for s in "$root"/bench/*.sh; do
  [ -f "$s" ] || continue
  echo "== $(basename "$s")"
  OT_BUILD_DIR="$build" bash "$s"
done
