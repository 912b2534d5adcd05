#pragma once
// What the platforms' web clients share: the result numbers their signals carry, and the URL
// with a query that some of their request logs show.

#include <QMetaType>
#include <QString>
#include <QVariantMap>

// The outcome of a platform's web request; the platforms use further values of the same numbering.
enum class TVCPlatformApiResult {
    Success = 0,
    NetworkError = 1,
    Failed = 2,
    TokenExpired = 3,
    ServerFailed = 4,
    LiveStreamingNotEnabled = 5,
    RedundantTransition = 6,
    InvalidTransition = 7,
    InvalidLatencyOptions = 8,
    BroadcastNotFound = 9,
    Forbidden = 10,
    NoPermission = 11,
    StreamAlreadyLive = 12,
    CommunityNoPermission = 14,
    ThumbnailUploadFailed = 15,
    CreateFailed = 16,
    UpdateFailed = 17,
    LivePermissionBlocked = 18,
    NoChannel = 20,
    KidsModificationNotAllowed = 21,
    LatencyChangeFailed = 22,
    BroadcastTypeNotSupported = 25,
};
Q_DECLARE_METATYPE(TVCPlatformApiResult)

// url with its query replaced by the map's entries in key order (no query for an empty map).
QString tvc_url_with_query(const QString &url, const QVariantMap &query);

// A platform timer's length (polls, retries, checks, time limits): ms divided by the
// "PlatformTimerDivisor" setting of [Services] in services.ini, which tests set to shorten every
// one of them; unset or below 1 leaves ms. Never below 1 ms.
int tvc_platform_timer_ms(int ms);
