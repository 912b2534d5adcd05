#!/usr/bin/env bash
# Sets the machine up (when needed) and builds the whole tree into build/.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TVC_BUILD_DIR:-$top/build}"

bash "$top/scripts/setup.sh"

. "$top/scripts/ccache-env.sh"
# TVC_PACKAGE_PUBLIC_KEY=<hex>: the key update and laboratory packages must be signed with.
keys=()
[ -z "${TVC_PACKAGE_PUBLIC_KEY:-}" ] || keys=("-DTVC_PACKAGE_PUBLIC_KEY=$TVC_PACKAGE_PUBLIC_KEY")
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${keys[@]}"
else
    cmake -S "$top" -B "$build" "${keys[@]}" >/dev/null
fi
. "$top/scripts/automoc-refresh.sh"
tvc_refresh_automoc "$build"
cmake --build "$build" --parallel "${TVC_JOBS:-$(nproc)}"
