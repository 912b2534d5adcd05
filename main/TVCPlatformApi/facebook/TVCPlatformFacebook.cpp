#include "TVCPlatformFacebook.h"
#include "live-objects.h"

#include "ChannelPlatformHandlers.h"
#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCLiveInfoFacebook.h"
#include "TVCMainWindow.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKinds.h"
#include "TVCPlatformTalvo.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "log-setup.h"

#include <QCoreApplication>

namespace {

const char *kModule = "PlatformService";
const char *kPrepare = "prepare status: ";
const QString kRemoveKey = QStringLiteral("REMOVE_DASHBOARD_KEY");

const TVCPlatformKindRegistrar g_facebookKind(TVCPlatformKind{
    3, QStringLiteral("Facebook"), [] { return static_cast<TVCPlatformBase *>(new TVCPlatformFacebook); },
    [](const QString &uuid, const QVariantMap &record, QWidget *parent) {
        return showLiveInfoFacebook(uuid, record, parent);
    }});

// The channel store's refresh of a Facebook channel runs through the platform object.
const bool g_refreshRegistered = [] {
    TVCFacebookDataHandler::setRefresh(
        [](TVCPlatformBase *platform, const QString &, const QVariantMap &record,
           const ChannelDataBaseHandler::UpdateCallback &callback, bool) {
            auto *facebook = qobject_cast<TVCPlatformFacebook *>(platform);
            if (!facebook) {
                QVariantMap failed = record;
                failed.insert(channel_data::g_channelStatus, 0);
                callback({failed});
                return;
            }
            facebook->setInitData(record);
            facebook->setFacebookChannelInfo(record);
            const QPointer<TVCPlatformFacebook> guard(facebook);
            facebook->refreshChannel([guard, record, callback](TVCAPIFacebookType, bool superseded) {
                QVariantMap answer = guard && !superseded ? guard->facebookChannelInfo : record;
                if (superseded || !guard)
                    answer.insert(channel_data::g_channelStatus, 0);
                callback({answer});
            });
        });
    return true;
}();

QString text(const char *key)
{
    return QCoreApplication::translate("TVCPlatformFacebook", key);
}

TVCAPIFacebook *graph()
{
    return TVCAPIFacebook::instance();
}

} // namespace

const QString TVCPlatformFacebook::kPrivacyEveryone = QStringLiteral("{value:'EVERYONE'}");
const QString TVCPlatformFacebook::kPrivacyAllFriends = QStringLiteral("{value:'ALL_FRIENDS'}");
const QString TVCPlatformFacebook::kPrivacySelf = QStringLiteral("{value:'SELF'}");
const QString TVCPlatformFacebook::kGameKind = QStringLiteral("FacebookGameItemType");
const QString TVCPlatformFacebook::kGroupKind = QStringLiteral("FacebookGroupItemType");
const QString TVCPlatformFacebook::kPageKind = QStringLiteral("FacebookPageItemType");
const QString TVCPlatformFacebook::kPrivacyKind = QStringLiteral("FacebookPrivacyItemType");

TVCPlatformFacebook *TVCPlatformApi::getPlatformFacebook()
{
    return qobject_cast<TVCPlatformFacebook *>(getPlatformByType(3, true));
}

TVCPlatformFacebook::TVCPlatformFacebook()
{
    targetNames = QStringList{text("facebook.channel.type.timeline"), text("facebook.channel.type.group"),
                   text("facebook.channel.type.page")};
    privacyItems = QList<FacebookPrivacyInfo>{{kPrivacyEveryone, text("facebook.privacy.type.all")},
                    {kPrivacyAllFriends, text("facebook.privacy.type.all.friends")},
                    {kPrivacySelf, text("facebook.privacy.type.self")}};
    prepareLiveInfo = defaultLiveInfo();
    isTypeSingleton = true;
    if (TVCPlatformApi *api = TVCPlatformApi::instance())
        connect(api, &TVCPlatformApi::liveEndedForUi, this, &TVCPlatformFacebook::resetAfterLive, Qt::DirectConnection);
}

