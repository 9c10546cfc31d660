#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with.
#   scripts/install-deps.sh             what ./run.sh and ./test.sh need
#   scripts/install-deps.sh --package   also the tools that build and check the
#                                       Debian packages (scripts/package.sh)
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  qt6-base-dev qt6-translations-l10n libxml2-dev
  xvfb xauth fonts-ipafont-gothic
  clang-14 libclang-rt-14-dev clang-format clang-tidy
  scdoc librsvg2-bin desktop-file-utils
)
case "${1:-}" in
  "") ;;
  # dpkg-shlibdeps (dpkg-dev) and file for CPack, lintian for the check, man-db
  # for `man -w` of the installed pages.
  --package) packages+=(dpkg-dev file lintian man-db) ;;
  *) echo "usage: $0 [--package]" >&2; exit 2 ;;
esac
if [ "${RUVATO_EXTRA_PACKAGES:-}" != "" ]; then
  read -r -a extra <<<"$RUVATO_EXTRA_PACKAGES"
  packages+=("${extra[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}" >&2
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing and only root can install them: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt_quiet() { apt-get -q -y -o Dpkg::Use-Pty=0 "$@" >/tmp/ruvato-apt.log 2>&1 || { cat /tmp/ruvato-apt.log >&2; return 1; }; }
if ! apt_quiet install --no-install-recommends "${missing[@]}"; then
  apt_quiet update
  apt_quiet install --no-install-recommends "${missing[@]}"
fi
