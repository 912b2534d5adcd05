#pragma once
// The parameters of a sub-process link: who receives its events and through which callback.

#include "ipcbus-types.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QObject;

namespace tvc::ipc::subproc {

class Subproc;
using Event = tvc::ipc::Event;
using WaitWay = tvc::ipc::WaitWay;
using Callback = std::function<void(Subproc, Event, const QHash<QString, QVariant> &)>;

class IPCBUS_API Params {
public:
    Params();
    // Every event of the main side reaches the callback on the receiver's thread; none does
    // once the receiver has been destroyed.
    void listen(QObject *receiver, const Callback &callback);

    QPointer<QObject> receiver;
    bool hasReceiver = false;
    Callback callback;
    // Path of the main side's socket; empty: taken from the environment of the process.
    QString serverPath;
    int connectTimeoutMs = 2000;
};

} // namespace tvc::ipc::subproc
