#!/usr/bin/env bash
# One case of the real quorvel on one Wayland session with Xwayland, started for this run alone
# (compositors.sh): session_test.sh COMPOSITOR CASE PATH/TO/quorvel. COMPOSITOR is weston, sway,
# kwin or kwin_scaled (KWin with its output at scale 2).
set -euo pipefail
compositor=$1
case_name=$2
quorvel=$3
# shellcheck source=compositors.sh
source "$(dirname "$0")/compositors.sh"
# shellcheck source=../e2e_linux/common.sh
source "$(dirname "$0")/../e2e_linux/common.sh"

work=$(mktemp -d)
# Every process a start runs carries this mark, so the copies can be counted.
export QUORVEL_E2E_MARK=session-$$-$RANDOM
pid=
cleanup() {
  local p
  for p in $(copies); do kill -9 "$p" 2>/dev/null || true; done
  quorvel_compositor_stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL ($compositor $case_name): $*" >&2
  local log
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 5 "$log"; } >&2
  done
  exit 1
}
wait_for() {
  local i
  for i in $(seq 100); do "$@" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

case $compositor in
  kwin_scaled) quorvel_compositor_start kwin 2 || exit 1 ;;
  *) quorvel_compositor_start "$compositor" || exit 1 ;;
esac
export XDG_CONFIG_HOME=$work/config
ini=$XDG_CONFIG_HOME/Quorvel/Quorvel.ini
mkdir -p "$(dirname "$ini")"

copies() {
  local p
  for p in $(pgrep -x quorvel || true); do
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qx "QUORVEL_E2E_MARK=$QUORVEL_E2E_MARK" &&
      echo "$p"
  done
  return 0
}
# The platform the running copy is on: a window on the X display, else Qt's Wayland plugin
# loaded (a platform that failed stays loaded beside the one that took over).
platform() {
  if main_window >/dev/null; then
    echo xcb
  elif grep -q 'libqwayland-generic\.so' "/proc/$pid/maps" 2>/dev/null; then
    echo wayland
  else
    return 1
  fi
}
on() { [ "$(platform)" = "$1" ]; }
main_window() {
  local w
  for w in $(xdotool search --pid "$pid" --name '^Quorvel$' 2>/dev/null); do
    xprop -id "$w" WM_CLASS | grep -q '"quorvel"' && echo "$w" && return 0
  done
  return 1
}
x_shown() { main_info xwininfo | grep -q IsViewable; }
gone() { ! kill -0 "$pid" 2>/dev/null; }

# Starts a copy with `env ARGS` and waits until it is up on `want` (xcb or wayland).
start() {
  local want=$1
  shift
  env "$@" "$quorvel" >>"$work/quorvel.log" 2>&1 &
  pid=$!
  wait_for on "$want" || fail "started on '$(platform || echo nothing)', not $want ($*)"
  if [ "$want" = xcb ]; then wait_for main_window >/dev/null || fail "no X window"; fi
  sleep 1 # the first frame drawn and the place settled
}
stop() {
  kill -TERM "$pid"
  wait_for gone || fail "still running after SIGTERM"
  wait "$pid" || fail "exit status $?"
  pid=
}
store() { printf '[WindowPos]\nTop=%s\nLeft=%s\nMini=%s\n' "$1" "$2" "$3" >"$ini"; }
stored_as() {
  [ "$(entry Top)/$(entry Left)/$(entry Mini)" = "$1/$2/$3" ] ||
    fail "${4:-}: stored Top=$(entry Top) Left=$(entry Left) Mini=$(entry Mini), not $1/$2/$3"
}

# What each session gets with no platform chosen by the user.
case $compositor in
  kwin) native=xcb ;;
  *) native=wayland ;;
esac

