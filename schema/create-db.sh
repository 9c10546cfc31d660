#!/bin/sh
# Creates a fixture database of the accounting product with the embedded
# engine and loads one schema variant into it.
#
#   schema/create-db.sh VARIANT /absolute/path/to/file.fdb
#
# VARIANT: system | system_old | dataset | dataset_old | dataset_v11
#   system       system database, current schema (version 16.0.0)
#   system_old   system database before 11.0.1 (system.sql + system_old.sql)
#   dataset      dataset database, current schema (ACCVERSION 16.0.0)
#   dataset_old  16.0.0 dataset without the optional columns (dataset.sql + dataset_old.sql)
#   dataset_v11  11.9.9 dataset (dataset_old + dataset_v11.sql)
#
# The file must not exist yet. The owner is $RUVATO_DB_OWNER (default MARLO,
# the application's database user); SYSDBA can open it too. Runs as root
# without a server; as another user the lock folder must be writable, which
# is why a private FIREBIRD_LOCK is used unless one is set.
# The .sql files are UTF-8; they are converted to CP932 and loaded with
# connection character set SJIS_0208, exactly the bytes the program sends.
set -eu

usage() {
    echo "usage: $0 system|system_old|dataset|dataset_old|dataset_v11 /absolute/path.fdb" >&2
    exit 2
}
[ $# -eq 2 ] || usage
variant=$1
target=$2
case $target in
    /*) ;;
    *) echo "$0: the database path must be absolute: $target" >&2; exit 2 ;;
esac
case $target in
    *"'"*) echo "$0: the database path must not contain a quote: $target" >&2; exit 2 ;;
esac
if [ -e "$target" ]; then
    echo "$0: $target exists already" >&2
    exit 1
fi

here=$(cd "$(dirname "$0")" && pwd)
case $variant in
    system)      files="system.sql" ;;
    system_old)  files="system.sql system_old.sql" ;;
    dataset)     files="dataset.sql" ;;
    dataset_old) files="dataset.sql dataset_old.sql" ;;
    dataset_v11) files="dataset.sql dataset_old.sql dataset_v11.sql" ;;
    *) usage ;;
esac

owner=${RUVATO_DB_OWNER:-MARLO}
case $owner in
    *[!A-Za-z0-9_]*|'') echo "$0: bad owner name: $owner" >&2; exit 2 ;;
esac

own_lock=
if [ -z "${FIREBIRD_LOCK:-}" ]; then
    FIREBIRD_LOCK=$(mktemp -d "${TMPDIR:-/tmp}/ruvato-fblock.XXXXXX")
    export FIREBIRD_LOCK
    own_lock=$FIREBIRD_LOCK
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/ruvato-schema.XXXXXX")
cleanup() {
    rm -rf "$work"
    if [ -n "$own_lock" ]; then rm -rf "$own_lock"; fi
}
trap cleanup EXIT

# Create first, then switch forced writes off (a throwaway fixture gains
# nothing from syncing every page; loading is three times faster), then load.
if ! echo "CREATE DATABASE '$target' USER '$owner' PAGE_SIZE 8192 DEFAULT CHARACTER SET SJIS_0208;" \
        | isql-fb -q -b > "$work/out" 2>&1; then
    cat "$work/out" >&2
    echo "$0: cannot create $target" >&2
    exit 1
fi
fail() {
    cat "$work/out" >&2
    rm -f "$target"
    echo "$0: $1" >&2
    exit 1
}
gfix -user "$owner" -write async "$target" > "$work/out" 2>&1 || fail "gfix on $target failed"

script=$work/load.sql
{
    echo "SET NAMES SJIS_0208;"
    echo "SET SQL DIALECT 3;"
    echo "CONNECT '$target' USER '$owner';"
    echo "SET BAIL ON;"
} > "$script"
for f in $files; do
    iconv -f UTF-8 -t CP932 "$here/$f" >> "$script" || fail "$f is not convertible to CP932"
done
isql-fb -q -b -i "$script" > "$work/out" 2>&1 || fail "loading $variant into $target failed"
