#!/bin/sh
# Draws the template designer's toolbar icons (48 x 48 PNG) into
# LvReport/images. Run from the repository root after changing a picture;
# the PNGs are committed, so building needs no ImageMagick.
set -eu
out=LvReport/images
convert=/usr/bin/convert
mkdir -p "$out"

plus='fill #2e8b3d stroke none rectangle 30,36 46,40 rectangle 36,30 40,46'
frame='fill white stroke #35506b stroke-width 2 rectangle 3,9 37,33'

$convert -size 48x48 xc:none -draw "$frame" \
  -draw "fill #35506b stroke none rectangle 10,14 30,17 rectangle 18,14 22,29" \
  -draw "$plus" -strip "$out/textFieldAdd.png"

$convert -size 48x48 xc:none -draw "$frame" \
  -draw "fill #c9d8e6 stroke none rectangle 4,10 36,16" \
  -draw "stroke #35506b stroke-width 1 line 4,16 36,16 line 4,22 36,22 line 4,28 36,28 line 14,10 14,32 line 25,10 25,32" \
  -draw "$plus" -strip "$out/tableFieldAdd.png"

$convert -size 48x48 xc:none \
  -draw "fill white stroke none rectangle 3,3 35,35" \
  -draw "fill black stroke none rectangle 5,5 14,14 rectangle 24,5 33,14 rectangle 5,24 14,33" \
  -draw "fill white rectangle 7,7 12,12 rectangle 26,7 31,12 rectangle 7,26 12,31" \
  -draw "fill black rectangle 9,9 10,10 rectangle 28,9 29,10 rectangle 9,28 10,29 rectangle 17,5 20,8 rectangle 17,12 21,15 rectangle 17,18 22,21 rectangle 24,18 27,22 rectangle 5,18 9,21 rectangle 24,25 28,28 rectangle 17,25 20,32" \
  -draw "$plus" -strip "$out/qrFieldAdd.png"

$convert -size 48x48 xc:none -draw "$frame" \
  -draw "stroke #c0392b stroke-width 5 line 27,27 43,43 line 43,27 27,43" \
  -strip "$out/fieldRemove.png"

lens='fill #eaf2fa stroke #35506b stroke-width 3 circle 19,19 19,5 stroke-width 6 line 29,29 43,43'
$convert -size 48x48 xc:none -draw "$lens" \
  -draw "fill #35506b stroke none rectangle 11,17 27,21 rectangle 17,11 21,27" -strip "$out/zoomIn.png"
$convert -size 48x48 xc:none -draw "$lens" \
  -draw "fill #35506b stroke none rectangle 11,17 27,21" -strip "$out/zoomOut.png"
