#!/usr/bin/env bash
# The trend window sorting a tray of parts from the real simulator, on a
# virtual X display: the picture for the README.
#
# Usage: trend_screenshot.sh <trend_screenshot> <lcrdesk-sim> <picture.png> [<docs picture.png>]
# The docs picture is replaced only when LCR_UPDATE_DOCS=1.
set -euo pipefail

tool=$1
simulator=$2
picture=$3
docs_picture=${4:-}

source "$(dirname "$0")/e2e_lib.sh"
run_on_xvfb "$0" "$@"

fail() {
  echo "trend e2e: $*" >&2
  exit 1
}

work=$(mktemp -d)
sim_pid=
trap 'stop "$sim_pid"; rm -rf "$work"' EXIT

# Eight parts of 2 s each with a second of open leads after each: one round
# of the tray takes 24 s. Two of them fall outside 100 nF ± 5 %.
"$simulator" --ports-dir "$work/ports" --part-seconds 2 \
  --tray 'C:100n,esr=0.5;C:102n,esr=0.5;C:97n,esr=0.5;C:110n,esr=0.5;C:99n,esr=0.5;C:93n,esr=0.5;C:101.5n,esr=0.5;C:103.5n,esr=0.5' \
  >/dev/null &
sim_pid=$!
wait_until 100 test -L "$work/ports/sim-QM713" || fail "the simulator published no port"

"$tool" "$work" 27 "$work/shot.png" || fail "the trend window did not sort the tray"
read -r width height colours < <(identify -format '%w %h %k\n' "$work/shot.png")
[ "$colours" -ge 16 ] || fail "the picture has only $colours colours"
keep_picture "$work/shot.png" "$picture" "$docs_picture"
echo "trend e2e: ${width}x${height}, $colours colours; picture in $picture"
