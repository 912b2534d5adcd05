#pragma once
// The Facebook platform: one object for every Facebook channel. It holds the live being prepared
// (timeline with a privacy, a group or a page), creates or updates its live video through the
// Graph client, hands the stream URL to the base as server and key, keeps the channel card up to
// date, polls the live's figures and ends the live video with the broadcast.

#include "TVCAPIFacebook.h"
#include "TVCPlatformBase.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>

struct FacebookPrivacyInfo {
    QString id;
    QString name;
};

struct FacebookPrepareLiveInfo {
    QString title;
    QString description;
    QString firstObjectName;
    QString secondObjectName;
    QString secondObjectId;
    QString gameName;
    QString gameId;
    QString liveVideoId;
    QString videoId;
    QString shareLink;
    QString secureStreamUrl;
};

class TVCPlatformFacebook : public TVCPlatformBase {
    Q_OBJECT

public:
    using ResultCallback = TVCAPIFacebook::ResultCallback;
    using PrivacyCallback = TVCAPIFacebook::PrivacyCallback;

    static const QString kPrivacyEveryone;
    static const QString kPrivacyAllFriends;
    static const QString kPrivacySelf;
    static const QString kGameKind;
    static const QString kGroupKind;
    static const QString kPageKind;
    static const QString kPrivacyKind;

    TVCPlatformFacebook();
    ~TVCPlatformFacebook() override;

    int getServiceType() const override { return 3; }
    void onPrepareLive(bool value) override;
    void onAlLiveStarted(bool value) override;
    void onLiveEnded() override;
    QString getVodUrl() const override;
    QJsonObject getWebChatParams() override;
    QJsonObject getLiveStartParams() override;

    FacebookPrepareLiveInfo &getPrepareLiveInfo() { return prepareLiveInfo; }
    void setPrepareLiveInfo(const FacebookPrepareLiveInfo &info) { prepareLiveInfo = info; }
    FacebookPrepareLiveInfo defaultLiveInfo() const;
    QStringList getTargetNames() const { return targetNames; }
    QStringList getItemIds(const QString &kind) const;
    QStringList getItemNames(const QString &kind) const;
    void getItemAt(const QString &kind, int index, QString &name, QString &id) const;
    QString getItemName(const QString &id, const QString &kind) const;
    QString getGameIdByName(const QString &name) const;
    QString getPrivacyValue() const;
    bool isPrivate() const;
    QString getUserToken() const;
    void setRequestReceiver(QObject *receiver) { requestReceiver = receiver; }
    QObject *getRequestReceiver() const { return requestReceiver.data(); }
    // Which of the three targets firstObjectName names: 0 timeline, 1 group, 2 page, -1 none.
    int targetIndex() const;
    bool isTimeline() const { return targetIndex() == 0; }

    void searchGames(const ResultCallback &callback, const QString &keyword);
    void loadGroupList(const ResultCallback &callback, QWidget *parent);
    void loadPageList(const ResultCallback &callback, QWidget *parent);
    void getLiveTitleDescription(const ResultCallback &callback);
    void getLivePrivacy(const PrivacyCallback &callback);
    void startLive(const ResultCallback &callback);
    void updateLive(const ResultCallback &callback);
    void updateItemInfo(const ResultCallback &callback);
    void resetToTimeline();
    void setFacebookChannelInfo(const QVariantMap &record);
    // superseded: a later refresh (or the end of this object) took over before the replies came.
    using RefreshCallback = std::function<void(TVCAPIFacebookType result, bool superseded)>;
    // Calls back exactly once.
    void refreshChannel(const RefreshCallback &callback);

    // The server (the URL before its last "/") and the key (after it).
    static void splitStreamUrl(const QString &url, QString &server, QString &key);

    QStringList targetNames;
    QList<FacebookPrivacyInfo> privacyItems;
    QList<FacebookGroupInfo> groupList;
    QList<FacebookPageInfo> pageList;
    QList<FacebookGameInfo> gameList;
    QVariantMap facebookChannelInfo;
    QPointer<QTimer> statisticsTimer;
    QPointer<QObject> requestReceiver;
    QString userName;
    QString userIconPath;
    QString lastPrivacyValue;
    QString userId;
    FacebookPrepareLiveInfo prepareLiveInfo;
    // The statistics poll interval; tests shorten it.
    int statisticsIntervalMs = 5000;

signals:
    void privateChatChanged(bool oldPrivate, bool newPrivate);

private:
    void resetLiveInfo();
    void applyPrivacyValue(const QString &value);
    void applyItemInfo(TVCAPIFacebookType result, const QString &name, const QString &iconPath, const QString &target);
    void applyUserInfo(const QString &id, const QString &name, const QString &iconPath);
    void setFacebookChannelValue(const QString &key, const QVariant &value);
    void mergeChannelInfo(const QVariantMap &map, bool notify);
    void updateStatistics(const QString &views, const QString &comments, const QString &reactions);
    void requestStatistics();
    void onStatisticsReply(TVCAPIFacebookType result, const QString &status, const QString &views,
                           const QString &comments, const QString &reactions);
    void stopStatistics();
    void checkLivePrivacy(const ResultCallback &callback);
    void handleRemoteLiveEnd();
    void resetAfterLive();
    void applyRefreshFailure(TVCAPIFacebookType result);
    // The page token of the page id (the last match); empty when the page is not listed.
    QString pageToken(const QString &pageId) const;
    QString cardIconValue(const QString &path) const;
    // Answers the refresh that runs, if any, as superseded.
    void supersedeRefresh();

    RefreshCallback pendingRefresh;
    int refreshGeneration = 0;
};
