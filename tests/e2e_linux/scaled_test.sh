#!/usr/bin/env bash
# The real quorvel on a scaled screen: scaled_test.sh SCALE CASE PATH/TO/quorvel. SCALE is 96dpi,
# qt1.5, qt2 (QT_SCALE_FACTOR) or xft144 (Xft.dpi through xrdb). Each run starts its own Xvfb and
# icewm, so cases run side by side. Every place is checked in device pixels as the X server and
# the window manager report them (xwininfo, _NET_FRAME_EXTENTS), never as Qt reports them.
set -euo pipefail
scale=$1
case_name=$2
quorvel=$3
source "$(dirname "$0")/../../tools/lib.sh"

fail() {
  echo "FAIL ($scale, $case_name): $*" >&2
  exit 1
}

export XDG_CONFIG_HOME
XDG_CONFIG_HOME=$(mktemp -d)
ini=$XDG_CONFIG_HOME/Quorvel/Quorvel.ini
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  quorvel_cleanup
  rm -rf "$XDG_CONFIG_HOME"
}
trap cleanup EXIT

unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI
unset QT_SCALE_FACTOR_ROUNDING_POLICY QT_USE_PHYSICAL_DPI QT_QPA_PLATFORM
quorvel_start_display || fail "could not start Xvfb with icewm"
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  fail "Xvfb or icewm did not start on '$DISPLAY'"
case $scale in
  96dpi) ratio=1 ;;
  qt1.5) ratio=1.5 && export QT_SCALE_FACTOR=1.5 ;;
  qt2) ratio=2 && export QT_SCALE_FACTOR=2 ;;
  xft144) ratio=1.5 && { echo 'Xft.dpi: 144' | xrdb -merge || fail "xrdb could not set Xft.dpi"; } ;;
  *) fail "unknown scale" ;;
esac

# Device pixels of `twips`, a half away from zero, and twips of device pixels.
device() { awk -v t="$1" -v r="$ratio" 'BEGIN { p = t * r / 15; print (p < 0 ? int(p - 0.5) : int(p + 0.5)) }'; }
twips() { awk -v p="$1" -v r="$ratio" 'BEGIN { print p * 15 / r }'; }
# Whether two numbers of twips lie within one device pixel of each other.
within_pixel() { awk -v a="$1" -v b="$2" -v r="$ratio" 'BEGIN { d = a - b; exit !((d < 0 ? -d : d) <= 15 / r + 0.001) }'; }

source "$(dirname "$0")/common.sh"
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }

# Sets left, top (outer frame), width, height (client) of the shown window called $1, in device
# pixels, from the client's place on the root window and the frame the window manager reports.
measure() {
  local w extents
  w=$(window_named "$1")
  [ -n "$w" ] || return 1
  extents=$(xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$extents" ] || return 1
  IFS=, read -r ext_left ext_right ext_top ext_bottom <<<"$extents"
  eval "$(xwininfo -id "$w" | awk '/Absolute upper-left X/ {print "cx=" $4} /Absolute upper-left Y/ {print "cy=" $4}
    /Width:/ {print "width=" $2} /Height:/ {print "height=" $2}')"
  left=$((cx - ext_left))
  top=$((cy - ext_top))
  outer_width=$((width + ext_left + ext_right))
  outer_height=$((height + ext_top + ext_bottom))
}
# True once the main window's outer frame, or with "client" its client area, stands at device
# pixels ($1, $2).
placed_at() {
  measure Quorvel || return 1
  if [ "${3:-}" = client ]; then [ "$cx,$cy" = "$1,$2" ]; else [ "$left,$top" = "$1,$2" ]; fi
}

# The icon our process has docked in icewm's tray: its shown window without the caption.
tray_icon() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    xprop -id "$w" WM_NAME | grep -q '= "Quorvel"$' || { echo "$w" && return 0; }
  done
  return 1
}

start() {
  "$quorvel" >/dev/null 2>&1 &
  pid=$!
  wait_for measure Quorvel || fail "the window did not appear framed"
}

# A right press on a number label, then a menu key.
menu_key() {
  local w
  w=$(window_named Quorvel)
  eval "$(xdotool getwindowgeometry --shell "$w")"
  press_menu_key $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "$1"
}

exit_quorvel() {
  menu_key x
  wait_for bash -c "! kill -0 $pid 2>/dev/null" || fail "still running after Exit"
  pid=
  [ "$(entry Mini)" = no ] || fail "Mini is '$(entry Mini)'"
}

# Starts with the stored Top and Left, checks the frame stands at their device pixels, exits,
# and leaves what was stored in stored_top and stored_left.
start_placed_and_exit() {
  local want_left want_top
  want_left=$(device "$(entry Left)")
  want_top=$(device "$(entry Top)")
  start
  wait_for placed_at "$want_left" "$want_top" ||
    fail "Top=$(entry Top) Left=$(entry Left): frame at $left,$top, not $want_left,$want_top"
  exit_quorvel
  stored_top=$(entry Top)
  stored_left=$(entry Left)
}

