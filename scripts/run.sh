#!/usr/bin/env bash
# Sets the machine up (when needed), builds the tree and runs the studio's main job.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TVC_BUILD_DIR:-$top/build}"

bash "$top/scripts/build.sh"

# shellcheck source=xvfb.sh
. "$top/scripts/xvfb.sh"
tvc_start_xvfb

studio="$build/bin/TalvoCast"
if [ -x "$studio" ]; then
    exec "$studio" "$@"
fi

echo "The studio program is not built yet. What this tree builds now:"
for f in "$build"/lib/*.so "$build"/bin/*; do
    [ -e "$f" ] || continue
    echo "  ${f#"$build"/}"
done
