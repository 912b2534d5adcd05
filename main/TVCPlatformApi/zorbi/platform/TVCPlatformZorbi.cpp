// The video-service platform: its registration, the selection the dialog edits, the go-live
// chain (save, upload, start, board post), the statistics poll, the end, the alerts and the chat
// page's parameters.
#include "TVCPlatformZorbi.h"

#include "ChannelCommonFunctions.h"
#include "ChannelPlatformHandlers.h"
#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCLiveInfoZorbi.h"
#include "TVCMainWindow.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKinds.h"
#include "TVCPlatformRequests.h"
#include "TVCScheduleComboBox.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-masking.h"
#include "frontkit-platforms.h"
#include "frontkit.h"
#include "live-objects.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QUuid>

namespace {

const char *kModule = "PlatformService";
const char *kPrepare = "prepare status: ";

const TVCPlatformKindRegistrar g_zorbiKind(TVCPlatformKind{
    4, QStringLiteral("ZORBI"), [] { return static_cast<TVCPlatformBase *>(new TVCPlatformZorbi); },
    [](const QString &uuid, const QVariantMap &record, QWidget *parent) {
        return showLiveInfoZorbi(uuid, record, parent);
    }});

// The channel store's refresh of a video-service channel, and the live the API's requests read.
const bool g_registered = [] {
    TVCZorbiDataHandler::setRefresh(refreshThroughPlatform<TVCPlatformZorbi>(
        [](TVCPlatformZorbi *zorbi, const QString &, const QVariantMap &record,
           const ChannelDataBaseHandler::UpdateCallback &callback, bool refreshAll) {
            zorbi->refreshChannel(record, callback, refreshAll);
        }));
    TVCAPIZorbi::setActivePlatformSource([]() -> std::optional<TVCZorbiPlatformState> {
        TVCPlatformApi *api = TVCPlatformApi::instance();
        TVCPlatformZorbi *active = api ? api->getPlatformZorbiActive() : nullptr;
        if (!active)
            return std::nullopt;
        return active->state();
    });
    return true;
}();

TVCPlatformApi *api()
{
    return TVCPlatformApi::instance();
}

int liveStatus()
{
    return api() ? api()->getLiveStatus() : TVCPlatformApi::Normal;
}

bool toTalvo()
{
    return api() && api()->isToTalvo;
}

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

QString text(const char *key)
{
    return QCoreApplication::translate("TVCPlatformZorbi", key);
}

// Images count as the same when they share their data, as copies of one image do.
bool sameImage(const QPixmap &a, const QPixmap &b)
{
    return a.cacheKey() == b.cacheKey();
}

} // namespace

int TVCPlatformZorbi::statisticsIntervalMs = 5000;

TVCPlatformZorbi *TVCPlatformApi::getPlatformZorbiActive()
{
    for (TVCPlatformBase *platform : getActivePlatforms())
        if (platform->getServiceType() == 4)
            if (auto *zorbi = qobject_cast<TVCPlatformZorbi *>(platform))
                return zorbi;
    return nullptr;
}

TVCPlatformZorbi::TVCPlatformZorbi()
{
    statisticsTimer = new QTimer(this);
    connect(statisticsTimer, &QTimer::timeout, this, &TVCPlatformZorbi::requestStatisticsInfo);
    if (TVCPlatformApi *coordinator = api()) {
        connect(coordinator, &TVCPlatformApi::channelRemoved, this, [this](const QVariantMap &info) {
            if (info.value(channel_data::g_channelUUID).toString() == getChannelUUID())
                tvc_schedule_image_cache().clear();
        });
        connect(coordinator, &TVCPlatformApi::liveEndPageShowComplected, this, [this](bool isRecordEnd) {
            if (!isRecordEnd && !isRehearsal && isActive)
                resetSelection(true, true);
        });
    }
}

TVCPlatformZorbi::~TVCPlatformZorbi()
{
    tvc_object_mark_dying(this);
}

TVCZorbiPlatformState TVCPlatformZorbi::state() const
{
    return {getChannelUUID(), selectedProfile, liveData, isRehearsal};
}

QVariantMap TVCPlatformZorbi::storedRecord() const
{
    const QVariantMap stored = store()->getChannelInfo(getChannelUUID());
    return stored.isEmpty() ? getInitData() : stored;
}

QString TVCPlatformZorbi::storedChannelName() const
{
    return storedRecord().value(channel_data::g_channelName).toString();
}

// ---- the adapter

