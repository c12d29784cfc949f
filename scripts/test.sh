#!/usr/bin/env bash
# Installs what is missing, builds everything, starts a Firebird server when none runs, runs every test, stops
# the server it started.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TALLYX_BUILD_DIR:-$root/build}

"$root/scripts/setup-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"

source "$root/scripts/fbserver.sh"
work=$(mktemp -d /var/tmp/tallyx-tests.XXXXXX)
cleanup() { fb_stop; rm -rf "$work"; }
trap cleanup EXIT
fb_start

# Throwaway databases live where the server can read and write them; it may pass through $work.
chmod 711 "$work"
fb_shared_folder "$work/db"
export TALLYX_TEST_DBDIR=$work/db
# The tests keep their settings apart from the user's, with the same credentials.
mkdir -p "$work/config/Tallyx"
src="${XDG_CONFIG_HOME:-$HOME/.config}/Tallyx/tallyx.conf"
[ -r "$src" ] && install -m 600 "$src" "$work/config/Tallyx/tallyx.conf"
export XDG_CONFIG_HOME=$work/config

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
