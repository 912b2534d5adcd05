/*
 * Keeps a process-wide map from a Browser's address to its Qt object. Each access takes the one
 * mutex, and the addresses serve as plain keys and values that are not dereferenced here.
 */
#include "LiveBrowsers_p.h"

#include <map>
#include <mutex>

namespace tvc::browser {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<const Browser *, const QObject *> objects;
};

Registry &registry()
{
    // Made on first use, so a call during static initialisation finds it ready.
    static Registry instance;
    return instance;
}

} // namespace

void LiveBrowsers::add(const Browser *browser, const QObject *object)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().objects[browser] = object;
}

void LiveBrowsers::remove(const Browser *browser)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().objects.erase(browser);
}

const QObject *LiveBrowsers::objectOf(const Browser *browser)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    const auto found = registry().objects.find(browser);
    return found == registry().objects.end() ? nullptr : found->second;
}

} // namespace tvc::browser