TVCPlatformFacebook::~TVCPlatformFacebook()
{
    tvc_object_mark_dying(this);
    supersedeRefresh();
}

FacebookPrepareLiveInfo TVCPlatformFacebook::defaultLiveInfo() const
{
    FacebookPrepareLiveInfo info;
    info.firstObjectName = targetNames.value(0);
    info.secondObjectName = privacyItems.value(0).name;
    info.secondObjectId = kPrivacyEveryone;
    return info;
}

int TVCPlatformFacebook::targetIndex() const
{
    return int(targetNames.indexOf(prepareLiveInfo.firstObjectName));
}

// ---- the lists the dialog offers

QStringList TVCPlatformFacebook::getItemIds(const QString &kind) const
{
    QStringList ids;
    if (kind == kGameKind)
        for (const auto &item : gameList)
            ids << item.id;
    else if (kind == kGroupKind)
        for (const auto &item : groupList)
            ids << item.id;
    else if (kind == kPageKind)
        for (const auto &item : pageList)
            ids << item.id;
    else if (kind == kPrivacyKind)
        for (const auto &item : privacyItems)
            ids << item.id;
    return ids;
}

QStringList TVCPlatformFacebook::getItemNames(const QString &kind) const
{
    QStringList names;
    if (kind == kGameKind)
        for (const auto &item : gameList)
            names << item.name;
    else if (kind == kGroupKind)
        for (const auto &item : groupList)
            names << item.name;
    else if (kind == kPageKind)
        for (const auto &item : pageList)
            names << item.name;
    else if (kind == kPrivacyKind)
        for (const auto &item : privacyItems)
            names << item.name;
    return names;
}

void TVCPlatformFacebook::getItemAt(const QString &kind, int index, QString &name, QString &id) const
{
    name = getItemNames(kind).value(index);
    id = getItemIds(kind).value(index);
}

QString TVCPlatformFacebook::getItemName(const QString &id, const QString &kind) const
{
    const int index = int(getItemIds(kind).indexOf(id));
    return index < 0 ? QString() : getItemNames(kind).value(index);
}

QString TVCPlatformFacebook::getGameIdByName(const QString &name) const
{
    for (const auto &game : gameList)
        if (game.name == name)
            return game.id;
    return {};
}

QString TVCPlatformFacebook::getPrivacyValue() const
{
    return isTimeline() ? prepareLiveInfo.secondObjectId : QString();
}

bool TVCPlatformFacebook::isPrivate() const
{
    switch (targetIndex()) {
    case 0:
        return prepareLiveInfo.secondObjectId == kPrivacySelf || prepareLiveInfo.secondObjectId == kPrivacyAllFriends;
    case 1:
        return true;
    default:
        return false;
    }
}

QString TVCPlatformFacebook::getUserToken() const
{
    return facebookChannelInfo.value(channel_data::g_accessToken).toString();
}

QString TVCPlatformFacebook::pageToken(const QString &pageId) const
{
    QString token;
    bool found = false;
    for (const auto &page : pageList) {
        if (page.id == pageId) {
            token = page.accessToken;
            found = true;
        }
    }
    return found ? token : QString();
}

// ---- requests the dialog runs

void TVCPlatformFacebook::searchGames(const ResultCallback &callback, const QString &keyword)
{
    const QPointer<TVCPlatformFacebook> self(this);
    graph()->getMyGameListRequest(
        [self, callback](TVCAPIFacebookType result, const QList<FacebookGameInfo> &list) {
            if (self && result == TVCAPIFacebookSuccess)
                self->gameList = list;
            callback(result);
        },
        keyword);
}

void TVCPlatformFacebook::loadGroupList(const ResultCallback &callback, QWidget *parent)
{
    const QPointer<TVCPlatformFacebook> self(this);
    graph()->checkMyGroupListPermission(
        [self, callback](TVCAPIFacebookType result, const QList<FacebookGroupInfo> &list) {
            if (self && result == TVCAPIFacebookSuccess)
                self->groupList = list;
            callback(result);
        },
        parent);
}

