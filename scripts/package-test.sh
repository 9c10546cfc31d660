#!/usr/bin/env bash
# The Debian packages as an office installs them. Builds them (scripts/package.sh),
# checks them with lintian (no error), installs them with apt-get, uses the
# installed programs (version, manual pages, menu entry, a demo machine exported
# byte for byte as the build folder's ruvato-export exports it), reinstalls over
# a changed configuration file, removes and purges them and checks that nothing
# of them is left but, after the removal, the configuration files.
#   scripts/package-test.sh [BUILD_DIR]       (default build/; as root)
# The packages are purged, and what their installation pulled in removed again,
# however the test ends. Neither the machine's Firebird instance nor a private
# test server is touched: nothing restarts a server, and the embedded engine of
# the exports keeps its lock files in a private folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
started=$SECONDS
names=(ruvato-rendo ruvato-server-routines)

say() { echo "package-test: $*"; }
die() {
  echo "package-test: FAIL: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || { echo "package-test: needs root (apt-get install)" >&2; exit 2; }
present() { dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null | grep -qvx 'not-installed'; }
for p in "${names[@]}"; do
  if present "$p"; then
    echo "package-test: $p is on this machine already; it is left as it is" >&2
    exit 2
  fi
done

./scripts/package.sh "$build"
build=$(cd "$build" && pwd)
version=$("$build/bin/ruvato-export" --version | awk '{print $2}')
arch=$(dpkg --print-architecture)
rendo_deb=$build/packages/ruvato-rendo_${version}_$arch.deb
routines_deb=$build/packages/ruvato-server-routines_${version}_$arch.deb
[ -f "$rendo_deb" ] && [ -f "$routines_deb" ] || die "no packages of version $version in $build/packages"

say "lintian"
lintian --fail-on error --tag-display-limit 0 "$rendo_deb" "$routines_deb" ||
  die "lintian reports errors"

work=$(mktemp -d /tmp/ruvato-package-test.XXXXXX)
attempted=0
etc_existed=0
[ -e /etc/ruvato ] && etc_existed=1
# The packages on the machine (not those dpkg only remembers).
installed_list() { dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 != "not-installed" {print $2}' | sort; }
installed_list >"$work/before"
export DEBIAN_FRONTEND=noninteractive
cleanup() {
  local status=$?
  set +e
  if [ $attempted -eq 1 ]; then
    for p in "${names[@]}"; do
      if present "$p"; then
        apt_get purge "$p" >"$work/purge.log" 2>&1 || cat "$work/purge.log" >&2
      fi
    done
    # What the installation pulled in and the machine did not have before.
    installed_list | comm -13 "$work/before" - >"$work/pulled"
    if [ -s "$work/pulled" ]; then
      say "removing what the installation pulled in: $(echo $(cat "$work/pulled"))"
      apt_get purge $(cat "$work/pulled") >>"$work/purge.log" 2>&1 || cat "$work/purge.log" >&2
    fi
  fi
  rm -rf "$work"
  [ $status -eq 0 ] && say "passed in $((SECONDS - started)) s" || say "failed (status $status)"
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
# Another apt run on the machine is waited for rather than failed on.
apt_get() { apt-get -q -y -o DPkg::Lock::Timeout=300 "$@"; }

say "apt-get install"
attempted=1
apt_get install --no-install-recommends "$rendo_deb" "$routines_deb" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; die "apt-get install failed"; }
installed_list | comm -13 "$work/before" - >"$work/new"
say "installed: $(echo $(cat "$work/new"))"
dpkg -L "${names[@]}" | sort -u >"$work/files"

# The programs from the path, their version and their manual pages.
[ "$(command -v ruvato-export)" = /usr/bin/ruvato-export ] || die "ruvato-export is not /usr/bin/ruvato-export"
for p in ruvato-export ruvato-rendo; do
  [ "$("$p" --version)" = "$p $version" ] || die "$p --version: $("$p" --version)"
  [ "$(man -w "$p")" = "/usr/share/man/man1/$p.1.gz" ] || die "man -w $p: $(man -w "$p" 2>&1)"
  "$p" --help >/dev/null || die "$p --help"
done

# What the programs link, and that every package of it is declared.
# The package of a library file as ldd names it (/lib is /usr/lib here, and
# dpkg knows each file by the one name its package gave it).
owner_of() {
  local p real
  real=$(readlink -f "$1")
  for p in "$1" "$real" "/usr${1#/usr}" "${1#/usr}" "/usr${real#/usr}" "${real#/usr}"; do
    dpkg -S "$p" 2>/dev/null | head -1 | cut -d: -f1 | grep . && return 0
  done
  return 0
}
depends=$(dpkg-query -W -f='${Depends}' ruvato-rendo)
for exe in /usr/lib/ruvato/ruvato-rendo /usr/lib/ruvato/ruvato-export \
  "$(dpkg -L ruvato-server-routines | grep '/libruvato_fileops\.so$')"; do
  ldd "$exe" >"$work/ldd"
  ! grep -q 'not found' "$work/ldd" || die "$exe: $(grep 'not found' "$work/ldd")"
  for lib in $(objdump -p "$exe" | awk '$1 == "NEEDED" {print $2}'); do
    path=$(awk -v lib="$lib" '$1 == lib {print $3}' "$work/ldd")
    owner=$(owner_of "$path")
    [ -n "$owner" ] || die "$exe: $lib ($path) belongs to no package"
    case $exe in
      *libruvato_fileops.so) declared=$(dpkg-query -W -f='${Depends}' ruvato-server-routines) ;;
      *) declared=$depends ;;
    esac
    tr ',|' '\n\n' <<<"$declared" | awk '{print $1}' | grep -Fqx "$owner" ||
      die "$exe needs $lib of $owner, not declared: $declared"
  done
