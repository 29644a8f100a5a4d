#!/usr/bin/env bash
# Runs the label-fit test with a fontconfig that knows only the fonts of one Debian package, as a
# system with that package and no other font draws the labels.
# Usage: check_fonts.sh LABEL_FIT_TEST PACKAGE [--expect-cut]
set -euo pipefail
test_program=$1 package=$2
shift 2
fail() { echo "FAIL: $*" >&2; exit 1; }
dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
  fail "the font package $package is not installed"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The package's own font files, linked into one folder: a font folder may hold other packages'
# files too (fonts-dejavu-extra installs beside fonts-dejavu-core).
mkdir "$work/fonts"
dpkg -L "$package" | grep -E '\.(ttf|otf)$' | while read -r file; do
  [ -f "$file" ] && ln -s "$file" "$work/fonts/"
done
[ -n "$(ls "$work/fonts")" ] || fail "$package holds no font file"
{
  echo '<?xml version="1.0"?>'
  echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
  echo '<fontconfig>'
  echo "  <dir>$work/fonts</dir>"
  echo "  <cachedir>$work/cache</cachedir>"
  echo '</fontconfig>'
} >"$work/fonts.conf"
export FONTCONFIG_FILE=$work/fonts.conf
# What this fontconfig knows, so a failure shows which fonts the labels had to choose from.
fc-list : family | LC_ALL=C sort -u | sed 's/^/-- font: /'
exec "$test_program" "$@"
