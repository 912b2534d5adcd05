#include "X11Library.h"

#include <dlfcn.h>

namespace tvc::platform {

X11Library::X11Library(const char *fileName)
{
    // Both calls count a reference of ours (RTLD_NOLOAD too), which the destructor gives back.
    m_handle = dlopen(fileName, RTLD_NOW | RTLD_NOLOAD);
    if (!m_handle)
        m_handle = dlopen(fileName, RTLD_NOW);
}

X11Library::~X11Library()
{
    if (m_handle)
        dlclose(m_handle);
}

void *X11Library::symbol(const char *name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

} // namespace tvc::platform
