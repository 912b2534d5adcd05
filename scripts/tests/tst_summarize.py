#!/usr/bin/env python3
"""The sanitizer summary's attribution: a report is ours when a frame of its stack is a file of the
tree, wherever it stands in the stack (below a library's frames too) and wherever the findings
folder lies, or in a library the build made; a report with library frames only is a library's.
  tst_summarize.py <tree top>"""
import os
import subprocess
import sys
import tempfile

top = os.path.realpath(sys.argv[1])
script = os.path.join(top, "scripts/sanitize/summarize.py")
ours = "main/channels/ChannelCard_Panel.cpp"

QT = "(/lib/x86_64-linux-gnu/libQt5Widgets.so.5+0x29d51c)"
NEW = "in operator new(unsigned long) ../../../../src/libsanitizer/asan/asan_new_delete.cpp:95"

# (name, report text, the line expected for its one finding)
CASES = [
    ("a leak made by our code directly",
     f"Direct leak of 40 byte(s) in 1 object(s) allocated from:\n"
     f"    #0 0x7f00 {NEW}\n"
     f"    #1 0x7f01 in ChannelConfigPannel::ChannelConfigPannel(QWidget*) {{rel}}:65\n",
     "ours " + ours),
    ("a leak whose stack starts in Qt, made by our code",
     f"Indirect leak of 51744 byte(s) in 84 object(s) allocated from:\n"
     f"    #0 0x7f00 {NEW}\n"
     f"    #1 0x7f02 in QLabel::QLabel(QWidget*, QFlags<Qt::WindowType>) {QT}\n"
     f"    #2 0x7f03 in QtPrivate::FunctorCall<>::call() /usr/include/x86_64-linux-gnu/qt5/QtCore/qobjectdefs_impl.h:152\n"
     f"    #3 0x7f04 in ChannelConfigPannel::ChannelConfigPannel(QWidget*) {{rel}}:65\n"
     f"    #4 0x7f05 in QObject::event(QEvent*) (/lib/x86_64-linux-gnu/libQt5Core.so.5+0x2dd72f)\n",
     "ours " + ours),
    ("a leak with Qt's frames only",
     f"Indirect leak of 3360 byte(s) in 84 object(s) allocated from:\n"
     f"    #0 0x7f00 {NEW}\n"
     f"    #1 0x7f06 in QLayoutPrivate::createSpacerItem(QLayout const*, int, int) {QT}\n",
     "lib libQt5Widgets.so.5"),
    ("a memory error under a library's frame",
     f"==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x6 at pc 0x7f bp 0x7 sp 0x8\n"
     f"READ of size 8 at 0x6 thread T0\n"
     f"    #0 0x7f07 in QObject::disconnect() (/lib/x86_64-linux-gnu/libQt5Core.so.5+0x1)\n"
     f"    #1 0x7f08 in ChannelConfigPannel::updateUi() {{rel}}:90\n",
     "ours " + ours),
    ("undefined behaviour in our file",
     "{rel}:70:5: runtime error: signed integer overflow: 2147483647 + 1 cannot be represented in type 'int'\n"
     "    #0 0x7f09 in ChannelConfigPannel::updateUi() {rel}:70\n",
     "ours " + ours),
]

failures = 0


def summarize(findings, build=None):
    args = [sys.executable, script, top, findings] + ([build] if build else [])
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


