#pragma once
// The platform of one channel of the maker's video service ("ZORBI", type 4). A signed-in account
// broadcasts as one of its official profiles on one of its channels; a live is a new one or one of
// the service's schedules, and it is announced by a post on a board of the channel. The object
// keeps the choice for the next live, saves it when the dialog is confirmed, starts the live and
// posts it, polls its statistics while it goes straight to the service and ends it at the end.

#include "TVCAPIZorbi.h"
#include "TVCPlatformBase.h"
#include "ZorbiRecords.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QNetworkReply>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>

enum class TVCPlatformApiResult;

class TVCPlatformZorbi : public TVCPlatformBase {
    Q_OBJECT

public:
    using Completion = std::function<void(bool ok)>;
    using UpdateCompletion = std::function<void(bool ok, bool missing)>;
    using RecordsCallback = std::function<void(const QList<QVariantMap> &records)>;

    // The statistics poll's length, divided by tvc_platform_timer_ms's setting when it starts.
    static int statisticsIntervalMs;

    TVCPlatformZorbi();
    ~TVCPlatformZorbi() override;

    // ---- the adapter
    int getServiceType() const override { return 4; }
    bool isSupportChatWrite() override { return true; }
    void onActive() override;
    void onPrepareLive(bool value) override;
    void onAlLiveStarted(bool ok) override;
    void onLiveEnded() override;
    QString getShareUrl() override;
    QString getVodUrl() const override;
    QString getShareUrlEnc() override;
    QJsonObject getWebChatParams() override;

    // What the API's requests read of this platform.
    TVCZorbiPlatformState state() const;

    // ---- the selection
    // The chosen schedule, else the new-live entry.
    ZorbiLiveData &getSelectData();
    ZorbiLiveData getLiveData() const { return liveData; }
    void setSelectDataPixmap(const QPixmap &image);
    static QString getDefaultTitle(const QString &nickname);
    bool isDataChanged(const QString &title, const QPixmap &image, ZorbiLiveData *out = nullptr);
    void reloadSelection();
    void resetSelection(bool reset, bool loadProfile);
    void setLiveData(const ZorbiLiveData &record, bool keepProfile);
    void selectScheduleById(const QString &videoSeq);
    void removeExpiredSchedules(const QStringList &ids);

    // ---- the go-live chain
    void saveSettings(const ZorbiLiveData &record, const Completion &completion);
    void requestUploadImage(const QPixmap &image, const std::function<void(bool ok, const QString &url)> &callback);
    void requestStartLive(const Completion &completion);
    void requestPostLive(const Completion &completion);
    void applyStartResult(bool ok, const Completion &completion);
    void requestStatisticsInfo();
    void requestStopLive(const std::function<void()> &completion);

    // ---- errors
    void showErrorAlert(TVCPlatformApiResult kind);
    void showErrorAlert(int kind);
    void showTokenExpiredAlert(QWidget *parent);

    // ---- lists and schedules (TVCPlatformZorbi_Lists.cpp)
    void requestProfileList(const Completion &callback, QObject *receiver);
    void requestBoardList(const Completion &callback, QObject *receiver);
    void requestScheduleList(const Completion &callback, QObject *receiver, bool profileFilter,
                             const QString &presetId);
    void scheduleGetSucceed(const QJsonArray &array, bool profileFilter, const QString &presetId,
                            const Completion &callback);
    void requestUpdateScheduleList(const UpdateCompletion &callback, QObject *receiver);
    void downloadThumbnail(const std::function<void()> &callback, QObject *receiver);
    void requestChannelInfo(const QVariantMap &record, const RecordsCallback &callback);
    void requestGccAndLanguage(QObject *receiver, const std::function<void()> &callback);
    void getCountryCodes(QObject *receiver, const std::function<void()> &callback);
    void requestNoticeSchedules(const QString &uuid);
    void checkScheLiveNotice(const QString &uuid);
    void showScheLiveNotice(const ZorbiLiveData &record);
    // What the channel store's refresh runs on this object's thread.
    void refreshChannel(const QVariantMap &record, const RecordsCallback &callback, bool refreshAll);

    // ---- reply handlers (TVCPlatformZorbi_Replies.cpp)
    void dealInitZorbiGccData(const QByteArray &body, QNetworkReply::NetworkError error);
    void dealChannelInfoSucceed(QObject *receiver, const QByteArray &body, const QVariantMap &record,
                                QList<QVariantMap> &records);
    void dealChannelInfoFailed(int statusCode, QNetworkReply::NetworkError error, const QByteArray &body,
                               const QVariantMap &record, QList<QVariantMap> &records);
    void dealProfileListSucceed(const QByteArray &body, const Completion &callback);
    void dealBoardListSucceed(const QJsonArray &groups);
    void dealScheduleListSucceed(const QJsonArray &array, bool &selectionMissing);
    void dealSaveSettingSucceed(const ZorbiLiveData &record, const QString &imageUrl, const Completion &callback,
                                bool success);
    void dealStartLiveCallback(const QByteArray &body, int statusCode, QNetworkReply::NetworkError error,
                               const Completion &callback);
    void dealStatisticsInfo(const QByteArray &body, QNetworkReply::NetworkError error);

    // A schedule of the service's reply.
    static ZorbiLiveData scheduleFromJson(const QJsonObject &object);
    // Whether a schedule that has not ended starts in the window the lists offer.
    static bool inScheduleWindow(const ZorbiLiveData &schedule, qint64 now);

    // ---- the state of the object
    QList<ZorbiLiveData> scheduleList;
    QList<ZorbiBoard> boardList;
    QList<ZorbiProfile> profileList;
    ZorbiLiveData normalData;
    ZorbiLiveData tempNormalData;
    ZorbiLiveData liveData;
    bool isScheduleSelected = false;
    QString selectedScheduleId;
    ZorbiProfile selectedProfile;
    ZorbiBoard selectedBoard;
    QTimer *statisticsTimer = nullptr;
    bool isRehearsal = false;
    bool isStoppedByRemote = false;
    // Set by a successful start, cleared by requestStopLive.
    bool isLiveCreated = false;

signals:
    void closeDialogByExpired();
    void toShowLoading(bool isShowLoading);
    void profileIsInvalid();

private:
    QVariantMap storedRecord() const;
    QString storedChannelName() const;
};
