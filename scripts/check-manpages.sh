#!/usr/bin/env bash
# Checks that the manual pages say what the programs say of themselves.
#   scripts/check-manpages.sh BIN_DIR MAN_DIR VERSION
# For ruvato-export and ruvato-rendo in BIN_DIR and their pages MAN_DIR/<name>.1:
# --version prints "<name> VERSION" and the page names the same version; the long
# options of --help are the options of the page's OPTIONS section, and those of
# its SYNOPSIS are among them; the exit statuses --help lists are the page's.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 BIN_DIR MAN_DIR VERSION" >&2; exit 2; }
bin=$1 man=$2 version=$3
status=0
fail() {
  echo "check-manpages: $*" >&2
  status=1
}

# The page as plain lines: font changes and escapes removed.
plain() { sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/\\e/\\/g' "$1"; }
# The lines of one section (.SH NAME up to the next .SH).
section() { plain "$1" | awk -v name="$2" '/^\.SH /{on = ($0 == ".SH " name || $0 == ".SH \"" name "\"")} on'; }
options() { grep -o -- '--[a-z][a-z-]*' | sort -u || true; }
# The statuses of --help: the lines "  N  text" after "Exit status:".
help_statuses() { awk '/^Exit status:/{on=1; next} on && /^  [0-9]+  /{print $1}' | sort -u; }
page_statuses() { grep -E '^[0-9]+$' | sort -u || true; }

for name in ruvato-export ruvato-rendo; do
  page=$man/$name.1
  [ -f "$page" ] || { fail "$page is missing"; continue; }
  if ! out=$("$bin/$name" --version); then
    fail "$name --version failed"
  elif [ "$out" != "$name $version" ]; then
    fail "$name --version prints \"$out\", not \"$name $version\""
  fi
  grep -q "^\.TH .*\"ruvato-rendo $version\"" "$page" || fail "$page does not name version $version"

  if ! help=$("$bin/$name" --help); then
    fail "$name --help failed"
    continue
  fi
  help_options=$(options <<<"$help")
  page_options=$(section "$page" OPTIONS | options)
  synopsis_options=$(section "$page" SYNOPSIS | options)
  [ -n "$help_options" ] || fail "$name --help names no option"
  [ "$help_options" = "$page_options" ] ||
    fail "$name: --help names the options [$(echo $help_options)], the page's OPTIONS [$(echo $page_options)]"
  extra=$(comm -23 <(echo "$synopsis_options") <(echo "$help_options"))
  [ -z "$extra" ] || fail "$name: the page's SYNOPSIS names [$(echo $extra)], which --help does not"
  help_exit=$(help_statuses <<<"$help")
  page_exit=$(section "$page" "EXIT STATUS" | page_statuses)
  [ -n "$help_exit" ] || fail "$name --help lists no exit status"
  [ "$help_exit" = "$page_exit" ] ||
    fail "$name: --help lists the exit statuses [$(echo $help_exit)], the page [$(echo $page_exit)]"
done
exit $status
