# What the Linux end-to-end scripts share. Sourced; the script sets `pid` (the running quorvel),
# `ini` (its settings file) and its own `fail`.

# Polls `$@` every 0.1 s for up to 10 s.
wait_for() {
  local i
  for i in $(seq 100); do "$@" && return 0; sleep 0.1; done
  return 1
}

# The text of a key of the settings file, any section.
entry() { grep -i "^$1=" "$ini" | head -1 | cut -d= -f2-; }

# The shown main window: the one whose WM_NAME is the caption (the tray icon's is empty, though
# its _NET_WM_NAME carries the program's name).
main_window() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    xprop -id "$w" WM_NAME | grep -q '= "Quorvel"$' && echo "$w" && return 0
  done
  return 0
}
# The main window's frame: its outer top-left corner in device pixels, from the client's place on
# the root window (xwininfo) less the frame the window manager reports (_NET_FRAME_EXTENTS). It
# uses the calling script's main_window where that script has its own.
frame_at() {
  local w extents cx cy
  w=$(main_window) && [ -n "$w" ] || return 1
  extents=$(xprop -id "$w" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$extents" ] || return 1
  IFS=, read -r ext_left _ ext_top _ <<<"$extents"
  eval "$(xwininfo -id "$w" | awk '/Absolute upper-left X/ {print "cx=" $4} /Absolute upper-left Y/ {print "cy=" $4}')"
  echo "$((cx - ext_left)),$((cy - ext_top))"
}
main_shown() { [ -n "$(main_window)" ]; }
# `xwininfo` or `xprop` (with the arguments given) of the main window, as the calling script finds
# it; fails when there is none, since with an empty id either tool waits for a click on a window.
main_info() {
  local tool=$1 w
  shift
  w=$(main_window) && [ -n "$w" ] || return 1
  "$tool" -id "$w" "$@"
}
# The embedded tray icon: a shown window of ours without the caption.
tray_icon_shown() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    xprop -id "$w" WM_NAME | grep -q '= "Quorvel"$' || return 0
  done
  return 1
}

# A shown window of ours that was not there before (`$before`): the popup menu, once open.
new_window_shown() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [[ " $before " == *" $w "* ]] || return 0
  done
  return 1
}

# A right press at screen point X Y, then KEY once the menu is on screen.
press_menu_key() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  before=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tr '\n' ' ')
  xdotool click 3
  wait_for new_window_shown || fail "the menu did not open"
  xdotool key "$3"
  sleep 0.3
}

# The position of window $1 in the window manager's stacking list, bottom first.
stacking_index() {
  local i=0 id
  for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr ',' ' '); do
    i=$((i + 1))
    [ "$((id))" -eq "$(($1))" ] && echo "$i" && return 0
  done
  return 1
}
# Whether window $1 stands above window $2.
above() { [ "$(stacking_index "$1")" -gt "$(stacking_index "$2")" ] 2>/dev/null; }
