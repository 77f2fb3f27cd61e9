#!/bin/sh
# Regenerates the window icon, the desktop icons (hicolor theme) and the About
# picture with ImageMagick 6.
# The outputs are committed; run this only after changing the drawing.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The mark: five lenses on a shallow arc, the camera's panoramic ring seen
# from the front, over a dark rounded tile.
lens() {  # centre x, centre y
  x=$1; y=$2
  printf "fill '#0b1c28' circle %d,%d %d,%d " "$x" "$y" "$((x + 20))" "$y"
  printf "fill '#2f9bd6' circle %d,%d %d,%d " "$x" "$y" "$((x + 14))" "$y"
  printf "fill '#0e3550' circle %d,%d %d,%d " "$x" "$y" "$((x + 7))" "$y"
  printf "fill '#e8f6ff' circle %d,%d %d,%d " "$((x - 6))" "$((y - 6))" "$((x - 2))" "$((y - 6))"
}
draw="fill '#16405c' roundrectangle 8,8 247,247 44,44 "
draw="$draw fill '#1f5f86' roundrectangle 8,8 247,140 44,44 "
draw="$draw fill '#16405c' rectangle 8,100 247,140 "
draw="$draw fill none stroke '#8fd6ff' stroke-width 10 path 'M 24,150 Q 128,78 232,150' stroke none "
draw="$draw $(lens 40 150)$(lens 84 126)$(lens 128 118)$(lens 172 126)$(lens 216 150)"
draw="$draw fill '#8fd6ff' roundrectangle 58,196 198,206 5,5"
convert -size 256x256 xc:none -draw "$draw" -depth 8 "$tmp/mark.png"

for s in 16 24 32 48 64 128; do
  convert "$tmp/mark.png" -filter Lanczos -resize "${s}x${s}" "$tmp/mark-$s.png"
done
convert "$tmp/mark-16.png" "$tmp/mark-24.png" "$tmp/mark-32.png" "$tmp/mark-48.png" \
  "$tmp/mark-64.png" "$tmp/mark-128.png" "$tmp/mark.png" ardix-lumaro.ico

# The launcher's icon, one PNG per size of the hicolor theme.
for s in 16 24 32 48 64 128 256; do
  mkdir -p "hicolor/${s}x${s}/apps"
  convert "$tmp/mark.png" -filter Lanczos -resize "${s}x${s}" -depth 8 -strip "hicolor/${s}x${s}/apps/ardix-lumaro.png"
done

# The About picture: the mark on a tall banner with the product name.
convert -size 164x312 gradient:'#1f5f86'-'#0b1c28' \
  \( "$tmp/mark.png" -resize 120x120 \) -gravity north -geometry +0+36 -composite \
  -font DejaVu-Sans-Bold -pointsize 20 -fill '#e8f6ff' -annotate +0+176 'Ardix' \
  -font DejaVu-Sans -pointsize 20 -fill '#8fd6ff' -annotate +0+202 'Lumaro' \
  -font DejaVu-Sans -pointsize 10 -fill '#8fb4c8' -gravity south -annotate +0+14 'Ardix Robotics Inc' \
  -depth 8 -strip ardix-lumaro-setup-installer.png
