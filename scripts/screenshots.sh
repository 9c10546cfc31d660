#!/usr/bin/env bash
# Re-takes the review pictures in docs/ as captures of real windows: every
# test of the CTest label "screenshots" runs on a virtual X display (Xvfb,
# 1280x1024, 24 bit) with Qt's X platform and RUVATO_SCREENSHOT_DIR set.
# Japanese text is drawn with IPA Gothic (fonts-ipafont-gothic), preferred for
# every sans-serif and monospace face through a fontconfig file of this run only.
#   scripts/screenshots.sh                  build folder ./build, pictures in ./docs
#   BUILD_DIR=build-x OUT=/tmp/p scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
out="$(realpath -m "${OUT:-docs}")"

if [ "${1:-}" != "--on-display" ]; then
  command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (scripts/install-deps.sh)" >&2; exit 1; }
  fc-list | grep -q IPAGothic || { echo "IPA Gothic is missing (fonts-ipafont-gothic)" >&2; exit 1; }
  if [ -z "${NO_BUILD:-}" ]; then
    cmake -S . -B "$build" -G Ninja >/dev/null
    cmake --build "$build" -j "$(nproc)"
  fi
  mkdir -p "$out"
  exec env BUILD_DIR="$build" OUT="$out" \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --on-display
fi

scratch="$(mktemp -d /tmp/ruvato-screenshots.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
cat > "$scratch/fonts.conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <alias binding="strong"><family>sans-serif</family><prefer><family>IPAPGothic</family></prefer></alias>
  <alias binding="strong"><family>monospace</family><prefer><family>IPAGothic</family></prefer></alias>
</fontconfig>
CONF
mkdir -p "$scratch/fb-lock"
mkdir -m 0700 "$scratch/xdg-runtime"
export FONTCONFIG_FILE="$scratch/fonts.conf" FIREBIRD_LOCK="$scratch/fb-lock" XDG_RUNTIME_DIR="$scratch/xdg-runtime"
export RUVATO_TEST_QPA_PLATFORM=xcb RUVATO_SCREENSHOT_DIR="$out"
status=0
ctest --test-dir "$build" --output-on-failure -L screenshots || status=1
echo "pictures in $out:"
ls -l "$out"/*.png
exit $status
