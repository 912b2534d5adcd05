#!/usr/bin/env bash
# Builds the tree with GCC, AddressSanitizer and UndefinedBehaviorSanitizer in a tree of its own
# (build-sanitize/ beside build/) and runs every test there.
#   scripts/sanitize.sh [ctest arguments...]      e.g. -R window_ to run a subset
#   scripts/sanitize.sh --thread [ctest arguments...]
#   scripts/sanitize.sh --ci
#   scripts/sanitize.sh --unsuppressed [--thread] [ctest arguments...]
# --thread builds a ThreadSanitizer tree instead (build-tsan/), only the test programs of the parts
# that share state across threads (scripts/sanitize/tsan-tests.txt), and runs those.
# --ci (the test command's last stage) builds and runs, in both trees, only the programs of
# scripts/sanitize/ci-asan.txt (every parser and door of outside bytes) and ci-tsan.txt (the
# camera, the phone, the channel store, the real studio's programs).
# --unsuppressed runs without the suppression files and nothing fails for a report; the summary
# then matches every suppression entry against the reports and names each entry that would hide a
# finding of ours (the proof that an entry is the library's own).
# A finding fails its test: an AddressSanitizer error ends the process, an undefined behaviour too
# (-fno-sanitize-recover=all, halt_on_error), a leak exits with LeakSanitizer's 23 and a race with
# ThreadSanitizer's 66. Modules stay loaded (tests/support/sanitize), so every frame has its name.
# Each process's reports go to <tree>/findings/ (asan.<program>.<pid>, ubsan..., tsan...); at the
# end a summary groups them by kind and by their first frame of ours, else of a library. Leaks whose
# stacks the fast unwinder cut short at a library (no frame pointers there) are found again by a
# rerun of their programs with the full unwinder (findings/full/). Known findings of the libraries
# are suppressed by scripts/sanitize/lsan.supp, ubsan.supp and tsan.supp: one function of a library
# per entry, each with why and the proof that the access or allocation is the library's own.
# Environment:
#   TVC_SANITIZE_BUILD_DIR  the tree (default build-sanitize/ or build-tsan/ beside build/)
#   TVC_JOBS                build and ctest jobs (default 3: it is a second full tree)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode=ON
suffix=sanitize
supp="$top/scripts/sanitize"
report_exit=
if [ "${1:-}" = "--ci" ]; then
    shift
    # Both trees, one after the other; the stage fails when either does.
    ci_status=0
    TVC_SANITIZE_LIST=ci-asan.txt bash "$0" "$@" || ci_status=$?
    TVC_SANITIZE_LIST=ci-tsan.txt bash "$0" --thread "$@" || ci_status=$?
    exit "$ci_status"
fi
if [ "${1:-}" = "--unsuppressed" ]; then
    report_exit=0
    shift
fi
if [ "${1:-}" = "--thread" ]; then
    mode=thread
    suffix=tsan
    shift
