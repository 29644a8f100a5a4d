# Desktop hosts for the tests and by-hand checks, each on its own Xvfb and its own session bus.
# Sourced: `quorvel_host_start NAME` exports DISPLAY, DBUS_SESSION_BUS_ADDRESS and
# XDG_CONFIG_HOME for that desktop; `quorvel_host_stop` ends, by PID, everything it started.
#
#   xfce     xfwm4 with xfce4-panel (tasklist and status tray: a StatusNotifierItem host)
#   xfwm4    xfwm4 alone, its panel not yet started (start it with quorvel_host_xfce_panel)
#   lxqt     openbox with lxqt-panel (task bar and status notifier)
#   mate     marco with mate-panel (its notification area: a StatusNotifierItem host)
#   openbox  openbox alone: no panel, no tray (start trayer later with quorvel_host_trayer, or
#            lxqt-panel with quorvel_host_lxqt_panel)
#   icewm    icewm with its task bar and XEmbed tray
#   kwin     kwin_x11 alone (KDE Plasma's window manager on X11), compositing off
#   kde      KDE Plasma on X11: kwin_x11, kded (the StatusNotifierWatcher: kded5 for Plasma 5,
#            kded6 for Plasma 6, named in $quorvel_host_kded_program), plasmashell (its system
#            tray is the host) and xembedsniproxy (the XEmbed tray, which hands what docks in it
#            on to the watcher); end and start one with quorvel_host_end and quorvel_host_kded,
#            quorvel_host_plasmashell
#   marco    marco alone (MATE's window manager)
#   gnome    gnome-shell on X11 with the AppIndicator extension (its StatusNotifierWatcher), on a
#            private system bus; restart it with quorvel_host_gnome_shell
# Run as `hosts.sh NAME` it starts that desktop, prints its environment and keeps it until
# it is ended (Ctrl+C or SIGTERM), for trying a build by hand.

# shellcheck shell=bash
quorvel_host_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
quorvel_host_pids=()
quorvel_host_dir=
quorvel_host_kded_program=

quorvel_host_fail() {
  printf 'hosts.sh: %s\n' "$*" >&2
  quorvel_host_stop
  return 1
}

