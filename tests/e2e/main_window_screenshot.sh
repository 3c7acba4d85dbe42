#!/usr/bin/env bash
# Starts the real program on a virtual X display, photographs its window,
# checks the picture (777 x 348, far more than one colour) and closes the
# program with Escape as an operator would.
#
# Usage: main_window_screenshot.sh <lcrdesk> <picture.png> [<docs picture.png>]
# The docs picture is replaced only when LCR_UPDATE_DOCS=1.
set -euo pipefail

program=$1
picture=$2
docs_picture=${3:-}

source "$(dirname "$0")/e2e_lib.sh"
run_on_xvfb "$0" "$@"

fail() {
  echo "main window e2e: $*" >&2
  exit 1
}

# The program keeps Set.ini and ports/ beside itself: a copy in a scratch
# folder neither reads nor changes the settings of the build's own program.
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
cp "$program" "$work/lcrdesk"

"$work/lcrdesk" &
pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) ||
  fail "no window appeared within 30 s"

photograph_window "$window" "$work/shot.png"
keep_picture "$work/shot.png" "$picture" "$docs_picture"

timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus window $window"
xdotool key --clearmodifiers Escape
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "Escape did not close the program"
wait "$pid" || fail "the program ended with status $?"
pid=
echo "main window e2e: ${width}x${height}, $colours colours, closed by Escape; picture in $picture"
