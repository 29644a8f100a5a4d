# Headless Wayland compositors with Xwayland, each with a runtime folder, session bus and sockets
# of its own, for the tests and by-hand checks. Sourced:
#
#   quorvel_compositor_start NAME [SCALE]   NAME: weston, sway or kwin; SCALE: the output's scale
#                                           (1 unless given; weston and sway take whole numbers)
#   quorvel_compositor_stop                 ends, by PID, everything it started
#   quorvel_compositor_xwayland_pid         the PID of the compositor's running Xwayland, if any
#   quorvel_compositor_screenshot FILE [XWINDOW]  the whole output as a PNG (on KWin: that X
#                                           window alone)
#
# A start exports WAYLAND_DISPLAY (an absolute path, so a client may keep a runtime folder of its
# own), XDG_RUNTIME_DIR, DISPLAY (the compositor's Xwayland), XDG_CURRENT_DESKTOP and
# DBUS_SESSION_BUS_ADDRESS; QT_QPA_PLATFORM is unset, so a start makes its own choice.
# sway refuses to run as root: it runs as `nobody`, in a runtime folder that user owns. KWin's
# binary carries a file capability that makes it refuse root; a copy without it runs as root.
# Run as `compositors.sh NAME [SCALE]` it starts that compositor, prints its environment and keeps
# it until it is ended (Ctrl+C or SIGTERM).

# shellcheck shell=bash
quorvel_compositor_pids=()
quorvel_compositor_dir=
quorvel_compositor_name=
quorvel_compositor_pid=

quorvel_compositor_fail() {
  printf 'compositors.sh: %s\n' "$*" >&2
  local log
  for log in "$quorvel_compositor_dir"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 5 "$log"; } >&2
  done
  quorvel_compositor_stop
  return 1
}

quorvel_compositor_poll() {
  local tries=$1 i
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" 2>/dev/null && return 0
    kill -0 "$quorvel_compositor_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

quorvel_compositor_socket_up() { [ -S "$WAYLAND_DISPLAY" ]; }
quorvel_compositor_display_known() { [ -s "$quorvel_compositor_dir/display" ]; }
# The X socket of DISPLAY exists: the compositor listens for X clients (weston and sway start
# Xwayland itself at the first one).
quorvel_compositor_x_socket() { [ -S "/tmp/.X11-unix/X${DISPLAY#:}" ]; }

quorvel_compositor_start() {
  local name=$1 scale=${2:-1}
  for tool in dbus-daemon Xwayland; do
    command -v "$tool" >/dev/null || { quorvel_compositor_fail "$tool is not installed"; return 1; }
  done
  quorvel_compositor_name=$name
  quorvel_compositor_dir=$(mktemp -d /tmp/quorvel-compositor.XXXXXX)
  chmod 755 "$quorvel_compositor_dir"
  local runtime=$quorvel_compositor_dir/runtime fifo=$quorvel_compositor_dir/fd address
  mkdir -m 700 "$runtime"
  export XDG_RUNTIME_DIR=$runtime
  export WAYLAND_DISPLAY=$runtime/wayland-quorvel
  unset DISPLAY QT_QPA_PLATFORM
  mkfifo "$fifo"
  dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$fifo" \
    >"$quorvel_compositor_dir/dbus.log" 2>&1 &
  quorvel_compositor_pids+=($!)
  read -r -t 20 address <"$fifo" || { quorvel_compositor_fail "dbus-daemon did not start"; return 1; }
  rm -f "$fifo"
  export DBUS_SESSION_BUS_ADDRESS=$address
  # What each compositor's session says of itself.
  case $name in
    weston)
      command -v weston >/dev/null || { quorvel_compositor_fail "weston is not installed"; return 1; }
      export XDG_CURRENT_DESKTOP=weston
      printf '[core]\nxwayland=true\nidle-time=0\n[output]\nname=headless\nscale=%s\n' "$scale" \
        >"$quorvel_compositor_dir/weston.ini"
      # --debug lets weston-screenshooter take pictures.
      weston --backend=headless-backend.so --socket="${WAYLAND_DISPLAY##*/}" --use-pixman \
        --width=1280 --height=800 --scale="$scale" --config="$quorvel_compositor_dir/weston.ini" \
        --xwayland --debug --log="$quorvel_compositor_dir/weston.log" >/dev/null 2>&1 &
      quorvel_compositor_pid=$!
      quorvel_compositor_pids+=($!)
      quorvel_compositor_poll 200 quorvel_compositor_socket_up ||
        { quorvel_compositor_fail "weston did not start"; return 1; }
      # weston listens for X clients itself and names the display in its log.
      have_display() {
        sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' \
          "$quorvel_compositor_dir/weston.log" | tail -1 >"$quorvel_compositor_dir/display"
        quorvel_compositor_display_known
      }
      quorvel_compositor_poll 200 have_display ||
        { quorvel_compositor_fail "weston named no Xwayland display"; return 1; }
      ;;
    sway)
      command -v sway >/dev/null || { quorvel_compositor_fail "sway is not installed"; return 1; }
      export XDG_CURRENT_DESKTOP=sway
      chown nobody:nogroup "$runtime"
      touch "$quorvel_compositor_dir/display" && chown nobody:nogroup "$quorvel_compositor_dir/display"
      # exec runs once Xwayland's display is named, with DISPLAY set to it. Xwayland lets in only
      # its own user's clients: root's (the tests') are let in too, which starts it; a client
      # kept connected keeps it from ending with its last client, and the rights with it.
      cat >"$quorvel_compositor_dir/sway.config" <<EOF
