# Sourced: the run command's session. A log-out or an update ends the launcher and starts a new
# one (in a session of its own, no longer our child), so the programs of a run are known by a
# mark in their environment, given to the first launcher and inherited by all it starts.
TVC_RUN_MARK_NAME=TVC_RUN_SESSION

# A new mark, for the first launcher's environment.
tvc_session_mark() {
    printf '%s-%s-%s' "$$" "$(date +%s%N)" "$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
}

# Whether process pid carries the mark and runs one of the given programs (full paths).
tvc_session_runs() { # pid mark program...
    local dir="/proc/$1" mark="$2" exe program
    shift 2
    # A zombie has no executable: it runs nothing any more.
    exe="$(readlink "$dir/exe" 2>/dev/null)" || return 1
    exe="${exe% (deleted)}"
    for program in "$@"; do
        [ "$exe" = "$(readlink -f "$program")" ] || continue
        grep -qzxF "$TVC_RUN_MARK_NAME=$mark" "$dir/environ" 2>/dev/null
        return
    done
    return 1
}

# The ids of the running processes that carry the mark and run one of the given programs.
tvc_session_pids() { # mark program...
    local dir
    for dir in /proc/[0-9]*; do
        if tvc_session_runs "${dir#/proc/}" "$@"; then
            echo "${dir#/proc/}"
        fi
    done
}

# Returns once no process of the mark runs any of the programs; a program one of them starts
# before it ends is waited for too.
tvc_wait_session() { # mark program...
    local pids pid
    while pids="$(tvc_session_pids "$@")" && [ -n "$pids" ]; do
        for pid in $pids; do
            while tvc_session_runs "$pid" "$@"; do
                sleep 0.5
            done
        done
    done
}
