#pragma once
// The sub-process end of the launcher link: a value handle, copies share one connection that
// lives until the last copy is gone.

#include "LinkParams.h"

#include <QJsonObject>

#include <memory>

namespace tvc::ipc {
class LinkEndpoint;
}

namespace tvc::ipc::subproc {

class IPCBUS_API Subproc {
public:
    Subproc(); // no link: status() 0, every request false

    // 0 no link, 1 connected but not yet greeted, 2 connected (messages are sent only then).
    int status() const;
    bool send(int type, const QJsonObject &msg) const;
    // Asks the main side to close. WaitConfirm: true only when it confirmed within timeoutMs.
    bool closeMain(int timeoutMs, WaitWay way) const;
    // True once the main side's process has gone (waiting up to timeoutMs); false while it
    // runs or when it was never known.
    bool isMainClosed(int timeoutMs) const;
    // Asks the main side to show itself.
    bool raiseMain() const;
    // Answers an EventCloseRequested of the main side.
    bool answerClose(qint64 requestId, bool accepted) const;
    qint64 mainPid() const;

    explicit Subproc(std::shared_ptr<tvc::ipc::LinkEndpoint> endpoint);
    std::shared_ptr<tvc::ipc::LinkEndpoint> d;
};

// Opens the link to the main side named by params.serverPath or, when that is empty, by the
// environment variable kLinkEnvironmentVariable; waits for its hello up to the connect time-out.
// A link that cannot be opened has status() 0.
IPCBUS_API Subproc init(const Params &params);

} // namespace tvc::ipc::subproc
