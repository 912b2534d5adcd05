#pragma once
// The parameters of a link, for both its sides: who receives the other side's events and through
// which callback, and what each side needs to find the other.

#include "ipcbus-types.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

namespace tvc::ipc {

// What both sides' Params hold; Side is the side's own link class.
template<typename Side> class LinkParams {
public:
    using Callback = std::function<void(Side, Event, const QHash<QString, QVariant> &)>;

    // Every event of the other side reaches the callback on the receiver's thread; none does
    // once the receiver has been destroyed.
    void listen(QObject *receiverObject, const Callback &callbackFunction)
    {
        receiver = receiverObject;
        hasReceiver = receiverObject != nullptr;
        callback = callbackFunction;
    }

    QPointer<QObject> receiver;
    bool hasReceiver = false;
    Callback callback;
};

} // namespace tvc::ipc

namespace tvc::ipc::mainproc {

class Mainproc;
using Event = tvc::ipc::Event;
using WaitWay = tvc::ipc::WaitWay;

class IPCBUS_API Params : public LinkParams<Mainproc> {
public:
    Params();

    // Base of the socket's name, made unique per process under the user's runtime folder.
    QString name = QStringLiteral("TALVOLauncher");
};
using Callback = Params::Callback;

} // namespace tvc::ipc::mainproc

namespace tvc::ipc::subproc {

class Subproc;
using Event = tvc::ipc::Event;
using WaitWay = tvc::ipc::WaitWay;

class IPCBUS_API Params : public LinkParams<Subproc> {
public:
    Params();

    // Path of the main side's socket; empty: taken from the environment of the process.
    QString serverPath;
    int connectTimeoutMs = 2000;
};
using Callback = Params::Callback;

} // namespace tvc::ipc::subproc
