/*
 * Keeps one process-wide log callback for each of four levels, replaced through set_log_cbs and
 * read through the getters. A slot is never null, so callers can call what a getter returns
 * without a check.
 */
#include "log-callbacks.h"

#include <atomic>

namespace tvc {

namespace {

void log_nothing(bool, const char *, const char *, int, int, const char *, ...) {}

// Atomic so that a late set_log_cbs cannot tear a pointer that another thread is reading.
std::atomic<log_cb_t> error_cb{&log_nothing};
std::atomic<log_cb_t> warn_cb{&log_nothing};
std::atomic<log_cb_t> info_cb{&log_nothing};
std::atomic<log_cb_t> debug_cb{&log_nothing};

void store(std::atomic<log_cb_t> &slot, log_cb_t cb)
{
    // Null puts the silent default back. The release pairs with the acquire in the getters.
    slot.store(cb ? cb : &log_nothing, std::memory_order_release);
}

} // namespace

void set_log_cbs(log_cb_t error, log_cb_t warn, log_cb_t info, log_cb_t debug)
{
    // Four separate stores: another thread may briefly see new and old callbacks mixed.
    store(error_cb, error);
    store(warn_cb, warn);
    store(info_cb, info);
    store(debug_cb, debug);
}

log_cb_t log_error_cb()
{
    return error_cb.load(std::memory_order_acquire);
}

log_cb_t log_warn_cb()
{
    return warn_cb.load(std::memory_order_acquire);
}

log_cb_t log_info_cb()
{
    return info_cb.load(std::memory_order_acquire);
}

log_cb_t log_debug_cb()
{
    return debug_cb.load(std::memory_order_acquire);
}

} // namespace tvc
