#include "ReplyImpl_p.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

namespace tvc::http {

namespace {

void dropTimer(QTimer *&timer)
{
    if (!timer) {
        return;
    }
    // The record may go on another thread than the timer's, and a timer may be the sender of the
    // signal being handled: stop it where it lives, delete it later.
    if (timer->thread() == QThread::currentThread()) {
        timer->stop();
    } else {
        QMetaObject::invokeMethod(timer, "stop", Qt::QueuedConnection);
    }
    timer->deleteLater();
    timer = nullptr;
}

} // namespace

ReplyImpl::ReplyImpl(std::shared_ptr<QNetworkAccessManager> manager, const Request &request, QNetworkReply *reply)
    : manager(std::move(manager)), request(request), reply(reply)
{
}

ReplyImpl::~ReplyImpl()
{
    stopTimers();
}

bool ReplyImpl::isPending() const
{
    const int value = status.load();
    return value < 0 || value == int(ReplyStatus::Pending);
}

bool ReplyImpl::setStatus(ReplyStatus value)
{
    int current = status.load();
    while (current < 0 || current == int(ReplyStatus::Pending)) {
        if (status.compare_exchange_weak(current, int(value))) {
            return true;
        }
    }
    return false;
}

void ReplyImpl::releaseConnections()
{
    const QList<QMetaObject::Connection> held = std::move(connections);
    connections.clear();
    for (const QMetaObject::Connection &connection : held) {
        QObject::disconnect(connection);
    }
}

void ReplyImpl::stopTimers()
{
    dropTimer(timeoutTimer);
    dropTimer(stallTimer);
}

} // namespace tvc::http
