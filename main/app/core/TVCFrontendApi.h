#pragma once
// The frontend API object as the studio's folders see it: the stock and extension tables plug-ins
// call, the studio's own event listeners and its extension events. TVCStudioAPI (main/studio-api)
// fills it in and registers how it is made; the main window makes one for itself.

#include "frontkit-callbacks.h"

#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class TVCMainWindow;

class TVCFrontendApi : public tvc_frontend_callbacks {
public:
    // The object for the main window, made by the registered maker and registered with frontkit;
    // null while no maker is registered.
    static TVCFrontendApi *Create(TVCMainWindow *main);
    using Maker = TVCFrontendApi *(*)(TVCMainWindow *main);
    // The frontend API's folder registers its maker as the program loads.
    static bool registerMaker(Maker maker);

    // The program's own listeners hear one kind of event: the stock events of on_event (last
    // registered first, no values) or the extension events of tvc_on_event (registration order).
    // Each kind has its own numbering (extension 0 is not stock 0). filter empty: every event of
    // its kind.
    enum class EventKind { Stock, Extension };
    using EventCallback = std::function<void(int event, const QVariantList &args, void *data)>;
    virtual void addEventCallback(const EventCallback &callback, void *data, const QList<int> &filter,
                                  EventKind kind = EventKind::Stock) = 0;
    // An extension event with its values (tvc_on_event).
    virtual void dispatchFrontendEvent(int event, const QVariantList &args) = 0;

    // The go-live coordinator registers what the live slots answer: the video sequence of the
    // maker's live service (0 when none runs) and the usage log of a kind. Main thread only.
    using LiveSeqSource = std::function<int()>;
    using UsageSender = std::function<void(int type, const QVariantMap &fields)>;
    static void setLiveService(const LiveSeqSource &liveSeq, const UsageSender &usage);
    struct LiveService {
        LiveSeqSource liveSeq;
        UsageSender usage;
    };

protected:
    static const LiveService &liveService();
};