# Polls `$@` every 0.1 s for up to `tries` tenths of a second.
quorvel_host_poll() {
  local tries=$1 i
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Starts `$@` in the background, logging to the host folder, and records its PID.
quorvel_host_spawn() {
  local log
  log=$quorvel_host_dir/$(basename "$1").log
  "$@" >>"$log" 2>&1 &
  quorvel_host_pids+=($!)
}

quorvel_host_alive() { kill -0 "${quorvel_host_pids[-1]}" 2>/dev/null; }

# Starts a program of the desktop (`$@`) and polls `ready` for up to `tries` tenths of a second,
# until it serves. One that ends before it serves is started once more, since a program can lose
# a display or a bus it has only just reached; the one that ended is reaped and forgotten, so no
# stop signals its PID. Fails, naming the program, when the second one ends too or none serves in
# time.
quorvel_host_serve() {
  local tries=$1 ready=$2 attempt pid i
  shift 2
  for attempt in 1 2; do
    quorvel_host_spawn "$@"
    pid=${quorvel_host_pids[-1]}
    for ((i = 0; i < tries; i++)); do
      "$ready" 2>/dev/null && return 0
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    "$ready" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null &&
      { quorvel_host_fail "$1 did not start: $ready still false after $((tries / 10)) s"; return 1; }
    wait "$pid" 2>/dev/null || true
    unset "quorvel_host_pids[-1]"
    printf 'hosts.sh: %s ended at once (%s)\n' "$1" \
      "$(tail -1 "$quorvel_host_dir/$(basename "$1").log" 2>/dev/null)" >&2
  done
  quorvel_host_fail "$1 did not start: it ended at once, twice"
}

quorvel_host_has_wm() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
quorvel_host_has_xembed_tray() { python3 "$quorvel_host_here/has_xembed_tray.py"; }
quorvel_host_has_name() {
  gdbus call --session --timeout 5 --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}
quorvel_host_has_watcher() { quorvel_host_has_name org.kde.StatusNotifierWatcher; }
quorvel_host_has_wm_and_tray() { quorvel_host_has_wm && quorvel_host_has_xembed_tray; }

# Starts `$@` with its descriptor 3 on a pipe and reads the one line it says there once it serves
# (a display number, a bus address) into the variable named. One that ends without a word is
# started once more; fails, naming it, when that one says nothing either.
quorvel_host_told() {
  local var=$1 fifo=$quorvel_host_dir/fd attempt line pid
  shift
  for attempt in 1 2; do
    rm -f "$fifo" && mkfifo "$fifo"
    "$@" 3>"$fifo" >>"$quorvel_host_dir/$(basename "$1").log" 2>&1 &
    pid=$!
    quorvel_host_pids+=("$pid")
    if read -r -t 20 line <"$fifo" && [ -n "$line" ]; then
      rm -f "$fifo"
      printf -v "$var" '%s' "$line"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null && { quorvel_host_fail "$1 did not start (no word in 20 s)"; return 1; }
    wait "$pid" 2>/dev/null || true
    unset "quorvel_host_pids[-1]"
    printf 'hosts.sh: %s ended at once (%s)\n' "$1" "$(tail -1 "$quorvel_host_dir/$(basename "$1").log")" >&2
  done
  quorvel_host_fail "$1 did not start: it ended at once, twice"
}

# A display of its own (Xvfb -displayfd) and a session bus of its own.
quorvel_host_base() {
  quorvel_host_dir=$(mktemp -d /tmp/quorvel-host.XXXXXX)
  local display address
  # -noreset: the server would reset when its last client leaves, under a window manager that is
  # just connecting.
  quorvel_host_told display Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp ||
    return 1
  export DISPLAY=:$display
  # A fresh configuration home, so nobody's own settings change what the desktop does; set
  # before the bus starts, since the bus starts the settings daemons it activates with it.
  export XDG_CONFIG_HOME=$quorvel_host_dir/config
  mkdir -p "$XDG_CONFIG_HOME"
  quorvel_host_told address dbus-daemon --session --nofork --nosyslog --print-address=3 || return 1
  export DBUS_SESSION_BUS_ADDRESS=$address
}

quorvel_host_wm() { quorvel_host_serve 300 quorvel_host_has_wm "$@"; }

quorvel_host_xfce_config() {
  local dir=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
  mkdir -p "$dir"
  cat >"$dir/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=640;y=1010"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist"/>
    <property name="plugin-2" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
XML
}

quorvel_host_lxqt_config() {
  mkdir -p "$XDG_CONFIG_HOME/lxqt"
  cat >"$XDG_CONFIG_HOME/lxqt/panel.conf" <<'INI'
[General]
__userfile__=true

[panel1]
alignment=-1
desktop=0
hidable=false
lineCount=1
lockPanel=true
panelSize=32
plugins=taskbar, statusnotifier, tray
position=Bottom
show-delay=0
width=100
width-percent=true

[taskbar]
type=taskbar

[statusnotifier]
type=statusnotifier

[tray]
type=tray
INI
}

# Starts xfce4-panel on the running xfwm4 and waits for its status tray's watcher.
quorvel_host_xfce_panel() {
  quorvel_host_serve 400 quorvel_host_has_watcher xfce4-panel --sm-client-disable
}

# Starts lxqt-panel on the running openbox and waits for its status notifier's watcher.
quorvel_host_lxqt_panel() {
  quorvel_host_lxqt_config
  quorvel_host_serve 400 quorvel_host_has_watcher lxqt-panel
}

# Starts trayer, an XEmbed tray, on the running host (openbox) and waits for it.
quorvel_host_trayer() {
  quorvel_host_serve 300 quorvel_host_has_xembed_tray trayer --edge bottom --align right \
    --widthtype request --height 24 --SetDockType true --transparent false
}

# Starts icewm, window manager and XEmbed tray, and waits for its tray (again after an end).
quorvel_host_icewm() {
  ICEWM_PRIVCFG=$quorvel_host_dir quorvel_host_serve 300 quorvel_host_has_wm_and_tray icewm
}

# GNOME Shell: the system bus it will not run without, and the extension that is its D-Bus tray.
# NOTE: gnome-shell 43 exits at start when it cannot connect to a system bus (loginManager.js);
# a private one with nothing on it is enough, and keeps the machine's own services out of reach.
quorvel_host_has_gnome_system_bus() { test -S "$quorvel_host_dir/system_bus_socket"; }
quorvel_host_gnome_system_bus() {
  local dir=$quorvel_host_dir
  cat >"$dir/system.conf" <<XML
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
XML
  quorvel_host_serve 100 quorvel_host_has_gnome_system_bus \
    dbus-daemon --config-file="$dir/system.conf" --nofork --nosyslog || return 1
  quorvel_host_gnome_system=unix:path=$dir/system_bus_socket
  # gnome-shell keeps sockets of its own there; the user's own runtime folder is not ours.
  export XDG_RUNTIME_DIR=$dir/runtime
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  # Read by the shell when it starts, from dconf on this session bus.
  gsettings set org.gnome.shell enabled-extensions "['ubuntu-appindicators@ubuntu.com']" ||
    { quorvel_host_fail "gsettings could not enable the AppIndicator extension"; return 1; }
}

# Starts (or, after quorvel_host_end gnome-shell, starts again) the shell on the running display
# and waits for the extension's StatusNotifierWatcher.
quorvel_host_gnome_shell() {
  # A shell that runs but never offers the watcher is named with it: is its AppIndicator extension
  # installed?
  DBUS_SYSTEM_BUS_ADDRESS=$quorvel_host_gnome_system \
    quorvel_host_serve 600 quorvel_host_has_watcher gnome-shell --x11 --replace
}

# Ends one program of the running desktop (trayer, a panel, the window manager) by its PID, so
# its part of the desktop goes while the rest stays; `quorvel_host_spawn` starts it again.
quorvel_host_end() {
  local name=$1 pid i
  for i in "${!quorvel_host_pids[@]}"; do
    pid=${quorvel_host_pids[$i]}
    if [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = "$name" ]; then
      quorvel_host_kill "$pid"
      unset "quorvel_host_pids[$i]"
      quorvel_host_pids=("${quorvel_host_pids[@]}")
      return 0
    fi
  done
  quorvel_host_fail "no $name of ours is running"
}

# --- KDE Plasma on X11 ---------------------------------------------------------------------
# The Plasma that is installed: Plasma 6 (Debian 13) keeps its StatusNotifierWatcher in kded6,
# Plasma 5 (Debian 12) in kded5. Each kded offers it only in a session it takes for its own
# Plasma's, so the session's version follows the same choice.
quorvel_host_plasma_version() {
  if command -v kded6 >/dev/null; then echo 6; else echo 5; fi
}

# What a Plasma session sets for every program in it.
quorvel_host_kde_env() {
  local version
  version=$(quorvel_host_plasma_version)
  quorvel_host_kded_program=kded$version
  export KDE_FULL_SESSION=true KDE_SESSION_VERSION=$version XDG_CURRENT_DESKTOP=KDE
  # Plasma's caches and its activities' database of this desktop's own, so that desktops side by
  # side share none; the services the bus starts for Plasma get the same.
  export XDG_CACHE_HOME=$quorvel_host_dir/cache XDG_DATA_HOME=$quorvel_host_dir/data
  mkdir -p "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
  gdbus call --session --timeout 5 --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.UpdateActivationEnvironment \
    "{'KDE_FULL_SESSION': 'true', 'KDE_SESSION_VERSION': '$version', 'XDG_CURRENT_DESKTOP': 'KDE',
      'XDG_CACHE_HOME': '$XDG_CACHE_HOME', 'XDG_DATA_HOME': '$XDG_DATA_HOME'}" >/dev/null
}

