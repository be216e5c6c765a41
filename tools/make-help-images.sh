#!/usr/bin/env bash
# Draws the pictures of the help page and the logo of the Info dialog into help/pages/:
#   lumadeck-logo.png  256 x 64, 24 bits per pixel; white is its background (the dialog shows
#                      the logo with that colour see-through)
#   modus-stapel.png   the stack mode: framed pictures with shadows dropped on top of each other
#   modus-album.png    the album mode: the pictures in a table of 3 rows and 4 columns
# The saver shows the pictures under its picture folder, whose default is the program's own
# folder, in every format it reads (PNG too); the help page's pictures live beside the program
# in a folder named "pages", which the folder scan always skips, so they never become slides.
# Needs ImageMagick (convert) and the DejaVu fonts. Run from anywhere; the output is reproducible.
set -euo pipefail
out=$(cd "$(dirname "$0")/../help/pages" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# PNG without time stamps or other chunks that change from run to run, 8 bits per channel, RGB.
save() { convert "$1" -strip -define png:exclude-chunks=date,time -depth 8 -alpha off "PNG24:$2"; }

# photo NAME W H SKY_TOP SKY_BOTTOM GROUND SUN: a small landscape standing in for a photograph.
photo() {
  local name=$1 w=$2 h=$3 top=$4 bottom=$5 ground=$6 sun=$7
  convert -size "${w}x${h}" "gradient:${top}-${bottom}" \
    -fill "$sun" -draw "circle $((w * 3 / 4)),$((h / 4)) $((w * 3 / 4 + h / 9)),$((h / 4))" \
    -fill "$ground" -draw "ellipse $((w / 3)),$((h + h / 6)) $((w * 2 / 3)),$((h / 2)) 0,360" \
    -fill "$ground" -draw "ellipse $((w * 4 / 5)),$((h + h / 5)) $((w / 2)),$((h / 3)) 0,360" \
    "$work/$name.png"
}

# framed NAME FRAME SHADOW: the picture with its frame and a drop shadow, transparent around.
framed() {
  local name=$1 fw=$2 sh=$3 w h
  w=$(identify -format %w "$work/$name.png")
  h=$(identify -format %h "$work/$name.png")
  local bw=$((w + 2 * fw + sh)) bh=$((h + 2 * fw + sh))
  convert -size "${bw}x${bh}" xc:none \
    -fill black -draw "rectangle $sh,$sh $((bw - 1)),$((bh - 1))" \
    -fill '#f6f6f6' -draw "rectangle 0,0 $((bw - sh - 1)),$((bh - sh - 1))" \
    "$work/$name.png" -geometry "+$fw+$fw" -composite "$work/$name-framed.png"
}

photo p1 120 80 '#5b9bd5' '#d6ecff' '#3f7f3a' '#ffd84d'
photo p2 90 120 '#f08a4b' '#ffe0b0' '#6b4f2a' '#fff3a0'
photo p3 140 90 '#1d2b53' '#7e6fb0' '#22303c' '#f4f4c0'
photo p4 100 70 '#7fc8c8' '#effaf5' '#c9a35b' '#ffffff'
photo p5 110 80 '#9ad0f5' '#f5fbff' '#4c8f5a' '#ffcf3f'
photo p6 80 100 '#c05a74' '#ffd1dc' '#5a3d5c' '#ffe9a8'
for p in p1 p2 p3 p4 p5 p6; do framed "$p" 2 5; done

# Stack mode on the default background colour (dark grey 0x444444).
convert -size 400x250 xc:'#444444' \
  "$work/p3-framed.png" -geometry +18+22 -composite \
  "$work/p1-framed.png" -geometry +230+14 -composite \
  "$work/p2-framed.png" -geometry +128+64 -composite \
  "$work/p4-framed.png" -geometry +270+120 -composite \
  "$work/p6-framed.png" -geometry +40+130 -composite \
  "$work/p5-framed.png" -geometry +170+150 -composite \
  "$work/stack.png"
save "$work/stack.png" "$out/modus-stapel.png"

# Album mode: 3 rows, 4 columns; each picture centred in its cell, shrunk where it is too big.
convert -size 400x250 xc:'#444444' "$work/album.png"
cells=(p1 p2 p3 p4 p5 p6 p3 p1 p4 p6 p2 p5)
i=0
for row in 0 1 2; do
  for col in 0 1 2 3; do
    p=${cells[$i]}
    convert "$work/$p.png" -resize 84x70 "$work/cell.png"
    cp "$work/cell.png" "$work/c$i.png"
    framed "c$i" 2 4
    cw=$(identify -format %w "$work/c$i-framed.png")
    ch=$(identify -format %h "$work/c$i-framed.png")
    x=$((col * 100 + (100 - cw) / 2))
    y=$((row * 83 + (83 - ch) / 2))
    convert "$work/album.png" "$work/c$i-framed.png" -geometry "+$x+$y" -composite "$work/album.png"
    i=$((i + 1))
  done
done
save "$work/album.png" "$out/modus-album.png"

# The logo: three stacked pictures and the name on white.
photo l1 30 22 '#5b9bd5' '#d6ecff' '#3f7f3a' '#ffd84d'
photo l2 30 22 '#f08a4b' '#ffe0b0' '#6b4f2a' '#fff3a0'
photo l3 30 22 '#1d2b53' '#7e6fb0' '#22303c' '#f4f4c0'
for p in l1 l2 l3; do framed "$p" 2 3; done
convert -size 256x64 xc:white \
  "$work/l3-framed.png" -geometry +8+6 -composite \
  "$work/l2-framed.png" -geometry +20+18 -composite \
  "$work/l1-framed.png" -geometry +32+30 -composite \
  -font DejaVu-Sans-Bold -pointsize 30 -fill '#2b3a55' -annotate +78+38 'Lumadeck' \
  -font DejaVu-Sans -pointsize 11 -fill '#5a6b85' -annotate +80+54 'Bilder-Bildschirmschoner' \
  "$work/logo.png"
save "$work/logo.png" "$out/lumadeck-logo.png"

identify "$out/lumadeck-logo.png" "$out/modus-stapel.png" "$out/modus-album.png"
