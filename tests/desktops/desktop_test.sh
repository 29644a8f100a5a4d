#!/usr/bin/env bash
# One case of the real quorvel on one real desktop, started for this run alone (hosts.sh):
# desktop_test.sh DESKTOP CASE PATH/TO/quorvel [PATH/TO/quorvel_sni_watcher]. The mouse through
# xdotool, the D-Bus tray through gdbus as its host would call it, the settings read back from the
# INI file. A Wayland session (sway_wayland, kwin_wayland: the compositor, headless, with
# Xwayland) gets the watcher as its notification area's host.
set -euo pipefail
desktop=$1
case_name=$2
quorvel=$3
watcher=${4:-}
# shellcheck source=hosts.sh
source "$(dirname "$0")/hosts.sh"
# shellcheck source=../wayland/compositors.sh
source "$(dirname "$0")/../wayland/compositors.sh"
# The stacking look-ups (this script's own window look-ups follow and take precedence).
source "$(dirname "$0")/../e2e_linux/common.sh"

pid=
cleanup() {
  if [ -n "$pid" ]; then quorvel_host_kill "$pid"; fi
  quorvel_host_stop
  quorvel_compositor_stop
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
# Our own notification-area host on the session bus (tests/wayland/sni_watcher.cpp), for a
# desktop that has none.
start_watcher() {
  local fifo=$quorvel_host_dir/watcher ready=
  mkfifo "$fifo"
  "$watcher" >"$fifo" 2>>"$quorvel_host_dir/watcher.log" &
  quorvel_host_pids+=($!)
  read -r -t 20 ready <"$fifo" || true
  [ "$ready" = ready ] || { echo "desktop_test: the notification-area host did not start" >&2; exit 1; }
}
case $desktop in
  *_wayland)
    quorvel_compositor_start "${desktop%_wayland}" || exit 1
    quorvel_host_dir=$(mktemp -d /tmp/quorvel-host.XXXXXX)
    export XDG_CONFIG_HOME=$quorvel_host_dir/config
    start_watcher
    ;;
  held_map)
    quorvel_host_start "$host" || exit 1
    start_watcher
    ;;
  *) quorvel_host_start "$host" || exit 1 ;;
