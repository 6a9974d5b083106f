#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package as a user would meet it: builds it
# (scripts/package.sh), unpacks it into a temporary root, runs the installed
# command line against the simulated game server, starts the installed
# program offscreen with a fresh home (its first start seeds the user's
# program folder, and nothing is written where it is installed), validates
# the desktop entry, the AppStream metadata, the README and the manual pages,
# runs lintian and hardening-check, which must report no error and no
# missing hardening, checks its Depends and Recommends, and builds it again
# from a copy of the sources in another folder: the two packages must be the
# same byte for byte.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# One time for both builds of the reproducibility check below: the copy there
# is no git checkout. scripts/package.sh says where it comes from otherwise.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)"
  [ -n "$SOURCE_DATE_EPOCH" ] && export SOURCE_DATE_EPOCH
fi
deb="$("$root/scripts/package.sh" | tail -n 1)"
build="$(dirname "$deb")"
echo "package-check: $deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\|Recommends\):/  \1:/p'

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
# The browser opener for the help guide and the links is recommended; the
# window fonts are Debian's, read from fonts-wine's files, not a copy.
dpkg-deb -f "$deb" Recommends | grep -qw xdg-utils || fail "the package does not recommend xdg-utils"
dpkg-deb -f "$deb" Depends | grep -qw fonts-wine || fail "the package does not depend on fonts-wine"
# They are the files other builds carry, so the windows keep the metrics they
# are laid out for.
for font in tahoma.ttf tahomabd.ttf; do
  cmp -s "/usr/share/wine/fonts/$font" "$root/resources/fonts/$font" ||
    fail "fonts-wine's $font is not the one the windows are laid out with"
done
strings -el "$usr/bin/ostrel-tarvex" | grep -x /usr/share/wine/fonts >/dev/null ||
  fail "the program does not read fonts-wine's fonts"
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
# No path of the folders it was built in is in the package, as bytes or as a
# Qt text (UTF-16).
for folder in "$(cd "$root" && pwd -P)" "$(cd "$build" && pwd -P)"; do
  if grep -rlaF -- "$folder" "$work/root"; then
    fail "the files above hold the build's path $folder"
  fi
  while IFS= read -r -d '' file; do
    if strings -a -el "$file" | grep -F -- "$folder" >/dev/null; then
      fail "${file#"$work/root"} holds the build's path $folder"
    fi
  done < <(find "$work/root" -type f -print0)
done

# Reproducible: the same sources, copied to another folder and built there
# (only what the package holds), give the same package byte for byte.
again="$work/again/ostrel-tarvex-src"
mkdir -p "$again"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -xf - -C "$again"
else
  (cd "$root" && tar --exclude='./build*' -cf - .) | tar -xf - -C "$again"
fi
started=$SECONDS
deb2="$(OT_PACKAGE_TARGETS=release OT_PACKAGE_BUILD_DIR= "$again/scripts/package.sh" | tail -n 1)"
echo "package-check: the second build took $((SECONDS - started)) s"
if ! cmp -s "$deb" "$deb2"; then
  # Name what differs: the container's members, then each file.
  mkdir -p "$work/one" "$work/two"
  (cd "$work/one" && ar x "$deb" && ar tv "$deb") >"$work/one.ar"
  (cd "$work/two" && ar x "$deb2" && ar tv "$deb2") >"$work/two.ar"
  diff "$work/one.ar" "$work/two.ar" || true
  for side in one two; do
    pkg="$deb"
    [ "$side" = two ] && pkg="$deb2"
    dpkg-deb -R "$pkg" "$work/$side/tree"
    dpkg-deb --fsys-tarfile "$pkg" | tar -tvf - >"$work/$side.tar"
  done
  diff "$work/one.tar" "$work/two.tar" || true
  diff -rq "$work/one/tree" "$work/two/tree" || true
  # Both kept for a closer look (diffoscope, cmp -l).
  rm -rf "$build/reproducibility"
  mkdir -p "$build/reproducibility"
  cp -a "$work/one/tree" "$build/reproducibility/here"
  cp -a "$work/two/tree" "$build/reproducibility/elsewhere"
  cp -a "$again/build-package" "$build/reproducibility/elsewhere-build"
  fail "the package built in $again differs from $deb (both unpacked in $build/reproducibility)"
fi
echo "package-check: the package is the same when built in another folder"
echo "package-check: all good"
