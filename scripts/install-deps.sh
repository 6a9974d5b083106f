#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages needed to build, run and test the program.
# With --run, only those that building and running the programs need (the
# run command's build has no tests or benchmarks).
# Idempotent: packages already present are skipped; the package lists are
# refreshed only when something is missing.
set -euo pipefail

RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev qtkeychain-qt6-dev libsodium-dev
  libqt6sql6-sqlite
  # The metrics page's HTTP server; its CMake files need the WebSockets
  # module's, which the Debian package does not pull in.
  qt6-httpserver-dev qt6-websockets-dev
  libgl-dev libxkbcommon-dev fonts-dejavu-core
)
PACKAGES=(
  "${RUN_PACKAGES[@]}"
  clang libclang-rt-dev clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  gnome-keyring dbus-x11 dbus
  openarena-server qstat valgrind
  xvfb xauth x11-utils xdotool
  fonts-wine
  g++-mingw-w64-x86-64-posix
  dpkg-dev file lintian devscripts desktop-file-utils appstream
  python3-prometheus-client bash-completion
  python3-pyatspi at-spi2-core
)

if [ "${1:-}" = --run ]; then
  PACKAGES=("${RUN_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
