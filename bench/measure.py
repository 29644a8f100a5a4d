#!/usr/bin/env python3
"""Whole-process measurements of Quorvel beside its peers, on a display that tools/bench starts.

Each subject is started by this script, measured from outside (/proc, callgrind, the X server) and
ended by its own process id. Run through tools/bench, which provides DISPLAY (and WINEPREFIX for
the Windows figures); `bench/measure.py --help` lists the knobs.
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MIB = 1024 * 1024


def log(text):
    print(f"measure: {text}", file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------------------------
# The X server: waiting for a subject's window to be mapped.


class XEventWatch:
    """An X connection that wakes on every window creation and map on the display, so the moment a
    subject's window becomes viewable is seen within the latency of one event, not of a poll."""

    class _Any(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]

    class _Attributes(ctypes.Structure):
        # XWindowAttributes up to map_state; the rest is padding.
        _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                    ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                    ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                    ("root", ctypes.c_ulong), ("c_class", ctypes.c_int),
                    ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                    ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                    ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                    ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                    ("map_state", ctypes.c_int), ("pad", ctypes.c_long * 16)]

    CREATE_NOTIFY = 16
    SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
    STRUCTURE_NOTIFY_MASK = 1 << 17
    IS_VIEWABLE = 2

    def __init__(self):
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x = x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        # NOTE: windows come and go while we look at them; Xlib's default error handler would end
        # this script on the first BadWindow, so errors are ignored (the window is simply gone).
        self._handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self._handler = self._handler_type(lambda d, e: 0)
        x.XSetErrorHandler(self._handler)
        self.display = x.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("measure: cannot open the X display")
        self.root = x.XDefaultRootWindow(self.display)
        self.net_wm_pid = x.XInternAtom(self.display, b"_NET_WM_PID", 0)
        x.XSelectInput(self.display, self.root, self.SUBSTRUCTURE_NOTIFY_MASK)
        x.XSync(self.display, 0)

    def _children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not self.x.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return []
        result = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return result

    def _title(self, window):
        name = ctypes.c_char_p()
        if self.x.XFetchName(self.display, window, ctypes.byref(name)) and name.value is not None:
            text = name.value.decode("utf-8", "replace")
            self.x.XFree(name)
            return text
        return None

    def _pid(self, window):
        """The window's _NET_WM_PID, or None where the program does not set it (conky)."""
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        items, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.display, window, self.net_wm_pid, 0, 1, 0, 0,
                                     ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(items),
                                     ctypes.byref(after), ctypes.byref(data)) != 0:
            return None
        pid = None
        if data.value and items.value == 1 and fmt.value == 32:
            pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
        if data.value:
            self.x.XFree(data)
        return pid

    def _viewable(self, window):
        attributes = self._Attributes()
        if not self.x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
            return False
        return attributes.map_state == self.IS_VIEWABLE

    def _find(self, title, pid, parent=None, depth=3):
        # Top-level windows, and clients inside the window manager's frame and container.
        for window in self._children(self.root if parent is None else parent):
            if self._title(window) == title and self._viewable(window) and \
                    self._pid(window) in (None, pid):
                return window
            if depth > 1:
                found = self._find(title, pid, window, depth - 1)
                if found is not None:
                    return found
        return None

    def _watch_new_windows(self):
        while self.x.XPending(self.display):
            event = self._Any()
            self.x.XNextEvent(self.display, ctypes.byref(event))
            if event.type == self.CREATE_NOTIFY:
                # XCreateWindowEvent: serial, send_event, display, parent, window.
                created = ctypes.cast(ctypes.byref(event), ctypes.POINTER(ctypes.c_ulong))[5]
                self.x.XSelectInput(self.display, created,
                                    self.SUBSTRUCTURE_NOTIFY_MASK | self.STRUCTURE_NOTIFY_MASK)
        self.x.XFlush(self.display)

    def wait_mapped(self, title, pid, timeout):
        """Seconds until a window of that title is viewable, or None on timeout."""
        fd = self.x.XConnectionNumber(self.display)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self._watch_new_windows()
            if self._find(title, pid) is not None:
                return time.monotonic()
            select.select([fd], [], [], 0.05)
        return None

    def drain(self):
        self._watch_new_windows()


# ---------------------------------------------------------------------------------------------
# /proc: wake-ups, CPU time and memory of one process, all of its threads.


