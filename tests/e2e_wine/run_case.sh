#!/usr/bin/env bash
# One end-to-end case: Quorvel.exe started once under Wine with its own registry state, looked at
# from outside by the probe (and by xdotool for a real click), its stored settings read back.
# Usage: run_case.sh QUORVEL_EXE PROBE_EXE CASE
set -euo pipefail
source "$(dirname "$0")/../../tools/lib.sh"
if [ -n "${QUORVEL_WINE_DISPLAY:-}" ]; then export DISPLAY=$QUORVEL_WINE_DISPLAY; fi
export WINEDEBUG=${WINEDEBUG:--all}
exe=$1 probe=$2 case=$3
key='HKCU\Software\Quorvel'

pid=
trash=()  # prefixes of a case's own, each ended and removed at the end
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  local prefix server
  for prefix in "${trash[@]}"; do
    [ -f "$prefix/system.reg" ] && { WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; }
    rm -rf "$prefix" "$prefix.trace"
  done
  for server in "${servers[@]}"; do kill "$server" 2>/dev/null || true; done
  quorvel_cleanup
  rm -f "$debug_log"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  # Whether the program still ran, or how it ended, tells the probe's failures from the program's.
  if [ -n "$pid" ]; then
    local code=0
    if kill -0 "$pid" 2>/dev/null; then
      echo "Quorvel.exe still runs"
    else
      wait "$pid" || code=$?
      pid=
      echo "Quorvel.exe has ended, status $code"
    fi
  fi
  exit 1
}
seed() { wine reg add "$key\\$1" /v "$2" /t "${4:-REG_SZ}" /d "$3" /f >/dev/null 2>&1 || fail "seeding $1 $2"; }
# The text stored under WindowPos or Options, or nothing when absent.
stored() {
  wine reg query "$key\\$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v name="$2" 'tolower($1) == tolower(name) && $2 == "REG_SZ" { print $3 }'
}
expect_stored() {
  local got
  got=$(stored "$1" "$2")
  echo "$1 $2: '$got'"
  [ "$got" = "$3" ] || fail "$1 $2 is '$got', expected '$3'"
}
probe() { timeout 60 wine "$probe" "$@"; }
# What the program says on the debug output, one line each, as Wine's seh channel shows it.
debug_log=$(mktemp)
start() {
  WINEDEBUG=warn+seh wine "$exe" >/dev/null 2>"$debug_log" &
  pid=$!
}
debug_lines() { sed -n 's/^.*:OutputDebugStringA "\(quorvel: .*\)\\n"$/\1/p' "$debug_log"; }
# Waits, bounded, for the program to end by itself after the shutdown sequence; its exit status
# is then in $status.
status=
ended() {
  local i
  for i in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      status=0
      wait "$pid" || status=$?
      pid=
      return 0
    fi
    sleep 0.1
  done
  fail "Quorvel.exe still running after its shutdown"
}
# An end with every setting saved: status 0 and nothing on the debug output.
ended_clean() {
  ended
  [ "$status" = 0 ] || fail "exit status $status"
  [ -z "$(debug_lines)" ] || { debug_lines; fail "lines on the debug output"; }
}

