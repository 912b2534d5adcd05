#pragma once
// The YouTube platform: one object for every YouTube channel of the process. It keeps the
// broadcast the program would create, the channel's scheduled broadcasts, the one chosen for the
// next or current live and the record being saved; its dialog's OK runs the save sequence
// (create and bind, or update and check the stream key); while a broadcast goes straight to
// YouTube it polls the figures and the broadcast's life cycle, and at the end it completes it.

#include "TVCPlatformBase.h"
#include "TVCPlatformRequests.h"
#include "TVCYoutubeBroadcastData.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <cstdint>
#include <functional>

// The notice about YouTube's auto-start setting after every platform started.
struct TVCYoutubeAutoStartNotice {
    QString message;
    bool hasYoutubeChannel = false;
    bool hasYoutubeRtmp = false;
    QString studioUrl;
    QString pressKeyText;
};

// The kind of a failed YouTube request (a TVCPlatformApiResult value) from its HTTP status, Qt
// network error, YouTube's error body and the request type (0 read, 1 create, 2 update).
int classifyApiError(int statusCode, int networkError, const QByteArray &body, int requestType);
int classifyBadRequest(const QByteArray &body);
int classifyForbidden(const QByteArray &body);

class TVCPlatformYoutube : public TVCPlatformBase {
    Q_OBJECT

public:
    using ResultCallback = std::function<void(bool)>;
    // (category id, title)
    using Category = QPair<QString, QString>;

    TVCPlatformYoutube();
    ~TVCPlatformYoutube() override;

    int getServiceType() const override { return 2; }
    bool isSupportChatWrite() override { return true; }
    // Runs the live-info dialog over the main window; only an accepted dialog passes true on.
    void onPrepareLive(bool value) override;
    // After a failed go-live: forgets the created broadcast and ends a scheduled one in use.
    void onAllPrepareLive(bool value) override;
    // Share URL, the ultra-low latency toast, the token hand-over (relayed) or the polls (direct).
    void onAlLiveStarted(bool value) override;
    // Stops the polls and completes the broadcast, then the chain goes on.
    void onLiveEnded() override;
    QString getShareUrl() override;
    QString getShareUrlEnc() override;
    // {"name", "isPrivate", "isKids"}
    QJsonObject getWebChatParams() override;
    // The base's entries and the refresh token, broadcast id, privacy in capitals, "scheduled"
    // and "simulcastChannel".
    QJsonObject getLiveStartParams() override;
    void fillScheduleList() override;
    // Runs request once the token is fresh (refresh type 0 never, 1 when about to expire, 2
    // always); a refresh that fails calls failed with its HTTP status and network error.
    void refreshTokenBeforeRequest(int refreshType, const std::function<void()> &request, QObject *receiver,
                                   const std::function<void(int status, int error)> &failed) override;

    // ---- the dialog's operations
    void saveSettings(const ResultCallback &callback, bool isNeedUpdate, const TVCYoutubeBroadcastData &data,
                      QObject *receiver);
    bool isModifiedWithNewData(int categoryIndex, int privacyIndex, bool kidsYes, bool kidsNo,
                               TVCYoutubeBroadcastData *data);
    void syncSelectionForLiveInfo();
    TVCYoutubeBroadcastData &currentBroadcastData();
    TVCYoutubeBroadcastData &getSelectData() { return selectData; }
    TVCYoutubeBroadcastData &getNewLiveTemplate() { return newLiveTemplate; }
    const QStringList &getPrivacyNames() const { return privacyNames; }
    const QStringList &getPrivacyValues() const { return privacyValues; }
    const QList<Category> &getCategories() const { return categories; }
    QList<TVCYoutubeBroadcastData> &getScheduleDatas() { return scheduleDatas; }

    // ---- used elsewhere
    QString getBroadcastId() const { return selectData.id; }
    bool isMadeForKids() const { return selectData.madeForKids; }
    // The channel's "display_line2" (or its "catogry") is "Private".
    bool isPrivateStatus() const;
    // Forgets the selection: the new-broadcast template without ids.
    void reInitLiveInfo();
    void setSelectData(TVCYoutubeBroadcastData data);
    void initNewLiveTemplate();
    QString buildShareUrl(bool forceBroadcastUrl, bool masked) const;
    // The notice after every platform started, when there is one to give; queued by the coordinator.
    static void showAutoStartNotice();
    static TVCYoutubeAutoStartNotice buildAutoStartNotice();

    // ---- errors (TVCPlatformYoutube_Errors.cpp)
    void showApiErrorAlert(int kind);
    // The alert of the kind classifyApiError gives for a failed request of the type.
    void showApiErrorAlert(int statusCode, int networkError, const QByteArray &body, int requestType);
    // The first setting the platform's requests need that is empty, else an empty text.
    static QString missingSetting();

