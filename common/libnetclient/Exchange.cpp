#include "Exchange_p.h"

#include "DownloadFile_p.h"
#include "Library_p.h"
#include "Replies.h"
#include "RepliesImpl_p.h"
#include "Reply.h"
#include "ReplyImpl_p.h"
#include "Request.h"
#include "RequestBody_p.h"
#include "RequestImpl_p.h"
#include "RequestLog_p.h"
#include "Requests.h"
#include "RequestsImpl_p.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace tvc::http {

namespace {

constexpr int kStallTimeoutMs = 15000;
// Bytes a download's Qt reply may hold before the network stack stops reading from the socket;
// each ready-read drains it into the file, so a download's memory stays flat whatever its size.
constexpr qint64 kDownloadReadBufferBytes = 1024 * 1024;

} // namespace

void Exchange::send(std::shared_ptr<QNetworkAccessManager> manager, const Request &request)
{
    request->buildUrl();
    // Moved, not copied: the client counts a manager's owners from its own thread.
    std::shared_ptr<ReplyImpl> record = start(std::move(manager), request);
    connectHandlers(record, nullptr);
}

void Exchange::send(std::shared_ptr<QNetworkAccessManager> manager, const Requests &requests)
{
    const QList<Request> members = requests.m_impl->requests;
    for (const Request &request : members) {
        request->buildUrl();
    }
    if (requests.m_impl->before) {
        requests.m_impl->before(manager.get(), requests);
    }
    auto batch = std::make_shared<RepliesImpl>(manager, requests);
    manager.reset();
    for (const Request &request : members) {
        batch->replies.append(start(batch->manager, request));
    }
    for (const std::shared_ptr<ReplyImpl> &record : batch->replies) {
        connectHandlers(record, batch);
    }
}

std::shared_ptr<ReplyImpl> Exchange::start(std::shared_ptr<QNetworkAccessManager> manager, const Request &request)
{
    RequestImpl *r = request.m_impl.get();
    if (r->beforeLog) {
        r->beforeLog(manager.get(), request);
    }
    if (r->before) {
        r->before(manager.get(), request);
    }
    const int early = r->earlyAbort.load();
    if (early == 2 || (early == 1 && r->allowAbort)) {
        // Aborted before it started: nothing is sent, it completes as aborted.
        auto record = std::make_shared<ReplyImpl>(std::move(manager), request, nullptr);
        record->status.store(int(ReplyStatus::Aborted));
        record->request->addError(QStringLiteral("Manual termination"));
        RequestLog::aborted(*r);
        return record;
    }
    if (early == 1) {
        // Reported here: the abort's own broadcast, which may still come, finds it reported.
        int asked = 1;
        r->earlyAbort.compare_exchange_strong(asked, 3);
        RequestLog::abortNotAllowed(*r);
    }
    QNetworkReply *reply = RequestBody::send(manager.get(), r);
    auto record = std::make_shared<ReplyImpl>(std::move(manager), request, reply);
    record->status.store(int(ReplyStatus::Pending));
    if (reply) {
        record->connections.append(
            Library::connectAbort(reply, [record](bool allowAbortCheck, const QString &error, qlonglong requestId) {
                onAbort(record, allowAbortCheck, error, requestId);
            }));
    }
    return record;
}

void Exchange::connectHandlers(const std::shared_ptr<ReplyImpl> &record, const std::shared_ptr<RepliesImpl> &batch)
{
    QNetworkAccessManager *manager = record->manager.get();
    QNetworkReply *reply = record->reply;
    if (!reply) {
        // Nothing was sent (an unknown method): complete as failed, as a reply would.
        QMetaObject::invokeMethod(manager, [record, batch] { complete(record, batch); }, Qt::QueuedConnection);
        return;
    }
    RequestImpl *r = record->request.m_impl.get();
    QList<QMetaObject::Connection> &held = record->connections;
    held << QObject::connect(reply, &QNetworkReply::metaDataChanged, manager, [record] { onMetaData(record); });
    if (!r->isDownload()) {
        held << QObject::connect(reply, &QIODevice::readyRead, manager, [record] { onReplyData(record); });
        held << QObject::connect(reply, &QNetworkReply::finished, manager, [record, batch] { complete(record, batch); });
        startTimer(record, record->timeoutTimer, r->timeoutInterval());
        return;
    }
    reply->setReadBufferSize(kDownloadReadBufferBytes);
    held << QObject::connect(reply, &QNetworkReply::downloadProgress, manager,
                             [record, batch](qint64 received, qint64 total) {
                                 onDownloadProgress(record, batch, received, total);
                             });
    held << QObject::connect(reply, &QIODevice::readyRead, manager, [record] { onReadyRead(record); });
    held << QObject::connect(reply, &QNetworkReply::finished, manager, [record, batch] { complete(record, batch); });
    startTimer(record, record->timeoutTimer, r->timeoutInterval());
    startTimer(record, record->stallTimer, kStallTimeoutMs);
}