fi
build="${TVC_SANITIZE_BUILD_DIR:-${TVC_BUILD_DIR:-$top/build}-$suffix}"
jobs="${TVC_JOBS:-3}"
# Empty suppression files, in the tree (nothing left in /tmp) and readable by every user a test
# runs as.
if [ -n "$report_exit" ]; then
    supp="$build/no-suppressions"
    mkdir -p "$supp"
    touch "$supp/lsan.supp" "$supp/ubsan.supp" "$supp/tsan.supp"
    chmod 755 "$supp"
    chmod 644 "$supp"/*.supp
fi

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
# A list of ctest names, one a line (ci-asan.txt, ci-tsan.txt, tsan-tests.txt); ctest runs only
# those, and only their programs are built (fuzz_<name>_corpus runs fuzz_<name>_replay).
list="${TVC_SANITIZE_LIST:-}"
if [ -z "$list" ] && [ "$mode" = thread ]; then
    list=tsan-tests.txt
fi
tests=()
targets=()
if [ -n "$list" ]; then
    mapfile -t tests < <(grep -v '^\s*\(#\|$\)' "$top/scripts/sanitize/$list")
    # A test's target is its program (a split test's part runs its whole program's target;
    # fuzz_<name>_corpus runs fuzz_<name>_replay), read before anything is built.
    mapfile -t targets < <(python3 "$top/scripts/sanitize/test-programs.py" "$build" "${tests[@]}")
fi
# The tools the build runs (a network's check) are not under test: their reports neither show
# nor fail the build.
export TSAN_OPTIONS="report_bugs=0:exitcode=0" ASAN_OPTIONS="detect_leaks=0"
if [ "${#targets[@]}" -gt 0 ]; then
    cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
else
    cmake --build "$build" --parallel "$jobs"
fi

. "$top/scripts/xvfb.sh"
tvc_start_xvfb

findings="$build/findings"
rm -rf "$findings"
mkdir -p "$findings"
# A program whose checks need an unprivileged user runs as a throw-away one when started as root
# (tests/support/TestEnvironment.cpp): its reports must reach the folder too.
chmod 1777 "$findings"
# Reports go to files (a test's own output stays readable); a finding fails its test.
# The programs' own crash handler and the freeze dumps are features under test: a handler the
# program installs takes SIGSEGV over from AddressSanitizer's, and core files are written (the
# shadow memory left out of them). A leak's stack is kept 64 frames deep, enough to reach our code
# under Qt's event loop.
asan_options() {
    echo "log_path=$1/asan:log_exe_name=1:detect_leaks=1:abort_on_error=0:detect_odr_violation=1:allow_user_segv_handler=1:disable_coredump=0:use_madv_dontdump=1:malloc_context_size=64$2${TVC_ASAN_EXTRA:+:$TVC_ASAN_EXTRA}"
}
export ASAN_OPTIONS="$(asan_options "$findings" "")"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0${report_exit:+:exitcode=$report_exit}"
export UBSAN_OPTIONS="log_path=$findings/ubsan:log_exe_name=1:print_stacktrace=1:halt_on_error=${report_exit:-1}:suppressions=$supp/ubsan.supp"
# The libraries' own worker pools run their work on the calling thread: llvmpipe's rasteriser
# threads, OpenCV's parallel loops (TBB) and GLib's event dispatcher (Qt's own takes its place)
# hand work over inside the library, where the sanitizer sees no lock, and no code of ours runs on
# them; Mesa's shader cache, whose writer threads meet at a barrier of Mesa's, is not used. Our
# threads and the libraries' other threads stay as they are.
if [ "$mode" = thread ]; then
    export LP_NUM_THREADS=0 OPENCV_FOR_THREADS_NUM=1 QT_NO_GLIB=1 MESA_SHADER_CACHE_DISABLE=true
fi
# Every race is reported (a process goes on after one); a report fails its test (exit code 66).
# Without the suppressions a report fails nothing, but a crash still does: the runtime's own death
# would take the same exit code, so it aborts instead.
export TSAN_OPTIONS="log_path=$findings/tsan:log_exe_name=1:halt_on_error=0:second_deadlock_stack=1:suppressions=$supp/tsan.supp${report_exit:+:exitcode=$report_exit:abort_on_error=1}${TVC_TSAN_EXTRA:+:$TVC_TSAN_EXTRA}"

# Without a session bus libdbus (Qt's D-Bus thread) forks to autolaunch one, and under
# AddressSanitizer the forked child can stop in the allocator's lock that another thread held at
# the fork. An address with no bus behind it fails at once, without the fork; the tests that need a
# bus start their own.
if [ "$mode" = ON ] && [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$findings/no-session-bus"
fi

filter=()
if [ "${#tests[@]}" -gt 0 ]; then
    filter=(-R "^($(IFS='|'; echo "${tests[*]}"))\$")
fi
status=0
# A hung test's stack dump (every thread, the main one last) is kept whole.
(cd "$build" && ctest --parallel "$jobs" --timeout 900 --test-output-size-failed 16000000 \
    --output-junit "$findings/ctest.xml" "${filter[@]}" "$@") \
    >"$findings/ctest.log" 2>&1 || status=$?
tail -n 40 "$findings/ctest.log"
summarize=(python3 "$top/scripts/sanitize/summarize.py")
if [ -n "$report_exit" ]; then
    summarize+=(--unsuppressed)
fi
"${summarize[@]}" "$top" "$findings" "$build" >"$findings/summary.txt" || true
# The programs whose leak stacks stopped at a library run again with the full unwinder; their
# reports there take the first run's place, and their tests' verdict is the rerun's.
if [ -s "$findings/truncated.txt" ]; then
    mkdir -p "$findings/full"
    chmod 1777 "$findings/full"
    mapfile -t again < <(sed 's/^\(fuzz_.*\)_replay$/\1_corpus/' "$findings/truncated.txt")
    echo "sanitize.sh: again with the full unwinder: ${again[*]}"
    again_status=0
    # Mesa's softpipe in place of llvmpipe: llvmpipe's LLVM registers the frames of the code it
    # compiles, and libgcc's unwinder, looking them up under its own lock, allocates there; with
    # the full unwinder on malloc that allocation unwinds again into the same lock and the thread
    # hangs for good.
    (cd "$build" && ASAN_OPTIONS="$(asan_options "$findings/full" ":fast_unwind_on_malloc=0")" \
        GALLIUM_DRIVER=softpipe DRAW_USE_LLVM=0 \
        ctest --parallel "$jobs" --timeout 1800 --output-on-failure \
        -R "^($(IFS='|'; echo "${again[*]}"))\$") >"$findings/full/ctest.log" 2>&1 || again_status=$?
    tail -n 20 "$findings/full/ctest.log"
    # The first run's verdict stands unless every test it failed was rerun here and passed.
    failed_first="$(python3 -c 'import sys, xml.etree.ElementTree as E
print("\n".join(sorted(c.get("name") for c in E.parse(sys.argv[1]).getroot().iter("testcase")
                       if c.get("status") not in ("run", None) or c.find("failure") is not None)))' \
        "$findings/ctest.xml")"
    if [ "$again_status" -ne 0 ]; then
        status=$again_status
    elif [ -z "$(comm -23 <(printf '%s\n' "$failed_first" | sed '/^$/d') <(printf '%s\n' "${again[@]}" | sort))" ]; then
        status=0
    fi
fi
summary_status=0
"${summarize[@]}" "$top" "$findings" "$build" >"$findings/summary.txt" || summary_status=$?
cat "$findings/summary.txt"
if [ "$summary_status" -ne 0 ] && [ "$status" -eq 0 ]; then
    status=$summary_status
fi
exit "$status"
