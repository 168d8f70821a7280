#!/usr/bin/env bash
# Draws data/sample.png, the project's own sample picture: a sunset over hills
# with a lake, 640 x 400. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 640x400 gradient:'#1b1f5e'-'#f08a3c' \
  -fill '#ffd75e' -draw 'circle 430,250 430,190' \
  -fill '#7a3b6e' -draw 'polygon 0,260 90,190 170,240 260,170 360,250 450,200 560,260 640,215 640,400 0,400' \
  -fill '#2e4d3a' -draw 'polygon 0,300 120,250 230,290 340,240 470,300 640,270 640,400 0,400' \
  -fill '#3f7fb0' -draw 'rectangle 0,330 640,400' \
  -fill '#ffe9a8' -draw 'rectangle 380,338 480,342' -draw 'rectangle 400,352 460,355' \
  -fill '#ffffff' -draw 'circle 120,70 120,64' -draw 'circle 200,40 200,37' -draw 'circle 560,60 560,56' \
  -strip PNG24:sample.png
