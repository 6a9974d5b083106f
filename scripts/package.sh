#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package: a release build into build-package/ (or
# $OT_PACKAGE_BUILD_DIR) installed under /usr, stripped, with its copyright
# file and changelog, its dependencies read from the shared libraries it
# links, hardened as Debian builds its packages, reproducible. Prints the
# package's path: build-package/ostrel-tarvex_<version>_<arch>.deb.
# Extra arguments go to CMake.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OT_PACKAGE_BUILD_DIR:-$root/build-package}"

# OT_PACKAGE_TARGETS=release builds only what the package holds (the second
# build of the reproducibility check); by default everything the package
# check runs is built too (the simulated server).
targets="${OT_PACKAGE_TARGETS:-all}"

# Reproducible: the same sources give the same package wherever and whenever
# they are built. Every time stamp is SOURCE_DATE_EPOCH (the time of the last
# commit when it is not given; the release day without a git checkout): the
# package's file and member times, the resources compiled into the program.
# Paths of the source and build folders are mapped to relative ones in what
# the compiler writes (debug information, which the build id covers, and
# __FILE__).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)"
fi
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  released="$(sed -n 's/^set(OT_RELEASE_DATE "\(.*\)")$/\1/p' "$root/CMakeLists.txt")"
  SOURCE_DATE_EPOCH="$(date -u -d "$released 12:00:00" +%s)"
fi
export SOURCE_DATE_EPOCH
mkdir -p "$build"
build="$(cd "$build" && pwd -P)"
# The resource compiler writes the time into what it makes, and nothing tells
# the build when that time changes: its outputs are made again then.
if [ "$(cat "$build/source-date-epoch" 2>/dev/null || true)" != "$SOURCE_DATE_EPOCH" ]; then
  find "$build" -path '*/.rcc/*' -name 'qrc_*.cpp' -delete
  echo "$SOURCE_DATE_EPOCH" >"$build/source-date-epoch"
fi
prefix_maps="-ffile-prefix-map=$(cd "$root" && pwd -P)=. -ffile-prefix-map=$build=./build-package"

# The distribution's build flags with all of its hardening (the defaults alone
# give no BIND_NOW): stack protector, fortified libc calls, full RELRO, PIE.
# They replace the release build's own optimisation flags, as in any Debian
# package. The window fonts are Debian's (fonts-wine), not a copy.
"$root/scripts/install-deps.sh"
eval "$(cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# Without debug information: the package is stripped, and the linker's build
# id covers the debug sections, whose location lists GCC does not always
# write the same way twice (a few bytes of .debug_loclists in a few window
# sources, in about one build of three), so the same code would get another
# build id.
CXXFLAGS="$(sed 's/\(^\| \)-g\( \|$\)/\1-g0\2/' <<<"$CXXFLAGS")"
release_targets=(-DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=OFF)
build_target=all
if [ "$targets" = release ]; then
  release_targets=(-DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON)
  build_target=ot_package
fi
OT_BUILD_DIR="$build" OT_BUILD_TYPE=Release OT_BUILD_TARGET="$build_target" \
  "$root/scripts/build.sh" -DOT_WERROR=ON \
  -DOT_BUILD_TESTS=OFF -DOT_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr -DOT_SYSTEM_FONTS=ON \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS $prefix_maps" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
  -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" "${release_targets[@]}" "$@"
rm -f "$build"/ostrel-tarvex_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/ostrel-tarvex_*.deb
