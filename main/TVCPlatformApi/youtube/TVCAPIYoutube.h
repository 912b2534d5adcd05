#pragma once
// The client of the YouTube Data API and of Google's token endpoint. Every operation builds one
// request from the YouTube platform's records, refreshes the channel's token first when asked,
// and hands the body or the failure to the caller's callbacks on the main thread while the
// receiver lives. It keeps nothing between calls. No log line holds the client secret (sent as
// "key") or a token.

#include "TVCPlatformRequests.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace tvc::http {
struct Request;
}
struct TVCYoutubeBroadcastData;

class TVCAPIYoutube : public QObject {
    Q_OBJECT

public:
    using SuccessCallback = std::function<void(const QByteArray &body)>;
    using FailureCallback = std::function<void(int statusCode, const QByteArray &body, QNetworkReply::NetworkError error)>;
    using RequestBuilder = std::function<void()>;
    using UploadCallback = std::function<void(TVCPlatformApiResult result, const QString &imageUrl)>;

    // Refresh types: 0 never refresh first, 1 only when the stored token is about to run out, 2 always.
    static void requestLiveStreamsInsert(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                         int refreshType);
    static void requestLiveBroadcastsInsert(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                            int refreshType);
    static void requestLiveBroadcastsBind(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                          int refreshType);
    static void requestLiveBroadcastsUpdate(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                            int refreshType);
    static void requestUpdateVideoData(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                       int refreshType, const TVCYoutubeBroadcastData &data);
    static void requestScheduleList(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                    int refreshType);
    static void requestLiveStreamKey(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                     int refreshType);
    static void requestCategoryID(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                  int refreshType, bool withSchedule);
    static void requestLiveBroadcastStatus(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                           int refreshType);
    static void requestCurrentSelectData(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                         int refreshType);
    static void requestCategoryList(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                    int refreshType);
    static void requestStatisticsInfo(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                      int refreshType);
    // The selected broadcast's transition to "complete"; not abortable. finished runs after
    // success and failure alike.
    static void requestStopLive(QObject *receiver, const std::function<void()> &finished);
    // The thumbnail of workData's video from the image file; a file that cannot be read answers
    // ThumbnailUploadFailed at once and sends nothing.
    static void uploadImage(QObject *receiver, const QString &imagePath, const UploadCallback &callback);
    // Runs builder (or, without one, ok with an empty body) once the token may be used: at once
    // for refresh type 0 or a token that lives on; else after a token request, which stores the
    // new token. A token refresh that fails goes to fail.
    static void refreshYoutubeTokenBeforeRequest(int refreshType, const RequestBuilder &builder, QObject *receiver,
                                                 const SuccessCallback &ok, const FailureCallback &fail);

    // ---- the pieces the operations are made of
    // The uuid of the record the requests authorise with and the token store writes: the YouTube
    // platform's channel, or the first YouTube record while the platform has none.
    static QString tokenRecordUuid();
    // "key" and the Bearer token of that record; neither when there is none.
    static void addAuthorization(const tvc::http::Request &request);
    // A request without the library's default headers, authorised, JSON typed (with json), with
    // the time-out and the receiver, working on the main thread; its answers go to ok and fail
    // while the application is not exiting.
    static tvc::http::Request configDefaultRequest(const QUrl &url, QObject *receiver, const SuccessCallback &ok,
                                                   const FailureCallback &fail, bool json);
    // Stores the token reply's access token for the channel (its lifetime less 180 s; without
    // "expires_in" the store's default lifetime), then tells the coordinator, the store and the
    // platform.
    static void saveRefreshedToken(const QString &uuid, const QJsonObject &reply);
    // The result of an upload's answer: the image URL of items[0].medium, else the failure.
    static TVCPlatformApiResult dealUploadImageSucceed(const QByteArray &body, QString *imageUrl);

    // The bodies, from the platform's working record.
    static QJsonObject liveStreamInsertBody(const TVCYoutubeBroadcastData &work);
    static QJsonObject liveBroadcastInsertBody(const TVCYoutubeBroadcastData &work);
    static QJsonObject liveBroadcastUpdateBody(const TVCYoutubeBroadcastData &work);
    static QJsonObject videoUpdateBody(const TVCYoutubeBroadcastData &data);
    // Codes 0..2 write their text into "latencyPreference", others leave it; "enableLowLatency"
    // goes in every case.
    static void setLatencyPreference(QJsonObject &contentDetails, int latency);
    // The selected broadcast's id (when not empty), then with withSchedule every schedule entry's.
    static QString categoryIds(bool withSchedule);
};
