#!/usr/bin/env bash
# Installs what is missing, builds, prepares the demo root and runs the main job on it.
#   ./run.sh                 demo root in ./demo-root (or $RUVATO_ROOT when set)
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target ruvato-rendo ruvato-demo

root="${RUVATO_ROOT:-$PWD/demo-root}"
build/bin/ruvato-demo "$root"
echo
RUVATO_ROOT="$root" build/bin/ruvato-rendo
