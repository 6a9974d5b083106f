#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, configures and builds into build/ (or $OT_BUILD_DIR).
# The program folder is build/bin/: executables plus a copy of data/.
# Extra arguments go to CMake; -DOT_TEST_HOOKS=ON makes a test build
# (scripts/test.sh does, into build-test/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OT_BUILD_DIR:-$root/build}"

# OT_DEPS=run installs only what building and running the programs needs.
if [ "${OT_DEPS:-all}" = run ]; then
  "$root/scripts/install-deps.sh" --run
else
  "$root/scripts/install-deps.sh"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${OT_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
# OT_BUILD_TARGET names the one target to build (default: all of them).
cmake --build "$build" --target "${OT_BUILD_TARGET:-all}"
