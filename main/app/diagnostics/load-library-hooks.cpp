#include "load-library-hooks.h"

#include "LoaderHooks.h"
#include "RwLock.h"
#include "log-setup.h"

#include <QFile>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace {

const char *kModule = "main/main-frame";
constexpr std::size_t kMaxStackFrames = 64;

tvc::platform::RwLock g_blacklistLock;

std::vector<QString> &blacklist()
{
    static std::vector<QString> entries;
    return entries;
}

std::atomic<void *> g_realDlopen{nullptr};
std::atomic<void *> g_realDlmopen{nullptr};

QString fileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool decideLoad(const char *file, const char *hookName)
{
    if (!tvc::loadhooks::IsBlacklisted(QFile::decodeName(file)))
        return true;

    const std::vector<std::uintptr_t> stack = tvc::platform::stackReturnAddresses(kMaxStackFrames);
    std::vector<tvc::platform::LoadedModule> modules;
    const bool listed = tvc::platform::listLoadedModules(&modules);
    const bool fromBlacklisted = tvc::loadhooks::CalledFromBlacklistedModule(listed ? &modules : nullptr, stack);

    const char *slash = std::strrchr(file, '/');
    const char *name = slash ? slash + 1 : file;
    if (!fromBlacklisted) {
        TVC_INFO(kModule, "Prevent loading %s in %s", name, hookName);
        return false;
    }
    TVC_WARN(kModule, "Detect loading %s in %s, but we can't filter it", name, hookName);
    return true;
}

} // namespace

// Exported from the studio library, which the program loads ahead of the C library, so that the
// program, libobs and every plug-in bind their dlopen and dlmopen here. Each ends in a jump to
// the loader (optimised even in unoptimised builds), so that the loader sees the original
// caller's return address and uses that caller's search path and namespace.
// clang has no per-function optimisation level; its trees here are optimised builds.
#if defined(__clang__)
#define TVC_LOAD_HOOK extern "C" __attribute__((visibility("default")))
#else
#define TVC_LOAD_HOOK extern "C" __attribute__((visibility("default"), optimize("O2")))
#endif

TVC_LOAD_HOOK void *dlopen(const char *file, int mode) noexcept
{
    using tvc::platform::LoaderOpenFunc;
    const LoaderOpenFunc real = tvc::platform::nextLoaderFunction<LoaderOpenFunc>(g_realDlopen, "dlopen");
    if (!real || !tvc::platform::admitLoad(file, "cb_dlopen"))
        return nullptr;
    return real(file, mode);
}

TVC_LOAD_HOOK void *dlmopen(Lmid_t nsid, const char *file, int mode) noexcept
{
    using tvc::platform::LoaderNamespaceOpenFunc;
    const LoaderNamespaceOpenFunc real =
        tvc::platform::nextLoaderFunction<LoaderNamespaceOpenFunc>(g_realDlmopen, "dlmopen");
    if (!real || !tvc::platform::admitLoad(file, "cb_dlmopen"))
        return nullptr;
    return real(nsid, file, mode);
}

void tvc_append_inject_blacklist(const QString &name)
{
    // An empty entry would occur in every path and refuse every load.
    if (name.isEmpty())
        return;
    bool full = false;
    {
        std::unique_lock<tvc::platform::RwLock> lock(g_blacklistLock);
        std::vector<QString> &entries = blacklist();
        for (const QString &entry : entries) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return;
        }
        full = entries.size() >= static_cast<std::size_t>(tvc::loadhooks::kMaxInjectBlacklistEntries);
        if (!full)
            entries.push_back(name);
    }
    const QByteArray text = name.toUtf8();
    if (full)
        TVC_WARN(kModule, "Blacklist is full (%d entries), dropping %s", tvc::loadhooks::kMaxInjectBlacklistEntries,
                 text.constData());
    else
        TVC_INFO(kModule, "Append dll into blacklist : %s", text.constData());
}

void tvc_install_load_library_hooks()
{
    // Resolved now, on the main thread, rather than inside the first filtered load.
    tvc::platform::nextLoaderFunction<tvc::platform::LoaderOpenFunc>(g_realDlopen, "dlopen");
    tvc::platform::nextLoaderFunction<tvc::platform::LoaderNamespaceOpenFunc>(g_realDlmopen, "dlmopen");
    tvc::platform::setLoadFilter(decideLoad);
}

void tvc_uninstall_load_library_hooks()
{
    tvc::platform::setLoadFilter(nullptr);
}

namespace tvc::loadhooks {

bool IsBlacklisted(const QString &text)
{
    std::shared_lock<tvc::platform::RwLock> lock(g_blacklistLock);
    for (const QString &entry : blacklist()) {
        if (text.contains(entry, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool CalledFromBlacklistedModule(const std::vector<tvc::platform::LoadedModule> *modules,
                                 const std::vector<std::uintptr_t> &returnAddresses)
{
    if (!modules || modules->size() < 2)
        return false;
    for (const std::uintptr_t address : returnAddresses) {
        // The first module is the executable, whose own code is never a blacklisted library.
        for (std::size_t i = 1; i < modules->size(); ++i) {
            const tvc::platform::LoadedModule &module = (*modules)[i];
            if (address >= module.baseAddress && address <= module.baseAddress + module.imageSize
                && IsBlacklisted(fileNamePart(module.path)))
                return true;
        }
    }
    return false;
}

} // namespace tvc::loadhooks
