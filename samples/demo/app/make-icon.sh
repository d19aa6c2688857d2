#!/usr/bin/env bash
# Draws the icon of NYX Demo Notes with ImageMagick; nyxnotes.ico is
# committed, this script is its source. Run it again after changing the design.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

# A pale yellow note sheet with a blue header band, ruled lines and a folded
# lower right corner.
note() { # size
  local s=$1
  local l=$((s * 3 / 16)) r=$((s * 13 / 16 - 1)) t=$((s / 16)) b=$((s * 15 / 16 - 1))
  local fold=$((s / 4)) stroke=$((s / 64 + 1))
  local band=$((t + s * 3 / 16))
  local lines="" y step=$((s / 8 > 2 ? s / 8 : 3))
  for ((y = band + step; y < b - s / 8; y += step)); do
    lines+=" line $((l + s / 10)),$y $((r - s / 10)),$y"
  done
  convert -size ${s}x${s} xc:none \
    -fill '#fff6c8' -stroke '#8c7a32' -strokewidth $stroke \
    -draw "polygon $l,$t $r,$t $r,$((b - fold)) $((r - fold)),$b $l,$b" \
    -stroke none -fill '#2f6fd0' \
    -draw "rectangle $((l + stroke)),$((t + stroke)) $((r - stroke)),$band" \
    -stroke '#9fb0c8' -strokewidth $((s / 48 + 1)) -draw "${lines:-point 0,0}" \
    -fill '#e4d48c' -stroke '#8c7a32' -strokewidth $stroke \
    -draw "polygon $r,$((b - fold)) $((r - fold)),$((b - fold)) $((r - fold)),$b" \
    "$tmp/note$s.png"
}
for s in 16 24 32 48 64 256; do note $s; done
convert "$tmp"/note{16,24,32,48,64,256}.png nyxnotes.ico
