#pragma once
// The platform of one shopping-live channel ("Kelto Shopping LIVE", type 8): the seller's user
// record, the broadcast created on the service (the living record), the live-info form (the
// prepare record), the schedules and categories. It creates, updates and stops the broadcast,
// watches it while it runs (a status poll and the service's maximum live time) and answers the
// channel store's refresh of its record.

#include "TVCKeltoShoppingLIVEAPI.h"
#include "TVCKeltoShoppingScaledImages.h"
#include "TVCPlatformBase.h"

#include <QDate>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>

class QWidget;

class TVCPlatformKeltoShoppingLIVE : public TVCPlatformBase {
    Q_OBJECT
    // Read by the stream policy below this folder: the high-quality schedule is picked.
    Q_PROPERTY(bool slvHigh READ isSlvHigh)

public:
    using API = TVCKeltoShoppingLIVEAPI;
    using ReceiverCheck = API::ReceiverCheck;
    using ChannelsCallback = std::function<void(const QList<QVariantMap> &)>;

    // The live-info form.
    struct PrepareInfo {
        QString title;
        QString standByImagePath;
        QString standByImage;
        QList<API::ProductInfo> shoppingProducts;
        bool isInstantLiving = true;
        QString scheduleId;
        QString broadcastEndUrl;
        QString releaseLevel;
        bool isPlanningLive = false;
        bool searchable = true;
        QDate startDate;
        QString dateText;
        QString hourText;
        QString minuteText;
        int apIndex = -1;
        QString description;
        QString firstCategoryName;
        QString secondCategoryName;
        QString externalExposeAgreementStatus = QStringLiteral("NONE");
        int liveStartMode = 0; // 0 none, 1 go live, 2 rehearsal
    };

    // Timer lengths and the live-time marks, all divided by `scale` (tests shorten them).
    struct Timing {
        double scale = 1.0;
        int ms(int value) const { return qMax(1, int(value / scale)); }
        qint64 msOfSeconds(qint64 seconds) const { return qint64(seconds * 1000 / scale); }
        // The live's age for the countdown: the timer's, unless a test set one (not negative).
        qint64 fixedElapsedMs = -1;
        qint64 elapsedMs(const QElapsedTimer &timer) const
        {
            return fixedElapsedMs >= 0 ? fixedElapsedMs : timer.elapsed();
        }
    };
    static Timing timing;
    static constexpr int kStatusPollMs = 5000;
    static constexpr int kCountdownMs = 10000;
    static constexpr qint64 kMaxLiveSeconds = 7199;
    static constexpr qint64 kWarn10Seconds = 6599;
    static constexpr qint64 kWarn5Seconds = 6899;
    static constexpr qint64 kWarn1Seconds = 7139;

    TVCPlatformKeltoShoppingLIVE();
    ~TVCPlatformKeltoShoppingLIVE() override;

    // ---- overrides, in the base's slot order
    int getServiceType() const override { return 8; }
    bool isSupportChatWrite() override { return true; }
    void onActive() override;
    void onPrepareLive(bool value) override;
    void onAllPrepareLive(bool value) override;
    void onAlLiveStarted(bool value) override;
    void onPrepareFinish() override;
    void onLiveEnded() override;
    QString getShareUrl() override { return {}; }
    QString getVodUrl() const override { return prepareInfo.broadcastEndUrl; }
    // Only the chat window's local pages receive these (the web-chat bridge), and no log line.
    QJsonObject getWebChatParams() override;
    QJsonObject getLiveStartParams() override;
    void onInitDataChanged() override;
    void fillScheduleList() override;
    void updateScheduleList() override;

    // The stored record copied in, then the dialog run modally: 1 accepted.
    int showLiveInfo(QWidget *parent);

    // ---- the broadcast
    void createLiving(const API::LivingCallback &callback, QObject *receiver, const ReceiverCheck &check);
    void updateLiving(const API::TypeCallback &callback, const QString &livingId, QObject *receiver,
                      const ReceiverCheck &check);
    void updateScheduleInfo(const API::TypeCallback &callback, const QString &scheduleId, QObject *receiver,
                            const ReceiverCheck &check);
    void requestLivingInfo(bool silent, const API::LivingCallback &callback, QObject *receiver,
                           const ReceiverCheck &check);
    // The request bodies of createLiving, updateLiving and updateScheduleInfo.
    QJsonObject createBody() const;
    QJsonObject updateBody() const;
    QJsonObject scheduleBody() const;
    // The picked start, written as the wall-clock time of UTC+9 at the picked instant.
    static QString expectedStartDate(const QDate &date, const QString &hour, const QString &minute, bool pm);
    static bool isPrepareInfoChanged(const PrepareInfo &a, const PrepareInfo &b);