done
say "ruvato-rendo depends on: $depends"

# Nothing points to the build or the source folder.
src=$(pwd)
if grep -rlF -e "$src" -e "$build" /usr/lib/ruvato/ \
  $(dpkg -L ruvato-server-routines | grep '\.so$') >"$work/paths" 2>/dev/null; then
  die "the build or source folder is named in: $(cat "$work/paths")"
fi

# The files beside the programs and the configuration file.
[ -f /usr/lib/ruvato/AppInfo.ini ] || die "no /usr/lib/ruvato/AppInfo.ini"
[ "$(readlink /usr/lib/ruvato/DbAccount.ini)" = /etc/ruvato/DbAccount.ini ] || die "DbAccount.ini link"
[ "$(stat -c '%a %U %G' /etc/ruvato/DbAccount.ini)" = "600 root root" ] ||
  die "/etc/ruvato/DbAccount.ini is $(stat -c '%a %U %G' /etc/ruvato/DbAccount.ini)"
grep -qx /etc/ruvato/DbAccount.ini <(dpkg-query -W -f='${Conffiles}\n' ruvato-rendo | awk '{print $1}') ||
  die "DbAccount.ini is no configuration file of the package"

# The menu entry and its icon.
desktop-file-validate /usr/share/applications/ruvato-rendo.desktop || die "desktop entry"
grep -qx 'Name\[ja\]=連動データの作成' /usr/share/applications/ruvato-rendo.desktop || die "menu name"
for size in 16 22 24 32 48 64 128 256 512; do
  [ -s "/usr/share/icons/hicolor/${size}x$size/apps/ruvato-rendo.png" ] || die "no icon of $size"
done

# A demo machine: every dataset exported with the installed program and with
# the build folder's, the files byte for byte the same.
export FIREBIRD_LOCK=$work/fblock
mkdir -p "$FIREBIRD_LOCK" "$work/installed" "$work/built"
"$build/bin/ruvato-demo" "$work/root" >"$work/demo.log" 2>&1 || { cat "$work/demo.log" >&2; die "ruvato-demo"; }
datasets=("$work"/root/common/*/data/[0-9][0-9][0-9][0-9])
export_all() { # program, output folder
  local status=0
  RUVATO_ROOT=$work/root "$1" --out-dir "$2" "${datasets[@]}" >"$2.log" 2>&1 || status=$?
  echo $status
}
installed_status=$(export_all /usr/bin/ruvato-export "$work/installed")
built_status=$(export_all "$build/bin/ruvato-export" "$work/built")
[ "$installed_status" = "$built_status" ] ||
  die "exit status $installed_status of the installed program, $built_status of the build's: $(cat "$work/installed.log")"
(cd "$work/installed" && ls) >"$work/installed.list"
(cd "$work/built" && ls) >"$work/built.list"
[ -s "$work/built.list" ] || die "the build's ruvato-export wrote no file: $(cat "$work/built.log")"
cmp -s "$work/installed.list" "$work/built.list" || die "other files: $(cat "$work/installed.list")"
while read -r f; do
  cmp "$work/installed/$f" "$work/built/$f" || die "$f differs"
done <"$work/built.list"
say "demo machine: $(wc -l <"$work/built.list") files the same (exit status $built_status)"

# The installed wizard starts on the demo machine up to its logon dialog (the
# start-up probe then cancels the logon, which ends it with status 1).
wizard_status=0
mkdir -m 0700 "$work/xdg-run"
QT_QPA_PLATFORM=offscreen RUVATO_ROOT=$work/root RUVATO_STARTUP_PROBE=1 XDG_RUNTIME_DIR=$work/xdg-run \
  ruvato-rendo >"$work/wizard.log" 2>&1 || wizard_status=$?
grep -q '^first window after' "$work/wizard.log" && [ $wizard_status -eq 1 ] ||
  die "the installed wizard did not reach its logon dialog (status $wizard_status): $(cat "$work/wizard.log")"

# A changed configuration file survives a reinstallation of the package.
echo "; changed here" >>/etc/ruvato/DbAccount.ini
apt_get install --reinstall "$rendo_deb" </dev/null >"$work/reinstall.log" 2>&1 || { cat "$work/reinstall.log" >&2; die "reinstall"; }
grep -qx '; changed here' /etc/ruvato/DbAccount.ini || die "the changed DbAccount.ini was replaced"
[ "$(stat -c '%a' /etc/ruvato/DbAccount.ini)" = 600 ] || die "DbAccount.ini mode after the reinstallation"

# Removed: only the configuration files stay. Purged: nothing stays.
conffiles=$(dpkg-query -W -f='${Conffiles}\n' "${names[@]}" | awk 'NF {print $1}' | sort)
apt_get remove "${names[@]}" >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; die "remove"; }
left_after() {
  while read -r f; do
    if [ -e "$f" ] || [ -L "$f" ]; then
      [ -d "$f" ] && [ ! -L "$f" ] && continue
      echo "$f"
    fi
  done <"$work/files"
}
[ "$(left_after)" = "$conffiles" ] || die "after removal: $(echo $(left_after)), kept should be: $(echo $conffiles)"
apt_get purge "${names[@]}" >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; die "purge"; }
[ -z "$(left_after)" ] || die "after purge: $(echo $(left_after))"
for d in /usr/lib/ruvato /usr/share/doc/ruvato-rendo /usr/share/doc/ruvato-server-routines; do
  [ ! -e "$d" ] || die "$d is left"
done
[ $etc_existed -eq 1 ] || [ ! -e /etc/ruvato ] || die "/etc/ruvato is left"
for p in "${names[@]}"; do
  ! present "$p" || die "$p is still known to dpkg"
done