void TVCPlatformFacebook::loadPageList(const ResultCallback &callback, QWidget *parent)
{
    const QPointer<TVCPlatformFacebook> self(this);
    graph()->checkMyPageListPermission(
        [self, callback](TVCAPIFacebookType result, const QList<FacebookPageInfo> &list) {
            if (self && result == TVCAPIFacebookSuccess)
                self->pageList = list;
            callback(result);
        },
        parent);
}

void TVCPlatformFacebook::getLiveTitleDescription(const ResultCallback &callback)
{
    const QPointer<TVCPlatformFacebook> self(this);
    graph()->getLiveVideoTitleDescRequest(
        prepareLiveInfo.liveVideoId,
        [self, callback](TVCAPIFacebookType result, const QString &title, const QString &description) {
            if (self && result == TVCAPIFacebookSuccess) {
                self->prepareLiveInfo.title = title;
                self->prepareLiveInfo.description = description;
            }
            callback(result);
        });
}

void TVCPlatformFacebook::getLivePrivacy(const PrivacyCallback &callback)
{
    const QPointer<TVCPlatformFacebook> self(this);
    graph()->getLiveVideoPrivacyRequest(prepareLiveInfo.videoId,
                                        [self, callback](TVCAPIFacebookType result, const QString &value) {
                                            if (self && result == TVCAPIFacebookSuccess) {
                                                self->prepareLiveInfo.secondObjectId = value;
                                                self->prepareLiveInfo.secondObjectName = self->getItemName(value, kPrivacyKind);
                                                self->applyPrivacyValue(value);
                                            }
                                            callback(result, value);
                                        });
}

// ---- the live video

void TVCPlatformFacebook::splitStreamUrl(const QString &url, QString &server, QString &key)
{
    QStringList parts = url.split(QLatin1Char('/'));
    key = parts.takeLast();
    server = parts.join(QLatin1Char('/'));
}

void TVCPlatformFacebook::startLive(const ResultCallback &callback)
{
    lastPrivacyValue = getPrivacyValue();
    title = prepareLiveInfo.title.toStdString();
    TVCAPIFacebook::TVCAPI key = TVCAPIFacebook::TVCAPIStartTimelineLiving;
    QString target = prepareLiveInfo.secondObjectId;
    QString token = getUserToken();
    switch (targetIndex()) {
    case 0:
        target = QStringLiteral("me");
        break;
    case 1:
        key = TVCAPIFacebook::TVCAPIStartGroupLiving;
        break;
    case 2: {
        key = TVCAPIFacebook::TVCAPIStartPageLiving;
        bool listed = false;
        for (const auto &page : pageList)
            listed = listed || page.id == target;
        if (listed)
            token = pageToken(target);
        break;
    }
    default:
        break;
    }
    const QPointer<TVCPlatformFacebook> self(this);
    graph()->startLiving(key, target, getPrivacyValue(), token,
                         [self, callback](TVCAPIFacebookType result, const QString &url, const QString &liveId,
                                          const QString &videoId, const QString &shareLink) {
                             if (!self || result != TVCAPIFacebookSuccess) {
                                 callback(result);
                                 return;
                             }
                             self->prepareLiveInfo.secureStreamUrl = url;
                             self->prepareLiveInfo.liveVideoId = liveId;
                             self->prepareLiveInfo.videoId = videoId;
                             self->prepareLiveInfo.shareLink = shareLink;
                             QString server;
                             QString streamKey;
                             splitStreamUrl(url, server, streamKey);
                             self->streamUrl = server.toStdString();
                             self->streamKey = streamKey.toStdString();
                             if (self->isTimeline())
                                 self->checkLivePrivacy(callback);
                             else
                                 self->updateItemInfo(callback);
                         });
}

