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

status=0
(cd "$build" && ctest --output-on-failure --parallel "${TVC_JOBS:-$(nproc)}" --timeout 300 "$@") || status=$?
if [ "$status" -ne 0 ]; then
    # A test that fails in the loaded parallel run runs once more alone: a fault fails again and
    # ends the run; one that passes alone is named as flaky, to be mended, never silently kept.
    echo "test.sh: running the failed tests again, one at a time" >&2
    (cd "$build" && ctest --output-on-failure --rerun-failed --timeout 300) || exit "$status"
    echo "test.sh: FLAKY: the tests that failed above passed when run alone" >&2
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
    TVC_JOBS="${TVC_JOBS:-$(nproc)}" TVC_SANITIZE_BUILD_DIR= bash "$top/scripts/sanitize.sh" --ci
fi
