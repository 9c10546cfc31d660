#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest.
#   ./test.sh               the normal build in build/
#   ./test.sh --sanitize    the same suite built with ASan+UBSan in build-asan/
# Extra arguments after "--" go to ctest (e.g. ./test.sh -- -R Ini).
set -euo pipefail
cd "$(dirname "$0")"

build=build
cmake_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) build=build-asan; cmake_args+=(-DRUVATO_SANITIZE=ON -DRUVATO_BENCHMARKS=OFF) ;;
    --) shift; break ;;
    *) echo "usage: $0 [--sanitize] [-- ctest-args]" >&2; exit 2 ;;
  esac
  shift
done

./scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja "${cmake_args[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

# The server-mode tests talk to a private Firebird server on loopback.
export RUVATO_FB_SERVER_DIR="$PWD/$build/fbserver"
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

ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
