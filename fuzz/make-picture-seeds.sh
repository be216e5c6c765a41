#!/usr/bin/env bash
# Writes small seed pictures for the picture fuzzers into <dir>/jpeg, <dir>/gif and <dir>/bmp,
# made with ImageMagick: the formats' common variants, so the fuzzers start from real
# structure instead of random bytes. The seeds of the other formats (<dir>/png, webp, heif,
# tiff, jxl) come from the picture writers the tests use, through lumadeck_make_seeds of a
# build (the release build's by default).
# Usage: fuzz/make-picture-seeds.sh <dir> [path of lumadeck_make_seeds]
set -euo pipefail
out=${1:?usage: $0 <dir>}
mkdir -p "$out/jpeg" "$out/gif" "$out/bmp"
src="$out/source.ppm"
convert -size 23x17 gradient:red-blue -fill yellow -draw 'rectangle 2,2 9,7' "$src"

# JPEG: baseline 4:2:0 and 4:4:4, progressive, grey, CMYK, arithmetic, restart markers,
# EXIF orientations, an odd size.
convert "$src" -quality 80 -sampling-factor 2x2 "$out/jpeg/baseline420.jpg"
convert "$src" -quality 90 -sampling-factor 1x1 "$out/jpeg/baseline444.jpg"
convert "$src" -interlace JPEG "$out/jpeg/progressive.jpg"
convert "$src" -colorspace Gray "$out/jpeg/grey.jpg"
convert "$src" -colorspace CMYK "$out/jpeg/cmyk.jpg"
convert "$src" -define jpeg:restart-interval=1 "$out/jpeg/restart.jpg"
convert "$src" -resize 9x31! -interlace JPEG -sampling-factor 2x1 "$out/jpeg/odd-sizes.jpg"
# An EXIF segment with orientation 6 spliced in after the start marker.
{
  head -c 2 "$out/jpeg/baseline420.jpg"
  printf '\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01'
  printf '\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00\x00\x00\x00\x00'
  tail -c +3 "$out/jpeg/baseline420.jpg"
} > "$out/jpeg/exif-orientation6.jpg"
if command -v cjpeg >/dev/null 2>&1; then
  cjpeg -arithmetic "$src" > "$out/jpeg/arithmetic.jpg"
fi

# GIF: plain, interlaced, transparent, animated, small palette.
convert "$src" -colors 16 "$out/gif/plain.gif"
convert "$src" -colors 64 -interlace GIF "$out/gif/interlaced.gif"
convert "$src" -colors 8 -transparent yellow "$out/gif/transparent.gif"
convert -delay 10 "$src" \( "$src" -flip \) -colors 4 -loop 0 "$out/gif/animated.gif"
convert "$src" -monochrome "$out/gif/mono.gif"

# BMP: every depth, RLE, bit fields, top-down, OS/2 core header.
convert "$src" -type TrueColor BMP3:"$out/bmp/rgb24.bmp"
convert "$src" -colors 200 -type Palette BMP3:"$out/bmp/pal8.bmp"
convert "$src" -colors 200 -type Palette -compress RLE BMP3:"$out/bmp/rle8.bmp"
convert "$src" -colors 12 -type Palette -depth 4 BMP3:"$out/bmp/pal4.bmp"
convert "$src" -colors 12 -type Palette -depth 4 -compress RLE BMP3:"$out/bmp/rle4.bmp"
convert "$src" -monochrome -type Bilevel BMP3:"$out/bmp/mono.bmp"
convert "$src" -define bmp:subtype=RGB565 BMP:"$out/bmp/rgb565.bmp"
convert "$src" -define bmp:subtype=RGB555 BMP:"$out/bmp/rgb555.bmp"
convert "$src" -alpha on -type TrueColorAlpha BMP:"$out/bmp/argb32.bmp"
convert "$src" -colors 16 BMP2:"$out/bmp/os2.bmp"
convert "$src" -type TrueColor BMP2:"$out/bmp/os2-24.bmp"
rm -f "$src"

seeds=${2:-"$(dirname "$0")/../build/release/tools/writers/lumadeck_make_seeds"}
"$seeds" "$out"
ls "$out"/* | wc -l
