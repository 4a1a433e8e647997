#!/usr/bin/env python3
"""Reads ThreadSanitizer logs and fails when a report is the project's own.

A report counts as the project's when the racing access itself, in either
thread, is made by project code: the first frame of an access stack that is
not the sanitizer's own lies under the source tree. Reports whose accesses
both happen inside Qt (hand-overs through Qt's futex-based locks, which the
checker cannot see) are counted and listed by their top frames, not failed.
"""
import collections
import pathlib
import sys

root = sys.argv[1]
logs = sorted(pathlib.Path(sys.argv[2]).glob("tsan.*"))
ours, theirs = [], collections.Counter()
for log in logs:
    text = log.read_text(errors="replace")
    for report in text.split("WARNING: ThreadSanitizer")[1:]:
        body = report.split("SUMMARY:")[0]
        tops, section, taken = [], None, False
        for line in body.splitlines():
            s = line.strip()
            if s.startswith(("Write", "Read", "Previous", "Atomic")):
                section, taken = "access", False
                continue
            if s.startswith(("Location", "Mutex", "Thread T")):
                section = None
                continue
            if section == "access" and s.startswith("#") and not taken:
                if "libsanitizer" in s or "libtsan" in s:
                    continue
                tops.append(s)
                taken = True
        if any(root + "src/" in t or root + "tests/" in t for t in tops):
            ours.append((log.name, body))
        else:
            theirs[tuple(t.split(" (")[0] for t in tops)] += 1
print(f"ThreadSanitizer: {len(ours)} report(s) from project code, "
      f"{sum(theirs.values())} inside Qt (not failed)")
for name, body in ours[:20]:
    print(f"==== {name}\n{body}")
sys.exit(1 if ours else 0)
