#include "LoaderHooks.h"

#include <unwind.h>

namespace tvc::platform {

namespace {

std::atomic<LoadFilter> g_filter{nullptr};
thread_local bool t_inFilter = false;

struct StackWalk {
    std::vector<std::uintptr_t> *addresses;
    std::size_t maxFrames;
};

_Unwind_Reason_Code collectFrame(struct _Unwind_Context *context, void *arg)
{
    auto *walk = static_cast<StackWalk *>(arg);
    const std::uintptr_t ip = _Unwind_GetIP(context);
    if (ip)
        walk->addresses->push_back(ip);
    return walk->addresses->size() >= walk->maxFrames ? _URC_END_OF_STACK : _URC_NO_REASON;
}

} // namespace

void setLoadFilter(LoadFilter filter)
{
    g_filter.store(filter, std::memory_order_release);
}

bool admitLoad(const char *file, const char *hookName) noexcept
{
    const LoadFilter filter = g_filter.load(std::memory_order_acquire);
    if (!file || !filter || t_inFilter)
        return true;
    t_inFilter = true;
    const bool admit = filter(file, hookName);
    t_inFilter = false;
    return admit;
}

std::vector<std::uintptr_t> stackReturnAddresses(std::size_t maxFrames)
{
    std::vector<std::uintptr_t> addresses;
    if (maxFrames == 0)
        return addresses;
    addresses.reserve(maxFrames);
    StackWalk walk{&addresses, maxFrames};
    _Unwind_Backtrace(collectFrame, &walk);
    return addresses;
}

} // namespace tvc::platform
