#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Compiles every source file of the program for Windows, syntax only, with the
# MinGW-w64 cross compiler against the Qt headers installed for Linux, so code
# that only Windows builds cannot rot unseen. The keychain and libsodium
# headers are copied into a folder of their own: the Linux system include
# folder itself must never reach the cross compiler. Files made for other
# systems (*Posix.cpp, *Linux.cpp, *None.cpp) are left out, as CMake leaves them out of a
# Windows build; the tests, benchmarks and fuzz targets run on Linux only.
# Extra arguments: source files to check instead of all.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cxx=x86_64-w64-mingw32-g++-posix
command -v "$cxx" >/dev/null || "$root/scripts/install-deps.sh"

qt=/usr/include/x86_64-linux-gnu/qt6
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
cp -r /usr/include/qt6keychain "$stage/"
cp -r /usr/include/sodium.h /usr/include/sodium "$stage/"

# A source that includes what moc makes of its own classes ("Name.moc") gets
# an empty one: only the syntax is checked, nothing is linked.
mkdir "$stage/moc"
(cd "$root" && grep -rhoE --include='*.cpp' '^#include "[A-Za-z0-9_]+\.moc"' app base calc cli \
  console core history platform protocol storage tools ui update watch || true) |
  sed 's/.*"\(.*\)"/\1/' | while read -r moc; do : >"$stage/moc/$moc"; done

version="$(sed -n 's/^project(OstrelTarvex VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Werror -Wno-attributes
  -DUNICODE -D_UNICODE -DWIN32 -D_WIN32_WINNT=0x0A00
  -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -DQT_NO_CAST_FROM_BYTEARRAY
  -DQT_NO_URL_CAST_FROM_STRING "-DOT_VERSION_TEXT=\"$version\""
  "-DOT_SHIPPED_FROM_EXECUTABLE=\".\"" "-DOT_MODULE_FROM_EXECUTABLE=\".\""
  "-DOT_WINDOW_FONTS_DIR=\":/fonts\""
  -I"$root" -isystem "$stage" -isystem "$stage/moc" -isystem "$qt")
for module in QtCore QtGui QtWidgets QtNetwork QtMultimedia QtSql QtTest QtHttpServer QtWebSockets; do
  flags+=(-isystem "$qt/$module")
done

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(cd "$root" && find app base calc cli console core history platform protocol \
    storage tools ui update watch -name '*.cpp' ! -name '*Posix.cpp' ! -name '*Linux.cpp' ! -name '*None.cpp' | sort)
fi

# The flags in a response file (one quoted option a line), the files on as
# many cores as there are.
for flag in "${flags[@]}"; do
  printf "'%s'\n" "$flag"
done >"$stage/flags"
export cxx root stage
if ! printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -I{} sh -c '
    # Each folder'"'"'s own headers are found by their bare names, as in CMake.
    "$cxx" @"$stage/flags" -I"$root/$(dirname "$1")" "$root/$1" ||
      { echo "windows-check: $1 does not compile for Windows" >&2; exit 1; }' sh {}; then
  exit 1
fi
echo "windows-check: ${#files[@]} files compile for Windows"
