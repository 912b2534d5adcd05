#!/usr/bin/env bash
# Builds the whole tree with GCC, AddressSanitizer and UndefinedBehaviorSanitizer in a tree of its
# own (build-sanitize/ beside build/) and runs every test there; CI does not run it.
#   scripts/sanitize.sh [ctest arguments...]      e.g. -R window_ to run a subset
# Each process's reports go to <tree>/findings/ (asan.<pid>, ubsan.<pid>); at the end a summary
# groups them by kind and by the first frame that is not the sanitizer's own: in our tree or in a
# library (libobs and its modules, Qt, Mesa...). Known findings of those libraries are suppressed
# by scripts/sanitize/lsan.supp and scripts/sanitize/ubsan.supp (each entry says why).
# Environment:
#   TVC_SANITIZE_BUILD_DIR  the tree (default build-sanitize/ beside build/)
#   TVC_JOBS                build and ctest jobs (default 3: it is a second full tree)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TVC_SANITIZE_BUILD_DIR:-${TVC_BUILD_DIR:-$top/build}-sanitize}"
jobs="${TVC_JOBS:-3}"

bash "$top/scripts/setup.sh"

. "$top/scripts/ccache-env.sh"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTVC_SANITIZE=ON \
        -DTVC_BUILD_BENCHMARKS=OFF >/dev/null
else
    cmake -S "$top" -B "$build" >/dev/null
fi
. "$top/scripts/automoc-refresh.sh"
tvc_refresh_automoc "$build"
cmake --build "$build" --parallel "$jobs"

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

status=0
(cd "$build" && ctest --parallel "$jobs" --timeout 900 --output-junit "$findings/ctest.xml" "$@") \
    >"$findings/ctest.log" 2>&1 || status=$?
tail -n 40 "$findings/ctest.log"
python3 "$top/scripts/sanitize/summarize.py" "$top" "$findings"
exit "$status"