store_place() {
  mkdir -p "$(dirname "$ini")"
  printf '[WindowPos]\nTop=%s\nLeft=%s\n' "$1" "$2" >"$ini"
}

case $case_name in
  place)
    # On every scale's grid: Left=3000 is 400 device pixels at 2. The client keeps its designed
    # size in logical pixels: 297x32 at 96 dpi, 594x64 at 2.
    store_place 1500 3000
    start_placed_and_exit
    [ "$stored_top/$stored_left" = 1500/3000 ] || fail "stored $stored_top/$stored_left"
    [ "${width}x$height" = "$(device 4455)x$(device 480)" ] ||
      fail "client area ${width}x$height, not $(device 4455)x$(device 480)"
    ;;
  designed)
    # Nothing stored: the client area at its designed place, the frame's edges stored at Exit.
    start
    wait_for placed_at "$(device 4080)" "$(device 1860)" client ||
      fail "client area at $cx,$cy, not $(device 4080),$(device 1860)"
    exit_quorvel
    [ "$(entry Left)" = "$(twips "$left")" ] || fail "Left=$(entry Left), frame at $left"
    [ "$(entry Top)" = "$(twips "$top")" ] || fail "Top=$(entry Top), frame at $top"
    ;;
  round_trip)
    # Off every scale's grid: the first start and Exit may move each edge by up to one device
    # pixel; later ones leave it where it is.
    store_place 1507 2011
    start_placed_and_exit
    within_pixel "$stored_top" 1507 || fail "Top went from 1507 to $stored_top"
    within_pixel "$stored_left" 2011 || fail "Left went from 2011 to $stored_left"
    first="$stored_top/$stored_left"
    for run in 2 3; do
      start_placed_and_exit
      [ "$stored_top/$stored_left" = "$first" ] ||
        fail "start $run stored $stored_top/$stored_left after $first"
    done
    ;;
  restore)
    # Started hidden, then brought back from the tray: at its stored place; minimised and
    # brought back again: where it stood.
    store_place 1500 3000
    printf 'Mini=yes\n' >>"$ini"
    "$quorvel" >/dev/null 2>&1 &
    pid=$!
    for shown in start minimise; do
      wait_for tray_icon || fail "no tray icon"
      sleep 0.5
      [ -z "$(window_named Quorvel)" ] || fail "shown after $shown"
      xdotool mousemove --window "$(tray_icon)" 4 4 click --repeat 2 --delay 80 1
      wait_for placed_at "$(device 3000)" "$(device 1500)" ||
        fail "brought back after $shown to $left,$top, not $(device 3000),$(device 1500)"
      xdotool windowminimize "$(window_named Quorvel)"
      wait_for bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^Quorvel\$')\" ]" ||
        fail "not hidden by minimising"
    done
    ;;
  about)
    # The box's outer frame centred on the screen to a device pixel.
    start
    menu_key a
    wait_for measure "About..." || fail "no About box"
    read -r screen_width screen_height < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
    for axis in "$left $screen_width $outer_width" "$top $screen_height $outer_height"; do
      read -r edge screen box <<<"$axis"
      awk -v e="$edge" -v s="$screen" -v b="$box" 'BEGIN { d = e - (s - b) / 2; exit !(d <= 1 && d >= -1) }' ||
        fail "About box at $left,$top, ${outer_width}x$outer_height on ${screen_width}x$screen_height"
    done
    ;;
  locale)
    # A fraction written under one locale is read under another ("3000.5" under de_DE, "3000,5"
    # under C), never replaced by the designed place; each Exit writes as its own locale does.
    export LOCPATH
    LOCPATH=$XDG_CONFIG_HOME/locales
    mkdir -p "$LOCPATH"
    localedef -i de_DE -f UTF-8 "$LOCPATH/de_DE.UTF-8" >/dev/null 2>&1 ||
      fail "localedef could not build de_DE.UTF-8"
    for run in "de_DE.UTF-8 3000.5 4500.5 ," "C.UTF-8 3000,5 4500,5 ."; do
      read -r lang top_text left_text mark <<<"$run"
      store_place "$top_text" "$left_text"
      want_left=$(device "${left_text/,/.}")
      want_top=$(device "${top_text/,/.}")
      LC_ALL=$lang start
      wait_for placed_at "$want_left" "$want_top" ||
        fail "$lang read Top=$top_text Left=$left_text: frame at $left,$top, not $want_left,$want_top"
      exit_quorvel
      [[ $(entry Top) =~ ^[0-9]+([$mark][0-9]+)?$ ]] || fail "$lang wrote Top=$(entry Top)"
      within_pixel "$(entry Top | tr , .)" "${top_text/,/.}" || fail "$lang moved Top to $(entry Top)"
      within_pixel "$(entry Left | tr , .)" "${left_text/,/.}" || fail "$lang moved Left to $(entry Left)"
    done
    ;;
  *) fail "unknown case" ;;
esac
echo "ok: $scale $case_name"