void TVCPlatformZorbi::onActive()
{
    isActive = true;
    activateCallback(true);
    const QString uuid = getChannelUUID();
    const QPointer<TVCPlatformZorbi> guard(this);
    // Never inside the activation itself: the notice may run a modal dialog.
    QMetaObject::invokeMethod(
        this,
        [guard, uuid]() {
            if (guard)
                guard->requestNoticeSchedules(uuid);
        },
        Qt::QueuedConnection);
}

void TVCPlatformZorbi::onPrepareLive(bool value)
{
    if (!value) {
        TVCPlatformBase::onPrepareLive(false);
        return;
    }
    TVC_INFO(kModule, "%s %s show liveinfo value(%s)", kPrepare, "TVCPlatformZorbi::onPrepareLive", "true");
    const QVariantMap record = syncChannelInfo();
    const bool accepted = showLiveInfoZorbi(getChannelUUID(), record, TVCMainWindow::Get()) == 1;
    TVC_INFO(kModule, "%s %s liveinfo closed value(%s)", kPrepare, "TVCPlatformZorbi::onPrepareLive",
             accepted ? "true" : "false");
    if (accepted) {
        QVariantMap record = storedRecord();
        if (isRehearsal) {
            record.remove(channel_data::g_viewers);
            record.remove(channel_data::g_likes);
        } else if (TVCAPIZorbi::isZorbiFanship()) {
            record.remove(channel_data::g_viewers);
            record.insert(channel_data::g_likes, QStringLiteral("0"));
        } else {
            record.insert(channel_data::g_viewers, QStringLiteral("0"));
            record.insert(channel_data::g_likes, QStringLiteral("0"));
        }
        store()->setChannelInfos(record, true);
        if (isRehearsal)
            emit store()->rehearsalBegin();
    }
    TVCPlatformBase::onPrepareLive(accepted);
}

void TVCPlatformZorbi::onAlLiveStarted(bool ok)
{
    isStoppedByRemote = false;
    if (!ok || toTalvo() || !isActive)
        return;
    if (!liveData.isNewLive)
        isScheduled = true;
    if (!isRehearsal && !statisticsTimer->isActive())
        statisticsTimer->start(tvc_platform_timer_ms(statisticsIntervalMs));
}

void TVCPlatformZorbi::onLiveEnded()
{
    statisticsTimer->stop();
    if (!toTalvo() && isActive) {
        requestStopLive(nullptr);
        const QString uuid = getChannelUUID();
        store()->setValueOfChannel(uuid, channel_data::g_shareUrl, QString());
        store()->setValueOfChannel(uuid, channel_data::g_shareUrlTemp, QString());
    }
    TVCPlatformBase::onLiveEnded();
}

QString TVCPlatformZorbi::getShareUrl()
{
    return TVCNetUrlValues::CHANNEL_ZORBI_SHARE_ACT().replace(QStringLiteral("%1"), liveData.liveVideoSeq);
}

QString TVCPlatformZorbi::getVodUrl() const
{
    return const_cast<TVCPlatformZorbi *>(this)->getShareUrl();
}

QString TVCPlatformZorbi::getShareUrlEnc()
{
    return TVCNetUrlValues::CHANNEL_ZORBI_SHARE_ACT().replace(QStringLiteral("%1"),
                                                             tvc_masking_person_info(liveData.liveVideoSeq));
}

QJsonObject TVCPlatformZorbi::getWebChatParams()
{
    static const QString kTicket = QStringLiteral("globalz");
    static const QString kTemplate = QStringLiteral("default");
    static const QString kPool = QStringLiteral("vrun4");
    const ZorbiRegionData &region = ZorbiRegionData::instance();
    const QVariantMap record = storedRecord();
    const QString token = getChannelToken();
    QJsonObject params{{QStringLiteral("name"), QStringLiteral("ZORBI")},
                       {QStringLiteral("objectId"), liveData.liveVideoSeq},
                       {QStringLiteral("gcc"), region.gcc},
                       {QStringLiteral("lang"), region.lang},
                       {QStringLiteral("ticket"), kTicket},
                       {QStringLiteral("templateId"), kTemplate},
                       {QStringLiteral("objectUrl"), g_tvcZorbiObjectUrl()},
                       {QStringLiteral("pool"), kPool},
                       {QStringLiteral("userName"), liveData.author.nickname},
                       {QStringLiteral("userProfileImage"),
                        record.value(channel_data::g_profileThumbnailUrl).toString()},
                       // The chat page expects the negation of the membership test.
                       {QStringLiteral("isZorbiFanship"), !TVCAPIZorbi::isZorbiFanship()},
                       {QStringLiteral("version"), QJsonValue(1)},
                       {QStringLiteral("GLOBAL_URI"), tvc_get_varno_connection().gatewayUrl},
                       {QStringLiteral("HMAC_SALT"), TVCNetUrlValues::TVC_ZORBI_HMAC_KEY_ACT()},
                       {QStringLiteral("consumerKey"), TVCNetUrlValues::CHANNEL_ZORBI_CHAT_CONSUMER_KEY_ACT()},
                       {QStringLiteral("isRehearsal"), isRehearsal},
                       {QStringLiteral("profileId"), liveData.author.memberId}};
    const QString snsMark = QStringLiteral(";snsCd=");
    if (token.contains(snsMark))
        params.insert(QStringLiteral("snsCode"), token.split(snsMark).value(1));
    const QString session = token.split(QStringLiteral(";snsToken=")).first();
    const QString sessionMark = QStringLiteral("NEO_SES=");
    if (session.contains(sessionMark))
        params.insert(QStringLiteral("Authorization"),
                      QStringLiteral("Bearer %1").arg(session.split(sessionMark).value(1)).remove(QLatin1Char('"')));
    return params;
}

