#include "load-library-hooks.h"

#include "RwLock.h"
#include "log-setup.h"

#include <QFile>

#include <dlfcn.h>
#include <unwind.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace {

const char *kModule = "main/main-frame";
constexpr std::size_t kMaxStackFrames = 64;

using DlopenFunc = void *(*)(const char *, int) noexcept;
using DlmopenFunc = void *(*)(Lmid_t, const char *, int) noexcept;

std::atomic<bool> g_installed{false};
// Set while this thread runs a check, so that whatever the check itself loads passes unfiltered
// instead of recursing into the check.
thread_local bool t_inCheck = false;

tvc::platform::RwLock g_blacklistLock;

std::vector<QString> &blacklist()
{
    static std::vector<QString> entries;
    return entries;
}

// The loader's own functions, found once after the studio library in the search order.
template<typename Func> Func nextSymbol(std::atomic<void *> &cache, const char *name)
{
    void *address = cache.load(std::memory_order_acquire);
    if (!address) {
        address = dlsym(RTLD_NEXT, name);
        cache.store(address, std::memory_order_release);
    }
    return reinterpret_cast<Func>(address);
}

std::atomic<void *> g_realDlopen{nullptr};
std::atomic<void *> g_realDlmopen{nullptr};

struct StackWalk {
    std::vector<std::uintptr_t> *addresses;
};

_Unwind_Reason_Code collectFrame(struct _Unwind_Context *context, void *arg)
{
    auto *walk = static_cast<StackWalk *>(arg);
    const std::uintptr_t ip = _Unwind_GetIP(context);
    if (ip)
        walk->addresses->push_back(ip);
    return walk->addresses->size() >= kMaxStackFrames ? _URC_END_OF_STACK : _URC_NO_REASON;
}

// The unwinder walks the stack without loading anything (unlike backtrace(), which loads
// libgcc_s on its first use and would come back through dlopen).
std::vector<std::uintptr_t> captureStack()
{
    std::vector<std::uintptr_t> addresses;
    addresses.reserve(kMaxStackFrames);
    StackWalk walk{&addresses};
    _Unwind_Backtrace(collectFrame, &walk);
    return addresses;
}

QString fileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool decideLoad(const char *file, const char *hookName)
{
    if (!tvc::loadhooks::IsBlacklisted(QFile::decodeName(file)))
        return true;

    const std::vector<std::uintptr_t> stack = captureStack();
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

__attribute__((noinline)) bool admitLoad(const char *file, const char *hookName) noexcept
{
    if (!file || !g_installed.load(std::memory_order_acquire) || t_inCheck)
        return true;
    t_inCheck = true;
    const bool admit = decideLoad(file, hookName);
    t_inCheck = false;
    return admit;
}

} // namespace

// Exported from the studio library, which the program loads ahead of the C library, so that the
// program, libobs and every plug-in bind their dlopen and dlmopen here. Each ends in a jump to the loader (optimised even in
// unoptimised builds), so that the loader sees the original caller's return address and uses
// that caller's search path and namespace.
#define TVC_LOAD_HOOK extern "C" __attribute__((visibility("default"), optimize("O2")))

TVC_LOAD_HOOK void *dlopen(const char *file, int mode) noexcept
{
    const DlopenFunc real = nextSymbol<DlopenFunc>(g_realDlopen, "dlopen");
    if (!real || !admitLoad(file, "cb_dlopen"))
        return nullptr;
    return real(file, mode);
}

TVC_LOAD_HOOK void *dlmopen(Lmid_t nsid, const char *file, int mode) noexcept
{
    const DlmopenFunc real = nextSymbol<DlmopenFunc>(g_realDlmopen, "dlmopen");
    if (!real || !admitLoad(file, "cb_dlmopen"))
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
    nextSymbol<DlopenFunc>(g_realDlopen, "dlopen");
    nextSymbol<DlmopenFunc>(g_realDlmopen, "dlmopen");
    g_installed.store(true, std::memory_order_release);
}

void tvc_uninstall_load_library_hooks()
{
    g_installed.store(false, std::memory_order_release);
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
