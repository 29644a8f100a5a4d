#!/usr/bin/env bash
# The Windows distribution: the portable zip's contents, and the installer and its uninstaller run
# silently under Wine as a user would: files, Start-menu entry, start with Windows, the Apps &
# features entry, and what the uninstaller removes and keeps.
# Usage: check_windows_dist.sh ZIP INSTALLER QUORVEL_EXE LICENSE README
set -euo pipefail
zip=$1 installer=$2 exe=$3 license=$4 readme=$5
if [ -n "${QUORVEL_WINE_DISPLAY:-}" ]; then export DISPLAY=$QUORVEL_WINE_DISPLAY; fi
export WINEDEBUG=${WINEDEBUG:--all}
# No menu entries on the Linux desktop of whoever runs the tests.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v wine >/dev/null || fail "wine is not installed"

echo "-- the portable zip"
python3 - "$zip" "$exe" "$license" "$readme" <<'PY' || fail "the zip"
import sys, zipfile
path, exe, license, readme = sys.argv[1:]
z = zipfile.ZipFile(path)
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
  for f in Quorvel.exe README.md LICENSE.txt Uninstall.exe; do
    [ -f "$dir/$f" ] || fail "$f is not in $dir"
  done
  cmp -s "$dir/Quorvel.exe" "$exe" || fail "the installed Quorvel.exe is not the one built"
  [ -f "$programs/Quorvel.lnk" ] || fail "no Start-menu entry"
  [ "$(value "$uninstall_key" DisplayName)" = Quorvel ] || fail "no Apps & features entry"
  [ "$(value "$uninstall_key" DisplayVersion)" = 1.02.0002 ] || fail "wrong version listed"
  ! has_key 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel' ||
    fail "the installer wrote to HKEY_LOCAL_MACHINE"
}

# The uninstaller copies itself away and runs from there, so it is waited for by its effect.
uninstall() {
  timeout 60 wine "$dir/Uninstall.exe" /S "$@" || fail "the uninstaller exited $?"
  local i
  for i in $(seq 300); do [ -e "$dir" ] || break; sleep 0.1; done
  [ ! -e "$dir" ] || fail "the uninstaller left $dir: $(ls "$dir")"
  [ ! -e "$programs/Quorvel.lnk" ] || fail "the uninstaller left the Start-menu entry"
  [ -z "$(value "$run_key" Quorvel)" ] || fail "the uninstaller left the start with Windows"
  ! has_key "$uninstall_key" || fail "the uninstaller left its Apps & features entry"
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
# The running copy must have been closed, as its Exit would (it then keeps its settings).
expect_closed() {
  local i
  for i in $(seq 100); do kill -0 "$running" 2>/dev/null || { running=; return 0; }; sleep 0.1; done
  fail "$1 left Quorvel.exe running"
}
trap '[ -z "$running" ] || kill "$running" 2>/dev/null || true' EXIT
command -v xdotool >/dev/null || fail "xdotool is not installed"

echo "-- install with start with Windows"
seed_settings
install /AUTOSTART
win_exe=$(wine winepath -w "$dir/Quorvel.exe" 2>/dev/null | tr -d '\r')
[ "$(value "$run_key" Quorvel)" = "\"$win_exe\"" ] ||
  fail "start with Windows is '$(value "$run_key" Quorvel)', expected '\"$win_exe\"'"

echo "-- reinstall without it, over a running copy"
start_installed
install
expect_closed "the installer"
[ -z "$(value "$run_key" Quorvel)" ] || fail "a reinstall without start with Windows kept it"

echo "-- silent uninstall keeps the settings"
uninstall
[ "$(value "$settings\\WindowPos" Top)" = 1860 ] || fail "a silent uninstall removed the settings"

echo "-- silent uninstall with /REMOVESETTINGS removes them, also those a running copy keeps"
install /AUTOSTART
start_installed
uninstall /REMOVESETTINGS
expect_closed "the uninstaller"
! has_key "$settings" || fail "/REMOVESETTINGS left $settings"
echo "windows distribution ok"