void Exchange::startTimer(const std::shared_ptr<ReplyImpl> &record, QTimer *&slot, int interval)
{
    if (interval <= 0) {
        return;
    }
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    // A coarse timer may fire up to 5% early; a time-out must not.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(interval);
    std::weak_ptr<ReplyImpl> weak = record;
    QObject::connect(timer, &QTimer::timeout, record->reply, [weak, interval] { onTimeout(weak, interval); });
    slot = timer;
    timer->start();
}

void Exchange::onTimeout(const std::weak_ptr<ReplyImpl> &weak, int interval)
{
    std::shared_ptr<ReplyImpl> record = weak.lock();
    if (!record || record->completed) {
        return;
    }
    RequestLog::timeout(*record->request.m_impl);
    finish(record, ReplyStatus::Timeout, QStringLiteral("request timed out, timeout: %1ms").arg(interval));
}

void Exchange::onAbort(const std::shared_ptr<ReplyImpl> &record, bool allowAbortCheck, const QString &error,
                       qlonglong requestId)
{
    RequestImpl *r = record->request.m_impl.get();
    if (requestId >= 0 && quint64(requestId) != r->id) {
        return;
    }
    if (record->completed || !record->isPending()) {
        return;
    }
    if (allowAbortCheck && !r->allowAbort) {
        // The broadcast of an abort that the start has refused and reported already.
        int reported = 3;
        if (!r->earlyAbort.compare_exchange_strong(reported, 0))
            RequestLog::abortNotAllowed(*r);
        return;
    }
    RequestLog::aborted(*r);
    finish(record, ReplyStatus::Aborted, error);
}

void Exchange::finish(const std::shared_ptr<ReplyImpl> &record, ReplyStatus status, const QString &error)
{
    if (!record->setStatus(status)) {
        return;
    }
    record->request->addError(error);
    if (record->reply) {
        // Emits finished at once, so completion runs inside this call.
        record->reply->abort();
    }
}

void Exchange::onReadyRead(const std::shared_ptr<ReplyImpl> &record)
{
    if (record->completed || !record->reply) {
        return;
    }
    if (record->stallTimer) {
        record->stallTimer->start();
    }
    if (!DownloadFile::write(record)) {
        // The file step has recorded its own error text.
        finish(record, ReplyStatus::Failed, QString());
    }
}

void Exchange::stopTooLarge(const std::shared_ptr<ReplyImpl> &record, const QString &error)
{
    if (record->completed || !record->isPending()) {
        return;
    }
    record->tooLarge = true;
    finish(record, ReplyStatus::Failed, error);
}

void Exchange::onMetaData(const std::shared_ptr<ReplyImpl> &record)
{
    if (record->completed || !record->reply) {
        return;
    }
    RequestImpl *r = record->request.m_impl.get();
    // These announce a length that they do not send.
    const bool head = r->method == Method::Head
                      || (r->method == Method::Custom && r->customMethod.value_or(QByteArray()).toUpper() == "HEAD");
    const int status = record->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (head || status == 204 || status == 304) {
        return;
    }
    bool announced = false;
    const qint64 length = record->reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
    const qint64 cap = r->byteCap();
    if (announced && length > cap) {
        stopTooLarge(record, QStringLiteral("%1 refused: %2 bytes announced, at most %3")
                                 .arg(r->isDownload() ? QStringLiteral("download") : QStringLiteral("reply"))
                                 .arg(length)
                                 .arg(cap));
    }
}

void Exchange::onReplyData(const std::shared_ptr<ReplyImpl> &record)
{
    // Nothing is read before completion, so what is available is all that came, decoded.
    if (!record->completed && record->reply && record->reply->bytesAvailable() > record->request->maxReplyBytes) {
        stopTooLarge(record, QStringLiteral("reply stopped: more than %1 bytes").arg(record->request->maxReplyBytes));
    }
}

