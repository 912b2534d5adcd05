#pragma once
// What stands behind a program's own dlopen and dlmopen: the loader's real functions, a filter
// asked before each load, and a stack walk that loads nothing. The program itself defines the two
// exported symbols (they must come first in the search order) and forwards through here.

#include "tvcplatform_global.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvc::platform {

using LoaderOpenFunc = void *(*)(const char *, int) noexcept;
using LoaderNamespaceOpenFunc = void *(*)(Lmid_t, const char *, int) noexcept;

// The loader's own function of that name, found after the calling object in the search order,
// and kept in cache. Inline on purpose: RTLD_NEXT counts from the object whose code asks, which
// must be the one that defines the hook, not this library.
template<typename Func> inline Func nextLoaderFunction(std::atomic<void *> &cache, const char *name)
{
    void *address = cache.load(std::memory_order_acquire);
    if (!address) {
        address = dlsym(RTLD_NEXT, name);
        cache.store(address, std::memory_order_release);
    }
    return reinterpret_cast<Func>(address);
}

// Decides whether file may be loaded; hookName names the hook that asks ("cb_dlopen").
using LoadFilter = bool (*)(const char *file, const char *hookName);

// Sets the filter that every hooked load asks; null lets every load through.
TVCPLATFORM_API void setLoadFilter(LoadFilter filter);

// Whether the hooked load of file may go ahead: always without a filter or a file, and for
// whatever the filter itself loads on this thread (which would otherwise recurse into it).
TVCPLATFORM_API bool admitLoad(const char *file, const char *hookName) noexcept;

// Return addresses of the calling thread's stack, innermost first, at most maxFrames. The
// unwinder loads nothing (unlike backtrace(), which loads libgcc_s on first use and would come
// back through a hooked dlopen).
TVCPLATFORM_API std::vector<std::uintptr_t> stackReturnAddresses(std::size_t maxFrames);

} // namespace tvc::platform
