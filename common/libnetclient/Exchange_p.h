#pragma once
// The exchange on the manager's thread: URL build, send, timers, abort handling, completion and
// the callbacks in their fixed order.

#include "HttpTypes.h"

#include <QString>

#include <memory>

class QNetworkAccessManager;
class QTimer;

namespace tvc::http {

class Exchange {
public:
    static void send(std::shared_ptr<QNetworkAccessManager> manager, const Request &request);
    static void send(std::shared_ptr<QNetworkAccessManager> manager, const Requests &requests);

    // Sets the status and records the error unless the status is final, then aborts the Qt
    // reply so that completion follows.
    static void finish(const std::shared_ptr<ReplyImpl> &record, ReplyStatus status, const QString &error);
    // The request's own success test: the Qt reply exists and its checkResult (else the default) holds.
    static bool ownTest(const std::shared_ptr<ReplyImpl> &record);
    // Fails the exchange as too large, with the error, unless its status is final already.
    static void stopTooLarge(const std::shared_ptr<ReplyImpl> &record, const QString &error);

private:
    static std::shared_ptr<ReplyImpl> start(std::shared_ptr<QNetworkAccessManager> manager, const Request &request);
    static void connectHandlers(const std::shared_ptr<ReplyImpl> &record,
                                const std::shared_ptr<RepliesImpl> &batch);
    static void startTimer(const std::shared_ptr<ReplyImpl> &record, QTimer *&slot, int interval);
    static void onTimeout(const std::weak_ptr<ReplyImpl> &weak, int interval);
    static void onAbort(const std::shared_ptr<ReplyImpl> &record, bool allowAbortCheck, const QString &error,
                        qlonglong requestId);
    static void onReadyRead(const std::shared_ptr<ReplyImpl> &record);
    // The cap of the request against the body's announced length and, for a reply kept in
    // memory, against what has arrived.
    static void onMetaData(const std::shared_ptr<ReplyImpl> &record);
    static void onReplyData(const std::shared_ptr<ReplyImpl> &record);
    static void onDownloadProgress(const std::shared_ptr<ReplyImpl> &record,
                                   const std::shared_ptr<RepliesImpl> &batch, qint64 received, qint64 total);
    static void complete(const std::shared_ptr<ReplyImpl> &record, const std::shared_ptr<RepliesImpl> &batch);
    static void completeBatchMember(const std::shared_ptr<ReplyImpl> &record,
                                    const std::shared_ptr<RepliesImpl> &batch);
    // The success test of a reply, inside a batch when batch is set.
    static bool successTest(const std::shared_ptr<ReplyImpl> &record, const std::shared_ptr<RepliesImpl> &batch);
};

} // namespace tvc::http
