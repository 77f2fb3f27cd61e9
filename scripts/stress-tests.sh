#!/usr/bin/env bash
# Hunts flaky tests: builds once, then runs the window, GL, camera,
# recording and command-line test programs again and again while a CPU load
# competes with them, in the normal and the address-sanitizer build, and
# lists every test that failed at least once with how often. The runs take
# the loads in turn: "stress-ng" (one worker per core, every core shared
# evenly) and "spin" (a single process spinning on one core, so the test
# programs, two at a time, share the other: the scheduler then favours
# whichever slept, which shifts the order of X and timer events the most).
#   scripts/stress-tests.sh [runs]        (default 20 runs of each build)
# LUMARO_STRESS_BUILDS="plain address"    the builds (plain, address, thread)
# LUMARO_STRESS_TESTS=REGEX               the ctest programs (default below)
# LUMARO_STRESS_LOADS="stress-ng spin"    the loads, one per run in turn
# LUMARO_STRESS_LOAD=N                    stress-ng workers (default: one per core)
# Logs of every run stay in build/stress/<build>/run-<n>/.
set -euo pipefail
LUMARO_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$LUMARO_ROOT/scripts/deps.sh"

runs=${1:-20}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [runs]" >&2; exit 2; }
builds=${LUMARO_STRESS_BUILDS:-plain address}
# Everything that waits for the window system, GL, a worker thread, the
# simulated camera or a child process; the pure computations are left out.
tests=${LUMARO_STRESS_TESTS:-^test_(qt_|app|cli|install|gl|camera|fx3|usb|pano|record|export|device|async)}
load=${LUMARO_STRESS_LOAD:-$(nproc)}
read -r -a loads <<<"${LUMARO_STRESS_LOADS:-stress-ng spin}"
for l in "${loads[@]}"; do
  case $l in
    stress-ng | spin) ;;
    *) echo "error: unknown load \"$l\" (stress-ng or spin)" >&2; exit 2 ;;
  esac
done
[ ${#loads[@]} -gt 0 ] || { echo "error: LUMARO_STRESS_LOADS names no load" >&2; exit 2; }

lumaro_install_all
# shellcheck disable=SC2086
lumaro_install_packages $LUMARO_TEST_PACKAGES $LUMARO_STRESS_PACKAGES

declare -A dirs
for b in $builds; do
  case $b in
    plain) lumaro_build_tests "" ;;
    address | thread) lumaro_build_tests "$b" ;;
    *) echo "error: unknown build \"$b\" (plain, address or thread)" >&2; exit 2 ;;
  esac
  dirs[$b]=$LUMARO_TEST_BUILD
done

logs="$LUMARO_ROOT/build/stress"
rm -rf "$logs"
mkdir -p "$logs"

load_pid=""
start_load() {
  case $1 in
    stress-ng) stress-ng --cpu "$load" --quiet & ;;
    spin) bash -c 'while :; do :; done' & ;;
  esac
  load_pid=$!
}
stop_load() {
  [ -n "$load_pid" ] || return 0
  kill "$load_pid" 2>/dev/null || true
  wait "$load_pid" 2>/dev/null || true
  load_pid=""
}
trap stop_load EXIT

lumaro_test_environment
echo "Stress: $runs runs of each build ($builds), tests matching $tests, loads in turn: ${loads[*]}" \
  "(stress-ng: $load workers)"

# Appends one line per failed test of a run to $logs/<build>/failures:
# "program Suite.Test" from GoogleTest's XML report, or "program (status)"
# when the program ended without one (crash, time-out, sanitizer report).
record_failures() {
  local build=$1 out=$2 program status found
  while read -r program status; do
    found=0
    if [ -s "$out/$program.xml" ]; then
      while read -r name; do
        echo "$program $name"
        found=1
      done < <(awk '
        /<testcase / {
          match($0, / name="[^"]*"/); n = substr($0, RSTART + 7, RLENGTH - 8)
          match($0, / classname="[^"]*"/); c = substr($0, RSTART + 12, RLENGTH - 13)
        }
        /<failure/ { print c "." n }' "$out/$program.xml" | sort -u)
    fi
    [ "$found" -eq 1 ] || echo "$program $status"
  done < <(awk '/^The following tests FAILED:/ { list = 1; next }
                list && match($0, /^[ \t]*[0-9]+ - [^ ]+ \(.*\)$/) { sub(/^[ \t]*[0-9]+ - /, ""); print }' \
             "$out/ctest.log") >>"$logs/$build/failures"
}

for ((run = 1; run <= runs; run++)); do
  kind=${loads[$(((run - 1) % ${#loads[@]}))]}
  start_load "$kind"
  for b in $builds; do
    out="$logs/$b/run-$run"
    mkdir -p "$out"
    touch "$logs/$b/failures"
    before=$(wc -l <"$logs/$b/failures")
    started=$SECONDS
    (cd "${dirs[$b]}" && GTEST_OUTPUT="xml:$out/" lumaro_xvfb ctest -R "$tests" -j"$(nproc)" --output-on-failure \
      >"$out/ctest.log" 2>&1) || true
    record_failures "$b" "$out"
    failed=$(($(wc -l <"$logs/$b/failures") - before))
    summary=$(grep -E "^[0-9]+% tests passed" "$out/ctest.log" || echo "no ctest summary, see $out/ctest.log")
    [ "$failed" -eq 0 ] || summary="$summary; $failed failing test(s), see $out/ctest.log"
    echo "run $run/$runs $b, $kind load ($((SECONDS - started)) s): $summary"
  done
  stop_load
done

echo
echo "== Tests that failed at least once ($runs runs each, loads in turn: ${loads[*]}) =="
status=0
for b in $builds; do
  if [ -s "$logs/$b/failures" ]; then
    echo "$b:"
    sort "$logs/$b/failures" | uniq -c | sort -rn | awk '{ c = $1; $1 = ""; printf "  %3d x %s\n", c, substr($0, 2) }'
    status=1
  else
    echo "$b: no failure"
  fi
done
echo "Logs: $logs"
exit "$status"
