#!/bin/bash
# Checks the icons the build made: sizes and depths of both .ico files, and that every image in
# them, read back by icoutils, shows exactly the pixels of the PNG made from the same pixmap, or
# of the drawing's rendering at its size.
# Usage: check_icons.sh ICON_DIR PYTHON
set -euo pipefail
dir=$1
python=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for name in tray app; do
  [ "$name" = tray ] && bpp=4 palette=16 || bpp=8 palette=256
  listing=$(icotool -l "$dir/$name.ico") || fail "icotool cannot read $name.ico"
  expected="--icon --index=1 --width=16 --height=16 --bit-depth=$bpp --palette-size=$palette
--icon --index=2 --width=32 --height=32 --bit-depth=$bpp --palette-size=$palette"
  # The 32-bit images with alpha that Windows picks at 100 to 200 %.
  index=2
  for size in 16 20 24 32 40 48; do
    index=$((index + 1))
    expected+="
--icon --index=$index --width=$size --height=$size --bit-depth=32 --palette-size=0"
  done
  [ "$listing" = "$expected" ] || fail "$name.ico lists as:
$listing
expected:
$expected"

  mkdir "$work/$name"
  icotool -x -o "$work/$name" "$dir/$name.ico"
  for size in 16 32; do
    index=$([ "$size" = 16 ] && echo 1 || echo 2)
    extracted="$work/$name/${name}_${index}_${size}x${size}x${bpp}.png"
    png="$dir/$name-$size.png"
    # Read from the PNG's own header (width, height, bit depth, colour type 6: RGB with alpha),
    # not from an image tool, whose way of naming the channels differs from version to version.
    header=$("$python" -c 'import struct, sys
d = open(sys.argv[1], "rb").read(29)
print(*struct.unpack(">4xII2B", d[12:26]) if d[12:16] == b"IHDR" else ["no PNG header"])' "$png")
    [ "$header" = "$size $size 8 6" ] || fail "$png is not a $size x $size RGBA picture: $header"
    # Transparent pixels compare as equal whatever colour they carry.
    diff=$(compare -metric AE "$extracted" "$png" null: 2>&1) || true
    [ "$diff" = 0 ] || fail "$name.ico's $size px image differs from $png in $diff pixels"
  done
  # The 32-bit ones: the pixmaps at 16 and 32 px, the drawing rendered at the other sizes.
  index=2
  for size in 16 20 24 32 40 48; do
    index=$((index + 1))
    extracted="$work/$name/${name}_${index}_${size}x${size}x32.png"
    case $size in
      16 | 32) png="$dir/$name-$size.png" ;;
      *) png="$dir/win32/$name-$size.png" ;;
    esac
    [ "$(identify -format '%w %h' "$extracted")" = "$size $size" ] ||
      fail "$name.ico's image $index is not $size x $size"
    diff=$(compare -metric AE "$extracted" "$png" null: 2>&1) || true
    [ "$diff" = 0 ] || fail "$name.ico's 32-bit $size px image differs from $png in $diff pixels"
  done

  # Windows draws a masked pixel as (screen AND 1) XOR colour: unless that colour is black, the
  # desktop shows through tinted. icoutils hides this, so read the palette images directly.
  "$python" - "$dir/$name.ico" <<'PY' || fail "$name.ico has masked pixels that are not black"
import struct, sys
data = open(sys.argv[1], "rb").read()
for n in range(struct.unpack_from("<H", data, 4)[0]):
    offset = struct.unpack_from("<I", data, 6 + 16 * n + 12)[0]
    _, w, h2, _, bpp = struct.unpack_from("<IiiHH", data, offset)
    if bpp > 8:
        continue  # no palette: alpha decides, and the mask only where alpha is 0
    h = h2 // 2
    palette = offset + 40
    xor = palette + 4 * (1 << bpp)
    xor_stride = (w * bpp + 31) // 32 * 4
    mask = xor + xor_stride * h
    and_stride = (w + 31) // 32 * 4
    for y in range(h):
        for x in range(w):
            if data[mask + y * and_stride + x // 8] & (0x80 >> (x % 8)):
                byte = data[xor + y * xor_stride + x * bpp // 8]
                index = byte if bpp == 8 else (byte >> 4 if x % 2 == 0 else byte & 15)
                if data[palette + 4 * index : palette + 4 * index + 3] != b"\0\0\0":
                    sys.exit(f"image {n + 1}: pixel {x},{y} from the bottom is not black")
PY
done
echo "icons ok"
