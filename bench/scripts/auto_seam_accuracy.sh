#!/usr/bin/env bash
# How close automatic seam calibration comes to the truth. For every scene
# and for a colour and a monochrome simulated camera, each trial puts the
# camera's calibration wrong by random amounts (up to 40 columns and 12 rows
# a seam), runs `lumaro-cli calib PATH --auto --save` and prints, per seam,
# the error of what it found against the camera's true geometry (its
# factory calibration), or why it kept the seam. A seam's y is the offset of
# its left picture from the last one, so a kept seam moves the y of every
# seam left of it alike; the y error printed is therefore that of the
# seam's own step (its y less the next seam's y). Ends with the largest
# error of a seam found and the number of seams kept.
#
# usage: bench/scripts/auto_seam_accuracy.sh [-n TRIALS] [-c lumaro-cli] [SCENE ...]
#   SCENE: an image file the simulated cameras look at; "builtin" for the
#   built-in moving scene (the default when none is given).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
trials=3
cli="$root/build/release/cli/lumaro-cli"
while getopts "n:c:" opt; do
  case $opt in
    n) trials=$OPTARG ;;
    c) cli=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || set -- builtin
[ -x "$cli" ] || { echo "no lumaro-cli at $cli (build it, or give -c)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "s0x=96 s0y=6 ..." of the active preset, from a summary or preset line.
seams() { grep -o 's[0-3][xy]=-\?[0-9]*' | tr '\n' ' '; }

worst=0
kept=0
printf "%-44s %-7s %-5s %-7s %-7s %s\n" scene camera trial seam "x err" "y err"
for scene in "$@"; do
  for serial in SIM0001 SIM0002; do
    kind=$([ "$serial" = SIM0001 ] && echo colour || echo grey)
    export HOME="$work/$(basename "$scene")-$serial" ARDIX_SIMCAM=$serial
    mkdir -p "$HOME"
    if [ "$scene" = builtin ]; then unset ARDIX_SIMCAM_SCENE; else export ARDIX_SIMCAM_SCENE=$scene; fi
    path="vexa5u3mt9v022:$serial"
    read -r -a truth <<<"$("$cli" eeprom "$path" | grep '(active)' | seams)"
    for trial in $(seq 1 "$trials"); do
      wrong=""
      for i in 0 1 2 3 4 5 6 7; do
        value=${truth[$i]#*=}
        if [ $((i % 2)) -eq 0 ]; then delta=$((RANDOM % 81 - 40)); else delta=$((RANDOM % 25 - 12)); fi
        wrong+="${truth[$i]%%=*}=$((value + delta)),"
      done
      "$cli" calib "$path" --set "${wrong%,}" --save >/dev/null
      out=$("$cli" calib "$path" --auto --save)
      read -r -a found <<<"$(tail -1 <<<"$out" | seams)"
      for s in 0 1 2 3; do
        ex=$((${found[$((2 * s))]#*=} - ${truth[$((2 * s))]#*=}))
        ey=$((${found[$((2 * s + 1))]#*=} - ${truth[$((2 * s + 1))]#*=}))
        if [ "$s" -lt 3 ]; then
          ey=$((ey - (${found[$((2 * s + 3))]#*=} - ${truth[$((2 * s + 3))]#*=})))
        fi
        line=$(grep "^seam $s " <<<"$out")
        if [[ $line == *": kept "* ]]; then
          note="kept: $(sed -E 's/.*: kept x=-?[0-9]+ y=-?[0-9]+: ([^(]*) \(.*/\1/' <<<"$line")"
          kept=$((kept + 1))
        else
          note=""
          for e in $ex $ey; do
            [ "${e#-}" -gt "$worst" ] && worst=${e#-}
          done
        fi
        printf "%-44s %-7s %-5s %-7s %-7s %-7s %s\n" "$(basename "$scene")" "$kind" "$trial" "S$((s + 1)) - S$((s + 2))" \
          "$ex" "$ey" "$note"
      done
    done
  done
done
echo "largest error of a seam found: $worst pixel(s); seams kept: $kept"
