#!/usr/bin/env bash
# The cable pulled and plugged in again: the real simulator vanishes while
# lcrdesk polls it, the daily log says "port lost", the simulator is started
# again under the same name, and with no click the meter is put under remote
# control again ("port back") and readings resume. Escape then returns that
# meter to local control once.
#
# Usage: replug_simulator.sh <lcrdesk> <lcrdesk-sim>
set -euo pipefail

program=$1
simulator=$2

source "$(dirname "$0")/e2e_lib.sh"
run_on_xvfb "$0" "$@"

fail() {
  echo "replug e2e: $*" >&2
  cat "$work"/log/????-??-??.log 2>/dev/null | grep -v ', [A-Z][a-z]*,' | tail -n 20 >&2 || true
  exit 1
}

use_scratch_bin_folder "$program" "$simulator"

log_has() { cat "$work"/log/????-??-??.log 2>/dev/null | tr -d '\r' | grep -q ", $1"; }
readings() { cat "$work"/log/*_new.log 2>/dev/null | wc -l; }
more_readings_than() { [ "$(readings)" -gt "$1" ]; }

"$work/lcrdesk-sim" --name sim-meter --vanish-after-s 8 --trace "$work/first.txt" &
sim_pid=$!
wait_until 100 test -L "$work/ports/sim-meter" || fail "the simulator published no port"
printf '[Param Info]\ncomid=0\nlang=1\ndefa=0\nport=sim-meter\n' >"$work/Set.ini"
"$work/lcrdesk" &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) ||
  fail "no window appeared within 30 s"
xdotool mousemove --window "$window" 657 17 click 1  # rbtn1
wait_until 150 more_readings_than 1 || fail "no readings before the unplug"

wait_until 100 log_has "port lost: " || fail "no \"port lost\" line after the simulator vanished"
wait "$sim_pid" || fail "the simulator ended with status $?"
sim_pid=
lost=$(readings)

# Plugged in again, under the same name.
"$work/lcrdesk-sim" --name sim-meter --trace "$work/second.txt" &
sim_pid=$!
wait_until 100 log_has "port back: " || fail "no \"port back\" line after the simulator came back"
wait_until 150 more_readings_than $((lost + 2)) || fail "no readings after the simulator came back"
head -n 1 "$work/second.txt" | grep -qx 'SYSTem:REMote:INT' ||
  fail "the reconnect did not start with SYSTem:REMote:INT"
grep -qx '\*IDN?' "$work/second.txt" || fail "the reconnect did not identify the meter"

timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus window $window"
xdotool key --clearmodifiers Escape
wait_until 100 bash -c "! kill -0 $pid 2>/dev/null" || fail "Escape did not close the program"
wait "$pid" || fail "the program ended with status $?"
pid=
[ "$(grep -cx 'SYSTem:LOCal' "$work/second.txt")" -eq 1 ] || fail "closing did not send SYSTem:LOCal once"
echo "replug e2e: $lost readings before the unplug, $(readings) in all; connected again with no click"
