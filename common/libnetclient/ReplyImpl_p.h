#pragma once
// The record of one running or finished exchange, shared by the handlers of its Qt reply and
// every Reply handed out for it.
//
// It is written only on the thread of the manager that sent the request. The status is atomic
// so that a finished reply may be read from other threads.

#include "HttpTypes.h"
#include "Request.h"

#include <QFile>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tvc::http {

struct RepliesImpl;

struct ReplyImpl {
    ReplyImpl(std::shared_ptr<QNetworkAccessManager> manager, const Request &request, QNetworkReply *reply);
    ~ReplyImpl();
    ReplyImpl(const ReplyImpl &) = delete;
    ReplyImpl &operator=(const ReplyImpl &) = delete;

    std::shared_ptr<QNetworkAccessManager> manager;
    Request request;
    QNetworkReply *reply = nullptr;
    std::atomic<int> status{-1}; // -1: absent, else a ReplyStatus
    std::optional<QByteArray> data;
    std::optional<qint64> downloadedBytes;
    std::optional<qint64> downloadTotalBytes;
    std::optional<QFile> downloadFile;
    std::optional<QString> downloadFilePath;
    std::optional<QString> downloadTempFilePath;
    int percent = 0;
    QTimer *timeoutTimer = nullptr;
    QTimer *stallTimer = nullptr;

    // The handlers holding this record; dropped at completion, so that the record (and with it
    // the manager's owner count) is released then rather than when the Qt reply is deleted.
    QList<QMetaObject::Connection> connections;

    // Set once completion has run, so that it runs exactly once.
    bool completed = false;
    // Set when opening the download file failed, so that completion does not try again.
    bool downloadOpenFailed = false;
    // Set when the transfer was stopped at the request's byte cap.
    bool tooLarge = false;

    bool hasStatus(ReplyStatus value) const { return status.load() == int(value); }
    // Absent or Pending; only then may the status change.
    bool isPending() const;
    // Sets the status when it is still pending; false when it was final already.
    bool setStatus(ReplyStatus value);
    void stopTimers();
    void releaseConnections();
};

} // namespace tvc::http
