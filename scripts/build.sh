#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, configures and builds into build/ (or $OT_BUILD_DIR).
# The program folder is build/bin/: executables plus a copy of data/.
# Extra arguments go to CMake; -DOT_TEST_HOOKS=ON makes a test build
# (scripts/test.sh does, into build-test/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OT_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${OT_BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
# OT_BUILD_TARGET names the one target to build (default: all of them).
cmake --build "$build" --target "${OT_BUILD_TARGET:-all}"
