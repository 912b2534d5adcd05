#pragma once
// The client of the video service's web API behind the maker's gateway: every request its
// platform sends (signed, with the login cookie), the thumbnail upload, the error kinds of its
// replies, the stream preset, whether the running live is a membership broadcast, the request-log
// masking and the image downloads that every platform's dialog shares. It keeps no state.

#include "ZorbiRecords.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Defined with the coordinator's requests (TVCPlatformRequests.h); the values used here are
// 0 success, 1 network, 2 failed, 3 sign-in expired, 4 server, 10 refused, 11 no permission,
// 15 upload failed, 16 start failed, 20 no channel.
enum class TVCPlatformApiResult;

namespace tvc::http {
struct Request;
}

// What the requests read of a video-service platform; the platform, which sits above this folder,
// hands it in (and registers the active one's).
struct TVCZorbiPlatformState {
    QString channelUuid;
    ZorbiProfile selectedProfile;
    ZorbiLiveData liveData;
    bool isRehearsal = false;
};

class TVCAPIZorbi : public QObject {
    Q_OBJECT

public:
    using SuccessCallback = std::function<void(const QByteArray &body)>;
    using FailureCallback = std::function<void(int statusCode, const QByteArray &body, QNetworkReply::NetworkError error)>;
    using ResultCallback = FailureCallback;
    using UploadCallback = std::function<void(TVCPlatformApiResult result, const QString &imageUrl)>;
    using DownloadCallback = std::function<void(bool ok, const QString &filePath)>;
    using ActivePlatformSource = std::function<std::optional<TVCZorbiPlatformState>()>;

    static constexpr const char *kPathPrefix = "/globalZ2/zam-app";

    static void zorbiRequestGccAndLanguage(QObject *receiver, const ResultCallback &result);
    static void zorbiRequestCountryCodes(QObject *receiver, const ResultCallback &result);
    static void zorbiRequestUsersInfoAndChannel(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail);
    static void zorbiRequestProfileList(const QString &channelUuid, QObject *receiver, const SuccessCallback &ok,
                                        const FailureCallback &fail);
    static void zorbiRequestBoardList(const TVCZorbiPlatformState &platform, QObject *receiver,
                                      const SuccessCallback &ok, const FailureCallback &fail);
    static void zorbiRequestScheduleList(const TVCZorbiPlatformState &platform, QObject *receiver,
                                         const SuccessCallback &ok, const FailureCallback &fail);
    // The start, post and video requests read the active platform's live data.
    static void zorbiRequestStartLive(const QString &channelUuid, QObject *receiver, const ResultCallback &result);
    static void zorbiRequestPostLive(const QString &channelUuid, QObject *receiver, const ResultCallback &result);
    static void zorbiRequestVideoInfo(QObject *receiver, const ResultCallback &result);
    // Not abortable: the library's abort-all leaves it running.
    static void zorbiRequestStopLive(const TVCZorbiPlatformState &platform, QObject *receiver,
                                     const SuccessCallback &ok, const FailureCallback &fail);
    static void uploadImage(QObject *receiver, const QString &imagePath, const UploadCallback &callback);

    // The kind of a failed reply; isStart turns a plain failure into a failed start.
    static TVCPlatformApiResult getErrorKind(int statusCode, QNetworkReply::NetworkError error, const QByteArray &body,
                                             bool isStart);
    // "4000l", "4000p", "2500l" or "2500p" from the current output resolution.
    static QString getStreamPreset();
    static QString streamPresetOf(const QString &resolution);
    // True while the active platform's live is on a membership board.
    static bool isZorbiFanship();

    // The coordinator's active video-service platform, as the start, post and video requests and
    // isZorbiFanship read it; none until the platform registers itself.
    static void setActivePlatformSource(const ActivePlatformSource &source);
    static std::optional<TVCZorbiPlatformState> activePlatform();

    // The login cookie the requests carry: the "NEO_SES" part of the channel record's cookie text.
    static QString loginCookie();
    // The query text of the pairs in their order, every value percent-encoded.
    static QString orderedQuery(const QList<QPair<QString, QString>> &items);
    // The start request's path and body for that live.
    static QPair<QString, QJsonObject> startLiveRequest(const TVCZorbiPlatformState &platform,
                                                        const QString &subChannelId, const QString &preset);
    static QJsonObject postLiveBody(const ZorbiLiveData &live);

    // Downloads url into a new file of the temporary cache folder and calls back on receiver's
    // thread (the main thread for widgets and platforms) while receiver exists. With forceRefresh no cache answers ("Cache-Control: no-store,
    // max-age=0" and an empty "If-Modified-Since"). An empty url calls back at once with (false, "").
    static void downloadImageAsync(QObject *receiver, const QString &url, const DownloadCallback &callback,
                                   bool forceRefresh = false);
};

// The text with each listed value, in list order, replaced by its masked form.
QString tvc_mask_fields(const QString &text, const QStringList &values);
// The request's log (or its log after the reply) shows the listed values masked.
void tvc_request_log_masked(const tvc::http::Request &request, const QStringList &values);
void tvc_request_after_log_masked(const tvc::http::Request &request, const QStringList &values);
