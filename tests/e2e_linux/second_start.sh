#!/usr/bin/env bash
# A second start of the real quorvel while one runs: second_start.sh CASE PATH/TO/quorvel. Each run
# starts its own Xvfb with icewm (two for two_displays), so the cases run side by side.
#   hidden        the hidden copy shows its window where it stood; the second start ends with 0,
#                 having opened no display and read or written no setting
#   covered       a shown copy under another window comes to the front
#   killed        a copy killed with -9 holds up nothing: the next start runs at once
#   stopped       a copy that cannot answer (SIGSTOP): the second start ends with 1 and one line
#   two_displays  one copy on each of two displays, sharing one settings file; the one that
#                 ends last decides what is stored
#   wayland_and_x one copy on a Wayland compositor and one on an X display (run in with_weston.sh)
set -euo pipefail
case_name=$1
quorvel=$2
source "$(dirname "$0")/../../tools/lib.sh"

fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
ini=$XDG_CONFIG_HOME/Quorvel/Quorvel.ini
# Every process a start runs carries this mark, so the copies can be counted and ended.
export QUORVEL_E2E_MARK=second-$$-$RANDOM
pid=
copies() {
  local p
  for p in $(pgrep -x quorvel || true); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "QUORVEL_E2E_MARK=$QUORVEL_E2E_MARK" &&
      echo "$p"
  done
  return 0
}
cleanup() {
  local p
  for p in $(copies); do kill -CONT "$p" 2>/dev/null || true; kill -9 "$p" 2>/dev/null || true; done
  quorvel_cleanup
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/common.sh"

# The windows of ours on this display that carry no caption: the docked tray icons.
tray_icons() {
  local w
  for w in $(xdotool search --onlyvisible --class '^quorvel$' 2>/dev/null); do
    xprop -id "$w" WM_NAME | grep -q '= "Quorvel"$' || echo "$w"
  done
  return 0
}
# The outer frame's left and top edges of window $1 in device pixels, as the window manager has it.
frame_place() {
  local extents cx cy
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$extents" ] || return 1
  IFS=, read -r ext_left _ ext_top _ <<<"$extents"
  read -r cx cy < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
  echo "$((cx - ext_left)) $((cy - ext_top))"
}
placed_at() { [ "$(frame_place "$(main_window)" 2>/dev/null)" = "$1 $2" ]; }
start_first() {
  "$quorvel" >/dev/null 2>"$work/first.err" &
  pid=$!
  if [ "${1:-shown}" = shown ]; then wait_for main_shown || fail "the window did not appear"; fi
  wait_for tray_icon_shown || fail "no tray icon"
}

# Starts quorvel again with `$@` as its environment's changes; sets status, ms and the stderr
# file `again_err`, and traces what it opens and connects to in `again_trace`.
again() {
  again_err=$work/again.err again_trace=$work/again.trace
  local t0 t1
  t0=$(date +%s%N)
  status=0
  env "$@" strace -f -qq -e trace=open,openat,creat,connect,rename,renameat2,unlink,unlinkat \
    -o "$again_trace" "$quorvel" >/dev/null 2>"$again_err" || status=$?
  t1=$(date +%s%N)
  ms=$(((t1 - t0) / 1000000))
  echo "second start: status $status in $ms ms; stderr: $(cat "$again_err")"
}
# The second start touched neither the settings nor the display.
touched_nothing() {
  ! grep -F "$XDG_CONFIG_HOME" "$again_trace" || fail "the second start opened the settings"
  ! grep -F 'X11-unix' "$again_trace" || fail "the second start opened the display"
}

mkdir -p "$(dirname "$ini")"
if [ "$case_name" != wayland_and_x ]; then
  quorvel_start_display || fail "could not start Xvfb with icewm"
fi

case $case_name in
  hidden)
    # Left 6000 and Top 3000 twips are 400 and 200 device pixels at 96 dpi.
    printf '[WindowPos]\nTop=3000\nLeft=6000\nMini=yes\n' >"$ini"
    start_first hidden
    sleep 1
    main_shown && fail "the first copy started shown"
    # --help and --version answer beside the running copy, asking nothing of it.
    "$quorvel" --version | grep -q '^Quorvel ' || fail "--version beside a running copy"
    main_shown && fail "--version showed the window"
    before=$(sha256sum <"$ini")
    again
    [ "$status" -eq 0 ] || fail "the second start ended with $status"
    [ ! -s "$again_err" ] || fail "the second start wrote to stderr"
    touched_nothing
    wait_for main_shown || fail "the window did not come back"
    wait_for placed_at 400 200 || fail "the window is at $(frame_place "$(main_window)"), not 400 200"
    [ "$(copies | wc -l)" -eq 1 ] || fail "copies running: $(copies | tr '\n' ' ')"
    [ "$(tray_icons | wc -l)" -eq 1 ] || fail "tray icons: $(tray_icons | wc -l)"
    [ "$(sha256sum <"$ini")" = "$before" ] || fail "the settings file changed"
    ;;
  covered)
    start_first
    w=$(main_window)
    eval "$(xdotool getwindowgeometry --shell "$w")"
    xmessage -geometry "400x120+$((X - 30))+$((Y - 30))" "over Quorvel" >/dev/null 2>&1 &
    cover_pid=$!
    quorvel_pids+=("$cover_pid")
    cover() { xdotool search --onlyvisible --name '^xmessage$' 2>/dev/null | head -1; }
    wait_for bash -c "[ -n \"\$(xdotool search --onlyvisible --name '^xmessage\$' 2>/dev/null)\" ]" ||
      fail "the covering window did not appear"
    c=$(cover)
    wait_for above "$c" "$w" || fail "the covering window is not above Quorvel"
    again
    [ "$status" -eq 0 ] || fail "the second start ended with $status"
    touched_nothing
    wait_for above "$w" "$c" || fail "Quorvel stays under the covering window: $(xprop -root _NET_CLIENT_LIST_STACKING)"
    [ "$(copies | wc -l)" -eq 1 ] || fail "copies running: $(copies | tr '\n' ' ')"
    ;;
  killed)
    start_first
    kill -9 "$pid"
    wait_for bash -c "! kill -0 $pid 2>/dev/null" || fail "the first copy did not die"
    # The next start holds the name at once: a bind that succeeds, and nobody asked.
    strace -f -qq -e trace=bind,connect -o "$work/restart.trace" "$quorvel" >/dev/null 2>&1 &
    tracer=$!
    wait_for bash -c "pgrep -P $tracer >/dev/null" || fail "quorvel did not start under strace"
    pid=$(pgrep -P "$tracer")
    wait_for main_shown || fail "the start after the kill did not show its window"
    grep -q 'bind(.*@"quorvel-.*= 0$' "$work/restart.trace" ||
      fail "the start after the kill did not hold the name: $(grep bind "$work/restart.trace")"
    ! grep -q 'connect(.*@"quorvel-' "$work/restart.trace" ||
      fail "the start after the kill asked a copy that was gone"
    # It answers the start after it.
    again
    [ "$status" -eq 0 ] || fail "the start after the new copy ended with $status"
    [ "$(copies | wc -l)" -eq 1 ] || fail "copies running: $(copies | tr '\n' ' ')"
    ;;
  stopped)
    start_first
    kill -STOP "$pid"
    again
    [ "$status" -eq 1 ] || fail "the second start ended with $status, not 1"
    [ "$(wc -l <"$again_err")" -eq 1 ] &&
      grep -qx 'quorvel: a copy already running on this desktop did not answer within 2 s' \
        "$again_err" || fail "stderr: $(cat "$again_err")"
    [ "$ms" -ge 1900 ] && [ "$ms" -le 4000 ] || fail "the second start took $ms ms, not about 2 s"
    touched_nothing
    kill -CONT "$pid"
    again
    [ "$status" -eq 0 ] || fail "once the copy runs again, a start ended with $status"
    ;;
  two_displays)
    first_display=$DISPLAY
    quorvel_start_display SECOND_DISPLAY || fail "could not start a second Xvfb with icewm"
    printf '[WindowPos]\nTop=1500\nLeft=3000\nMini=no\n' >"$ini"
    start_first
    first_pid=$pid
    # The same desktop however its name is spelled: the second start hands over.
    display_number=${first_display#:}
    for spelled in "$first_display.0" "unix:$display_number"; do
      again DISPLAY="$spelled"
      [ "$status" -eq 0 ] || fail "a start on $spelled ended with $status"
      [ "$(copies | wc -l)" -eq 1 ] || fail "a start on $spelled made a second copy"
    done
    # Another display is another desktop: a copy of its own, with its own tray icon.
    DISPLAY=$SECOND_DISPLAY "$quorvel" >/dev/null 2>"$work/second.err" &
    second_pid=$!
    pid=$second_pid
    DISPLAY=$SECOND_DISPLAY wait_for main_shown || fail "no window on the second display"
    DISPLAY=$SECOND_DISPLAY wait_for tray_icon_shown || fail "no tray icon on the second display"
    [ "$(copies | wc -l)" -eq 2 ] || fail "copies running: $(copies | tr '\n' ' ')"
    # Both keep the one settings file: the copy that ends last decides what the next start gets.
    DISPLAY=$SECOND_DISPLAY xdotool windowmove "$(DISPLAY=$SECOND_DISPLAY main_window)" 300 250
    moved() { ! placed_at 200 100 && frame_place "$(main_window)" >/dev/null; }
    DISPLAY=$SECOND_DISPLAY wait_for moved || fail "the second copy's window did not move"
    read -r moved_left moved_top < <(DISPLAY=$SECOND_DISPLAY frame_place "$(DISPLAY=$SECOND_DISPLAY main_window)")
    kill -TERM "$first_pid"
    wait_for bash -c "! kill -0 $first_pid 2>/dev/null" || fail "the first copy still runs"
    [ "$(entry Left)" = 3000 ] && [ "$(entry Top)" = 1500 ] ||
      fail "after the first copy ended: Top $(entry Top), Left $(entry Left)"
    kill -TERM "$second_pid"
    wait_for bash -c "! kill -0 $second_pid 2>/dev/null" || fail "the second copy still runs"
    [ "$(entry Left)" = $((moved_left * 15)) ] && [ "$(entry Top)" = $((moved_top * 15)) ] ||
      fail "after the second copy ended: Top $(entry Top), Left $(entry Left), not its place" \
        "$moved_top $moved_left"
    [ -z "$(ls "$(dirname "$ini")" | grep corrupt)" ] || fail "a settings file was kept aside"
    ;;
  wayland_and_x)
    # Inside with_weston.sh: WAYLAND_DISPLAY names a compositor of this run's own.
    [ -n "${WAYLAND_DISPLAY:-}" ] || fail "no Wayland compositor (run inside with_weston.sh)"
    QT_QPA_PLATFORM=wayland "$quorvel" >/dev/null 2>"$work/wayland.err" &
    wayland_pid=$!
    # It holds its desktop's name once it runs: a second Wayland start is answered.
    wait_for bash -c "[ -n \"\$(grep -a '@quorvel-' /proc/net/unix | grep -a wayland:)\" ]" ||
      fail "the Wayland copy holds no name"
    quorvel_start_display || fail "could not start Xvfb with icewm"
    env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$quorvel" >/dev/null 2>"$work/x.err" &
    pid=$!
    wait_for main_shown || fail "no window on the X display"
    [ "$(copies | wc -l)" -eq 2 ] || fail "copies running: $(copies | tr '\n' ' ')"
    again QT_QPA_PLATFORM=wayland DISPLAY=
    [ "$status" -eq 0 ] || fail "a second Wayland start ended with $status"
    kill -0 "$wayland_pid" || fail "the Wayland copy ended"
    [ "$(copies | wc -l)" -eq 2 ] || fail "copies running: $(copies | tr '\n' ' ')"
    ;;
  *) fail "unknown case" ;;
esac
echo "ok: $case_name"
