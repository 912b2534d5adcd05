# Sourced: the run command's Secret Service. The studio keeps channel secrets (stream keys,
# tokens) in the user's Secret Service over the session bus; a desktop session has both. Without
# a session bus the run command runs itself again inside a private one (dbus-run-session), where
# tvc_start_keyring starts gnome-keyring-daemon with its secrets component, unlocked with a
# password made once per machine (owner-only, beside the services' state). The keyring files lie
# in the user's usual keyring folder, so secrets stay from one run to the next.
TVC_KEYRING_PID=""

# Whether the session bus answers.
tvc_session_bus_answers() {
    [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || return 1
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetId >/dev/null 2>&1
}

# Whether a Secret Service owns its name on the session bus.
tvc_secret_service_runs() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetNameOwner org.freedesktop.secrets >/dev/null 2>&1
}

# Runs the calling script again inside a private session bus when there is none (once: the
# private run is marked), and returns otherwise. tvc_reexec_in_session_bus SCRIPT ARGS...
tvc_reexec_in_session_bus() {
    local script="$1"
    shift
    if tvc_session_bus_answers || [ -n "${TVC_PRIVATE_SESSION_BUS:-}" ]; then
        return 0
    fi
    command -v dbus-run-session >/dev/null || { echo "secrets: dbus-run-session is missing" >&2; return 0; }
    echo "secrets: no session bus, the studio runs in a private one with a Secret Service"
    TVC_PRIVATE_SESSION_BUS=1 exec dbus-run-session -- bash "$script" "$@"
}

# In the private bus: starts the keyring daemon and waits until it serves the secrets (10 s at
# most). Returns false when it cannot; the studio then keeps secrets only while it runs.
# tvc_start_keyring STATE_FOLDER
tvc_start_keyring() {
    local state="$1" password
    [ -n "${TVC_PRIVATE_SESSION_BUS:-}" ] || return 0
    tvc_secret_service_runs && return 0
    command -v gnome-keyring-daemon >/dev/null || { echo "secrets: gnome-keyring-daemon is missing" >&2; return 1; }
    mkdir -p "$state" && chmod 700 "$state" || return 1
    password="$state/keyring.password"
    [ -s "$password" ] || (umask 077; od -An -N24 -tx1 /dev/urandom | tr -d ' \n' >"$password")
    gnome-keyring-daemon --foreground --unlock --components=secrets <"$password" >/dev/null 2>&1 &
    TVC_KEYRING_PID=$!
    for _ in $(seq 1 100); do
        tvc_secret_service_runs && return 0
        kill -0 "$TVC_KEYRING_PID" 2>/dev/null || break
        sleep 0.1
    done
    echo "secrets: the keyring daemon did not start; channel secrets last only while the studio runs" >&2
    tvc_stop_keyring
    return 1
}

tvc_stop_keyring() {
    [ -n "$TVC_KEYRING_PID" ] || return 0
    kill "$TVC_KEYRING_PID" 2>/dev/null || true
    wait "$TVC_KEYRING_PID" 2>/dev/null || true
    TVC_KEYRING_PID=""
}
