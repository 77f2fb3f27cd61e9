#!/bin/sh
# Regenerates the toolbar icons of the screens (here) and of the recording
# and playback bindings (qt/record/graphics) with ImageMagick 6, in one
# style. The outputs are committed; run this only after changing a drawing.
# Drawn at 64 x 64 and shown at 32 x 32, so they stay sharp on dense screens.
set -eu
cd "$(dirname "$0")"

ink='#2b3a46'
red='#d62f2f'
icon() {  # name (a path without ".png"), draw commands
  convert -size 64x64 xc:none -draw "$2" -depth 8 -strip "$1.png"
}

# Back: a left arrow.
icon back "fill '$ink' polygon 8,32 30,10 30,23 56,23 56,41 30,41 30,54"

# Export: an arrow leaving a tray.
icon export "fill none stroke '$ink' stroke-width 5 polyline 10,34 10,54 54,54 54,34 \
  stroke none fill '$ink' polygon 32,6 48,22 38,22 38,42 26,42 26,22 16,22"

rec=../../record/graphics
# Record: a red dot in a ring. Stop (while recording): a red square in a ring.
icon "$rec/record" "fill none stroke '$ink' stroke-width 4 circle 32,32 32,6 \
  stroke none fill '$red' circle 32,32 32,14"
icon "$rec/stop" "fill none stroke '$ink' stroke-width 4 circle 32,32 32,6 \
  stroke none fill '$red' roundrectangle 21,21 43,43 3,3"
# Playback: play, pause and stop in the ink colour.
icon "$rec/play" "fill '$ink' polygon 18,10 54,32 18,54"
icon "$rec/pause" "fill '$ink' roundrectangle 14,10 27,54 3,3 roundrectangle 37,10 50,54 3,3"
icon "$rec/playback_stop" "fill '$ink' roundrectangle 12,12 52,52 4,4"

# Recording list: three takes as rows with a marker each.
icon outerlist "fill '$ink' \
  roundrectangle 6,10 14,18 2,2 roundrectangle 20,11 58,17 3,3 \
  roundrectangle 6,28 14,36 2,2 roundrectangle 20,29 58,35 3,3 \
  roundrectangle 6,46 14,54 2,2 roundrectangle 20,47 58,53 3,3"

# Colour controls: a Bayer cell, blue and green over green and red.
icon bayer "stroke '$ink' stroke-width 3 \
  fill '#2f6fd6' rectangle 6,6 31,31 fill '#36b24a' rectangle 33,6 58,31 \
  fill '#36b24a' rectangle 6,33 31,58 fill '#d62f2f' rectangle 33,33 58,58"

# Sensor controls: three sliders with their knobs.
icon settings "fill '$ink' \
  roundrectangle 6,14 58,18 2,2 roundrectangle 6,30 58,34 2,2 roundrectangle 6,46 58,50 2,2 \
  fill '#e8f6ff' stroke '$ink' stroke-width 4 \
  circle 20,16 20,24 circle 44,32 44,40 circle 28,48 28,56"

# Snapshot: a camera body with its lens.
icon snapshot "fill '$ink' roundrectangle 6,18 58,54 6,6 roundrectangle 20,10 40,20 3,3 \
  fill '#e8f6ff' circle 32,36 32,46 fill '$ink' circle 32,36 32,40"
