#pragma once
// The frontend API object of the main window, as far as start-up uses it: frontend event
// callbacks and their dispatch, and the current scene.

#include <QList>
#include <QFileInfo>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <obs.h>

#include <functional>
#include <vector>

class TVCBasic;

class TVCStudioAPI {
public:
    // The frontend API object of the main window; the window owns it.
    static TVCStudioAPI *Create(TVCBasic *main);
    // The main window given to Create or setMainWindow; TVCBasic::Get() without one.
    TVCBasic *mainWindow() const;

    // The contact-us sender of the account services registers here; it gets the reply address,
    // the question and the attached files and answers its result code.
    using ContactUsSender = std::function<int(const QString &email, const QString &question,
                                               const QList<QFileInfo> &files)>;
    static void setContactUsSender(const ContactUsSender &sender);
    // Hands the three to the sender and returns its result; -1 without one.
    int tvc_upload_contactus_files(const QString &email, const QString &question, const QList<QFileInfo> &files) const;

    using EventCallback = std::function<void(int event, const QVariantList &args, void *data)>;

    // filter empty: every event; otherwise only the listed event numbers.
    void addEventCallback(const EventCallback &callback, void *data, const QList<int> &filter);
    // Calls, in registration order, every callback whose filter is empty or holds event.
    void dispatchFrontendEvent(int event, const QVariantList &args) const;

    // A new reference to the scene on air: the main window's current scene (there is no studio
    // mode with a program scene of its own); null without a main window or scene.
    obs_source_t *obs_frontend_get_current_scene() const;

    // ---- the scene collection's plug-in data and the frontend events it gates

    // Plug-ins' collection data: called with the collection's "modules" object; saving is set when
    // the collection is written, clear when it was loaded.
    using obs_frontend_save_cb = void (*)(obs_data_t *save_data, bool saving, void *private_data);
    void obs_frontend_add_save_callback(obs_frontend_save_cb callback, void *private_data);
    void obs_frontend_remove_save_callback(obs_frontend_save_cb callback, void *private_data);
    // Called with the "modules" object before any source of a collection is loaded.
    void obs_frontend_add_preload_callback(obs_frontend_save_cb callback, void *private_data);
    void obs_frontend_remove_preload_callback(obs_frontend_save_cb callback, void *private_data);
    // Every save callback, last registered first, saving set (on_save) or clear (on_load); every
    // preload callback, last registered first (on_preload).
    void on_save(obs_data_t *data);
    void on_load(obs_data_t *data);
    void on_preload(obs_data_t *data);
    // The frontend event: every event callback, last registered first; while the main window's
    // saving is disabled only the clean-up event 29 and the virtual-camera events 33 to 35 get
    // through.
    void on_event(int event);
    // Bracket a burst of a plug-in's changes: the main window writes nothing until the end.
    void obs_frontend_defer_save_begin();
    void obs_frontend_defer_save_end();
    // The main window whose saving state gates the events; TVCBasic::Get() until one is set.
    void setMainWindow(TVCBasic *main);

private:
    struct SaveEntry {
        obs_frontend_save_cb callback;
        void *data;
    };
    std::vector<SaveEntry> m_saveCallbacks;
    std::vector<SaveEntry> m_preloadCallbacks;
    QPointer<TVCBasic> m_main;

    struct Entry {
        EventCallback callback;
        void *data = nullptr;
        QList<int> filter;
    };
    std::vector<Entry> m_callbacks;
};
