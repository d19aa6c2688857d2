#!/usr/bin/env bash
# Draws the setup's pictures from their SVG sources in resources/pictures with
# rsvg-convert and ImageMagick (Debian's librsvg2-bin and imagemagick). The
# generated .bmp, .jpg and .ico files are committed beside their sources, so
# the build needs neither tool; run this again after changing a design.
set -euo pipefail
cd "$(dirname "$0")/../resources/pictures"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
# Debian's ImageMagick itself, not a wrapper that may stand before it.
magick=/usr/bin/convert
[[ -x $magick ]] || magick=convert

# The wizard's left picture, 160 x 313: 256 colours, dithered, keeps the
# bitmap small; the soft design hides the dither and scales smoothly.
rsvg-convert modern05.svg -o "$tmp/modern05.png"
"$magick" "$tmp/modern05.png" -alpha off -dither FloydSteinberg -colors 256 -type Palette -compress none \
  BMP3:modern05.bmp

# The photo for the left side, 200 x 373: drawn with a margin that the blurs
# need, cut to size, with a little grain, as a JPEG.
rsvg-convert wizard2image.svg -o "$tmp/wizard2image.png"
"$magick" "$tmp/wizard2image.png" -crop 200x373+30+30 +repage -alpha off \
  -seed 1 -attenuate 0.2 +noise Gaussian -quality 84 -sampling-factor 2x2 -strip wizard2image.jpg

# The small picture, 55 x 55, in true colour and in 16-bit colour (5-6-5).
rsvg-convert modernsmall.svg -o "$tmp/modernsmall.png"
"$magick" "$tmp/modernsmall.png" -alpha off -type TrueColor BMP3:modernsmall25.bmp
# ImageMagick's 16-bit BMP3 claims bit fields but leaves out their masks, so
# the 5-6-5 bitmap is packed here from the raw pixels.
"$magick" "$tmp/modernsmall.png" -alpha off -depth 8 "rgb:$tmp/modernsmall.rgb"
python3 - "$tmp/modernsmall.rgb" 55 55 modernsmall16.bmp <<'PY'
import struct, sys
raw, width, height, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
rgb = open(raw, "rb").read()
stride = (width * 2 + 3) // 4 * 4
rows = []
for y in reversed(range(height)):  # bottom-up, as a BMP keeps its rows
    row = bytearray()
    for x in range(width):
        r, g, b = rgb[(y * width + x) * 3:(y * width + x) * 3 + 3]
        row += struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
    rows.append(bytes(row.ljust(stride, b"\0")))
bits = b"".join(rows)
masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 16, 3, len(bits), 2835, 2835, 0, 0)
offset = 14 + len(info) + len(masks)
with open(out, "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", offset + len(bits), 0, 0, offset) + info + masks + bits)
PY

# Button pictures: 32-bit icons of 16 and 24 pixels (96 and 144 dpi; other
# resolutions scale the nearer one).
for name in btncancel btnback btnnext btnok; do
  for size in 16 24; do
    rsvg-convert -w $size -h $size $name.svg -o "$tmp/$name$size.png"
  done
  "$magick" "$tmp/${name}16.png" "$tmp/${name}24.png" $name.ico
done
