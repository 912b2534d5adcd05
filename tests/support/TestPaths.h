#pragma once
// Files of the source tree and the build that test programs use. Their compile lines name them
// relative to a top, as `Tree::Build, "bin/talvo-plugins"` (tvc_path_definitions in
// cmake/TvcHelpers.cmake), and the tops are found here at run time: the build's top is the
// nearest folder above the running program that holds a CMakeCache.txt, the source top is the one
// that cache names. Such a definition only compiles as the argument of treePath/treePathUtf8.

namespace tvc {
namespace test {

enum class Tree { Source, Build };

// The absolute path of `relative` under the tree's top; it stays valid until the process ends.
const char *treePathUtf8(Tree tree, const char *relative);

} // namespace test
} // namespace tvc

#ifdef QT_CORE_LIB
#include <QString>

namespace tvc {
namespace test {

inline QString treePath(Tree tree, const char *relative)
{
    return QString::fromUtf8(treePathUtf8(tree, relative));
}

} // namespace test
} // namespace tvc
#endif