void TVCPlatformFacebook::updateLive(const ResultCallback &callback)
{
    lastPrivacyValue = getPrivacyValue();
    const QPointer<TVCPlatformFacebook> self(this);
    graph()->updateFacebookLiving(prepareLiveInfo.liveVideoId, getPrivacyValue(),
                                  [self, callback](TVCAPIFacebookType result) {
                                      if (!self || result != TVCAPIFacebookSuccess)
                                          callback(result);
                                      else if (self->isTimeline())
                                          self->checkLivePrivacy(callback);
                                      else
                                          self->updateItemInfo(callback);
                                  });
}

void TVCPlatformFacebook::checkLivePrivacy(const ResultCallback &callback)
{
    const QPointer<TVCPlatformFacebook> self(this);
    graph()->getLiveVideoPrivacyRequest(prepareLiveInfo.videoId,
                                        [self, callback](TVCAPIFacebookType result, const QString &value) {
                                            if (!self || !self->isTimeline()) {
                                                callback(TVCAPIFacebookFailed);
                                                return;
                                            }
                                            if (result != TVCAPIFacebookSuccess) {
                                                callback(result);
                                                return;
                                            }
                                            self->prepareLiveInfo.secondObjectId = value;
                                            self->prepareLiveInfo.secondObjectName = self->getItemName(value, kPrivacyKind);
                                            self->applyPrivacyValue(value);
                                            self->updateItemInfo(callback);
                                        });
}

void TVCPlatformFacebook::applyPrivacyValue(const QString &value)
{
    if (TVCPlatformApi *api = TVCPlatformApi::instance())
        api->sendWebPermission(isPrivate(), getServiceIdText());
    if (value == lastPrivacyValue)
        return;
    tvc_toast_message(tvc_toast_info_type(3), text("facebook.living.privacy.inconsistent.permissions"), 5000);
    lastPrivacyValue = value;
}

QString TVCPlatformFacebook::cardIconValue(const QString &path) const
{
    return path.isEmpty() ? kRemoveKey : path;
}

void TVCPlatformFacebook::updateItemInfo(const ResultCallback &callback)
{
    const QString objectId = isTimeline() ? QStringLiteral("me") : prepareLiveInfo.secondObjectId;
    const QString target = prepareLiveInfo.firstObjectName;
    const QPointer<TVCPlatformFacebook> self(this);
    graph()->getFacebookItemUserInfo(objectId, [self, target, callback](TVCAPIFacebookType result, const QString &name,
                                                                         const QString &path) {
        if (self)
            self->applyItemInfo(result, name, path, target);
        callback(result);
    });
}

void TVCPlatformFacebook::applyItemInfo(TVCAPIFacebookType result, const QString &name, const QString &iconPath,
                                        const QString &target)
{
    QVariantMap map;
    const bool timeline = target == targetNames.value(0);
    if (result == TVCAPIFacebookSuccess) {
        map.insert(channel_data::g_nickName, name);
        map.insert(channel_data::g_displayLine1, name);
        map.insert(channel_data::g_userIconCachePath, cardIconValue(iconPath));
        if (timeline) {
            userName = name;
            userIconPath = iconPath;
        }
    }
    const QString line2 = timeline ? prepareLiveInfo.secondObjectName
                                   : (prepareLiveInfo.gameId.isEmpty() ? QString() : prepareLiveInfo.gameName);
    map.insert(channel_data::g_catogry, line2);
    map.insert(channel_data::g_displayLine2, line2);
    mergeChannelInfo(map, true);
}

void TVCPlatformFacebook::mergeChannelInfo(const QVariantMap &map, bool notify)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    QVariantMap record = store->getChannelInfo(getChannelUUID());
    if (record.isEmpty())
        return;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().toString() == kRemoveKey)
            record.remove(it.key());
        else
            record.insert(it.key(), it.value());
    }
    store->setChannelInfos(record, notify, false);
}

void TVCPlatformFacebook::resetToTimeline()
{
    prepareLiveInfo.firstObjectName = targetNames.value(0);
    prepareLiveInfo.secondObjectId = kPrivacyEveryone;
    prepareLiveInfo.secondObjectName = privacyItems.value(0).name;
    mergeChannelInfo({{channel_data::g_nickName, userName},
                      {channel_data::g_displayLine1, userName},
                      {channel_data::g_userIconCachePath, cardIconValue(userIconPath)},
                      {channel_data::g_catogry, prepareLiveInfo.secondObjectName},
                      {channel_data::g_displayLine2, prepareLiveInfo.secondObjectName}},
                     true);
}