with tempfile.TemporaryDirectory() as work:
    # A build folder beside the tree's top, as build-sanitize/ is, whose relative paths name the
    # tree's files; and the same build one level deeper, with the findings copied elsewhere.
    layouts = [
        ("findings inside the build", os.path.join(top, "build-sanitize"), "../" + ours, True),
        ("findings passed with their build", "/nonexistent/a/b", os.path.relpath(os.path.join(top, ours), "/nonexistent/a/b"), True),
        ("findings copied away from the build", None, "../" + ours, False),
    ]
    for layout, build, rel, pass_build in layouts:
        for name, text, expected in CASES:
            findings = os.path.join(work, "findings")
            os.makedirs(findings, exist_ok=True)
            kind = "ubsan" if "runtime error" in text else "asan"
            with open(os.path.join(findings, f"{kind}.1"), "w") as f:
                f.write("=" * 65 + "\n" + text.replace("{rel}", rel) + "\nSUMMARY: AddressSanitizer: 1 byte(s)\n")
            out = summarize(findings, build if pass_build else None)
            for leftover in os.listdir(findings):
                os.remove(os.path.join(findings, leftover))
            lines = [line for line in out.splitlines() if line.startswith("  ") and "reports" in line]
            mine = expected.startswith("ours")
            if len(lines) != 1 or expected not in lines[0] \
                    or f"(ours {int(mine)}, libraries {int(not mine)})" not in out:
                failures += 1
                print(f"FAIL: {layout}, {name}: expected {expected!r}, got:\n{out}")
            else:
                print(f"PASS: {layout}, {name}")

    # A library the build made, run from a copy a test installed elsewhere (no source lines).
    build = os.path.join(work, "build")
    os.makedirs(os.path.join(build, "lib"))
    open(os.path.join(build, "lib", "libtvc-probe.so"), "w").close()
    findings = os.path.join(work, "findings")
    with open(os.path.join(findings, "asan.2"), "w") as f:
        f.write("==2==ERROR: AddressSanitizer: heap-use-after-free on address 0x6 at pc 0x7f bp 0x7 sp 0x8\n"
                "    #0 0x7f10 in Probe::read() (/tmp/home/data/lib/libtvc-probe.so+0x9f73671)\n"
                "    #1 0x7f11 in QObject::event(QEvent*) (/lib/x86_64-linux-gnu/libQt5Core.so.5+0x2dd72f)\n")
    out = summarize(findings, build)
    if "(ours 1, libraries 0)" not in out:
        failures += 1
        print(f"FAIL: a copy of a library of the build: expected ours, got:\n{out}")
    else:
        print("PASS: a copy of a library of the build")

    # A race between two of Qt's own accesses: our frame in the sleep the runtime names as the
    # only order between them, or in the threads' making, does not make it ours.
    for leftover in os.listdir(findings):
        os.remove(os.path.join(findings, leftover))
    with open(os.path.join(findings, "tsan.tst_probe.3"), "w") as f:
        f.write("==================\n"
                "WARNING: ThreadSanitizer: data race (pid=3)\n"
                "  Write of size 8 at 0x7b20 by main thread:\n"
                "    #0 free ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:706 (libtsan.so.2+0x47e82)\n"
                "    #1 QThreadPoolPrivate::reset() <null> (libQt5Core.so.5+0xce875)\n"
                "  Previous write of size 8 at 0x7b20 by thread T5:\n"
                "    #0 memcpy ../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:827 (libtsan.so.2+0x5dda6)\n"
                "    #1 QListData::append(int) <null> (libQt5Core.so.5+0x1096e1)\n"
                "  As if synchronized via sleep:\n"
                "    #0 nanosleep ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:358 (libtsan.so.2+0x620f6)\n"
                f"    #1 ChannelConfigPannel::updateUi() {os.path.join(top, ours)}:90 (tst_probe+0xcf67)\n"
                "  Thread T5 'Thread (pooled)' (tid=9, running) created by main thread at:\n"
                f"    #0 ChannelConfigPannel::updateUi() {os.path.join(top, ours)}:91 (tst_probe+0xcf68)\n"
                "SUMMARY: ThreadSanitizer: data race in QThreadPoolPrivate::reset()\n"
                "==================\n")
    out = summarize(findings, build)
    if "(ours 0, libraries 1)" not in out or "lib libQt5Core.so.5" not in out:
        failures += 1
        print(f"FAIL: a race of Qt's own accesses: expected Qt Core's, got:\n{out}")
    else:
        print("PASS: a race of Qt's own accesses")

    # With a failed test, the first report of each finding is shown in short, last (the log's tail
    # may be all that is left of the run): its headings and their first frames past the runtime's.
    with open(os.path.join(findings, "ctest.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<testsuite tests="1">\n'
                '<testcase name="tst_probe" status="fail"><failure message="Failed"/></testcase>\n</testsuite>\n')
    out = summarize(findings, build)
    shown = out.split("in short:")[-1]
    if "in short:" not in out or "QThreadPoolPrivate::reset()" not in shown or "QListData::append(int)" not in shown \
            or "Previous write of size 8" not in shown or "nanosleep" in shown \
            or out.index("in short:") < out.index("distinct findings"):
        failures += 1
        print(f"FAIL: a failed run's finding shown in short, got:\n{out}")
    else:
        print("PASS: a failed run's finding shown in short")
    os.remove(os.path.join(findings, "ctest.xml"))


    # Frames passed over for the racing one: glibc's (its calls allocate and copy for their caller),
    # except its own time-zone state, and the lock shim's stand-ins for Qt's lock calls (a lock
    # taken there is its caller's).
    shim = os.path.join(top, "tests/support/tsan/tsan-locks.cpp")
    tsan_cases = [
        ("glibc's time zone, reloaded on two threads", "lib libc.so.6", "data race",
         "  Write of size 8 at 0x7b04 by thread T9:\n"
         "    #0 free ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:706 (libtsan.so.2+0x47e82)\n"
         "    #1 tzset_internal time/tzset.c:401 (libc.so.6+0xc5168)\n"
         f"    #2 ChannelConfigPannel::updateUi() {os.path.join(top, ours)}:90 (tst_probe+0xcf67)\n"
         "  Previous write of size 8 at 0x7b04 by thread T6:\n"
         "    #0 malloc ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:647 (libtsan.so.2+0x3ebb8)\n"
         "    #1 __GI___strdup string/strdup.c:42 (libc.so.6+0x9e9a9)\n"
         "    #2 qMkTime(tm*) <null> (libQt5Core.so.5+0xc01fd)\n"),
        ("a block glibc copied for our code", "ours " + ours, "data race",
         "  Write of size 8 at 0x7b04 by thread T9:\n"
         "    #0 free ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:706 (libtsan.so.2+0x47e82)\n"
         f"    #1 ChannelConfigPannel::updateUi() {os.path.join(top, ours)}:90 (tst_probe+0xcf67)\n"
         "  Previous write of size 8 at 0x7b04 by thread T6:\n"
         "    #0 malloc ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:647 (libtsan.so.2+0x3ebb8)\n"
         "    #1 __GI___strdup string/strdup.c:42 (libc.so.6+0x9e9a9)\n"
         f"    #2 ChannelConfigPannel::updateUi() {os.path.join(top, ours)}:95 (tst_probe+0xcf70)\n"),
        ("a lock order of Qt's through the shim", "lib libQt5Gui.so.5", "lock-order-inversion (potential deadlock)",
         "  Cycle in lock order graph: M1 (0x000000000000) => M2 (0x000000000000) => M1\n"
         "  Mutex M2 acquired here while holding mutex M1 in main thread:\n"
         "    #0 __tsan_mutex_post_lock ../../../../src/libsanitizer/tsan/tsan_interface_ann.cpp:377 (libtsan.so.2+0x70f08)\n"
         f"    #1 QMutex::lock() {shim}:1094 (libtvc-tsan-locks.so+0x4e75b)\n"
         "    #2 QOpenGLSharedResource::QOpenGLSharedResource(QOpenGLContextGroup*) <null> (libQt5Gui.so.5+0x18277a)\n"
         f"    #3 ChannelConfigPannel::updateUi() {os.path.join(top, ours)}:90 (tst_probe+0xcf67)\n"
         "  Mutex M1 previously acquired by the same thread here:\n"
         "    #0 __tsan_mutex_post_lock ../../../../src/libsanitizer/tsan/tsan_interface_ann.cpp:377 (libtsan.so.2+0x70f08)\n"
         f"    #1 QMutex::lock() {shim}:1094 (libtvc-tsan-locks.so+0x4e75b)\n"
         "    #2 <null> <null> (libQt5Gui.so.5+0x4d9961)\n"),
    ]
    for name, expected, kind, body in tsan_cases:
        for leftover in os.listdir(findings):
            os.remove(os.path.join(findings, leftover))
        with open(os.path.join(findings, "tsan.tst_probe.4"), "w") as f:
            f.write(f"==================\nWARNING: ThreadSanitizer: {kind} (pid=4)\n" + body
                    + f"SUMMARY: ThreadSanitizer: {kind}\n==================\n")
        out = summarize(findings, build)
        if expected not in out:
            failures += 1
            print(f"FAIL: {name}: expected {expected!r}, got:\n{out}")
        else:
            print(f"PASS: {name}")

    for leftover in os.listdir(findings):
        os.remove(os.path.join(findings, leftover))
    with open(os.path.join(findings, "tsan.tst_probe.5"), "w") as f:
        f.write("==================\nWARNING: ThreadSanitizer: thread leak (pid=5)\n"
                "  Thread T16 (tid=28410, finished) created by main thread at:\n"
                "    #0 pthread_create ../../../../src/libsanitizer/tsan/tsan_interceptors_posix.cpp:1001 (libtsan.so.2+0x5e686)\n"
                f"    #1 pthread_create {os.path.join(top, ours)}:141 (tst_probe+0x10f98)\n"
                "    #2 <null> <null> (obs-ffmpeg.so+0xece4)\n"
                f"    #3 ChannelConfigPannel::updateUi() {os.path.join(top, ours)}:90 (tst_probe+0xcf67)\n"
                "SUMMARY: ThreadSanitizer: thread leak\n==================\n")
    out = summarize(findings, build)
    if "lib obs-ffmpeg.so" not in out or "(ours 0, libraries 1)" not in out:
        failures += 1
        print(f"FAIL: a thread a module started through a test's pthread_create: expected the module's, got:\n{out}")
    else:
        print("PASS: a thread a module started through a test's pthread_create")

    # UBSan's reports beside ASan go to the program's output, which ctest keeps in its junit file.
    for leftover in os.listdir(findings):
        os.remove(os.path.join(findings, leftover))
    with open(os.path.join(findings, "ctest.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<testsuite tests="1">\n'
                '<testcase name="tst_probe" status="fail"><failure message="Failed"/><system-out>'
                f"PASS   : Probe::initTestCase()\n{os.path.join(top, ours)}:70:5: runtime error: signed integer "
                "overflow: 2147483647 + 1 cannot be represented in type 'int'\n"
                "</system-out></testcase>\n</testsuite>\n")
    out = summarize(findings, build)
    if "ubsan signed integer overflow" not in out or "ours " + ours not in out:
        failures += 1
        print(f"FAIL: undefined behaviour in a test's output: expected ours, got:\n{out}")
    else:
        print("PASS: undefined behaviour in a test's output")

sys.exit(1 if failures else 0)
