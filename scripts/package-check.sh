#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package as a user would meet it: builds it
# (scripts/package.sh), unpacks it into a temporary root, runs the installed
# command line against the simulated game server, starts the installed
# program offscreen with a fresh home (its first start seeds the user's
# program folder, and nothing is written where it is installed), validates
# the desktop entry, the AppStream metadata, the README and the manual pages,
# and runs lintian and hardening-check, which must report no error and no
# missing hardening.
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

# Lintian with its informational tags: no error, and none of its hardening
# tags (missing BIND_NOW, fortified calls, RELRO, PIE, or sections a strip
# leaves behind).
lintian -I --fail-on error --tag-display-limit 0 "$deb" | tee "$work/lintian.txt"
if grep -E 'hardening-|binary-has-unneeded-section' "$work/lintian.txt"; then
  fail "lintian reports missing hardening"
fi

# hardening-check on every binary. Two of its checks need a word:
# - Control-flow protection (-fcf-protection) is not among Debian 12's build
#   flags (dpkg-buildflags gives it from dpkg 1.22 on), so it is not asked for.
# - It calls a binary unfortified when it links no fortified (__*_chk) libc
#   function. That also happens to a binary built with -D_FORTIFY_SOURCE=2
#   whose calls all have sizes the compiler cannot see (then glibc calls the
#   plain function) or can prove safe. So every compile command of the package
#   build must carry the fortify define and the stack protector, and only a
#   binary without any fortified function is checked without that one test.
commands="$(grep -c '"command":' "$build/compile_commands.json")"
[ "$commands" -gt 0 ] || fail "no compile commands in $build"
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong; do
  with="$(grep '"command":' "$build/compile_commands.json" | grep -c -- " $flag ")" || true
  [ "$with" -eq "$commands" ] || fail "$((commands - with)) of $commands files were compiled without $flag"
done
binaries=0
while IFS= read -r -d '' file; do
  file -b "$file" | grep -q '^ELF' || continue
  binaries=$((binaries + 1))
  options=(--nocfprotection)
  symbols="$(objdump -T "$file")"
  if ! grep -q ' __[a-z0-9_]*_chk$' <<<"$symbols"; then
    echo "package-check: ${file#"$work/root"} links no fortified function; its sources were compiled with them"
    options+=(--nofortify)
  fi
  hardening-check "${options[@]}" "$file" || fail "hardening-check: ${file#"$work/root"}"
done < <(find "$work/root" -type f -print0)
[ "$binaries" -ge 3 ] || fail "found only $binaries binaries in the package"
echo "package-check: all good"
