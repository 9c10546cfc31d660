#!/usr/bin/env bash
# Puts up the database server of the client/server mode on a Debian machine with
# firebird3.0-server, step by step, and prints what a client enters in
# "サーバー設定". Run as root on the server:
#
#   scripts/server-setup.sh --data /srv/ruvato/data [--account DbAccount.ini]
#                           [--module libruvato_fileops.so] [--host NAME]
#
#   --data DIR       the server's data folder: the system database mraccdef.fdb
#                    lives here and the datasets below it (created when missing,
#                    given to the server's account)
#   --account FILE   the product account, [Database] USER and PASSWORD of a
#                    DbAccount.ini (default: the one beside the programs,
#                    /usr/lib/ruvato/DbAccount.ini, else build/bin/DbAccount.ini)
#   --module FILE    the server routines library (default: the one of the
#                    ruvato-server-routines package, else build/udr/)
#   --host NAME      the name clients reach this machine by (default: hostname)
#
# Steps: (1) the server routines library in Firebird's plugins/udr folder,
# (2) the data folder and its data places (DIR01 to DIR99, beside it) as data
# roots in ruvato_udr.conf, (3) the product account in the server's security
# database, (4) the system database with the server routines (an existing
# one, the accounting product's own, is kept and only gets the routines),
# (5) the settings for the clients.
#
# --instance DIR --port N sets up the private instance of scripts/fbserver.sh
# (its own root, security database and loopback port, started when it is not
# running) in place of the machine's server; the tests use it, and no root is
# needed there. The machine's default instance is then never touched.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
FB_LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
FB_ETC=/etc/firebird/3.0

data=
account=
module=
host=
instance=
port=

die() {
  echo "server-setup: $*" >&2
  exit 1
}

