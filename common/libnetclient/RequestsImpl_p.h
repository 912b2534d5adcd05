#pragma once
// The shared record behind every copy of one Requests batch.

#include "HttpTypes.h"
#include "Request.h"
#include "RequestImpl_p.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class QThread;

namespace tvc::http {

struct RequestsImpl {
    QList<Request> requests;
    ReceiverGuards receivers;
    std::optional<ReceiverValidator> receiverValidator;
    std::optional<QThread *> worker;
    // Set by onReceiverThread: the receivers' guards must be checked on their own thread.
    bool onReceiverThread = false;
    std::optional<bool> newThread;
    std::optional<QString> workGroup;
    CheckResultFn checkResult;
    BatchBeforeFn before;
    RepliesFn after;
    RepliesFn results;
    RepliesFn progress;
};

} // namespace tvc::http
