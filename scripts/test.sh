#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything with warnings as errors and runs every test (unit, ui,
# realserver). Extra arguments go to ctest, e.g. -L realserver.
# The build is a test build in build-test/ (or $OT_BUILD_DIR): its program has
# the switches by which whole-program tests drive it. The program for use is
# built without them into build/ (scripts/run.sh), so neither build ever
# forces the other to rebuild.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OT_BUILD_DIR:-$root/build-test}"

# A full run first checks that the whole tree is formatted.
if [ $# -eq 0 ]; then
  "$root/scripts/format-check.sh"
fi

OT_BUILD_DIR="$build" "$root/scripts/build.sh" -DOT_WERROR=ON -DOT_TEST_HOOKS=ON
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
# Most tests wait on sockets and timers rather than the processor, and each
# one uses its own ports, program folder and key folder: they run side by
# side, one more at a time than there are cores.
jobs="${OT_TEST_JOBS:-$(($(nproc) + 1))}"
cd "$build"
ctest --output-on-failure --timeout 600 --parallel "$jobs" "$@"

# Hardening, on a full run only: the libraries and the unit and window tests
# built with AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzz
# target for a bounded time. OT_HARDENING=0 skips both.
if [ $# -eq 0 ] && [ "${OT_HARDENING:-1}" != 0 ]; then
  asan="${OT_ASAN_BUILD_DIR:-$root/build-asan}"
  # Optimised as the sanitizers' own guides advise (-O1): faster to build
  # than -O2, and the reports keep every frame.
  cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
    -DOT_SANITIZE=ON -DOT_TEST_HOOKS=ON -DOT_BUILD_BENCH=OFF >/dev/null
  cmake --build "$asan"
  (
    cd "$asan"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    # The text-fit test and the screen-reader checks run the windows on a real
    # X server, whose keyboard library reads past its own buffers under the
    # strict string checks: they run in the normal build only.
    ctest --output-on-failure --timeout 900 --parallel "$jobs" -L 'unit|ui' \
      -E '^(ot_test_windowlook|ot_test_atspi_)'
  )
  OT_FUZZ_SECONDS="${OT_FUZZ_SECONDS:-20}" "$root/scripts/fuzz.sh"
fi
