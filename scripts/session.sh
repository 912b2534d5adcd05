# Sourced: the run command's session. A log-out or an update ends the launcher and starts a new
# one (in a session of its own, no longer our child), so the programs of a run are known by a
# mark in their environment, given to the first launcher and inherited by all it starts.
TVC_RUN_MARK_NAME=TVC_RUN_SESSION

# A new mark, for the first launcher's environment.
tvc_session_mark() {
    printf '%s-%s-%s' "$$" "$(date +%s%N)" "$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
}

# Whether process pid carries the mark and runs one of the given programs. Builtins only, so that
# a scan of every process is quick.
tvc_session_runs() { # pid mark program...
    local dir="/proc/$1" mark="$2" program entry
    shift 2
    for program in "$@"; do
        # -ef follows the process's executable link; a zombie has none.
        [ "$dir/exe" -ef "$program" ] || continue
        while IFS= read -r -d '' entry; do
            [ "$entry" != "$TVC_RUN_MARK_NAME=$mark" ] || return 0
        done 2>/dev/null <"$dir/environ"
        return 1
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

# Returns once no process of the mark runs any of the programs. Each of them starts its successor
# (a launcher or studio started anew) before it ends, so after the ones found have ended a new
# scan finds their successors. A scan is not instant: one that found none is repeated, since a
# process may have ended during it after starting a successor that came too late to be listed.
tvc_wait_session() { # mark program...
    local pids pid empty=0
    while [ "$empty" -lt 2 ]; do
        pids="$(tvc_session_pids "$@")"
        if [ -z "$pids" ]; then
            empty=$((empty + 1))
            continue
        fi
        empty=0
        for pid in $pids; do
            while tvc_session_runs "$pid" "$@"; do
                sleep 0.5
            done
        done
    done
}
