#include "TVCStudioAPI.h"

#include "TVCBasic.h"
#include "tracelog.h"

namespace {

TVCStudioAPI::ContactUsSender &contactUsSender()
{
    static TVCStudioAPI::ContactUsSender sender;
    return sender;
}

} // namespace

TVCStudioAPI *TVCStudioAPI::Create(TVCBasic *main)
{
    auto *api = new TVCStudioAPI;
    api->m_main = main;
    return api;
}

void TVCStudioAPI::setContactUsSender(const ContactUsSender &sender)
{
    contactUsSender() = sender;
}

int TVCStudioAPI::tvc_upload_contactus_files(const QString &email, const QString &question, const QList<QFileInfo> &files) const
{
    const ContactUsSender &sender = contactUsSender();
    if (!sender) {
        tvc_warn(false, "main/main-frame", __FILE__, __LINE__, 0, "no contact-us sender: the message is not sent");
        return -1;
    }
    return sender(email, question, files);
}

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