// ---- the selection

ZorbiLiveData &TVCPlatformZorbi::getSelectData()
{
    if (isScheduleSelected)
        for (ZorbiLiveData &schedule : scheduleList)
            if (schedule.videoSeq == selectedScheduleId)
                return schedule;
    return tempNormalData;
}

void TVCPlatformZorbi::setSelectDataPixmap(const QPixmap &image)
{
    getSelectData().thumbnailImage = image;
}

QString TVCPlatformZorbi::getDefaultTitle(const QString &nickname)
{
    if (nickname.isEmpty())
        return {};
    return text("LiveInfo.live.title.suffix").replace(QStringLiteral("%1"), nickname);
}

bool TVCPlatformZorbi::isDataChanged(const QString &title, const QPixmap &image, ZorbiLiveData *out)
{
    const ZorbiLiveData current = getSelectData();
    const ZorbiLiveData &compared = current.isNewLive ? normalData : current;
    const bool imageChanged = !sameImage(image, compared.thumbnailImage);
    bool changed = title != compared.title;
    if (!changed && current.isNewLive)
        changed = imageChanged;
    if (!changed)
        changed = selectedBoard.boardId != compared.board.boardId;
    if (!changed)
        changed = selectedProfile.memberId != compared.author.memberId;
    if (out) {
        *out = current;
        out->title = title;
        if (imageChanged) {
            out->thumbnailImage = image;
            out->thumb.clear();
        }
        out->board = selectedBoard;
        out->author = selectedProfile;
    }
    return changed;
}

void TVCPlatformZorbi::reloadSelection()
{
    const QVariantMap record = storedRecord();
    const ZorbiProfile stored = TVCZorbiDataHandler::readProfileFromRecord(record);
    ZorbiLiveData copy = liveData;
    copy.author = stored;
    if (copy.isNewLive && !copy.channelCode.isEmpty()) {
        normalData = copy;
    } else {
        normalData = ZorbiLiveData();
        normalData.author = stored;
        normalData.title = getDefaultTitle(stored.nickname);
        normalData.channelCode = record.value(channel_data::g_subChannelId).toString();
    }
    if (!copy.isNewLive
        && std::none_of(scheduleList.cbegin(), scheduleList.cend(),
                        [&copy](const ZorbiLiveData &item) { return item.videoSeq == copy.videoSeq; }))
        scheduleList.append(copy);
    tempNormalData = normalData;
    selectedScheduleId = copy.videoSeq;
    isScheduleSelected = !copy.isNewLive;
    selectedBoard = copy.board;
    selectedProfile = copy.author;
}

void TVCPlatformZorbi::resetSelection(bool reset, bool loadProfile)
{
    if (!reset)
        return;
    isRehearsal = false;
    isStoppedByRemote = false;
    selectedScheduleId.clear();
    isScheduleSelected = false;
    liveData = ZorbiLiveData();
    normalData = ZorbiLiveData();
    tempNormalData = ZorbiLiveData();
    if (loadProfile)
        liveData.author = TVCZorbiDataHandler::readProfileFromRecord(storedRecord());
    setLiveData(ZorbiLiveData(liveData), loadProfile);
}

