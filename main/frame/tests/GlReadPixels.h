#pragma once
// glReadPixels of the process's GL, for tests that read back what a libobs display drew.

#include <dlfcn.h>

namespace tvc::test {

using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void *);

// libEGL is not always among the global symbols, so it is asked only when the symbol is not found.
inline ReadPixels findReadPixels()
{
    auto readPixels = reinterpret_cast<ReadPixels>(dlsym(RTLD_DEFAULT, "glReadPixels"));
    using GetProcAddress = void *(*)(const char *);
    if (!readPixels)
        if (auto getProc = reinterpret_cast<GetProcAddress>(dlsym(RTLD_DEFAULT, "eglGetProcAddress")))
            readPixels = reinterpret_cast<ReadPixels>(getProc("glReadPixels"));
    return readPixels;
}

} // namespace tvc::test
