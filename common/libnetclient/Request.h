#pragma once
// A value handle describing one HTTP request; copies share one record, so a setter called on
// any copy is seen by all of them and by the running exchange.

#include "HttpTypes.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QList>
#include <QMap>
#include <QNetworkCookie>
#include <QNetworkRequest>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <map>
#include <memory>
#include <string>

class QThread;

namespace tvc::http {

struct LIBNETCLIENT_API Request {
    Request();
    explicit Request(Exclude exclude);
    Request(const Request &other);
    Request(Request &&other) noexcept;
    explicit Request(const std::shared_ptr<RequestImpl> &impl);
    ~Request();

    Request &operator=(const Request &other);
    Request &operator=(Request &&other) noexcept;
    Request &operator=(const std::shared_ptr<RequestImpl> &impl);

    // The record, for the library's own use.
    RequestImpl *operator->() const;

    // URL and method.
    const Request &url(const QUrl &url) const;
    const Request &urlParam(const QString &name, const QString &value) const;
    const Request &urlParamPercentEncoding(const QString &name, const QString &value) const;
    const Request &urlParams(const QMap<QString, QString> &params) const;
    const Request &urlParams(const QMap<QString, QVariant> &params) const;
    const Request &urlParams(const QHash<QString, QVariant> &params) const;
    const Request &method(Method method) const;
    const Request &method(const QByteArray &verb) const;

    // Headers and Qt request attributes.
    const Request &header(QNetworkRequest::KnownHeaders header, const QVariant &value) const;
    const Request &contentType(const QString &type) const;
    const Request &jsonContentType() const;
    const Request &userAgent(const QString &agent) const;
    const Request &rawHeader(const QString &name, const QString &value) const;
    const Request &rawHeader(const QByteArray &name, const QByteArray &value) const;
    const Request &rawHeader(const std::string &name, const std::string &value) const;
    const Request &rawHeaders(const QMap<QString, QString> &headers) const;
    const Request &rawHeaders(const QMap<QString, QVariant> &headers) const;
    const Request &rawHeaders(const QHash<QString, QVariant> &headers) const;
    const Request &rawHeaders(const std::map<std::string, std::string> &headers) const;
    const Request &ignoreCache() const;
    const Request &additional(const std::function<void(QNetworkRequest *)> &adjust) const;

    // Cookies, body and form.
    const Request &cookie(const QNetworkCookie &cookie) const;
    const Request &cookie(const QList<QNetworkCookie> &cookies) const;
    const Request &cookie(const QString &name, const QString &value) const;
    const Request &cookie(const QMap<QString, QString> &cookies) const;
    const Request &cookie(const QString &cookieText) const;
    const Request &body(const QByteArray &body) const;
    const Request &body(const QJsonObject &json) const;
    const Request &body(const QJsonArray &json) const;
    const Request &form(const QString &name, const QStringList &values, bool isFile = false) const;
    const Request &form(const QString &name, const QPair<QStringList, bool> &field) const;
    const Request &form(const QString &name, const QString &value, bool isFile = false) const;
    const Request &form(const QString &name, const QPair<QString, bool> &field) const;
    const Request &form(const QHash<QString, QString> &fields) const;
    const Request &form(const QHash<QString, QVariant> &fields) const;
    const Request &form(const QMap<QString, QVariant> &fields) const;
    const Request &form(const QHash<QString, QPair<QString, bool>> &fields) const;
    const Request &formPercentEncoding(const QString &name, const QString &value) const;
    const Request &formPercentEncoding(const QString &name, const QStringList &values) const;

    // Receivers, timeout, attributes.
    const Request &receiver(const QObject *receiver, const ReceiverValidator &validator = nullptr) const;
    const Request &receiver(const QSet<const QObject *> &receivers,
                            const ReceiverValidator &validator = nullptr) const;
    const Request &timeout(int ms) const;
    const Request &attr(const QString &name, const QVariant &value) const;
    const Request &attrs(const QHash<QString, QVariant> &attrs) const;

    // The receiver, and its thread as the worker: the answers come where the receiver lives, and
    // its guard is checked there. That thread must run an event loop.
    const Request &onReceiverThread(const QObject *receiver, const ReceiverValidator &validator = nullptr) const;

