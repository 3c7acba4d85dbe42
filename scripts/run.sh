#!/usr/bin/env bash
# Installs what is missing, builds, starts a simulated meter and the program.
# Extra arguments go to the simulator (see build/bin/lcrdesk-sim --help).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

bin=build/bin

# A desktop session gives every program a private runtime folder; a bare X
# server (Xvfb, a remote display) gives none, and Qt warns about its absence.
runtime=
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime=$(mktemp -d) # mode 0700, as the session's would be
  export XDG_RUNTIME_DIR=$runtime
fi
sim=
cleanup() {
  if [ -n "$sim" ]; then
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
  fi
  [ -z "$runtime" ] || rm -rf "$runtime"
}
trap cleanup EXIT

# On a first run the simulator's port is already chosen; a port the operator
# picked later is kept.
[ -f "$bin/Set.ini" ] || printf '[Param Info]\r\ncomid=713\r\nlang=1\r\ndefa=0\r\nport=sim-QM713\r\n' >"$bin/Set.ini"

# Without arguments the simulated meter measures a film capacitor.
[ $# -gt 0 ] || set -- --component C:100n,esr=0.5
"$bin/lcrdesk-sim" "$@" &
sim=$!
# The port list is read at start-up: let the simulator publish its port first.
for _ in $(seq 50); do
  compgen -G "$bin/ports/*" >/dev/null && break
  sleep 0.1
done
"$bin/lcrdesk"
