/*
 * Speaks the link protocol over a LinkChannel: the "k" field names a frame's kind, and onFrame()
 * turns hello, msg, raise and close into events that post() queues for the receiver. attach()
 * comes first and sends our hello; send(), raisePeer() and closePeer() fail until the peer's hello
 * has come back. closePeer() can block, first for the matching closeAck and then for the end of
 * the peer's process. m_peerPid is kept after the channel closes, so isPeerClosed() can still be
 * asked then.
 */
#include "LinkEndpoint_p.h"

#include "LinkChannel_p.h"
#include "ProcessControl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace tvc::ipc {

namespace {
const QString kKind = QStringLiteral("k");
}

// m_hadReceiver is stored apart because a null QPointer alone cannot tell a receiver that was
// destroyed from one that was never given.
LinkEndpoint::LinkEndpoint(const char *role, QObject *receiver, Deliver deliver)
    : m_role(role), m_receiver(receiver), m_hadReceiver(receiver != nullptr), m_deliver(std::move(deliver))
{
}

LinkEndpoint::~LinkEndpoint()
{
    release();
}

void LinkEndpoint::attach(LinkChannel *channel)
{
    if (m_channel && m_channel != channel) {
        // Disconnecting before close() means that replacing a channel posts no EventDisconnected.
        m_channel->disconnect(this);
        m_channel->close();
        m_channel->deleteLater();
    }
    m_channel = channel;
    m_helloReceived = false;
    m_peerPid = channel->peerPid();
    channel->setParent(this);
    connect(channel, &LinkChannel::frameReceived, this, &LinkEndpoint::onFrame);
    connect(channel, &LinkChannel::closed, this, [this, channel] {
        // A closed() from a channel that is no longer the current one must not reset the state of
        // its successor.
        if (m_channel == channel)
            onClosed();
    });
    channel->sendFrame({{kKind, QStringLiteral("hello")},
                        {QStringLiteral("role"), QString::fromLatin1(m_role)},
                        {QStringLiteral("pid"), QCoreApplication::applicationPid()}});
}

bool LinkEndpoint::waitForHello(int timeoutMs)
{
    if (m_helloReceived)
        return true;
    if (!m_channel)
        return false;
    // The matching frame is also emitted to onFrame() before the wait returns, so m_helloReceived
    // is set by then and status() gives 2 while the channel stays open.
    return m_channel->waitForFrame([](const QJsonObject &f) { return f.value(kKind).toString() == QLatin1String("hello"); },
                                   timeoutMs);
}

int LinkEndpoint::status() const
{
    if (!m_channel || !m_channel->isOpen())
        return 0;
    return m_helloReceived ? 2 : 1;
}

qint64 LinkEndpoint::peerPid() const
{
    return m_peerPid;
}

bool LinkEndpoint::send(int type, const QJsonObject &msg)
{
    return status() == 2
           && m_channel->sendFrame({{kKind, QStringLiteral("msg")}, {QStringLiteral("type"), type}, {QStringLiteral("msg"), msg}});
}

bool LinkEndpoint::raisePeer()
{
    return status() == 2 && m_channel->sendFrame({{kKind, QStringLiteral("raise")}});
}

bool LinkEndpoint::closePeer(int timeoutMs, WaitWay way)
{
    if (status() != 2)
        return false;
    // The id ties an ack to its request. If request 1 timed out and request 2 is waiting, a late
    // ack for 1 is passed over.
    const qint64 id = m_nextRequestId++;
    if (!m_channel->sendFrame({{kKind, QStringLiteral("close")}, {QStringLiteral("id"), id}}))
        return false;
    if (way == WaitNone)
        return true;

    // One deadline covers both waits: with 2000 ms and an ack after 300 ms, about 1700 ms remain
    // for the process to end.
    QDeadlineTimer deadline(timeoutMs);
    bool accepted = false;
    const bool answered = m_channel->waitForFrame(
        [id, &accepted](const QJsonObject &f) {
            if (f.value(kKind).toString() != QLatin1String("closeAck") || static_cast<qint64>(f.value(QStringLiteral("id")).toDouble()) != id)
                return false;
            accepted = f.value(QStringLiteral("ok")).toBool();
            return true;
        },
        timeoutMs);
    // A refusal and a timeout both end here, so the caller cannot tell them apart from the result.
    if (!answered || !accepted)
        return false;
    if (way == WaitConfirm)
        return true;
    return isPeerClosed(static_cast<int>(qMax<qint64>(0, deadline.remainingTime())));
}

