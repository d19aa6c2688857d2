#!/usr/bin/env bash
# Draws the setup's icons with ImageMagick; the .ico files are committed, this
# script is their source. Run it again after changing a design.
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

# Information symbol: a blue disc with a white "i".
info() { # size
  local s=$1 r=$(( $1 / 2 - 1 )) c=$(( $1 / 2 ))
  convert -size ${s}x${s} xc:none \
    -fill '#1f5fbf' -draw "circle $c,$c $c,$((c - r))" \
    -fill '#3b82e0' -draw "circle $c,$((c - s/16)) $c,$((c - r + s/12))" \
    -fill white -draw "circle $c,$((s * 27 / 100)) $c,$((s * 27 / 100 - s / 13))" \
    -draw "roundrectangle $((c - s/13)),$((s * 40 / 100)) $((c + s/13)),$((s * 78 / 100)) $((s/40+1)),$((s/40+1))" \
    "$tmp/info$s.png"
}
# Question symbol: the information symbol's blue disc with a white "?"
# (the glyph of DejaVu Sans Bold).
question() { # size
  local s=$1 r=$(( $1 / 2 - 1 )) c=$(( $1 / 2 ))
  convert -size ${s}x${s} xc:none \
    -fill '#1f5fbf' -draw "circle $c,$c $c,$((c - r))" \
    -fill '#3b82e0' -draw "circle $c,$((c - s/16)) $c,$((c - r + s/12))" \
    -fill white -font DejaVu-Sans-Bold -pointsize $(( s * 3 / 4 )) -gravity center \
    -annotate +0+$(( s / 40 )) '?' \
    "$tmp/question$s.png"
}
# Setup symbol: a box with a green arrow pointing into it.
setup() { # size
  local s=$1
  convert -size ${s}x${s} xc:none \
    -fill '#c98a3c' -stroke '#7a4f1c' -strokewidth $(( s / 24 + 1 )) \
    -draw "polygon $((s/8)),$((s*45/100)) $((s*7/8)),$((s*45/100)) $((s*7/8)),$((s*15/16)) $((s/8)),$((s*15/16))" \
    -fill '#e0a85a' -draw "polygon $((s/8)),$((s*45/100)) $((s/2)),$((s*30/100)) $((s*7/8)),$((s*45/100))" \
    -fill '#2e9e44' -stroke '#1d6b2c' \
    -draw "polygon $((s*40/100)),$((s/16)) $((s*60/100)),$((s/16)) $((s*60/100)),$((s*40/100)) $((s*75/100)),$((s*40/100)) $((s/2)),$((s*68/100)) $((s*25/100)),$((s*40/100)) $((s*40/100)),$((s*40/100))" \
    "$tmp/setup$s.png"
}
# Uninstall symbol: the setup's box with a red arrow leaving it upwards.
uninstall() { # size
  local s=$1
  convert -size ${s}x${s} xc:none \
    -fill '#c98a3c' -stroke '#7a4f1c' -strokewidth $(( s / 24 + 1 )) \
    -draw "polygon $((s/8)),$((s*45/100)) $((s*7/8)),$((s*45/100)) $((s*7/8)),$((s*15/16)) $((s/8)),$((s*15/16))" \
    -fill '#e0a85a' -draw "polygon $((s/8)),$((s*45/100)) $((s/2)),$((s*30/100)) $((s*7/8)),$((s*45/100))" \
    -fill '#d23b2f' -stroke '#8e2119' \
    -draw "polygon $((s*40/100)),$((s*68/100)) $((s*60/100)),$((s*68/100)) $((s*60/100)),$((s*34/100)) $((s*75/100)),$((s*34/100)) $((s/2)),$((s/16)) $((s*25/100)),$((s*34/100)) $((s*40/100)),$((s*34/100))" \
    "$tmp/uninstall$s.png"
}
# Updater symbol: a globe's blue disc with a green arrow coming down from it
# into the setup's box.
updater() { # size
  local s=$1
  convert -size ${s}x${s} xc:none \
    -fill '#3b82e0' -stroke '#1f5fbf' -strokewidth $(( s / 24 + 1 )) \
    -draw "circle $((s/2)),$((s*22/100)) $((s/2)),$((s/32))" \
    -fill '#c98a3c' -stroke '#7a4f1c' \
    -draw "polygon $((s/8)),$((s*55/100)) $((s*7/8)),$((s*55/100)) $((s*7/8)),$((s*15/16)) $((s/8)),$((s*15/16))" \
    -fill '#2e9e44' -stroke '#1d6b2c' \
    -draw "polygon $((s*40/100)),$((s*25/100)) $((s*60/100)),$((s*25/100)) $((s*60/100)),$((s*52/100)) $((s*75/100)),$((s*52/100)) $((s/2)),$((s*80/100)) $((s*25/100)),$((s*52/100)) $((s*40/100)),$((s*52/100))" \
    "$tmp/updater$s.png"
}
for s in 16 24 32 48 64 256; do info $s; question $s; setup $s; done
# The uninstaller's icon is kept small: it ships inside every setup.
for s in 16 32; do uninstall $s; done
# So is the updater's.
for s in 16 32; do updater $s; done
convert "$tmp"/info{16,24,32,48,64}.png infographic.ico
convert "$tmp"/question{16,24,32,48,64}.png questionmark.ico
convert "$tmp"/setup{16,24,32,48,64}.png setup.ico
convert "$tmp"/uninstall{16,32}.png uninstall.ico
convert "$tmp"/updater{16,32}.png updater.ico
