// Linked into every program and library of the sanitizer trees, ahead of the C library: dlclose
// leaves the module mapped, so that a leak or race report that names a block or a frame of a
// module the program has unloaded (a libobs plug-in, a Qt plug-in) still finds its symbols.
// TVC_UNLOAD_MODULES=1 unloads again, for a test of unloading itself.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>

__attribute__((visibility("default"))) int dlclose(void *handle)
{
    const char *unload = getenv("TVC_UNLOAD_MODULES");
    if (unload && unload[0] == '1') {
        int (*next)(void *) = (int (*)(void *))dlsym(RTLD_NEXT, "dlclose");
        return next ? next(handle) : -1;
    }
    (void)handle;
    return 0;
}
