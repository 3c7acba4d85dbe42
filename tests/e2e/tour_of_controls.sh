#!/usr/bin/env bash
# Every key and list of the main window used once, by real clicks and keys,
# against the real simulator: the port picked from the list, the function
# keys, the test-signal lists and their value dialogs, the reading modes, the
# tolerance view with its dialogs and list, the settings dialog with its four
# lists, the disconnect and the close button. The simulator's trace is the
# witness of what reached the meter. Pictures of the tolerance view and of the
# settings dialog are kept.
#
# Usage: tour_of_controls.sh <lcrdesk> <lcrdesk-sim> <tolerance.png> <settings.png>
#                            [<docs tolerance.png> <docs settings.png>]
# The docs pictures are replaced only when LCR_UPDATE_DOCS=1; LCR_E2E_DEBUG=FILE
# keeps a picture of the whole screen at a failure.
set -euo pipefail

program=$1
simulator=$2
tolerance_picture=$3
settings_picture=$4
docs_tolerance=${5:-}
docs_settings=${6:-}

source "$(dirname "$0")/e2e_lib.sh"
run_on_xvfb "$0" "$@"

fail() {
  echo "tour e2e: $*" >&2
  [ -n "${LCR_E2E_DEBUG:-}" ] && import -window root "$LCR_E2E_DEBUG" 2>/dev/null
  if [ -s "${trace:-}" ]; then
    echo "--- commands the meter received, readings left out (last 20):" >&2
    tr -d '\r' <"$trace" | grep -vxF -e FETCH:INT? -e FUNCtion:COMV? | tail -n 20 >&2
  fi
  exit 1
}

use_scratch_bin_folder "$program" "$simulator"
trace="$work/trace.txt"

# How often the meter received exactly `line`.
received() { tr -d '\r' <"$trace" | grep -cxF -- "$1" || true; }
received_more() { [ "$(received "$1")" -gt "$2" ]; }

# `expect LINE ACTION...` runs the action and waits until the meter has
# received LINE once more.
expect() {
  local line=$1 before
  shift
  before=$(received "$line")
  "$@"
  wait_until 100 received_more "$line" "$before" || fail "\"$line\" did not reach the meter"
}

# Places are the window's pixels: the keys on the right, the display panel
# at -2,-1 on the left.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
double_click() { xdotool mousemove --window "$window" "$1" "$2" click --repeat 2 --delay 80 1; }
keys() { xdotool key --clearmodifiers "$@"; }
# Opens a list at its arrow and takes the entry `steps` (Down or Up) away.
choose() {
  local x=$1 y=$2
  shift 2
  click "$x" "$y"
  sleep 0.5
  keys "$@" Return
}

# A value dialog opens 120 px left of and 20 px below the cursor, drawn at
# 120 dpi and shown here at 96: its edit box 8,7 and its OK button 146,5
# (146,3 in the frequency dialog) from its corner, both about 22 px high.
# `enter_value X Y VALUE` double-clicks at X,Y, types VALUE and confirms.
enter_value() {
  local x=$1 y=$2 value=$3 ok_top=${4:-5}
  double_click "$x" "$y"
  sleep 0.8
  click $((x - 120 + 8 + 40)) $((y + 20 + 7 + 10))
  keys ctrl+a
  xdotool type --delay 50 "$value"
  click $((x - 120 + 146 + 33)) $((y + 20 + ok_top + 12))
}

# The hold: no reading query for a while.
quiet_for() {
  local before
  before=$(received FETCH:INT?)
  sleep "$1"
  [ "$(received FETCH:INT?)" -eq "$before" ]
}

"$work/lcrdesk-sim" --component R:1k --trace "$trace" &
sim_pid=$!
wait_until 100 test -L "$work/ports/sim-QM713" || fail "the simulator published no port"

"$work/lcrdesk" &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) ||
  fail "no window appeared within 30 s"
sleep 1

# c1: the port list, opened and searched by name.
click 477 17
sleep 0.5
xdotool type --delay 50 "sim-QM713"
keys Return
sleep 0.3

# rbtn1: connect; the read-back ends with the speed.
expect "APERture?" click 657 17
wait_until 100 received_more FETCH:INT? 1 || fail "no readings after the connect"

# The function keys: rbtn2, rbtn3, rbtn4, rbtn5, rbtn6, then rbtn2 back to AUTO.
expect "FUNCtion:IMPedance:A R" click 477 99
expect "FUNCtion:IMPedance:B?" click 477 141
expect "KEYS 18" click 597 57
expect "FUNCtion:IMPedance:A ECAP" click 477 220
expect "FUNCtion:IMPedance:A DCR" click 477 180
expect "FUNCtion:IMPedance:A AUTO" click 477 99
# RzButton1: the next speed.
expect "APERture MED" click 718 141

# The test signal: cb2 and cb5 by their arrows, then the values typed into
# the dialogs of cb4 (whose list has no entries on this model), cb2 and bb33.
expect "VOLTage:LEVel 1000" choose 393 63 Down
expect "FUNCtion:IMPedance:RANGe 100" choose 196 96 Down
expect "FREQuency:CW 2500" enter_value 130 63 2500 3
expect "VOLTage:LEVel 700" enter_value 330 63 700
expect "BIAS:VOLTage:LEVel 500" enter_value 347 97 500
expect "FUNCtion:IMPedance:RANGe AUTO" choose 196 96 Up

