/*
 * Requests notices over HTTP and hands the caller at most one to show. A good reply is merged into
 * m_notices; success and failure alike then go on to takeNoticeToShow, so a notice kept from an
 * earlier request can still appear when a later one fails. The numbers already handled are read
 * from the cache file before each pick, and the pick appends its own numbers to that file, leaving
 * m_handled to the next reading.
 */
#include "TVCNoticeHandler.h"

#include "libnetclient.h"
#include "paths.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>

namespace {

const char *kModule = "launcher/login";
constexpr int kTimeoutMs = 15000;

qint32 noticeNumber(const QVariantMap &notice)
{
    // A notice without noticeSeq gets number 0, so such notices share one entry.
    return notice.value(QStringLiteral("noticeSeq")).toInt();
}

} // namespace

TVCNoticeHandler *TVCNoticeHandler::instance()
{
    static TVCNoticeHandler *handler = new TVCNoticeHandler;
    return handler;
}

QString TVCNoticeHandler::cacheFilePath()
{
    return tvc_get_app_data_dir(QStringLiteral("TalvoCast/user")) + QStringLiteral("/notice.bin");
}

void TVCNoticeHandler::requestNotice(QObject *receiver, const QString &url, const QString &hmacKey,
                                     const std::function<void(const QVariantMap &notice)> &callback)
{
    const QString locale = tvc_talvo_get_locale();
    const int dash = locale.indexOf(QLatin1Char('-'));
    // The country follows the first dash: "ko-KR" gives "KR", and a locale without a dash gives an
    // empty value.
    const QString gcc = dash < 0 ? QString() : locale.mid(dash + 1);
    QPointer<QObject> guard = receiver;
    const auto deliver = [this, guard, callback]() {
        QPointer<QCoreApplication> app = QCoreApplication::instance();
        if (!app || !guard)
            return;
        // Queued, so the callback runs from the event loop and not inside the reply handler.
        // Application and receiver are checked again because either can go away while the call
        // waits.
        QMetaObject::invokeMethod(
            app,
            [this, app, guard, callback]() {
                if (!app || !guard)
                    return;
                const QVariantMap notice = takeNoticeToShow();
                if (callback)
                    callback(notice);
            },
            Qt::QueuedConnection);
    };
    tvc::http::Request request;
    request.method(tvc::http::Method::Get)
        .hmacUrl(QUrl(url), hmacKey.toUtf8())
        .jsonContentType()
        .rawHeader(QStringLiteral("gcc"), gcc)
        .workInMainThread()
        .receiver(receiver)
        .timeout(kTimeoutMs)
        .okResult([this, deliver](const tvc::http::Reply &reply) {
            tvc_info(false, kModule, __FILE__, __LINE__, 0, "get notice info success.");
            parseNotices(reply.data());
            deliver();
        })
        .failResult([deliver](const tvc::http::Reply &reply) {
            if (reply.statusCode() == 404)
                tvc_info(false, kModule, __FILE__, __LINE__, 0, "get notice is empty.");
            else
                tvc_error(false, kModule, __FILE__, __LINE__, 0, "get notice info failed.");
            deliver();
        });
    tvc::http::request(request);
}

void TVCNoticeHandler::parseNotices(const QByteArray &data)
{
    // Text that is not a JSON array gives an empty list, so such a reply leaves the kept notices
    // as they are.
    const QJsonArray list = QJsonDocument::fromJson(data).array();
    for (const QJsonValue &value : list) {
        const QVariantMap notice = value.toObject().toVariantMap();
        m_notices.insert(noticeNumber(notice), notice);
    }
}

void TVCNoticeHandler::loadSeenNotices()
{
    QFile file(cacheFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QStringList tokens = QString::fromUtf8(file.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &token : tokens)
        m_handled.insert(token.toInt());
}

QVariantMap TVCNoticeHandler::takeNoticeToShow()
{
    loadSeenNotices();
    QVariantMap result;
    QString pending;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Walks from the highest number down. Expired notices met on the way are recorded too, while
    // those below the first valid one stay for a later call. With 5, 7 and 9 kept, 9 handled and 7
    // expired, pending becomes " 7 5" and notice 5 is returned.
    for (auto it = m_notices.constEnd(); it != m_notices.constBegin();) {
        --it;
        if (m_handled.contains(it.key()))
            continue;
        pending += QLatin1Char(' ') + QString::number(it.key());
        // Compared in milliseconds since the epoch; a notice without validUntilAt does not expire.
        const QVariant until = it.value().value(QStringLiteral("validUntilAt"));
        if (!until.isValid() || until.toLongLong() >= now) {
            result = it.value();
            break;
        }
    }
    QFile file(cacheFilePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(pending.toUtf8());
    return result;
}
