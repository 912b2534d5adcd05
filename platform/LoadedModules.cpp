#include "LoadedModules.h"

#include "ProcessPaths.h"

#include <QFile>

#include <link.h>

#include <algorithm>
#include <limits>

namespace tvc::platform {

namespace {

#if defined(__SANITIZE_THREAD__)
#define TVC_UNRECORDED_READ __attribute__((noinline, no_sanitize_thread))
#else
#define TVC_UNRECORDED_READ
#endif

// The length of a module's name as the loader gives it. Under ThreadSanitizer its reads go
// unrecorded: GCC 12's runtime mis-records the name's terminating byte during the walk, and a report
// made here, inside the loader's lock, can deadlock with another thread's report that waits for it.
TVC_UNRECORDED_READ size_t nameLength(const char *name)
{
    // Read through volatile: GCC would otherwise make the loop a call of strlen, whose reads the
    // sanitizer records whatever the caller's attribute.
    const volatile char *bytes = name;
    size_t length = 0;
    while (bytes[length])
        ++length;
    return length;
}

int addModule(struct dl_phdr_info *info, size_t, void *data)
{
    auto *modules = static_cast<std::vector<LoadedModule> *>(data);
    std::uint64_t low = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t high = 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        low = std::min<std::uint64_t>(low, info->dlpi_addr + header.p_vaddr);
        high = std::max<std::uint64_t>(high, info->dlpi_addr + header.p_vaddr + header.p_memsz);
    }
    if (high == 0)
        return 0;
    LoadedModule module;
    module.baseAddress = low;
    module.imageSize = high - low;
    // The loader names the executable with an empty text.
    const char *name = info->dlpi_name;
    if (modules->empty() && (!name || !*name))
        module.path = executablePath();
    else
        module.path = name ? QFile::decodeName(QByteArray(name, int(nameLength(name)))) : QString();
    if (module.path.isEmpty())
        return 0;
    modules->push_back(module);
    return 0;
}

} // namespace

// The one walk over the loader's module list; every other module query goes through it.
bool listLoadedModules(std::vector<LoadedModule> *out)
{
    out->clear();
    dl_iterate_phdr(addModule, out);
    return !out->empty();
}

} // namespace tvc::platform
