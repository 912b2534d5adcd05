# Sourced by the build scripts: one compiler cache shared by every clone of the tree. Paths under
# the tree's top are hashed relative to it and the build folder is left out of the hash, so a
# fresh clone (CI's) reuses what an earlier clone compiled.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
export CCACHE_NOHASHDIR=1
