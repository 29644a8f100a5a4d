#!/usr/bin/env bash
# One case of the real quorvel on one real desktop, started for this run alone (hosts.sh):
# desktop_test.sh DESKTOP CASE PATH/TO/quorvel. The mouse through xdotool, the D-Bus tray through
# gdbus as its host would call it, the settings read back from the INI file.
set -euo pipefail
desktop=$1
case_name=$2
quorvel=$3
# shellcheck source=hosts.sh
source "$(dirname "$0")/hosts.sh"
# The stacking look-ups (this script's own window look-ups follow and take precedence).
source "$(dirname "$0")/../e2e_linux/common.sh"

pid=
cleanup() {
  if [ -n "$pid" ]; then quorvel_host_kill "$pid"; fi
  quorvel_host_stop
}
trap cleanup EXIT
fail() {
  echo "FAIL ($desktop $case_name): $*" >&2
  local log
  for log in "$quorvel_host_dir"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 5 "$log"; } >&2
  done
  exit 1
}

host=$desktop
case $desktop in openbox_late_*) host=openbox ;; esac
quorvel_host_start "$host" || exit 1
ini=$XDG_CONFIG_HOME/Quorvel/Quorvel.ini
mkdir -p "$(dirname "$ini")"

wait_for() { quorvel_host_poll 100 "$@"; }

# The main window: ours, with the caption as its WM_NAME (the tray icon's window has none).
main_window() {
  local w
  for w in $(xdotool search --pid "$pid" --name '^Quorvel$' 2>/dev/null); do
    xprop -id "$w" WM_CLASS | grep -q '"quorvel"' && echo "$w" && return 0
  done
  return 1
}
shown() { xwininfo -id "$(main_window)" | grep -q 'IsViewable'; }
hidden() { ! shown; }
# Managed by the window manager: listed in _NET_CLIENT_LIST, so a taskbar or window list can
# bring it back.
managed() { xprop -root _NET_CLIENT_LIST | grep -qi "$(printf '0x%x' "$(main_window)")"; }
unmanaged() { ! managed; }
# A shown window of ours that is not the main window: the XEmbed icon docked in a tray.
icon_docked() {
  local main w
  main=$(main_window)
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$w" != "$main" ] && return 0
  done
  return 1
}
state_has() { xprop -id "$(main_window)" _NET_WM_STATE | grep -q "$1"; }
entry() { grep -i "^$1=" "$ini" | head -1 | cut -d= -f2-; }
top_stored() { [ "$(entry top)" = yes ]; }
gone() { ! kill -0 "$pid" 2>/dev/null; }

start() {
  "$quorvel" >"$quorvel_host_dir/quorvel.log" 2>&1 &
  pid=$!
  wait_for main_window >/dev/null || fail "no window"
}

# The StatusNotifierItem that the watcher lists for our process.
item_service() {
  local items
  items=$(gdbus call --session --timeout 5 --dest org.kde.StatusNotifierWatcher \
    --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems 2>/dev/null) || return 1
  local svc
  for svc in $(grep -o "[:.a-zA-Z0-9_-]*/StatusNotifierItem" <<<"$items" | cut -d/ -f1); do
    [ "$(gdbus call --session --timeout 5 --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.GetConnectionUnixProcessID "$svc" 2>/dev/null |
      grep -o '[0-9]*,' | tr -d ,)" = "$pid" ] && echo "$svc" && return 0
  done
  return 1
}
registered() { [ -n "$(item_service)" ]; }
# How many items the watcher lists, whoever registered them.
item_count() {
  gdbus call --session --timeout 5 --dest org.kde.StatusNotifierWatcher \
    --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems | grep -o '/StatusNotifierItem' |
    wc -l
}
item() {
  local method=$1
  shift
  gdbus call --session --timeout 5 --dest "$(item_service)" --object-path /StatusNotifierItem \
    --method "org.kde.StatusNotifierItem.$method" -- "$@" >/dev/null
}
item_property() {
  gdbus call --session --timeout 5 --dest "$(item_service)" --object-path /StatusNotifierItem \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1"
}
menu_path() { item_property Menu | grep -o "'/[^']*'" | tr -d "'"; }
layout() {
  gdbus call --session --timeout 5 --dest "$(item_service)" --object-path "$(menu_path)" \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]'
}
# The exported menu's item id whose label is $1.
menu_id() { layout | grep -o "<([0-9]*, {[^}]*'label': <'$1'>" | grep -o '^<([0-9]*' | tr -d '<('; }
click_menu() {
  local id
  id=$(menu_id "$1") || fail "no menu item '$1' in $(layout)"
  gdbus call --session --timeout 5 --dest "$(item_service)" --object-path "$(menu_path)" \
    --method com.canonical.dbusmenu.Event -- "$id" clicked '<0>' 0 >/dev/null
}
tip() { item_property ToolTip | grep -o "Quorvel: [^']*" || true; }
readout_tip() { [ -n "$(tip)" ]; }

