#!/usr/bin/env bash
# ccache-env.sh, sourced by hand from another folder with nothing set before: the cache's base
# folder is the tree's top, the build folder stays out of the hash, and compiles that use the test
# programs' precompiled header are cached.
set -euo pipefail
top="$1"
result="$(cd / && env -u CCACHE_BASEDIR -u CCACHE_NOHASHDIR -u CCACHE_SLOPPINESS -u top bash -c \
    '. "$1/scripts/ccache-env.sh" && echo "$CCACHE_BASEDIR|$CCACHE_NOHASHDIR|$CCACHE_SLOPPINESS"' _ "$top")"
expected="$(cd "$top" && pwd)|1|pch_defines,time_macros"
if [ "$result" != "$expected" ]; then
    echo "FAIL: got '$result', expected '$expected'" >&2
    exit 1
fi
echo "PASS: $result"
