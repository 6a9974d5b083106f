#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang into build-fuzz/ (or
# $OT_FUZZ_BUILD_DIR) and runs each for a bounded time, starting from its seed
# corpus in fuzz/corpus/<target>/. OT_FUZZ_SECONDS sets the time per target
# (default 60); names given as arguments run only those targets.
# Crashing inputs are kept in <build>/fuzz-artifacts/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OT_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${OT_FUZZ_SECONDS:-60}"

"$root/scripts/install-deps.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOT_BUILD_FUZZ=ON -DOT_BUILD_TESTS=OFF -DOT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target ot_fuzzers --parallel "${OT_BUILD_JOBS:-2}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
# The file readers' targets write a file per input: keep that in memory.
work="$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

failed=()
for t in "${targets[@]}"; do
  exe="$build/fuzz/fuzz_$t"
  # Each run grows a scratch copy, so the seeds in the tree stay small.
  mkdir -p "$work/$t"
  cp "$root/fuzz/corpus/$t"/* "$work/$t/"
  echo "== fuzz_$t (${seconds}s)"
  if TMPDIR="$work" "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/$t-" \
      "$work/$t" >"$work/$t.log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$work/$t.log" | tr '\n' ' '
    echo
  else
    tail -n 60 "$work/$t.log"
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz targets that failed: ${failed[*]} (inputs in $artifacts)" >&2
  exit 1
fi
