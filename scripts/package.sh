#!/usr/bin/env bash
# Builds the Debian packages into <build>/packages:
#   ruvato-rendo_<version>_<arch>.deb            the wizard, ruvato-export, the menu
#                                                entry, the icon, the manual pages
#   ruvato-server-routines_<version>_<arch>.deb  the server file routines
#   scripts/package.sh [BUILD_DIR]               (default build/, the folder of
#                                                ./run.sh and ./test.sh)
# Installs what is missing, builds only what the packages hold and lets CPack
# make the packages from the install rules (packaging/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

./scripts/install-deps.sh --package
if grep -qs '^RUVATO_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt"; then
  echo "package: $build is a sanitizer build; the packages come from a normal build" >&2
  exit 2
fi
# The install rules need nothing but what is built here: the packages do not
# wait for every test program.
cmake -S . -B "$build" -G Ninja -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j "$(nproc)" \
  --target ruvato-rendo ruvato-export ruvato_fileops shipped_files package_files
rm -f "$build"/packages/*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; exit 1; }
ls -l "$build"/packages/*.deb
