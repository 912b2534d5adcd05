/*
 * Runs the panel's web requests through a queue with one request in flight. postFetch hands a task
 * to GiphyFetch on the handler's own thread, StartNextRequest sends the first entry, and
 * RequestFinished or onTimeout ends it with a signal. m_current marks the handler as busy while
 * its URL text is set; it is guarded by the mutex because postFetch reads it from other threads.
 * The queue, the reply and the timers have no lock and belong to the handler's thread.
 */
#include "GiphyWebHandler.h"

#include "TVCNetworkMonitor.h"
#include "tracelog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace {
const char *kModule = "main/giphy-sticker";

// Sizes are decimal strings; anything else reads as 0.
int sizeValue(const QJsonValue &value)
{
    return value.isString() ? value.toString().toInt() : 0;
}
} // namespace

GiphyWebHandler::GiphyWebHandler(QObject *parent) : QObject(parent)
{
    tvc_register_giphy_types();
}

GiphyWebHandler::~GiphyWebHandler()
{
    if (m_reply) {
        // abort() emits finished at once, so the connection is cut first; otherwise
        // RequestFinished would run and emit signals during destruction.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    if (m_manager)
        m_manager->deleteLater();
}

void GiphyWebHandler::postFetch(const RequestTaskData &task)
{
    {
        QMutexLocker lock(&m_mutex);
        // An empty urlText means that nothing is in flight, so it must not count as a match.
        if (!m_current.urlText.isEmpty() && m_current.urlText == task.url)
            return;
    }
    QMetaObject::invokeMethod(this, "GiphyFetch", Qt::QueuedConnection, Q_ARG(RequestTaskData, task));
}

void GiphyWebHandler::postClearTask()
{
    QMetaObject::invokeMethod(this, "ClearTask", Qt::QueuedConnection);
}

void GiphyWebHandler::GiphyFetch(RequestTaskData task)
{
    // The manager and timers are made on the first fetch rather than in the constructor, so that
    // they belong to the thread this slot runs on.
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(this);
        m_timeout = new QTimer(this);
        m_timeout->setSingleShot(true);
        connect(m_timeout, &QTimer::timeout, this, &GiphyWebHandler::onTimeout);
        m_loading = new QTimer(this);
        m_loading->setSingleShot(true);
        connect(m_loading, &QTimer::timeout, this, [this] { emit LoadingVisible(currentTask(), true); });
        // Qt's own accessibility reads "undetermined" here: the program's monitor tells.
        TVCNetworkMonitor *monitor = TVCNetworkMonitor::Instance();
        connect(monitor, &TVCNetworkMonitor::OnNetWorkStateChanged, this,
                [this](bool connected) { emit networkAccssibleChanged(connected); });
        // The signal above reports changes only, so the present state is sent once here.
        emit networkAccssibleChanged(monitor->IsInternetAvailable());
    }
    // The zero timer fires after this slot has returned, when the entry below is already queued.
    // If a request is still in flight, StartNextRequest just returns and RequestFinished carries
    // on with the queue.
    if (m_queue.isEmpty())
        QTimer::singleShot(0, this, &GiphyWebHandler::StartNextRequest);
    Entry entry{QUrl(QString::fromUtf8(task.url.toUtf8()), QUrl::TolerantMode), task.keyword, task.url, task.target};
    // Only the head of the queue is compared: with A and B waiting, another A is dropped while
    // another B is appended.
    if (!m_queue.isEmpty() && m_queue.first().urlText == task.url)
        return;
    m_queue.append(entry);
}

void GiphyWebHandler::ClearTask()
{
    // A request already in flight is not touched and still gives its answer.
    m_queue.clear();
}

void GiphyWebHandler::StartNextRequest()
{
    {
        QMutexLocker lock(&m_mutex);
        // Keeps requests one at a time: whoever ends the current one must call endRequest before
        // this method can send another.
        if (!m_current.urlText.isEmpty())
            return;
    }
    if (m_queue.isEmpty() || !m_manager)
        return;
    const Entry entry = m_queue.takeFirst();
    {
        QMutexLocker lock(&m_mutex);
        m_current = entry;
    }
    QNetworkRequest request(entry.url);
    // With the manual policy a redirect is not followed but finishes as an ordinary reply, which
    // RequestFinished then turns into an error by its status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_manager->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // A reply that is no longer the current one must not stop the timers of its successor or
        // report for it.
        if (reply != m_reply)
            return;
        // Both timers stop before RequestFinished, because that call may send the next request and
        // start them again.
        m_timeout->stop();
        m_loading->stop();
        RequestFinished(reply);
    });
    m_timeout->start(kTimeoutMs);
    // An answer after 300 ms never shows the loading hint, one after 2 s shows it from 500 ms on,
    // and at 10 s onTimeout gives up.
    m_loading->start(kLoadingDelayMs);
}

RequestTaskData GiphyWebHandler::currentTask() const
{
    QMutexLocker lock(&m_mutex);
    RequestTaskData task;
    task.keyword = m_current.keyword;
    task.url = m_current.urlText;
    task.target = m_current.target;
    return task;
}

void GiphyWebHandler::endRequest()
{
    QMutexLocker lock(&m_mutex);
    m_current = Entry();
}

