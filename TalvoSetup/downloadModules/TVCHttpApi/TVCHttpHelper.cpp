#include "TVCHttpHelper.h"

#include <paths.h>
#include <tracelog.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QMutex>
#include <QNetworkInterface>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <memory>

namespace {

const char kModule[] = "TVCHttpHelper";
const char kProcessed[] = "processed";

struct CompletionRecord {
    QNetworkReply *reply = nullptr;
    TVCHttpHelper::SuccessCallback success;
    TVCHttpHelper::FailureCallback failure;
    TVCHttpHelper::FinishedCallback finished;
    void *context = nullptr;
};

void handleFinished(const CompletionRecord &record)
{
    QNetworkReply *reply = record.reply;
    if (reply->property(kProcessed).toBool())
        return;
    reply->setProperty(kProcessed, true);
    if (!record.success && !record.failure && !record.finished) {
        reply->deleteLater();
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError) {
        if (record.success)
            record.success(reply, status, body, record.context);
    } else if (record.failure) {
        record.failure(reply, status, body, error, record.context);
    }
    if (record.finished)
        record.finished(reply, status, body, error, record.context);
    reply->deleteLater();
}

// A name that stays inside the save folder.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QString newUuidName()
{
    return QUuid::createUuid().toString();
}

struct SyncResult {
    bool finished = false;
    QList<QPair<bool, QString>> result;
    QMutex mutex;
    QEventLoop loop;
};

QList<QPair<bool, QString>> waitFor(SyncResult *sync)
{
    sync->loop.exec();
    QList<QPair<bool, QString>> result;
    {
        QMutexLocker lock(&sync->mutex);
        result = sync->result;
    }
    bool finished = false;
    {
        QMutexLocker lock(&sync->mutex);
        finished = sync->finished;
    }
    if (finished)
        delete sync;
    else // a late callback may still write into it
        tvc_warn(false, kModule, __FILE__, __LINE__, 0, "SyncResult not deleted.");
    return result;
}

} // namespace

void TVCHttpHelper::connectFinished(QNetworkReply *reply, QObject *receiver, const SuccessCallback &success,
                                    const FailureCallback &failure, const FinishedCallback &finished,
                                    void *context, int timeoutMs)
{
    if (!reply)
        return;
    CompletionRecord record{reply, success, failure, finished, context};
    QObject::connect(reply, &QNetworkReply::finished, receiver ? receiver : reply,
                     [record] { handleFinished(record); });
    if (timeoutMs > 0) {
        QPointer<QNetworkReply> guard(reply);
        QTimer::singleShot(timeoutMs, reply, [guard] {
            if (guard && guard->isRunning())
                guard->abort();
        });
    }
    if (receiver) {
        // No callback runs once the receiver is gone; the reply is ended and freed all the same.
        QObject::connect(receiver, &QObject::destroyed, reply, [reply] {
            reply->abort();
            reply->deleteLater();
        }, Qt::QueuedConnection);
    }
}

void TVCHttpHelper::downloadFile(QNetworkReply *reply, QObject *receiver, const QString &saveDir,
                                 const FileCallback &callback, const QString &prefix, const QString &fileName,
                                 const QString &failureText, void *context, int timeoutMs, bool useContentType)
{
    auto onSuccess = [=](QNetworkReply *r, int, const QByteArray &body, void *ctx) {
        QString path;
        const bool ok = saveFile(r, saveDir, prefix, fileName, body, useContentType, path);
        if (callback)
            callback(ok, ok ? path : failureText, ctx);
    };
    auto onFailure = [=](QNetworkReply *, int, const QByteArray &, QNetworkReply::NetworkError, void *ctx) {
        if (callback)
            callback(false, failureText, ctx);
    };
    connectFinished(reply, receiver, onSuccess, onFailure, FinishedCallback(), context, timeoutMs);
}

void TVCHttpHelper::downloadFiles(const QList<QNetworkReply *> &replies, QObject *receiver, const QString &saveDir,
                                  const FileListCallback &callback, const QString &prefix,
                                  const QStringList &fileNames, const QString &failureText, void *context,
                                  int timeoutMs, bool useContentType)
{
    if (replies.isEmpty()) {
        if (callback)
            callback({}, context);
        return;
    }
    struct Shared {
        std::atomic<int> remaining{0};
        QList<QPair<bool, QString>> results;
    };
    auto shared = std::make_shared<Shared>();
    shared->remaining = replies.size();
    for (int i = 0; i < replies.size(); ++i)
        shared->results.append(qMakePair(false, QString()));
    for (int i = 0; i < replies.size(); ++i) {
        auto item = [shared, i, callback, context](bool ok, const QString &text, void *) {
            shared->results[i] = qMakePair(ok, text);
            if (--shared->remaining == 0 && callback)
                callback(shared->results, context);
        };
        downloadFile(replies.at(i), receiver, saveDir, item, prefix, fileNames.value(i), failureText, nullptr,
                     timeoutMs, useContentType);
    }
}