// ---- the go-live steps

void TVCPlatformFacebook::onPrepareLive(bool value)
{
    if (!value) {
        TVCPlatformBase::onPrepareLive(false);
        return;
    }
    TVC_INFO(kModule, "%s %s show liveinfo value(%s)", kPrepare, "TVCPlatformFacebook::onPrepareLive", "true");
    const bool accepted =
        showLiveInfoFacebook(getChannelUUID(), syncChannelInfo(), TVCMainWindow::Get()) == 1;
    TVC_INFO(kModule, "%s %s liveinfo closed value(%s)", kPrepare, "TVCPlatformFacebook::onPrepareLive",
             accepted ? "true" : "false");
    TVCPlatformBase::onPrepareLive(accepted);
}

void TVCPlatformFacebook::onAlLiveStarted(bool value)
{
    if (!value || !isActive)
        return;
    if (!statisticsTimer) {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &TVCPlatformFacebook::requestStatistics);
        statisticsTimer = timer;
        timer->start(statisticsIntervalMs);
    }
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    QVariantMap record = store->getChannelInfo(getChannelUUID());
    if (record.isEmpty())
        return;
    record.insert(channel_data::g_shareUrl, prepareLiveInfo.shareLink);
    store->setChannelInfos(record, true, false);
}

void TVCPlatformFacebook::stopStatistics()
{
    if (statisticsTimer) {
        statisticsTimer->stop();
        statisticsTimer->deleteLater();
    }
    statisticsTimer = nullptr;
}

void TVCPlatformFacebook::requestStatistics()
{
    const QPointer<TVCPlatformFacebook> self(this);
    graph()->getLiveVideoStatisticRequest(prepareLiveInfo.liveVideoId,
                                          [self](TVCAPIFacebookType result, const QString &status, const QString &views,
                                                 const QString &comments, const QString &reactions) {
                                              if (self)
                                                  self->onStatisticsReply(result, status, views, comments, reactions);
                                          });
}

void TVCPlatformFacebook::updateStatistics(const QString &views, const QString &comments, const QString &reactions)
{
    mergeChannelInfo({{channel_data::g_likes, reactions}, {channel_data::g_viewers, views}, {channel_data::g_comments, comments}},
                     false);
}

void TVCPlatformFacebook::onStatisticsReply(TVCAPIFacebookType result, const QString &status, const QString &views,
                                            const QString &comments, const QString &reactions)
{
    if (result == TVCAPIFacebookSuccess)
        updateStatistics(views, comments, reactions);
    const bool ended = status == QLatin1String("LIVE_STOPPED") || status == QLatin1String("VOD")
                       || status == QLatin1String("PROCESSING");
    if (!ended && result != TVCAPIFacebookTokenExpired && result != TVCAPIFacebookInvalidRequest)
        return;
    stopStatistics();
    if (result == TVCAPIFacebookTokenExpired) {
        tvc_toast_message(tvc_toast_info_type(3), text("facebook.living.login.token.expired"), 5000);
        emit TVCChannelDataAPI::getInstance()->channelExpired(getChannelUUID(), false);
        return;
    }
    handleRemoteLiveEnd();
}

