#!/usr/bin/env bash
# The operator's first run: the real simulator publishes its port, the real
# program starts with that port remembered, one click on "Connecting device"
# brings live readings (the reading log grows), a second click returns the
# meter to local control, and Escape closes the program.
#
# Usage: connect_to_simulator.sh <lcrdesk> <lcrdesk-sim> <picture.png> [<docs picture.png>]
# The docs picture is replaced only when LCR_UPDATE_DOCS=1.
set -euo pipefail

program=$1
simulator=$2
picture=$3
docs_picture=${4:-}

source "$(dirname "$0")/e2e_lib.sh"
run_on_xvfb "$0" "$@"

fail() {
  echo "connect e2e: $*" >&2
  if [ -s "${trace:-}" ]; then
    echo "--- commands the meter received (last 20):" >&2
    tail -n 20 "$trace" >&2
  fi
  exit 1
}

use_scratch_bin_folder "$program" "$simulator"
trace="$work/trace.txt"

"$work/lcrdesk-sim" --component C:100n,esr=0.5 --trace "$trace" &
sim_pid=$!
wait_until 100 test -L "$work/ports/sim-QM713" || fail "the simulator published no port"

# The port picked in an earlier run is selected again at start-up.
printf '[Param Info]\r\ncomid=0\r\nlang=1\r\ndefa=0\r\nport=sim-QM713\r\n' >"$work/Set.ini"
"$work/lcrdesk" &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) ||
  fail "no window appeared within 30 s"

# rbtn1 sits at 538,0 and is 238 x 35 pixels.
click_connect_button() {
  xdotool mousemove --window "$window" 657 17 click 1
}

reading_lines() {
  cat "$work"/log/*_new.log 2>/dev/null | tr -d '\r' | grep -cE "$reading_format" || true
}
# "yyyy-mm-dd hh:mm:ss:zzz, " then the six parts with the prefixes folded into
# exponents: the simulator's 100 nF capacitor, e.g. "Cs,100.01e-9,F,D,0.0003,".
number='-?[0-9.]+(e-?[0-9]+)?'
reading_format="^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}, Cs,$number,F,D,$number,\$"
has_readings() { [ "$(reading_lines)" -ge "$1" ]; }

click_connect_button
wait_until 150 has_readings 3 || fail "no readings in the reading log after 15 s"
head -n 1 "$trace" | tr -d '\r' | grep -qx 'SYSTem:REMote:INT' || fail "the connect did not start with SYSTem:REMote:INT"
# Bad lines would mean readings in another format.
total=$(cat "$work"/log/*_new.log | wc -l)
[ "$total" -eq "$(reading_lines)" ] || fail "the reading log has lines in another format"

# The reading is on the panel by now.
photograph_window "$window" "$work/shot.png"
keep_picture "$work/shot.png" "$picture" "$docs_picture"

last_command_is_local() { [ "$(tail -n 1 "$trace" | tr -d '\r')" = "SYSTem:LOCal" ]; }
click_connect_button
wait_until 100 last_command_is_local || fail "the disconnect did not send SYSTem:LOCal last"
# The worker has ended: no reading query follows.
sleep 1.5
last_command_is_local || fail "the meter was still asked after the disconnect"
[ "$(grep -c 'SYSTem:LOCal' "$trace")" -eq 1 ] || fail "SYSTem:LOCal was sent more than once"

timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus window $window"
xdotool key --clearmodifiers Escape
wait_until 100 bash -c "! kill -0 $pid 2>/dev/null" || fail "Escape did not close the program"
wait "$pid" || fail "the program ended with status $?"
pid=
# Closing while disconnected sent nothing more.
last_command_is_local || fail "closing sent something to the meter"

kill -TERM "$sim_pid"
wait_until 50 bash -c "! kill -0 $sim_pid 2>/dev/null" || fail "the simulator did not end"
wait "$sim_pid" || fail "the simulator ended with status $?"
sim_pid=
[ ! -e "$work/ports/sim-QM713" ] || fail "the simulator left its port link behind"
echo "connect e2e: $(reading_lines) readings logged, disconnected, both programs ended; picture in $picture"