# The title bar's minimise button of xfwm4's default theme: the second button from the right.
click_title_minimise() {
  local w x y width extents right top
  w=$(main_window)
  eval "$(xwininfo -id "$w" | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4} /Width:/ {print "width=" $2}')"
  extents=$(xprop -id "$w" _NET_FRAME_EXTENTS | grep -o '[0-9, ]*$')
  IFS=', ' read -r _ right top _ <<<"$extents"
  xdotool mousemove $((x + width + right - 37)) $((y - top / 2)) click 1
}

# The main window's frame: its outer top-left corner in device pixels, from the client's place on
# the root window (xwininfo) less the frame the window manager reports (_NET_FRAME_EXTENTS).
frame_at() {
  local w extents cx cy
  w=$(main_window) || return 1
  extents=$(xprop -id "$w" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$extents" ] || return 1
  IFS=, read -r ext_left _ ext_top _ <<<"$extents"
  eval "$(xwininfo -id "$w" | awk '/Absolute upper-left X/ {print "cx=" $4} /Absolute upper-left Y/ {print "cy=" $4}')"
  echo "$((cx - ext_left)),$((cy - ext_top))"
}
# Exit from the window's own menu: a right press on the readout, then the access key.
exit_from_menu() {
  local w before x y width height
  w=$(main_window)
  eval "$(xwininfo -id "$w" | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4}
    /Width:/ {print "width=" $2} /Height:/ {print "height=" $2}')"
  before=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tr '\n' ' ')
  xdotool mousemove $((x + width / 2)) $((y + height / 2)) sleep 0.2 click 3
  menu_open() { [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tr '\n' ' ')" != "$before" ]; }
  wait_for menu_open || fail "no menu on a right press"
  xdotool key x
  wait_for gone || fail "Exit did not end the program"
}
# Starts with the stored place and exits, `$2` times: the frame opens at the stored Top and Left
# each time, and Exit stores them as they were.
framed_as_stored() { [ "$(frame_at)" = "$want" ]; }
keeps_place() {
  local top=$1 left=$2 times=$3 run
  printf '[WindowPos]\nMini=no\nTop=%s\nLeft=%s\n' "$top" "$left" >"$ini"
  want="$((left / 15)),$((top / 15))"
  for ((run = 1; run <= times; run++)); do
    start
    wait_for framed_as_stored || fail "Top=$top Left=$left: start $run framed at $(frame_at), not $want"
    sleep 0.5 # past the moment a window manager that moves new windows would have moved it
    [ "$(frame_at)" = "$want" ] || fail "Top=$top Left=$left: moved to $(frame_at) after start $run"
    exit_from_menu
    [ "$(entry Top)/$(entry Left)" = "$top/$left" ] ||
      fail "Top=$top Left=$left: start and Exit $run stored Top=$(entry Top) Left=$(entry Left)"
  done
}

# The client area's top-left corner in device pixels, as the X server has it.
client_at() {
  local w cx cy
  w=$(main_window) || return 1
  eval "$(xwininfo -id "$w" | awk '/Absolute upper-left X/ {print "cx=" $4} /Absolute upper-left Y/ {print "cy=" $4}')"
  echo "$cx,$cy"
}
# Starts with the stored Top and Left given ("-" for none) and checks each edge on its own: a
# usable one puts the frame's outer edge there, and any other leaves the client area's edge at
# the designed place, 4080 twips from the left and 1860 from the top (272 and 124 pixels).
stands() {
  local frame client
  frame=$(frame_at) && client=$(client_at) || return 1
  { [ "$want_x" = designed ] && [ "${client%,*}" = 272 ] || [ "${frame%,*}" = "$want_x" ]; } &&
    { [ "$want_y" = designed ] && [ "${client#*,}" = 124 ] || [ "${frame#*,}" = "$want_y" ]; }
}
edges_on_their_own() {
  local top=$1 left=$2
  want_x=$3 want_y=$4
  { printf '[WindowPos]\nMini=no\n'
    [ "$top" = - ] || printf 'Top=%s\n' "$top"
    [ "$left" = - ] || printf 'Left=%s\n' "$left"; } >"$ini"
  start
  wait_for stands ||
    fail "Top=$top Left=$left: framed at $(frame_at), client at $(client_at), not at $want_x,$want_y"
  sleep 0.5 # past the moment a window manager that moves new windows would have moved it
  stands || fail "Top=$top Left=$left: moved to frame $(frame_at), client $(client_at)"
  quorvel_host_kill "$pid"
  pid=
}

case $desktop:$case_name in
  *:place)
    # KWin never sends frame extents for a window it has not framed; the place must not need them.
    keeps_place 7500 3000 3
    # Top, Left: the edge stored, or the designed place's where none is usable (left out,
    # "45000", damaged).
    edges_on_their_own - - designed designed
    edges_on_their_own 45000 3000 200 designed
    edges_on_their_own - 3000 200 designed
    edges_on_their_own 12ab 3000 200 designed
    edges_on_their_own 7500 - designed 500
    edges_on_their_own 7500 45000 designed 500
    edges_on_their_own 7500 1,5,0 designed 500
    edges_on_their_own 7500 3000 200 500
    ;;
  *:off_screen)
    # Partly off the right edge of the 1280-pixel screen, then partly off the left one.
    keeps_place 1500 16500 1
    keeps_place 1500 -1500 1
    ;;
  xfce:sni_item | lxqt:sni_item | mate:sni_item)
    start
    wait_for registered || fail "no item registered with the watcher"
    wait_for readout_tip || fail "the tip never showed the readout"
    first=$(tip)
    [[ $first =~ ^Quorvel:\ ([0-9]+\ Days?,\ )?[0-9]+\ Hours?,\ [0-9]{2}\ Minutes?,\ [0-9]{2}\ Seconds?$ ]] ||
      fail "tip is '$first'"
    # Polled rather than read once after a second: a tick comes about once a second, not on it.
    moved_on() {
      local now
      now=$(tip)
      [ -n "$now" ] && [ "$now" != "$first" ]
    }
    wait_for moved_on || fail "the tip did not change: '$first'"
    [ "$(menu_path)" != /NO_DBUSMENU ] || fail "no menu exported"
    labels=$(layout | grep -o "'label': <'[^']*'>" | cut -d"'" -f4 | paste -sd'|')
    [ "$labels" = "_Copy To Clipboard|A_lways On Top|E_xit|_About.." ] || fail "menu reads $labels"
    layout | grep -q "'type': <'separator'>" || fail "no separator"
    layout | grep -q "'toggle-type': <'checkmark'>" || fail "Always On Top has no check mark"
    ;;
  xfce:activate | lxqt:activate | mate:activate)
    printf '[WindowPos]\nMini=yes\n' >"$ini"
    start
    wait_for registered || fail "no item registered"
    sleep 0.5
    hidden || fail "a hidden start is shown"
    item SecondaryActivate 10 10
    sleep 0.5
    hidden || fail "the middle button brought the window back"
    item Activate 10 10 # what the host sends for a left click on the icon
    wait_for shown || fail "a click on the icon did not bring the window back"
    ;;
  xfce:menu)
    start
    wait_for registered || fail "no item registered"
    click_menu "A_lways On Top"
    wait_for state_has _NET_WM_STATE_ABOVE || fail "Always On Top did not set the window on top"
    wait_for top_stored || fail "top is '$(entry top)'"
    layout | grep -q "'toggle-state': <1>" || fail "no check mark shown after Always On Top"
    wait_for readout_tip || fail "the tip never showed the readout"
    click_menu "_Copy To Clipboard"
    sleep 0.5
    [[ $(xclip -o -selection clipboard) =~ ^Quorvel:\ .*Seconds?$ ]] ||
      fail "clipboard holds '$(xclip -o -selection clipboard)'"
    click_menu "_About.."
    wait_for xdotool search --pid "$pid" --name '^About' >/dev/null || fail "no About box"
    click_menu "E_xit"
    wait_for gone || fail "Exit did not end the program"
    [ "$(entry Mini)" = no ] || fail "Mini is '$(entry Mini)'"
    ;;
  xfce:minimise)
    start
    wait_for shown || fail "not shown"
    sleep 1
    click_title_minimise
    wait_for hidden || fail "the title bar's minimise did not hide the window"
    wait_for unmanaged || fail "the hidden window is still on the task list"
    ;;
  xfce:restart | icewm:restart)
    printf '[WindowPos]\nMini=yes\n' >"$ini"
    start
    sleep 1
    hidden || fail "a hidden start is shown"
    panel=xfce4-panel
    [ "$desktop" = icewm ] && panel=icewm
    quorvel_host_end "$panel"
    wait_for shown || fail "the window stayed hidden with no tray to bring it back"
    if [ "$desktop" = icewm ]; then
      quorvel_host_icewm || fail "icewm did not come back"
    else
      quorvel_host_xfce_panel || fail "xfce4-panel did not come back"
      wait_for registered || fail "the icon was not registered with the new host"
    fi
    wait_for hidden || fail "the window did not go back to the tray"
    kill -TERM "$pid"
    wait_for gone || fail "still running"
    [ "$(entry Mini)" = yes ] || fail "Mini is '$(entry Mini)'"
    ;;
  xfce:second_start | lxqt:second_start)
    # Started again while hidden in the tray: the window comes back where it stood; started
    # again while a window covers it: it comes to the front. One copy, one item on the panel.
    printf '[WindowPos]\nMini=yes\nTop=3000\nLeft=6000\n' >"$ini"
    start
    wait_for registered || fail "no item registered"
    sleep 0.5
    hidden || fail "a hidden start is shown"
    start_again() {
      local status=0
      "$quorvel" >/dev/null 2>"$quorvel_host_dir/again.err" || status=$?
      [ "$status" -eq 0 ] || fail "a second start ended with $status: $(cat "$quorvel_host_dir/again.err")"
    }
    start_again
    wait_for shown || fail "the second start did not bring the window back"
    read -r cx cy < <(xwininfo -id "$(main_window)" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
    IFS=', ' read -r ext_left _ ext_top _ <<<"$(xprop -id "$(main_window)" _NET_FRAME_EXTENTS | grep -o '[0-9, ]*$')"
    [ "$((cx - ext_left)),$((cy - ext_top))" = 400,200 ] ||
      fail "the window came back at $((cx - ext_left)),$((cy - ext_top)), not 400,200"
    xmessage -geometry 500x160+380+180 "over Quorvel" >/dev/null 2>&1 &
    quorvel_host_pids+=($!)
    cover() { xdotool search --onlyvisible --name '^xmessage$' 2>/dev/null | head -1; }
    wait_for cover >/dev/null || fail "no covering window"
    wait_for above "$(cover)" "$(main_window)" || fail "the covering window is not above Quorvel"
    start_again
    wait_for above "$(main_window)" "$(cover)" ||
      fail "the window stays under the covering one: $(xprop -root _NET_CLIENT_LIST_STACKING)"
    [ "$(item_count)" -eq 1 ] || fail "$(item_count) items on the panel"
    ;;
  openbox_late_trayer:late_tray)
    printf '[WindowPos]\nMini=yes\nTop=3000\nLeft=3000\n' >"$ini"
    start
    wait_for shown || fail "with no tray a hidden start must be shown"
    ! state_has _NET_WM_STATE_SKIP_TASKBAR || fail "no taskbar button while there is no tray"
    sleep 2
    quorvel_host_trayer
    wait_for hidden || fail "the window stayed shown once the tray came"
    wait_for icon_docked || fail "no icon in the tray"
    kill -TERM "$pid"
    wait_for gone || fail "still running"
    [ "$(entry Mini)" = yes ] || fail "Mini is '$(entry Mini)'"
    [ "$(entry Top)" = 3000 ] || fail "Top is '$(entry Top)'"
    ;;
  xfwm4:late_panel | openbox_late_lxqt:late_panel)
    # The panel comes after Quorvel, as when both start with the session: the icon goes over to
    # its D-Bus host, with the tip of the moment, and leaves no XEmbed icon beside it.
    printf '[WindowPos]\nMini=yes\n' >"$ini"
    start
    wait_for shown || fail "with no tray a hidden start must be shown"
    sleep 1
    if [ "$desktop" = xfwm4 ]; then
      quorvel_host_xfce_panel || exit 1
    else
      quorvel_host_lxqt_panel || exit 1
    fi
    wait_for registered || fail "the icon never reached the panel's D-Bus host"
    wait_for hidden || fail "the window stayed shown once the panel came"
    wait_for readout_tip || fail "the late host got the tip '$(tip)'"
    sleep 1
    ! icon_docked || fail "an XEmbed icon beside the D-Bus one"
    item Activate 10 10 # what the host sends for a left click on the icon
    wait_for shown || fail "a click on the icon did not bring the window back"
    ;;
  xfwm4:late_panel_minimise)
    # The panel comes while the window is on screen: the window can still be minimised into the
    # panel's tray, by the frame's button or anything else that asks the window manager.
    start
    wait_for shown || fail "not shown"
    sleep 1
    quorvel_host_xfce_panel || exit 1
    wait_for registered || fail "the icon never reached the panel's D-Bus host"
    sleep 1
    # xfwm4 draws no minimise button on a window that asks for no taskbar button.
    ! state_has _NET_WM_STATE_SKIP_TASKBAR || fail "the window lost its minimise button"
    xdotool windowminimize "$(main_window)"
    wait_for hidden || fail "once the panel came the window could not be minimised into its tray"
    item Activate 10 10
    wait_for shown || fail "a click on the icon did not bring the window back"
    ;;
  openbox_late_trayer:exit_before_tray)
    printf '[WindowPos]\nMini=yes\nTop=3000\nLeft=3000\n' >"$ini"
    start
    wait_for shown || fail "with no tray a hidden start must be shown"
    sleep 1.5
    kill -TERM "$pid"
    wait_for gone || fail "still running"
    [ "$(entry Mini)" = yes ] || fail "Mini is '$(entry Mini)': the stored hidden state was lost"
    [ "$(entry Top)" = 3000 ] || fail "Top is '$(entry Top)'"
    ;;
  openbox:minimise)
    start
    wait_for shown || fail "not shown"
    sleep 1
    xdotool windowminimize "$(main_window)"
    sleep 1
    managed || fail "minimised with no tray, the window is gone from the window list"
    ! state_has _NET_WM_STATE_SKIP_TASKBAR || fail "minimised with no tray and no taskbar button"
    xdotool windowactivate "$(main_window)" # a taskbar's or window list's click
    wait_for shown || fail "the minimised window could not be brought back"
    ;;
  *) fail "unknown case" ;;
esac
echo "ok: $desktop $case_name"
