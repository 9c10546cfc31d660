#!/usr/bin/env bash
# A private Firebird server for the server-mode tests.
#   scripts/fbserver.sh start DIR    start (or keep) the instance that lives in DIR
#   scripts/fbserver.sh stop DIR     stop that instance (fine when it is not running)
#
# The instance has its own root (DIR/root), lock folder (DIR/lock), security database
# (DIR/security3.fdb: SYSDBA/masterkey and the product account MARLO/qilbon) and
# port (RUVATO_FB_PORT, default 3057), listening on 127.0.0.1 only. It never touches
# the machine's default instance, and it is stopped by its pid, never by name.
set -euo pipefail

LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
SERVER=/usr/sbin/firebird
SECURITY_SQL=/usr/share/firebird/3.0/security.sql

usage() {
  echo "usage: $0 start|stop|status DIR" >&2
  exit 2
}

[ $# -eq 2 ] || usage
action=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)
port=${RUVATO_FB_PORT:-3057}
pidfile=$dir/server.pid

# True when the pid in the pid file is a live server started from this DIR.
running_pid() {
  [ -f "$pidfile" ] || return 1
  local pid
  pid=$(cat "$pidfile" 2>/dev/null || true)
  [[ "$pid" =~ ^[0-9]+$ ]] || return 1
  [ "$(readlink "/proc/$pid/exe" 2>/dev/null || true)" = "$SERVER" ] || return 1
  tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "FIREBIRD=$dir/root" || return 1
  echo "$pid"
}

port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

prepare_root() {
  mkdir -p "$dir/root/intl" "$dir/lock" "$dir/data"
  local f
  for f in UDF lib firebird.msg; do
    ln -sfn "$LIB/$f" "$dir/root/$f"
  done
  prepare_plugins
  # The character sets must be real copies: a linked intl module is not found.
  cp "$LIB/intl/libfbintl.so" "$LIB/intl/fbintl.conf" "$dir/root/intl/"
  printf '%s\n' \
    "RemoteServicePort = $port" \
    "RemoteBindAddress = 127.0.0.1" \
    "SecurityDatabase = $dir/security3.fdb" \
    "UdfAccess = None" \
    >"$dir/root/firebird.conf"
  : >"$dir/root/databases.conf"
}

# The plugins folder is real so that its udr/ folder can hold the program's own
# server routines (src/udr): Debian's plugins are linked into it. Modules are
# copied, not linked: the engine refuses an entry point found through a link. The library is
# $RUVATO_UDR_LIB, else udr/libruvato_fileops.so in the folder above DIR (the build
# folder when DIR is <build>/fbserver); without it the routines stay missing.
# The routines may act only below the roots of ruvato_udr.conf: DIR/data and a
# second place, DIR/place.
prepare_plugins() {
  local f lib=${RUVATO_UDR_LIB:-$(dirname "$dir")/udr/libruvato_fileops.so}
  [ -L "$dir/root/plugins" ] && rm -f "$dir/root/plugins"
  rm -f "$dir/root/plugins.conf"
  mkdir -p "$dir/root/plugins/udr" "$dir/place"
  for f in "$LIB"/plugins/*; do
    # The machine's own udr folder (ruvato-server-routines installed) stays out.
    [ "$(basename "$f")" = udr ] && continue
    ln -sfn "$f" "$dir/root/plugins/$(basename "$f")"
  done
  rm -f "$dir/root/plugins/udr/"*.so
  if [ -f "$lib" ]; then
    cp "$lib" "$dir/root/plugins/udr/libruvato_fileops.so"
  fi
  # Debian's client library has its plugins folder built in, so the UDR engine
  # and its library folder are named with full paths.
  printf '%s\n' \
    "Plugin = UDR {" \
    "  Module = $LIB/plugins/udr_engine" \
    "  Config = UDR_config" \
    "}" \
    "Config = UDR_config {" \
    "  path = $dir/root/plugins/udr" \
    "}" \
    >"$dir/root/plugins.conf"
  printf '%s\n' "DataRoot = $dir/data" "DataRoot = $dir/place" >"$dir/root/ruvato_udr.conf"
}

create_security_db() {
  [ -f "$dir/security3.fdb" ] && return 0
  local isql=(env FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock" isql-fb -q)
  echo "create database '$dir/security3.fdb';" | "${isql[@]}"
  "${isql[@]}" -user SYSDBA -i "$SECURITY_SQL" "$dir/security3.fdb"
  "${isql[@]}" -user SYSDBA "$dir/security3.fdb" <<'SQL'
create or alter user SYSDBA password 'masterkey';
create or alter user MARLO password 'qilbon' grant admin role;
grant create database to user MARLO;
commit;
SQL
}

start() {
  if running_pid >/dev/null; then
    return 0
  fi
  if port_open "$port"; then
    echo "fbserver: port $port is already in use by another program" >&2
    return 1
  fi
  prepare_root
  create_security_db
  FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock" setsid "$SERVER" </dev/null >"$dir/server.log" 2>&1 &
  echo $! >"$pidfile"
  local i
  for i in $(seq 1 150); do
    if port_open "$port"; then
      running_pid >/dev/null && return 0
      break
    fi
    if ! running_pid >/dev/null; then
      break
    fi
    sleep 0.1
  done
  echo "fbserver: the server in $dir did not come up on port $port" >&2
  cat "$dir/server.log" >&2 || true
  stop
  return 1
}

stop() {
  local pid
  if ! pid=$(running_pid); then
    rm -f "$pidfile"
    return 0
  fi
  kill -TERM "$pid" 2>/dev/null || true
  local i
  for i in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    for i in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -f "$pidfile"
}

case "$action" in
  start) start ;;
  stop) stop ;;
  status) running_pid ;;
  *) usage ;;
esac
