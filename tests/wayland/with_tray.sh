#!/usr/bin/env bash
# Runs a command with a notification-area host on the session bus: with_tray.sh WATCHER COMMAND...
# Needs a session bus of its own (dbus-run-session); the host is ended by its PID afterwards.
set -euo pipefail
watcher=$1
shift
fifo=$(mktemp -u)
mkfifo "$fifo"
"$watcher" >"$fifo" &
watcher_pid=$!
trap 'kill "$watcher_pid" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r -t 10 ready <"$fifo" || true
[ "${ready:-}" = ready ] || { echo "with_tray: the notification-area host did not start" >&2; exit 1; }
"$@"
