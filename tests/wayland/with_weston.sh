#!/usr/bin/env bash
# Runs one command on a private weston of its own, a native Wayland session with no X at all:
# with_weston.sh COMMAND [ARGS...]. The compositor (headless, drawing in memory) gets its own
# runtime folder and socket, and is ended by its PID when the command is done.
set -euo pipefail
command -v weston >/dev/null || { echo "with_weston: weston is not installed" >&2; exit 1; }
runtime=$(mktemp -d /tmp/quorvel-weston.XXXXXX)
chmod 700 "$runtime"
socket=quorvel-$$
weston_pid=
cleanup() {
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT

# --debug lets weston-screenshooter take pictures; --idle-time=0 keeps the screen from fading.
# A weston that ends before its socket is there is started once more.
for attempt in 1 2; do
  XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket="$socket" --use-pixman \
    --width=1024 --height=768 --no-config --debug --idle-time=0 --log="$runtime/weston.log" \
    >/dev/null 2>&1 &
  weston_pid=$!
  for _ in $(seq 100); do
    [ -S "$runtime/$socket" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -S "$runtime/$socket" ] && kill -0 "$weston_pid" 2>/dev/null && break
  kill "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
  weston_pid=
  echo "with_weston: weston did not start ($attempt of 2): $(tail -1 "$runtime/weston.log" 2>/dev/null)" >&2
  [ "$attempt" = 2 ] && exit 1
done

status=0
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
  "$@" || status=$?
exit "$status"
