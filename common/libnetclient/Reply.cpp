#include "Reply.h"

#include "Exchange_p.h"
#include "ReplyImpl_p.h"
#include "Request.h"
#include "RequestImpl_p.h"

#include <QNetworkAccessManager>

namespace tvc::http {

namespace {

// The body parsed, through the reply's data cache.
QJsonDocument parse(const Reply &reply, QJsonParseError &error)
{
    return QJsonDocument::fromJson(reply.data(), &error);
}

} // namespace

Reply::Reply(const Reply &other) = default;
Reply::Reply(Reply &&other) noexcept = default;
Reply::Reply(const std::shared_ptr<ReplyImpl> &impl) : m_impl(impl) {}
Reply::~Reply() = default;
Reply &Reply::operator=(const Reply &other) = default;
Reply &Reply::operator=(Reply &&other) noexcept = default;

Reply &Reply::operator=(const std::shared_ptr<ReplyImpl> &impl)
{
    m_impl = impl;
    return *this;
}

ReplyImpl *Reply::operator->() const
{
    return m_impl.get();
}

int Reply::statusCode() const
{
    QNetworkReply *reply = m_impl->reply;
    return reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

QNetworkReply::NetworkError Reply::error() const
{
    QNetworkReply *reply = m_impl->reply;
    return reply ? reply->error() : QNetworkReply::NoError;
}

bool Reply::hasErrors() const
{
    if (!m_impl->request->errorList().isEmpty()) {
        return true;
    }
    return error() != QNetworkReply::NoError;
}

QString Reply::errors() const
{
    const QString requestErrors = m_impl->request.errors();
    const bool networkError = error() != QNetworkReply::NoError;
    if (networkError && !requestErrors.isEmpty()) {
        return m_impl->reply->errorString() + QLatin1Char('\n') + requestErrors;
    }
    if (networkError) {
        return m_impl->reply->errorString();
    }
    return requestErrors;
}

QVariant Reply::header(QNetworkRequest::KnownHeaders header) const
{
    QNetworkReply *reply = m_impl->reply;
    return reply ? reply->header(header) : QVariant();
}

QByteArray Reply::rawHeader(const QByteArray &name) const
{
    QNetworkReply *reply = m_impl->reply;
    return reply ? reply->rawHeader(name) : QByteArray();
}

QString Reply::contentType() const
{
    return header(QNetworkRequest::ContentTypeHeader).toString();
}

QByteArray Reply::data() const
{
    if (m_impl->request->isDownload()) {
        return QByteArray();
    }
    if (!m_impl->data) {
        QNetworkReply *reply = m_impl->reply;
        if (!reply) {
            return QByteArray();
        }
        // An aborted reply is closed and has nothing to read.
        m_impl->data = reply->isOpen() ? reply->readAll() : QByteArray();
    }
    return *m_impl->data;
}

bool Reply::isOk() const
{
    if (m_impl->request->isDownload()) {
        return isDownloadOk();
    }
    return m_impl->hasStatus(ReplyStatus::Ok);
}

bool Reply::isFailed() const
{
    return m_impl->hasStatus(ReplyStatus::Failed);
}

bool Reply::isTimeout() const
{
    return m_impl->hasStatus(ReplyStatus::Timeout);
}

bool Reply::isAborted() const
{
    return m_impl->hasStatus(ReplyStatus::Aborted);
}

bool Reply::isRenameFailed() const
{
    return m_impl->hasStatus(ReplyStatus::RenameFailed);
}

bool Reply::isTooLarge() const
{
    return m_impl->tooLarge;
}

Request Reply::request() const
{
    return m_impl->request;
}

QNetworkReply *Reply::reply() const
{
    return m_impl->reply;
}

QNetworkAccessManager *Reply::manager() const
{
    return m_impl->manager.get();
}

int Reply::percent() const
{
    return m_impl->percent;
}

QJsonDocument Reply::json(const std::function<void(const QJsonParseError &)> &parseError) const
{
    QJsonParseError error{};
    const QJsonDocument document = parse(*this, error);
    if (error.error != QJsonParseError::NoError) {
        if (parseError) {
            parseError(error);
        }
        return QJsonDocument();
    }
    return document;
}

QJsonObject Reply::object(const std::function<void(const QJsonParseError &)> &parseError) const
{
    QJsonParseError error{};
    const QJsonDocument document = parse(*this, error);
    if (error.error != QJsonParseError::NoError) {
        if (parseError) {
            parseError(error);
        }
        return QJsonObject();
    }
    return document.object();
}

QJsonArray Reply::array(const std::function<void(const QJsonParseError &)> &parseError) const
{
    QJsonParseError error{};
    const QJsonDocument document = parse(*this, error);
    if (error.error != QJsonParseError::NoError) {
        if (parseError) {
            parseError(error);
        }
        return QJsonArray();
    }
    return document.array();
}

void Reply::json(const std::function<void(const QJsonDocument &)> &value,
                 const std::function<void(const QJsonParseError &)> &parseError) const
{
    QJsonParseError error{};
    const QJsonDocument document = parse(*this, error);
    if (error.error != QJsonParseError::NoError) {
        if (parseError) {
            parseError(error);
        }
    } else if (value) {
        value(document);
    }
}

void Reply::object(const std::function<void(const QJsonObject &)> &value,
                   const std::function<void(const QJsonParseError &)> &parseError) const
{
    json([&value](const QJsonDocument &document) {
        if (value) {
            value(document.object());
        }
    },
         parseError);
}

void Reply::array(const std::function<void(const QJsonArray &)> &value,
                  const std::function<void(const QJsonParseError &)> &parseError) const
{
    json([&value](const QJsonDocument &document) {
        if (value) {
            value(document.array());
        }
    },
         parseError);
}

QString Reply::downloadFilePath() const
{
    return m_impl->downloadFilePath.value_or(QString());
}

qint64 Reply::downloadTotalBytes() const
{
    return m_impl->downloadTotalBytes.value_or(-1);
}

qint64 Reply::downloadedBytes() const
{
    return m_impl->downloadedBytes.value_or(-1);
}

bool Reply::isDownloadOk() const
{
    const ReplyImpl &record = *m_impl;
    const bool okSoFar = record.hasStatus(ReplyStatus::Ok) || (record.isPending() && Exchange::ownTest(m_impl));
    return okSoFar && record.downloadTotalBytes && *record.downloadTotalBytes > 0 && record.downloadedBytes
           && *record.downloadedBytes == *record.downloadTotalBytes;
}

void Reply::abort(bool allowAbortCheck) const
{
    m_impl->request.abort(allowAbortCheck);
}

bool checkResult(const Reply &reply)
{
    if (reply.error() != QNetworkReply::NoError) {
        return false;
    }
    const int status = reply.statusCode();
    return status >= 200 && status <= 299;
}

} // namespace tvc::http
