#pragma once
// The frontend API object of the main window, as far as start-up uses it: frontend event
// callbacks and their dispatch, and the current scene.

#include <QList>
#include <QString>
#include <QFileInfo>
#include <QVariantList>

#include <obs.h>

#include <functional>
#include <vector>

class TVCBasic;

class TVCStudioAPI {
public:
    // The frontend API object of the main window; the window owns it.
    static TVCStudioAPI *Create(TVCBasic *main);
    TVCBasic *mainWindow() const { return m_main; }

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

private:
    TVCBasic *m_main = nullptr;

    struct Entry {
        EventCallback callback;
        void *data = nullptr;
        QList<int> filter;
    };
    std::vector<Entry> m_callbacks;
};
