#!/usr/bin/env bash
# Runs a Windows program under Wine on the Wine tests' own display when the test command gave one.
set -euo pipefail
if [ -n "${QUORVEL_WINE_DISPLAY:-}" ]; then export DISPLAY=$QUORVEL_WINE_DISPLAY; fi
export WINEDEBUG=${WINEDEBUG:--all}
exec timeout 300 wine "$@"
