#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package: a release build into build-package/ (or
# $OT_PACKAGE_BUILD_DIR) installed under /usr, stripped, with its copyright
# file and changelog, its dependencies read from the shared libraries it
# links, hardened as Debian builds its packages. Prints the package's path:
# build-package/ostrel-tarvex_<version>_<arch>.deb.
# Extra arguments go to CMake.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OT_PACKAGE_BUILD_DIR:-$root/build-package}"

# The distribution's build flags with all of its hardening (the defaults alone
# give no BIND_NOW): stack protector, fortified libc calls, full RELRO, PIE.
# They replace the release build's own optimisation flags, as in any Debian
# package; the source path is mapped to "." so the build stays reproducible.
"$root/scripts/install-deps.sh"
eval "$(cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
OT_BUILD_DIR="$build" OT_BUILD_TYPE=Release "$root/scripts/build.sh" -DOT_WERROR=ON \
  -DOT_BUILD_TESTS=OFF -DOT_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
  -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" "$@"
rm -f "$build"/ostrel-tarvex_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/ostrel-tarvex_*.deb
