#!/usr/bin/env bash
# The run command's session (session.sh): a launcher that starts its successor in a session of
# its own and ends keeps the run waiting until that successor ends; processes without the run's
# mark, or with it but running another program, are not waited for.
set -uo pipefail
top="$1"
work="$(mktemp -d)"
# shellcheck source=../session.sh
. "$top/scripts/session.sh"
started=()
trap 'for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done; rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Stand-ins for the two programs: copies of bash, so that their executables are theirs.
mkdir -p "$work/bin"
launcher="$work/bin/TALVOLauncher"
studio="$work/bin/TalvoCast"
cp "$(command -v bash)" "$launcher"
cp "$(command -v bash)" "$studio"
mkfifo "$work/relaunched.end" "$work/second.end" "$work/other.end"

# Waits (up to a minute) for a file to have content.
wait_file() {
    local _
    for _ in $(seq 1 600); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

mark="$(tvc_session_mark)"
[ "$mark" != "$(tvc_session_mark)" ] || fail "two marks are the same"

# Another run's studio (no mark) and a program of ours that is neither launcher nor studio.
"$studio" -c 'read -r _ < "$1"' other "$work/other.end" &
other=$!
started+=("$other")
env "$TVC_RUN_MARK_NAME=$mark" sleep 600 &
helper=$!
started+=("$helper")

# Started as "program -c script name pid-file end-pipe [next...]": writes its id, runs until the
# test writes to its pipe, then starts the next one (the same way) in a new session, as a log-out
# does, and ends once that one runs.
stage='echo $$ > "$1"; read -r _ < "$2"; shift 2
    if [ $# -gt 0 ]; then
        setsid "$1" -c "$stage" next "${@:2}" &
        while [ ! -s "$2" ]; do sleep 0.1; done
    fi'
export stage
# The first launcher ends at once, leaving the relaunched studio, which is followed by a second
# launcher.
env "$TVC_RUN_MARK_NAME=$mark" "$launcher" -c "$stage" first "$work/first.pid" /dev/null \
    "$studio" "$work/relaunched.pid" "$work/relaunched.end" "$launcher" "$work/second.pid" "$work/second.end"
wait_file "$work/relaunched.pid" || fail "the relaunched studio did not start"
relaunched="$(cat "$work/relaunched.pid")"
started+=("$relaunched")

pids="$(tvc_session_pids "$mark" "$launcher" "$studio")"
[ "$pids" = "$relaunched" ] || fail "the session's processes: expected '$relaunched', got '${pids//$'\n'/ }'"

tvc_wait_session "$mark" "$launcher" "$studio" &
waiter=$!
# The wait goes on while the relaunched studio runs: it is still listed, and the waiter with it.
tvc_session_runs "$relaunched" "$mark" "$launcher" "$studio" || fail "the relaunched studio is not of the session"
kill -0 "$waiter" 2>/dev/null || fail "the wait ended while the relaunched studio ran"

echo end >"$work/relaunched.end"
wait_file "$work/second.pid" || fail "the second launcher did not start"
second="$(cat "$work/second.pid")"
started+=("$second")
tvc_session_runs "$second" "$mark" "$launcher" "$studio" || fail "the second launcher is not of the session"
kill -0 "$waiter" 2>/dev/null || fail "the wait ended while the second launcher ran"

echo end >"$work/second.end"
wait "$waiter" || fail "the wait failed"
tvc_session_runs "$second" "$mark" "$launcher" "$studio" && fail "the second launcher still runs"
kill -0 "$other" 2>/dev/null || fail "another run's studio ended"
kill -0 "$helper" 2>/dev/null || fail "the helper ended"

echo end >"$work/other.end"
wait "$other"
kill "$helper" 2>/dev/null
wait "$helper" 2>/dev/null

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all passed"