void TVCPlatformZorbi::setLiveData(const ZorbiLiveData &given, bool keepProfile)
{
    ZorbiLiveData record = given;
    for (const ZorbiProfile &profile : profileList)
        if (profile.memberId == record.author.memberId) {
            record.author = profile;
            break;
        }
    isScheduleSelected = !record.isNewLive;
    liveData = record;
    selectedScheduleId = record.videoSeq;
    if (!record.isNewLive)
        for (ZorbiLiveData &schedule : scheduleList)
            if (schedule.videoSeq == record.videoSeq)
                schedule = record;
    setTitle(record.title.toStdString());
    QVariantMap stored = storedRecord();
    if (stored.isEmpty())
        return;
    TVCZorbiDataHandler::applyProfileToRecord(stored, record.author);
    if (!record.author.nickname.isEmpty())
        stored.insert(channel_data::g_zorbiProfileData, record.author.profileToVariantMap());
    else if (!keepProfile)
        stored.insert(channel_data::g_zorbiProfileData, QVariant());
    store()->setChannelInfos(stored, true);
}

void TVCPlatformZorbi::selectScheduleById(const QString &videoSeq)
{
    const QList<ZorbiLiveData> schedules = scheduleList;
    for (const ZorbiLiveData &schedule : schedules)
        if (schedule.videoSeq == videoSeq)
            setLiveData(ZorbiLiveData(schedule), true);
}

void TVCPlatformZorbi::removeExpiredSchedules(const QStringList &ids)
{
    const QString selected = getSelectData().videoSeq;
    for (const QString &id : ids) {
        if (id == selected || id == liveData.videoSeq)
            continue;
        for (int i = 0; i < scheduleList.size(); ++i)
            if (scheduleList[i].videoSeq == id) {
                scheduleList.removeAt(i);
                break;
            }
    }
}

// ---- the go-live chain

void TVCPlatformZorbi::saveSettings(const ZorbiLiveData &record, const Completion &completion)
{
    TVC_INFO(kModule, "%s", "TVCPlatformZorbi::saveSettings");
    if (record.isNewLive) {
        if (record.thumbnailImage.isNull()
            || (sameImage(record.thumbnailImage, getSelectData().thumbnailImage) && !record.thumb.isEmpty())) {
            dealSaveSettingSucceed(record, record.thumb, completion, true);
            return;
        }
        const QPointer<TVCPlatformZorbi> guard(this);
        requestUploadImage(record.thumbnailImage, [guard, record, completion](bool ok, const QString &url) {
            if (!guard)
                return;
            if (ok)
                guard->dealSaveSettingSucceed(record, url, completion, true);
            else if (completion)
                completion(false);
        });
        return;
    }
    if (liveStatus() != TVCPlatformApi::Living) {
        const QPointer<TVCPlatformZorbi> guard(this);
        requestScheduleList(
            [guard, record, completion](bool ok) {
                if (!guard)
                    return;
                if (ok)
                    guard->dealSaveSettingSucceed(record, record.thumb, completion, true);
                else if (completion)
                    completion(false);
            },
            this, true, record.videoSeq);
        return;
    }
    dealSaveSettingSucceed(record, record.thumb, completion, true);
}

void TVCPlatformZorbi::requestUploadImage(const QPixmap &image,
                                          const std::function<void(bool ok, const QString &url)> &callback)
{
    const QString path = QStringLiteral("%1/%2.png").arg(ChannelData::getTmpCacheDir(), QUuid::createUuid().toString());
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            image.save(&file, "PNG");
    }
    TVC_INFO(kModule, "%s", "TVCPlatformZorbi::requestUploadImage start");
    const QPointer<TVCPlatformZorbi> guard(this);
    TVCAPIZorbi::uploadImage(this, path, [guard, path, callback](TVCPlatformApiResult result, const QString &url) {
        if (QFile::exists(path))
            QFile::remove(path);
        if (!guard)
            return;
        if (result != TVCPlatformApiResult::Success)
            guard->showErrorAlert(result);
        if (callback)
            callback(result == TVCPlatformApiResult::Success, url);
    });
}

void TVCPlatformZorbi::requestStartLive(const Completion &completion)
{
    const QPointer<TVCPlatformZorbi> guard(this);
    TVCAPIZorbi::zorbiRequestStartLive(
        getChannelUUID(), this,
        [guard, completion](int status, const QByteArray &body, QNetworkReply::NetworkError error) {
            if (guard)
                guard->dealStartLiveCallback(body, status, error, completion);
        });
}