    // ---- the channel refresh
    void refreshUserInfo(const QString &platformName, const QVariantMap &channelRecord,
                         const ChannelsCallback &callback, bool resetAll);
    QVariantMap makeUserInfoChannelRecord(TVCAPIKeltoShoppingType type, const API::KeltoShoppingUserInfo &user,
                                          const QVariantMap &channelRecord, const QString &platformName);
    void onApiError(TVCAPIKeltoShoppingType type, const TVCKeltoShoppingApiProps &props);
    void setAccessToken(const QString &token);
    QString getAccessToken() const;
    QString getDeviceId() const { return deviceId; }

    // ---- records
    API::KeltoShoppingUserInfo &getUserInfo() { return userInfo; }
    API::KeltoShoppingLivingInfo &getLivingInfo() { return livingInfo; }
    PrepareInfo &getPrepareInfo() { return prepareInfo; }
    PrepareInfo &getPrepareInfoBackup() { return prepareInfoBackup; }
    void setPrepareInfo(const PrepareInfo &info);
    void backupPrepareInfo() { prepareInfoBackup = prepareInfo; }
    void setLivingInfo(const API::KeltoShoppingLivingInfo &info) { livingInfo = info; }
    void setUserInfo(const API::KeltoShoppingUserInfo &user);
    void resetLiveInfo();
    void setShareUrl(const QString &url);
    void parsePublishUrl();
    bool isRehearsal() const { return prepareInfo.liveStartMode == 2; }
    bool isUserInfoOwner() const { return userInfoOwner; }
    bool isLiveCreated() const { return liveCreated; }
    void loadUserInfo();
    void saveUserInfo();

    // ---- monitoring and notices
    bool checkLiveStatus(const QString &status, const QString &displayType);
    void onNoticeScheduleList(const QList<API::ScheduleInfo> &list);
    void showScheduleLiveNotice(const API::ScheduleInfo &schedule);
    void showGoLiveAlerts(const std::function<void()> &callback);
    void sendPushNotification(const std::function<void()> &callback);

    // ---- terms and notes (TVCPlatformKeltoShoppingLIVE_Terms.cpp)
    // True when the user agreed to the current terms and policy; may open their sheet.
    bool checkKeltoShoppingTermOfAgree(bool force);
    void checkKeltoShoppingNotice(bool force);
    // "v<major>.<minor>.<patch>" of the program, the key of the remote configuration's pages.
    static QString versionKey();

    // ---- schedules and categories
    void requestScheduleList(const API::ScheduleListCallback &callback, int page, qint64 requestNumber,
                             const QString &key, QObject *receiver, const ReceiverCheck &check);
    API::ScheduleInfo findSchedule(const QString &id) const;
    bool isScheduleHighQuality(const QString &scheduleId) const;
    bool isSlvHigh() const { return isScheduleHighQuality(prepareInfo.scheduleId); }
    void requestCategoryList(const API::CategoryCallback &callback, QObject *receiver, const ReceiverCheck &check);
    const QList<API::LiveCategory> &getCategoryList() const { return categoryList; }
    const QStringList &getFirstCategoryNames() const { return firstCategoryNames; }
    API::LiveCategory getFirstCategory(const QString &displayName) const;
    QStringList getSecondCategoryNames(const QString &firstDisplayName) const;
    QString getFirstCategoryNameById(const QString &id) const;
    void putDisplayCategoryId(QJsonObject &body) const;
    // The dialog's two category names of a display category (TVCPlatformKeltoShoppingLIVE_Form.cpp):
    // names the category list does not know are cleared.
    void resolveCategoryNames(QString &first, QString &second, const QString &displayName,
                              const QString &parentId) const;
    // 1: a selective account (several stores), 2: a store seller.
    int getStoreAccountType() const;
    bool isOwnStoreProduct(const API::ProductInfo &product) const;
    bool isAllProductsOwnStore(const QList<API::ProductInfo> &products) const;
    QList<API::ScheduleInfo> &getLiveInfoScheduleList() { return liveInfoScheduleList; }
    // "a.b.png" -> "<folder>/a.b-scaled.png": the whole base name stays.
    static QString getScaledImagePath(const QString &path);
    bool findScaledImagePath(QString &out, const QString &path);
    void addScaledImage(const QString &sourcePath, const QString &scaledPath);

