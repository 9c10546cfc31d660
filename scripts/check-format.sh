#!/usr/bin/env bash
# Checks that every tracked C++ source and header follows .clang-format; lists
# each file that does not and fails. Nothing is changed: run
#   clang-format -i <file>
# on a listed file to mend it.
#   scripts/check-format.sh            every tracked *.cpp and *.h
#   scripts/check-format.sh FILE...    only these files
# CLANG_FORMAT names another clang-format program (default: clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."
tool="${CLANG_FORMAT:-clang-format}"
command -v "$tool" >/dev/null || { echo "check-format: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi

# One run over all files; each finding names its file as "path:line:col: error".
status=0
findings=$("$tool" --dry-run -Werror --style=file "${files[@]}" 2>&1 >/dev/null) || status=$?
mapfile -t bad < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$findings" | sort -u)
if [ $status -ne 0 ] && [ ${#bad[@]} -eq 0 ]; then
  echo "check-format: $tool failed:" >&2
  echo "$findings" >&2
  exit 1
fi
if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: ${#bad[@]} of ${#files[@]} files do not follow .clang-format:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
