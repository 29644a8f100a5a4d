#!/usr/bin/env bash
# frmQuorvel through AT-SPI, as a screen reader sees it: a frame named "Quorvel" that holds the
# readout as one label reading the whole line, which follows the running time second by second.
# Starts its own session bus and accessibility bus, and ends them by their PIDs.
# Usage: check_accessible.sh PATH/TO/quorvel   (needs DISPLAY with a window manager)
set -euo pipefail
quorvel=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || fail "$launcher is missing (Debian package at-spi2-core)"
command -v dbus-daemon >/dev/null || fail "dbus-daemon is missing (Debian package dbus-daemon)"
# pyatspi is Debian's, so Debian's Python runs it whatever python3 comes first on PATH.
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>/dev/null || fail "pyatspi is missing (Debian package python3-pyatspi)"
[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"

work=$(mktemp -d)
pids=()
quorvel_pid=
cleanup() {
  local pid child i
  # The program first, while the buses it talks to are still there, so it ends at once.
  if [ -n "$quorvel_pid" ]; then
    kill "$quorvel_pid" 2>/dev/null || true
    for i in $(seq 50); do kill -0 "$quorvel_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$quorvel_pid" 2>/dev/null || true
  fi
  for pid in "${pids[@]}"; do
    # The launcher's own bus and registry go with it.
    for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do kill "$child" 2>/dev/null || true; done
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/address" 4>"$work/pid" ||
  fail "dbus-daemon did not start"
pids+=("$(cat "$work/pid")")
export DBUS_SESSION_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/address")
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "dbus-daemon gave no address"
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=($!)

export XDG_CONFIG_HOME=$work/config QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# An argument it does not know is ignored: the program starts as usual.
"$quorvel" --no-such-option >"$work/quorvel.log" 2>&1 &
quorvel_pid=$!

"$python" - <<'PY' || { cat "$work/quorvel.log" "$work/launcher.log" >&2; fail "the accessible readout"; }
import re, sys, time
import pyatspi

LINE = re.compile(r"^(\d+) Days?, (\d+) Hours?, (\d\d) Minutes?, (\d\d) Seconds?$")

def find_app(deadline):
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "Quorvel":
                return app
        time.sleep(0.2)
    sys.exit("no application named Quorvel on the accessibility bus")

def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)

deadline = time.time() + 20
app = find_app(deadline)
frame = None
while frame is None and time.time() < deadline:
    frames = [c for c in app if c is not None and c.getRole() == pyatspi.ROLE_FRAME]
    frame = next((f for f in frames if f.name == "Quorvel"), None)
    if frame is None:
        time.sleep(0.2)
if frame is None:
    sys.exit("no frame named Quorvel; the application shows " +
             repr([(c.getRoleName(), c.name) for c in app if c is not None]))

def readout():
    labels = [n for n in walk(frame) if n.getRole() == pyatspi.ROLE_LABEL]
    if len(labels) != 1:
        sys.exit("expected one label in the frame, found " + repr([n.name for n in labels]))
    return labels[0].name

def seconds(line):
    m = LINE.match(line)
    if not m:
        sys.exit(f"the readout reads {line!r}")
    d, h, mi, s = (int(g) for g in m.groups())
    return ((d * 24 + h) * 60 + mi) * 60 + s

def uptime():
    return float(open("/proc/uptime").read().split()[0])

def read_in_time():
    """The readout with the running time just before and just after it was read."""
    before = uptime()
    line = readout()
    return before, line, uptime()

def check_in_time(before, line, after):
    # The line is the last tick's, rounded to the nearest second: at most the running time once
    # read, rounded, and at least the running time before it was read, less a tick and a second.
    shown = seconds(line)
    if not int(before) - 2 <= shown <= after + 0.5:
        sys.exit(f"the readout {line!r} is not within /proc/uptime {before:.2f} - 2 s .. {after:.2f} + 0.5 s")
    return shown

# The first tick comes a second after the start.
before, first, after = read_in_time()
while not LINE.match(first) and time.time() < deadline:
    time.sleep(0.2)
    before, first, after = read_in_time()
shown = check_in_time(before, first, after)
# A screen reader learns of each new second from an event, not by asking again.
from gi.repository import GLib
label = next(n for n in walk(frame) if n.getRole() == pyatspi.ROLE_LABEL)
heard = []
def on_name(event):
    if event.source == label:
        heard.append(event.source.name)
pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
# Two of them, heard within 10 s: a loaded machine may deliver a tick's event late.
loop = GLib.MainLoop()
listen_until = time.time() + 10
def heard_enough():
    if len(heard) >= 2 or time.time() > listen_until:
        loop.quit()
        return False
    return True
GLib.timeout_add(100, heard_enough)
loop.run()
pyatspi.Registry.deregisterEventListener(on_name, "object:property-change:accessible-name")
if len(heard) < 2:
    sys.exit(f"{len(heard)} name changes of the readout heard in 10 s: {heard!r}")
before, second, after = read_in_time()
if check_in_time(before, second, after) <= shown:
    sys.exit(f"the readout did not move on: {first!r}, then {second!r}")
print(f"frame 'Quorvel' reads {first!r}, then {second!r}; heard {heard!r}")
PY
echo "accessible readout ok"
