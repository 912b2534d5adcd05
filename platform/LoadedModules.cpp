#include "LoadedModules.h"

#include "ProcessPaths.h"

#include <QFile>

#include <link.h>

#include <algorithm>
#include <limits>

namespace tvc::platform {

namespace {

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
        module.path = QFile::decodeName(name ? name : "");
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