void GiphyWebHandler::RequestFinished(QNetworkReply *reply)
{
    // The task is copied now, since endRequest wipes m_current and each signal below has to name
    // its request.
    const RequestTaskData task = currentTask();
    emit LoadingVisible(task, false);
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    ResponData data;
    RequestErrorInfo error;
    // Type 1 covers network, redirect and parse errors; onTimeout uses 0. For the latter two of
    // these networkError stays at NoError, so the message tells them apart.
    error.errorType = 1;
    error.networkError = int(reply->error());
    if (reply->error() != QNetworkReply::NoError) {
        tvc_error(false, kModule, __FILE__, __LINE__, -1, "http response failed! url = %s, error info = %s\n",
                  maskedUrl(QString::fromUtf8(reply->url().toEncoded())).toUtf8().constData(),
                  maskedUrl(reply->errorString()).toUtf8().constData());
        error.errorMessage = maskedUrl(reply->errorString());
        emit FetchError(task, error);
    } else if (isRedirectStatus(status)) {
        tvc_error(false, kModule, __FILE__, __LINE__, -1, "Request was redirected.\n");
        error.errorMessage = QStringLiteral("Request was redirected.");
        emit FetchError(task, error);
    } else if (!parseResponse(reply->readAll(), data)) {
        tvc_error(false, kModule, __FILE__, __LINE__, -1, "parse sticker list json data error.");
        error.errorMessage = QStringLiteral("parse sticker list json data error.");
        emit FetchError(task, error);
    } else {
        // A well-formed body with a status other than 200 also arrives here, so receivers have to
        // look at data.status.
        data.taskData = task;
        emit FetchResult(data);
    }
    reply->deleteLater();
    // This order matters: StartNextRequest returns at once while m_current is set, and the queue
    // would stall.
    endRequest();
    StartNextRequest();
}

void GiphyWebHandler::onTimeout()
{
    const RequestTaskData task = currentTask();
    m_loading->stop();
    tvc_error(false, kModule, __FILE__, __LINE__, -1, "Request time out %d s.", kTimeoutMs / 1000);
    if (m_reply) {
        // Without the disconnect, abort() would lead into RequestFinished and the same task would
        // get a second error.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // The waiting requests go too, with no signal of their own; FetchError names only the one that
    // timed out.
    m_queue.clear();
    // Done before the signals, so that a receiver may post the same URL again without postFetch
    // dropping it as in flight.
    endRequest();
    emit LoadingVisible(task, false);
    RequestErrorInfo error;
    error.errorType = 0;
    error.errorMessage = QStringLiteral("Request time out.");
    emit FetchError(task, error);
}

bool GiphyWebHandler::isRedirectStatus(int status)
{
    switch (status) {
    case 301:
    case 302:
    case 303:
    case 305:
    case 307:
    case 308:
        return true;
    default:
        return false;
    }
}

bool GiphyWebHandler::isReplyRedirected(QNetworkReply *reply)
{
    return reply && isRedirectStatus(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
}

bool GiphyWebHandler::parseResponse(const QByteArray &body, ResponData &data)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject root = document.object();
    const QJsonObject meta = root.value(QStringLiteral("meta")).toObject();
    if (!root.contains(QStringLiteral("meta")) || !meta.contains(QStringLiteral("status")))
        return false;
    // Going through QVariant accepts both 200 and "200"; QJsonValue::toInt would read the string
    // as 0.
    data.status = meta.value(QStringLiteral("status")).toVariant().toInt();
    data.msg = meta.value(QStringLiteral("msg")).toString();
    data.responseId = meta.value(QStringLiteral("response_id")).toString();
    // The body was understood, so this is no parse failure; the paging fields and the sticker list
    // stay as they were passed in.
    if (data.status != 200)
        return true;
    if (root.contains(QStringLiteral("pagination"))) {
        const QJsonObject pagination = root.value(QStringLiteral("pagination")).toObject();
        data.totalCount = pagination.value(QStringLiteral("total_count")).toInt();
        data.count = pagination.value(QStringLiteral("count")).toInt();
        data.offset = pagination.value(QStringLiteral("offset")).toInt();
    }
    const QJsonValue items = root.value(QStringLiteral("data"));
    if (items.isArray()) {
        for (const QJsonValue &value : items.toArray()) {
            const QJsonObject item = value.toObject();
            GiphyData sticker;
            sticker.id = item.value(QStringLiteral("id")).toString();
            sticker.type = item.value(QStringLiteral("type")).toString();
            sticker.title = item.value(QStringLiteral("title")).toString();
            sticker.rating = item.value(QStringLiteral("rating")).toString();
            parseImages(item.value(QStringLiteral("images")).toObject(), sticker);
            data.data.append(sticker);
        }
    }
    return true;
}

void GiphyWebHandler::parseImages(const QJsonObject &images, GiphyData &data)
{
    QJsonObject preview;
    // The names are in order of preference and the first non-empty entry wins. If all are absent,
    // the URL is empty and the size 0 x 0.
    for (const char *name : {"fixed_width_downsampled", "preview_gif", "fixed_width_still"}) {
        preview = images.value(QLatin1String(name)).toObject();
        if (!preview.isEmpty())
            break;
    }
    data.previewUrl = preview.value(QStringLiteral("url")).toString();
    data.previewSize = QSize(sizeValue(preview.value(QStringLiteral("width"))),
                             sizeValue(preview.value(QStringLiteral("height"))));
    const QJsonObject original = images.value(QStringLiteral("original")).toObject();
    data.originalUrl = original.value(QStringLiteral("url")).toString();
    data.originalSize = QSize(sizeValue(original.value(QStringLiteral("width"))),
                              sizeValue(original.value(QStringLiteral("height"))));
}

QString GiphyWebHandler::maskedUrl(const QString &url)
{
    // The value ends at "&", "#" or the end of the text: "?api_key=abc&q=cat" becomes
    // "?api_key=***&q=cat". It matches anywhere, so error messages that quote a URL can be passed
    // as well.
    static const QRegularExpression key(QStringLiteral("([?&]api_key=)[^&#]*"));
    return QString(url).replace(key, QStringLiteral("\\1***"));
}
