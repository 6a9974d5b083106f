#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The target scripts/run.sh builds (ot_program), read from the build plan:
# every program and what the program folder needs, and no test, benchmark or
# fuzz helper. Usage: program-target-test.sh NINJA BUILD_DIR
set -euo pipefail
ninja=$1 build=$2
fail() { echo "program-target-test: $*" >&2; exit 1; }

plan="$("$ninja" -C "$build" -t commands ot_program)" || fail "no target ot_program"
for out in bin/ostrel-tarvex bin/ostrel-tarvex-cli bin/ot-simserver bin/libot_keychain.so; do
  grep -q -- "-o $out\\( \\|\$\\)" <<<"$plan" || fail "ot_program does not build $out"
done
for copied in /data /portable.txt /help.html; do
  grep -q -- "$copied\\( \\|\$\\)" <<<"$plan" || fail "ot_program does not put $copied into the program folder"
done
unwanted="$(grep -E -o '(^| )[^ ]*(/tests?/|/bench/|/fuzz/|ot-screenshots|gtest|benchmark)[^ ]*' <<<"$plan" |
  sort -u | head -n 5 || true)"
[ -z "$unwanted" ] || fail "ot_program builds what only tests need: $unwanted"
echo "program-target-test: ot_program builds $(wc -l <<<"$plan") commands, programs only"