    // ---- output checks (TVCPlatformKeltoShoppingLIVE_Output.cpp)
    // The profile's output is at least as high as wide.
    static bool isPortraitOutput();
    // Before going live or a rehearsal: orientation, then resolution and frame rate by the
    // publish policy; each refusal shows its alert.
    bool checkResolutionSupported(const PrepareInfo &info);
    // Once per shopping configuration: offers the preferred resolution when the output misses it.
    void showResolutionTip();
    // The offer; true when the preferred resolution was applied.
    static bool showRecommendResolution(const QString &message);
    static void showResolutionFpsFailed();

    static const char *const kNoticeListKey;
    static const char *const kLiveInfoListKey;
    static const char *const kLauncherListKey;

signals:
    void showLiveinfoLoading();
    void hiddenLiveinfoLoading();
    void closeDialogByExpired();

public slots:
    void onCheckStatus();
    void onShowScheLiveNotice();
    void endTimeCountdownCalculate();

private:
    void onChannelRemoved(const QVariantMap &info);
    void onUserInfoReady();
    void onTokenExpired(TVCAPIKeltoShoppingType type, const TVCKeltoShoppingApiProps &props);
    void onNetworkError(TVCAPIKeltoShoppingType type, const TVCKeltoShoppingApiProps &props);
    void showApiErrorAlert(const char *key, TVCAPIKeltoShoppingType type, const TVCKeltoShoppingApiProps &props);
    void onScheduleListPage(qint64 requestNumber, TVCAPIKeltoShoppingType type, const API::ScheduleListCallback &callback,
                            int answeredPage, int totalCount, const QList<API::ScheduleInfo> &list, int page,
                            const QString &key, QObject *receiver, const ReceiverCheck &check);
    void downloadScheduleImages(const API::ScheduleListCallback &callback, int page, int totalCount,
                                QObject *receiver, const ReceiverCheck &check);
    void stopStatusTimer();
    void showCopyrightReminder();
    QJsonArray productsJson() const;

    bool userInfoOwner = false;
    API::KeltoShoppingUserInfo userInfo;
    API::KeltoShoppingLivingInfo livingInfo;
    PrepareInfo prepareInfo;
    PrepareInfo prepareInfoBackup;
    QList<API::ScheduleInfo> liveInfoScheduleList;
    QList<API::ScheduleInfo> launcherScheduleList;
    QList<API::LiveCategory> categoryList;
    QStringList firstCategoryNames;
    TVCKeltoShoppingScaledImages scaledImages;
    bool networkErrorActive = false;
    QTimer *countdownTimer = nullptr;
    QElapsedTimer liveStartTime;
    bool endSoonShown10 = false;
    bool endSoonShown5 = false;
    bool endSoonShown1 = false;
    bool maxTimeReached = false;
    bool scheduleNoticeShown = false;
    QTimer *statusTimer = nullptr;
    // One status request at a time: a slow answer is not joined by the next ticks' requests.
    bool statusPollRunning = false;
    // The saves of prepareInfo and the updates of the live not yet answered: a poll asked before
    // a save, or while its update is out, may read the service before the update and leaves the
    // info alone.
    quint64 prepareInfoSaves = 0;
    int livingUpdatesOut = 0;
    bool liveCreated = false;
    bool noticeCheckArmed = false;
    QString deviceId;
    QMap<QString, qint64> scheduleRequestSeq;
    QMap<QString, QList<API::ScheduleInfo>> scheduleListPages;
};

// The shopping-live channel's dialog over the coordinator's platform object: 1 accepted, 0 otherwise.
int showLiveInfoKeltoShoppingLIVE(const QString &uuid, const QVariantMap &record, QWidget *parent);
