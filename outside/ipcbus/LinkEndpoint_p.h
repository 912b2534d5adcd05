#pragma once
// What both ends of a launcher link share: the hello, messages, raise and close requests with
// their answers, and delivery of events on the receiver's thread.

#include "ipcbus-types.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

namespace tvc::ipc {

class LinkChannel;

class LinkEndpoint : public QObject {
public:
    using Deliver = std::function<void(Event, const QHash<QString, QVariant> &)>;

    LinkEndpoint(const char *role, QObject *receiver, Deliver deliver);
    ~LinkEndpoint() override;

    // Adopts a connected channel (replacing an earlier one) and sends our hello.
    void attach(LinkChannel *channel);
    // Blocks until the peer's hello arrived.
    bool waitForHello(int timeoutMs);

    int status() const; // 0 no link, 1 connected without hello yet, 2 ready
    qint64 peerPid() const;
    bool send(int type, const QJsonObject &msg);
    bool raisePeer();
    bool closePeer(int timeoutMs, WaitWay way);
    bool answerClose(qint64 requestId, bool accepted);
    // True once the peer's process has gone, waiting up to timeoutMs.
    bool isPeerClosed(int timeoutMs);
    void release();

private:
    void onFrame(const QJsonObject &frame);
    void onClosed();
    void post(Event event, const QHash<QString, QVariant> &params);

    const char *m_role;
    QPointer<QObject> m_receiver;
    bool m_hadReceiver;
    Deliver m_deliver;
    QPointer<LinkChannel> m_channel;
    bool m_helloReceived = false;
    qint64 m_peerPid = 0;
    qint64 m_nextRequestId = 1;
};

} // namespace tvc::ipc
