#!/usr/bin/env bash
# Runs the soak under Wine, on the Wine tests' own display when the test run gave one.
set -euo pipefail
if [ -n "${QUORVEL_WINE_DISPLAY:-}" ]; then export DISPLAY=$QUORVEL_WINE_DISPLAY; fi
export WINEDEBUG=${WINEDEBUG:--all}
exec timeout 290 wine "$@"
