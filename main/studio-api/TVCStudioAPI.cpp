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

namespace {

template<typename Entries> void removeSaveEntry(Entries &entries, TVCStudioAPI::obs_frontend_save_cb callback, void *data)
{
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->callback == callback && it->data == data) {
            entries.erase(it);
            return;
        }
    }
}

} // namespace

void TVCStudioAPI::obs_frontend_add_save_callback(obs_frontend_save_cb callback, void *private_data)
{
    if (callback)
        m_saveCallbacks.push_back({callback, private_data});
}

void TVCStudioAPI::obs_frontend_remove_save_callback(obs_frontend_save_cb callback, void *private_data)
{
    removeSaveEntry(m_saveCallbacks, callback, private_data);
}

void TVCStudioAPI::obs_frontend_add_preload_callback(obs_frontend_save_cb callback, void *private_data)
{
    if (callback)
        m_preloadCallbacks.push_back({callback, private_data});
}

void TVCStudioAPI::obs_frontend_remove_preload_callback(obs_frontend_save_cb callback, void *private_data)
{
    removeSaveEntry(m_preloadCallbacks, callback, private_data);
}

void TVCStudioAPI::on_save(obs_data_t *data)
{
    const std::vector<SaveEntry> callbacks = m_saveCallbacks;
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it)
        it->callback(data, true, it->data);
}

void TVCStudioAPI::on_load(obs_data_t *data)
{
    const std::vector<SaveEntry> callbacks = m_saveCallbacks;
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it)
        it->callback(data, false, it->data);
}

void TVCStudioAPI::on_preload(obs_data_t *data)
{
    const std::vector<SaveEntry> callbacks = m_preloadCallbacks;
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it)
        it->callback(data, false, it->data);
}

void TVCStudioAPI::on_event(int event)
{
    TVCBasic *main = mainWindow();
    // The clean-up event (29) is sent by the reset, which always runs with saving disabled.
    if (main && main->savingDisabled() && event != 29 && (event < 33 || event > 35))
        return;
    const std::vector<Entry> callbacks = m_callbacks;
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it)
        if (it->filter.isEmpty() || it->filter.contains(event))
            it->callback(event, {}, it->data);
}

void TVCStudioAPI::obs_frontend_defer_save_begin()
{
    if (TVCBasic *main = mainWindow())
        QMetaObject::invokeMethod(main, "DeferSaveBegin", Qt::AutoConnection);
}

void TVCStudioAPI::obs_frontend_defer_save_end()
{
    if (TVCBasic *main = mainWindow())
        QMetaObject::invokeMethod(main, "DeferSaveEnd", Qt::AutoConnection);
}

void TVCStudioAPI::setMainWindow(TVCBasic *main)
{
    m_main = main;
}

TVCBasic *TVCStudioAPI::mainWindow() const
{
    return m_main ? m_main.data() : TVCBasic::Get();
}