# A prefix of the case's own in $prefix, made from the tests' one and removed at the end: linked,
# not copied, except what a running Wine rewrites in place (the registry files are replaced
# whole; the user's own folder is copied).
own_prefix() {
  prefix=$(mktemp -d /tmp/quorvel-e2e-prefix.XXXXXX)
  trash+=("$prefix")
  cp -al "$WINEPREFIX/." "$prefix/"
  rm -rf "$prefix"/*.reg "$prefix/drive_c/users"
  cp -a "$WINEPREFIX"/*.reg "$prefix/"
  cp -a "$WINEPREFIX/drive_c/users" "$prefix/drive_c/users"
}

# An Xvfb of the case's own with icewm, in $DISPLAY, both ended at the end; $icewm is its pid.
own_display() {
  quorvel_start_xvfb || fail "Xvfb did not start"
  quorvel_make_icewm_home
  icewm_home=$quorvel_icewm_home
  start_icewm
}
# Starts icewm on $DISPLAY (with --replace, when given it) and waits until it manages windows:
# the one it replaces has ended, and the root names a check window that exists. One that ends
# before it manages any is started once more (it can lose a display it has only just reached).
start_icewm() {
  local old=${icewm:-} i check attempt log=$icewm_home/icewm.log
  for attempt in 1 2; do
    ICEWM_PRIVCFG=$icewm_home icewm "$@" >"$log" 2>&1 &
    icewm=$!
    servers+=("$icewm")
    for i in $(seq 300); do
      if [ -z "$old" ] || ! kill -0 "$old" 2>/dev/null; then
        check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ { print $NF }')
        [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME >/dev/null 2>&1 && return 0
      fi
      kill -0 "$icewm" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$icewm" 2>/dev/null && fail "icewm did not start on $DISPLAY (no window manager after 30 s)"
    wait "$icewm" 2>/dev/null || true
    unset "servers[-1]"
    echo "icewm ended at once on $DISPLAY ($(tail -1 "$log"))"
  done
  fail "icewm did not start on $DISPLAY: it ended at once, twice"
}
servers=()

# Right-presses the middle of the hours1 label where the X server shows it (1440..2055 twips
# across, 120..375 down, at 96 dpi) and says whether the popup menu opened; closes it again.
menu_on_right_press() {
  local window X Y WIDTH HEIGHT SCREEN WINDOW
  window=$(viewable_x_window) || fail "the window is not viewable on the X server"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + 117)) $((Y + 16)) sleep 0.2 click 3
  probe menu-open || return 1
  xdotool key Escape
  sleep 0.3
}

# Starts Quorvel.exe again while one runs; sets status, ms and the files again_err (its stderr)
# and again_reg (its registry calls and debug output, traced by Wine).
again() {
  again_err=$(mktemp) again_reg=$(mktemp)
  local t0 t1
  t0=$(date +%s%N)
  status=0
  WINEDEBUG=trace+reg,warn+seh wine "$exe" >/dev/null 2>"$again_reg" || status=$?
  t1=$(date +%s%N)
  ms=$(((t1 - t0) / 1000000))
  # Wine's trace and the program's own lines share stderr: the program's start with "quorvel:".
  grep -a '^quorvel:' "$again_reg" | tr -d '\r' >"$again_err" || true
  echo "second start: status $status in $ms ms; stderr: $(cat "$again_err")"
}
touched_no_setting() {
  ! grep -aF 'Software\\Quorvel' "$again_reg" || fail "the second start opened the settings"
}
# The shown main window on the X server, by its caption.
x_window() { xdotool search --onlyvisible --name '^Quorvel$' 2>/dev/null | head -1; }
# The same, waited for (bounded): shown to Wine is not yet viewable on the X server while the
# window manager is still framing it.
viewable_x_window() {
  local i window
  for i in $(seq 50); do
    window=$(x_window) || true
    [ -n "$window" ] && { echo "$window"; return 0; }
    sleep 0.1
  done
  return 1
}
source "$(dirname "$0")/../e2e_linux/common.sh"

wine reg delete "$key" /f >/dev/null 2>&1 || true

case $case in
  first_run_exit)
    # Shown at the designed place with the running time; Exit keeps "no", then its place.
    start
    out=$(probe shown readout not-topmost tray place designed designed print-place command quit gone) ||
      { echo "$out"; fail "probe"; }
    echo "$out"
    ended_clean
    read -r top left < <(echo "$out" | tr -d '\r' | awk '$1 == "place" { print $2, $3 }')
    expect_stored WindowPos Mini no
    expect_stored WindowPos Top "$top"
    expect_stored WindowPos Left "$left"
    ;;
  hidden_exit)
    # Minimised to the tray and then closed: only "Mini" changes; the earlier place stays.
    seed WindowPos Top 1500
    seed WindowPos Left 3000
    start
    probe shown place 1500 3000 minimise tray close gone || fail "probe"
    ended
    expect_stored WindowPos Mini yes
    expect_stored WindowPos Top 1500
    expect_stored WindowPos Left 3000
    ;;
  starts_hidden)
    seed WindowPos Mini yes
    start
    probe starts-hidden readout command quit gone || fail "probe"
    ended
    expect_stored WindowPos Mini yes
    ;;
  starts_topmost)
    # Topmost with the check mark: choosing Always On Top then turns it off and stores "no".
    seed Options top yes
    start
    probe shown topmost command alwaystop || fail "probe"
    sleep 0.5
    probe not-topmost close gone || fail "probe"
    ended
    expect_stored Options top no
    ;;
  top_45000_left_number)
    seed WindowPos Top 45000
    seed WindowPos Left 1234
    start
    probe shown place designed 1234 close gone || fail "probe"
    ended
    ;;
  left_not_a_number)
    seed WindowPos Top 2000
    seed WindowPos Left "12ab"
    start
    probe shown readout place 2000 designed close gone || fail "probe"
    ended
    ;;
  wrong_type_reads_absent)
    # REG_DWORD values are not texts: each reads as absent, so the first-run start follows.
    seed WindowPos Mini 1 REG_DWORD
    seed WindowPos Top 3000 REG_DWORD
    seed Options top 1 REG_DWORD
    start
    probe shown not-topmost place designed designed close gone || fail "probe"
    ended
    expect_stored WindowPos Mini no
    ;;
  real_right_click_on_a_label)
    # A real pointer press through the X server opens the menu; the window has no taskbar entry.
    start
    probe shown || fail "probe"
    # The window manager learns of the state a moment after the window is mapped.
    xid= skip=
    for i in $(seq 50); do
      xid=$(xdotool search --onlyvisible --name '^Quorvel$' 2>/dev/null | head -1) || true
      if [ -n "$xid" ] && xprop -id "$xid" _NET_WM_STATE 2>/dev/null | grep -q SKIP_TASKBAR; then
        skip=yes
        break
      fi
      sleep 0.1
    done
    [ -n "$xid" ] || fail "the window on the X server"
    [ -n "$skip" ] || fail "no taskbar entry"
    menu_on_right_press || fail "no menu on a right-press"
    probe close gone || fail "probe"
    ended
    ;;
  second_start_hidden)
    # The hidden copy shows its window where it stood; the second start reads and writes nothing.
    seed WindowPos Mini yes
    seed WindowPos Top 3000
    seed WindowPos Left 6000
    start
    probe starts-hidden || fail "probe"
    again
    [ "$status" -eq 0 ] || fail "the second start ended with $status"
    [ ! -s "$again_err" ] || fail "the second start wrote to stderr"
    touched_no_setting
    probe shown place 3000 6000 tray one-copy || fail "probe"
    expect_stored WindowPos Mini yes
    probe close gone || fail "probe"
    ended
    expect_stored WindowPos Mini no
    ;;
  second_start_covered)
    start
    probe shown || fail "probe"
    wait_for bash -c '[ -n "$(xdotool search --onlyvisible --name "^Quorvel\$" 2>/dev/null)" ]' ||
      fail "the window on the X server"
    w=$(x_window)
    eval "$(xdotool getwindowgeometry --shell "$w")"
    xmessage -geometry "400x120+$((X - 30))+$((Y - 30))" "over Quorvel" >/dev/null 2>&1 &
    cover_pid=$!
    trap 'kill $cover_pid 2>/dev/null || true; cleanup' EXIT
    wait_for bash -c '[ -n "$(xdotool search --onlyvisible --name "^xmessage\$" 2>/dev/null)" ]' ||
      fail "the covering window did not appear"
    c=$(xdotool search --onlyvisible --name '^xmessage$' | head -1)
    wait_for above "$c" "$w" || fail "the covering window is not above Quorvel"
    again
    [ "$status" -eq 0 ] || fail "the second start ended with $status"
    wait_for above "$w" "$c" ||
      fail "Quorvel stays under the covering window: $(xprop -root _NET_CLIENT_LIST_STACKING)"
    probe one-copy close gone || fail "probe"
    ended
    ;;
  second_start_killed)
    # A copy killed with -9 leaves nothing behind: the next start runs, and answers the one after.
    start
    probe shown || fail "probe"
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    start
    probe shown one-copy || fail "probe"
    again
    [ "$status" -eq 0 ] || fail "the start after the new copy ended with $status"
    probe one-copy close gone || fail "probe"
    ended
    ;;
  second_start_stopped)
    # A copy that cannot answer: the second start gives up after 2 s, with one line.
    start
    probe shown || fail "probe"
    kill -STOP "$pid"
    again
    kill -CONT "$pid"
    [ "$status" -eq 1 ] || fail "the second start ended with $status, not 1"
    [ "$(wc -l <"$again_err")" -eq 1 ] &&
      grep -qx 'quorvel: a copy already running in this session did not answer within 2 s' \
        "$again_err" || fail "stderr: $(cat "$again_err")"
    # The same line on the debug output, which Wine traces as OutputDebugStringA.
    grep -aq 'OutputDebugStringA "quorvel: a copy already running in this session' "$again_reg" ||
      fail "nothing on the debug output"
    [ "$ms" -ge 1900 ] && [ "$ms" -le 6000 ] || fail "the second start took $ms ms, not about 2 s"
    again
    [ "$status" -eq 0 ] || fail "once the copy runs again, a start ended with $status"
    probe close gone || fail "probe"
    ended
    ;;
  two_prefixes)
    # Two Wine prefixes are two sessions: a copy in each.
    other=$(mktemp -d /tmp/quorvel-wine-other.XXXXXX)
    trap 'WINEPREFIX=$other wineserver -k 2>/dev/null || true; rm -rf "$other"; cleanup' EXIT
    WINEPREFIX=$other wineboot -i >/dev/null 2>&1 && WINEPREFIX=$other wineserver -w ||
      fail "wineboot could not make a second prefix"
    start
    probe shown one-copy || fail "probe"
    WINEPREFIX=$other wine "$exe" >/dev/null 2>&1 &
    other_pid=$!
    WINEPREFIX=$other probe shown one-copy tray || fail "probe in the second prefix"
    kill -0 "$pid" || fail "the first copy ended"
    WINEPREFIX=$other probe close gone || fail "probe in the second prefix"
    wait "$other_pid" || true
    probe one-copy close gone || fail "probe"
    ended
    ;;
  settings_write_refused)
    # WindowPos may be read but not written: Always On Top is still saved; the shutdown's three
    # writes fail, each one line on the debug output, the old place stays, and the status is 1.
    seed WindowPos Mini no
    seed WindowPos Top 1500
    seed WindowPos Left 3000
    probe read-only WindowPos || fail "probe"
    start
    probe shown place 1500 3000 command alwaystop || fail "probe"
    sleep 0.5
    probe close gone || fail "probe"
    ended
    debug_lines
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    for name in Mini Top Left; do
      [ "$(debug_lines | grep -c "^quorvel: setting WindowPos/$name not saved: .*(error 5)$")" = 1 ] ||
        fail "one debug line for WindowPos/$name"
    done
    [ "$(debug_lines | wc -l)" = 3 ] || fail "three debug lines"
    expect_stored WindowPos Mini no
    expect_stored WindowPos Top 1500
    expect_stored WindowPos Left 3000
    expect_stored Options top yes
    ;;
  tray_icon_clean_at_120_dpi)
    # At 125 % the tray's slot under icewm is as large as Wine's icon window, so nothing clears
    # it once the tray has taken it in: a picture Wine drew before that, blended onto the root
    # window's black, stays a black square around the watch. The program offers the picture again
    # a few times over the first seconds (at 1, 4 and 13 s) so that Wine draws it anew. Between
    # the second offer and the last, the slot's settled picture is taken, then the slot is filled
    # with that black here (Wine's race, made sure); the last offer must bring the picture back.
    # NOTE: the settled picture is the reference, not the tray's background: Wine 8 draws the
    # watch on the tray's own background, while Wine 10's docked icon shows black where the watch
    # is clear, even undisturbed, so there only the watch tells the picture apart from the fill.
    own_prefix
    export WINEPREFIX=$prefix
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null 2>&1 ||
      fail "setting 120 dpi"
    wineserver -w
    own_display
    fill=$(mktemp -d)
    trash+=("$fill")
    cc -O1 -o "$fill/fill_window" "$(dirname "$0")/fill_window.c" -lxcb ||
      fail "building fill_window (gcc, libxcb1-dev)"
    start
    # The icon's window inside icewm's tray: the one child of a YXTrayEmbedder.
    slot=
    for i in $(seq 300); do
      slot=$(xwininfo -root -tree 2>/dev/null |
        awk '/"YXTrayEmbedder"/ { getline; getline; if ($1 ~ /^0x/) print $1; exit }')
      [ -n "$slot" ] && break
      sleep 0.1
    done
    [ -n "$slot" ] || fail "no icon in icewm's tray"
    # Corners: the slot's own is its background; those of the 20 px square the picture is drawn
    # in (centred, and the watch round there) must be that background too; colours: how many
    # the picture has (the watch on its background: more than one).
    corners() {
      import -window "$slot" "$1" 2>/dev/null || return 1
      read -r size background a b c d colours < <(convert "$1" -format \
        '%wx%h %[hex:p{0,0}] %[hex:p{2,2}] %[hex:p{21,2}] %[hex:p{2,21}] %[hex:p{21,21}] %k\n' \
        info: 2>/dev/null)
    }
    sleep 6
    settled=$fill/settled.png
    corners "$settled" || fail "taking the slot's picture"
    settled_pixels=$(identify -format '%#' "$settled")
    echo "tray slot $size before the fill: background $background, the square's corners" \
      "$a $b $c $d, $colours colours"
    [ "$size" = 24x24 ] || fail "the tray slot is $size, not 24x24 at 120 dpi"
    [ "$a $b $c $d" = "$background $background $background $background" ] ||
      fail "the tray icon stands on a square apart from the slot's background at 120 dpi"
    [ "$colours" -gt 1 ] || fail "the tray slot shows no watch, one colour $background"
    "$fill/fill_window" "$slot" || fail "filling the tray slot"
    corners "$fill/filled.png" && [ "$a $colours" = "000000 1" ] ||
      fail "the slot did not take the black fill ($a, $colours colours)"
    back=
    for i in $(seq 40); do
      if corners "$fill/slot.png" &&
        [ "$(identify -format '%#' "$fill/slot.png")" = "$settled_pixels" ]; then
        back=yes
        break
      fi
      sleep 0.5
    done
    echo "tray slot $size after $((i / 2)) s: background $background, the square's corners" \
      "$a $b $c $d, $colours colours"
    [ -n "$back" ] || fail "the tray icon stays black after the fill at 120 dpi"
    probe command quit gone || fail "probe"
    ended
    ;;
  menu_after_window_manager_restart)
    # The window manager restarts under the shown window, replaced by a new one and then killed
    # and started again: each time, once the new one has taken the window over, Wine's idea of
    # where the window stands agrees with the X server again, and a right-press on the window
    # opens the menu.
    own_prefix
    export WINEPREFIX=$prefix
    own_display
    start
    probe shown || fail "probe"
    for restart in replace kill; do
      xid=$(viewable_x_window) || fail "the window is not viewable on the X server"
      frame=$(xwininfo -tree -id "$xid" | awk '/Parent window id/ { print $4 }')
      if [ "$restart" = replace ]; then
        start_icewm --replace
      else
        kill "$icewm"
        wait "$icewm" 2>/dev/null || true
        unset "servers[-1]"
        # The killed window manager's windows go once the X server has closed its connection;
        # until then its check window still answers for it, and its frame still holds the window.
        for i in $(seq 50); do
          xwininfo -id "$frame" >/dev/null 2>&1 || break
          sleep 0.1
        done
        xwininfo -id "$frame" >/dev/null 2>&1 && fail "the killed icewm's frame stays on the X server"
        # NOTE: the new icewm can get the client slot the old one had on the X server, and then
        # makes its frame with the very id the old frame had: with that one gone, any frame is
        # the new window manager's.
        frame=
        start_icewm
      fi
      # Taken over: the window sits in a frame of the new window manager.
      root=$(xwininfo -root | awk '/Window id/ { print $4 }')
      taken=
      for i in $(seq 100); do
        now=$(xwininfo -tree -id "$xid" 2>/dev/null | awk '/Parent window id/ { print $4 }')
        if [ -n "$now" ] && [ "$now" != "$frame" ] && [ "$now" != "$root" ]; then
          taken=yes
          break
        fi
        sleep 0.1
      done
      [ -n "$taken" ] || fail "icewm ($restart) did not take the window over"
      agreed=
      for i in $(seq 50); do
        eval "$(xdotool getwindowgeometry --shell "$xid")"
        wine_client=$(probe print-client | tr -d '\r' | awk '$1 == "client" { print $2 }')
        if [ "$wine_client" = "$X,$Y" ]; then agreed=yes; break; fi
        sleep 0.1
      done
      echo "after icewm restarted ($restart): X server $X,$Y, Wine $wine_client"
      [ -n "$agreed" ] || fail "Wine's idea of the window does not agree with the X server"
      sleep 0.5
      menu_on_right_press || fail "no menu on a right-press after icewm was restarted ($restart)"
    done
    probe close gone || fail "probe"
    ended_clean
    ;;
  session_end_two_prefixes)
    # Two users, each with a copy running in a prefix of their own: ending each session ends its
    # copy at once, the shown one with its place saved and the minimised one with Mini "yes".
    copies=()
    for n in 1 2; do
      own_prefix
      WINEPREFIX=$prefix wine reg delete "$key" /f >/dev/null 2>&1 || true
      WINEPREFIX=$prefix wine "$exe" >/dev/null 2>&1 &
      copies+=("$prefix $!")
    done
    read -r prefix1 pid1 <<<"${copies[0]}"
    read -r prefix2 pid2 <<<"${copies[1]}"
    out=$(WINEPREFIX=$prefix1 probe shown readout print-place) || { echo "$out"; fail "probe 1"; }
    read -r top left < <(echo "$out" | tr -d '\r' | awk '$1 == "place" { print $2, $3 }')
    WINEPREFIX=$prefix2 probe shown minimise tray || fail "probe 2"
    for n in 1 2; do
      read -r prefix copy <<<"${copies[$((n - 1))]}"
      started=$(date +%s%N)
      # NOTE: wineboot waits 5 s for an answer and then asks the user whether to end a program
      # that is not responding; a copy that hangs in the session's end never lets it return.
      WINEPREFIX=$prefix WINEDEBUG=+wineboot timeout 20 wineboot --end-session 2>"$prefix.trace" ||
        fail "wineboot --end-session $n"
      # Answered, and then ended by the session: wineboot ends a process that is still there
      # once all its windows have answered WM_ENDSESSION.
      grep -q 'terminating process' "$prefix.trace" ||
        { cat "$prefix.trace"; fail "copy $n was not left for the session to end"; }
      for i in $(seq 50); do kill -0 "$copy" 2>/dev/null || break; sleep 0.1; done
      kill -0 "$copy" 2>/dev/null && fail "copy $n still running after its session ended"
      wait "$copy" || true
      ms=$((($(date +%s%N) - started) / 1000000))
      echo "copy $n ended with its session in $ms ms"
      [ "$ms" -lt 4000 ] || fail "copy $n took $ms ms to end with its session"
    done
    WINEPREFIX=$prefix1 expect_stored WindowPos Mini no
    WINEPREFIX=$prefix1 expect_stored WindowPos Top "$top"
    WINEPREFIX=$prefix1 expect_stored WindowPos Left "$left"
    WINEPREFIX=$prefix2 expect_stored WindowPos Mini yes
    ;;
  *) fail "unknown case $case" ;;
esac
echo "passed: $case"
