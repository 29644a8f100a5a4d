#!/usr/bin/env bash
# The .deb as a user and Debian's tools see it: made afresh by CPack from this build, then
# lintian, its control fields, every file it installs (stripped binary, desktop entry, icons,
# metainfo, manual page, copyright, changelog), and `cmake --install --component` for each part.
# Usage: check_deb.sh BUILD_DIR PATH/TO/quorvel ICON_DIR
set -euo pipefail
build=$1 quorvel=$2 icons=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack lintian dpkg-deb dpkg-shlibdeps dpkg-parsechangelog desktop-file-validate \
  appstreamcli readelf identify man rsvg-convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack could not make the package"; }
deb=$(ls "$work"/out/*.deb)
echo "-- $(basename "$deb")"

status=0
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian" || true
[ "$status" = 0 ] || fail "lintian reports an error or a warning"

version=$("$quorvel" --version | head -1 | sed 's/^Quorvel //')
[ "$(dpkg-deb -f "$deb" Package)" = quorvel ] || fail "the package is not named quorvel"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "package version $(dpkg-deb -f "$deb" Version), program says $version"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' ||
  fail "Depends lacks Qt Widgets: $(dpkg-deb -f "$deb" Depends)"
# The labels are laid out for Arial's metrics; a system with no such font cuts them.
dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//' | grep -qx 'fonts-liberation (>= 1:2.1) | fonts-liberation2' ||
  fail "Depends names no font with Arial's metrics: $(dpkg-deb -f "$deb" Depends)"

root=$work/root
dpkg-deb -x "$deb" "$root"
expected="usr/bin/quorvel
usr/share/applications/quorvel.desktop
usr/share/doc/quorvel/README.md
usr/share/doc/quorvel/changelog.gz
usr/share/doc/quorvel/copyright
usr/share/icons/hicolor/128x128/apps/quorvel.png
usr/share/icons/hicolor/16x16/apps/quorvel-tray.png
usr/share/icons/hicolor/16x16/apps/quorvel.png
usr/share/icons/hicolor/22x22/apps/quorvel-tray.png
usr/share/icons/hicolor/22x22/apps/quorvel.png
usr/share/icons/hicolor/24x24/apps/quorvel-tray.png
usr/share/icons/hicolor/24x24/apps/quorvel.png
usr/share/icons/hicolor/256x256/apps/quorvel.png
usr/share/icons/hicolor/32x32/apps/quorvel-tray.png
usr/share/icons/hicolor/32x32/apps/quorvel.png
usr/share/icons/hicolor/48x48/apps/quorvel-tray.png
usr/share/icons/hicolor/48x48/apps/quorvel.png
usr/share/icons/hicolor/64x64/apps/quorvel.png
usr/share/icons/hicolor/scalable/apps/quorvel-tray.svg
usr/share/icons/hicolor/scalable/apps/quorvel.svg
usr/share/man/man1/quorvel.1.gz
usr/share/metainfo/org.quorvel.Quorvel.metainfo.xml"
files=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$files" = "$expected" ] || fail "the package holds:
$files"

# Stripped: no symbol table and no debugging sections left; and it still answers.
readelf -S "$root/usr/bin/quorvel" | grep -Eq '\.symtab|\.debug_' && fail "usr/bin/quorvel is not stripped"
"$root/usr/bin/quorvel" --version | grep -qx "Quorvel $version" || fail "the packaged binary does not run"

desktop=$root/usr/share/applications/quorvel.desktop
desktop-file-validate "$desktop" >"$work/dfv" 2>&1 || { cat "$work/dfv"; fail "desktop-file-validate"; }
[ ! -s "$work/dfv" ] || { cat "$work/dfv"; fail "desktop-file-validate has remarks"; }
main=$(sed -n 's/^Categories=//p' "$desktop" | tr ';' '\n' |
  grep -cxE 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility' || true)
[ "$main" = 1 ] || fail "the desktop entry has $main main categories"

# What the entry starts and shows must be in the package itself.
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/usr/bin/$exec_name" ] || fail "the desktop entry starts '$exec_name', which the package lacks"
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon_name.svg" ] &&
  [ -f "$root/usr/share/icons/hicolor/48x48/apps/$icon_name.png" ] ||
  fail "the desktop entry shows the icon '$icon_name', which the package lacks"

metainfo=$root/usr/share/metainfo/org.quorvel.Quorvel.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
# The metainfo together with the desktop entry and icons it names, as a software centre reads them.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the installed tree"
python3 - "$metainfo" "$version" "$root" <<'PY' || fail "the metainfo"
import os, sys, xml.etree.ElementTree as ET
path, version, root = sys.argv[1:]
c = ET.parse(path).getroot()
def need(cond, what):
    if not cond:
        sys.exit(what)
need(c.findtext("id") == "org.quorvel.Quorvel", "id")
need([r.get("version") for r in c.iter("release")][:1] == [version], "newest release is not " + version)
need(c.find("content_rating") is not None, "no content rating")
need(c.findtext("project_license") == "MIT", "project licence")
need(c.find("screenshots/screenshot/image") is not None, "no screenshot")
# What a software centre's search finds it by.
keywords = [k.text for k in c.iter("keyword")]
need({"uptime", "boot", "running time"} <= set(keywords), "keywords are " + repr(keywords))
launch = c.findtext("launchable")
need(os.path.isfile(os.path.join(root, "usr/share/applications", launch)), "launchable " + launch)
PY

for size in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/quorvel.png
  [ "$(identify -format '%w %h' "$png")" = "$size $size" ] || fail "the $size px icon is $(identify -format '%wx%h' "$png")"
done
# The tray picture at each size a panel draws it, so none scales another size down.
for size in 16 22 24 32 48; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/quorvel-tray.png
  [ "$(identify -format '%w %h' "$png")" = "$size $size" ] ||
    fail "the $size px tray icon is $(identify -format '%wx%h' "$png")"
done
# The two smallest are the pixmaps themselves, not renderings of the drawing.
for size in 16 32; do
  cmp -s "$root/usr/share/icons/hicolor/${size}x${size}/apps/quorvel.png" "$icons/app-$size.png" ||
    fail "the $size px icon is not the $size px pixmap"
done
rsvg-convert -w 64 -h 64 "$root/usr/share/icons/hicolor/scalable/apps/quorvel.svg" -o "$work/svg.png" ||
  fail "the scalable icon does not render"

man_out=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/quorvel.1.gz" 2>"$work/man.err")
[ ! -s "$work/man.err" ] || { cat "$work/man.err"; fail "the manual page has warnings"; }
grep -q 'quorvel - show how long the computer has been running' <<<"$man_out" || fail "man quorvel"
# The names the settings store gives a damaged file, and the status of a setting not saved.
grep -q 'Quorvel.ini.corrupt.1' <<<"$man_out" || fail "the manual page does not name Quorvel.ini.corrupt.1"
# man breaks long words at a hyphen (U+2010) at a line's end: joined again before the search.
sed -z 's/\xe2\x80\x90\n *//g' <<<"$man_out" | tr -s ' \n' ' ' | grep -q 'when a setting could not be saved' ||
  fail "the manual page gives no exit status for a setting not saved"

[ "$(zcat "$root/usr/share/doc/quorvel/changelog.gz" | dpkg-parsechangelog -l- -SVersion)" = "$version" ] ||
  fail "the changelog's newest entry is not $version"
head -1 "$root/usr/share/doc/quorvel/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"

echo "-- cmake --install --component"
for component in program desktop doc; do
  cmake --install "$build" --prefix "$work/$component" --component "$component" --strip >/dev/null
  got=$(cd "$work/$component" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  want=$(sed 's|^usr/||' <<<"$expected")
  case $component in
    program) want=$(grep '^bin/' <<<"$want") ;;
    desktop) want=$(grep -E '^share/(applications|icons|metainfo)/' <<<"$want") ;;
    doc) want=$(grep -E '^share/(doc|man)/' <<<"$want") ;;
  esac
  [ "$got" = "$want" ] || fail "--component $component installs:
$got"
done
readelf -S "$work/program/bin/quorvel" | grep -q '\.symtab' && fail "--strip left the symbols"
echo "package ok"
