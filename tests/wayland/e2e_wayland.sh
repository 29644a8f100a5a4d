#!/usr/bin/env bash
# The real quorvel on a native Wayland session (run inside with_weston.sh): it starts and shows
# its readout, and a session end keeps the stored place, which Wayland never tells a program.
set -euo pipefail
quorvel=$1
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
ini=$XDG_CONFIG_HOME/Quorvel/Quorvel.ini
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
wait_for() {
  local i
  for i in $(seq 100); do "$@" && return 0; sleep 0.1; done
  return 1
}
gone() { ! kill -0 "$pid" 2>/dev/null; }
entry() { grep -i "^$1=" "$ini" | head -1 | cut -d= -f2-; }

# Pixels near the readout's number colour (smoothed text is seldom exactly it) on the whole
# screen, from weston's own screenshot.
number_pixels() {
  rm -f "$work"/wayland-screenshot-*.png
  (cd "$work" && weston-screenshooter >/dev/null 2>&1) || return 1
  convert "$work"/wayland-screenshot-*.png -alpha off -fuzz 20% -fill '#010203' -opaque '#0000C0' \
    -fuzz 0 -fill black +opaque '#010203' -fill white -opaque '#010203' \
    -format '%[fx:round(mean*w*h)]' info:
}
numbers_shown() { [ "$(number_pixels)" -gt 20 ]; }

mkdir -p "$(dirname "$ini")"
printf '[WindowPos]\nTop=1500\nLeft=3000\nMini=no\n' >"$ini"
[ "$(number_pixels)" -eq 0 ] || fail "the empty screen already shows the number colour"
"$quorvel" 2>"$work/stderr" &
pid=$!
wait_for numbers_shown || fail "no readout on the screen"
# Every thread (the UI thread, Qt's Wayland event threads, those started later) on one and the
# same processor, where each frame's hand-overs between them wake no other.
processors=$(cat /proc/"$pid"/task/*/status | sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' | sort -u)
[ "$(printf '%s\n' "$processors" | wc -l)" -eq 1 ] && [[ $processors =~ ^[0-9]+$ ]] ||
  fail "the threads may run on: $(printf '%s ' $processors)"
kill -TERM "$pid"
wait_for gone || fail "still running after SIGTERM"
wait "$pid" || fail "exit status $?"
pid=
[ "$(entry Mini)" = no ] || fail "Mini is '$(entry Mini)'"
[ "$(entry Top)" = 1500 ] || fail "Top is '$(entry Top)'"
[ "$(entry Left)" = 3000 ] || fail "Left is '$(entry Left)'"
echo "ok"
