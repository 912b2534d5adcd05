#include "obs-ext-replay.h"
#include "obs-ext-output-tables_p.h"

#include <cstring>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

std::mutex g_lock;
// The outputs already carrying the signal. Outputs raise no "destroy", so an entry is a weak
// reference, dropped once its output is gone: a new output may take a freed one's address.
std::vector<obs_weak_output_t *> g_attached;

// Drops the entries of ended outputs and tells whether the output has an entry. Under g_lock.
bool attachedPruning(obs_output_t *output)
{
    bool found = false;
    auto end = std::remove_if(g_attached.begin(), g_attached.end(), [output, &found](obs_weak_output_t *weak) {
        obs_output_t *alive = obs_weak_output_get_output(weak);
        if (!alive) {
            obs_weak_output_release(weak);
            return true;
        }
        found = found || alive == output;
        obs_output_release(alive);
        return false;
    });
    g_attached.erase(end, g_attached.end());
    return found;
}

std::string lastReplayPath(obs_output_t *output)
{
    calldata_t cd = {};
    std::string path;
    if (proc_handler_call(obs_output_get_proc_handler(output), "get_last_replay", &cd)) {
        const char *text = calldata_string(&cd, "path");
        path = text ? text : "";
    }
    calldata_free(&cd);
    return path;
}

bool nonEmptyFile(const std::string &path)
{
    struct stat info = {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

void onSaved(void *data, calldata_t *params)
{
    auto *output = static_cast<obs_output_t *>(data);
    (void)params;
    // The stock mux thread reports success once the helper has ended; a helper that could not
    // open the file leaves nothing behind.
    const std::string path = lastReplayPath(output);
    const bool written = nonEmptyFile(path);
    const std::string error = written ? std::string() : "The replay file '" + path + "' was not written.";
    calldata_t cd = {};
    calldata_set_int(&cd, "code", written ? OBS_OUTPUT_SUCCESS : OBS_OUTPUT_ERROR);
    calldata_set_string(&cd, "last_error", error.c_str());
    signal_handler_signal(obs_output_get_signal_handler(output), "replay_buffer_saved", &cd);
    calldata_free(&cd);
}

} // namespace

void obs_ext_prune_replay_outputs()
{
    std::lock_guard<std::mutex> lock(g_lock);
    attachedPruning(nullptr);
}

bool obs_replay_buffer_attach_saved_signal(obs_output_t *replay_buffer)
{
    const char *id = replay_buffer ? obs_output_get_id(replay_buffer) : nullptr;
    if (!id || std::strcmp(id, "replay_buffer") != 0)
        return false;
    signal_handler_t *handler = obs_output_get_signal_handler(replay_buffer);
    std::lock_guard<std::mutex> lock(g_lock);
    if (attachedPruning(replay_buffer))
        return true;
    if (!handler || !signal_handler_add(handler, "void replay_buffer_saved(int code, string last_error)"))
        return false;
    // The output itself is the data: the connections end with its signal handler.
    signal_handler_connect(handler, "saved", onSaved, replay_buffer);
    g_attached.push_back(obs_output_get_weak_output(replay_buffer));
    return true;
}