void TVCPlatformFacebook::handleRemoteLiveEnd()
{
    const QString message =
        text("LiveInfo.live.error.stoped.byRemote").replace(QLatin1String("%1"), getChannelName());
    TVCPlatformApi *api = TVCPlatformApi::instance();
    if (!api)
        return;
    if (api->getActivePlatforms().size() == 1) {
        // The broadcast stops first, so nothing goes on while the alert waits for the user.
        const QString seq = TVCPlatformTalvo::instance()->getVideoSeq();
        TVC_LOG_FLOW_VIDEO_SEQ_ABORT(TVC_LOG_INFO, kModule, "LiveStatus",
                                     seq.isEmpty() ? nullptr : seq.toUtf8().constData(),
                                     "live abort because live platform stop",
                                     "FinishedBy facebook stop streaming because reason: %s", message.toUtf8().constData());
        api->sendLiveResultLog(false, QStringLiteral("live abort because facebook stop streaming"), 9016);
        api->stopStreamingWithReason(QStringLiteral("end live because facebook web server end living"), 3);
        TVCAlertView::warning(TVCMainWindow::Get(), text("Alert.Title"), message, QDialogButtonBox::Ok,
                              QDialogButtonBox::Ok);
        return;
    }
    tvc_toast_message(tvc_toast_info_type(1), message, 5000);
    TVCChannelDataAPI::getInstance()->setChannelStatus(getChannelUUID(), ChannelData::Error);
}

void TVCPlatformFacebook::onLiveEnded()
{
    stopStatistics();
    const QPointer<TVCPlatformFacebook> self(this);
    graph()->stopFacebookLiving(prepareLiveInfo.liveVideoId, [self](TVCAPIFacebookType) {
        if (self)
            self->TVCPlatformBase::onLiveEnded();
    });
}

void TVCPlatformFacebook::resetLiveInfo()
{
    groupList.clear();
    pageList.clear();
    gameList.clear();
    prepareLiveInfo = defaultLiveInfo();
}

void TVCPlatformFacebook::resetAfterLive()
{
    resetLiveInfo();
    mergeChannelInfo({{channel_data::g_nickName, userName},
                      {channel_data::g_displayLine1, userName},
                      {channel_data::g_userIconCachePath, cardIconValue(userIconPath)},
                      {channel_data::g_catogry, prepareLiveInfo.secondObjectName},
                      {channel_data::g_displayLine2, prepareLiveInfo.secondObjectName},
                      {channel_data::g_shareUrl, QString()},
                      {channel_data::g_likes, QStringLiteral("0")},
                      {channel_data::g_viewers, QStringLiteral("0")},
                      {channel_data::g_comments, QStringLiteral("0")}},
                     false);
}

// ---- the channel refresh

void TVCPlatformFacebook::setFacebookChannelInfo(const QVariantMap &record)
{
    facebookChannelInfo = record;
    resetLiveInfo();
}

void TVCPlatformFacebook::setFacebookChannelValue(const QString &key, const QVariant &value)
{
    facebookChannelInfo.insert(key, value);
}

void TVCPlatformFacebook::applyRefreshFailure(TVCAPIFacebookType result)
{
    if (result == TVCAPIFacebookTokenExpired) {
        setFacebookChannelValue(channel_data::g_channelStatus, int(ChannelData::Expired));
        return;
    }
    setFacebookChannelValue(channel_data::g_channelStatus, int(ChannelData::Error));
    setFacebookChannelValue(channel_data::g_errorType, result == TVCAPIFacebookNetworkError ? 2 : 5);
}

void TVCPlatformFacebook::supersedeRefresh()
{
    if (!pendingRefresh)
        return;
    const RefreshCallback pending = std::move(pendingRefresh);
    pendingRefresh = nullptr;
    pending(TVCAPIFacebookFailed, true);
}

void TVCPlatformFacebook::refreshChannel(const RefreshCallback &callback)
{
    // The exchange of a later refresh aborts this one's request, which then never answers.
    supersedeRefresh();
    pendingRefresh = callback;
    const int generation = ++refreshGeneration;
    const QPointer<TVCPlatformFacebook> self(this);
    // The requests are bound to the dialog while one is open: its end drops their answers, so it
    // ends this refresh too.
    if (QObject *receiver = requestReceiver.data())
        connect(receiver, &QObject::destroyed, this, [self, generation]() {
            if (self && generation == self->refreshGeneration)
                self->supersedeRefresh();
        });
    const auto finish = [self, generation](TVCAPIFacebookType result) {
        if (!self || generation != self->refreshGeneration || !self->pendingRefresh)
            return;
        const RefreshCallback pending = std::move(self->pendingRefresh);
        self->pendingRefresh = nullptr;
        pending(result, false);
    };
    graph()->getLongLiveUserAccessToken([self, finish](TVCAPIFacebookType result, const QString &token) {
        if (!self)
            return;
        if (result != TVCAPIFacebookSuccess) {
            self->applyRefreshFailure(result);
            finish(result);
            return;
        }
        self->setFacebookChannelValue(channel_data::g_accessToken, token);
        graph()->getUserInfo(
            [self, finish](TVCAPIFacebookType user, const QString &name, const QString &path, const QString &id) {
                if (!self)
                    return;
                if (user == TVCAPIFacebookSuccess)
                    self->applyUserInfo(id, name, path);
                else
                    self->applyRefreshFailure(user);
                finish(user);
            });
    });
}

