#!/usr/bin/env bash
# Sets the machine up (when needed), builds the tree and runs every test.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TVC_BUILD_DIR:-$top/build}"

bash "$top/scripts/build.sh"

# shellcheck source=xvfb.sh
. "$top/scripts/xvfb.sh"
tvc_start_xvfb

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
