#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest.
#   ./test.sh               the normal build in build/, then the fuzz smoke run
#                           (clang + libFuzzer in build-fuzz/, each target for
#                           RUVATO_FUZZ_SECONDS seconds, default 20)
#   ./test.sh --sanitize    the same suite built with ASan+UBSan in build-asan/
#   ./test.sh --no-fuzz     without the fuzz smoke run
# Extra arguments after "--" go to ctest (e.g. ./test.sh -- -R Ini).
# Compiler warnings are errors (RUVATO_WERROR=ON).
# RUVATO_BUILD_DIR names another build folder for the suite.
set -euo pipefail
cd "$(dirname "$0")"

build=build
sanitize=0
fuzz=1
# A compiler warning fails the build here (RUVATO_WERROR).
cmake_args=(-DRUVATO_WERROR=ON)
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) build=build-asan; sanitize=1; fuzz=0
                cmake_args+=(-DRUVATO_SANITIZE=ON -DRUVATO_BENCHMARKS=OFF) ;;
    --no-fuzz) fuzz=0 ;;
    --) shift; break ;;
    *) echo "usage: $0 [--sanitize] [--no-fuzz] [-- ctest-args]" >&2; exit 2 ;;
  esac
  shift
done
build=${RUVATO_BUILD_DIR:-$build}

if [ $sanitize -eq 1 ]; then
  # Leaks are reported for our code only: the Firebird client and engine keep
  # process-wide objects until exit on purpose (scripts/lsan.supp names only
  # their libraries).
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0:use_tls=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi

./scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja "${cmake_args[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

# The server-mode tests talk to a private Firebird server on loopback.
case "$build" in
  /*) export RUVATO_FB_SERVER_DIR="$build/fbserver" ;;
  *) export RUVATO_FB_SERVER_DIR="$PWD/$build/fbserver" ;;
esac
if [ -x scripts/fbserver.sh ]; then
  # Our own server from an earlier run is reused; otherwise take the first free
  # port from 3057 on, so that another program on the machine is never disturbed.
  if [ -f "$RUVATO_FB_SERVER_DIR/port" ]; then
    RUVATO_FB_PORT=$(cat "$RUVATO_FB_SERVER_DIR/port")
  fi
  RUVATO_FB_PORT=${RUVATO_FB_PORT:-3057}
  if ! scripts/fbserver.sh status "$RUVATO_FB_SERVER_DIR" >/dev/null 2>&1; then
    while (exec 3<>"/dev/tcp/127.0.0.1/$RUVATO_FB_PORT") 2>/dev/null; do
      RUVATO_FB_PORT=$((RUVATO_FB_PORT + 1))
    done
  fi
  export RUVATO_FB_PORT
  trap 'scripts/fbserver.sh stop "$RUVATO_FB_SERVER_DIR"' EXIT
  scripts/fbserver.sh start "$RUVATO_FB_SERVER_DIR" ||
    { sleep 2; scripts/fbserver.sh start "$RUVATO_FB_SERVER_DIR"; }
  mkdir -p "$RUVATO_FB_SERVER_DIR" && echo "$RUVATO_FB_PORT" >"$RUVATO_FB_SERVER_DIR/port"
fi

# The screenshot tests only write review pictures: scripts/screenshots.sh runs them.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -LE screenshots "$@"

# The fuzz targets (fuzz/README.md): the checked-in corpus and crash inputs
# replayed, then a short search each. Needs clang; skipped with a note without it.
if [ $fuzz -eq 1 ] && [ $# -eq 0 ]; then
  if command -v clang++-14 >/dev/null 2>&1; then
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DRUVATO_FUZZ=ON \
      -DRUVATO_SANITIZE=ON -DRUVATO_BENCHMARKS=OFF \
      -DRUVATO_FUZZ_SECONDS="${RUVATO_FUZZ_SECONDS:-20}" >/dev/null
    cmake --build build-fuzz --target fuzz_targets -j "$(nproc)"
    ctest --test-dir build-fuzz --output-on-failure -L fuzz -j "$(nproc)"
  else
    echo "test.sh: clang++-14 is missing: the fuzz smoke run is skipped" >&2
  fi
fi
