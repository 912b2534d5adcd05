#pragma once
// The shared record behind every copy of one Request.
//
// A record is filled on the caller's thread and read by the worker once submitted; callers must
// not change a submitted request. What the worker writes while a caller may still read it (the
// built URL and the error list) is guarded by `lock`.

#include <atomic>
#include "HttpTypes.h"
#include "live-objects.h"

#include <QByteArray>
#include <QHash>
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

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

class QThread;

namespace tvc::http {

using Form = QHash<QString, QPair<QStringList, bool>>;
// Each receiver's guard, taken when it was named: an object made later at its address is not it.
using ReceiverGuards = QHash<const QObject *, tvc::ObjectGuard>;

struct RequestImpl {
    RequestImpl();

    const std::uint64_t id;
    QNetworkRequest request;
    Method method = Method::Get;
    QUrl originalUrl;
    QUrl url; // guarded by lock
    QMap<QString, QString> urlParams;
    std::optional<QByteArray> hmacKey;
    std::optional<QByteArray> customMethod;
    std::optional<QList<QNetworkCookie>> cookies;
    std::optional<QByteArray> body;
    std::optional<Form> form;
    // The form's names in the order they were first given: the body's parts follow it.
    QStringList formOrder;
    ReceiverGuards receivers;
    std::optional<ReceiverValidator> receiverValidator;
    std::optional<QThread *> worker;
    // Set by onReceiverThread: the receivers' guards must be checked on their own thread.
    bool onReceiverThread = false;
    std::optional<bool> newThread;
    std::optional<QString> workGroup;
    std::optional<int> timeout;
    std::optional<bool> forDownload;
    std::optional<QString> saveDir;
    std::optional<QString> saveFileName;
    std::optional<QString> saveFileNamePrefix;
    std::optional<QString> saveFilePath;
    // A download or a reply in memory longer than its cap fails as its bytes arrive.
    qint64 maxDownloadBytes = kDefaultMaxDownloadBytes;
    qint64 maxReplyBytes = kDefaultMaxReplyBytes;
    std::optional<QHash<QString, QVariant>> attrs;
    bool allowAbort = true;
    // An abort asked before the exchange started (it would find no reply to stop): 1 with the
    // allow-abort check, 2 without. Read when the exchange starts; 3 once the start has refused
    // and reported a checked abort, so that the abort's own broadcast reports nothing more.
    std::atomic<int> earlyAbort{0};
    // Callback slots; an empty function is an absent slot.
    CheckResultFn checkResult;
    BeforeFn before;
    ReplyFn after;
    BeforeFn beforeLog;
    ReplyFn afterLog;
    ReplyFn result;
    ReplyFn okResult;
    ReplyFn failResult;
    ReplyFn progress;
    std::optional<QStringList> errors; // guarded by lock

    // The log-text functions held by beforeLog and afterLog, also used to mask the debug lines.
    LogTextFn beforeLogText;
    LogTextFn afterLogText;
    // Texts that every log line of the request hides (hideInLogs).
    QStringList logSecrets;

    mutable std::mutex lock;

    // The URL build: originalUrl plus urlParams, signed when a key is set; sets `url` and the
    // URL of `request`.
    void buildUrl();
    QUrl builtUrl() const;
    // An empty text is not recorded.
    void addError(const QString &error);
    QStringList errorList() const;
    bool isDownload() const { return forDownload.value_or(false); }
    // The cap of what this exchange brings in: the download's or the in-memory reply's.
    qint64 byteCap() const { return isDownload() ? maxDownloadBytes : maxReplyBytes; }
    // The request timer interval: the explicit timeout, none (-1) for a download, else 15 s.
    int timeoutInterval() const;
    QByteArray methodText() const;
    // The log-text function that masks this request's log lines, if any.
    LogTextFn logTextFunction() const;
};

// Whether every receiver is null or alive and passes the validator.
void addReceivers(ReceiverGuards &guards, const QSet<const QObject *> &receivers);
QSet<const QObject *> receiverSet(const ReceiverGuards &guards);
// With onOwnThread, a valid receiver living on another thread than the caller's is a fault: an
// error on stderr, and an abort with TVC_FAULTS_FATAL=1 (tests).
bool receiversPass(const ReceiverGuards &receivers, const std::optional<ReceiverValidator> &validator,
                   bool onOwnThread = false);

} // namespace tvc::http
