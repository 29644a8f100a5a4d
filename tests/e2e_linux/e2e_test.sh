#!/usr/bin/env bash
# One end-to-end case of the Linux build: e2e_test.sh CASE PATH/TO/quorvel. Needs DISPLAY with a
# window manager and a notification area; every run has its own settings folder.
set -euo pipefail
case_name=$1
quorvel=$2
export XDG_CONFIG_HOME
XDG_CONFIG_HOME=$(mktemp -d)
ini=$XDG_CONFIG_HOME/Quorvel/Quorvel.ini
pid=
# Every process started by this run carries this mark in its environment, so whatever a start
# leaves behind can be found and ended.
export QUORVEL_E2E_MARK
QUORVEL_E2E_MARK=e2e-$$-$RANDOM
# The marked processes, this script and its own helpers left out.
marked() {
  python3 - <<'PY'
import os
mark = ("QUORVEL_E2E_MARK=" + os.environ["QUORVEL_E2E_MARK"]).encode()
ours, pid = set(), os.getpid()
while pid > 1:  # this helper and the shells above it
    ours.add(pid)
    with open(f"/proc/{pid}/status") as status:
        pid = int(next(l for l in status if l.startswith("PPid:")).split()[1])
for entry in os.listdir("/proc"):
    try:
        if entry.isdigit() and int(entry) not in ours and \
                mark in open(f"/proc/{entry}/environ", "rb").read().split(b"\0"):
            print(entry)
    except OSError:
        pass
PY
}
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  local left
  for left in $(marked); do kill "$left" 2>/dev/null || true; done
  rm -rf "$XDG_CONFIG_HOME"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

source "$(dirname "$0")/common.sh"

tray_present() { python3 "$(dirname "$0")/../desktops/has_xembed_tray.py"; }

gone() { ! kill -0 "$pid" 2>/dev/null; }
no_windows_left() { [ -z "$(xdotool search --class '^quorvel$' 2>/dev/null)" ]; }

errors=$XDG_CONFIG_HOME/stderr
start() {
  "$quorvel" >/dev/null 2>"$errors" &
  pid=$!
  if [ "${1:-shown}" = shown ]; then
    wait_for main_shown || fail "the window did not appear"
  fi
  wait_for tray_icon_shown || fail "no tray icon"
}

# A right press on the minutes word, then a menu key.
menu_key() {
  local w
  w=$(main_window)
  eval "$(xdotool getwindowgeometry --shell "$w")"
  press_menu_key $((X + 165)) $((Y + 16)) "$1"
}

expect_shutdown_writes() {
  wait_for gone || fail "still running"
  [ "$(entry Mini)" = no ] || fail "Mini is '$(entry Mini)'"
  [[ "$(entry Top)" =~ ^-?[0-9]+$ ]] || fail "Top is '$(entry Top)'"
  [[ "$(entry Left)" =~ ^-?[0-9]+$ ]] || fail "Left is '$(entry Left)'"
  wait_for no_windows_left || fail "a window of ours is left"
}

wait_for tray_present || fail "no notification area on $DISPLAY"

