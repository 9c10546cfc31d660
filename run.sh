#!/usr/bin/env bash
# Installs what is missing, builds, prepares the demo root and runs the main job on it.
#   ./run.sh                 demo root in ./demo-root (or $RUVATO_ROOT when set)
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target ruvato-rendo ruvato-demo ruvato-export

root="${RUVATO_ROOT:-$PWD/demo-root}"
build/bin/ruvato-demo "$root"
echo

# The main job: the intermediate file of every demo dataset, one per dataset folder.
out="$root/export"
mkdir -p "$out"
status=0
RUVATO_ROOT="$root" build/bin/ruvato-export --out-dir "$out" "$root"/common/*/data/[0-9][0-9][0-9][0-9] || status=$?
echo "intermediate files in $out (ruvato-export exit status $status):"
ls -l "$out"
echo
# The wizard needs a display; without one the headless export above is the main job.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "opening the wizard (administrator 10, password kanri10); the files it creates go to $root/home/Documents"
  RUVATO_ROOT="$root" build/bin/ruvato-rendo
else
  echo "no display: the wizard (build/bin/ruvato-rendo) needs one; e.g. xvfb-run, or a desktop session"
fi
