#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, ASan + UBSan) in build-fuzz/ and runs
# each for SECONDS (default 20), seeded from fuzz/corpus/<target>/. Inputs the
# run finds go to build-fuzz/corpus/; with --grow they are then merged, smallest
# first, into the checked-in corpus. A crash or a broken property fails the
# script and leaves the input in build-fuzz/artifacts/.
#   usage: scripts/fuzz.sh [SECONDS] [--grow]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
grow=false
for arg in "$@"; do
  case "$arg" in
    --grow) grow=true ;;
    *[!0-9]* | '')
      echo "usage: scripts/fuzz.sh [SECONDS] [--grow]" >&2
      exit 2
      ;;
    *) seconds=$arg ;;
  esac
done

targets=(reading numbers identification set_ini reply_reader)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DLCR_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:print_stacktrace=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Runs one harness; on a failure shows the end of its log.
fuzz_one() {
  local target=$1
  local seeds=fuzz/corpus/$target scratch=build-fuzz/corpus/$target log=build-fuzz/logs/$target.log
  mkdir -p "$scratch"
  # New inputs land in the first folder only, so the seeds stay as they are.
  if ! build-fuzz/bin/fuzz_"$target" "$scratch" "$seeds" \
    -max_total_time="$seconds" -timeout=10 -max_len=4096 \
    -artifact_prefix="build-fuzz/artifacts/$target-" -print_final_stats=1 >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz_$target failed (whole log: $log)" >&2
    return 1
  fi
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz_$target: ${runs:-?} inputs in ${seconds} s, no failure"
  if $grow; then
    build-fuzz/bin/fuzz_"$target" -merge=1 "$seeds" "$scratch" >>"$log" 2>&1
  fi
}

# One harness per core at a time.
mkdir -p build-fuzz/artifacts build-fuzz/logs
status=0
running=()
for target in "${targets[@]}"; do
  fuzz_one "$target" &
  running+=($!)
  if [ ${#running[@]} -ge "$(nproc)" ]; then
    wait "${running[0]}" || status=1
    running=("${running[@]:1}")
  fi
done
for pid in "${running[@]}"; do
  wait "$pid" || status=1
done
exit $status
