#pragma once
// The frontend API object of the main window, as far as start-up uses it: frontend event
// callbacks and their dispatch, and the current scene.

#include <QList>
#include <QVariantList>

#include <obs.h>

#include <functional>
#include <vector>

class TVCStudioAPI {
public:
    using EventCallback = std::function<void(int event, const QVariantList &args, void *data)>;

    // filter empty: every event; otherwise only the listed event numbers.
    void addEventCallback(const EventCallback &callback, void *data, const QList<int> &filter);
    // Calls, in registration order, every callback whose filter is empty or holds event.
    void dispatchFrontendEvent(int event, const QVariantList &args) const;

    // A new reference to the scene on air: the main window's current scene (there is no studio
    // mode with a program scene of its own); null without a main window or scene.
    obs_source_t *obs_frontend_get_current_scene() const;

private:
    struct Entry {
        EventCallback callback;
        void *data = nullptr;
        QList<int> filter;
    };
    std::vector<Entry> m_callbacks;
};
