#!/usr/bin/env bash
# Sets the machine up (when needed), builds the tree and runs the studio's main job, with its
# local peers (services.sh): nginx-rtmp and the local services, ended when the studio ends.
# Without a session bus it runs inside a private one with a Secret Service (secrets.sh).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TVC_BUILD_DIR:-$top/build}"

# The packages first: the session bus and the package key below need theirs on a fresh machine.
bash "$top/scripts/setup.sh"

# shellcheck source=secrets.sh
. "$top/scripts/secrets.sh"
tvc_reexec_in_session_bus "$top/scripts/run.sh" "$@"

# shellcheck source=services.sh
. "$top/scripts/services.sh"
# The build trusts the packages the local services sign.
TVC_PACKAGE_PUBLIC_KEY="$(tvc_services_package_key)" || {
    echo "run: the services' package key cannot be made" >&2
    exit 1
}
export TVC_PACKAGE_PUBLIC_KEY
bash "$top/scripts/build.sh"

# shellcheck source=xvfb.sh
. "$top/scripts/xvfb.sh"
# shellcheck source=session.sh
. "$top/scripts/session.sh"
tvc_start_xvfb
trap 'tvc_stop_services; tvc_stop_keyring; [ -z "${TVC_XVFB_PID:-}" ] || kill "$TVC_XVFB_PID" 2>/dev/null || true' EXIT
tvc_start_services "$top" "$build"
tvc_start_keyring "$tvc_services_state" || true

# The launcher starts the studio with its session arguments and keeps the link with it; it ends
# when the studio ends. Not exec'd, so that the peers and the private Xvfb end afterwards: once
# no launcher or studio of this run is left, also those a log-out or an update started anew.
launcher="$build/bin/TALVOLauncher"
mark="$(tvc_session_mark)"
code=0
env "$TVC_RUN_MARK_NAME=$mark" "$launcher" --check-resources "$@" || code=$?
tvc_wait_session "$mark" "$launcher" "$build/bin/TalvoCast"
exit "$code"
