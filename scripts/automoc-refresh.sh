# Sourced by the build scripts. CMake 3.25's AUTOMOC under Ninja does not rerun for a target whose
# list of headers changed (a file added, or one that gained Q_OBJECT) until its timestamp goes:
# the link then misses the moc output. A target's AutogenInfo.json is rewritten only when that
# list changes, so a timestamp older than it is removed.
tvc_refresh_automoc() {
    find "$1" -name AutogenInfo.json -path '*/CMakeFiles/*_autogen.dir/*' -print0 |
        while IFS= read -r -d '' info; do
            dir="$(dirname "$(dirname "$(dirname "$info")")")"
            stamp="$dir/$(basename "$(dirname "$info")" .dir)/timestamp"
            if [ -f "$stamp" ] && [ "$info" -nt "$stamp" ]; then
                rm -f "$stamp"
            fi
        done
}
