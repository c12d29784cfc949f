#!/usr/bin/env bash
# The install step leaves a working program folder: the template database reachable by the database server's
# group, and a valid desktop entry for each program whose program and icon are where it says.
#   check-install.sh <build folder>
set -euo pipefail
build=$1
dest=$(mktemp -d /var/tmp/tallyx-install.XXXXXX)
trap 'rm -rf "$dest"' EXIT
prefix=/usr/local
DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >"$dest.log" 2>&1 || { cat "$dest.log" >&2; rm -f "$dest.log"; exit 1; }
rm -f "$dest.log"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

base=$dest$prefix/lib/tallyx/Base
if getent group firebird >/dev/null; then
  [ "$(stat -c %G:%a "$base")" = firebird:2775 ] || fail "$base is $(stat -c %G:%a "$base"), not firebird:2775"
  [ "$(stat -c %G:%a "$base/TALLYXMAIN.FDB")" = firebird:664 ] ||
    fail "the template is $(stat -c %G:%a "$base/TALLYXMAIN.FDB"), not firebird:664"
fi

for name in tallyx horlan; do
  entry=$dest$prefix/share/applications/$name.desktop
  [ -f "$entry" ] || { fail "no desktop entry $entry"; continue; }
  desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
  program=$(sed -n 's/^Exec="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ "$program" = "$prefix/lib/tallyx/$name" ] || fail "$entry starts \"$program\""
  [ -x "$dest$program" ] || fail "$entry starts $program, which is not installed"
  [ -f "$dest$icon" ] || fail "$entry shows the icon $icon, which is not installed"
done

# Horlan draws its metafiles with a program it looks for beside itself.
[ -x "$dest$prefix/lib/tallyx/horlan-picture" ] || fail "horlan-picture is not installed beside horlan"

[ "$failures" -eq 0 ] || exit 1
echo "install: template database for the group firebird, desktop entries of tallyx and horlan valid"
