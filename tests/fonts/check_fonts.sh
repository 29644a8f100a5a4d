#!/usr/bin/env bash
# Runs the label-fit test with a fontconfig that knows only the fonts of one Debian package, as a
# system with that package and no other font draws the labels.
# DEPENDS is a package, or a dependency as the .deb states it ("a (>= 1:2.1) | b"): its first
# alternative installed at a version that satisfies it is the package, as apt would pick it.
# Usage: check_fonts.sh LABEL_FIT_TEST DEPENDS [--expect-cut]
set -euo pipefail
test_program=$1 depends=$2
shift 2
fail() { echo "FAIL: $*" >&2; exit 1; }
installed_version() {
  dpkg-query -W -f='${Status} ${Version}' "$1" 2>/dev/null |
    sed -n 's/^install ok installed //p'
}
package=
IFS='|' read -ra alternatives <<<"$depends"
for alternative in "${alternatives[@]}"; do
  # "name (op version)", the version part optional.
  read -r name relation <<<"$alternative"
  version=$(installed_version "$name")
  [ -n "$version" ] || continue
  if [[ $relation =~ ^\(([<>=]+)\ *([^\)]+)\)$ ]]; then
    dpkg --compare-versions "$version" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" || continue
  fi
  package=$name
  break
done
[ -n "$package" ] || fail "no installed package satisfies $depends"
echo "-- fonts of $package $(installed_version "$package")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The package's own font files, linked into one folder: a font folder may hold other packages'
# files too (fonts-dejavu-extra installs beside fonts-dejavu-core).
mkdir "$work/fonts"
# A package with no font file (a transitional one) lists none, which is said below, not here.
dpkg -L "$package" | { grep -E '\.(ttf|otf)$' || true; } | while read -r file; do
  if [ -f "$file" ]; then ln -s "$file" "$work/fonts/"; fi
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
