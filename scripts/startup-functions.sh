#!/usr/bin/env bash
# Writes main/app/startup-functions.txt: the program's own functions that one start runs, from the
# launcher's exec to the main view's first show, one symbol a line. The program's link lays them
# side by side (main/CMakeLists.txt), so that the start maps a few hundred KiB of the program's
# code and not most of it. Run it on a built tree when the start has changed much; a function the
# list names that no longer exists is skipped by the link, one it lacks only sits elsewhere.
# Usage: scripts/startup-functions.sh [build folder]  (needs valgrind; an X display or Xvfb)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-${TVC_BUILD_DIR:-$top/build}}" && pwd)"
out="$top/main/app/startup-functions.txt"
for tool in valgrind callgrind_control python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "startup-functions: $tool is missing" >&2; exit 1; }
done
[ -x "$build/bin/TalvoCast" ] && [ -x "$build/bin/TALVOLauncher" ] || {
    echo "startup-functions: $build has no built TalvoCast and TALVOLauncher" >&2
    exit 1
}

work="$(mktemp -d)"
launcher_pid=
cleanup() {
    [ -z "$launcher_pid" ] || kill "$launcher_pid" 2>/dev/null || true
    [ -z "${TVC_XVFB_PID:-}" ] || kill "$TVC_XVFB_PID" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=xvfb.sh
. "$top/scripts/xvfb.sh"
tvc_start_xvfb
# Again after the X server's start, whose own trap this one takes over.
trap cleanup EXIT

# A user folder of its own, started once so that the measured start is not a first start; the
# network goes to a closed port.
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
for proxy in http_proxy https_proxy HTTPS_PROXY all_proxy ALL_PROXY; do export "$proxy=http://127.0.0.1:9"; done
unset no_proxy NO_PROXY TVC_IPCBUS_MAIN

# Starts the launcher with the given studio program and waits for the first show (studio_pid).
studio_pid=
start() {
    "$build/bin/TALVOLauncher" --studio-program="$1" >"$work/launcher.out" 2>&1 &
    launcher_pid=$!
    for _ in $(seq 1 1200); do
        studio_pid="$(sed -n 's/.*studio started pid=\([0-9]*\).*/\1/p' "$work/launcher.out" | head -n 1)"
        if [ -n "$studio_pid" ] &&
            grep -qs "main view first shown" "$XDG_CONFIG_HOME"/TalvoCast/tracelog/*-"$studio_pid".jsonl; then
            return 0
        fi
        kill -0 "$launcher_pid" 2>/dev/null || break
        sleep 0.25
    done
    echo "startup-functions: the studio showed no main view" >&2
    cat "$work/launcher.out" >&2
    return 1
}
stop() {
    kill "$1" 2>/dev/null || true
    wait "$launcher_pid" || true
    launcher_pid=
}

start "$build/bin/TalvoCast"
stop "$studio_pid"

# The measured start runs the program under callgrind, which counts each function it runs.
cat >"$work/TalvoCast" <<EOF
#!/bin/sh
exec valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/profile.%p" "$build/bin/TalvoCast" "\$@"
EOF
chmod +x "$work/TalvoCast"
# What a start runs besides its main thread varies from one start to the next: the list is what
# any of a few starts ran (TVC_STARTUP_RUNS).
profiles=()
for _ in $(seq 1 "${TVC_STARTUP_RUNS:-3}"); do
    start "$work/TalvoCast"
    pid="$studio_pid"
    # callgrind runs one thread at a time, so the start's other threads lag behind its main
    # thread: they catch up before the counts are taken.
    sleep "${TVC_STARTUP_SETTLE:-15}"
    callgrind_control -d "$pid" >/dev/null 2>&1
    for _ in $(seq 1 120); do
        [ -s "$work/profile.$pid.1" ] && break
        sleep 0.5
    done
    stop "$pid"
    profiles+=("$work/profile.$pid.1")
done

python3 - "$build/bin/TalvoCast" "$out" "${profiles[@]}" <<'EOF'
import re
import sys

program, out = sys.argv[1:3]
names = set()
for profile in sys.argv[3:]:
    objects, functions = {}, {}
    current = None
    for line in open(profile, errors="replace"):
        m = re.match(r"(c?ob|c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not m:
            continue
        kind, index, name = m.groups()
        table = objects if kind.endswith("ob") else functions
        if name:
            table[index] = name
        if kind == "ob":
            current = objects.get(index)
        elif kind == "fn" and current == program:
            # callgrind marks recursion levels with 'N; addresses are code without a symbol, and
            # names with a space its own ("(below main)").
            symbol = re.sub(r"'\d+$", "", functions.get(index, ""))
            if symbol and not symbol.startswith("0x") and " " not in symbol:
                names.add(symbol)
with open(out, "w") as f:
    f.write("\n".join(sorted(names)) + "\n")
print(f"startup-functions: {len(names)} functions in {out}")
EOF