esac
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
shown() { main_info xwininfo | grep -q 'IsViewable'; }
hidden() { main_info xwininfo | grep -q 'IsUnMapped\|IsUnviewable'; }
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
state_has() { main_info xprop _NET_WM_STATE | grep -q "$1"; }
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
  # Listed as a service ("name"), a service and path ("name/StatusNotifierItem") or a unique name
  # and path (":1.5@/StatusNotifierItem").
  for svc in $(grep -o "'[^']*'" <<<"$items" | tr -d "'" | sed 's|[/@].*||'); do
    [ "$(gdbus call --session --timeout 5 --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.GetConnectionUnixProcessID "$svc" 2>/dev/null |
      grep -o '[0-9]*,' | tr -d ,)" = "$pid" ] && echo "$svc" && return 0
  done
  return 1
}
registered() { [ -n "$(item_service)" ]; }
# Plasma's tray holds our item once: the watcher lists it, and nothing else (no second item made
# of an XEmbed icon by xembedsniproxy), and the tray's host is there to show it.
held_once() { registered && [ "$(item_count)" -eq 1 ] && quorvel_host_has_plasma_host; }
held_state() {
  echo "the watcher lists $(item_count) items (ours: $(item_service || echo none)); the host is" \
    "$(quorvel_host_has_plasma_host && echo there || echo missing)"
}
no_item() { [ "$(item_count)" -eq 0 ]; }
# Our tray picture at 22 px, drawn as it is (not another size scaled), somewhere in Plasma's panel
# at the bottom of the screen: the host shows the item, at the size of its slot. The picture is
# laid on the panel's own colour, the one most of that strip shows.
# NOTE: Plasma 5 paints its panel #EFF0F1; Plasma 6 paints it translucent, which with no
# compositor (as here) reaches the screen laid on black, #CBCBCC.
drawn_in_tray() {
  local picture screen=$quorvel_host_dir/panel.png panel
  import -window root -crop 1280x64+0+960 +repage "$screen"
  # "count: (r,g,b) #RRGGBB name", the most seen first.
  panel=$(convert "$screen" -format %c histogram:info:- | sort -rn |
    awk 'NR == 1 { for (i = 2; i <= NF; i++) if ($i ~ /^#/) print $i }')
  [ -n "$panel" ] || return 1
  picture=$quorvel_host_dir/tray-22-${panel#\#}.png
  [ -f "$picture" ] ||
    rsvg-convert -w 22 -h 22 "$(dirname "$0")/../../assets/icons/tray.svg" |
    convert - -background "$panel" -flatten "$picture"
  compare -metric AE -fuzz 4% -subimage-search "$screen" "$picture" null: 2>&1 | grep -q '^0 @'
}
# The watcher's list as it stands, and each item GNOME's extension took by looking through the bus
# itself rather than by the item's registration.
item_entries() {
  gdbus call --session --timeout 5 --dest org.kde.StatusNotifierWatcher \
    --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems
  [ -f "$quorvel_host_dir/gnome-shell.log" ] &&
    grep -o "Brute-force mode for StatusNotifierItem [^ ]*" "$quorvel_host_dir/gnome-shell.log" |
    sed 's/^/found by the shell: /'
}
# How many items the watcher lists, whoever registered them.
item_count() {
  gdbus call --session --timeout 5 --dest org.kde.StatusNotifierWatcher \
    --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems | grep -o "'[^']*'" | wc -l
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
# The tip the host reads is the readout line, and a second later the next one.
tip_is_live() {
  local first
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
}

# The title bar's minimise button of xfwm4's default theme: the second button from the right.
click_title_minimise() {
  local w x y width extents right top
  w=$(main_window) || fail "no window to minimise"
  eval "$(xwininfo -id "$w" | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4} /Width:/ {print "width=" $2}')"
  extents=$(xprop -id "$w" _NET_FRAME_EXTENTS | grep -o '[0-9, ]*$')
  IFS=', ' read -r _ right top _ <<<"$extents"
  xdotool mousemove $((x + width + right - 37)) $((y - top / 2)) click 1
}

# Exit from the window's own menu: a right press on the readout, then the access key.
exit_from_menu() {
  local w before x y width height
  w=$(main_window) || fail "no window to exit from"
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

# GNOME Shell: its AppIndicator extension draws our icon alone in the top bar, left of the system
# menu, and its menu below it; the places are those of gnome-shell 43 on the 1280-pixel screen.
gnome_icon_click() { xdotool mousemove 1210 15 sleep 0.2 click "$@" 1; }
gnome_menu_click() { xdotool mousemove 990 "$1" sleep 0.2 click 1; }
# Opens the shell's menu of our icon with a click and waits until the shell says it has opened it
# (its "opened" event to our menu), so that a click into the menu never comes before the menu,
# however long a loaded machine makes the shell take.
gnome_open_menu() {
  local events=$quorvel_host_dir/menu_events.txt monitor
  # Ends by itself, whatever becomes of this script.
  timeout 60 dbus-monitor --session \
    "type='method_call',interface='com.canonical.dbusmenu',member='Event'" >"$events" 2>&1 &
  monitor=$!
  monitoring() { grep -q 'member=NameLost' "$events"; }
  menu_opened() { grep -q 'string "opened"' "$events"; }
  wait_for monitoring || fail "dbus-monitor did not start"
  gnome_icon_click
  wait_for menu_opened || fail "the shell did not open the menu"
  kill "$monitor"
  wait "$monitor" 2>/dev/null || true
  sleep 0.5 # the menu's opening animation
}
# The item is held, once, past the moment the extension takes a second look at it (a second
# after it came).
held_once() {
  wait_for registered || fail "$1: no item registered"
  sleep 2.5
  [ "$(item_count)" -eq 1 ] || fail "$1: the shell lists $(item_count) items: $(item_entries)"
  registered || fail "$1: the shell dropped the item"
}
# ... and the window is where a hidden start leaves it.
held_once_hidden() {
  held_once "$1"
  wait_for hidden || fail "$1: the window is shown"
}
# The extension's own complaint when it drops an item it could not read.
shell_kept_every_item() {
  ! grep -E "While initalizing proxy|Argument two may not be null" "$quorvel_host_dir/gnome-shell.log" >&2 ||
    fail "the shell dropped an item"
}
# How many ItemsPropertiesUpdated the exported menu sends in the seconds given.
menu_updates() {
  timeout "$1" dbus-monitor --session \
    "type='signal',sender='$(item_service)',interface='com.canonical.dbusmenu',member='ItemsPropertiesUpdated'" \
    2>/dev/null | grep -c "member=ItemsPropertiesUpdated" || true
}

# The window that has the keyboard focus on a Wayland session, as its program's PID and class (an
# X program such as xmessage may give no PID): sway tells it over its IPC socket; KWin runs a
# script of ours, which prints it to KWin's log.
kwin_script() {
  local tag=$1 script=$quorvel_host_dir/$1.js
  # NOTE: KWin 6 renamed workspace.activeClient to activeWindow and clientList() to windowList(),
  # and gives a window's class as the program set it ("Xmessage"), where 5.27 gave it in lower
  # case; the script's own names work on both, and classes are compared in lower case.
  cat >"$script" <<EOF
const kwin6 = typeof workspace.windowList === "function";
const windowList = () => (kwin6 ? workspace.windowList() : workspace.clientList());
const activeWindow = () => (kwin6 ? workspace.activeWindow : workspace.activeClient);
const activate = (w) => { if (kwin6) workspace.activeWindow = w; else workspace.activeClient = w; };
const windowClass = (w) => String(w.resourceClass).toLowerCase();
$2
const focused = activeWindow();
print("$tag " + (focused ? focused.pid + " " + windowClass(focused) : "0 none"));
EOF
  gdbus call --session --timeout 5 --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.loadScript "$script" "$tag" >/dev/null
  gdbus call --session --timeout 5 --dest org.kde.KWin --object-path /Scripting \
    --method org.kde.kwin.Scripting.start >/dev/null
  quorvel_host_poll 50 grep -aq "^js: $tag " "$quorvel_compositor_dir/kwin.log" || return 1
  grep -a "^js: $tag " "$quorvel_compositor_dir/kwin.log" | tail -1 | cut -d' ' -f3-
}
focused_window() {
  case $desktop in
    sway_wayland)
      swaymsg -s "$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)" -t get_tree | python3 -c '
import json, sys
def focused(node):
    if node.get("focused"):
        return node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        found = focused(child)
        if found:
            return found
node = focused(json.load(sys.stdin)) or {}
name = node.get("app_id") or node.get("window_properties", {}).get("class", "none")
print(node.get("pid", 0), name.lower())'
      ;;
    kwin_wayland) kwin_script "quorvel_focus_$(date +%s%N)" "" ;;
  esac
}
# True when the window of PID $1 or class $2 has the focus.
focused_is() {
  local focused_pid focused_class
  read -r focused_pid focused_class < <(focused_window)
  [ "$focused_pid" = "$1" ] || [ "$focused_class" = "$2" ]
}
# Gives it the focus (KWin gives a new window none of its own here).
focus_on() {
  if [ "$desktop" = kwin_wayland ]; then
    # A script that prints nothing has failed in KWin: the wait for the focus would never end.
    # (wait_for drops what its command writes to stderr: the message goes out on stdout.)
    kwin_script "quorvel_activate_$(date +%s%N)" "const other = windowList().find(
      (w) => w.pid == $1 || windowClass(w) == '$2'); if (other) activate(other);" >/dev/null ||
      fail "KWin ran none of the focus script (kwin.log: $(tail -n 3 "$quorvel_compositor_dir/kwin.log"))" 2>&1
  fi
  focused_is "$1" "$2"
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
  gnome:hidden_starts)
    # Ten starts with the window stored hidden (an autostart after a minimise): each ends with the
    # icon held by the shell, once, and the window in it.
    for run in $(seq 10); do
      printf '[WindowPos]\nMini=yes\n' >"$ini"
      start
      held_once_hidden "start $run"
      kill -TERM "$pid"
      wait_for gone || fail "start $run: still running"
    done
    shell_kept_every_item
    ;;
  gnome:restarts)
    printf '[WindowPos]\nMini=yes\n' >"$ini"
    start
    held_once_hidden "the start"
    for run in 1 2 3; do
      quorvel_host_end gnome-shell
      quorvel_host_gnome_shell 2>/dev/null || fail "gnome-shell did not come back"
      held_once_hidden "restart $run"
    done
    shell_kept_every_item
    ;;
  gnome:menu)
    # The shell draws no tooltip: the menu's first line is the live tip line, disabled, and it is
    # kept live only while the shell shows the menu.
    start
    held_once "the start"
    labels=$(layout | grep -o "'label': <'[^']*'>" | cut -d"'" -f4 | paste -sd'|')
    [[ $labels =~ ^Quorvel:\ [0-9].*\|_Copy\ To\ Clipboard\|A_lways\ On\ Top\|E_xit\|_About\.\.$ ]] ||
      fail "menu reads $labels"
    layout | grep -q "'label': <'Quorvel: [^']*'>, 'enabled': <false>" || fail "the tip line is not disabled"
    [ "$(menu_updates 2.5)" -eq 0 ] || fail "the tip line changes while the menu is closed"
    gnome_icon_click
    # Ticks a second apart: at least two in 5 s, however long a loaded machine takes to start the
    # monitor or the shell to open its menu.
    updates=$(menu_updates 5)
    [ "$updates" -ge 2 ] || fail "the open menu's tip line changed $updates times in 5 s"
    xdotool key Escape
    # The shell's "closed" may come a moment after the menu has gone: looked at once it has.
    sleep 1.5
    [ "$(menu_updates 2.5)" -eq 0 ] || fail "the tip line still changes after the menu closed"
    ;;
  gnome:activate)
    # A double click on the icon brings the hidden window back.
    printf '[WindowPos]\nMini=yes\n' >"$ini"
    start
    held_once_hidden "the start"
    # NOTE: the extension opens its menu when no second press comes within the double-click time
    # (400 ms); on a loaded machine xdotool's second press can come later than that, as a user's
    # slow double click would, so a double click that left the window hidden is given again (the
    # menu closed first), as a user would, up to three times.
    restored=
    for try in 1 2 3; do
      xdotool key Escape
      sleep 0.5
      gnome_icon_click --repeat 2 --delay 120
      if quorvel_host_poll 50 shown; then
        restored=yes
        break
      fi
    done
    [ -n "$restored" ] || fail "three double clicks did not bring the window back"
    # gnome-shell 48 keeps the window back, marked iconic, until its frame is made: it stays.
    sleep 1
    shown || fail "the window went back to the tray after it was shown"
    ;;
  gnome:always_on_top)
    # Always On Top chosen in the shell's menu: the mark the shell draws, and the window above.
    start
    held_once "the start"
    wait_for shown || fail "a shown start is hidden"
    gnome_open_menu
    gnome_menu_click 148
    wait_for state_has _NET_WM_STATE_ABOVE || fail "the window is not above the others"
    layout | grep -q "'toggle-state': <1>" || fail "the exported mark is off"
    top_stored || fail "Always On Top was not stored"
    ;;
  sway_wayland:tray_copy_* | kwin_wayland:tray_copy_*)
    # Copy chosen in the tray's menu while a Wayland program's window has the focus, over text a
    # Wayland program put on the clipboard before: Wayland programs paste the readout line, and,
    # drawn through Xwayland, X programs too. (Both compositors let an X program read the
    # clipboard only while an X window has the focus: an X window gets it for that.)
    platform=wayland
    [ "$case_name" = tray_copy_xwayland ] && platform=xcb
    QT_QPA_PLATFORM=$platform "$quorvel" >"$quorvel_host_dir/quorvel.log" 2>&1 &
    pid=$!
    wait_for registered || fail "no item registered"
    wait_for readout_tip || fail "the tip never showed the readout"
    weston-flower >/dev/null 2>&1 &
    other_pid=$!
    quorvel_host_pids+=($other_pid)
    wait_for focus_on "$other_pid" - || fail "the other window never had the focus: $(focused_window) has it"
    wl-copy --foreground "from another program" 2>>"$quorvel_host_dir/wl-copy.log" &
    quorvel_host_pids+=($!)
    pastes() { [[ $(wl-paste --no-newline 2>/dev/null) =~ $1 ]]; }
    wait_for pastes '^from another program$' || fail "wl-copy put nothing on the clipboard"
    click_menu "_Copy To Clipboard"
    line='^Quorvel: ([0-9]+ Days?, )?[0-9]+ Hours?, [0-9]{2} Minutes?, [0-9]{2} Seconds?$'
    wait_for pastes "$line" || fail "a Wayland program pastes '$(wl-paste --no-newline 2>&1)'"
    focused_is "$other_pid" - || fail "the copy took the focus to $(focused_window)"
    # Another program's copy takes the clipboard over; the next Copy takes it back.
    wl-copy --foreground "later" 2>>"$quorvel_host_dir/wl-copy.log" &
    quorvel_host_pids+=($!)
    wait_for pastes '^later$' || fail "the second wl-copy put nothing on the clipboard"
    click_menu "_Copy To Clipboard"
    wait_for pastes "$line" || fail "a copy after another program's pastes '$(wl-paste --no-newline 2>&1)'"
    if [ "$platform" = xcb ]; then
      xmessage -geometry 300x100+100+100 "an X window" >/dev/null 2>&1 &
      quorvel_host_pids+=($!)
      wait_for focus_on "${quorvel_host_pids[-1]}" xmessage || fail "the X window never had the focus"
      [[ $(xclip -o -selection clipboard 2>&1) =~ $line ]] ||
        fail "an X program pastes '$(xclip -o -selection clipboard 2>&1)'"
    fi
    ;;
  sway_wayland:x_display_copy)
    # Quorvel on an X display that is not the Wayland session's own (a nested or remote X
    # server) while the session's WAYLAND_DISPLAY is set: Copy from the window's menu reaches the
    # X programs of that display, and the session's Wayland programs too.
    fifo=$quorvel_host_dir/xvfb
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >"$quorvel_host_dir/Xvfb.log" 2>&1 &
    quorvel_host_pids+=($!)
    read -r -t 20 number <"$fifo" || fail "Xvfb did not start"
    export DISPLAY=:$number
    QT_QPA_PLATFORM=xcb start
    wait_for shown || fail "no window on the X display"
    sleep 1.2 # a tick, so the copy is the readout's line
    eval "$(main_info xwininfo | awk '/Absolute upper-left X/ {print "x=" $4} /Absolute upper-left Y/ {print "y=" $4}')"
    xdotool mousemove $((x + 40)) $((y + 10)) sleep 0.2 click 3 sleep 0.5 key c
    line='^Quorvel: ([0-9]+ Days?, )?[0-9]+ Hours?, [0-9]{2} Minutes?, [0-9]{2} Seconds?$'
    x_pastes() { [[ $(xclip -o -selection clipboard 2>/dev/null) =~ $line ]]; }
    wait_for x_pastes || fail "an X program pastes '$(xclip -o -selection clipboard 2>&1)'"
    [[ $(wl-paste --no-newline 2>&1) =~ $line ]] ||
      fail "a Wayland program pastes '$(wl-paste --no-newline 2>&1)'"
    ;;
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
    tip_is_live
    [ "$(menu_path)" != /NO_DBUSMENU ] || fail "no menu exported"
    labels=$(layout | grep -o "'label': <'[^']*'>" | cut -d"'" -f4 | paste -sd'|')
    [ "$labels" = "_Copy To Clipboard|A_lways On Top|E_xit|_About.." ] || fail "menu reads $labels"
    layout | grep -q "'type': <'separator'>" || fail "no separator"
    layout | grep -q "'toggle-type': <'checkmark'>" || fail "Always On Top has no check mark"
    ;;
  held_map:activate)
    # A window manager that keeps a newly mapped window back, marked iconic, for a moment before
    # it maps it (as mutter 48 does while its frame is made): the window a click on the icon
    # brings back is not taken for minimised by the user and hidden again.
    printf '[WindowPos]\nMini=yes\n' >"$ini"
    start
    wait_for registered || fail "no item registered"
    sleep 0.5
    hidden || fail "a hidden start is shown"
    item Activate 10 10
    wait_for shown || fail "the window the click brought back went back to the tray"
    sleep 1
    shown || fail "the window went back to the tray after it was shown"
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
    read -r cx cy < <(main_info xwininfo | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
    IFS=', ' read -r ext_left _ ext_top _ <<<"$(main_info xprop _NET_FRAME_EXTENTS | grep -o '[0-9, ]*$')"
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
  kde:hidden_starts)
    # Ten starts with the window stored hidden, as an autostart after a minimise: each one ends
    # with the window in the tray and our item on Plasma's tray once.
    for ((run = 1; run <= 10; run++)); do
      printf '[WindowPos]\nMini=yes\n' >"$ini"
      start
      wait_for held_once || fail "start $run: $(held_state)"
      hidden || fail "start $run: a hidden start is shown"
      quorvel_host_poll 30 drawn_in_tray || fail "start $run: the tray draws no 22 px icon of ours"
      kill -TERM "$pid"
      wait_for gone || fail "start $run: still running"
      [ "$(entry Mini)" = yes ] || fail "start $run: Mini is '$(entry Mini)'"
      wait_for no_item || fail "start $run: the watcher still lists $(item_count) items after Exit"
    done
    ;;
  kde:restart)
    # plasmashell restarting, three times: each time the new panel holds our item once and the
    # window stays in the tray.
    printf '[WindowPos]\nMini=yes\n' >"$ini"
    start
    wait_for held_once || fail "$(held_state)"
    for ((run = 1; run <= 3; run++)); do
      quorvel_host_end plasmashell
      quorvel_host_plasmashell || fail "plasmashell did not come back"
      wait_for held_once || fail "restart $run: $(held_state)"
      wait_for hidden || fail "restart $run: the window did not stay in the tray"
      quorvel_host_poll 30 drawn_in_tray || fail "restart $run: the new panel draws no icon of ours"
    done
    ;;
  kde:watcher_gone)
    # kded (the watcher) goes while xembedsniproxy stays: the XEmbed tray left can show nothing,
    # so the window comes back; with the watcher back, the window goes back to the tray.
    printf '[WindowPos]\nMini=yes\n' >"$ini"
    start
    wait_for held_once || fail "$(held_state)"
    hidden || fail "a hidden start is shown"
    quorvel_host_end "$quorvel_host_kded_program"
    wait_for shown || fail "the window stayed hidden with only xembedsniproxy left"
    state_has _NET_WM_STATE_SKIP_TASKBAR && fail "shown for want of a tray with no taskbar entry"
    quorvel_host_kded || fail "$quorvel_host_kded_program did not come back"
    wait_for held_once || fail "once the watcher came back: $(held_state)"
    wait_for hidden || fail "the window did not go back to the tray with the watcher"
    ;;
  kde:item)
    # The tip is the live line, a click brings the window back, and Always On Top from the
    # panel's menu shows its check mark and keeps the window above.
    printf '[WindowPos]\nMini=yes\n' >"$ini"
    start
    wait_for held_once || fail "$(held_state)"
    tip_is_live
    item Activate 10 10 # what Plasma sends for a left click on the icon
    wait_for shown || fail "a click on the icon did not bring the window back"
    click_menu "A_lways On Top"
    wait_for state_has _NET_WM_STATE_ABOVE || fail "Always On Top did not set the window on top"
    layout | grep -q "'toggle-state': <1>" || fail "no check mark shown after Always On Top"
    wait_for top_stored || fail "top is '$(entry top)'"
    ;;
  *) fail "unknown case" ;;
esac
echo "ok: $desktop $case_name"
