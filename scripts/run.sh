#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program for use (without the test switches) and starts it from
# its program folder (build/bin). Only the programs are built: the window
# program, the command line and the simulated server, with the credential
# store module, the shipped tables and the help file.
# Arguments are passed on: --demo starts a session against a simulated game
# server on 127.0.0.1, in a scratch program folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Target ot_program; the tests and benchmarks belong to the test build, so
# neither they nor the packages only they need are configured or installed.
OT_DEPS=run OT_BUILD_TARGET=ot_program "$root/scripts/build.sh" -DOT_TEST_HOOKS=OFF \
  -DOT_BUILD_TESTS=OFF -DOT_BUILD_BENCH=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No desktop session found (DISPLAY is not set). Start this from a desktop, or use" >&2
  echo "xvfb-run scripts/run.sh, or the command line: build/bin/ostrel-tarvex-cli --help" >&2
  exit 1
fi
exec "${OT_BUILD_DIR:-$root/build}/bin/ostrel-tarvex" "$@"