    // Where the request runs, and aborting it.
    const Request &worker(QThread *thread) const;
    QThread *worker() const;
    const Request &workInMainThread() const;
    const Request &workInNewThread() const;
    const Request &workInGroup(const QString &group) const;
    const Request &allowAbort(bool allow) const;
    void abort(bool allowAbortCheck = true) const;

    // Result callbacks.
    const Request &checkResult(const CheckResultFn &check) const;
    const Request &before(const BeforeFn &before) const;
    const Request &after(const ReplyFn &after) const;
    const Request &result(const ReplyFn &result) const;
    const Request &okResult(const ReplyFn &ok) const;
    const Request &failResult(const ReplyFn &fail) const;
    const Request &progress(const ReplyFn &progress) const;
    const Request &jsonOkResult(const std::function<void(Reply, const QJsonDocument &)> &ok) const;
    const Request &jsonOkResult(const std::function<void(Reply, const QJsonDocument &)> &ok,
                                const std::function<void(Reply, const QJsonParseError &)> &fail) const;
    const Request &objectOkResult(const std::function<void(Reply, const QJsonObject &)> &ok) const;
    const Request &objectOkResult(const std::function<void(Reply, const QJsonObject &)> &ok,
                                  const std::function<void(Reply, const QJsonParseError &)> &fail) const;
    const Request &arrayOkResult(const std::function<void(Reply, const QJsonArray &)> &ok) const;
    const Request &arrayOkResult(const std::function<void(Reply, const QJsonArray &)> &ok,
                                 const std::function<void(Reply, const QJsonParseError &)> &fail) const;
    const Request &jsonFailResult(const std::function<void(Reply, const QJsonDocument &)> &fail) const;
    const Request &jsonFailResult(const std::function<void(Reply, const QJsonDocument &)> &fail,
                                  const std::function<void(Reply, const QJsonParseError &)> &parseFail) const;
    const Request &objectFailResult(const std::function<void(Reply, const QJsonObject &)> &fail) const;
    const Request &objectFailResult(const std::function<void(Reply, const QJsonObject &)> &fail,
                                    const std::function<void(Reply, const QJsonParseError &)> &parseFail) const;
    const Request &arrayFailResult(const std::function<void(Reply, const QJsonArray &)> &fail) const;
    const Request &arrayFailResult(const std::function<void(Reply, const QJsonArray &)> &fail,
                                   const std::function<void(Reply, const QJsonParseError &)> &parseFail) const;

    // Downloads to files.
    const Request &forDownload(bool download) const;
    bool forDownload() const;
    const Request &saveFilePath(const QString &path) const;
    const Request &saveDir(const QString &dir) const;
    const Request &saveFileName(const QString &name) const;
    const Request &saveFileNamePrefix(const QString &prefix) const;
    // A download announced or grown beyond bytes fails at once: the transfer is aborted and
    // nothing is left on disk. 0 or less is the default, kDefaultMaxDownloadBytes.
    const Request &maxDownloadBytes(qint64 bytes) const;
    // The same for a reply kept in memory; 0 or less is kDefaultMaxReplyBytes.
    const Request &maxReplyBytes(qint64 bytes) const;

    // Request logging.
    const Request &withBeforeLog(const LogTextFn &logText) const;
    const Request &withBeforeLog(const QString &text) const;
    const Request &withAfterLog(const LogTextFn &logText, LogInclude include = LogInclude::All) const;
    const Request &withAfterLog(const QString &text, LogInclude include = LogInclude::All) const;
    const Request &withLog(const LogTextFn &logText) const;
    const Request &withLog(const QString &text) const;
    // A text that no log line of this request shows, flagged or not (a key or token in the URL):
    // its plain and percent-encoded forms read "***" in URLs, errors and response data.
    const Request &hideInLogs(const QString &secret) const;

    // Signed URLs.
    const Request &hmacKey(const QByteArray &key) const;
    const Request &hmacUrl(const QUrl &url, const QByteArray &key) const;

    // Getters.
    QUrl url() const;
    QUrl originalUrl() const;
    QByteArray method() const;
    QByteArray body() const;
    QHash<QString, QPair<QStringList, bool>> form() const;
    int timeout() const;
    QVariant attr(const QString &name) const;
    QSet<const QObject *> receiver() const;
    // Builds the URL (signing it anew when a key is set) and returns the record's Qt request.
    const QNetworkRequest &request() const;
    QString errors() const;
    bool hasErrors() const;

    std::shared_ptr<RequestImpl> m_impl;
};

} // namespace tvc::http
