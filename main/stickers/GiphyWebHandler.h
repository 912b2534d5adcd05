#pragma once
// The Giphy API worker of the sticker panel: it lives on the panel's thread "GiphyWebHandleThread",
// sends the panel's requests one at a time in arrival order and answers with parsed results,
// errors and loading hints.

#include "GiphyData.h"

#include <QList>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkReply;
class QTimer;

class GiphyWebHandler : public QObject {
    Q_OBJECT

public:
    static constexpr int kTimeoutMs = 10000;
    static constexpr int kLoadingDelayMs = 500;

    explicit GiphyWebHandler(QObject *parent = nullptr);
    ~GiphyWebHandler() override;

    // From any thread: an equal URL in flight is dropped, anything else is queued.
    void postFetch(const RequestTaskData &task);
    // From any thread: empties the queue of waiting requests.
    void postClearTask();

    // 301, 302, 303, 305, 307 or 308.
    static bool isReplyRedirected(QNetworkReply *reply);
    static bool isRedirectStatus(int status);
    // False when the body does not parse or has no "meta" with a "status".
    static bool parseResponse(const QByteArray &body, ResponData &data);
    static void parseImages(const QJsonObject &images, GiphyData &data);
    // The URL with the value of "api_key" masked, for logs.
    static QString maskedUrl(const QString &url);

public slots:
    void GiphyFetch(RequestTaskData task);
    void ClearTask();
    void StartNextRequest();
    void RequestFinished(QNetworkReply *reply);

signals:
    void FetchResult(ResponData data);
    void FetchError(RequestTaskData task, RequestErrorInfo errorInfo);
    void networkAccssibleChanged(bool accessible);
    void LoadingVisible(RequestTaskData task, bool visible);

private:
    struct Entry {
        QUrl url;
        QString keyword;
        QString urlText;
        QPointer<QObject> target;
    };

    RequestTaskData currentTask() const;
    void endRequest();
    void onTimeout();

    QNetworkAccessManager *m_manager = nullptr;
    QList<Entry> m_queue;
    QTimer *m_timeout = nullptr;
    QTimer *m_loading = nullptr;
    QNetworkReply *m_reply = nullptr;

    mutable QMutex m_mutex; // guards m_current
    Entry m_current;
};
