#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a window test on a private X display and accessibility bus, as a
# screen reader sees the program: a listener on the bus writes down what the
# program tells it, and atspi_events.py checks that afterwards.
# Usage: AtspiBus.sh TEST_PROGRAM. Exits 77 (skipped) without the tools.
set -u
here=$(dirname "$0")
if [ "${1:-}" != "--inside" ]; then
    for tool in Xvfb dbus-run-session; do
        command -v "$tool" >/dev/null 2>&1 || { echo "no $tool"; exit 77; }
    done
    [ -x /usr/libexec/at-spi-bus-launcher ] || { echo "no at-spi-bus-launcher"; exit 77; }
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "no pyatspi"; exit 77; }
    exec dbus-run-session -- sh "$0" --inside "$@"
fi
shift
work=$(mktemp -d)
trap 'kill $listener $launcher $xvfb 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 1 -nolisten tcp -screen 0 1280x1024x24 >"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$work/display")
export DISPLAY
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
launcher=$!
/usr/bin/python3 "$here/atspi_events.py" listen "$work/events" "$work/stop" &
listener=$!
for _ in $(seq 100); do [ -e "$work/events" ] && break; sleep 0.1; done
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
result=$?
touch "$work/stop"
wait $listener
[ $result -eq 0 ] || exit $result
/usr/bin/python3 "$here/atspi_events.py" check "$work/events"