xwayland enable
output HEADLESS-1 resolution 1280x800 scale $scale
default_border normal
exec sh -c 'xhost +si:localuser:root >/dev/null && echo "\$DISPLAY" >$quorvel_compositor_dir/display && exec xprop -root -spy _NET_SUPPORTING_WM_CHECK >/dev/null'
EOF
      setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$quorvel_compositor_dir" \
        WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1 WLR_LIBINPUT_NO_DEVICES=1 \
        WLR_RENDERER=pixman XDG_RUNTIME_DIR="$runtime" \
        sway --config "$quorvel_compositor_dir/sway.config" >"$quorvel_compositor_dir/sway.log" 2>&1 &
      quorvel_compositor_pid=$!
      quorvel_compositor_pids+=($!)
      # sway names its socket itself, in the runtime folder.
      sway_socket() {
        local s
        s=$(find "$runtime" -maxdepth 1 -name 'wayland-*' -type s | head -1)
        [ -n "$s" ] && export WAYLAND_DISPLAY=$s
      }
      quorvel_compositor_poll 200 sway_socket || { quorvel_compositor_fail "sway did not start"; return 1; }
      quorvel_compositor_poll 200 quorvel_compositor_display_known ||
        { quorvel_compositor_fail "sway named no Xwayland display"; return 1; }
      ;;
    kwin)
      command -v kwin_wayland >/dev/null || { quorvel_compositor_fail "kwin_wayland is not installed"; return 1; }
      export XDG_CURRENT_DESKTOP=KDE
      # A copy of the binary has no file capability, so it runs as root.
      cp "$(command -v kwin_wayland)" "$quorvel_compositor_dir/kwin_wayland"
      printf '[Xwayland]\nScale=%s\n' "$scale" >"$quorvel_compositor_dir/kwinrc"
      # NOTE: KWin 6 takes each output's scale from its own store of output settings, and for an
      # output that is not in it yet picks one from the screen's physical size, which a virtual
      # output lacks: scale 1, with --scale only making the mode larger (2560x1600 at 2). The
      # store holds the virtual output at the scale asked for. KWin 5.27 reads no such file.
      local mode_width mode_height
      read -r mode_width mode_height < <(awk -v s="$scale" 'BEGIN { printf "%d %d\n", 1280 * s, 800 * s }')
      cat >"$quorvel_compositor_dir/kwinoutputconfig.json" <<EOF
