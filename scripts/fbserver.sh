# Sourced by the run and test scripts: start a Firebird server on this machine when none serves port 3050,
# and stop it again on exit. A server that was already running is used and left alone.

FB_STARTED_PID=""
FB_SUDO=""
[ "$(id -u)" -eq 0 ] || FB_SUDO=sudo

fb_port_open() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

# The administrator's credentials, from the per-user settings file the programs use (defaults as there).
fb_credential() {
  local key=$1 default=$2 file="${XDG_CONFIG_HOME:-$HOME/.config}/Tallyx/tallyx.conf" value=""
  if [ -r "$file" ]; then
    # Read as the programs read it: blanks around the value dropped, a value in double quotes unquoted.
    value=$(awk -v k="$key" '
      function trim(t) { gsub(/^[ \t\r]+|[ \t\r]+$/, "", t); return t }
      /^[ \t]*\[/ { s = trim($0); next }
      s == "[database]" && index($0, "=") && trim(substr($0, 1, index($0, "=") - 1)) == k {
        v = trim(substr($0, index($0, "=") + 1))
        if (v ~ /^".*"$/ && length(v) >= 2) {
          q = substr(v, 2, length(v) - 2); v = ""
          for (i = 1; i <= length(q); i++) {
            c = substr(q, i, 1)
            if (c == "\\" && i < length(q)) { i++; c = substr(q, i, 1) }
            v = v c
          }
        }
        printf "%s", v; exit
      }' "$file")
  fi
  printf '%s' "${value:-$default}"
}

fb_start() {
  if fb_port_open; then
    echo "Using the Firebird server already running on port 3050."
    return 0
  fi
  local user password lockdir
  user=$(fb_credential user SYSDBA)
  password=$(fb_credential password masterkey)
  # With the server stopped the security database opens embedded; a lock folder of our own keeps root-owned
  # lock files out of the server's.
  lockdir=$(mktemp -d)
  printf "create or alter user %s password '%s' using plugin Srp;\n" "$user" "${password//\'/\'\'}" |
    $FB_SUDO env FIREBIRD_LOCK="$lockdir" isql-fb -q -user SYSDBA /var/lib/firebird/3.0/system/security3.fdb >/dev/null
  rm -rf "$lockdir"
  local log=/var/tmp/tallyx-firebird.log
  $FB_SUDO setsid setpriv --reuid=firebird --regid=firebird --init-groups /usr/sbin/firebird >"$log" 2>&1 &
  FB_STARTED_PID=$!
  for _ in $(seq 1 100); do
    fb_port_open && { echo "Firebird server started (pid $FB_STARTED_PID)."; return 0; }
    kill -0 "$FB_STARTED_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "The Firebird server did not start; see $log" >&2
  return 1
}

fb_stop() {
  [ -n "$FB_STARTED_PID" ] || return 0
  $FB_SUDO kill "$FB_STARTED_PID" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$FB_STARTED_PID" 2>/dev/null || break
    sleep 0.1
  done
  FB_STARTED_PID=""
}

# A folder the server (group firebird) can enter and write, and nobody else but its owner.
fb_shared_folder() {
  local dir=$1
  $FB_SUDO mkdir -p "$dir"
  $FB_SUDO chgrp firebird "$dir"
  $FB_SUDO chmod 2770 "$dir"
}