quorvel_host_plasma_host_pid() {
  local pid
  for pid in "${quorvel_host_pids[@]}"; do
    [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = plasmashell ] && echo "$pid" && return 0
  done
  return 1
}
# Plasma's system tray has registered as the StatusNotifierHost, so it shows the items.
quorvel_host_has_plasma_host() {
  quorvel_host_has_name "org.kde.StatusNotifierHost-$(quorvel_host_plasma_host_pid)"
}

# Starts kded (kded5 or kded6, as installed) and waits for its StatusNotifierWatcher.
quorvel_host_kded() {
  quorvel_host_spawn "$quorvel_host_kded_program"
  quorvel_host_poll 300 quorvel_host_has_watcher ||
    { quorvel_host_fail "$quorvel_host_kded_program gave no StatusNotifierWatcher"; return 1; }
}

# Starts plasmashell (the panel, with its system tray) and waits for its tray's host.
quorvel_host_plasmashell() {
  # Qt Quick draws in software, as OpenGL on Xvfb is Mesa's rasteriser on the processor, which
  # costs more than a real card; QUORVEL_HOST_KDE_GL=1 draws with it all the same (the bench).
  local backend=software
  [ -n "${QUORVEL_HOST_KDE_GL:-}" ] && backend=
  QT_QUICK_BACKEND=$backend quorvel_host_spawn plasmashell --no-respawn
  quorvel_host_poll 600 quorvel_host_has_plasma_host ||
    { quorvel_host_fail "plasmashell gave no StatusNotifierHost"; return 1; }
}

