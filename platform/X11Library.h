#pragma once
// libX11 opened at run time, so that a program need not link it: taken from the process when it
// is loaded already, else loaded. The reference taken here is given back when the object goes.

#include "tvcplatform_global.h"

namespace tvc::platform {

class TVCPLATFORM_API X11Library {
public:
    explicit X11Library(const char *fileName = "libX11.so.6");
    ~X11Library();
    X11Library(const X11Library &) = delete;
    X11Library &operator=(const X11Library &) = delete;

    bool isLoaded() const { return m_handle != nullptr; }
    // The function of that name; null when it or the library is missing.
    void *symbol(const char *name) const;

    template<typename Function> bool resolve(const char *name, Function &out) const
    {
        out = reinterpret_cast<Function>(symbol(name));
        return out != nullptr;
    }

private:
    void *m_handle = nullptr;
};

} // namespace tvc::platform
