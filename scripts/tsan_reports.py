#!/usr/bin/env python3
"""Reads ThreadSanitizer logs and fails when a report is the project's own.

Usage: tsan_reports.py ROOT LOGDIR

A data race counts as the project's when the racing access itself, in either
thread, is made by code built from this tree: the first frame of an access
stack that is not the sanitizer's own names a file or a binary under ROOT
(Qt's inline functions compiled into our binaries count as ours: that code is
instrumented, and a race there is a hand-over of ours). Any other kind of
report (a lock-order inversion, a mutex destroyed while locked, ...) counts
as the project's when any of its frames does. Reports made wholly inside
Qt's own libraries (hand-overs through Qt's futex-based locks, which the
checker cannot see) are counted and listed by their top frames, not failed.

The canary, a deliberate race in the sanitizer build's test_tsan_canary,
must be reported: without it the gate fails, for a checker that reports
nothing then proves nothing. It is never counted as the project's.
"""
import collections
import pathlib
import re
import sys

CANARY = "TsanCanaryWrite"
FRAME = re.compile(r"^#\d+ ")
MODULE = re.compile(r"\(([^()]*)\+0x[0-9a-f]+\)$")

root = sys.argv[1].rstrip("/") + "/"
logs = sorted(pathlib.Path(sys.argv[2]).glob("tsan.*"))


def sanitizer_frame(frame):
    return "libsanitizer" in frame or "libtsan" in frame


def ours(frame):
    # A file under the tree, or a frame in one of the programs built from it
    # (any module that is not a shared library).
    module = MODULE.search(frame)
    return root in frame or bool(module and ".so" not in module.group(1).rsplit("/", 1)[-1])


ours_reports, theirs, canary = [], collections.Counter(), 0
for log in logs:
    text = log.read_text(errors="replace")
    for report in text.split("WARNING: ThreadSanitizer: ")[1:]:
        kind = report.split(" (pid=")[0].splitlines()[0].strip()
        body = report.split("SUMMARY:")[0]
        frames, tops, section, taken = [], [], None, False
        for line in body.splitlines():
            s = line.strip()
            if not FRAME.match(s):
                if s.startswith(("Write", "Read", "Previous", "Atomic")):
                    section, taken = "access", False
                elif s.startswith(("Thread T", "Location")) or "created at" in s:
                    section = "aside"  # where a thread, block or mutex came from
                elif s:
                    section = "other"
                continue
            if sanitizer_frame(s) or section == "aside":
                continue
            frames.append(s)
            if section == "access" and not taken:
                tops.append(s)
                taken = True
        if any(CANARY in f for f in frames):
            canary += 1
            continue
        mine = any(ours(t) for t in tops) if kind == "data race" else any(ours(f) for f in frames)
        if mine:
            ours_reports.append((log.name, kind, body))
        else:
            theirs[(kind,) + tuple(t.split(" (")[0] for t in tops[:2])] += 1

print(f"ThreadSanitizer: {len(ours_reports)} report(s) from project code, "
      f"{sum(theirs.values())} inside Qt (not failed), canary reported: {'yes' if canary else 'NO'}")
for (kind, *top), n in theirs.most_common(8):
    print(f"  inside Qt, {n}x {kind}: {' | '.join(top)}")
for name, kind, body in ours_reports[:20]:
    print(f"==== {name}: {kind}\n{body}")
if not canary:
    print("The canary's deliberate race (test_tsan_canary) was not reported: the checker did not run, "
          "or its logs were not read, so this gate proves nothing.")
sys.exit(1 if ours_reports or not canary else 0)
