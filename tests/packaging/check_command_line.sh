#!/usr/bin/env bash
# quorvel --help and --version answer on standard output and exit without opening a display;
# an unknown argument before them changes nothing; a failed write says so in one line.
# Usage: check_command_line.sh PATH/TO/quorvel
set -euo pipefail
quorvel=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Each case: arguments | the first line expected on standard output.
while IFS='|' read -r args first; do
  status=0
  # No display at all: an answer that tried to open one would fail here.
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 10 "$quorvel" $args \
    >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = 0 ] || fail "quorvel $args exited $status: $(cat "$work/err")"
  [ ! -s "$work/err" ] || fail "quorvel $args wrote to standard error: $(cat "$work/err")"
  [ "$(head -1 "$work/out")" = "$first" ] || fail "quorvel $args printed '$(head -1 "$work/out")'"
done <<'CASES'
--help|Usage: quorvel [--help | --version]
--version|Quorvel 1.02.0002
--no-such-option --version|Quorvel 1.02.0002
--version --help|Quorvel 1.02.0002
-x --help extra|Usage: quorvel [--help | --version]
CASES

status=0
env -u DISPLAY timeout 10 "$quorvel" --version >/dev/full 2>"$work/err" || status=$?
[ "$status" = 1 ] || fail "a failed write exited $status"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q '^quorvel: cannot write to standard output' "$work/err" ||
  fail "a failed write reported: $(cat "$work/err")"
echo "command line ok"
