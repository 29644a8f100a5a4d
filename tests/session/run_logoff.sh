#!/usr/bin/env bash
# Runs the fake session manager's log-off against quorvel with settings and ICE files of its own.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config ICEAUTHORITY=$work/iceauthority
"$1" "$2" "$XDG_CONFIG_HOME/Quorvel/Quorvel.ini"
