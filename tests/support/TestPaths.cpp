/*
 * Turns a path relative to the source or build tree into an absolute C string. The first call
 * walks up from the running program's folder to find both tops, which later calls reuse. Results
 * collect in one set behind a lock, and a failed search aborts the process.
 */
#include "TestPaths.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>

namespace tvc {
namespace test {
namespace {

struct Tops {
    std::string build;
    std::string source;
};

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "tree paths: %s\n", what.c_str());
    std::abort();
}

std::string programPath()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", &path[0], path.size());
    // readlink cuts a long path silently, so a completely filled buffer counts as failure.
    if (length <= 0 || static_cast<size_t>(length) >= path.size())
        fail("cannot read /proc/self/exe");
    path.resize(static_cast<size_t>(length));
    return path;
}

Tops findTops()
{
    const std::string program = programPath();
    std::string folder = program.substr(0, program.rfind('/'));
    while (!folder.empty()) {
        std::ifstream cache(folder + "/CMakeCache.txt");
        if (cache) {
            static const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
            for (std::string line; std::getline(cache, line);) {
                if (line.compare(0, key.size(), key) == 0 && line.size() > key.size())
                    return {folder, line.substr(key.size())};
            }
            fail(folder + "/CMakeCache.txt names no CMAKE_HOME_DIRECTORY");
        }
        // Drops the last component: /b/bin becomes /b, then empty, which ends the loop.
        folder.resize(folder.rfind('/'));
    }
    fail("no CMakeCache.txt in a folder above " + program);
}

} // namespace

const char *treePathUtf8(Tree tree, const char *relative)
{
    static const Tops tops = findTops();
    // Never destroyed: a path handed out stays valid in threads that outlive main's statics.
    static std::mutex *lock = new std::mutex;
    static std::set<std::string> *paths = new std::set<std::string>;
    std::string path = tree == Tree::Build ? tops.build : tops.source;
    // A null or empty relative gives the top itself.
    if (relative && *relative)
        path += '/' + std::string(relative);
    std::lock_guard<std::mutex> guard(*lock);
    // Set nodes never move, so earlier pointers survive inserts; a repeated path returns the same
    // pointer.
    return paths->insert(std::move(path)).first->c_str();
}

} // namespace test
} // namespace tvc