void TVCPlatformFacebook::applyUserInfo(const QString &id, const QString &name, const QString &iconPath)
{
    userId = id;
    userName = name;
    setFacebookChannelValue(channel_data::g_nickName, name);
    setFacebookChannelValue(channel_data::g_displayLine1, name);
    setFacebookChannelValue(channel_data::g_channelStatus, int(ChannelData::Valid));
    if (!iconPath.isEmpty()) {
        setFacebookChannelValue(channel_data::g_userIconCachePath, iconPath);
        userIconPath = iconPath;
    }
    const QString everyone = text("facebook.privacy.type.all");
    setFacebookChannelValue(channel_data::g_catogry, everyone);
    setFacebookChannelValue(channel_data::g_displayLine2, everyone);
    setFacebookChannelValue(channel_data::g_shareUrl, QString());
    for (const QString &key : {channel_data::g_likes, channel_data::g_viewers, channel_data::g_comments})
        setFacebookChannelValue(key, QStringLiteral("0"));
}

// ---- parameter blocks

QString TVCPlatformFacebook::getVodUrl() const
{
    return TVCChannelDataAPI::getInstance()->getChannelInfo(getChannelUUID()).value(channel_data::g_shareUrl).toString();
}

QJsonObject TVCPlatformFacebook::getWebChatParams()
{
    return {{QStringLiteral("name"), QStringLiteral("FACEBOOK")},
            {QStringLiteral("isPrivate"), isPrivate()},
            {QStringLiteral("userId"), userId}};
}

QJsonObject TVCPlatformFacebook::getLiveStartParams()
{
    QJsonObject params;
    switch (targetIndex()) {
    case 0: {
        const QString privacy = prepareLiveInfo.secondObjectId;
        if (privacy == kPrivacyEveryone)
            params.insert(QStringLiteral("privacyStatus"), QStringLiteral("PUBLIC"));
        else if (privacy == kPrivacyAllFriends)
            params.insert(QStringLiteral("privacyStatus"), QStringLiteral("FRIEND"));
        else if (privacy == kPrivacySelf)
            params.insert(QStringLiteral("privacyStatus"), QStringLiteral("PRIVATE"));
        params.insert(QStringLiteral("target"), QStringLiteral("TIMELINE"));
        params.insert(QStringLiteral("accessToken"), getChannelToken());
        break;
    }
    case 1:
        params.insert(QStringLiteral("target"), QStringLiteral("GROUP"));
        params.insert(QStringLiteral("accessToken"), getChannelToken());
        break;
    case 2:
        params.insert(QStringLiteral("target"), QStringLiteral("PAGE"));
        params.insert(QStringLiteral("accessToken"), pageToken(prepareLiveInfo.secondObjectId));
        break;
    default:
        break;
    }
    params.insert(QStringLiteral("isPrivate"), isTimeline() && prepareLiveInfo.secondObjectId == kPrivacySelf);
    params.insert(QStringLiteral("broadcastId"), prepareLiveInfo.liveVideoId);
    params.insert(QStringLiteral("simulcastChannel"),
                  TVCChannelDataAPI::getInstance()->getChanelInfoRef(getChannelUUID()).value(channel_data::g_nickName).toString());
    return params;
}
