#!/usr/bin/env bash
# The run command's Secret Service (secrets.sh): with no session bus a run goes on inside a
# private bus whose keyring serves the studio, and what one run stores the next run reads back
# (the channel store's secrets, through the channel cache test's child modes); with a bus that
# answers, nothing is started. Usage: tst_secrets.sh TOP CHANNEL-CACHE-TEST
set -uo pipefail
top="$1"
store="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A run: the helper's two steps as the run command takes them, then one child mode of the test
# program. Prints what the run saw after the program's exit code.
cat >"$work/run.sh" <<'EOF'
set -uo pipefail
top="$1" store="$2" state="$3" mode="$4"
. "$top/scripts/secrets.sh"
tvc_reexec_in_session_bus "$0" "$@"
tvc_start_keyring "$state" || exit 90
tvc_secret_service_runs || exit 91
QT_QPA_PLATFORM=offscreen "$store" "$mode"
code=$?
tvc_stop_keyring
exit "$code"
EOF

run() { # mode
    env -u DBUS_SESSION_BUS_ADDRESS -u TVC_PRIVATE_SESSION_BUS HOME="$work/home" \
        XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
        XDG_RUNTIME_DIR="$work/runtime" bash "$work/run.sh" "$top" "$store" "$work/state" "$1" >"$work/$1.out" 2>&1
}

mkdir -p "$work/home" "$work/runtime" && chmod 700 "$work/runtime"

run --secrets-save
code=$?
[ "$code" -eq 0 ] || fail "the first run did not keep its secrets in the keyring (exit $code): $(tail -n 5 "$work/--secrets-save.out")"
grep -q "private one with a Secret Service" "$work/--secrets-save.out" || fail "the run did not say that it made its own bus"
[ "$(stat -c %a "$work/state/keyring.password" 2>/dev/null)" = 600 ] || fail "the keyring password is not owner-only"

run --secrets-reload
code=$?
[ "$code" -eq 0 ] || fail "the next run did not read the secrets back (exit $code): $(tail -n 5 "$work/--secrets-reload.out")"

# A bus that answers is kept: the helper returns without starting anything.
if command -v dbus-run-session >/dev/null; then
    out="$(env -u TVC_PRIVATE_SESSION_BUS dbus-run-session -- bash -c '
        . "$1/scripts/secrets.sh"
        tvc_reexec_in_session_bus /nonexistent && echo kept' _ "$top" 2>/dev/null)"
    [ "$out" = kept ] || fail "a session bus that answers was not kept: $out"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "PASS"