usage() {
  sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//' >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case $1 in
    --data) data=${2:-} ;;
    --account) account=${2:-} ;;
    --module) module=${2:-} ;;
    --host) host=${2:-} ;;
    --instance) instance=${2:-} ;;
    --port) port=${2:-} ;;
    -h | --help) usage ;;
    *) usage ;;
  esac
  [ $# -ge 2 ] || usage
  shift 2
done

[ -n "$data" ] || usage
case $data in
  /*) ;;
  *) die "the data folder must be an absolute path: $data" ;;
esac
case $data in
  *"'"* | *\\* | *$'\n'* | *$'\r'*) die "the data folder must not hold a quote, a backslash or a line end: $data" ;;
esac
data=${data%/}
if [ -n "$instance" ]; then
  [[ "$port" =~ ^[0-9]+$ ]] || die "--instance needs --port N"
  mkdir -p "$instance"
  instance=$(cd "$instance" && pwd)
else
  [ -z "$port" ] || die "--port goes with --instance (the machine's server keeps its own port)"
  [ "$(id -u)" -eq 0 ] || die "run as root (sudo), or give --instance DIR --port N"
  [ -x /usr/sbin/firebird ] || die "firebird3.0-server is not installed (apt-get install firebird3.0-server)"
fi

# --- the product account

ini_value() { # FILE KEY: the key's value in section [Database]
  awk -v key="$2" '
    { sub(/\r$/, "") }
    /^\[/ { section = tolower($0) == "[database]" }
    section && index($0, "=") {
      k = substr($0, 1, index($0, "=") - 1); v = substr($0, index($0, "=") + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", k); gsub(/^[ \t]+|[ \t]+$/, "", v)
      if (toupper(k) == key) { print v; exit }
    }' "$1"
}

if [ -z "$account" ]; then
  for f in /usr/lib/ruvato/DbAccount.ini "$top/build/bin/DbAccount.ini"; do
    if [ -r "$f" ]; then
      account=$f
      break
    fi
  done
fi
[ -n "$account" ] && [ -r "$account" ] || die "no readable DbAccount.ini; name one with --account FILE"
user=$(ini_value "$account" USER | tr '[:lower:]' '[:upper:]')
password=$(ini_value "$account" PASSWORD | tr '[:upper:]' '[:lower:]')
[[ "$user" =~ ^[A-Z][A-Z0-9_]*$ ]] || die "$account: [Database] USER is missing or no plain name"
[ -n "$password" ] || die "$account: [Database] PASSWORD is missing"
case $password in
  *"'"*) die "$account: the password must not hold a quote" ;;
esac

# --- (1) the server routines library

if [ -z "$module" ]; then
  for f in "$FB_LIB/plugins/udr/libruvato_fileops.so" "$top/build/udr/libruvato_fileops.so"; do
    if [ -f "$f" ]; then
      module=$f
      break
    fi
  done
fi
[ -n "$module" ] && [ -f "$module" ] || die "no server routines library; install ruvato-server-routines or name it with --module FILE"

if [ -n "$instance" ]; then
  fb_root=$instance/root
  conf=$fb_root/ruvato_udr.conf
  # fbserver.sh copies the library into its own root when it prepares it.
  RUVATO_UDR_LIB=$module RUVATO_FB_PORT=$port "$here/fbserver.sh" start "$instance"
  server=127.0.0.1/$port
  export ISC_USER=SYSDBA ISC_PASSWORD=masterkey
else
  fb_root=$FB_LIB
  conf=$FB_ETC/ruvato_udr.conf
  lib=$fb_root/plugins/udr/libruvato_fileops.so
  if [ "$(realpath "$module")" != "$(realpath -m "$lib")" ]; then
    # A new file renamed over the old one: a running server keeps the library
    # it mapped intact.
    install -m 0644 "$module" "$lib.new"
    mv -f "$lib.new" "$lib"
  fi
  [ -e "$fb_root/ruvato_udr.conf" ] || ln -s "$conf" "$fb_root/ruvato_udr.conf"
  [ -f "$conf" ] || printf '%s\n' "# The folders the server routines may act in (scripts/server-setup.sh)." >"$conf"
  server=localhost
  [ -r "$FB_ETC/SYSDBA.password" ] || die "$FB_ETC/SYSDBA.password is missing: dpkg-reconfigure firebird3.0-server"
  # shellcheck disable=SC1091
  . "$FB_ETC/SYSDBA.password"
  export ISC_USER=SYSDBA ISC_PASSWORD
fi
echo "1) server routines: $fb_root/plugins/udr/libruvato_fileops.so"

# --- (2) the data folder and its data root

if [ -n "$instance" ]; then
  mkdir -p "$data"
else
  install -d -o firebird -g firebird -m 0770 "$data"
fi
if ! grep -qxF "DataRoot = $data" "$conf"; then
  echo "DataRoot = $data" >>"$conf"
fi
# The further data places that clients create ("データの場所の設定") are the
# folders named after the data folder and a two-digit number, beside it.
for n in $(seq -w 1 99); do
  if ! grep -qxF "DataRoot = $data$n" "$conf"; then
    echo "DataRoot = $data$n" >>"$conf"
  fi
done
echo "2) data folder: $data and its places ${data}01 to ${data}99 (data roots in $conf)"

# --- (3) the product account

# The security database takes no remote attachment: the account is made
# through a scratch database of SYSDBA's in the data folder, dropped again.
scratch=$data/.server-setup-$$.fdb
isql-fb -q -b <<SQL >/dev/null
CREATE DATABASE '$server:$scratch';
CREATE OR ALTER USER $user PASSWORD '$password';
GRANT CREATE DATABASE TO USER $user;
COMMIT;
DROP DATABASE;
SQL
echo "3) database account: $user"

# --- (4) the system database

sysdb=$data/mraccdef.fdb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -e "$sysdb" ]; then
  # The accounting product's own system database: its tables stay as they
  # are; the server routines are declared (again) by the database owner.
  {
    echo "SET NAMES SJIS_0208;"
    echo "CONNECT '$server:$sysdb' USER '$user' PASSWORD '$password';"
    echo "SET BAIL ON;"
    cat "$top/schema/server_routines.sql"
  } >"$work/routines.sql"
  if ! isql-fb -q -b -i "$work/routines.sql" >"$work/out" 2>&1; then
    cat "$work/out" >&2
    die "the server routines could not be declared in $sysdb (is $user its owner?)"
  fi
  echo "4) system database: $sysdb kept, server routines declared"
else
  {
    echo "SET NAMES SJIS_0208;"
    echo "SET SQL DIALECT 3;"
    echo "CREATE DATABASE '$server:$sysdb' USER '$user' PASSWORD '$password'"
    echo "  PAGE_SIZE 8192 DEFAULT CHARACTER SET SJIS_0208;"
    echo "SET BAIL ON;"
    iconv -f UTF-8 -t CP932 "$top/schema/system.sql"
    iconv -f UTF-8 -t CP932 "$top/schema/server_routines.sql"
  } >"$work/load.sql"
  if ! ISC_USER=$user ISC_PASSWORD=$password isql-fb -q -b -i "$work/load.sql" >"$work/out" 2>&1; then
    cat "$work/out" >&2
    die "the system database $sysdb could not be created"
  fi
  echo "4) system database: $sysdb created (owner $user, with the server routines)"
fi

# --- (5) what the clients enter

[ -n "$host" ] || host=$(hostname)
[ -z "$instance" ] || host=$server
tcp_port=${port:-3050}
cat <<TEXT
5) クライアントの「サーバー設定」に入力する値:
   コンピュータ名: $host
   データの場所:   $data
   (ファイアウォールでは TCP $tcp_port 番ポートへの接続を許可して下さい。)
TEXT
