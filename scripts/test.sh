#!/usr/bin/env bash
# Sets the machine up (when needed), builds the tree and runs every test, checks a user's package
# (scripts/tests/check-package.sh), then runs each fuzz
# target for a few seconds from its seed corpus, so that they keep building and running
# (TVC_FUZZ_SMOKE=0 skips that step; TVC_FUZZ_SMOKE_SECONDS sets its time, default 3).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TVC_BUILD_DIR:-$top/build}"

bash "$top/scripts/build.sh"

# shellcheck source=xvfb.sh
. "$top/scripts/xvfb.sh"
tvc_start_xvfb

outcome="$top/scripts/test_outcome.py"
unstable="$top/tests/unstable.txt"
python3 "$outcome" unstable "$unstable"

# Every process the run starts carries the run's mark in its environment, so that one left after
# it is found (and ended) without touching the machine's own; so are new entries of the shared
# temporary folders (TVC_TEST_LEFTOVERS_IGNORE, a regular expression, leaves out paths that other
# work on a shared machine makes meanwhile).
run_id="$$-$(date +%s%N)"
outcomes="$build/Testing/outcome"
mkdir -p "$outcomes"
rm -f "$outcomes"/*.log
python3 "$outcome" snapshot "$outcomes/shared-folders-before" /tmp /dev/shm
# The test programs name their private trees in the run's list (TVC_TEST_RUN_TREES), so that a
# tree left by this run is told from one of another run on the same machine.
export TVC_TEST_RUN_TREES="$outcomes/trees.txt"
: > "$TVC_TEST_RUN_TREES"

verdict=0
status=0
(cd "$build" && TVC_TEST_RUN="$run_id" ctest --output-on-failure --parallel "${TVC_JOBS:-$(nproc)}" --timeout 300 "$@") || status=$?
cp "$build/Testing/Temporary/LastTest.log" "$outcomes/parallel.log" 2>/dev/null || true
if [ "$status" -ne 0 ]; then
    # A test that fails in the loaded parallel run runs once more alone: a fault fails again and
    # fails the run; one that passes alone fails the run too, named, unless tests/unstable.txt
    # lists it with its known cause. Load and timing faults are what a parallel run finds.
    cp "$build/Testing/Temporary/LastTestsFailed.log" "$outcomes/failed-first.log" 2>/dev/null || true
    echo "test.sh: running the failed tests again, one at a time" >&2
    rerun=0
    (cd "$build" && TVC_TEST_RUN="$run_id" ctest --output-on-failure --rerun-failed --timeout 300) || rerun=$?
    cp "$build/Testing/Temporary/LastTest.log" "$outcomes/rerun.log" 2>/dev/null || true
    python3 "$outcome" reruns "$unstable" "$outcomes/failed-first.log" "$rerun" || verdict=1
fi

python3 "$outcome" skips "$outcomes"/parallel.log "$outcomes"/rerun.log || verdict=1
python3 "$outcome" leftovers "$run_id" "$outcomes/shared-folders-before" /tmp /dev/shm || verdict=1
if [ "$verdict" -ne 0 ]; then
    echo "test.sh: the run FAILED (see the lines above)" >&2
    exit 1
fi

# A user's package, built in a tree of its own (mostly cache hits): no test key or hook in it, and
# its launcher refuses a package signed with the test key (TVC_PACKAGE_CHECK=0 skips it).
if [ "${TVC_PACKAGE_CHECK:-1}" != 0 ] && [ "$#" -eq 0 ]; then
    bash "$top/scripts/tests/check-package.sh" "$build"
fi

if [ "${TVC_FUZZ_SMOKE:-1}" != 0 ] && [ "$#" -eq 0 ]; then
    TVC_FUZZ_BUILD_DIR="${TVC_FUZZ_BUILD_DIR:-$build-fuzz}" bash "$top/scripts/fuzz.sh" "${TVC_FUZZ_SMOKE_SECONDS:-3}"
fi

# The sanitizers' stage (scripts/sanitize.sh --ci): every parser and door of outside bytes under
# AddressSanitizer and UndefinedBehaviorSanitizer, the camera, the phone and the channel store
# under ThreadSanitizer, each in a tree of its own beside the build; a finding fails the run.
# TVC_SANITIZE_CI=0 skips it.
if [ "${TVC_SANITIZE_CI:-1}" != 0 ] && [ "$#" -eq 0 ]; then
    TVC_TEST_RUN="$run_id" TVC_JOBS="${TVC_JOBS:-$(nproc)}" TVC_SANITIZE_BUILD_DIR= bash "$top/scripts/sanitize.sh" --ci
    # Its programs leave nothing behind either.
    python3 "$outcome" leftovers "$run_id" "$outcomes/shared-folders-before" /tmp /dev/shm || {
        echo "test.sh: the sanitizers' stage left the entries above" >&2
        exit 1
    }
fi