# The reading modes: NULL on and off, then MAX, MIN and AVG, which stays on.
expect "FUNCtion:DEV:MODE ON" click 597 99
expect "FUNCtion:DEV:MODE OFF" click 597 99
expect "FUNCtion:COM MAX" click 597 141
expect "FUNCtion:COMV?" true
expect "FUNCtion:COM MIN" click 597 180
expect "FUNCtion:COM AVG" click 597 220
expect "FUNCtion:COMV?" true
# HOLD stops the polling until it is clicked again.
click 477 57
sleep 1.5
quiet_for 1.5 || fail "HOLD did not stop the polling"
expect "FETCH:INT?" click 477 57

# rbtn101: the tolerance view, read from the meter; then the nominal value and
# the tolerance typed into their dialogs, and a tolerance chosen from cb6.
expect "COMParator:TOLerance:RANGe?" click 718 99
expect "COMParator:TOLerance:NOMinal 4.7k" enter_value 144 129 4.7k
expect "COMParator:TOLerance:RANGe 15" enter_value 330 129 15
expect "COMParator:TOLerance:RANGe 20" choose 391 129 2
sleep 1
photograph_window "$window" "$work/tolerance.png"
keep_picture "$work/tolerance.png" "$tolerance_picture" "$docs_tolerance"

# rbtn8: the settings dialog, centred on the window, its lists at 120 dpi
# shown at 96: c4, c5, c2 and c3 at 86,99 86,125 86,150 and 86,177, 110 x 22.
expect "DISPlay:BRIGhtness?" click 718 57
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name "SYSTEM SET" | head -n 1) ||
  fail "the settings dialog did not open"
photograph_window "$dialog" "$work/settings.png" 286 210
keep_picture "$work/settings.png" "$settings_picture" "$docs_settings"
in_dialog() { xdotool mousemove --window "$dialog" "$1" "$2" click 1; }
choose_in_dialog() {
  local x=$1 y=$2
  shift 2
  in_dialog "$x" "$y"
  sleep 0.5
  keys "$@" Return
}
expect "SYSTem:APOFf OFF" choose_in_dialog 141 110 Up Up
expect "DISPlay:BRIGhtness 70" choose_in_dialog 141 136 Up
expect "SYSTem:STARt 1" choose_in_dialog 141 161 Down
expect "SYSTem:BEEPer:STATe 0" choose_in_dialog 141 188 Up
in_dialog 240 19
wait_until 50 bash -c "! xdotool search --onlyvisible --name 'SYSTEM SET' >/dev/null" ||
  fail "the settings dialog did not close"

# The recording off, the disconnect, and the close button.
expect "FUNCtion:COM OFF" click 597 220
expect "SYSTem:LOCal" click 657 17
click 596 331
wait_until 100 bash -c "! kill -0 $pid 2>/dev/null" || fail "the close button did not end the program"
wait "$pid" || fail "the program ended with status $?"
pid=

# The whole tour in the order it was made, each command once.
tour=(
  "FUNCtion:IMPedance:A R" "FUNCtion:IMPedance:A?" "KEYS 18" "FUNCtion:IMPedance:A ECAP"
  "FUNCtion:IMPedance:A DCR" "FUNCtion:IMPedance:A AUTO" "APERture MED"
  "VOLTage:LEVel 1000" "FUNCtion:IMPedance:RANGe 100" "FREQuency:CW 2500"
  "VOLTage:LEVel 700" "BIAS:VOLTage:LEVel 500" "FUNCtion:IMPedance:RANGe AUTO"
  "FUNCtion:DEV:MODE ON" "FUNCtion:DEV:MODE OFF" "FUNCtion:COM MAX" "FUNCtion:COM MIN"
  "FUNCtion:COM AVG" "COMParator:TOLerance:NOMinal?" "COMParator:TOLerance:RANGe?"
  "COMParator:TOLerance:NOMinal 4.7k" "COMParator:TOLerance:RANGe 15"
  "COMParator:TOLerance:RANGe 20" "SYSTem:BEEPer:STATe?" "SYSTem:STARt?" "SYSTem:APOFf?"
  "DISPlay:BRIGhtness?" "SYSTem:APOFf OFF" "DISPlay:BRIGhtness 70" "SYSTem:STARt 1"
  "SYSTem:BEEPer:STATe 0" "FUNCtion:COM OFF" "SYSTem:LOCal"
)
handled=$(tr -d '\r' <"$trace" | grep -vxF -e FETCH:INT? -e FUNCtion:COMV? | sed -n '/^FUNCtion:IMPedance:A R$/,$p')
position=0
while IFS= read -r line; do
  if [ "$position" -lt "${#tour[@]}" ] && [ "$line" = "${tour[$position]}" ]; then
    position=$((position + 1))
  fi
done <<<"$handled"
[ "$position" -eq "${#tour[@]}" ] || fail "the tour stopped matching at \"${tour[$position]}\""
for line in "SYSTem:APOFf OFF" "DISPlay:BRIGhtness 70" "SYSTem:STARt 1" "SYSTem:BEEPer:STATe 0" \
  "COMParator:TOLerance:RANGe 20" "FUNCtion:COM OFF"; do
  [ "$(received "$line")" -eq 1 ] || fail "\"$line\" was sent $(received "$line") times"
done
[ "$(tail -n 1 "$trace" | tr -d '\r')" = "SYSTem:LOCal" ] || fail "something was sent after the disconnect"

kill -TERM "$sim_pid"
wait "$sim_pid" || fail "the simulator ended with status $?"
sim_pid=
echo "tour e2e: ${#tour[@]} commands in order; pictures in $tolerance_picture and $settings_picture"