def thread_counters(pid):
    """{tid: (name, voluntary switches, ns on CPU)} of every thread of the process."""
    result = {}
    base = f"/proc/{pid}/task"
    for tid in os.listdir(base):
        try:
            with open(f"{base}/{tid}/status") as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
            with open(f"{base}/{tid}/schedstat") as schedstat:
                on_cpu = int(schedstat.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            continue  # the thread ended between listing and reading
        result[int(tid)] = (fields["Name"].strip(), int(fields["voluntary_ctxt_switches"]), on_cpu)
    return result


def memory(pid):
    """Bytes of smaps_rollup: Rss, Pss, Private_Clean + Private_Dirty, and Private_Dirty alone."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            parts = line.split()
            if len(parts) >= 3 and parts[0].endswith(":"):
                fields[parts[0][:-1]] = int(parts[1]) * 1024
    return (fields["Rss"], fields["Pss"], fields["Private_Clean"] + fields["Private_Dirty"],
            fields["Private_Dirty"])


def idle_deltas(before, after):
    """Per-thread (name, voluntary switches, ns) between two samples; threads in both only."""
    return {tid: (after[tid][0], after[tid][1] - before[tid][1], after[tid][2] - before[tid][2])
            for tid in after if tid in before}


# ---------------------------------------------------------------------------------------------
# Subjects and their processes.

# Every process this script starts, and whatever those start in turn (bus services), carries
# this mark in its environment, so that nothing is left behind at the end.
MARK = f"QUORVEL_BENCH_MARK={os.getpid()}-{time.monotonic_ns()}"


def base_environment(work):
    """The environment of every start: no session bus to find (no address, an empty runtime
    folder of our own), unless a subject is given one."""
    env = dict(os.environ)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env["XDG_RUNTIME_DIR"] = runtime
    name, value = MARK.split("=", 1)
    env[name] = value
    return env


def marked_processes():
    """Processes carrying this run's mark, this script and its ancestors left out."""
    ours, pid = set(), os.getpid()
    while pid > 1:
        ours.add(pid)
        try:
            with open(f"/proc/{pid}/status") as status:
                pid = int(next(l for l in status if l.startswith("PPid:")).split()[1])
        except (OSError, StopIteration):
            break
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in ours:
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if MARK.encode() in environ.read().split(b"\0"):
                    with open(f"/proc/{entry}/stat") as stat:
                        if stat.read().rsplit(")", 1)[1].split()[0] != "Z":
                            found.append(int(entry))
        except OSError:
            continue
    return found


def end_marked_processes():
    for pid in marked_processes():
        log(f"ending {pid}, left behind by a start")
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass


class Subject:
    def __init__(self, name, argv, title, private_config=False, seed=None, env=None,
                 one_per_desktop=False):
        self.name, self.argv, self.title, self.private_config = name, argv, title, private_config
        # A second start of such a program on the same display shows the first one and ends.
        self.one_per_desktop = one_per_desktop
        self.seed = seed  # {relative path: text} written into the private config before a start
        self.env = env or {}  # on top of the environment every start gets (no session bus)
        self.runs = []  # one dict of figures per run
        self.startup = {}  # condition: [ms from start to the first mapped window]
        self.threads = {}  # per-thread wake-ups of the last idle window


def end_process(process):
    """SIGTERM, then SIGKILL after 20 s, to one process this script started."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Started:
    """A process this script started, ended by its id and nothing else."""

    def __init__(self, subject, argv, work):
        env = base_environment(work)
        env.update(subject.env)
        env = {key: value for key, value in env.items() if value is not None}
        self.config = None
        if subject.private_config:
            self.config = tempfile.mkdtemp(prefix="config.", dir=work)
            env["XDG_CONFIG_HOME"] = self.config
            for relative, text in (subject.seed or {}).items():
                path = os.path.join(self.config, relative)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as seeded:
                    seeded.write(text)
        self.log = open(os.path.join(work, f"{subject.name}.{time.monotonic_ns()}.log"), "w")
        self.started = time.monotonic()
        self.process = subprocess.Popen(argv, env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        self.pid = self.process.pid

    def stop(self):
        end_process(self.process)
        self.log.close()


def start_all(subjects, work, watch, wrap=(), timeout=60):
    """Starts each subject in turn, each once the previous one's window is up; returns them."""
    started = []
    for subject in subjects:
        watch.drain()
        process = Started(subject, list(wrap) + subject.argv, work)
        mapped = watch.wait_mapped(subject.title, process.pid, timeout)
        if mapped is None:
            for other in started + [process]:
                other.stop()
            raise SystemExit(f"measure: {subject.name}: no window '{subject.title}' within "
                             f"{timeout} s (log in {process.log.name})")
        process.map_seconds = mapped - process.started
        started.append(process)
    return started


def side_by_side(subjects):
    """The subjects in groups that can run at once on the one display: a Quorvel started beside
    another hands its start over to it, so each group holds one Quorvel at most; the peers run
    beside the first."""
    groups = [[]]
    for subject in subjects:
        if subject.one_per_desktop and any(s.one_per_desktop for s in groups[0]):
            groups.append([subject])
        else:
            groups[0].append(subject)
    return groups


def stop_all(started):
    for process in started:
        process.stop()


# ---------------------------------------------------------------------------------------------
# Session buses as desktops run them: a private bus with nothing on it, and a bus with a
# StatusNotifierItem host (xfce4-panel with its notification-area plugin).

PANEL_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""


def dbus_call(address, *args):
    result = subprocess.run(["dbus-send", f"--bus={address}", "--print-reply", *args],
                            capture_output=True, text=True, timeout=10)
    return result.stdout if result.returncode == 0 else ""


class SessionBus:
    """A private dbus-daemon with the session configuration, ended by its id."""

    def __init__(self, work, name, config_home):
        env = base_environment(work)
        env["XDG_CONFIG_HOME"] = config_home  # what services it activates (xfconfd) read
        self.log = open(os.path.join(work, f"{name}.log"), "w")
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
            stdout=subprocess.PIPE, stderr=self.log, stdin=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            raise SystemExit(f"measure: dbus-daemon for {name} did not start "
                             f"(log in {self.log.name})")
        self.env = {"DBUS_SESSION_BUS_ADDRESS": self.address}

    def has_owner(self, name):
        return "boolean true" in dbus_call(self.address, "--dest=org.freedesktop.DBus",
                                           "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus.NameHasOwner", f"string:{name}")

    def stop(self):
        end_process(self.process)
        self.log.close()


class StatusNotifierHost:
    """xfce4-panel with only its notification-area plugin, on a session bus of its own; the
    plugin is the StatusNotifierWatcher and the host that shows the items."""

    WATCHER = "org.kde.StatusNotifierWatcher"

    def __init__(self, work):
        config = os.path.join(work, "panel-config")
        channel = os.path.join(config, "xfce4/xfconf/xfce-perchannel-xml")
        os.makedirs(channel, exist_ok=True)
        with open(os.path.join(channel, "xfce4-panel.xml"), "w") as xml:
            xml.write(PANEL_CONFIG)
        self.bus = SessionBus(work, "sni-bus", config)
        env = base_environment(work)
        env.update(self.bus.env)
        env["XDG_CONFIG_HOME"] = config
        self.log = open(os.path.join(work, "xfce4-panel.log"), "w")
        self.process = subprocess.Popen(["xfce4-panel", "--disable-wm-check"], env=env,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while not self.bus.has_owner(self.WATCHER):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise SystemExit(f"measure: xfce4-panel gave no {self.WATCHER} within 30 s "
                                 f"(log in {self.log.name})")
            time.sleep(0.1)

    def items(self):
        reply = dbus_call(self.bus.address, f"--dest={self.WATCHER}", "/StatusNotifierWatcher",
                          "org.freedesktop.DBus.Properties.Get", f"string:{self.WATCHER}",
                          "string:RegisteredStatusNotifierItems")
        return re.findall(r'string "([^"]+)"', reply)

    def host_pids(self):
        """The panel and its plugin processes (the notification area runs in a wrapper)."""
        pids = [self.process.pid]
        for entry in os.listdir("/proc"):
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    if entry.isdigit() and int(stat.read().rsplit(")", 1)[1].split()[1]) == \
                            self.process.pid:
                        pids.append(int(entry))
            except (OSError, ValueError, IndexError):
                continue
        return pids

    def counters(self):
        """{role: {pid: thread counters}} of the host and of its bus daemon."""
        return {"host": wine_counters(self.host_pids()),
                "bus": wine_counters([self.bus.process.pid])}

    def stop(self):
        end_process(self.process)
        self.log.close()
        self.bus.stop()


class Weston:
    """A headless weston of its own (runtime folder, socket), ended by its id: a native Wayland
    session with no X server."""

    def __init__(self, work):
        self.runtime = tempfile.mkdtemp(prefix="weston.", dir=work)
        os.chmod(self.runtime, 0o700)
        self.socket = "quorvel-bench"
        env = base_environment(work)
        env["XDG_RUNTIME_DIR"] = self.runtime
        self.log = open(os.path.join(work, "weston.log"), "w")
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.socket}",
             "--use-pixman", "--width=1024", "--height=768", "--no-config", "--idle-time=0"],
            env=env, stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while not os.path.exists(os.path.join(self.runtime, self.socket)):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise SystemExit(f"measure: weston did not start (log in {self.log.name})")
            time.sleep(0.1)
        # What a subject on this session gets instead of the X display.
        self.env = {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.socket,
                    "QT_QPA_PLATFORM": "wayland", "DISPLAY": None}

    def stop(self):
        end_process(self.process)
        self.log.close()


