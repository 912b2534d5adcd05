/*
 * Holds the last reported capture state of each source in a mutex-guarded table, plus one
 * process-wide loading flag that is independent of it. A report declares the source if needed,
 * stores the state, then signals after the lock is released. The signal carries only the source,
 * so handlers fetch the state through the getter.
 */
#include "obs-ext-capture.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

// The defaults are what a source without any report reads as.
struct CaptureState {
    bool valid = true;
    int code = 0;
};

std::mutex g_captureMutex;
// Entries leave with their source, so a later source at the same address starts valid.
std::unordered_map<const obs_source_t *, CaptureState> g_capture;
std::atomic<bool> g_sourcesLoading{false};

void forgetCapture(void *, calldata_t *data)
{
    auto *source = static_cast<obs_source_t *>(calldata_ptr(data, "source"));
    std::lock_guard<std::mutex> lock(g_captureMutex);
    g_capture.erase(source);
}

} // namespace

void obs_source_declare_capture_state(obs_source_t *source)
{
    if (!source)
        return;
    {
        std::lock_guard<std::mutex> lock(g_captureMutex);
        // Only the call that inserts the entry goes on to add the signal and connect the cleanup;
        // later calls keep the stored state.
        if (!g_capture.emplace(source, CaptureState()).second)
            return;
    }
    signal_handler_t *signals = obs_source_get_signal_handler(source);
    signal_handler_add(signals, "void capture_state(ptr source)");
    signal_handler_connect(signals, "destroy", forgetCapture, nullptr);
}

void obs_source_set_capture_valid(obs_source_t *source, bool valid, int code)
{
    if (!source)
        return;
    obs_source_declare_capture_state(source);
    {
        // Sources may report on every frame: only a change is signalled.
        std::lock_guard<std::mutex> lock(g_captureMutex);
        CaptureState &state = g_capture[source];
        // A valid state drops its code, so (true, 5) is stored as (true, 0) and raises nothing on
        // a fresh source. Going from (false, 3) to (false, 4) does signal, because the code
        // differs.
        const CaptureState next{valid, valid ? 0 : code};
        if (state.valid == next.valid && state.code == next.code)
            return;
        state = next;
    }
    signal_handler_t *signals = obs_source_get_signal_handler(source);
    calldata_t data = {};
    calldata_set_ptr(&data, "source", source);
    signal_handler_signal(signals, "capture_state", &data);
    calldata_free(&data);
}

bool obs_source_get_capture_valid(const obs_source_t *source, int *code)
{
    // Starts as valid with code 0, which stands when the table has no entry; the lookup never adds
    // one.
    CaptureState state;
    if (!source) {
        state.valid = false;
    } else {
        std::lock_guard<std::mutex> lock(g_captureMutex);
        const auto entry = g_capture.find(source);
        if (entry != g_capture.end())
            state = entry->second;
    }
    if (code)
        *code = state.code;
    return state.valid;
}

void obs_set_source_is_loading(bool loading)
{
    g_sourcesLoading = loading;
}

bool obs_get_source_is_loading(void)
{
    return g_sourcesLoading;
}
