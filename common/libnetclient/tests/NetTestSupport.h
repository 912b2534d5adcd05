#pragma once
// Helpers of the library's tests: snapshots of a reply taken inside its callbacks (the Qt reply
// is gone afterwards), a thread-safe list of them, and waits that keep this thread's events going.

#include "TestWait.h"
#include "libnetclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace tvc::test {

struct ReplySnapshot {
    int statusCode = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errors;
    bool hasErrors = false;
    QByteArray data;
    QString contentType;
    bool ok = false;
    bool failed = false;
    bool timeout = false;
    bool aborted = false;
    bool renameFailed = false;
    int percent = 0;
    QThread *thread = nullptr;
    QString downloadFilePath;
    qint64 downloadedBytes = -1;
    qint64 downloadTotalBytes = -1;
    QString requestErrors;
    QUrl url;

    static ReplySnapshot of(const tvc::http::Reply &reply)
    {
        ReplySnapshot s;
        s.statusCode = reply.statusCode();
        s.error = reply.error();
        s.errors = reply.errors();
        s.hasErrors = reply.hasErrors();
        s.data = reply.data();
        s.contentType = reply.contentType();
        s.ok = reply.isOk();
        s.failed = reply.isFailed();
        s.timeout = reply.isTimeout();
        s.aborted = reply.isAborted();
        s.renameFailed = reply.isRenameFailed();
        s.percent = reply.percent();
        s.thread = QThread::currentThread();
        s.downloadFilePath = reply.downloadFilePath();
        s.downloadedBytes = reply.downloadedBytes();
        s.downloadTotalBytes = reply.downloadTotalBytes();
        s.requestErrors = reply.request().errors();
        s.url = reply.request().url();
        return s;
    }
};

// Collects snapshots and event names from whichever thread the callbacks run on.
class Outcomes {
public:
    void add(const ReplySnapshot &snapshot)
    {
        QMutexLocker locker(&m_mutex);
        m_snapshots.append(snapshot);
    }
    void note(const QString &event)
    {
        QMutexLocker locker(&m_mutex);
        m_events.append(event);
    }
    QList<ReplySnapshot> snapshots() const
    {
        QMutexLocker locker(&m_mutex);
        return m_snapshots;
    }
    QStringList events() const
    {
        QMutexLocker locker(&m_mutex);
        return m_events;
    }
    int count() const
    {
        QMutexLocker locker(&m_mutex);
        return m_snapshots.size();
    }
    void clear()
    {
        QMutexLocker locker(&m_mutex);
        m_snapshots.clear();
        m_events.clear();
    }

private:
    mutable QMutex m_mutex;
    QList<ReplySnapshot> m_snapshots;
    QStringList m_events;
};

// The snapshot a test labelled with the name (in its contentType); an empty one when none is.
inline ReplySnapshot byName(const std::shared_ptr<Outcomes> &outcomes, const QString &name)
{
    for (const ReplySnapshot &s : outcomes->snapshots()) {
        if (s.contentType == name) {
            return s;
        }
    }
    return ReplySnapshot();
}

// Sends the request (its result callback is replaced) and waits for the result.
inline std::optional<ReplySnapshot> exchange(const tvc::http::Request &request, int timeoutMs = 10000)
{
    auto outcomes = std::make_shared<Outcomes>();
    request.result([outcomes](tvc::http::Reply reply) { outcomes->add(ReplySnapshot::of(reply)); });
    tvc::http::request(request);
    if (!waitFor([&] { return outcomes->count() > 0; }, timeoutMs)) {
        return std::nullopt;
    }
    return outcomes->snapshots().first();
}

} // namespace tvc::test
