#include "obs-ext-replay.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include <sys/stat.h>

namespace {

std::mutex g_lock;
// The signal handlers already carrying the signal; an entry goes with its output.
std::set<signal_handler_t *> g_attached;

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

void onDestroy(void *data, calldata_t *)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_attached.erase(static_cast<signal_handler_t *>(data));
}

} // namespace

bool obs_replay_buffer_attach_saved_signal(obs_output_t *replay_buffer)
{
    const char *id = replay_buffer ? obs_output_get_id(replay_buffer) : nullptr;
    if (!id || std::strcmp(id, "replay_buffer") != 0)
        return false;
    signal_handler_t *handler = obs_output_get_signal_handler(replay_buffer);
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_attached.count(handler))
        return true;
    if (!handler || !signal_handler_add(handler, "void replay_buffer_saved(int code, string last_error)"))
        return false;
    // The output itself is the data: the connections end with its signal handler.
    signal_handler_connect(handler, "saved", onSaved, replay_buffer);
    signal_handler_connect(handler, "destroy", onDestroy, handler);
    g_attached.insert(handler);
    return true;
}