void TVCPlatformZorbi::requestPostLive(const Completion &completion)
{
    const QPointer<TVCPlatformZorbi> guard(this);
    TVCAPIZorbi::zorbiRequestPostLive(
        getChannelUUID(), this,
        [guard, completion](int status, const QByteArray &body, QNetworkReply::NetworkError error) {
            if (!guard)
                return;
            // Any 2xx posted the live: ending it on a 200 would end the live its post announced.
            if (error == QNetworkReply::NoError && status >= 200 && status < 300) {
                if (completion)
                    completion(true);
                return;
            }
            TVC_ERROR(kModule, "TVCPlatformZorbi::requestPostLive failed, code:%d", status);
            const TVCPlatformApiResult kind = TVCAPIZorbi::getErrorKind(status, error, body, true);
            if (guard->isLiveCreated)
                guard->requestStopLive(nullptr);
            guard->showErrorAlert(kind);
            if (completion)
                completion(false);
        });
}

void TVCPlatformZorbi::applyStartResult(bool ok, const Completion &completion)
{
    const QString share = ok ? getShareUrl() : QString();
    const QString uuid = getChannelUUID();
    store()->setValueOfChannel(uuid, channel_data::g_shareUrl, share);
    store()->setValueOfChannel(uuid, channel_data::g_shareUrlTemp, share);
    QVariantMap record = storedRecord();
    if (TVCAPIZorbi::isZorbiFanship())
        record.remove(channel_data::g_viewers);
    else
        record.insert(channel_data::g_viewers, 0);
    store()->setChannelInfos(record, false);
    if (completion)
        completion(ok);
}

void TVCPlatformZorbi::requestStatisticsInfo()
{
    const QPointer<TVCPlatformZorbi> guard(this);
    TVCAPIZorbi::zorbiRequestVideoInfo(this, [guard](int, const QByteArray &body, QNetworkReply::NetworkError error) {
        if (guard)
            guard->dealStatisticsInfo(body, error);
    });
}

void TVCPlatformZorbi::requestStopLive(const std::function<void()> &completion)
{
    isLiveCreated = false;
    TVCAPIZorbi::zorbiRequestStopLive(
        state(), this,
        [completion](const QByteArray &) {
            if (completion)
                completion();
        },
        [completion](int, const QByteArray &, QNetworkReply::NetworkError) {
            TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::requestStopLive failed");
            if (completion)
                completion();
        });
}

// ---- errors

void TVCPlatformZorbi::showErrorAlert(TVCPlatformApiResult kind)
{
    showErrorAlert(static_cast<int>(kind));
}

void TVCPlatformZorbi::showErrorAlert(int kind)
{
    QWidget *parent = getAlertParent();
    if (kind == 3) {
        showTokenExpiredAlert(parent);
        return;
    }
    const char *key = "Live.Check.LiveInfo.Refresh.Failed";
    switch (kind) {
    case 1: key = "login.check.note.network"; break;
    case 4: key = "Live.Check.message.mutilive.failed.normal"; break;
    case 9: key = "Live.Check.LiveInfo.Broadcast.Error.Delete"; break;
    case 10: key = "Live.Check.LiveInfo.account.forbidden"; break;
    case 11: key = "Live.Check.LiveInfo.channel.no.permission"; break;
    case 12: key = "broadcast.invalid.schedule"; break;
    case 15: key = "LiveInfo.live.error.set_photo_error"; break;
    case 16: key = "LiveInfo.live.error.start.other"; break;
    case 20: key = "Live.Check.LiveInfo.channel.no.avaiable.channel.705"; break;
    case 24: key = "common.message.error"; break;
    default: break;
    }
    QString message = text(key);
    if (kind == 16)
        message.replace(QStringLiteral("%1"), storedChannelName());
    TVCAlertView::warning(parent, text("Alert.Title"), message, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    if (kind == 11 && liveStatus() != TVCPlatformApi::Living) {
        resetSelection(true, false);
        reloadSelection();
        emit profileIsInvalid();
    }
}

void TVCPlatformZorbi::showTokenExpiredAlert(QWidget *parent)
{
    const QPointer<TVCPlatformZorbi> guard(this);
    const QString uuid = getChannelUUID();
    emit toShowLoading(true);
    const QString message =
        text("Live.Check.LiveInfo.Refresh.Expired").replace(QStringLiteral("%1"), storedChannelName());
    const auto pressed =
        TVCAlertView::warning(parent, text("Alert.Title"), message, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    if (!guard)
        return;
    emit closeDialogByExpired();
    if (pressed == QDialogButtonBox::Ok)
        emit store()->channelExpired(uuid, false);
    emit toShowLoading(false);
}
