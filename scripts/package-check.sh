#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package as a user would meet it: builds it
# (scripts/package.sh), unpacks it into a temporary root, runs the installed
# command line against the simulated game server, starts the installed
# program offscreen with a fresh home (its first start seeds the user's
# program folder, and nothing is written where it is installed), validates
# the desktop entry and the AppStream metadata, and runs lintian, which must
# report no error.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

deb="$("$root/scripts/package.sh" | tail -n 1)"
build="$(dirname "$deb")"
echo "package-check: $deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\):/  \1:/p'

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package-check: $*" >&2; exit 1; }

dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"
for f in bin/ostrel-tarvex bin/ostrel-tarvex-cli share/ostrel-tarvex/help.html \
  share/ostrel-tarvex/data/RconCmds.db share/applications/org.ostreltarvex.OstrelTarvex.desktop \
  share/metainfo/org.ostreltarvex.OstrelTarvex.metainfo.xml \
  share/icons/hicolor/scalable/apps/org.ostreltarvex.OstrelTarvex.svg \
  share/icons/hicolor/48x48/apps/org.ostreltarvex.OstrelTarvex.png \
  share/doc/ostrel-tarvex/copyright share/doc/ostrel-tarvex/changelog.gz \
  share/doc/ostrel-tarvex/README.md.gz; do
  [ -e "$usr/$f" ] || fail "the package has no /usr/$f"
done
[ -e "$usr/bin/portable.txt" ] && fail "the package carries the portable marker"
zcat "$usr/share/doc/ostrel-tarvex/README.md.gz" | cmp -s - "$root/README.md" ||
  fail "the package's README is not the README"
# Both manual pages name this version and its release date, the changelog's,
# and render without a warning.
version="$(dpkg-deb -f "$deb" Version)"
zcat "$usr/share/doc/ostrel-tarvex/changelog.gz" >"$work/changelog"
released="$(dpkg-parsechangelog -l "$work/changelog" -S Timestamp)"
released="$(date -u -d "@$released" +%Y-%m-%d)"
for name in ostrel-tarvex ostrel-tarvex-cli; do
  page="$usr/share/man/man1/$name.1.gz"
  [ -e "$page" ] || fail "the package has no manual page $name(1)"
  zcat "$page" | grep -q "^\.TH [A-Z-]* 1 \"$released\" \"Ostrel Tarvex $version\" " ||
    fail "$name(1) does not carry version $version of $released: $(zcat "$page" | grep '^\.TH')"
  warnings="$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "$name(1) renders with warnings: $warnings"
done
desktop-file-validate "$usr/share/applications/org.ostreltarvex.OstrelTarvex.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/org.ostreltarvex.OstrelTarvex.metainfo.xml"
(cd "$work/root" && find . | sort) >"$work/before.txt"

# The installed command line against the simulated server, with a home of
# its own: it reads the per-user program folder and writes nothing.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$build/bin/ot-simserver" --port 0 >"$work/sim.txt" &
pids+=($!)
port=""
for _ in $(seq 100); do
  port="$(grep -o '127\.0\.0\.1:[0-9]*' "$work/sim.txt" | head -n 1 | cut -d: -f2 || true)"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "the simulated server did not start"
"$usr/bin/ostrel-tarvex-cli" status "127.0.0.1:$port" >"$work/status.txt"
grep -q '^map' "$work/status.txt" || fail "the installed command line printed no status"
"$usr/bin/ostrel-tarvex-cli" --version

# The installed program, offscreen: the first start copies the shipped tables
# into ~/.local/share/ostrel-tarvex and the program stays up (the wizard).
QT_QPA_PLATFORM=offscreen "$usr/bin/ostrel-tarvex" >"$work/gui.txt" 2>&1 &
gui=$!
pids+=("$gui")
user="$HOME/.local/share/ostrel-tarvex/data"
for _ in $(seq 150); do
  [ "$(ls "$user"/*.db 2>/dev/null | wc -l)" -ge 4 ] && break
  kill -0 "$gui" 2>/dev/null || break
  sleep 0.2
done
for table in RconCmds.db ModCmds.db VoteTypes.db GearTypes.db; do
  cmp -s "$user/$table" "$usr/share/ostrel-tarvex/data/$table" ||
    { cat "$work/gui.txt" >&2; fail "the first start did not seed $table"; }
done
sleep 2
kill -0 "$gui" 2>/dev/null || { cat "$work/gui.txt" >&2; fail "the installed program ended"; }
kill "$gui"
(cd "$work/root" && find . | sort) >"$work/after.txt"
diff -u "$work/before.txt" "$work/after.txt" || fail "something was written into the installation"

lintian --fail-on error --tag-display-limit 0 "$deb"
echo "package-check: all good"
