#!/usr/bin/env bash
# Start-up time of the wizard: from the launch of ruvato-rendo to the moment
# its first window (the logon dialog over the main window) is on the screen,
# on a virtual X display, on the demo root. ruvato-rendo measures it itself
# when RUVATO_STARTUP_PROBE holds the launch time, then cancels the logon and
# ends. Prints every run and the median.
#   scripts/startup-time.sh              7 runs, build folder ./build
#   RUNS=11 BUILD_DIR=build-x scripts/startup-time.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
runs="${RUNS:-7}"

if [ "${1:-}" != "--on-display" ]; then
  if [ -z "${NO_BUILD:-}" ]; then
    cmake -S . -B "$build" -G Ninja >/dev/null
    cmake --build "$build" --target ruvato-rendo ruvato-demo >/dev/null
  fi
  exec env BUILD_DIR="$build" RUNS="$runs" \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --on-display
fi

root="$(mktemp -d /tmp/ruvato-startup.XXXXXX)"
trap 'rm -rf "$root"' EXIT
"$build/bin/ruvato-demo" "$root" >/dev/null
mkdir -m 0700 "$root/xdg-runtime"
export RUVATO_ROOT="$root" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$root/xdg-runtime"
times=()
for i in $(seq "$runs"); do
  line="$(RUVATO_STARTUP_PROBE="$(date +%s%N)" "$build/bin/ruvato-rendo" || true)"
  ms="$(sed -n 's/^first window after \([0-9.]*\) ms$/\1/p' <<<"$line")"
  [ -n "$ms" ] || { echo "run $i: no window ($line)" >&2; exit 1; }
  echo "run $i: $ms ms"
  times+=("$ms")
done
median="$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}')"
echo "start-up to the first window: median $median ms of $runs runs"
