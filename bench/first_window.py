#!/usr/bin/env python3
"""Time from start to the first mapped window, for orven-config, for a
minimal Qt widgets window and for a small Qt window with text (menu bar,
caption, edit, status text: what any window with text pays for fonts), in turn,
in one X server run.

Usage: first_window.py [--runs N] [--also NAME=PROGRAM ...] BIN_DIR

Starts its own Xvfb. xev stays connected for the whole run and reports every
top-level window that is mapped: an X server resets whenever its last client
leaves, and a reset would be timed with each program otherwise. Only a window
of the program started (its _NET_WM_PID, read with xprop) that is not an
override-redirect one ends its time. Prints each
program's median and its ratio to the minimal window's (--also adds programs,
e.g. an older build for a before-and-after in the same run); exits with 1 when
a program shows no window within 20 s.
"""
import argparse
import os
import re
import select
import statistics
import subprocess
import sys
import time


# A top-level window mapped, as xev reports it: its id and whether it is an
# override-redirect one (a pop-up, a tool tip), which no program shows as its window.
MAP_NOTIFY = re.compile(rb"MapNotify event[^\n]*\n\s*event 0x[0-9a-f]+, window (0x[0-9a-f]+), override (YES|NO)")


def window_pid(window, env):
    """The process that owns `window` (_NET_WM_PID), or None."""
    out = subprocess.run(["xprop", "-id", window, "_NET_WM_PID"], env=env, capture_output=True, text=True).stdout
    m = re.search(r"= (\d+)", out)
    return int(m.group(1)) if m else None


def descends_from(pid, ancestor):
    """Whether process `pid` is `ancestor` or started (indirectly) by it."""
    while pid and pid > 1:
        if pid == ancestor:
            return True
        try:
            with open("/proc/%d/stat" % pid) as f:
                pid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            return False
    return False


def wait_for_map(xev, deadline, pid, env):
    """Reads xev's lines until the program `pid` maps a top-level window of its
    own (not an override-redirect one, not another client's); the time the
    event came, or None."""
    buf = b""
    pos = 0
    while time.monotonic() < deadline:
        ready, _, _ = select.select([xev.stdout], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            return None
        chunk = os.read(xev.stdout.fileno(), 65536)
        if not chunk:
            return None
        now = time.monotonic()
        buf += chunk
        for m in MAP_NOTIFY.finditer(buf, pos):
            pos = m.end()
            if m.group(2) == b"NO" and descends_from(window_pid(m.group(1).decode(), env), pid):
                return now
    return None


def drain(xev):
    while select.select([xev.stdout], [], [], 0.05)[0]:
        if not os.read(xev.stdout.fileno(), 65536):
            return


def time_once(xev, command, env):
    drain(xev)
    start = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped = wait_for_map(xev, start + 20, proc.pid, env)
    proc.terminate()
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    return None if mapped is None else (mapped - start) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--also", action="append", default=[], metavar="NAME=PROGRAM",
                        help="time this program too, alternating with the others")
    parser.add_argument("bin_dir")
    args = parser.parse_args()
    display = ":%d" % (90 + os.getpid() % 100)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, DISPLAY=display)
    env.pop("QT_QPA_PLATFORM", None)
    xev = None
    try:
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X" + display[1:]):
                break
            time.sleep(0.05)
        xev = subprocess.Popen(["xev", "-root", "-event", "substructure"], env=env, stdout=subprocess.PIPE)
        time.sleep(0.5)
        programs = {
            "orven-config": [os.path.join(args.bin_dir, "orven-config")],
            "minimal Qt window": [os.path.join(args.bin_dir, "orven-bench-minimal-window")],
            "Qt window with text": [os.path.join(args.bin_dir, "orven-bench-minimal-window"), "--text"],
        }
        for also in args.also:
            name, _, program = also.partition("=")
            if not program:
                parser.error("--also takes NAME=PROGRAM")
            programs[name] = [program]
        times = {name: [] for name in programs}
        for _ in range(args.runs):
            for name, command in programs.items():
                ms = time_once(xev, command, env)
                if ms is None:
                    print("%s: no window within 20 s" % name)
                    return 1
                times[name].append(ms)
        for name, values in times.items():
            print("%-20s median %6.1f ms  (min %6.1f, max %6.1f, %d runs)"
                  % (name, statistics.median(values), min(values), max(values), len(values)))
        minimal = statistics.median(times["minimal Qt window"])
        print("first-window ratio %.2f" % (statistics.median(times["orven-config"]) / minimal))
        for name in programs:
            if name not in ("orven-config", "minimal Qt window"):
                print("%s: ratio %.2f" % (name, statistics.median(times[name]) / minimal))
        print("orven-config / Qt window with text: %.2f"
              % (statistics.median(times["orven-config"]) / statistics.median(times["Qt window with text"])))
        return 0
    finally:
        if xev:
            xev.kill()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
