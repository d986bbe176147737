#!/bin/sh
# Rasterises the art sources (src/*.svg, drawn for this app) to the PNGs the
# layouts name. Needs rsvg-convert (Debian package librsvg2-bin).
set -e
cd "$(dirname "$0")"
for svg in src/*.svg; do
  name=$(basename "$svg" .svg)
  rsvg-convert "$svg" -o "$name.png"
done
