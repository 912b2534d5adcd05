#!/usr/bin/env bash
# Sets the machine up (when needed), builds the tree and runs the studio's main job.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TVC_BUILD_DIR:-$top/build}"

bash "$top/scripts/build.sh"

# shellcheck source=xvfb.sh
. "$top/scripts/xvfb.sh"
tvc_start_xvfb

# The launcher starts the studio with its session arguments and keeps the link with it; it ends
# when the studio ends. Not exec'd, so that the private Xvfb ends afterwards.
launcher="$build/bin/TALVOLauncher"
"$launcher" "$@"
