#include "TVCStudioAPI.h"

#include "TVCBasic.h"

void TVCStudioAPI::addEventCallback(const EventCallback &callback, void *data,
                                    const QList<int> &filter)
{
    if (callback)
        m_callbacks.push_back({callback, data, filter});
}

void TVCStudioAPI::dispatchFrontendEvent(int event, const QVariantList &args) const
{
    // A copy, so a callback that registers another does not disturb this round.
    const std::vector<Entry> callbacks = m_callbacks;
    for (const Entry &entry : callbacks)
        if (entry.filter.isEmpty() || entry.filter.contains(event))
            entry.callback(event, args, entry.data);
}

obs_source_t *TVCStudioAPI::obs_frontend_get_current_scene() const
{
    TVCBasic *main = TVCBasic::Get();
    return main ? main->GetCurrentScene() : nullptr;
}
