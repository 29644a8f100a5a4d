#!/usr/bin/env bash
# The real quorvel on an X server without the X-Resource extension (which tells whose the XEmbed
# tray is): it runs, and its icon docks in icewm's tray. no_x_resource_test.sh PATH/TO/quorvel
set -euo pipefail
quorvel=$1
dir=$(mktemp -d /tmp/quorvel-nores.XXXXXX)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL (no X-Resource): $*" >&2; cat "$dir/quorvel.log" >&2 || true; exit 1; }
poll() { local i; for ((i = 0; i < 100; i++)); do "$@" 2>/dev/null && return 0; sleep 0.1; done; return 1; }

mkfifo "$dir/fd"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -extension X-Resource 3>"$dir/fd" \
  >"$dir/Xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 display <"$dir/fd" || fail "Xvfb did not start"
export DISPLAY=:$display XDG_CONFIG_HOME=$dir/config DBUS_SESSION_BUS_ADDRESS=disabled:
! xdpyinfo -queryExtensions | grep -q X-Resource || fail "the server has X-Resource"
printf 'TaskBarShowTray=1\nTaskBarShowClock=0\nShowTaskBar=1\n' >"$dir/preferences"
ICEWM_PRIVCFG=$dir icewm >"$dir/icewm.log" 2>&1 &
pids+=($!)
poll python3 "$(dirname "$0")/has_xembed_tray.py" || fail "icewm gave no tray"
"$quorvel" >"$dir/quorvel.log" 2>&1 &
pid=$!
pids+=($pid)
docked() { [ "$(xdotool search --onlyvisible --pid "$pid" | wc -l)" -ge 2 ]; }
poll docked || fail "no window and icon of ours (running: $(kill -0 "$pid" 2>/dev/null && echo yes || echo no))"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "quorvel ended"
echo "ok: no X-Resource"
