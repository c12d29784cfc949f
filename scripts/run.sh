#!/usr/bin/env bash
# Sets up, builds and installs the system, starts a Firebird server when none runs, and runs one program:
#   scripts/run.sh tallyx   or   scripts/run.sh horlan
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TALLYX_BUILD_DIR:-$root/build}
prefix=${TALLYX_PREFIX:-/opt/tallyx}
program=${1:-}
case "$program" in
  tallyx|horlan) ;;
  *) echo "usage: $0 tallyx|horlan" >&2; exit 2 ;;
esac

"$root/scripts/setup-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"

source "$root/scripts/fbserver.sh"
# The install step gives the template database to the server's group and makes /var/lib/tallyx.
$FB_SUDO cmake --install "$build" --prefix "$prefix" >/dev/null
folder="$prefix/lib/tallyx"
# A desktop user works with the server's files through its group (takes effect at the next login).
if [ "$(id -u)" -ne 0 ] && ! id -nG | grep -qw firebird; then
  $FB_SUDO usermod -aG firebird "$(id -un)"
  echo "You were added to the group firebird; log in again so that new competitions can be written." >&2
fi

trap fb_stop EXIT
fb_start
"$folder/$program"
