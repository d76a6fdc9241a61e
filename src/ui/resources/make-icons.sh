#!/usr/bin/env bash
# Draws the program's icon (ImageMagick) at 256 and 48 pixels; the SVG beside it is the same
# drawing for desktops that prefer a scalable icon.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 256x256 xc:none \
  -fill '#1f5f8b' -draw 'roundrectangle 8,8 248,248 36,36' \
  -fill '#2b7bb4' -draw 'roundrectangle 20,20 236,236 28,28' \
  -fill '#e8eef3' -stroke '#0f3550' -strokewidth 6 -draw 'roundrectangle 84,40 172,168 14,14' \
  -stroke none -fill '#0f3550' -draw 'roundrectangle 100,60 156,74 4,4' \
  -draw 'roundrectangle 100,84 156,98 4,4' \
  -fill none -stroke '#0f3550' -strokewidth 10 -draw 'polyline 128,168 128,214 212,214' \
  -fill '#f2a516' -stroke '#0f3550' -strokewidth 6 -draw 'circle 70,176 70,136' \
  -fill none -strokewidth 10 -draw 'polyline 70,150 70,194' -draw 'polyline 52,178 70,196 88,178' \
  veskbsl-256.png
convert veskbsl-256.png -resize 48x48 veskbsl-48.png
