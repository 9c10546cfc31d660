#!/usr/bin/env bash
# run-fuzz.sh TARGET CORPUS [SECONDS]
# Replays the checked-in corpus and crash inputs of one fuzz target (every one must
# pass), then lets it search for SECONDS (default 20) more in a scratch copy of the
# corpus, so the checked-in folder is never changed by a run. A crash input found
# is left in the current folder (crash-*) and the run fails.
set -euo pipefail
target=$1
corpus=$2
seconds=${3:-20}
crashes=$(dirname "$corpus")/../crashes/$(basename "$corpus")

if [ -d "$crashes" ] && [ -n "$(ls -A "$crashes")" ]; then
  "$target" -runs=0 "$crashes"/*
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/ruvato-fuzz-$(basename "$target")-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$corpus"/. "$work"/
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work"
