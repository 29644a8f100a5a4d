#!/usr/bin/env bash
# The README's two pictures, taken from the real program on a display of its own with icewm:
# window.png (the window with its frame) and tray-menu.png (the menu opened from the tray icon,
# beside the window and the notification area). Each is checked before it is kept.
# Usage: screenshots.sh OUT_DIR PATH/TO/quorvel
set -euo pipefail
out=$1 quorvel=$2
source "$(dirname "$0")/../../tools/lib.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb icewm xdotool xprop import convert display identify; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
work=$(mktemp -d)
# The program keeps its settings under $work as it ends, so it is waited for before $work goes.
trap 'quorvel_cleanup; wait 2>/dev/null || true; rm -rf "$work"' EXIT
quorvel_start_display
# A plain desktop colour instead of the bare server's black.
convert -size 8x8 xc:'#5B7A99' "$work/desktop.png"
display -window root "$work/desktop.png" || true # it sets the colour, then exits 1
[ "$(import -window root -crop 1x1+0+0 -depth 8 -format '%[hex:p{0,0}]' info:)" = 5B7A99 ] ||
  fail "cannot set the desktop colour"

wait_for() {
  local i
  for i in $(seq 100); do "$@" && return 0; sleep 0.1; done
  return 1
}
ours() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true; }
main_window() {
  local w
  for w in $(ours); do xprop -id "$w" WM_NAME | grep -q '= "Quorvel"$' && echo "$w" && return 0; done
  return 1
}
tray_icon() {
  local w
  for w in $(ours); do xprop -id "$w" WM_NAME | grep -q '= "Quorvel"$' || { echo "$w"; return 0; }; done
  return 1
}

# The window just above the notification area, as a user might keep it (twips: 15 a pixel).
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/Quorvel"
printf '[WindowPos]\nTop=11400\nLeft=14100\nMini=no\n' >"$XDG_CONFIG_HOME/Quorvel/Quorvel.ini"
"$quorvel" >"$work/log" 2>&1 &
pid=$!
quorvel_pids+=("$pid")
wait_for main_window >/dev/null || fail "the window did not appear"
wait_for tray_icon >/dev/null || fail "no tray icon"
sleep 2.2 # past the first ticks, so every label shows the running time
xdotool mousemove 0 0

# The window with the frame the window manager draws round it.
w=$(main_window)
eval "$(xdotool getwindowgeometry --shell "$w")"
read -r left right top bottom < <(xprop -id "$w" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
fw=$((WIDTH + left + right)) fh=$((HEIGHT + top + bottom)) fx=$((X - left)) fy=$((Y - top))
mkdir -p "$out"
import -window root -crop "${fw}x${fh}+${fx}+${fy}" +repage "$work/window.png"
# The numbers are drawn in blue 192: a picture without them is not of the running window.
blue=$(convert "$work/window.png" -fuzz 25% -fill white +opaque '#0000C0' -fill black -opaque '#0000C0' \
  -format '%[fx:int(w*h*(1-mean))]' info:)
[ "$blue" -gt 20 ] || fail "the window's picture shows no blue numbers"

# The menu from the tray icon.
t=$(tray_icon)
eval "$(xdotool getwindowgeometry --shell "$t")"
tx=$X ty=$Y tw=$WIDTH th=$HEIGHT
before=$(ours | sort)
xdotool mousemove $((tx + tw / 2)) $((ty + th / 2))
sleep 0.3
xdotool click 3
menu_window() { comm -13 <(echo "$before") <(ours | sort) | head -1 | grep .; }
wait_for menu_window >/dev/null || fail "no menu opened from the tray icon"
m=$(menu_window)
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$m")"
mx=$X my=$Y mw=$WIDTH mh=$HEIGHT
[ "$mw" -gt 60 ] && [ "$mh" -gt 60 ] || fail "the menu is ${mw}x${mh}"
# One picture round the window, the menu and the tray icon, with a margin.
x0=$(printf '%s\n' "$fx" "$mx" "$tx" | sort -n | head -1)
y0=$(printf '%s\n' "$fy" "$my" "$ty" | sort -n | head -1)
x1=$(printf '%s\n' $((fx + fw)) $((mx + mw)) $((tx + tw)) | sort -n | tail -1)
y1=$(printf '%s\n' $((fy + fh)) $((my + mh)) $((ty + th)) | sort -n | tail -1)
x0=$((x0 > 16 ? x0 - 16 : 0)) y0=$((y0 > 16 ? y0 - 16 : 0))
screen_w=$(xdotool getdisplaygeometry | cut -d' ' -f1) screen_h=$(xdotool getdisplaygeometry | cut -d' ' -f2)
x1=$((x1 + 16 < screen_w ? x1 + 16 : screen_w)) y1=$((y1 + 16 < screen_h ? y1 + 16 : screen_h))
import -window root -crop "$((x1 - x0))x$((y1 - y0))+${x0}+${y0}" +repage "$work/tray-menu.png"
[ "$(identify -format '%k' "$work/tray-menu.png")" -gt 16 ] || fail "the menu's picture is blank"
xdotool key Escape

# Kept without time stamps, so an unchanged picture gives an unchanged file.
for name in window tray-menu; do
  convert "$work/$name.png" -strip "$out/$name.png"
done
echo "screenshots in $out: window.png ($(identify -format '%wx%h' "$out/window.png")), tray-menu.png ($(identify -format '%wx%h' "$out/tray-menu.png"))"
