#!/usr/bin/env bash
# Time to the first picture: starts the program under Xvfb with one simulated
# colour camera, reads the "startup: <ms> ms: <milestone>" lines it writes
# with -console, and ends it once the first picture has been painted. After
# one warm-up run (which fills Mesa's shader cache, as any earlier start of
# the program would have) it prints every milestone's median over N runs,
# then the first picture's time two ways: as the program counts it (from the
# start of its process) and as seen from outside (from the moment this script
# started the program to the moment the line arrived). Goal: within 1 s.
#
#   bench/startup.sh [-n RUNS] [--build DIR] [--cold]
#
# --build names a build folder holding app/lumaro (default: build/release,
# built first as scripts/run.sh builds it). --cold gives every run a fresh
# HOME, so no settings and no shader cache survive from the run before.
set -euo pipefail
LUMARO_ROOT=$(cd "$(dirname "$0")/.." && pwd)

# Under Xvfb (the script runs itself there): the runs, each leaving its lines
# in $work/run<i>.txt.
if [ "${1:-}" = "--inside" ]; then
  app=$2 runs=$3 cold=$4 work=$5
  # One run: the program's milestone lines, each "<ms> <processor ms> <name>",
  # then "<ms> - outside: first picture" measured by this script; nothing
  # when the picture never came.
  one_run() {
    local home=$1 out=$2 started pid line arrived
    mkdir -p "$home"
    : >"$out"
    started=$EPOCHREALTIME
    coproc PROGRAM { HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      XDG_CACHE_HOME="$home/.cache" ARDIX_SIMCAM=SIM0001 exec "$app" -console 2>&1 >/dev/null; }
    pid=$PROGRAM_PID
    while IFS= read -r -t 20 line <&"${PROGRAM[0]}"; do
      arrived=$EPOCHREALTIME
      if [[ $line =~ ^startup:\ ([0-9]+)\ ms,\ processor\ ([0-9]+)\ ms:\ (.*)$ ]]; then
        echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} ${BASH_REMATCH[3]}" >>"$out"
        if [ "${BASH_REMATCH[3]}" = "first picture" ]; then
          awk -v a="$arrived" -v s="$started" 'BEGIN { printf "%.0f - outside: first picture\n", (a - s) * 1000 }' >>"$out"
          break
        fi
      fi
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  }

  for i in $(seq 0 "$runs"); do
    home="$work/home"
    [ "$cold" = 1 ] && home="$work/home$i"
    one_run "$home" "$work/run$i.txt"
  done
  exit 0
fi

runs=5
build=""
cold=0
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --cold) cold=1; shift ;;
    *) echo "usage: bench/startup.sh [-n RUNS] [--build DIR] [--cold]" >&2; exit 2 ;;
  esac
done

if [ -z "$build" ]; then
  . "$LUMARO_ROOT/scripts/deps.sh"
  lumaro_install_all
  build="$LUMARO_ROOT/build/release"
  lumaro_build "$build" Release -DLUMARO_BUILD_TESTS=OFF -DLUMARO_BUILD_BENCH=OFF
fi
app="$build/app/lumaro"
[ -x "$app" ] || { echo "startup.sh: no program at $app" >&2; exit 1; }

work=$(mktemp -d /tmp/lumaro-startup-XXXXXX)
trap 'rm -rf "$work"' EXIT

xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside "$app" "$runs" "$cold" "$work"

# Run 0 was the warm-up.
for i in $(seq 1 "$runs"); do
  if ! grep -q "outside: first picture" "$work/run$i.txt"; then
    echo "run $i: no first picture within 20 s; its milestones:" >&2
    cat "$work/run$i.txt" >&2
  fi
done

echo "start-up of $app under Xvfb, simulated colour camera, median of $runs runs"
echo "(ms since the process started; in brackets the processor time the process had used, which a busy machine"
echo " stretches less than the wall clock)"
# Milestones in the order they first came, each with its medians.
for i in $(seq 1 "$runs"); do cat "$work/run$i.txt"; done | awk -v runs="$runs" '
  function median(key, m,    i, j, t, a) {
    for (i = 1; i <= m; i++) a[i] = v[key, i]
    for (i = 2; i <= m; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return (m % 2) ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
  }
  { ms = $1 + 0; cpu = $2; $1 = ""; $2 = ""; name = substr($0, 3)
    if (!(name in n)) order[++count] = name
    k = ++n[name]; v[name "\034t", k] = ms
    if (cpu != "-") { c[name] = 1; v[name "\034c", k] = cpu + 0 } }
  END {
    for (k = 1; k <= count; k++) {
      name = order[k]; m = n[name]
      cpuText = (name in c) ? sprintf("(%5.0f ms)", median(name "\034c", m)) : "          "
      printf "  %7.0f ms %s  %s%s\n", median(name "\034t", m), cpuText, name, (m < runs) ? sprintf(" (in %d of %d runs)", m, runs) : ""
    }
  }'
