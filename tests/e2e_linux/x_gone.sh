#!/usr/bin/env bash
# The X server going away under a running quorvel (the session's end as many desktops do it):
# the settings are written all the same, with the window's last place. x_gone.sh CASE QUORVEL.
# Each run has an X server of its own (with icewm), since the test ends it.
set -euo pipefail
case_name=$1
quorvel=$2
source "$(dirname "$0")/../../tools/lib.sh"
trap quorvel_cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/common.sh"

quorvel_start_display
xvfb_pid=${quorvel_pids[0]}
export XDG_CONFIG_HOME
XDG_CONFIG_HOME=$(mktemp -d)
ini=$XDG_CONFIG_HOME/Quorvel/Quorvel.ini
mkdir -p "$(dirname "$ini")"

# The outer frame's top-left corner in twips at 96 dpi, from the X server and the window manager.
outer_place() {
  local w=$1 x y extents
  eval "$(xwininfo -id "$w" | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4}')"
  extents=$(xprop -id "$w" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  read -r left _ top _ <<<"$extents"
  echo "$(((y - top) * 15)) $(((x - left) * 15))"
}

case $case_name in
  shown | moved) printf '[WindowPos]\nTop=3000\nLeft=4500\n' >"$ini" ;;
  hidden) printf '[WindowPos]\nTop=3000\nLeft=4500\nMini=yes\n' >"$ini" ;;
  *) fail "unknown case $case_name" ;;
esac
# Every write makes the file anew, so a changed time shows that the settings were written.
touch -d @946684800 "$ini"

"$quorvel" >/dev/null 2>"$XDG_CONFIG_HOME/stderr" &
pid=$!
quorvel_pids+=("$pid")
expected_top=3000
expected_left=4500
if [ "$case_name" = hidden ]; then
  wait_for tray_icon_shown || fail "no tray icon"
  sleep 0.5
  [ -z "$(main_window)" ] || fail "started shown"
else
  wait_for bash -c '[ -n "$(xdotool search --onlyvisible --name "^Quorvel$" 2>/dev/null)" ]' ||
    fail "the window did not appear"
  w=$(main_window)
  [ -n "$w" ] || fail "no window"
  wait_for bash -c "xprop -id $w _NET_FRAME_EXTENTS | grep -q =" || fail "no frame extents"
  if [ "$case_name" = moved ]; then
    xdotool windowmove "$w" 210 333
    wait_for bash -c "xwininfo -id $w | grep -q 'Absolute upper-left Y: *3[0-9][0-9]$'" ||
      fail "the window did not move"
  fi
  read -r expected_top expected_left <<<"$(outer_place "$w")"
fi
sleep 0.5  # past the moment the program takes to look at its place after a move

kill "$xvfb_pid"
wait_for bash -c "! kill -0 $pid 2>/dev/null" || fail "still running after the X server went away"
status=0
wait "$pid" || status=$?
[ "$(stat -c %Y "$ini")" != 946684800 ] ||
  fail "the settings were not written (exit status $status; $(tr '\n' ' ' <"$XDG_CONFIG_HOME/stderr"))"
case $case_name in
  hidden)
    [ "$(entry Mini)" = yes ] || fail "Mini is '$(entry Mini)'"
    [ "$(entry Top)" = 3000 ] && [ "$(entry Left)" = 4500 ] || fail "the stored place changed"
    ;;
  *)
    [ "$(entry Mini)" = no ] || fail "Mini is '$(entry Mini)'"
    [ "$(entry Top)" = "$expected_top" ] || fail "Top is '$(entry Top)', not $expected_top"
    [ "$(entry Left)" = "$expected_left" ] || fail "Left is '$(entry Left)', not $expected_left"
    ;;
esac
echo "ok: $case_name: Top=$(entry Top) Left=$(entry Left) Mini=$(entry Mini)"
