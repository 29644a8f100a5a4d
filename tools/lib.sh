# Shared by tools/run, tools/test and tools/bench: package installs, the X display, Wine.
# Sourced, not run.

quorvel_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

quorvel_log() { printf 'quorvel: %s\n' "$*" >&2; }

quorvel_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages that are missing, with one apt-get update first.
# Packages named "NAME:i386" need the i386 architecture, which is added when missing.
quorvel_install_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  quorvel_log "installing: ${missing[*]}"
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    quorvel_as_root dpkg --add-architecture i386
  fi
  # Another install running beside this one (a second checkout's tools/test) is waited for.
  quorvel_as_root apt-get -o DPkg::Lock::Timeout=900 update -q
  quorvel_as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
}

# What the Linux build needs to compile and to draw: the labels ask for Arial, then for the fonts
# made to its metrics, Liberation 2 (the .deb's dependency): fonts-liberation2 on Debian 12, where
# fonts-liberation is the older 1.07, and fonts-liberation from Debian 13 on, where
# fonts-liberation2 is an empty transitional package. The icons above 32 px are rendered from
# their drawing (librsvg2-bin). The tray icon speaks StatusNotifierItem through sd-bus
# (libsystemd-dev); the X-Resource extension tells it which process owns the XEmbed tray
# (libxcb-res0-dev). A Wayland session's outputs are asked for their scale before Qt starts
# (libwayland-dev).
quorvel_liberation_fonts=fonts-liberation
[ "$(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}")" = 12 ] &&
  quorvel_liberation_fonts=fonts-liberation2
quorvel_linux_packages=(cmake ninja-build g++ pkg-config python3 qt6-base-dev libgl-dev libxcb1-dev
  "$quorvel_liberation_fonts" librsvg2-bin libsystemd-dev libxcb-res0-dev libwayland-dev)
# On a Wayland session a copy reaches the compositor's clipboard through its data control:
# wayland-scanner, and the protocol's description, which Debian ships in the Rust crate of
# Wayland's protocols (named for its 0.29 series on Debian 13).
quorvel_linux_packages+=(libwayland-bin)
if [ "$(. /etc/os-release && echo "${VERSION_ID:-}")" = 12 ]; then
  quorvel_linux_packages+=(librust-wayland-protocols-dev)
else
  quorvel_linux_packages+=(librust-wayland-protocols-0.29-dev)
fi
# The cross build of Quorvel.exe, its zip and its installer (tools/package makes them).
quorvel_win32_build_packages=(g++-mingw-w64-i686-posix nsis)
# Making the .deb (CPack computes its Depends with dpkg-shlibdeps and file) and checking it.
quorvel_package_check_packages=(dpkg-dev file lintian desktop-file-utils appstream man-db fontconfig)
# What the tests and benchmarks need beyond those: the test hosts.
# googletest holds the sources the Windows tests build GoogleTest from (cmake/googletest.cmake).
quorvel_test_packages=(libgtest-dev libgmock-dev googletest libbenchmark-dev xvfb xauth icewm xdotool
  xclip x11-utils imagemagick icoutils locales wine wine32:i386 procps strace dbus-x11)
# The accessible window, read as a screen reader does.
quorvel_test_packages+=(at-spi2-core python3-pyatspi dbus-daemon)
# The font test draws the labels with only Arial's metric-compatible fonts, and with only DejaVu.
quorvel_test_packages+=(fonts-dejavu-core)
# xrdb, which sets Xft.dpi for the scaled-screen tests.
quorvel_test_packages+=(x11-xserver-utils)
# The desktops the end-to-end tests start (tests/desktops/hosts.sh), each with a session bus.
quorvel_test_packages+=(dbus-daemon libglib2.0-bin xfwm4 xfce4-panel xfconf openbox trayer lxqt-panel)
# MATE: marco (which needs the settings daemon's schemas) and mate-panel.
quorvel_test_packages+=(marco mate-settings-daemon-common mate-panel)
# KWin, whose placement of a stored place the desktop tests check as well.
quorvel_test_packages+=(kwin-x11 kwin-style-breeze)
# KDE Plasma on X11 for the tray tests: kded (the StatusNotifierWatcher runs in it: kded5 for
# Plasma 5.27 on Debian 12, kded6 for Plasma 6 from Debian 13 on), plasmashell with its system
# tray (plasma-desktop, plasma-workspace) and xembedsniproxy (in plasma-workspace).
quorvel_kded=kded6
[ "$(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}")" = 12 ] && quorvel_kded=kded5
quorvel_test_packages+=("$quorvel_kded" plasma-desktop plasma-workspace)
# GNOME Shell on X11 with its AppIndicator extension, the D-Bus tray most Ubuntu users have.
quorvel_test_packages+=(gnome-shell gnome-shell-extension-appindicator)
# Native Wayland: Qt's Wayland plugin, a headless weston to run it on, and a private session bus.
quorvel_test_packages+=(qt6-wayland weston dbus-daemon)
# Wayland sessions with Xwayland (tests/wayland/compositors.sh): sway, KWin's Wayland session,
# Xwayland for all three (weston's included), grim for sway's screenshots.
quorvel_test_packages+=(sway kwin-wayland xwayland grim)
# Another Wayland program's view of the clipboard, and one that put text there before.
quorvel_test_packages+=(wl-clipboard)
# Qt's platform window for the Wayland tests: a compositor's minimise that Qt is not told of.
quorvel_test_packages+=(qt6-base-private-dev)
# The fuzz targets (tools/fuzz, the fuzz preset): clang with libFuzzer and the sanitizers (its
# runtime by the name Debian 12 and 13 both give it), and a private dbus-daemon for the tray
# item's, which is built from the Linux build's packages as well.
quorvel_fuzz_packages=(clang libclang-rt-dev dbus-daemon)
quorvel_test_packages+=("${quorvel_fuzz_packages[@]}")
# A session manager's side of the X session protocol, for the log-off test.
quorvel_test_packages+=(libsm-dev libice-dev)
# Everything tools/test builds and runs.
quorvel_all_packages=("${quorvel_linux_packages[@]}" "${quorvel_win32_build_packages[@]}"
  "${quorvel_package_check_packages[@]}" "${quorvel_test_packages[@]}")

