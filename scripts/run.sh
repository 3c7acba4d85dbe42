#!/usr/bin/env bash
# Installs what is missing, builds, starts a simulated meter and the program.
# Extra arguments go to the simulator (see build/bin/lcrdesk-sim --help).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

bin=build/bin
"$bin/lcrdesk-sim" "$@" &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null' EXIT
"$bin/lcrdesk"