# The programs the session bus started on demand for Plasma (kglobalaccel5, kactivitymanagerd
# ...), recorded so that quorvel_host_stop ends them by their PID as well.
quorvel_host_record_bus_services() {
  local name pid known
  for name in $(gdbus call --session --timeout 5 --dest org.freedesktop.DBus \
    --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.ListNames |
    grep -o "'[^':]*'" | tr -d "'"); do
    pid=$(gdbus call --session --timeout 5 --dest org.freedesktop.DBus \
      --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.GetConnectionUnixProcessID \
      "$name" 2>/dev/null | grep -o '[0-9][0-9]*,' | tr -d ,) || continue
    [ -n "$pid" ] || continue
    for known in "${quorvel_host_pids[@]}"; do [ "$known" = "$pid" ] && continue 2; done
    quorvel_host_pids+=("$pid")
  done
}

quorvel_host_kde() {
  quorvel_host_kde_session=1
  quorvel_host_kde_env
  # KWin frames windows without compositing them, unless told to composite with OpenGL.
  local compose=N
  [ -n "${QUORVEL_HOST_KDE_GL:-}" ] && compose=O2
  KWIN_COMPOSE=$compose quorvel_host_wm kwin_x11 || return 1
  quorvel_host_kded || return 1
  quorvel_host_spawn xembedsniproxy
  quorvel_host_poll 300 quorvel_host_has_xembed_tray ||
    { quorvel_host_fail "xembedsniproxy gave no XEmbed tray"; return 1; }
  quorvel_host_plasmashell || return 1
}
# ---------------------------------------------------------------------------------------------

quorvel_host_start() {
  quorvel_host_base || return 1
  case $1 in
    xfce)
      quorvel_host_xfce_config
      quorvel_host_wm xfwm4 --compositor=off --sm-client-disable || return 1
      quorvel_host_xfce_panel || return 1
      ;;
    xfwm4)
      quorvel_host_xfce_config
      quorvel_host_wm xfwm4 --compositor=off --sm-client-disable || return 1
      ;;
    lxqt)
      quorvel_host_wm openbox --sm-disable || return 1
      quorvel_host_lxqt_panel || return 1
      ;;
    mate)
      quorvel_host_wm marco --no-composite --sm-disable || return 1
      quorvel_host_serve 400 quorvel_host_has_watcher mate-panel --sm-disable || return 1
      ;;
    openbox)
      quorvel_host_wm openbox --sm-disable || return 1
      ;;
    icewm)
      printf 'TaskBarShowTray=1\nTaskBarShowClock=0\nShowTaskBar=1\n' >"$quorvel_host_dir/preferences"
      quorvel_host_icewm || return 1
      ;;
    kwin)
      # No OpenGL on Xvfb: KWin frames windows without compositing them.
      KWIN_COMPOSE=N quorvel_host_wm kwin_x11 || return 1
      ;;
    marco)
      quorvel_host_wm marco --no-composite --sm-disable || return 1
      ;;
    held_map)
      quorvel_host_wm "$QUORVEL_HELD_MAP_WM" || return 1
      ;;
    kde)
      quorvel_host_kde || return 1
      ;;
    gnome)
      quorvel_host_gnome_system_bus || return 1
      quorvel_host_gnome_shell || return 1
      ;;
    *)
      quorvel_host_fail "no desktop called '$1'"
      return 1
      ;;
  esac
}

# Ends one PID: a polite SIGTERM first, SIGKILL when it is still there after 3 s.
quorvel_host_kill() {
  local pid=$1 i
  kill "$pid" 2>/dev/null || return 0
  for ((i = 0; i < 30; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

quorvel_host_stop() {
  local i
  if [ -n "${quorvel_host_kde_session:-}" ]; then
    quorvel_host_record_bus_services
    quorvel_host_kde_session=
  fi
  for ((i = ${#quorvel_host_pids[@]} - 1; i >= 0; i--)); do
    quorvel_host_kill "${quorvel_host_pids[$i]}"
  done
  quorvel_host_pids=()
  # The gnome host's runtime folder goes with it.
  [ -n "$quorvel_host_dir" ] && [ "${XDG_RUNTIME_DIR-}" = "$quorvel_host_dir/runtime" ] &&
    unset XDG_RUNTIME_DIR
  [ -n "$quorvel_host_dir" ] && rm -rf "$quorvel_host_dir"
  quorvel_host_dir=
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  quorvel_host_start "${1:-xfce}" || exit 1
  trap 'quorvel_host_stop; exit 0' INT TERM
  printf 'export DISPLAY=%q DBUS_SESSION_BUS_ADDRESS=%q XDG_CONFIG_HOME=%q\n' \
    "$DISPLAY" "$DBUS_SESSION_BUS_ADDRESS" "$XDG_CONFIG_HOME"
  [ "${1:-}" = openbox ] && [ "${2:-}" = trayer ] && { sleep "${3:-5}"; quorvel_host_trayer; }
  while :; do sleep 1; done
fi
