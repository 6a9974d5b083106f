#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package: a release build into build-package/ (or
# $OT_PACKAGE_BUILD_DIR) installed under /usr, stripped, with its copyright
# file and changelog, its dependencies read from the shared libraries it
# links. Prints the package's path: build-package/ostrel-tarvex_<version>_<arch>.deb.
# Extra arguments go to CMake.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OT_PACKAGE_BUILD_DIR:-$root/build-package}"

OT_BUILD_DIR="$build" OT_BUILD_TYPE=Release "$root/scripts/build.sh" -DOT_WERROR=ON \
  -DOT_BUILD_TESTS=OFF -DOT_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr "$@"
rm -f "$build"/ostrel-tarvex_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/ostrel-tarvex_*.deb