QPair<bool, QString> TVCHttpHelper::downloadFileSync(QNetworkReply *reply, QObject *receiver, const QString &saveDir,
                                                     const QString &prefix, const QString &fileName,
                                                     const QString &failureText, int timeoutMs,
                                                     bool useContentType)
{
    auto *sync = new SyncResult;
    sync->result = {qMakePair(false, QString())};
    downloadFile(reply, receiver, saveDir, [sync](bool ok, const QString &text, void *) {
        QMutexLocker lock(&sync->mutex);
        sync->finished = true;
        sync->result = {qMakePair(ok, text)};
        sync->loop.quit();
    }, prefix, fileName, failureText, nullptr, timeoutMs, useContentType);
    return waitFor(sync).value(0, qMakePair(false, QString()));
}

QList<QPair<bool, QString>> TVCHttpHelper::downloadFilesSync(const QList<QNetworkReply *> &replies,
                                                             QObject *receiver, const QString &saveDir,
                                                             const QString &prefix, const QStringList &fileNames,
                                                             const QString &failureText, int timeoutMs,
                                                             bool useContentType)
{
    if (replies.isEmpty())
        return {};
    auto *sync = new SyncResult;
    for (int i = 0; i < replies.size(); ++i)
        sync->result.append(qMakePair(false, QString()));
    downloadFiles(replies, receiver, saveDir, [sync](const QList<QPair<bool, QString>> &results, void *) {
        QMutexLocker lock(&sync->mutex);
        sync->finished = true;
        sync->result = results;
        sync->loop.quit();
    }, prefix, fileNames, failureText, nullptr, timeoutMs, useContentType);
    return waitFor(sync);
}

bool TVCHttpHelper::saveFile(QNetworkReply *reply, const QString &saveDir, const QString &prefix,
                             const QString &fileName, const QByteArray &body, bool useContentType, QString &path)
{
    QString name = fileName;
    if (name.isEmpty() && reply) {
        // Decoded from the encoded last segment, so "%2F" cannot hide a separator.
        const QString encodedPath = reply->request().url().path(QUrl::FullyEncoded);
        name = QUrl::fromPercentEncoding(encodedPath.mid(encodedPath.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
        if (!isPlainFileName(name))
            name = newUuidName();
    }
    if ((fileName.isEmpty() || useContentType) && reply)
        name = getFileNameByContentType(reply->header(QNetworkRequest::ContentTypeHeader).toString(), name);
    if (!isPlainFileName(name))
        name = newUuidName();
    path = saveDir + QLatin1Char('/') + prefix + name;
    QDir().mkpath(saveDir);
    if (QFile::exists(path))
        QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(body) == body.size();
}

QString TVCHttpHelper::getFileName(const QString &path)
{
    const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString TVCHttpHelper::getSuffix(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.mid(dot);
}

void TVCHttpHelper::removeSuffix(QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        fileName.truncate(dot);
}

QString TVCHttpHelper::getFileNameByContentType(const QString &contentType, const QString &fileName)
{
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("image/png"), QStringLiteral(".png")},   {QStringLiteral("image/gif"), QStringLiteral(".gif")},
        {QStringLiteral("image/jpeg"), QStringLiteral(".jpeg")}, {QStringLiteral("image/bmp"), QStringLiteral(".bmp")},
        {QStringLiteral("image/webp"), QStringLiteral(".webp")}};
    for (const auto &entry : table) {
        if (entry.first == contentType) {
            QString name = fileName;
            removeSuffix(name);
            return name + entry.second;
        }
    }
    return fileName;
}

QString TVCHttpHelper::getContentTypeBySuffix(const QString &path)
{
    const QString suffix = getSuffix(path);
    if (suffix == QLatin1String(".png"))
        return QStringLiteral("image/png");
    if (suffix == QLatin1String(".gif"))
        return QStringLiteral("image/gif");
    if (suffix == QLatin1String(".jpg") || suffix == QLatin1String(".jpeg"))
        return QStringLiteral("image/jpeg");
    if (suffix == QLatin1String(".bmp"))
        return QStringLiteral("image/bmp");
    if (suffix == QLatin1String(".webp"))
        return QStringLiteral("image/webp");
    return QString();
}

QString TVCHttpHelper::getLocalIPv4()
{
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return QString();
}

QString TVCHttpHelper::getUserAgent()
{
    // The gateway reads this fixed form; the language is the interface language's identifier.
    int language = tvc_locale_name_to_lcid(QLocale::system().name());
    if (language <= 0)
        language = 1033;
    return QStringLiteral("Talvo Cast/ (Windows %1 Build %2 Architecture x64 Language %3)")
        .arg(10)
        .arg(19)
        .arg(language);
}
