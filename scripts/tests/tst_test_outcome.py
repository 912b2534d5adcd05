#!/usr/bin/env python3
"""The test command's judgements beyond ctest (scripts/test_outcome.py): a rerun pass fails unless
the test is listed as unstable, a skip fails unless its reason is of an allowed kind, and a process
of the run or a new temporary entry left after it fails.
  tst_test_outcome.py <tree top>"""
import os
import subprocess
import sys
import tempfile
import time

top = os.path.realpath(sys.argv[1])
script = os.path.join(top, "scripts/test_outcome.py")
failures = []


def run(*args, ignore=None):
    # The outer run's own leave-out stays out.
    env = dict(os.environ)
    env.pop("TVC_TEST_LEFTOVERS_IGNORE", None)
    if ignore:
        env["TVC_TEST_LEFTOVERS_IGNORE"] = ignore
    done = subprocess.run([sys.executable, script, *args], capture_output=True, text=True, env=env)
    return done.returncode, done.stdout


def check(name, condition, detail=""):
    if not condition:
        failures.append(f"{name}: {detail}")


with tempfile.TemporaryDirectory() as folder:
    listed = os.path.join(folder, "unstable.txt")
    with open(listed, "w") as f:
        f.write("# comment\nwindow_tst_known  its dialog shows late under load\n")
    failed = os.path.join(folder, "failed.log")

    # Reruns: a listed test's rerun pass is reported, another's fails the run and is named; a rerun
    # that failed again passes its status on.
    with open(failed, "w") as f:
        f.write("12:window_tst_known\n")
    code, out = run("reruns", listed, failed, "0")
    check("listed rerun pass", code == 0 and "listed as unstable" in out, out)
    with open(failed, "w") as f:
        f.write("12:window_tst_known\n40:frame_tst_other\n")
    code, out = run("reruns", listed, failed, "0")
    check("unlisted rerun pass", code == 1 and "frame_tst_other passed only on its rerun" in out, out)
    code, out = run("reruns", listed, failed, "8")
    check("failed again", code == 8, out)
    code, out = run("unstable", listed)
    check("list printed", "window_tst_known: its dialog shows late under load" in out, out)

    # Skips, counted by reason, with a data tag holding brackets and spaces.
    log = os.path.join(folder, "LastTest.log")
    lines = [
        "3/9 Test: v4l2_tst_camera",
        "SKIP   : TestV4l2::opens(a (b) c) needs hardware this machine lacks: a V4L2 camera",
        "   Loc: [x.cpp(4)]",
        "4/9 Test: platform_tst_registry",
        "SKIP   : TestRegistry::full() needs a second file system: a small tmpfs",
    ]
    with open(log, "w") as f:
        f.write("\n".join(lines) + "\n")
    code, out = run("skips", log)
    check("allowed skips", code == 0 and "2 test function(s) skipped" in out
          and "v4l2_tst_camera opens(a (b) c)" in out, out)
    with open(log, "a") as f:
        f.write("5/9 Test: frame_tst_toasts\nSKIP   : T::burst() no two toasts shared a millisecond\n")
    code, out = run("skips", log)
    check("refused skip", code == 1 and "NOT ALLOWED: no two toasts shared a millisecond: 1" in out, out)

    # Leftovers: a process with the run's mark and a new entry of a watched folder.
    watched = os.path.join(folder, "tmp")
    os.mkdir(watched)
    open(os.path.join(watched, "before"), "w").close()
    snapshot = os.path.join(folder, "snapshot")
    run("snapshot", snapshot, watched)
    code, out = run("leftovers", "run-1", snapshot, watched)
    check("nothing left", code == 0 and out == "", out)
    open(os.path.join(watched, "left"), "w").close()
    env = dict(os.environ, TVC_TEST_RUN="run-2")
    child = subprocess.Popen(["sleep", "60"], env=env)
    try:
        time.sleep(0.2)
        code, out = run("leftovers", "run-2", snapshot, watched)
        check("left entry and process", code == 1 and f"{watched}/left was made" in out
              and f"process {child.pid} of the run" in out, out)
        child.wait(timeout=10)
        check("left process ended", child.returncode == -9, str(child.returncode))
        code, out = run("leftovers", "run-2", snapshot, watched, ignore="/left$")
        check("ignored entry", code == 0, out)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()

    # A library's own leftover is named but does not fail the run; the same folder's other entries do.
    sys.dont_write_bytecode = True
    sys.path.insert(0, os.path.dirname(script))
    import test_outcome
    check("chromium's shared memory", test_outcome.library_leftover("/dev/shm/.org.chromium.Chromium.4oHWtu")
          and not test_outcome.library_leftover("/dev/shm/tvc-0-pool-camera")
          and not test_outcome.library_leftover("/tmp/.org.chromium.Chromium.4oHWtu"), "")

    # Private trees: one this run listed and left is named, another run's is not this run's.
    trees_folder = os.path.join(folder, "trees")
    os.mkdir(trees_folder)
    tree_snapshot = os.path.join(folder, "tree-snapshot")
    run("snapshot", tree_snapshot, trees_folder)
    ours = os.path.join(trees_folder, "tvc-test-ours")
    theirs = os.path.join(trees_folder, "tvc-test-theirs")
    os.mkdir(ours)
    os.mkdir(theirs)
    listing = os.path.join(folder, "trees.txt")
    with open(listing, "w") as f:
        f.write(ours + "\n")
    env = dict(os.environ, TVC_TEST_RUN_TREES=listing)
    env.pop("TVC_TEST_LEFTOVERS_IGNORE", None)
    done = subprocess.run([sys.executable, script, "leftovers", "run-3", tree_snapshot, trees_folder],
                          capture_output=True, text=True, env=env)
    check("trees of the run", done.returncode == 1 and ours in done.stdout and theirs not in done.stdout,
          done.stdout)

for failure in failures:
    print("FAIL:", failure)
print("passed" if not failures else f"{len(failures)} failed")
sys.exit(1 if failures else 0)
