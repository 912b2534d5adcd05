#!/usr/bin/env bash
# Builds the whole tree with GCC, AddressSanitizer and UndefinedBehaviorSanitizer in a tree of its
# own (build-sanitize/ beside build/) and runs every test there; CI does not run it.
#   scripts/sanitize.sh [ctest arguments...]      e.g. -R window_ to run a subset
#   scripts/sanitize.sh --thread [ctest arguments...]
# --thread builds a ThreadSanitizer tree instead (build-tsan/), only the test programs of the parts
# that share state across threads (scripts/sanitize/tsan-tests.txt), and runs those.
# Each process's reports go to <tree>/findings/ (asan.<pid>, ubsan.<pid>, tsan.<pid>); at the end a
# summary groups them by kind and by the first frame that is not the sanitizer's own: in our tree or
# in a library (libobs and its modules, Qt, Mesa...). Known findings of those libraries are
# suppressed by scripts/sanitize/lsan.supp, ubsan.supp and tsan.supp (each entry says why).
# Environment:
#   TVC_SANITIZE_BUILD_DIR  the tree (default build-sanitize/ or build-tsan/ beside build/)
#   TVC_JOBS                build and ctest jobs (default 3: it is a second full tree)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode=ON
suffix=sanitize
if [ "${1:-}" = "--thread" ]; then
    mode=thread
    suffix=tsan
    shift
fi
build="${TVC_SANITIZE_BUILD_DIR:-${TVC_BUILD_DIR:-$top/build}-$suffix}"
jobs="${TVC_JOBS:-3}"

bash "$top/scripts/setup.sh"

. "$top/scripts/ccache-env.sh"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTVC_SANITIZE=$mode \
        -DTVC_BUILD_BENCHMARKS=OFF >/dev/null
else
    cmake -S "$top" -B "$build" >/dev/null
fi
. "$top/scripts/automoc-refresh.sh"
tvc_refresh_automoc "$build"
targets=()
if [ "$mode" = thread ]; then
    # The test programs of the threaded parts, one name a line; ctest runs only those.
    mapfile -t targets < <(grep -v '^\s*\(#\|$\)' "$top/scripts/sanitize/tsan-tests.txt")
    cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
else
    cmake --build "$build" --parallel "$jobs"
fi

. "$top/scripts/xvfb.sh"
tvc_start_xvfb

findings="$build/findings"
rm -rf "$findings"
mkdir -p "$findings"
# Reports go to files (a test's own output stays readable); a finding fails its test.
# The programs' own crash handler and the freeze dumps are features under test: a handler the
# program installs takes SIGSEGV over from AddressSanitizer's, and core files are written (the
# shadow memory left out of them).
export ASAN_OPTIONS="log_path=$findings/asan:detect_leaks=1:abort_on_error=0:detect_odr_violation=1:allow_user_segv_handler=1:disable_coredump=0:use_madv_dontdump=1${TVC_ASAN_EXTRA:+:$TVC_ASAN_EXTRA}"
# Leaks are counted from the reports; they do not fail a test, so that the run shows the rest.
export LSAN_OPTIONS="suppressions=$top/scripts/sanitize/lsan.supp:print_suppressions=0:exitcode=0"
export UBSAN_OPTIONS="log_path=$findings/ubsan:print_stacktrace=1:halt_on_error=0:suppressions=$top/scripts/sanitize/ubsan.supp"
# Every race is reported (a process goes on after one); a report fails its test (exit code 66).
export TSAN_OPTIONS="log_path=$findings/tsan:log_exe_name=1:halt_on_error=0:second_deadlock_stack=1:suppressions=$top/scripts/sanitize/tsan.supp${TVC_TSAN_EXTRA:+:$TVC_TSAN_EXTRA}"

# Without a session bus libdbus (Qt's D-Bus thread) forks to autolaunch one, and under
# AddressSanitizer the forked child can stop in the allocator's lock that another thread held at
# the fork. An address with no bus behind it fails at once, without the fork; the tests that need a
# bus start their own.
if [ "$mode" = ON ] && [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$findings/no-session-bus"
fi

filter=()
if [ "$mode" = thread ]; then
    filter=(-R "^($(IFS='|'; echo "${targets[*]}"))\$")
fi
status=0
# A hung test's stack dump (every thread, the main one last) is kept whole.
(cd "$build" && ctest --parallel "$jobs" --timeout 900 --test-output-size-failed 16000000 \
    --output-junit "$findings/ctest.xml" "${filter[@]}" "$@") \
    >"$findings/ctest.log" 2>&1 || status=$?
tail -n 40 "$findings/ctest.log"
python3 "$top/scripts/sanitize/summarize.py" "$top" "$findings" "$build"
exit "$status"
