#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the full
# suite in build/, the link and worker tests again under ThreadSanitizer in
# build-tsan/, the full suite again under AddressSanitizer and UBSan in
# build-asan/, then every fuzzing harness for 20 s (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# Rebuilds of unchanged files come from the compiler cache.
launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLCR_TSAN=ON "${launcher[@]}" \
  -DLCR_BUILD_UI=OFF -DLCR_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLCR_SANITIZE=ON "${launcher[@]}" \
  -DLCR_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
# Only libdbus's own leak is suppressed: a leak of ours still fails.
ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" \
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

bash scripts/fuzz.sh 20
