# Sourced by the build scripts: one compiler cache shared by every clone of the tree. Paths under
# the tree's top are hashed relative to it and the build folder is left out of the hash, so a
# fresh clone (CI's) reuses what an earlier clone compiled. The top is this file's tree, also
# when it is sourced by hand from another folder.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export CCACHE_BASEDIR
export CCACHE_NOHASHDIR=1
# The test programs share a precompiled header (tests/support): the cache takes compiles that use
# it only when told to be sloppy about its macros and time macros (the tree uses none of the latter).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
# rcc writes each resource file's modification time into its output, and a fresh clone's files all
# have new ones: a fixed time keeps the resource compiles cacheable across clones.
export QT_RCC_SOURCE_DATE_OVERRIDE="${QT_RCC_SOURCE_DATE_OVERRIDE:-1}"
