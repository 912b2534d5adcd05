#pragma once
// A value handle on the outcome of one request, handed to its callbacks.
//
// The accessors that read the Qt reply (status code, errors, headers, body) are meaningful while
// the callbacks run; once the reply is released they return empty values.

#include "HttpTypes.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QVariant>

#include <memory>

namespace tvc::http {

struct LIBNETCLIENT_API Reply {
    Reply(const Reply &other);
    Reply(Reply &&other) noexcept;
    explicit Reply(const std::shared_ptr<ReplyImpl> &impl);
    ~Reply();

    Reply &operator=(const Reply &other);
    Reply &operator=(Reply &&other) noexcept;
    Reply &operator=(const std::shared_ptr<ReplyImpl> &impl);

    ReplyImpl *operator->() const;

    int statusCode() const;
    QNetworkReply::NetworkError error() const;
    bool hasErrors() const;
    QString errors() const;
    QVariant header(QNetworkRequest::KnownHeaders header) const;
    QByteArray rawHeader(const QByteArray &name) const;
    QString contentType() const;
    // The body, read once and kept; empty for a download.
    QByteArray data() const;

    bool isOk() const;
    bool isFailed() const;
    bool isTimeout() const;
    bool isAborted() const;
    bool isRenameFailed() const;
    // Failed because the body was announced or grew beyond the request's cap (maxDownloadBytes
    // for a download, maxReplyBytes otherwise): nothing of it was kept.
    bool isTooLarge() const;

    Request request() const;
    QNetworkReply *reply() const;
    QNetworkAccessManager *manager() const;
    int percent() const;

    // The body parsed as JSON; a null document (empty object, empty array) when it does not parse,
    // after the error callable has run.
    QJsonDocument json(const std::function<void(const QJsonParseError &)> &parseError = nullptr) const;
    QJsonObject object(const std::function<void(const QJsonParseError &)> &parseError = nullptr) const;
    QJsonArray array(const std::function<void(const QJsonParseError &)> &parseError = nullptr) const;
    void json(const std::function<void(const QJsonDocument &)> &value,
              const std::function<void(const QJsonParseError &)> &parseError) const;
    void object(const std::function<void(const QJsonObject &)> &value,
                const std::function<void(const QJsonParseError &)> &parseError) const;
    void array(const std::function<void(const QJsonArray &)> &value,
               const std::function<void(const QJsonParseError &)> &parseError) const;

    // Downloads.
    QString downloadFilePath() const;
    qint64 downloadTotalBytes() const;
    qint64 downloadedBytes() const;
    bool isDownloadOk() const;

    void abort(bool allowAbortCheck = true) const;

    std::shared_ptr<ReplyImpl> m_impl;
};

// The default success test: no network error and an HTTP status from 200 to 299.
LIBNETCLIENT_API bool checkResult(const Reply &reply);

} // namespace tvc::http
