#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (build/fuzz) and runs each for
# SECONDS (default 600) on its seed corpus (fuzz/corpus/NAME), one after the
# other at low priority. New inputs collect in build/fuzz/corpus/NAME, failing
# ones in build/fuzz/crashes/NAME. Ends with one line per harness: executions,
# executions per second, seconds run, failures (crashes, leaks, timeouts,
# memory exhaustion) and slow inputs (not failures); exits 1 on any failure.
# Add every failing input to fuzz/corpus/NAME once it is fixed.
#   scripts/fuzz.sh [SECONDS] [NAME...]
set -euo pipefail
LUMARO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$LUMARO_ROOT/scripts/deps.sh"

seconds=${1:-600}
shift || true
lumaro_install_all
# shellcheck disable=SC2086
lumaro_install_packages $LUMARO_FUZZ_PACKAGES
dir="$LUMARO_ROOT/build/fuzz"
CC=clang CXX=clang++ cmake -S "$LUMARO_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMARO_FUZZ=ON -DLUMARO_BUILD_TESTS=OFF -DLUMARO_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target lumaro_fuzzers

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for c in "$LUMARO_ROOT"/fuzz/corpus/*/; do names+=("$(basename "$c")"); done
fi

# No leak reports from the libraries below us (Qt keeps its statics).
export ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}"
summary=()
failed=0
for name in "${names[@]}"; do
  work="$dir/corpus/$name"
  crashes="$dir/crashes/$name"
  mkdir -p "$work" "$crashes"
  log="$dir/$name.log"
  echo "fuzzing $name for $seconds s (log: $log)"
  set +e
  nice -n 19 "$dir/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -timeout=30 \
    -artifact_prefix="$crashes/" "$work" "$LUMARO_ROOT/fuzz/corpus/$name" >"$log" 2>&1
  status=$?
  set -e
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  found=$(find "$crashes" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  slow=$(find "$crashes" -type f -name 'slow-unit-*' | wc -l)
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then failed=1; fi
  summary+=("$name runs=${runs:-0} exec_per_sec=${rate:-0} seconds=${time:-?} failures=$found slow=$slow status=$status")
done
printf '%s\n' "${summary[@]}"
exit $failed