// requestId must be the one delivered with EventCloseRequested, since the peer's closePeer()
// compares it with its own.
bool LinkEndpoint::answerClose(qint64 requestId, bool accepted)
{
    return m_channel && m_channel->sendFrame({{kKind, QStringLiteral("closeAck")}, {QStringLiteral("id"), requestId},
                                              {QStringLiteral("ok"), accepted}});
}

bool LinkEndpoint::isPeerClosed(int timeoutMs)
{
    // Without a known peer nothing says it has gone.
    if (m_peerPid <= 0)
        return false;
    QDeadlineTimer deadline(qMax(0, timeoutMs));
    for (;;) {
        // Tested before the deadline, so a timeout of 0 still makes one check.
        if (!tvc::platform::processIsRunning(m_peerPid)) {
            // The socket may not have told us yet: a gone peer means a closed link.
            if (m_channel)
                m_channel->close();
            return true;
        }
        if (deadline.hasExpired())
            return false;
        // Sleeps 10 ms at most and never past the deadline by much: 250 ms left gives 10, 4 ms
        // left gives 4. The calling thread handles no events meanwhile.
        QThread::msleep(static_cast<unsigned long>(qBound<qint64>(1, deadline.remainingTime(), 10)));
    }
}

void LinkEndpoint::release()
{
    if (m_channel) {
        LinkChannel *channel = m_channel;
        // The member is cleared and the signals are cut before close(), so a deliberate release
        // posts no EventDisconnected. deleteLater() allows for a call made from inside one of the
        // channel's own signals.
        m_channel = nullptr;
        channel->disconnect(this);
        channel->close();
        channel->deleteLater();
    }
    m_helloReceived = false;
}

void LinkEndpoint::onFrame(const QJsonObject &frame)
{
    const QString kind = frame.value(kKind).toString();
    if (kind == QLatin1String("hello")) {
        m_helloReceived = true;
        // The hello's pid is only a claim; the socket's credentials are what the kernel says.
        if (m_peerPid <= 0)
            m_peerPid = static_cast<qint64>(frame.value(QStringLiteral("pid")).toDouble());
        post(EventConnected, {{QStringLiteral("pid"), m_peerPid}});
    } else if (kind == QLatin1String("msg")) {
        // The body travels as a QJsonObject inside the QVariant; a missing type arrives as 0.
        post(EventMessage, {{QStringLiteral("type"), frame.value(QStringLiteral("type")).toInt()},
                            {QStringLiteral("msg"), QVariant::fromValue(frame.value(QStringLiteral("msg")).toObject())}});
    } else if (kind == QLatin1String("raise")) {
        post(EventRaiseRequested, {});
    } else if (kind == QLatin1String("close")) {
        post(EventCloseRequested, {{QStringLiteral("requestId"), static_cast<qint64>(frame.value(QStringLiteral("id")).toDouble())}});
    }
    // closeAck is taken by the waiting closePeer; an ack that comes too late is dropped.
}

void LinkEndpoint::onClosed()
{
    // The closed channel stays in m_channel, where status() reports 0 for it until attach() or
    // release() disposes of it.
    m_helloReceived = false;
    post(EventDisconnected, {});
}

void LinkEndpoint::post(Event event, const QHash<QString, QVariant> &params)
{
    if (!m_deliver)
        return;
    // A live receiver gets the event on its thread, a destroyed one gets nothing, and with none
    // given the endpoint itself serves as context.
    QObject *context = m_receiver ? m_receiver.data() : (m_hadReceiver ? nullptr : this);
    if (!context)
        return; // the receiver is gone
    // Queued even on the same thread, so that a blocking close never re-enters a handler.
    QPointer<LinkEndpoint> self(this);
    QMetaObject::invokeMethod(
        context,
        [self, event, params] {
            // Checked again at delivery, because the endpoint may have been destroyed while the
            // call was queued.
            if (self && self->m_deliver)
                self->m_deliver(event, params);
        },
        Qt::QueuedConnection);
}

} // namespace tvc::ipc