[
  {"name": "outputs", "data": [{"connectorName": "Virtual-0", "scale": $scale,
    "mode": {"width": $mode_width, "height": $mode_height, "refreshRate": 60000}}]},
  {"name": "setups", "data": [{"lidClosed": false,
    "outputs": [{"enabled": true, "outputIndex": 0, "position": {"x": 0, "y": 0}, "priority": 0}]}]}
]
EOF
      # The program KWin starts gets the Xwayland display it made.
      XDG_CONFIG_HOME=$quorvel_compositor_dir KWIN_COMPOSE=Q QT_QPA_PLATFORM=offscreen \
        "$quorvel_compositor_dir/kwin_wayland" --virtual --xwayland --socket "${WAYLAND_DISPLAY##*/}" \
        --width 1280 --height 800 --scale "$scale" --no-lockscreen --no-global-shortcuts \
        "sh -c 'echo \$DISPLAY >$quorvel_compositor_dir/display; exec sleep infinity'" \
        >"$quorvel_compositor_dir/kwin.log" 2>&1 &
      quorvel_compositor_pid=$!
      quorvel_compositor_pids+=($!)
      quorvel_compositor_poll 300 quorvel_compositor_socket_up ||
        { quorvel_compositor_fail "kwin_wayland did not start"; return 1; }
      quorvel_compositor_poll 300 quorvel_compositor_display_known ||
        { quorvel_compositor_fail "kwin_wayland named no Xwayland display"; return 1; }
      ;;
    *)
      quorvel_compositor_fail "no compositor called '$name'"
      return 1
      ;;
  esac
  export DISPLAY
  DISPLAY=$(head -1 "$quorvel_compositor_dir/display")
  [[ $DISPLAY =~ ^:[0-9]+$ ]] || { quorvel_compositor_fail "$name named the display '$DISPLAY'"; return 1; }
  quorvel_compositor_poll 200 quorvel_compositor_x_socket ||
    { quorvel_compositor_fail "$name does not listen on $DISPLAY"; return 1; }
}

# The Xwayland that serves our DISPLAY: its first argument is that display (wlroots starts it
# with a double fork, so it is not always the compositor's child).
quorvel_compositor_xwayland_pid() {
  ps -eo pid=,comm=,args= | awk -v d="$DISPLAY" '$2 == "Xwayland" && $4 == d {print $1; f = 1; exit}
    END {exit !f}'
}

quorvel_compositor_screenshot() {
  local file=$1
  case $quorvel_compositor_name in
    weston)
      local dir
      dir=$(mktemp -d)
      (cd "$dir" && weston-screenshooter >/dev/null 2>&1) && mv "$dir"/wayland-screenshot-*.png "$file"
      rm -rf "$dir"
      ;;
    sway) grim "$file" ;;
    kwin)
      # KWin's screenshot effect does not load on its virtual output, and a rootless Xwayland has
      # no root window to read: one X window is taken by its id.
      [ -n "${2:-}" ] || { echo "compositors.sh: on KWin only an X window can be taken" >&2; return 1; }
      import -display "$DISPLAY" -window "$2" "$file"
      ;;
  esac
}

quorvel_compositor_stop() {
  local i pid j
  for ((i = ${#quorvel_compositor_pids[@]} - 1; i >= 0; i--)); do
    pid=${quorvel_compositor_pids[$i]}
    kill "$pid" 2>/dev/null || continue
    for ((j = 0; j < 30; j++)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  quorvel_compositor_pids=()
  [ -n "$quorvel_compositor_dir" ] && rm -rf "$quorvel_compositor_dir"
  quorvel_compositor_dir=
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  quorvel_compositor_start "${1:-weston}" "${2:-1}" || exit 1
  trap 'quorvel_compositor_stop; exit 0' INT TERM
  printf 'export WAYLAND_DISPLAY=%q XDG_RUNTIME_DIR=%q DISPLAY=%q XDG_CURRENT_DESKTOP=%q DBUS_SESSION_BUS_ADDRESS=%q\n' \
    "$WAYLAND_DISPLAY" "$XDG_RUNTIME_DIR" "$DISPLAY" "$XDG_CURRENT_DESKTOP" "$DBUS_SESSION_BUS_ADDRESS"
  while :; do sleep 1; done
fi
