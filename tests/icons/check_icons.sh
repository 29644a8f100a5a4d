#!/bin/bash
# Checks the icons the build made: sizes and depths of both .ico files, and that every image in
# them, read back by icoutils, shows exactly the pixels of the PNG made from the same pixmap.
# Usage: check_icons.sh ICON_DIR
set -euo pipefail
dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for name in tray app; do
  [ "$name" = tray ] && bpp=4 palette=16 || bpp=8 palette=256
  listing=$(icotool -l "$dir/$name.ico") || fail "icotool cannot read $name.ico"
  expected="--icon --index=1 --width=16 --height=16 --bit-depth=$bpp --palette-size=$palette
--icon --index=2 --width=32 --height=32 --bit-depth=$bpp --palette-size=$palette"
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
    [ "$(identify -format '%w %h %[channels]' "$png")" = "$size $size srgba" ] ||
      fail "$png is not a $size x $size RGBA picture"
    # Transparent pixels compare as equal whatever colour they carry.
    diff=$(compare -metric AE "$extracted" "$png" null: 2>&1) || true
    [ "$diff" = 0 ] || fail "$name.ico's $size px image differs from $png in $diff pixels"
  done
done
echo "icons ok"