case $case_name in
  platform)
    start "$native"
    stop
    # The user's QT_QPA_PLATFORM always wins.
    start wayland QT_QPA_PLATFORM=wayland
    stop
    start xcb QT_QPA_PLATFORM=xcb
    stop
    ;;
  dead_x)
    # DISPLAY names an X server that is not there: the start goes to the compositor.
    free=900
    while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done
    start wayland DISPLAY=:$free
    stop
    ;;
  place)
    # Two rounds of start and Exit keep the stored place, whether the compositor or the window
    # manager of its Xwayland places the window; on KWin through Xwayland the frame opens there.
    for platform in wayland xcb; do
      store 3000 4500 no
      for round in 1 2; do
        start "$platform" QT_QPA_PLATFORM="$platform"
        if [ "$compositor" = kwin ] && [ "$platform" = xcb ]; then
          [ "$(frame_at)" = 300,200 ] || fail "round $round: framed at $(frame_at), not 300,200"
        fi
        stop
        stored_as 3000 4500 no "$platform, round $round"
      done
    done
    if [ "$compositor" = sway ]; then
      # A move by the user (sway's own command, as its key bindings send) is stored.
      start xcb QT_QPA_PLATFORM=xcb
      setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env SWAYSOCK="$(echo "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)" \
        swaymsg '[class="Quorvel"] move position 100 120' >/dev/null
      sleep 1
      stop
      [ "$(entry Top)/$(entry Left)" != 3000/4500 ] || fail "the user's move was not stored"
    fi
    ;;
  one_copy)
    # Whichever platform the first copy and each later start take, a later start shows the
    # first and ends: one copy, one icon.
    for first in "$native" wayland xcb; do
      store 3000 4500 no
      start "$first" QT_QPA_PLATFORM="$first"
      for again in "" wayland xcb; do
        status=0
        env ${again:+QT_QPA_PLATFORM=$again} timeout 10 "$quorvel" >/dev/null 2>"$work/again.log" ||
          status=$?
        [ "$status" -eq 0 ] || fail "first on $first, a start on '${again:-its own choice}' ended with $status"
        [ "$(copies | wc -l)" -eq 1 ] || fail "first on $first: $(copies | wc -l) copies running"
      done
      stop
    done
    ;;
  xwayland_crash)
    # Xwayland killed while the session goes on: a copy that runs through it goes on (the same
    # process, started again), natively where it chose Xwayland itself (KWin), on the new
    # Xwayland where the user chose X11 (weston); a native copy is not touched (sway, where the
    # new Xwayland would not let this test's root user in). The window as it was, the settings
    # intact.
    case $compositor in
      kwin) first=xcb choice= after=wayland ;;
      weston) first=xcb choice=QT_QPA_PLATFORM=xcb after=xcb ;;
      *) first=wayland choice= after=wayland ;;
    esac
    # Shown first: KWin's next Xwayland no longer keeps a window's place.
    for mini in no yes; do
      store 3000 4500 "$mini"
      start "$first" $choice
      [ "$mini" = no ] && [ "$first" = xcb ] && { wait_for x_shown || fail "a shown start is not shown"; }
      # Shown or hidden (weston has no tray, so a hidden start is shown there until one comes).
      seen=hidden
      [ "$first" = xcb ] && x_shown && seen=shown
      xwayland=$(quorvel_compositor_xwayland_pid) || fail "no Xwayland found for $DISPLAY"
      kill -9 "$xwayland"
      if [ "$first" = xcb ]; then
        wait_for grep -q 'starting again' "$work/quorvel.log" || fail "Mini=$mini: no new start"
      else
        sleep 2
      fi
      wait_for on "$after" || fail "Mini=$mini: back on '$(platform || echo nothing)', not $after"
      [ "$after" = xcb ] && { wait_for main_window >/dev/null || fail "no window on the new Xwayland"; }
      sleep 1
      [ "$(copies | wc -l)" -eq 1 ] || fail "$(copies | wc -l) copies after the crash"
      stored_as 3000 4500 "$mini" "written at the crash"
      if [ "$after" = xcb ]; then
        now=hidden
        x_shown && now=shown
        [ "$now" = "$seen" ] || fail "Mini=$mini: $seen before the crash, $now after"
      fi
      stop
      stored_as 3000 4500 "$mini" "the new start's Exit"
      : >"$work/quorvel.log"
    done
    ;;
  other_x_gone)
    # An X server of another session (an Xvfb, not the compositor's Xwayland) going away ends the
    # copy on it as at Exit, though a compositor answers at WAYLAND_DISPLAY.
    fifo=$work/fd
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >"$work/Xvfb.log" 2>&1 &
    xvfb=$!
    quorvel_compositor_pids+=("$xvfb")
    read -r -t 20 number <"$fifo" || fail "Xvfb did not start"
    store 3000 4500 no
    DISPLAY=:$number start xcb QT_QPA_PLATFORM=xcb
    kill "$xvfb"
    wait_for gone || fail "still running after its X server went away"
    ! grep -q 'starting again' "$work/quorvel.log" || fail "started again"
    pid=
    stored_as 3000 4500 no "at the X server's end"
    ;;
  *) fail "unknown case" ;;
esac
echo "ok: $compositor $case_name"
