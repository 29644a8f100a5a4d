#!/usr/bin/env bash
# The Windows distribution: the portable zip's contents, and the installer and its uninstaller run
# silently under Wine as a user and an updater would: files, Start-menu entry and its large icon,
# start with Windows kept across an upgrade, an upgrade over a running copy, the Apps & features
# entry, and what the uninstaller removes and keeps.
# Usage: check_windows_dist.sh ZIP INSTALLER QUORVEL_EXE LICENSE README LINGERING_COPY_EXE
set -euo pipefail
zip=$1 installer=$2 exe=$3 license=$4 readme=$5 lingering=$6
if [ -n "${QUORVEL_WINE_DISPLAY:-}" ]; then export DISPLAY=$QUORVEL_WINE_DISPLAY; fi
export WINEDEBUG=${WINEDEBUG:--all}
# No menu entries on the Linux desktop of whoever runs the tests.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v wine >/dev/null || fail "wine is not installed"

echo "-- the portable zip"
# The zip's files are dated from the last commit.
epoch=$(git -C "$(dirname "$license")" log -1 --format=%ct) || fail "no commit to date the zip from"
python3 - "$zip" "$exe" "$license" "$readme" "$epoch" <<'PY' || fail "the zip"
import sys, time, zipfile
path, exe, license, readme, epoch = sys.argv[1:]
z = zipfile.ZipFile(path)
want = time.gmtime(int(epoch) // 2 * 2)[:6]
dates = {i.date_time for i in z.infolist()}
if dates != {want}:
    sys.exit(f"zip dates its files {sorted(dates)}, not {want}, the last commit")
names = sorted(i.filename for i in z.infolist() if not i.is_dir())
want = ["Quorvel/LICENSE.txt", "Quorvel/Quorvel.exe", "Quorvel/README.md"]
if names != want:
    sys.exit(f"zip holds {names}, expected {want}")
for name, source in (("Quorvel/Quorvel.exe", exe), ("Quorvel/LICENSE.txt", license),
                     ("Quorvel/README.md", readme)):
    if z.read(name) != open(source, "rb").read():
        sys.exit(f"{name} differs from {source}")
PY
grep -aq 'requestedExecutionLevel level="asInvoker"' "$installer" ||
  fail "the installer does not ask to run with the user's own rights"

settings='HKCU\Software\Quorvel'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel'
query() { wine reg query "$@" 2>/dev/null | tr -d '\r'; }
has_key() { wine reg query "$1" >/dev/null 2>&1; }
# The data of value $2 under key $1, or nothing.
value() { query "$1" /v "$2" | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }
unix_path() { winepath -u "$(wine cmd /c echo "$1" 2>/dev/null | tr -d '\r')" 2>/dev/null; }

local_appdata=$(unix_path '%LOCALAPPDATA%')
programs=$(unix_path '%APPDATA%')/Microsoft/Windows/Start\ Menu/Programs
dir=$local_appdata/Programs/Quorvel
[ -n "$local_appdata" ] && [ -d "$local_appdata" ] || fail "Wine gives no local application data folder"

# A clean start, with settings as an earlier run of Quorvel leaves them.
wine reg delete "$settings" /f >/dev/null 2>&1 || true
wine reg delete "$run_key" /v Quorvel /f >/dev/null 2>&1 || true
wine reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
rm -rf "$dir" "$programs/Quorvel.lnk"
seed_settings() {
  wine reg add "$settings\\WindowPos" /v Top /t REG_SZ /d 1860 /f >/dev/null 2>&1 ||
    fail "cannot seed the settings"
}

install() {
  timeout 120 wine "$installer" /S "$@" || fail "the installer exited $?"
  for f in Quorvel.exe README.md LICENSE.txt Uninstall.exe Quorvel-large.ico; do
    [ -f "$dir/$f" ] || fail "$f is not in $dir"
  done
  cmp -s "$dir/Quorvel.exe" "$exe" || fail "the installed Quorvel.exe is not the one built"
  [ -f "$programs/Quorvel.lnk" ] || fail "no Start-menu entry"
  [ "$(value "$uninstall_key" DisplayName)" = Quorvel ] || fail "no Apps & features entry"
  [ "$(value "$uninstall_key" DisplayVersion)" = 1.02.0002 ] || fail "wrong version listed"
  ! has_key 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel' ||
    fail "the installer wrote to HKEY_LOCAL_MACHINE"
}

# The large icon the Start-menu entry and the Apps & features entry show: 48 and 256 px.
check_large_icon() {
  local icon=$dir/Quorvel-large.ico sizes
  sizes=$(identify -format '%wx%h\n' "$icon" 2>/dev/null | LC_ALL=C sort -u | tr '\n' ' ')
  [ "$sizes" = "256x256 48x48 " ] || fail "Quorvel-large.ico holds $sizes, not 48 and 256 px"
  [ "$(value "$uninstall_key" DisplayIcon)" = "$(wine winepath -w "$icon" 2>/dev/null | tr -d '\r')" ] ||
    fail "Apps & features shows '$(value "$uninstall_key" DisplayIcon)', not the large icon"
  grep -aq 'Q.u.o.r.v.e.l.-.l.a.r.g.e...i.c.o' "$programs/Quorvel.lnk" ||
    grep -aq 'Quorvel-large.ico' "$programs/Quorvel.lnk" ||
    fail "the Start-menu entry does not show the large icon"
}

# The uninstaller as a script waits for it, running in place with _?=: when it returns, the work
# is done. Only the uninstaller itself is left, which the caller then deletes.
uninstall() {
  local win_dir
  win_dir=$(wine winepath -w "$dir" 2>/dev/null | tr -d '\r')
  timeout 60 wine "$dir/Uninstall.exe" /S "$@" "_?=$win_dir" || fail "the uninstaller exited $?"
  [ "$(ls "$dir")" = Uninstall.exe ] || fail "the uninstaller returned leaving $dir: $(ls "$dir")"
  rm -rf "$dir"
  [ ! -e "$programs/Quorvel.lnk" ] || fail "the uninstaller left the Start-menu entry"
  [ -z "$(value "$run_key" Quorvel)" ] || fail "the uninstaller left the start with Windows"
  ! has_key "$uninstall_key" || fail "the uninstaller left its Apps & features entry"
}

# The process ids of the Quorvel.exe copies running in this Wine prefix.
copies() {
  local proc
  # Wine names a Windows process by its executable's Unix path.
  for proc in /proc/[0-9]*; do
    { tr '\0' '\n' <"$proc/cmdline" | head -1 | grep -qi '[/\\]Quorvel\.exe$' &&
      tr '\0' '\n' <"$proc/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; } 2>/dev/null ||
      continue
    echo "${proc#/proc/}"
  done
}
# Waits until `copies` gives exactly $1 process, and says which when it does not.
expect_copies() {
  local i found
  for i in $(seq 100); do
    found=$(copies)
    [ "$(grep -c . <<<"$found")" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$(grep -c . <<<"$found") copies of Quorvel.exe run, not $1: ${found//$'\n'/ }"
}

# Starts the installed Quorvel.exe and waits for its window.
running=
start_installed() {
  wine "$dir/Quorvel.exe" >/dev/null 2>&1 &
  running=$!
  local i
  for i in $(seq 100); do
    xdotool search --onlyvisible --name '^Quorvel$' >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "the installed Quorvel.exe shows no window"
}
cleanup() {
  [ -z "$running" ] || kill "$running" 2>/dev/null || true
  local pid
  for pid in $(copies); do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
for tool in xdotool identify; do
  command -v $tool >/dev/null || fail "$tool is not installed"
done
[ -n "${WINEPREFIX:-}" ] || fail "WINEPREFIX is not set: the running copies cannot be told apart"

echo "-- install with start with Windows"
seed_settings
install /AUTOSTART
check_large_icon
win_exe=$(wine winepath -w "$dir/Quorvel.exe" 2>/dev/null | tr -d '\r')
[ "$(value "$run_key" Quorvel)" = "\"$win_exe\"" ] ||
  fail "start with Windows is '$(value "$run_key" Quorvel)', expected '\"$win_exe\"'"

echo "-- a silent upgrade over a running copy ends it first, keeps start with Windows, starts it again"
start_installed
expect_copies 1
old=$running
install
# The installer returned with status 0 (install fails otherwise), so the file was replaced.
! kill -0 "$old" 2>/dev/null || fail "the installer returned with the old Quorvel.exe still running"
running=
[ "$(value "$run_key" Quorvel)" = "\"$win_exe\"" ] || fail "the upgrade dropped start with Windows"
expect_copies 1
[ "$(copies)" != "$old" ] || fail "the copy running is the old one"
[ "$(value "$settings\\WindowPos" Mini)" = no ] ||
  fail "the closed copy did not save its settings as Exit does (Mini is '$(value "$settings\\WindowPos" Mini)')"

# Ends every copy running without asking it, for a start from nothing.
end_copies() {
  local pid
  for pid in $(copies); do kill "$pid" 2>/dev/null || true; done
  running=
  expect_copies 0
}
# An upgrade over the copy $running: it ends with status 0 (install fails otherwise), the old
# process is gone and the one copy running is the new one.
upgrade_over_running() {
  local old=$running
  install
  ! kill -0 "$old" 2>/dev/null || fail "$1: the installer returned with the old Quorvel.exe still running"
  running=
  expect_copies 1
  [ "$(copies)" != "$old" ] || fail "$1: the copy running is the old one"
}

echo "-- silent upgrades over copies started by their path 0.5 to 5 s before, still starting up"
for delay in 0.5 1 1.5 2 2.5 3 3.5 4 4.5 5; do
  end_copies
  wine "$win_exe" >/dev/null 2>&1 &
  running=$!
  sleep "$delay"
  upgrade_over_running "a copy started $delay s before"
done

echo "-- a silent upgrade over a copy that takes no message for 3 s asks it once, and waits"
end_copies
start_installed
kill -STOP "$running"
(sleep 3 && kill -CONT "$running") &
upgrade_over_running "a copy stopped for 3 s"

echo "-- /NOAUTOSTART takes start with Windows back"
install /NOAUTOSTART
[ -z "$(value "$run_key" Quorvel)" ] || fail "/NOAUTOSTART kept start with Windows"
expect_copies 1

echo "-- a silent uninstall, waited for, closes the running copy and keeps the settings"
uninstall
expect_copies 0
[ "$(value "$settings\\WindowPos" Top)" != "" ] || fail "a silent uninstall removed the settings"

echo "-- silent uninstall with /REMOVESETTINGS removes them, also those a running copy keeps"
install /AUTOSTART
start_installed
uninstall /REMOVESETTINGS
expect_copies 0
running=
! has_key "$settings" || fail "/REMOVESETTINGS left $settings"
echo "-- an upgrade waits for a copy whose process outlives its window, and gives up on one that stays"
install
# Starts the stand-in from the installed file's place, so the file is in use while it runs.
start_lingering() {
  cp "$lingering" "$dir/Quorvel.exe"
  wine "$dir/Quorvel.exe" "$1" >/dev/null 2>&1 &
  running=$!
  local i
  for i in $(seq 100); do
    xdotool search --onlyvisible --name '^Quorvel lingering$' >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "the stand-in copy shows no window"
}
start_lingering 3000
install
! kill -0 "$running" 2>/dev/null || fail "the installer returned with the stand-in still running"
running=
expect_copies 1
# The stand-in alone this time, so the installer meets only the copy that stays.
for pid in $(copies); do kill "$pid"; done
expect_copies 0
start_lingering 60000
status=0
started=$SECONDS
timeout 120 wine "$installer" /S >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "over a copy that does not end, the installer exited $status, not 2"
[ $((SECONDS - started)) -le 30 ] || fail "the installer waited $((SECONDS - started)) s for a copy that does not end"
kill -0 "$running" 2>/dev/null || fail "the stand-in ended before the installer gave up"
cmp -s "$dir/Quorvel.exe" "$lingering" || fail "the installer replaced a file still in use"
kill "$running"
running=
expect_copies 0
install
uninstall /REMOVESETTINGS
echo "windows distribution ok"
