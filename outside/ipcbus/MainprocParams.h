#pragma once
// The parameters of a main-process link: who receives its events and through which callback.

#include "ipcbus-types.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QObject;

namespace tvc::ipc::mainproc {

class Mainproc;
using Event = tvc::ipc::Event;
using WaitWay = tvc::ipc::WaitWay;
using Callback = std::function<void(Mainproc, Event, const QHash<QString, QVariant> &)>;

class IPCBUS_API Params {
public:
    Params();
    // Every event of the sub-process reaches the callback on the receiver's thread.
    void listen(QObject *receiver, const Callback &callback);

    QPointer<QObject> receiver;
    bool hasReceiver = false;
    Callback callback;
    // Base of the socket's name, made unique per process under the user's runtime folder.
    QString name = QStringLiteral("TALVOLauncher");
};

} // namespace tvc::ipc::mainproc
