#!/usr/bin/env bash
# The real quorvel started where there is no display to open: for each case, exit status 1, one
# line on stderr that says so, nothing on stdout, no abort and no advice to reinstall.
set -euo pipefail
quorvel=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# A display number with no X server behind it (no socket, no lock file).
free=900
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done

# name | the displays the line names, those tried | environment for the start, unset names
# first (with an empty runtime folder: no Wayland socket to fall back on)
cases=(
  "DISPLAY unset|DISPLAY WAYLAND_DISPLAY|-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM"
  "DISPLAY empty|DISPLAY WAYLAND_DISPLAY|-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="
  "DISPLAY with no server|DISPLAY|-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:$free"
  "both named, neither there|DISPLAY|-u QT_QPA_PLATFORM DISPLAY=:$free WAYLAND_DISPLAY=none-here"
  "WAYLAND_DISPLAY with no compositor|DISPLAY WAYLAND_DISPLAY|-u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=none-here"
  "Wayland chosen, no compositor|WAYLAND_DISPLAY|-u DISPLAY WAYLAND_DISPLAY=none-here QT_QPA_PLATFORM=wayland"
  "X11 chosen, no server|DISPLAY|-u WAYLAND_DISPLAY DISPLAY=:$free QT_QPA_PLATFORM=xcb"
  "X11 chosen, no DISPLAY|DISPLAY|-u DISPLAY WAYLAND_DISPLAY=none-here QT_QPA_PLATFORM=xcb"
  "both chosen, neither there|DISPLAY WAYLAND_DISPLAY|DISPLAY=:$free WAYLAND_DISPLAY=none-here QT_QPA_PLATFORM=wayland;xcb"
)
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  rest=${entry#*|}
  named=${rest%%|*}
  read -r -a environment <<<"${rest#*|}"
  # The line names a display as "DISPLAY=", "DISPLAY is" (not set, empty) or its value.
  names_only() {
    local var
    for var in DISPLAY WAYLAND_DISPLAY; do
      if [[ " $named " == *" $var "* ]]; then
        grep -Eq "[ (]$var[ =]" "$work/err" || return 1
      else
        ! grep -Eq "[ (]$var[ =]" "$work/err" || return 1
      fi
    done
  }
  runtime=$(mktemp -d "$work/runtime.XXXXXX")
  status=0
  (cd "$work" && ulimit -c unlimited && exec env "${environment[@]}" XDG_RUNTIME_DIR="$runtime" \
    XDG_CONFIG_HOME="$work/config" timeout 20 "$quorvel" >"$work/out" 2>"$work/err") || status=$?
  problem=
  lines=$(wc -l <"$work/err")
  if [ "$status" -ne 1 ]; then
    problem="exit status $status"
  elif [ "$lines" -ne 1 ]; then
    problem="$lines lines on stderr"
  elif ! grep -q '^quorvel: no display' "$work/err"; then
    problem="stderr says '$(cat "$work/err")'"
  elif ! names_only; then
    problem="does not name exactly $named"
  elif grep -qi reinstall "$work/err"; then
    problem="advises reinstalling"
  elif [ -s "$work/out" ]; then
    problem="prints on stdout"
  elif compgen -G "$work/core*" >/dev/null; then
    problem="left a core file"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL: $name: $problem" >&2
    sed 's/^/  stderr: /' "$work/err" >&2
    failed=1
  else
    echo "ok: $name: $(cat "$work/err")"
  fi
done
exit "$failed"
