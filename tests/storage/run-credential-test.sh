#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the credential-store tests in a private home, so that the real user's
# keyring and configuration folder are never touched.
#   keyring: each phase in its own session bus with a throw-away gnome-keyring
#            (unlocked with a fixed password) on the same keyring files, so
#            the second phase reads what the first one stored; a last phase
#            with a daemon that has no login keyring at all;
#   nobus:   no session bus at all, for the key-file fallback.
# Usage: run-credential-test.sh keyring|nobus TEST-BINARY
set -eu
mode=$1
binary=$2

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/runtime" "$tmp/state"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
  XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime" \
  OT_TEST_STATE_DIR="$tmp/state" OT_TEST_CREDENTIAL_MODE="$mode" QT_QPA_PLATFORM=offscreen
# No way back to the user's own bus or display (a display could start one).
unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL

# Fails unless gtest ran and passed at least one test: a skipped or
# filtered-away phase must not count as a pass.
run_phase() {
  log="$tmp/phase.log"
  status=0
  "$@" >"$log" 2>&1 || status=$?
  cat "$log"
  [ "$status" -eq 0 ] || exit "$status"
  grep -Eq '^\[  PASSED  \] [1-9]' "$log" || { echo "no test passed in: $*"; exit 1; }
  if grep -q '^\[  SKIPPED \]' "$log"; then echo "a test was skipped in: $*"; exit 1; fi
}

case $mode in
keyring)
  for tool in dbus-run-session gnome-keyring-daemon; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh)"; exit 1; }
  done
  for phase in SecretServiceWrite SecretServiceRead; do
    run_phase dbus-run-session -- sh -c \
      'eval "$(printf pass | gnome-keyring-daemon --unlock --components=secrets)"; exec "$@"' \
      sh "$binary" --gtest_filter="$phase.*"
  done
  # A keyring daemon that never made a login keyring (a desktop without a
  # keyring manager's login): the store cannot take a key, and no prompt
  # can be shown here.
  rm -rf "$HOME/.local/share/keyrings"
  run_phase dbus-run-session -- sh -c \
    'eval "$(gnome-keyring-daemon --start --components=secrets)"; exec "$@"' \
    sh "$binary" --gtest_filter='NoLoginKeyring.*'
  ;;
nobus)
  run_phase "$binary" --gtest_filter='KeyFileFallback.*'
  ;;
*)
  echo "unknown mode: $mode"; exit 2 ;;
esac
