#!/usr/bin/env python3
"""The ThreadSanitizer gate's judge (scripts/tsan_reports.py) on made-up logs.

Usage: test_tsan_reports.py PATH/TO/tsan_reports.py
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1)
ROOT = "/src/orven/"
TSAN = "../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:706 (libtsan.so.2+0x47e28)"


def report(kind, first, second, extra=""):
    """One report: two stacks, each a list of frames (function, place)."""
    def stack(title, frames):
        lines = [f"  {title}:", f"    #0 free {TSAN}"]
        lines += [f"    #{n} {f} {p}" for n, (f, p) in enumerate(frames, 1)]
        return "\n".join(lines)
    return "\n".join([
        "==================",
        f"WARNING: ThreadSanitizer: {kind} (pid=4242)",
        stack("Write of size 8 at 0x7b0400000010 by main thread" if kind == "data race"
              else "Mutex M1 acquired here while holding mutex M0 in main thread", first),
        "",
        stack("Previous write of size 8 at 0x7b0400000010 by thread T3" if kind == "data race"
              else "Mutex M0 acquired here while holding mutex M1 in thread T3", second),
        "",
        "  Thread T3 (tid=4245, running) created by main thread at:",
        f"    #0 pthread_create {TSAN}",
        f"    #1 orven::TJobSlot::Start(orven::TJob*) {ROOT}src/core/job/job_slot.cpp:38 (test_jobs+0x9a1b2)",
        extra,
        "",
        f"SUMMARY: ThreadSanitizer: {kind}",
        "==================",
    ])


QT_FREE = [("QMetaCallEvent::~QMetaCallEvent()", "<null> (/lib/x86_64-linux-gnu/libQt6Core.so.6+0x1f0c2b)")]
QT_NEW = [("QMetaObject::invokeMethodImpl()", "<null> (/lib/x86_64-linux-gnu/libQt6Core.so.6+0x1f9a11)"),
          ("orven::TAppCore::Queue()", f"{ROOT}src/core/job/app_core.cpp:170 (test_jobs+0x1234)")]
OUR_JOB = [("orven::TJob::run()", f"{ROOT}src/core/job/job.cpp:50 (test_jobs+0x99)")]
# Qt's own inline code compiled into a test program: instrumented, so ours.
INLINE_QT = [("QArrayData::deref()", "/usr/include/x86_64-linux-gnu/qt6/QtCore/qarraydata.h:55 (test_jobs+0x5566)"),
             ("QString::~QString()", "/usr/include/x86_64-linux-gnu/qt6/QtCore/qstring.h:1100 (test_jobs+0x5570)")]
CANARY = report("data race", [("(anonymous namespace)::TsanCanaryWrite(int)",
                               f"{ROOT}tests/core/test_tsan_canary.cpp:13 (test_tsan_canary+0x42)")],
                [("(anonymous namespace)::TsanCanaryWrite(int)",
                  f"{ROOT}tests/core/test_tsan_canary.cpp:13 (test_tsan_canary+0x42)")])


class TsanReports(unittest.TestCase):
    def judge(self, *logs):
        with tempfile.TemporaryDirectory() as d:
            for n, text in enumerate(logs):
                pathlib.Path(d, f"tsan.{1000 + n}").write_text(text)
            run = subprocess.run([sys.executable, SCRIPT, ROOT, d], capture_output=True, text=True)
        return run.returncode, run.stdout.splitlines()[0]

    def test_cases(self):
        # (case, logs, exit code, project reports, inside Qt, canary)
        cases = [
            ("canary alone", [CANARY], 0, 0, 0, "yes"),
            ("no report at all: the checker saw nothing", [], 1, 0, 0, "NO"),
            ("a race inside Qt only", [CANARY, report("data race", QT_FREE, QT_NEW)], 0, 0, 1, "yes"),
            ("a race inside Qt, canary missing", [report("data race", QT_FREE, QT_NEW)], 1, 0, 1, "NO"),
            ("a race in our source", [CANARY, report("data race", QT_FREE, OUR_JOB)], 1, 1, 0, "yes"),
            ("a race in our source named relative to the build (a shared compiler cache)",
             [CANARY, report("data race", QT_FREE, [("orven::TJob::run()", "../src/core/job/job.cpp:50 (test_jobs+0x99)")])],
             1, 1, 0, "yes"),
            ("a race in Qt's inline code in our program", [CANARY + report("data race", INLINE_QT, QT_NEW)],
             1, 1, 0, "yes"),
            ("a lock-order inversion of ours", [CANARY, report("lock-order-inversion (potential deadlock)",
                                                               OUR_JOB, QT_NEW)], 1, 1, 0, "yes"),
            ("a lock-order inversion inside Qt (the thread was started by us)",
             [CANARY, report("lock-order-inversion (potential deadlock)", QT_FREE, QT_NEW[:1])], 0, 0, 1, "yes"),
        ]
        for case, logs, code, ours, qt, canary in cases:
            with self.subTest(case):
                got_code, summary = self.judge(*logs)
                self.assertEqual(summary, f"ThreadSanitizer: {ours} report(s) from project code, {qt} inside Qt "
                                          f"(not failed), canary reported: {canary}")
                self.assertEqual(got_code, code)


if __name__ == "__main__":
    unittest.main()