class Desktop:
    """A whole desktop started by tests/desktops/hosts.sh on an Xvfb and buses of its own, ended
    by the id of that script (which ends, by their ids, everything it started)."""

    # What a Plasma session sets for the programs in it (hosts.sh sets it for its own).
    SESSION_ENV = {"kde": {"KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": "5",
                           "XDG_CURRENT_DESKTOP": "KDE"}}

    def __init__(self, name, work, env=None):
        self.name = name
        script_env = base_environment(work)
        script_env.update(env or {})
        self.log = open(os.path.join(work, f"desktop-{name}.{time.monotonic_ns()}.log"), "w")
        self.process = subprocess.Popen(
            ["bash", os.path.join(ROOT, "tests/desktops/hosts.sh"), name], env=script_env,
            stdout=subprocess.PIPE, stderr=self.log, stdin=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("export "):
            self.stop()
            raise SystemExit(f"measure: the {name} desktop did not start (log in {self.log.name})")
        self.env = dict(self.SESSION_ENV.get(name, {}))
        for key, value in re.findall(r"(\w+)=(\S+)", line):
            self.env[key] = subprocess.run(["bash", "-c", f"printf %s {value}"],
                                           capture_output=True, text=True).stdout

    def programs(self):
        """{name: [pid, ...]}: each program the script started, with the processes it started in
        turn (a panel's plugins) counted under its name."""
        children = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except (OSError, IndexError, ValueError):
                continue
        result = {}
        for top in children.get(self.process.pid, []):
            try:
                with open(f"/proc/{top}/comm") as comm:
                    name = comm.read().strip()
            except OSError:
                continue
            if name == "sleep":  # the script's own wait
                continue
            pids, queue = [], [top]
            while queue:
                pid = queue.pop()
                pids.append(pid)
                queue.extend(children.get(pid, []))
            result.setdefault(name, []).extend(pids)
        return result

    def counters(self):
        return {name: wine_counters(pids) for name, pids in self.programs().items()}

    def items(self):
        reply = dbus_call(self.env["DBUS_SESSION_BUS_ADDRESS"],
                          "--dest=org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                          "org.freedesktop.DBus.Properties.Get",
                          "string:org.kde.StatusNotifierWatcher",
                          "string:RegisteredStatusNotifierItems")
        return re.findall(r'string "([^"]+)"', reply)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


# (key, hosts.sh's name for it, its environment, title)
DESKTOP_HOSTS = [
    ("xfce", "xfce", {}, "Xfce (xfce4-panel 4.18, xfwm4)"),
    ("kde", "kde", {}, "KDE Plasma 5.27 on X11, Qt Quick in software, no compositing (the tests')"),
    ("kde-gl", "kde", {"QUORVEL_HOST_KDE_GL": "1"},
     "KDE Plasma 5.27 on X11, OpenGL (Mesa on the processor), KWin compositing"),
    ("gnome", "gnome", {}, "GNOME Shell 43 on X11 with the AppIndicator extension")]


def measure_desktop_hosts(quorvels, work, settle, window, figures):
    """Each desktop's programs, CPU ms per minute, alone and then with each Quorvel build hidden
    in its tray, the tip changing every second, one after the other on the same desktop."""
    hidden = {"Quorvel/Quorvel.ini": "[WindowPos]\nMini=yes\n"}
    for name, script_name, script_env, _ in DESKTOP_HOSTS:
        desktop = Desktop(script_name, work, script_env)
        try:
            time.sleep(settle)  # past the desktop's own start
            for label, path in [("alone", None)] + quorvels:
                process = None
                if path is not None:
                    subject = Subject(f"{label}-on-{name}", [path], "Quorvel",
                                      private_config=True, seed=hidden, env=desktop.env)
                    process = Started(subject, subject.argv, work)
                    deadline = time.monotonic() + 20
                    while not desktop.items():
                        if time.monotonic() > deadline or process.process.poll() is not None:
                            process.stop()
                            raise SystemExit(f"measure: {subject.name}: no item registered "
                                             f"(log in {process.log.name})")
                        time.sleep(0.1)
                    time.sleep(settle)
                try:
                    before = desktop.counters()
                    t0 = time.monotonic()
                    time.sleep(window)
                    after, elapsed = desktop.counters(), time.monotonic() - t0
                finally:
                    if process is not None:
                        process.stop()
                for program in after:
                    if program in before:
                        figures.setdefault((name, program, label), []).append(
                            cpu_ms_min(before[program], after[program], elapsed))
                time.sleep(1)  # the item's going, before the next window
        finally:
            desktop.stop()


def print_desktop_hosts(figures, runs, labels):
    if not figures:
        return
    print(f"\nEach desktop's programs, CPU ms per minute, without Quorvel and with it hidden in the "
          f"tray (the tip changing every second); medians of {runs} runs, and what Quorvel adds:\n")
    print("| desktop | program | without Quorvel | " +
          " | ".join(f"with {label} / added" for label in labels) + " |")
    print("|---|---|---|" + "---|" * len(labels))
    for name, _, _, title in DESKTOP_HOSTS:
        programs = sorted({program for (desktop, program, _) in figures if desktop == name})
        for program in programs:
            alone = figures.get((name, program, "alone"))
            if not alone:
                continue
            base = statistics.median(alone)
            cells = []
            for label in labels:
                values = figures.get((name, program, label))
                if values:
                    value = statistics.median(values)
                    cells.append(f"{value:.1f} / {value - base:+.1f}")
                else:
                    cells.append("-")
            print(f"| {title} | {program} | {base:.1f} | " + " | ".join(cells) + " |")


def cpu_ms_min(before, after, elapsed):
    """CPU ms per minute of every thread of the processes in both samples."""
    total = 0
    for pid in after:
        if pid in before:
            total += sum(d[2] for d in idle_deltas(before[pid], after[pid]).values())
    return total / 1e6 * 60 / elapsed


# ---------------------------------------------------------------------------------------------
# Phases of one run.


def measure_native(subjects, work, watch, settle, window, host=None, host_figures=None):
    if host is not None:
        # What the tray host and its bus cost with no item of ours on them.
        before = host.counters()
        t0 = time.monotonic()
        time.sleep(window / 2)
        after, elapsed = host.counters(), time.monotonic() - t0
        for role in before:
            host_figures.setdefault(f"{role}_alone", []).append(
                cpu_ms_min(before[role], after[role], elapsed))
    started = start_all(subjects, work, watch)
    try:
        deadline = time.monotonic() + 10
        while host is not None and not host.items():
            if time.monotonic() > deadline:
                raise SystemExit("measure: no StatusNotifierItem registered with the tray host")
            time.sleep(0.1)
        time.sleep(settle)
        before = {p.pid: thread_counters(p.pid) for p in started}
        host_before = host.counters() if host is not None else None
        t0 = time.monotonic()
        time.sleep(window)
        after = {p.pid: thread_counters(p.pid) for p in started}
        elapsed = time.monotonic() - t0
        if host is not None:
            host_after = host.counters()
            for role in host_before:
                host_figures.setdefault(f"{role}_with_item", []).append(
                    cpu_ms_min(host_before[role], host_after[role], elapsed))
        for subject, process in zip(subjects, started):
            deltas = idle_deltas(before[process.pid], after[process.pid])
            rss, pss, private, dirty = memory(process.pid)
            subject.runs.append({
                "map_ms": process.map_seconds * 1000,
                "wakeups": sum(d[1] for d in deltas.values()) / elapsed,
                "cpu_ms_min": sum(d[2] for d in deltas.values()) / 1e6 * 60 / elapsed,
                "rss": rss,
                "private": private,
                "pss": pss,
                "dirty": dirty,
            })
            subject.threads = {}
            for name, switches, _ in deltas.values():
                subject.threads[name] = subject.threads.get(name, 0) + switches / elapsed
    finally:
        stop_all(started)


IDLE_SESSIONS = [("x11", "X11 (icewm, XEmbed tray)"),
                 ("wayland", "native Wayland (weston headless, D-Bus tray)")]
SESSION_STATES = [("shown", "Quorvel shown"), ("hidden", "Quorvel hidden"),
                  ("plain-qt", "plain Qt widget"),
                  ("plain-qt-nocheck", "plain Qt widget, no frame callback check")]


def measure_sessions(quorvel, plain_qt, work, watch, settle, window, late, host, weston, figures):
    """Quorvel alone, shown and hidden in the tray, on X11 and on native Wayland, and the plain Qt
    widget beside it as the floor of a Qt program that repaints once a second: wake-ups a second
    (also by thread) and CPU ms a minute of its process, one after the other. Each start is
    measured twice: in its first minute, `settle` seconds after the start, and again `late`
    seconds after it, once every seconds text has been shown (laid out and its glyphs drawn) once,
    as in nearly every tick of a program that runs all day."""
    shown = {"Quorvel/Quorvel.ini": "[WindowPos]\nMini=no\n"}
    hidden = {"Quorvel/Quorvel.ini": "[WindowPos]\nMini=yes\n"}
    for session, _ in IDLE_SESSIONS:
        for state, _ in SESSION_STATES:
            env = {}
            if session == "wayland":
                env.update(weston.env)
                if state == "hidden":  # the tray that lets the window start hidden
                    env.update(host.bus.env)
            if state.startswith("plain-qt"):
                if not os.access(plain_qt, os.X_OK):
                    continue
                if state == "plain-qt-nocheck":
                    # Quorvel turns off the check of Qt's Wayland plugin for a frame the
                    # compositor has not answered; this is the plain widget under the same
                    # setting, the floor for what Quorvel does per frame.
                    if session != "wayland":
                        continue
                    env["QT_WAYLAND_FRAME_CALLBACK_TIMEOUT"] = "0"
                subject = Subject(f"{state}-{session}", [plain_qt], "plain-qt",
                                  private_config=True, env=env)
            else:
                subject = Subject(f"quorvel-{session}-{state}", [quorvel], "Quorvel",
                                  private_config=True, seed=shown if state == "shown" else hidden,
                                  env=env)
            if session == "x11" and state != "hidden":
                process = start_all([subject], work, watch)[0]
            else:
                process = Started(subject, subject.argv, work)
            try:
                deadline = time.monotonic() + 10
                while session == "wayland" and state == "hidden" and not host.items():
                    if time.monotonic() > deadline:
                        raise SystemExit(f"measure: {subject.name}: no StatusNotifierItem "
                                         f"registered (log in {process.log.name})")
                    time.sleep(0.1)
                time.sleep(settle)
                if process.process.poll() is not None:
                    raise SystemExit(f"measure: {subject.name} ended by itself "
                                     f"(log in {process.log.name})")
                windows = []
                for start in (None, late):
                    if start is not None:
                        time.sleep(max(0.0, process.started + start - time.monotonic()))
                    before = thread_counters(process.pid)
                    t0 = time.monotonic()
                    time.sleep(window)
                    windows.append((idle_deltas(before, thread_counters(process.pid)),
                                    time.monotonic() - t0))
                if process.process.poll() is not None:
                    raise SystemExit(f"measure: {subject.name} ended by itself "
                                     f"(log in {process.log.name})")
            finally:
                process.stop()
            for when, (deltas, elapsed) in zip(("first", "late"), windows):
                cell = figures.setdefault((session, state, when),
                                          {"wakeups": [], "cpu_ms_min": [], "threads": {}})
                cell["wakeups"].append(sum(d[1] for d in deltas.values()) / elapsed)
                cell["cpu_ms_min"].append(sum(d[2] for d in deltas.values()) / 1e6 * 60 / elapsed)
                threads = {}
                for name, switches, _ in deltas.values():
                    threads[name] = threads.get(name, 0) + switches / elapsed
                for name, rate in threads.items():
                    cell["threads"].setdefault(name, []).append(rate)


def measure_startup(subjects, work, watch, conditions, starts):
    """Start to the first mapped window of each subject started alone, under each condition
    ({name: environment}) in turn, so that the machine's drift falls on every one alike."""
    for _ in range(starts):
        for condition, env in conditions.items():
            for subject in subjects:
                probe = Subject(subject.name, subject.argv, subject.title,
                                subject.private_config, subject.seed, env=env,
                                one_per_desktop=subject.one_per_desktop)
                process = start_all([probe], work, watch)[0]
                subject.startup.setdefault(condition, []).append(process.map_seconds * 1000)
                process.stop()


def callgrind_summary(path):
    """(instructions, calls of Timer1_Timer) in one callgrind dump."""
    total, ticks, pending = 0, 0, False
    with open(path, errors="replace") as dump:
        for line in dump:
            if line.startswith("summary:"):
                total = int(line.split()[1])
            elif line.startswith("cfn="):
                pending = "Timer1_Timer" in line
            elif pending and line.startswith("calls="):
                ticks += int(line[6:].split()[0])
                pending = False
    return total, ticks


def measure_callgrind(subjects, work, watch, settle, window, run):
    out = os.path.join(work, f"callgrind.{run}")
    os.makedirs(out, exist_ok=True)
    started = []
    try:
        for subject in subjects:
            wrap = ["valgrind", "--tool=callgrind", "--compress-strings=no", "--compress-pos=no",
                    f"--callgrind-out-file={out}/{subject.name}.%p"]
            started += start_all([subject], work, watch, wrap=wrap, timeout=180)
        time.sleep(settle)
        zeroed = {}
        for process in started:
            subprocess.run(["callgrind_control", "-z", str(process.pid)], check=True,
                           stdout=subprocess.DEVNULL)
            zeroed[process.pid] = time.monotonic()
        time.sleep(window)
        for subject, process in zip(subjects, started):
            subprocess.run(["callgrind_control", "-d", str(process.pid)], check=True,
                           stdout=subprocess.DEVNULL)
            elapsed = time.monotonic() - zeroed[process.pid]
            dumps = sorted(f for f in os.listdir(out)
                           if f.startswith(f"{subject.name}.{process.pid}.") and
                           not f.endswith(".0"))
            path = os.path.join(out, dumps[-1])
            instructions, ticks = callgrind_summary(path)
            subject.runs[-1]["ir_tick"] = instructions / elapsed
            subject.runs[-1]["ticks"] = ticks
            subject.runs[-1]["dump"] = path
    finally:
        stop_all(started)


# ---------------------------------------------------------------------------------------------
# Wine: the Windows executable's idle wake-ups beside a bare Win32 window with a timer.


def wine_processes():
    """Pids of every process of this script's Wine prefix (wineserver and its services too)."""
    prefix = os.environ.get("WINEPREFIX", "").encode()
    result = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if b"WINEPREFIX=" + prefix + b"\0" in environ.read():
                    result.append(int(entry))
        except (FileNotFoundError, PermissionError, ProcessLookupError):
            continue
    return result


def wine_counters(pids):
    total = {}
    for pid in pids:
        try:
            total[pid] = thread_counters(pid)
        except FileNotFoundError:
            continue
    return total


def measure_wine(name, exe, title, work, watch, settle, window):
    subject = Subject(name, ["wine", exe], title)
    process = start_all([subject], work, watch, timeout=120)[0]
    try:
        time.sleep(settle)
        # The exe's own process: wine execs the loader in place, so the pid is the program's.
        own = thread_counters(process.pid)
        everyone = wine_counters(wine_processes())
        t0 = time.monotonic()
        time.sleep(window)
        elapsed = time.monotonic() - t0
        own_deltas = idle_deltas(own, thread_counters(process.pid))
        after = wine_counters(wine_processes())
        prefix_switches = sum(d[1] for pid in after if pid in everyone
                              for d in idle_deltas(everyone[pid], after[pid]).values())
        own_opens, prefix_opens = xdefaults_opens(process.pid, wine_processes(), work)
        return {
            "wakeups": sum(d[1] for d in own_deltas.values()) / elapsed,
            "cpu_ms_min": sum(d[2] for d in own_deltas.values()) / 1e6 * 60 / elapsed,
            "prefix_wakeups": prefix_switches / elapsed,
            "xdefaults": own_opens,
            "prefix_xdefaults": prefix_opens,
        }
    finally:
        process.stop()


def xdefaults_opens(own, prefix, work, seconds=10):
    """Opens of ~/.Xdefaults* per second, by the exe's process and by the whole prefix, from
    strace attached after the idle window (it would add wake-ups of its own inside it)."""
    if shutil.which("strace") is None:
        raise SystemExit("measure: strace is not installed; run through tools/bench")
    trace = os.path.join(work, f"xdefaults.{own}.strace")
    argv = ["strace", "-f", "-qq", "-e", "trace=open,openat", "-o", trace]
    for pid in sorted(set(prefix) | {own}):
        argv += ["-p", str(pid)]
    tracer = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    tracer.send_signal(signal.SIGINT)
    tracer.wait(timeout=20)
    own_count = prefix_count = 0
    with open(trace, errors="replace") as lines:
        for line in lines:
            if ".Xdefaults" in line:
                prefix_count += 1
                own_count += line.split()[0] == str(own)
    return own_count / seconds, prefix_count / seconds


def stripped_size(exe, work):
    copy = os.path.join(work, "stripped-" + os.path.basename(exe))
    subprocess.run(["i686-w64-mingw32-strip", "-o", copy, exe], check=True)
    return os.path.getsize(copy)


# ---------------------------------------------------------------------------------------------
# The table.


def median(subject, key):
    values = [run[key] for run in subject.runs if key in run]
    return statistics.median(values) if values else None


def ratio(value, peer):
    return f"{value / peer:.2f}" if value is not None and peer else "-"


def print_table(subjects, peer_name, runs):
    peer = next((s for s in subjects if s.name == peer_name), None)
    columns = [("ir_tick", "instructions per tick", "{:,.0f}"),
               ("wakeups", "wake-ups per second", "{:.2f}"),
               ("cpu_ms_min", "CPU ms per minute idle", "{:.1f}"),
               ("private", "private (MiB)", "{:.2f}"),
               ("map_ms", "start to first mapped window (ms)", "{:.1f}")]
    print(f"\nMedians of {runs} runs; in brackets the ratio to {peer_name}.\n")
    print("| subject | " + " | ".join(c[1] for c in columns[:3]) + " | RSS / " + columns[3][1] +
          " | " + columns[4][1] + " |")
    print("|---" * (len(columns) + 1) + "|")
    for subject in subjects:
        cells = []
        for key, _, fmt in columns:
            value = median(subject, key)
            scale = MIB if key == "private" else 1
            text = "-" if value is None else fmt.format(value / scale)
            if key == "private":
                rss = median(subject, "rss")
                text = ("-" if rss is None else f"{rss / MIB:.1f}") + " / " + text
            if peer is not None and subject is not peer:
                text += f" ({ratio(value, median(peer, key))})"
            cells.append(text)
        print(f"| {subject.name} | " + " | ".join(cells) + " |")
    print()
    for subject in subjects:
        per_thread = ", ".join(f"{name} {rate:.2f}" for name, rate in
                               sorted(subject.threads.items(), key=lambda item: -item[1]))
        ticks = [run.get("ticks") for run in subject.runs if run.get("ticks")]
        extra = f"; Timer1_Timer calls per callgrind window: {ticks}" if ticks else ""
        pss, dirty = median(subject, "pss"), median(subject, "dirty")
        print(f"- {subject.name}: wake-ups per second by thread: {per_thread}; "
              f"PSS {pss / MIB:.2f} MiB, Private_Dirty {dirty / MIB:.2f} MiB{extra}")


STARTUP_CONDITIONS = [("none", "no session bus"),
                      ("bus", "session bus, no tray watcher"),
                      ("sni", "session bus with a StatusNotifierItem host")]


def print_startup(subjects, peer_name, starts):
    peer = next((s for s in subjects if s.name == peer_name), None)
    print(f"\nStart to the first mapped window (ms), each subject started alone; medians of "
          f"{starts} starts; in brackets the ratio to {peer_name}.\n")
    print("| subject | " + " | ".join(title for _, title in STARTUP_CONDITIONS) + " |")
    print("|---" * (len(STARTUP_CONDITIONS) + 1) + "|")
    for subject in subjects:
        cells = []
        for key, _ in STARTUP_CONDITIONS:
            values = subject.startup.get(key, [])
            if not values:
                cells.append("-")
                continue
            value = statistics.median(values)
            spread = f" [{min(values):.1f}-{max(values):.1f}]"
            text = f"{value:.1f}{spread}"
            if peer is not None and subject is not peer and peer.startup.get(key):
                text += f" ({ratio(value, statistics.median(peer.startup[key]))})"
            cells.append(text)
        print(f"| {subject.name} | " + " | ".join(cells) + " |")


def print_host(figures, runs):
    if not figures:
        return
    med = {key: statistics.median(values) for key, values in figures.items()}
    print(f"\nThe StatusNotifierItem host (xfce4-panel and its notification-area plugin) and "
          f"its bus daemon, CPU ms per minute; medians of {runs} runs:\n")
    print("| process | without our item | with Quorvel's item, tip changing each second | "
          "caused by the item |")
    print("|---|---|---|---|")
    for role, name in (("host", "xfce4-panel + plugin"), ("bus", "dbus-daemon")):
        alone, with_item = med.get(f"{role}_alone"), med.get(f"{role}_with_item")
        if alone is not None and with_item is not None:
            print(f"| {name} | {alone:.1f} | {with_item:.1f} | {with_item - alone:.1f} |")


def print_sessions(figures, runs, settle, late):
    if not figures:
        return
    print(f"\nQuorvel alone on X11 and on native Wayland, shown and hidden in the tray, and the "
          f"plain Qt widget shown on the same session; medians of {runs} runs; each start "
          f"measured {settle:g} s after it (its first minute) and {late:g} s after it; CPU with "
          f"the range of the runs:\n")
    print("| session | subject | wake-ups per second, first minute / later | by thread, later | "
          "CPU ms per minute, first minute / later |")
    print("|---|---|---|---|---|")
    for session, title in IDLE_SESSIONS:
        for state, state_title in SESSION_STATES:
            first, later = figures.get((session, state, "first")), figures.get((session, state, "late"))
            if first is None or later is None:
                continue
            # Threads of one name (Qt's two Wayland event threads) are counted together.
            threads = ", ".join(f"{name} {statistics.median(rates):.2f}"
                                for name, rates in sorted(later["threads"].items()))
            cpu = " / ".join(f"{statistics.median(cell['cpu_ms_min']):.1f} "
                             f"[{min(cell['cpu_ms_min']):.1f}-{max(cell['cpu_ms_min']):.1f}]"
                             for cell in (first, later))
            print(f"| {title} | {state_title} | {statistics.median(first['wakeups']):.2f} / "
                  f"{statistics.median(later['wakeups']):.2f} | {threads} | {cpu} |")


def top_functions(path, count):
    result = subprocess.run(["callgrind_annotate", "--inclusive=no", "--threshold=100", path],
                            capture_output=True, text=True)
    # The frames still on the stack when the counters were dumped (main, the event loop) come out
    # with nearly the whole cost; they say nothing about where it goes and are left out.
    # With a second thread (Qt's D-Bus thread) those frames share the total between threads,
    # so they are also known by name.
    on_stack = re.compile(r":main |exec\(|__libc_start|\(below main\)|clone\.S|start_thread|"
                          r"ld-linux|QThread::exec|0x[0-9a-f]+ \[")
    lines = [l for l in result.stdout.splitlines()
             if re.match(r"^\s*[\d,]+ \(\s*\d", l) and float(l.split("(")[1].split("%")[0]) < 90
             and not on_stack.search(l)]
    return lines[:count]


# ---------------------------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--quorvel", default=os.path.join(ROOT, "build/linux/quorvel"))
    parser.add_argument("--peers", default=os.path.join(ROOT, "build/bench/bench"),
                        help="folder holding quorvel_xlib_floor and quorvel_plain_qt")
    parser.add_argument("--variant", action="append", default=[], metavar="NAME=PATH",
                        help="another Quorvel build to measure beside the first")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--settle", type=float, default=5, help="seconds before a window")
    parser.add_argument("--idle", type=float, default=30, help="seconds of the idle window")
    parser.add_argument("--callgrind", type=float, default=30,
                        help="seconds between zeroing and dumping callgrind's counters")
    parser.add_argument("--callgrind-settle", type=float, default=70,
                        help="seconds from the windows' map to zeroing callgrind's counters: a "
                        "minute and more, so every seconds text has been shown once and the "
                        "figure is that of the ticks of a long run")
    parser.add_argument("--starts", type=int, default=5,
                        help="starts of each subject under each start-up condition, per run")
    parser.add_argument("--top", type=int, default=25, help="callgrind functions to list")
    parser.add_argument("--wine-exe", default=os.path.join(ROOT, "build/win32/Quorvel.exe"))
    parser.add_argument("--wine-bare", help="the bare Win32 timer window (.exe)")
    parser.add_argument("--wine-bare-tray",
                        help="the bare window that also sets a tray tip at every tick (.exe); "
                        "by default bare_tray.exe beside --wine-bare")
    parser.add_argument("--keep", action="store_true", help="keep the callgrind dumps and logs")
    parser.add_argument("--sessions-late", type=float, default=65,
                        help="seconds after each start of Quorvel alone on X11 and Wayland before "
                             "its second window, past its first minute")
    parser.add_argument("--sessions-only", action="store_true",
                        help="measure only Quorvel shown and hidden on X11 and on Wayland")
    parser.add_argument("--hosts-only", action="store_true",
                        help="measure only what Quorvel hidden in the tray adds to each "
                        "desktop's programs (Xfce, KDE Plasma, GNOME Shell)")
    parser.add_argument("--hosts-settle", type=float, default=15,
                        help="seconds after a desktop's start, and after Quorvel's, before its "
                        "window")
    parser.add_argument("--stored-place", action="store_true",
                        help="start each Quorvel with a window place stored by an earlier run, "
                        "as every start after the first does")
    args = parser.parse_args()

    if "DISPLAY" not in os.environ:
        raise SystemExit("measure: no DISPLAY; run through tools/bench")
    work = tempfile.mkdtemp(prefix="quorvel-bench.")
    subjects = []
    seed = {"Quorvel/Quorvel.ini": "[WindowPos]\nMini=no\nTop=1500\nLeft=4005\n"} \
        if args.stored_place else None
    if os.access(args.quorvel, os.X_OK):
        subjects.append(Subject("quorvel", [args.quorvel], "Quorvel", private_config=True,
                                seed=seed, one_per_desktop=True))
    else:
        log(f"{args.quorvel} is not built; measuring the peers only")
    for variant in args.variant:
        name, path = variant.split("=", 1)
        subjects.append(Subject(name, [path], "Quorvel", private_config=True, seed=seed,
                                one_per_desktop=True))
    subjects.append(Subject("conky", ["conky", "-c", os.path.join(HERE, "conky.conf")],
                            "conky-uptime"))
    subjects.append(Subject("plain-qt", [os.path.join(args.peers, "quorvel_plain_qt")],
                            "plain-qt", private_config=True))
    subjects.append(Subject("xlib-floor", [os.path.join(args.peers, "quorvel_xlib_floor")],
                            "xlib-floor"))

    for tool in ("dbus-daemon", "dbus-send", "xfce4-panel", "weston"):
        if shutil.which(tool) is None:
            raise SystemExit(f"measure: {tool} is not installed; run through tools/bench")
    desktop_figures = {}
    desktop_quorvels = [(s.name, s.argv[0]) for s in subjects if s.one_per_desktop]
    if args.hosts_only:
        try:
            for run in range(1, args.runs + 1):
                log(f"run {run} of {args.runs}: the desktops' programs")
                measure_desktop_hosts(desktop_quorvels, work, args.hosts_settle, args.idle,
                                      desktop_figures)
        finally:
            end_marked_processes()
        print_desktop_hosts(desktop_figures, args.runs, [name for name, _ in desktop_quorvels])
        shutil.rmtree(work, ignore_errors=True)
        return
    watch = XEventWatch()
    bus = host = weston = None
    host_figures = {}
    session_figures = {}
    try:
        # (a) a session bus with no tray watcher on it; (b) one with a StatusNotifierItem host.
        bus = SessionBus(work, "plain-bus", os.path.join(work, "bus-config"))
        host = StatusNotifierHost(work)
        conditions = {"none": {}, "bus": bus.env, "sni": host.bus.env}
        quorvels = [s for s in subjects if s.private_config and s.name != "plain-qt"]
        sni = Subject("quorvel-sni-tray", [args.quorvel], "Quorvel", private_config=True,
                      seed=seed, env=host.bus.env, one_per_desktop=True)
        measured = subjects + ([sni] if quorvels and quorvels[0].name == "quorvel" else [])

        weston = Weston(work)
        if args.sessions_only:
            measured = subjects = []
        # One unmeasured start of each, so the first run does not pay for a cold page cache.
        for group in side_by_side(subjects):
            stop_all(start_all(group, work, watch))
        for run in range(1, args.runs + 1):
            if quorvels:
                log(f"run {run} of {args.runs}: shown and hidden on X11 and Wayland")
                measure_sessions(args.quorvel, os.path.join(args.peers, "quorvel_plain_qt"), work,
                                 watch, args.settle, args.idle, args.sessions_late, host, weston,
                                 session_figures)
            if args.sessions_only:
                continue
            if quorvels:
                log(f"run {run} of {args.runs}: the desktops' programs")
                measure_desktop_hosts(desktop_quorvels, work, args.hosts_settle, args.idle,
                                      desktop_figures)
            log(f"run {run} of {args.runs}: start-up under three conditions")
            measure_startup(subjects, work, watch, conditions, args.starts)
            for group in side_by_side(measured):
                names = ", ".join(s.name for s in group)
                log(f"run {run} of {args.runs}: native, {names}")
                measure_native(group, work, watch, args.settle, args.idle,
                               host if sni in group else None, host_figures)
                log(f"run {run} of {args.runs}: callgrind, {names}")
                measure_callgrind(group, work, watch, args.callgrind_settle, args.callgrind, run)
    finally:
        for owner in (weston, host, bus):
            if owner is not None:
                owner.stop()
        end_marked_processes()

    if not args.sessions_only:
        print_table(measured, "conky", args.runs)
        print_startup(subjects, "conky", args.runs * args.starts)
    print_host(host_figures, args.runs)
    print_desktop_hosts(desktop_figures, args.runs, [name for name, _ in desktop_quorvels])
    print_sessions(session_figures, args.runs, args.settle, args.sessions_late)
    for subject in measured:
        dumps = [run["dump"] for run in subject.runs if "dump" in run]
        if dumps and subject.name not in ("conky", "xlib-floor"):
            print(f"\nTop functions of {subject.name} by own instructions over "
                  f"{args.callgrind:.0f} s (callgrind, run 1):")
            for line in top_functions(dumps[0], args.top):
                print("    " + line.strip())

    if args.wine_bare and os.environ.get("WINEPREFIX"):
        rows = []
        bare_tray = args.wine_bare_tray or os.path.join(os.path.dirname(args.wine_bare),
                                                        "bare_tray.exe")
        for name, exe, title in (("Quorvel.exe", args.wine_exe, "Quorvel"),
                                 ("bare Win32 timer window", args.wine_bare, "bare-timer"),
                                 ("bare window + tray tip each tick", bare_tray, "bare-tray")):
            if not os.path.exists(exe):
                log(f"{exe} is not built; skipped")
                continue
            runs = [measure_wine(name, exe, title, work, watch, args.settle, args.idle)
                    for _ in range(args.runs)]
            rows.append((name, exe, runs))
        print(f"\nUnder Wine (medians of {args.runs} runs):\n")
        print("| program | stripped size (bytes) | wake-ups per second, its process | "
              "CPU ms per minute | wake-ups per second, whole Wine prefix | "
              "opens of ~/.Xdefaults* per second, its process / whole prefix |")
        print("|---|---|---|---|---|---|")
        for name, exe, runs in rows:
            med = {k: statistics.median(r[k] for r in runs) for k in runs[0]}
            print(f"| {name} | {stripped_size(exe, work):,} | {med['wakeups']:.2f} | "
                  f"{med['cpu_ms_min']:.1f} | {med['prefix_wakeups']:.2f} | "
                  f"{med['xdefaults']:.1f} / {med['prefix_xdefaults']:.1f} |")

    if args.keep:
        log(f"dumps and logs kept in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
