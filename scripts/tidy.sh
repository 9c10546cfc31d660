#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the project's translation units
# in a build folder's compile database, in parallel, and fails on any finding.
# The build must have run first: the Qt meta-object code it generates is
# part of what clang-tidy reads.
#   scripts/tidy.sh [BUILD_DIR]                   every source file (default build/)
#   scripts/tidy.sh [BUILD_DIR] --changed REF     only the sources changed since
#                                                 git REF; a changed header brings
#                                                 in every source of its folder
#   scripts/tidy.sh [BUILD_DIR] --programs        only the programs' sources: those
#                                                 under src/ and tools/ outside the
#                                                 tests/, fuzz/, bench/, faults/ and
#                                                 checks/ folders (what CI checks)
#   scripts/tidy.sh [BUILD_DIR] -- FILE...        only these files
# Test code is left out of --programs: the tests are not the programs, and their
# GoogleTest macros and tables of fixture cases make one test body a long
# function by design, which the cognitive-complexity bound would count against it.
# RUVATO_TIDY_JOBS sets the parallel runs (default: the number of cores);
# CLANG_TIDY names another clang-tidy program.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then build=$1; shift; fi
tool="${CLANG_TIDY:-clang-tidy}"
jobs="${RUVATO_TIDY_JOBS:-$(nproc)}"
db="$build/compile_commands.json"
command -v "$tool" >/dev/null || { echo "tidy: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
[ -f "$db" ] || { echo "tidy: $db is missing: configure and build $build first" >&2; exit 1; }

# The translation units of the source tree; generated code in the build folder
# is not ours.
mapfile -t units < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$db" |
  while read -r f; do
    f=$(realpath -m "$f")
    case "$f" in "$root/$build"/* | "$(realpath -m "$build")"/*) continue ;; "$root"/*) echo "${f#"$root"/}" ;; esac
  done | sort -u)

case "${1:-}" in
  "") files=("${units[@]}") ;;
  --changed)
    [ $# -eq 2 ] || { echo "usage: $0 [BUILD_DIR] --changed REF" >&2; exit 2; }
    mapfile -t changed < <(git diff --name-only "$2" -- '*.cpp' '*.h')
    files=()
    for u in "${units[@]}"; do
      for c in "${changed[@]}"; do
        if [ "$u" = "$c" ] || { [ "${c%.h}" != "$c" ] && [ "$(dirname "$u")" = "$(dirname "$c")" ]; }; then
          files+=("$u"); break
        fi
      done
    done ;;
  --programs)
    [ $# -eq 1 ] || { echo "usage: $0 [BUILD_DIR] --programs" >&2; exit 2; }
    files=()
    for u in "${units[@]}"; do
      case "$u" in src/* | tools/*) ;; *) continue ;; esac
      case "/$u" in */tests/* | */fuzz/* | */bench/* | */faults/* | */checks/*) continue ;; esac
      files+=("$u")
    done ;;
  --) shift; files=("$@") ;;
  *) echo "usage: $0 [BUILD_DIR] [--changed REF | --programs | -- FILE...]" >&2; exit 2 ;;
esac
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy: no source file to check"
  exit 0
fi

logs=$(mktemp -d /tmp/ruvato-tidy.XXXXXX)
trap 'rm -rf "$logs"' EXIT
start=$(date +%s)
# Each file's findings go to a log of its own so that parallel runs do not mix.
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -I{} sh -c '
    log="$2/$(printf %s "$1" | tr / _).log"
    "$3" -p "$4" --quiet --extra-arg=-Wno-everything "$1" >"$log" 2>&1 || echo "$1" >>"$2/failed"
  ' sh {} "$logs" "$tool" "$build"
seconds=$(($(date +%s) - start))

if [ -f "$logs/failed" ]; then
  for f in $(sort "$logs/failed"); do
    grep -v '^[0-9]* warnings\{0,1\} generated\.$\|^Suppressed [0-9]* warnings\|^Use -header-filter\|^Use -system-headers' \
      "$logs/$(printf %s "$f" | tr / _).log" || true
  done
  echo "tidy: findings per check:" >&2
  cat "$logs"/*.log | sed -n 's/.*: \(warning\|error\): .* \[\([a-z0-9.-]*\).*\]$/\2/p' |
    sort | uniq -c | sort -rn >&2
  echo "tidy: findings in $(wc -l <"$logs/failed") of ${#files[@]} files (${seconds} s)" >&2
  exit 1
fi
echo "tidy: ${#files[@]} files clean (${seconds} s)"