quorvel_pids=()
quorvel_temp_paths=()
quorvel_cleanup() {
  local pid
  for pid in "${quorvel_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ ${#quorvel_temp_paths[@]} -gt 0 ]; then rm -rf "${quorvel_temp_paths[@]}"; fi
  if [ -n "${WINEPREFIX:-}" ] && [ -n "${quorvel_own_wineprefix:-}" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
}

# Ends a host that failed to start (when it has not ended by itself), reaps it and takes its PID
# off the list, so the cleanup never signals a number the system may have given to another
# process since.
quorvel_forget_pid() {
  local pid=$1 i
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  for i in "${!quorvel_pids[@]}"; do
    [ "${quorvel_pids[$i]}" = "$pid" ] && unset "quorvel_pids[$i]"
  done
  quorvel_pids=("${quorvel_pids[@]}")
}

# Starts a private Xvfb and exports its display as DISPLAY, or as the variable named; the server
# ends with the run (quorvel_cleanup). One that ends before it gives its number is started once
# more.
quorvel_start_xvfb() {
  local var=${1:-DISPLAY} fifo display= attempt
  command -v Xvfb >/dev/null || { quorvel_log "Xvfb is not installed: cannot start a display"; return 1; }
  for attempt in 1 2; do
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    # -noreset: by default the server resets when its last client leaves, and a window manager
    # that connects at that moment finds no display (icewm 3.7 then ends at once).
    Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    quorvel_pids+=($!)
    # Xvfb writes its display number once it accepts clients; one that fails writes nothing.
    read -r display <"$fifo" || true
    rm -f "$fifo"
    if [[ $display =~ ^[0-9]+$ ]]; then
      export "$var=:$display"
      return 0
    fi
    quorvel_forget_pid "${quorvel_pids[-1]}"
    [ "$attempt" = 1 ] && quorvel_log "Xvfb ended before it gave a display number; starting it again"
  done
  quorvel_log "Xvfb did not start, twice (no display number from Xvfb -displayfd)"
  return 1
}

# A fresh home for icewm in $quorvel_icewm_home, so the user's own preferences never change what
# the tests see: its tray and task bar shown, no clock.
quorvel_make_icewm_home() {
  quorvel_icewm_home=$(mktemp -d)
  quorvel_temp_paths+=("$quorvel_icewm_home")
  printf 'TaskBarShowTray=1\nTaskBarShowClock=0\nShowTaskBar=1\n' >"$quorvel_icewm_home/preferences"
}

# Starts a private Xvfb with icewm (window manager and notification area) and exports DISPLAY.
# With a variable name as argument, exports that variable instead (a second display for Wine).
# Says which of the two did not start, and fails, when one does not.
quorvel_start_display() {
  local var=${1:-DISPLAY}
  local tool
  for tool in Xvfb icewm xprop; do
    command -v "$tool" >/dev/null ||
      { quorvel_log "$tool is not installed: cannot start a display"; return 1; }
  done
  quorvel_start_xvfb "$var" || return 1
  local display=${!var}
  quorvel_make_icewm_home
  quorvel_start_icewm "$var" "$display" || return 1
}

# Starts icewm on the display given and waits until it manages windows. One that ends before it
# does is started once more: a window manager can lose a display it has only just reached.
quorvel_start_icewm() {
  local var=$1 display=$2 log=$quorvel_icewm_home/icewm.log attempt icewm i
  for attempt in 1 2; do
    DISPLAY=$display ICEWM_PRIVCFG=$quorvel_icewm_home icewm >"$log" 2>&1 &
    icewm=$!
    quorvel_pids+=($icewm)
    # Bounded, and generous: a loaded machine (a whole test run starting displays at once) can
    # take many seconds to bring a window manager up.
    for i in $(seq 300); do
      if DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null |
        grep -q 'window id'; then
        quorvel_log "$var=$display with icewm"
        return 0
      fi
      kill -0 "$icewm" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$icewm" 2>/dev/null; then
      quorvel_log "icewm did not start on Xvfb $display (no window manager after 30 s)"
      return 1
    fi
    quorvel_forget_pid "$icewm"
    quorvel_log "icewm ended at once on Xvfb $display ($(tail -1 "$log"))"
  done
  quorvel_log "icewm did not start on Xvfb $display: it ended at once, twice"
  return 1
}

# Makes a private 32-bit Wine prefix for this run.
quorvel_start_wine() {
  export WINEPREFIX WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  WINEPREFIX=$(mktemp -d /tmp/quorvel-wine.XXXXXX)
  quorvel_own_wineprefix=1
  local log
  log=$(mktemp)
  quorvel_temp_paths+=("$log")
  if ! wineboot -i >"$log" 2>&1 || ! wineserver -w >>"$log" 2>&1 ||
    [ ! -f "$WINEPREFIX/system.reg" ]; then
    quorvel_log "wineboot could not make the Wine prefix $WINEPREFIX:"
    sed 's/^/  /' "$log" >&2
    return 1
  fi
  quorvel_log "wine prefix $WINEPREFIX"
}
