#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) in
# their own tree and runs each for the given time, starting from its seed corpus (fuzz/corpus/).
#   scripts/fuzz.sh [seconds per target, default 60] [target...]
# Prints per target, in the order given, the executions, the executions per second and whether
# it found a crash.
# Environment:
#   TVC_FUZZ_BUILD_DIR  the fuzz tree (default build-fuzz/ beside build/)
#   TVC_FUZZ_WORKERS    processes per target (libFuzzer -jobs/-workers), default 1
#   TVC_FUZZ_PARALLEL   targets run at once, default the cores over the workers per target
#   TVC_FUZZ_RUNS       stop each process after this many executions (default: run for the time)
#   TVC_BUILD_JOBS      parallel compile jobs (default: all cores)
#   ASAN_OPTIONS        default: no allocation stacks, a smaller quarantine. Over millions of
#                       inputs recording every allocation's stack costs a third of the time; run
#                       a crash's input again with ASAN_OPTIONS= to see them.
# New inputs go to <tree>/corpus/<target>/, crashes to <tree>/artifacts/<target>/. Exits 1 when a
# target crashed.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TVC_FUZZ_BUILD_DIR:-$top/build-fuzz}"
seconds="${1:-60}"
shift || true
workers="${TVC_FUZZ_WORKERS:-1}"
jobs="${TVC_BUILD_JOBS:-$(nproc)}"

bash "$top/scripts/setup.sh" --packages
bash "$top/scripts/setup.sh" --fuzz

. "$top/scripts/ccache-env.sh"
if [ ! -f "$build/build.ninja" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTVC_FUZZING=ON -DBUILD_TESTING=OFF >/dev/null
else
    cmake -S "$top" -B "$build" >/dev/null
fi
. "$top/scripts/automoc-refresh.sh"
tvc_refresh_automoc "$build"
cmake --build "$build" --target tvc_fuzz_targets --parallel "$jobs"

targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
    for dir in "$top"/fuzz/corpus/*/; do
        targets+=("$(basename "$dir")")
    done
fi

# The targets write many small files: a memory file system keeps that off the disk.
scratch_parent=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_parent=/dev/shm
scratch="$(mktemp -d "$scratch_parent/tvc-fuzz-run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS="${ASAN_OPTIONS-malloc_context_size=0:quarantine_size_mb=64}"

# Runs one target; its table row goes to $scratch/row-<target>. Returns 1 when it crashed.
fuzz_one() {
    local target="$1"
    local program="$build/fuzz/fuzz_$target"
    local work="$build/corpus/$target"
    local artifacts="$build/artifacts/$target"
    local logs="$scratch/logs-$target"
    local own_tmp="$scratch/tmp-$target"
    mkdir -p "$work" "$artifacts" "$logs" "$own_tmp"
    local before after status=0 executions rate crash=none
    before="$(find "$artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)"
    local args=(-max_total_time="$seconds" -print_final_stats=1 -timeout=30 -rss_limit_mb=4096
                -artifact_prefix="$artifacts/")
    [ -n "${TVC_FUZZ_RUNS:-}" ] && args+=(-runs="$TVC_FUZZ_RUNS")
    # Qt's network threads and the resource manager keep caches across inputs, so libFuzzer would
    # run nearly every input again to scan the whole heap for leaks (four fifths of the time for
    # the replies, a tenth for the resource files). Leaks are still checked at exit.
    case "$target" in http_reply | resource_files) args+=(-detect_leaks=0) ;; esac
    (
        cd "$logs"
        export TMPDIR="$own_tmp"
        if [ "$workers" -gt 1 ]; then
            "$program" "${args[@]}" -jobs="$workers" -workers="$workers" "$work" "$top/fuzz/corpus/$target" \
                >"$logs/main.log" 2>&1
        else
            "$program" "${args[@]}" "$work" "$top/fuzz/corpus/$target" >"$logs/fuzz-0.log" 2>&1
        fi
    ) || status=$?
    read -r executions rate < <(cat "$logs"/fuzz-*.log | awk '
        /stat::number_of_executed_units:/ { n += $2 }
        /stat::average_exec_per_sec:/ { r += $2 }
        END { printf "%d %d\n", n, r }')
    after="$(find "$artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)"
    if [ "$status" -ne 0 ] || [ "$after" -gt "$before" ]; then
        crash="FOUND (exit $status; $artifacts)"
        cat "$logs"/*.log | grep -m 20 -E 'ERROR|SUMMARY|tvc-fuzz:|runtime error' >&2 || true
        cp "$logs"/*.log "$artifacts/" 2>/dev/null || true
    fi
    printf '%-16s %14s %10s  %s\n' "$target" "$executions" "$rate" "$crash" >"$scratch/row-$target"
    [ "$crash" = none ]
}

for target in "${targets[@]}"; do
    [ -x "$build/fuzz/fuzz_$target" ] || { echo "fuzz: no target $target" >&2; exit 1; }
done

# The targets are independent: as many run at once as there are cores for their workers
# (TVC_FUZZ_PARALLEL sets it).
parallel="${TVC_FUZZ_PARALLEL:-$(( jobs / workers > 0 ? jobs / workers : 1 ))}"
pids=()
for target in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        wait -n || true
    done
    fuzz_one "$target" &
    pids+=("$!")
done
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
printf '%-16s %14s %10s  %s\n' target executions exec/s crash
for target in "${targets[@]}"; do
    cat "$scratch/row-$target"
done
exit "$failed"