    // ---- schedules, categories, thumbnails (TVCPlatformYoutube_Lists.cpp)
    void requestScheduleList(const ResultCallback &callback, QObject *receiver, bool showAlert);
    void requestScheduleListByGuidePage(const ResultCallback &callback, QObject *receiver);
    void requestCategoryList(const ResultCallback &callback, QObject *receiver);
    void requestCategoryID(const ResultCallback &callback, bool forAll, QObject *receiver, bool showAlert);
    void requestCurrentSelectData(const ResultCallback &callback, QObject *receiver);
    void downloadThumbnail(const std::function<void()> &callback, const QString &url, QObject *receiver,
                           bool keepCachedPixmap);
    void onThumbnailDownloaded(bool ok, const QString &path, bool keepCachedPixmap);
    void requestUploadImage(const QPixmap &pixmap, const ResultCallback &callback, QObject *receiver);
    void sortScheduleList();

    // ---- live monitoring (TVCPlatformYoutube_Monitor.cpp)
    void requestStatisticsInfo();
    void requestLiveBroadcastStatus();
    void onBroadcastStatus(const QString &lifeCycleStatus);
    void forceToRefreshToken(QObject *receiver, const ResultCallback &callback);

    // ---- the members of one YouTube channel's broadcasts
    QStringList privacyNames;
    QStringList privacyValues;
    QList<Category> categories;
    QList<TVCYoutubeBroadcastData> scheduleDatas;
    QList<TVCYoutubeBroadcastData> guideScheduleDatas;
    TVCYoutubeBroadcastData newLiveTemplate;
    TVCYoutubeBroadcastData newLiveEntry;
    TVCYoutubeBroadcastData selectData;
    QString selectedScheduleId;
    TVCYoutubeBroadcastData workData;
    QTimer statusTimer;
    // The figures' poll interval; every third tick also asks for the life cycle. Tests shorten it.
    int statusIntervalMs = 5000;
    // The delay before a scheduled broadcast's latency update. Tests shorten it.
    int latencyUpdateDelayMs = 1000;
    int64_t scheduleRequestGeneration = 0;
    bool alertShown = false;
    // Broadcast id -> (the pixmap shown, ", <md5>" of every server image already taken).
    QMap<QString, QPair<QPixmap, QString>> thumbnailCache;
    bool thumbnailUploaded = false;
    bool liveEnding = false;

signals:
    void onGetTitleDescription();
    void onGetCategorys();
    void selectIDChanged();
    void privateChangedToOther();
    void closeDialogByExpired();
    void toShowLoading(bool isShowLoading);
    void receiveLiveStop();

public slots:
    // After every refresh of the token: during a direct live the own service gets the new one.
    void refreshTokenSucceed();
    void updateScheduleList() override;

private:
    using FailureCallback = std::function<void(int statusCode, const QByteArray &body, QNetworkReply::NetworkError error)>;
    // A failed request of the type (0 read, 1 create, 2 update): its alert (with showAlert) and
    // callback(false); with a generation of 0 or more, nothing once a newer schedule request began.
    FailureCallback failureOf(const ResultCallback &callback, int requestType, bool showAlert = true,
                              int64_t generation = -1);

    // The items of an answer; false (logged, alert 2 for an answer that is no object with
    // showAlert, callback(false)) when it is no object or has none.
    bool readItems(const QByteArray &body, const char *caller, bool showAlert, const ResultCallback &callback,
                   QJsonArray &items);

    // ---- the save sequence (TVCPlatformYoutube_Save.cpp)
    void requestUpdateVideoData(const TVCYoutubeBroadcastData &data, const ResultCallback &callback, QObject *receiver);
    void requestLiveBroadcastsUpdate(const ResultCallback &callback);
    void dealLiveBroadcastsUpdateSucceed(const QByteArray &body, const ResultCallback &callback);
    void createSequence(const ResultCallback &finish, QObject *receiver);
    void requestStartToInsertLiveBroadcasts(const ResultCallback &finish, QObject *receiver);
    void requestStartToInsertLiveStreams(const ResultCallback &finish, QObject *receiver);
    void requestStartToBindTwo(const ResultCallback &finish, QObject *receiver);
    void checkDuplicateStreamKey(const ResultCallback &callback, QObject *receiver);
    bool dealStreamKeySucceed(const QByteArray &body);
    bool isDuplicateStreamKey() const;
    bool isLatencyChanged() const;
    void finishSave(bool ok, const ResultCallback &callback, QObject *receiver);

    // ---- lists
    void dealScheduleListSucceed(const QByteArray &body, const ResultCallback &callback, QObject *receiver,
                                 bool showAlert);
    void readScheduleItems(const QJsonArray &items, QList<TVCYoutubeBroadcastData> &into,
                           TVCYoutubeBroadcastData *saved, bool *found, const char *caller);
    void dealCategoriesRequestDatas(const QByteArray &body, const ResultCallback &callback, bool forAll,
                                    bool showAlert);

    // ---- monitoring
    void onStatusTick();
    void showToast(const char *key, const QString &arg);
    void onChannelRemoved(const QVariantMap &record);
    void onCoordinatorLiveEnded(bool apiPrepared, bool apiStarted);
    void endBroadcast();
    int liveStatusNow() const;
};

// The dialog for the record's platform object, run modally: 1 accepted, 0 rejected or no platform.
int showLiveInfoYoutube(const QString &uuid, const QVariantMap &record, QWidget *parent);