void Exchange::onDownloadProgress(const std::shared_ptr<ReplyImpl> &record, const std::shared_ptr<RepliesImpl> &batch,
                                  qint64 received, qint64 total)
{
    if (received < 0 || total <= 0 || record->completed || !record->isPending() || !record->reply) {
        return;
    }
    if (!successTest(record, batch)) {
        return;
    }
    record->downloadedBytes = received;
    record->downloadTotalBytes = total;
    record->percent = int(received * 100 / total);
    if (const ReplyFn &progress = record->request->progress) {
        progress(Reply(record));
    }
}

bool Exchange::ownTest(const std::shared_ptr<ReplyImpl> &record)
{
    if (!record->reply) {
        return false;
    }
    const CheckResultFn &check = record->request->checkResult;
    return check ? check(Reply(record)) : checkResult(Reply(record));
}

bool Exchange::successTest(const std::shared_ptr<ReplyImpl> &record, const std::shared_ptr<RepliesImpl> &batch)
{
    if (!record->reply) {
        return false;
    }
    const CheckResultFn batchCheck = batch ? batch->requests.m_impl->checkResult : CheckResultFn();
    if (!batchCheck) {
        return ownTest(record);
    }
    if (!batchCheck(Reply(record))) {
        return false;
    }
    // A download must also pass its own test.
    return !record->request->isDownload() || ownTest(record);
}

void Exchange::complete(const std::shared_ptr<ReplyImpl> &record, const std::shared_ptr<RepliesImpl> &batch)
{
    if (record->completed) {
        return;
    }
    record->completed = true;
    record->stopTimers();
    const Request request = record->request;
    RequestImpl *r = request.m_impl.get();
    const Reply reply(record);

    if (r->isDownload()) {
        // Judged once, for the rename and for the status alike.
        const bool good = (record->hasStatus(ReplyStatus::Ok) || (record->isPending() && successTest(record, batch)))
                          && DownloadFile::isComplete(*record);
        DownloadFile::complete(record, good);
        record->setStatus(good ? ReplyStatus::Ok : ReplyStatus::Failed);
    } else {
        record->downloadedBytes.reset();
        record->downloadTotalBytes.reset();
        record->percent = 100;
        if (r->progress) {
            r->progress(reply);
        }
        if (record->isPending()) {
            record->setStatus(successTest(record, batch) ? ReplyStatus::Ok : ReplyStatus::Failed);
        }
    }

    if (r->afterLog) {
        r->afterLog(reply);
    }
    if (r->after) {
        r->after(reply);
    }
    if (batch) {
        completeBatchMember(record, batch);
        return;
    }
    if (receiversPass(r->receivers, r->receiverValidator, r->onReceiverThread)) {
        const ReplyFn &fn = record->hasStatus(ReplyStatus::Ok) ? r->okResult : r->failResult;
        if (fn) {
            fn(reply);
        }
    }
    if (receiversPass(r->receivers, r->receiverValidator, r->onReceiverThread) && r->result) {
        r->result(reply);
    }
    if (record->reply) {
        record->reply->deleteLater();
        record->reply = nullptr;
    }
    record->releaseConnections();
}

void Exchange::completeBatchMember(const std::shared_ptr<ReplyImpl> &record, const std::shared_ptr<RepliesImpl> &batch)
{
    RequestsImpl *b = batch->requests.m_impl.get();
    RequestImpl *r = record->request.m_impl.get();
    const Reply reply(record);
    const Replies replies(batch);

    int finals = 0;
    bool allCompleted = true;
    for (const std::shared_ptr<ReplyImpl> &member : batch->replies) {
        if (!member->isPending()) {
            ++finals;
        }
        allCompleted = allCompleted && member->completed;
    }
    batch->percent = batch->replies.isEmpty() ? 100 : finals * 100 / batch->replies.size();
    if (b->progress) {
        b->progress(replies);
    }
    if (receiversPass(b->receivers, b->receiverValidator, b->onReceiverThread)) {
        const ReplyFn &fn = record->hasStatus(ReplyStatus::Ok) ? r->okResult : r->failResult;
        if (fn) {
            fn(reply);
        }
    }
    if (receiversPass(b->receivers, b->receiverValidator, b->onReceiverThread) && r->result) {
        r->result(reply);
    }
    // The batch record stays held by the members still running.
    record->releaseConnections();
    if (!allCompleted) {
        return;
    }
    if (b->after) {
        b->after(replies);
    }
    if (receiversPass(b->receivers, b->receiverValidator, b->onReceiverThread) && b->results) {
        b->results(replies);
    }
    for (const std::shared_ptr<ReplyImpl> &member : batch->replies) {
        if (member->reply) {
            member->reply->deleteLater();
            member->reply = nullptr;
        }
    }
}

} // namespace tvc::http
