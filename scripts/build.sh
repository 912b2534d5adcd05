#!/usr/bin/env bash
# Sets the machine up (when needed) and builds the whole tree into build/.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TVC_BUILD_DIR:-$top/build}"

bash "$top/scripts/setup.sh"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
else
    cmake -S "$top" -B "$build" >/dev/null
fi
# CMake 3.25's AUTOMOC under Ninja does not rerun for a target whose list of headers changed (a
# file added, or one that gained Q_OBJECT) until its timestamp goes: the link then misses the
# moc output. A target's AutogenInfo.json is rewritten only when that list changes.
find "$build" -name AutogenInfo.json -path '*/CMakeFiles/*_autogen.dir/*' -print0 |
    while IFS= read -r -d '' info; do
        dir="$(dirname "$(dirname "$(dirname "$info")")")"
        stamp="$dir/$(basename "$(dirname "$info")" .dir)/timestamp"
        if [ -f "$stamp" ] && [ "$info" -nt "$stamp" ]; then
            rm -f "$stamp"
        fi
    done
cmake --build "$build" --parallel "${TVC_JOBS:-$(nproc)}"
