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
# A test killed by SIGKILL cannot end what it started: whatever carries this run's folder in its environment
# is asked to end, then killed.
end_leftovers() {
  local p pids=()
  for p in /proc/[0-9]*; do
    grep -qzF "TALLYX_TEST_DBDIR=$work/db" "$p/environ" 2>/dev/null && pids+=("${p#/proc/}")
  done
  [ ${#pids[@]} -gt 0 ] || return 0
  echo "Ending what the tests left running: ${pids[*]}" >&2
  kill -TERM "${pids[@]}" 2>/dev/null || true
  for _ in $(seq 1 50); do
    any_running "${pids[@]}" || return 0
    sleep 0.1
  done
  kill -KILL "${pids[@]}" 2>/dev/null || true
}
any_running() {
  local p
  for p in "$@"; do kill -0 "$p" 2>/dev/null && return 0; done
  return 1
}
cleanup() { unset TALLYX_TEST_DBDIR; end_leftovers; fb_stop; rm -rf "$work"; }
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
