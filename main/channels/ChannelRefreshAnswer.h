#pragma once
// A channel refresh's answer to the store, given exactly once. The store answers itself when the
// object that runs the refresh is destroyed, when every copy of the answer was dropped unanswered,
// or when the refresh passes its deadline; an answer that comes after that is dropped. Whoever
// answers, and on whatever thread, the store's callback runs on the store's thread.

#include "ChannelDataBaseHandler.h"

#include <QList>
#include <QVariantMap>

#include <memory>

class QObject;

namespace ChannelData {

class RefreshAnswer {
public:
    // The deadline starts now. record is the one handed to the handler: the store's own answer
    // is that record at "channel_status" 0 ("error_type" 2 after the deadline).
    RefreshAnswer(const QVariantMap &record, const ChannelDataBaseHandler::UpdateCallback &callback);

    // The refresh runs on runner from now on; call this on runner's thread, where it cannot go
    // meanwhile. Its destruction answers the store.
    void watch(const QObject *runner) const;
    void operator()(const QList<QVariantMap> &records) const;

    // How long a refresh may take, for every platform: a few requests and downloads in a row.
    static int deadlineMs();
    static void setDeadlineMs(int ms);

private:
    struct State;
    std::shared_ptr<State> d;
};

} // namespace ChannelData
