#pragma once
// The main-process end of the launcher link (the launcher's side): it listens for its
// sub-process and talks to the one that connected last.

#include "LinkParams.h"

#include <QJsonObject>
#include <QProcessEnvironment>

#include <memory>

namespace tvc::ipc::mainproc {

class MainprocPrivate;

class IPCBUS_API Mainproc {
public:
    Mainproc(); // no link

    // Whether the link listens for its sub-process.
    bool isListening() const;
    // The socket path, and the environment that hands it to a sub-process started with it.
    QString serverPath() const;
    void addToEnvironment(QProcessEnvironment &environment) const;

    int status() const; // 2 while a greeted sub-process is connected
    bool send(int type, const QJsonObject &msg) const;
    bool raiseSub() const;
    bool closeSub(int timeoutMs, WaitWay way) const;
    bool isSubClosed(int timeoutMs) const;
    // Answers an EventCloseRequested of the sub-process.
    bool answerClose(qint64 requestId, bool accepted) const;
    qint64 subPid() const;

    explicit Mainproc(std::shared_ptr<MainprocPrivate> impl);
    std::shared_ptr<MainprocPrivate> d;
};

// Listens on <user runtime folder>/ipcbus-<name>-<pid>, reachable only by this user.
IPCBUS_API Mainproc init(const Params &params);

} // namespace tvc::ipc::mainproc
