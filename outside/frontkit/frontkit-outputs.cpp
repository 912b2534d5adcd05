#include "frontkit-outputs.h"

#include "tracelog.h"

#include <obs.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> g_immersive{false};
std::mutex g_senderMutex;
tvc_analog_sender_t g_sender;

} // namespace

bool tvc_is_immersive_audio()
{
    return g_immersive.load();
}

void tvc_set_immersive_audio(bool immersive)
{
    g_immersive.store(immersive);
}

void tvc_send_analog(int type, const QVariantMap &fields)
{
    tvc_analog_sender_t sender;
    {
        std::lock_guard<std::mutex> lock(g_senderMutex);
        sender = g_sender;
    }
    if (!sender) {
        tvc_info(false, "frontkit/analog", __FILE__, __LINE__, 2, "analog type %d with %d field(s): no sender", type,
                 int(fields.size()));
        return;
    }
    sender(type, fields);
}

void tvc_set_analog_sender(tvc_analog_sender_t sender)
{
    std::lock_guard<std::mutex> lock(g_senderMutex);
    g_sender = std::move(sender);
}

// ---- enumeration of sources
void tvc_enum_sources(const tvc_enum_sources_proc_t &proc)
{
    if (!proc)
        return;
    obs_enum_sources(
        [](void *param, obs_source_t *source) { return (*static_cast<const tvc_enum_sources_proc_t *>(param))(source); },
        const_cast<tvc_enum_sources_proc_t *>(&proc));
}
