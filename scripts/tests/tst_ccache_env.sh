#!/usr/bin/env bash
# ccache-env.sh, sourced by hand from another folder with nothing set before: the cache's base
# folder is the tree's top, the build folder stays out of the hash, and compiles that use the test
# programs' precompiled header are cached. And a resource file compiled by rcc in two clones, whose
# files have other modification times, gives the same code but for its comments.
set -euo pipefail
top="$1"
rcc="$2"
result="$(cd / && env -u CCACHE_BASEDIR -u CCACHE_NOHASHDIR -u CCACHE_SLOPPINESS -u top bash -c \
    '. "$1/scripts/ccache-env.sh" && echo "$CCACHE_BASEDIR|$CCACHE_NOHASHDIR|$CCACHE_SLOPPINESS"' _ "$top")"
expected="$(cd "$top" && pwd)|1|pch_defines,time_macros"
if [ "$result" != "$expected" ]; then
    echo "FAIL: got '$result', expected '$expected'" >&2
    exit 1
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for clone in one two; do
    mkdir -p "$scratch/$clone"
    printf 'picture' >"$scratch/$clone/a.svg"
    printf '<RCC><qresource prefix="/"><file>a.svg</file></qresource></RCC>' >"$scratch/$clone/a.qrc"
done
touch -d '2020-01-01 00:00:00' "$scratch/one/a.svg"
touch -d '2024-06-01 12:00:00' "$scratch/two/a.svg"
for clone in one two; do
    (cd / && env -u QT_RCC_SOURCE_DATE_OVERRIDE bash -c '. "$1/scripts/ccache-env.sh" && "$2" "$3/a.qrc"' \
        _ "$top" "$rcc" "$scratch/$clone") | grep -v '^ *//' >"$scratch/$clone.cpp"
done
if ! cmp -s "$scratch/one.cpp" "$scratch/two.cpp"; then
    echo "FAIL: rcc's output differs between the two clones:" >&2
    diff "$scratch/one.cpp" "$scratch/two.cpp" >&2 || true
    exit 1
fi
echo "PASS: $result; the resource code is the same in both clones"