case $case_name in
  readout)
    start
    sleep 1.2
    # The line copied is the last tick's, rounded to the nearest second, so it lies between the
    # running time just before the copy, less a tick and a second, and the running time once it
    # is read back, rounded (/proc/uptime gives hundredths).
    up_before=$(cut -d' ' -f1 /proc/uptime)
    menu_key c
    copied() { [[ $(xclip -o -selection clipboard 2>/dev/null) == Quorvel:* ]]; }
    wait_for copied || fail "clipboard holds '$(xclip -o -selection clipboard 2>/dev/null)'"
    tip=$(xclip -o -selection clipboard)
    up_after=$(cut -d' ' -f1 /proc/uptime)
    [[ $tip =~ ^Quorvel:\ (([0-9]+)\ Days?,\ )?([0-9]+)\ Hours?,\ ([0-9]{2})\ Minutes?,\ ([0-9]{2})\ Seconds?$ ]] ||
      fail "clipboard holds '$tip'"
    shown=$((${BASH_REMATCH[2]:-0} * 86400 + BASH_REMATCH[3] * 3600 + 10#${BASH_REMATCH[4]} * 60 + 10#${BASH_REMATCH[5]}))
    [ "$shown" -ge $((${up_before%.*} - 2)) ] && [ "$shown" -le $(((10#${up_after/./} + 50) / 100)) ] ||
      fail "readout '$tip' ($shown s) is not within /proc/uptime $up_before - 2 s .. $up_after + 0.5 s"
    ;;
  window)
    start
    w=$(main_window)
    [ -n "$w" ] || fail "no window"
    xprop -id "$w" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "has a taskbar entry"
    size=$(xwininfo -id "$w" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
    [ "$size" = 297x32 ] || fail "client area is $size, not 297x32"
    xprop -id "$w" WM_NORMAL_HINTS | grep -q 'minimum size: 297 by 32' || fail "resizable"
    xprop -id "$w" WM_NORMAL_HINTS | grep -q 'maximum size: 297 by 32' || fail "resizable"
    ;;
  exit)
    start
    menu_key x
    expect_shutdown_writes
    ;;
  hidden)
    mkdir -p "$(dirname "$ini")"
    printf '[WindowPos]\nMini=yes\n' >"$ini"
    start hidden
    sleep 1
    main_shown && fail "started shown"
    kill -TERM "$pid"
    wait_for gone || fail "still running"
    [ "$(entry Mini)" = yes ] || fail "Mini is '$(entry Mini)'"
    ;;
  on_top)
    mkdir -p "$(dirname "$ini")"
    printf '[Options]\ntop=yes\n' >"$ini"
    start
    main_info xprop _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "not on top"
    # The item carries the check mark: choosing it turns Always On Top off.
    menu_key l
    wait_for bash -c "! xprop -id $(main_window) _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE" ||
      fail "still on top"
    # The setting is on the disk a moment after the window manager has taken the state off.
    wait_for bash -c "grep -qix 'top=no' '$ini'" || fail "top is '$(entry top)'"
    ;;
  signal_TERM | signal_INT | signal_HUP)
    start
    kill -"${case_name#signal_}" "$pid"
    expect_shutdown_writes
    ;;
  near_cap)
    # 65,530 bytes of comments beside Top: it reads, and our writes still fit in a file that reads.
    mkdir -p "$(dirname "$ini")"
    python3 -c 'import sys; t = "[WindowPos]\nTop=1860\n"; t += ";" * (65530 - len(t)) + "\n"
sys.stdout.write(t)' >"$ini"
    start
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "exit status $status, not 0; stderr: $(cat "$errors")"
    [ "$(entry Mini)" = no ] || fail "Mini is '$(entry Mini)'"
    awk 'length($0) == 65509 && /^;+$/ { found = 1 } END { exit !found }' "$ini" ||
      fail "the comment line is gone"
    [ ! -e "$ini.corrupt.1" ] || fail "the file was set aside"
    ;;
  unsaved)
    # The settings folder cannot be made (a file stands at its name): named, and exit status 1.
    printf 'not a folder\n' >"$XDG_CONFIG_HOME/Quorvel"
    start
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 1 ] || fail "exit status $status, not 1"
    grep -q '^quorvel: setting WindowPos/Mini not saved: the settings folder .* cannot be used' \
      "$errors" || fail "stderr: $(cat "$errors")"
    [ "$(cat "$XDG_CONFIG_HOME/Quorvel")" = "not a folder" ] || fail "the file changed"
    ;;
  locked)
    # Another program holds the settings lock: the window keeps answering, a held-back write
    # goes to the disk once the lock is free, and an Exit under the lock ends at once and says
    # what it could not save.
    mkdir -p "$(dirname "$ini")"
    printf '[WindowPos]\nMini=no\n' >"$ini"
    # The lock held on a descriptor of this script's own, which quorvel does not inherit.
    exec {lock}>>"$ini.lock"
    flock -x "$lock"
    start {lock}>&-
    w=$(main_window)
    menu_key l
    # The window still answers at once: its menu opens again.
    asked=$(date +%s%N)
    menu_key Escape
    took=$((($(date +%s%N) - asked) / 1000000))
    [ "$took" -lt 2000 ] || fail "the window took $took ms to answer under the lock"
    xprop -id "$w" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "not on top"
    grep -qi '^top=' "$ini" && fail "written under another's lock"
    flock -u "$lock"
    wait_for bash -c "grep -qix 'top=yes' '$ini'" || fail "the held-back write never came: $(cat "$ini")"
    flock -x "$lock"
    menu_key x
    asked=$(date +%s%N)
    status=0
    wait "$pid" || status=$?
    took=$((($(date +%s%N) - asked) / 1000000))
    pid=
    flock -u "$lock"
    [ "$took" -lt 2000 ] || fail "Exit took $took ms under the lock"
    [ "$status" -eq 1 ] || fail "exit status $status, not 1"
    for key in Mini Top Left; do
      grep -q "^quorvel: setting WindowPos/$key not saved: another program holds the lock " \
        "$errors" || fail "WindowPos/$key not named; stderr: $(cat "$errors")"
    done
    grep -qix 'top=yes' "$ini" || fail "top=yes lost"
    ;;
  damaged)
    # A damaged file is named when the start reads it, and kept aside by the first save.
    mkdir -p "$(dirname "$ini")"
    printf '[WindowPos]\nTop=1860\njust some words\n' >"$ini"
    start
    grep -q "^quorvel: $ini cannot be read as settings (line 3 is " "$errors" ||
      fail "not named at start; stderr: $(cat "$errors")"
    [ "$(grep -c '^quorvel:' "$errors")" -eq 1 ] || fail "stderr: $(cat "$errors")"
    menu_key x
    expect_shutdown_writes
    grep -q 'just some words' "$ini.corrupt.1" || fail "the damaged file was not kept"
    ;;
  start_errors)
    # pipe2, sigaction and CLOCK_BOOTTIME failing (tests/e2e_linux/fail_calls.cpp): one line each.
    [ -n "${QUORVEL_FAIL_CALLS_LIBRARY:-}" ] || fail "QUORVEL_FAIL_CALLS_LIBRARY is not set"
    QUORVEL_FAIL_CALLS=pipe2 LD_PRELOAD=$QUORVEL_FAIL_CALLS_LIBRARY start
    sleep 1
    kill -9 "$pid"
    pid=
    [ "$(grep -c '^quorvel:' "$errors")" -eq 1 ] &&
      grep -q '^quorvel: no pipe for SIGTERM, SIGINT and SIGHUP (' "$errors" ||
      fail "with pipe2 failing, stderr: $(cat "$errors")"
    wait_for no_windows_left || fail "a window of ours is left"
    QUORVEL_FAIL_CALLS=sigaction,boottime LD_PRELOAD=$QUORVEL_FAIL_CALLS_LIBRARY start
    sleep 2.5  # a few ticks: the clock's line comes once, not at every tick
    kill -9 "$pid"
    pid=
    for line in 'SIGTERM cannot be caught' 'SIGINT cannot be caught' 'SIGHUP cannot be caught' \
      'SIGPIPE cannot be ignored' 'no CLOCK_BOOTTIME (.*leaves out time asleep'; do
      [ "$(grep -c "^quorvel: $line" "$errors")" -eq 1 ] ||
        fail "'$line' not said once; stderr: $(cat "$errors")"
    done
    [ "$(grep -c '^quorvel:' "$errors")" -eq 5 ] || fail "stderr: $(cat "$errors")"
    ;;
  no_bus)
    # No session bus runs and dbus-launch is installed: the start must not launch a bus of its
    # own (libdbus's autolaunch forks, runs dbus-launch and leaves a bus daemon running).
    command -v dbus-launch >/dev/null || fail "dbus-launch is not installed; this case needs it"
    export HOME XDG_RUNTIME_DIR
    HOME=$XDG_CONFIG_HOME/home
    XDG_RUNTIME_DIR=$XDG_CONFIG_HOME/runtime
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset DBUS_SESSION_BUS_ADDRESS
    # Every program the start runs shows in the trace, however briefly it lives (a bus another
    # start left on this display makes dbus-launch end at once).
    trace=$XDG_CONFIG_HOME/execs
    strace -f -qq -e trace=execve -e signal=none -o "$trace" "$quorvel" >/dev/null 2>&1 &
    tracer=$!
    wait_for bash -c "pgrep -P $tracer >/dev/null" || fail "quorvel did not start under strace"
    pid=$(pgrep -P "$tracer")
    wait_for main_shown || fail "the window did not appear"
    wait_for tray_icon_shown || fail "no tray icon"
    sleep 1
    runs=$(grep -c 'execve(' "$trace" || true)
    [ "$runs" -eq 1 ] || fail "the start ran other programs: $(grep 'execve(' "$trace" | tail -n +2)"
    others=
    for other in $(marked); do
      [ "$other" = "$pid" ] || [ "$other" = "$tracer" ] && continue
      others+=" $other"
      echo "started beside quorvel: $(tr '\0' ' ' <"/proc/$other/cmdline" 2>/dev/null)" >&2
    done
    [ -z "$others" ] || fail "the start left other processes running"
    [ ! -e "$HOME/.dbus" ] || fail "a session bus was launched ($HOME/.dbus exists)"
    kill -TERM "$pid"
    expect_shutdown_writes
    ;;
  *) fail "unknown case $case_name" ;;
esac
echo "ok: $case_name"
