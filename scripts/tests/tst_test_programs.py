#!/usr/bin/env python3
"""The sanitizer stage's choice of programs to build (scripts/sanitize/test-programs.py), in a tree
where nothing is built yet: a split test's part, a test in a nested folder, a fuzz corpus test that
the tree does not list, and a name it does not hold.
  tst_test_programs.py <tree top>"""
import os
import subprocess
import sys
import tempfile

top = os.path.realpath(sys.argv[1])
script = os.path.join(top, "scripts/sanitize/test-programs.py")

with tempfile.TemporaryDirectory() as build:
    os.makedirs(os.path.join(build, "main/app/tests"))
    with open(os.path.join(build, "CTestTestfile.cmake"), "w") as f:
        f.write('subdirs("main")\n')
    with open(os.path.join(build, "main/app/tests/CTestTestfile.cmake"), "w") as f:
        f.write(f'add_test([=[app_tst_exit]=] "{build}/tests/app_tst_exit")\n'
                'set_tests_properties([=[app_tst_exit]=] PROPERTIES  TIMEOUT "400")\n'
                f'add_test([=[app_tst_exit_broadcast]=] "{build}/tests/app_tst_exit" "sigtermEnds")\n'
                f'add_test([=[channels_tst_store]=] "{build}/tests/channels_tst_store")\n')
    done = subprocess.run([sys.executable, script, build, "app_tst_exit_broadcast", "app_tst_exit",
                           "channels_tst_store", "fuzz_rtmp_corpus", "nowhere_tst_gone"],
                          capture_output=True, text=True, check=True)
    got = done.stdout.split()
    want = ["app_tst_exit", "channels_tst_store", "fuzz_rtmp_replay", "nowhere_tst_gone"]
    if got != want:
        print(f"FAIL: programs {got}, wanted {want}")
        sys.exit(1)
print("PASS")
