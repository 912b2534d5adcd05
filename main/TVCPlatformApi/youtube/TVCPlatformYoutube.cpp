#include "TVCPlatformYoutube.h"
#include "live-objects.h"

#include "TVCAPIYoutube.h"
#include "TVCAlertView.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "TVCLiveInfoYoutube.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKinds.h"
#include "TVCPlatformTalvo.h"
#include "TVCServerStreamHandler.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-masking.h"
#include "log-setup.h"
#include "link-opener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

namespace {

const char *kModule = "PlatformService";
const char *kPrepare = "prepare status: ";

const TVCPlatformKindRegistrar g_youtubeKind(TVCPlatformKind{
    2, QStringLiteral("YouTube"), [] { return static_cast<TVCPlatformBase *>(new TVCPlatformYoutube); },
    [](const QString &uuid, const QVariantMap &record, QWidget *parent) {
        return showLiveInfoYoutube(uuid, record, parent);
    }});

QString text(const char *key)
{
    return QCoreApplication::translate("TVCPlatformYoutube", key);
}

// The text with "%1" replaced, when it has one (a missing text is its key).
QString text(const char *key, const QString &arg)
{
    QString found = text(key);
    return found.contains(QLatin1String("%1")) ? found.replace(QLatin1String("%1"), arg) : found;
}

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

bool inCurrentBroadcast(const QString &uuid)
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    if (!api || uuid.isEmpty())
        return false;
    return std::find(api->liveChannelUuids.cbegin(), api->liveChannelUuids.cend(), uuid) != api->liveChannelUuids.cend();
}

} // namespace

TVCPlatformYoutube *TVCPlatformApi::getPlatformYoutube(bool build)
{
    return qobject_cast<TVCPlatformYoutube *>(getPlatformByType(2, build));
}

QString TVCPlatformApi::getYoutubeBroadcastId()
{
    TVCPlatformYoutube *youtube = getPlatformYoutube(false);
    return youtube ? youtube->getBroadcastId() : QString();
}

void TVCPlatformApi::showYoutubeAutoStartNotice()
{
    TVCPlatformYoutube::showAutoStartNotice();
}

void TVCPlatformApi::reInitYoutubeLiveInfo()
{
    // A selection in use by a broadcast stays: its end still completes that broadcast.
    TVCPlatformYoutube *youtube = getPlatformYoutube(false);
    if (youtube && getLiveStatus() == Normal)
        youtube->reInitLiveInfo();
}

TVCPlatformYoutube::TVCPlatformYoutube()
{
    qRegisterMetaType<TVCPlatformApiResult>("TVCPlatformApiResult");
    isTypeSingleton = true;
    privacyNames = QStringList{text("youtube.privacy.public"), text("youtube.privacy.unlisted"),
                               text("youtube.privacy.private")};
    privacyValues = QStringList{QStringLiteral("Public"), QStringLiteral("Unlisted"), QStringLiteral("Private")};
    statusTimer.setParent(this);
    statusTimer.setInterval(statusIntervalMs);
    connect(&statusTimer, &QTimer::timeout, this, &TVCPlatformYoutube::onStatusTick);
    if (TVCPlatformApi *api = TVCPlatformApi::instance()) {
        connect(api, &TVCPlatformApi::channelRemoved, this, &TVCPlatformYoutube::onChannelRemoved);
        connect(api, &TVCPlatformApi::liveEnded, this, &TVCPlatformYoutube::onCoordinatorLiveEnded, Qt::DirectConnection);
    }
}

TVCPlatformYoutube::~TVCPlatformYoutube()
{
    tvc_object_mark_dying(this);
}

int TVCPlatformYoutube::liveStatusNow() const
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    return api ? api->getLiveStatus() : TVCPlatformApi::Normal;
}

// ---- the selection

void TVCPlatformYoutube::initNewLiveTemplate()
{
    newLiveTemplate = TVCYoutubeBroadcastData();
    const QVariantMap record = store()->getChanelInfoRef(getChannelUUID());
    if (record.isEmpty())
        return;
    newLiveTemplate.description = QStringLiteral("This stream is created with #TalvoCast");
    newLiveTemplate.title = text("LiveInfo.live.title.suffix", record.value(channel_data::g_nickName).toString());
    newLiveTemplate.privacyStatus = privacyValues.first();
    newLiveTemplate.categoryId = QStringLiteral("22");
    newLiveTemplate.latency = record.value(channel_data::g_youtube_latency).toInt();
}

void TVCPlatformYoutube::setSelectData(TVCYoutubeBroadcastData data)
{
    const QString oldPrivacy = selectData.privacyStatus;
    if (data.id.isEmpty())
        data.thumbnailUrl.clear();
    selectedScheduleId = data.id;
    selectData = data;
    if (data.isNormalLive) {
        newLiveTemplate = data;
        newLiveEntry = data;
    } else {
        for (TVCYoutubeBroadcastData &entry : scheduleDatas)
            if (entry.id == data.id)
                entry = data;
    }
    const QString uuid = getChannelUUID();
    const int status = liveStatusNow();
    store()->setValueOfChannel(uuid, channel_data::g_shareUrlTemp, buildShareUrl(status == TVCPlatformApi::Living, false));
    if (data.isNormalLive)
        store()->changeChannelInfo(uuid, [&data](QVariantMap &record) {
            record.insert(channel_data::g_youtube_latency, data.latency);
        });
    for (const QString &value : qAsConst(privacyValues)) {
        if (value.compare(selectData.privacyStatus, Qt::CaseInsensitive) == 0) {
            store()->setValueOfChannel(uuid, channel_data::g_displayLine2, value);
            break;
        }
    }
    if (status <= TVCPlatformApi::PrepareLive)
        emit store()->channelModified(uuid);
    title = selectData.title.toStdString();
    streamKey = selectData.streamName.toStdString();
    streamUrl = selectData.ingestionAddress.toStdString();
    emit selectIDChanged();
    if (oldPrivacy.compare(QLatin1String("private"), Qt::CaseInsensitive) == 0
        && oldPrivacy.compare(selectData.privacyStatus, Qt::CaseInsensitive) != 0)
        emit privateChangedToOther();
}

void TVCPlatformYoutube::reInitLiveInfo()
{
    selectedScheduleId.clear();
    initNewLiveTemplate();
    setSelectData(newLiveTemplate);
    newLiveEntry = TVCYoutubeBroadcastData();
}

void TVCPlatformYoutube::syncSelectionForLiveInfo()
{
    if (selectData.isNormalLive && selectData.title.isEmpty())
        initNewLiveTemplate();
    selectedScheduleId = selectData.id;
    newLiveEntry = newLiveTemplate;
    if (!selectData.id.isEmpty() && thumbnailCache.contains(selectData.id)) {
        const QPixmap cached = thumbnailCache.value(selectData.id).first;
        selectData.thumbnail = cached;
        currentBroadcastData().thumbnail = cached;
    }
}

TVCYoutubeBroadcastData &TVCPlatformYoutube::currentBroadcastData()
{
    for (TVCYoutubeBroadcastData &entry : scheduleDatas)
        if (entry.id == selectedScheduleId)
            return entry;
    return newLiveEntry;
}

bool TVCPlatformYoutube::isModifiedWithNewData(int categoryIndex, int privacyIndex, bool kidsYes, bool kidsNo,
                                               TVCYoutubeBroadcastData *data)
{
    TVCYoutubeBroadcastData cur = currentBroadcastData();
    if (cur.isNormalLive)
        cur = newLiveTemplate;
    if (!data || privacyIndex < 0 || privacyIndex >= privacyValues.size() || categoryIndex < 0
        || categoryIndex >= categories.size())
        return false;
    const QString privacy = privacyValues.at(privacyIndex);
    const QString category = categories.at(categoryIndex).first;
    const bool kidsUnchanged = cur.isKidsSet ? kidsYes == cur.madeForKids : !kidsYes && !kidsNo;
    if (data->title == cur.title && data->description == cur.description
        && privacy.compare(cur.privacyStatus, Qt::CaseInsensitive) == 0 && category == cur.categoryId
        && data->latency == cur.latency && kidsUnchanged)
        return false;
    cur.title = data->title;
    cur.description = data->description;
    cur.categoryId = category;
    cur.privacyStatus = privacy;
    cur.latency = data->latency;
    cur.madeForKids = kidsYes;
    cur.isKidsSet = true;
    cur.thumbnail = data->thumbnail;
    *data = cur;
    return true;
}

// ---- what others read

bool TVCPlatformYoutube::isPrivateStatus() const
{
    const QVariantMap record = store()->getChannelInfo(getChannelUUID());
    QString privacy = record.value(channel_data::g_displayLine2).toString();
    if (privacy.isEmpty())
        privacy = record.value(channel_data::g_catogry).toString();
    return privacy == QLatin1String("Private");
}

QString TVCPlatformYoutube::buildShareUrl(bool forceBroadcastUrl, bool masked) const
{
    if (!selectData.isNormalLive || forceBroadcastUrl) {
        QString url = g_tvcYoutubeShareUrl();
        return url.replace(QLatin1String("%1"), masked ? tvc_masking_person_info(selectData.id) : selectData.id);
    }
    return store()->getChannelInfo(getChannelUUID()).value(channel_data::g_shareUrl).toString();
}

QString TVCPlatformYoutube::getShareUrl()
{
    return buildShareUrl(liveStatusNow() == TVCPlatformApi::Living, false);
}

QString TVCPlatformYoutube::getShareUrlEnc()
{
    return buildShareUrl(liveStatusNow() == TVCPlatformApi::Living, true);
}

QJsonObject TVCPlatformYoutube::getWebChatParams()
{
    return {{QStringLiteral("name"), TVCPlatformApi::serviceIdOf(2)},
            {QStringLiteral("isPrivate"), isPrivateStatus()},
            {QStringLiteral("isKids"), selectData.madeForKids}};
}

QJsonObject TVCPlatformYoutube::getLiveStartParams()
{
    QJsonObject params = TVCPlatformBase::getLiveStartParams();
    params.insert(QStringLiteral("refreshToken"), getChannelRefreshToken());
    params.insert(QStringLiteral("broadcastId"), selectData.id);
    params.insert(QStringLiteral("privacyStatus"), selectData.privacyStatus.toUpper());
    params.insert(QStringLiteral("scheduled"), !selectData.isNormalLive);
    params.insert(QStringLiteral("simulcastChannel"),
                  store()->getChannelInfo(getChannelUUID()).value(channel_data::g_nickName).toString());
    return params;
}

void TVCPlatformYoutube::refreshTokenBeforeRequest(int refreshType, const std::function<void()> &request,
                                                   QObject *receiver, const std::function<void(int, int)> &failed)
{
    TVCAPIYoutube::refreshYoutubeTokenBeforeRequest(
        refreshType, request, receiver, nullptr,
        [failed](int statusCode, const QByteArray &, QNetworkReply::NetworkError error) {
            if (failed)
                failed(statusCode, int(error));
        });
}

// ---- the go-live steps

void TVCPlatformYoutube::onPrepareLive(bool value)
{
    bool accepted = false;
    if (value) {
        TVC_INFO(kModule, "%s %s show liveinfo value(%s)", kPrepare, "TVCPlatformYoutube::onPrepareLive", "true");
        const QVariantMap record = syncChannelInfo();
        accepted = showLiveInfoYoutube(getChannelUUID(), record, TVCMainWindow::Get()) == 1;
        TVC_INFO(kModule, "%s %s close liveinfo value(%s)", kPrepare, "TVCPlatformYoutube::onPrepareLive",
                 accepted ? "true" : "false");
    }
    TVCPlatformBase::onPrepareLive(accepted);
}

void TVCPlatformYoutube::onAllPrepareLive(bool value)
{
    if (value)
        return;
    if (selectData.isNormalLive && !selectData.id.isEmpty()) {
        newLiveTemplate.id.clear();
        newLiveTemplate.boundStreamId.clear();
        newLiveTemplate.streamName.clear();
        newLiveTemplate.ingestionAddress.clear();
        setSelectData(newLiveTemplate);
    }
    if (needEndBroadcast)
        endBroadcast();
}

void TVCPlatformYoutube::onAlLiveStarted(bool value)
{
    if (!value || !isActive)
        return;
    isScheduled = !selectData.isNormalLive;
    const QString uuid = getChannelUUID();
    store()->setValueOfChannel(uuid, channel_data::g_shareUrlTemp, buildShareUrl(true, false));
    emit store()->channelModified(uuid);

    const QString resolution = TVCServerStreamHandler::instance()->getOutputResolution();
    TVC_INFO(kModule, "youtube start with resolutionKey:%s latency:%d", resolution.toUtf8().constData(),
             selectData.latency);
    const QStringList sides = resolution.split(QLatin1Char('x'));
    if (sides.size() >= 2 && selectData.latency == 2 && std::min(sides.at(0).toInt(), sides.at(1).toInt()) > 1080)
        showToast("LiveInfo.latency.ultra.low.start.1080.toast", QString());

    TVCPlatformApi *api = TVCPlatformApi::instance();
    if (api && api->isToTalvo) {
        TVC_INFO(kModule, "%s %s requestRefrshAccessToken", kPrepare, "TVCPlatformYoutube::onAlLiveStarted");
        TVCPlatformTalvo::instance()->refreshYoutubeToken(this, nullptr, true);
    } else if (!statusTimer.isActive()) {
        statusTimer.start(statusIntervalMs);
    }
}

void TVCPlatformYoutube::onLiveEnded()
{
    liveEnding = true;
    emit receiveLiveStop();
    needEndBroadcast = false;
    if (statusTimer.isActive())
        statusTimer.stop();
    endBroadcast();
    TVCPlatformBase::onLiveEnded();
}

void TVCPlatformYoutube::endBroadcast()
{
    needEndBroadcast = false;
    TVCAPIYoutube::requestStopLive(this, nullptr);
}

void TVCPlatformYoutube::onCoordinatorLiveEnded(bool, bool apiStarted)
{
    liveEnding = false;
    if (apiStarted && inCurrentBroadcast(getChannelUUID())) {
        TVC_INFO(kModule, "%s", "Youtube get liveEnded signals to reinit liveinfo data");
        reInitLiveInfo();
    }
}

void TVCPlatformYoutube::onChannelRemoved(const QVariantMap &record)
{
    if (record.value(channel_data::g_channelName).toString() != QLatin1String("YouTube")
        || record.value(channel_data::g_data_type, 3).toInt() != 1)
        return;
    reInitLiveInfo();
    del_pannel_cookies(QStringLiteral("YouTube"));
}

void TVCPlatformYoutube::refreshTokenSucceed()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    if (!api || api->getLiveStatus() != TVCPlatformApi::Living || api->isToTalvo || !inCurrentBroadcast(getChannelUUID()))
        return;
    TVCPlatformTalvo::instance()->refreshYoutubeToken(this, nullptr, false);
}

void TVCPlatformYoutube::showToast(const char *key, const QString &arg)
{
    // The line tells what the frame shows (and lets tests see it without one).
    TVC_INFO(kModule, "youtube toast: %s", key);
    tvc_toast_message(TVC_TOAST_WARNING, arg.isNull() ? text(key) : text(key, arg), 5000);
}

// ---- the notice about YouTube's auto-start

TVCYoutubeAutoStartNotice TVCPlatformYoutube::buildAutoStartNotice()
{
    TVCYoutubeAutoStartNotice notice;
    const QString youtube = QStringLiteral("YouTube");
    notice.pressKeyText = text("LiveInfo.live.Check.AutoStart.pressKey", youtube);
    TVCPlatformApi *api = TVCPlatformApi::instance();
    TVCPlatformYoutube *channel = nullptr;
    for (TVCPlatformBase *platform : api ? api->getActivePlatforms() : QList<TVCPlatformBase *>()) {
        if (platform->getChannelName() != youtube)
            continue;
        if (platform->getServiceType() == 0) {
            notice.hasYoutubeRtmp = true;
        } else if (platform->getServiceType() == 2) {
            notice.hasYoutubeChannel = true;
            channel = qobject_cast<TVCPlatformYoutube *>(platform);
        }
    }
    if (!notice.hasYoutubeChannel || !channel) {
        if (notice.hasYoutubeRtmp)
            notice.message = text("LiveInfo.live.Check.AutoStart.Rrmp", youtube);
        return notice;
    }
    if (channel->selectData.enableAutoStart) {
        if (notice.hasYoutubeRtmp)
            notice.message = text("LiveInfo.live.Check.AutoStart.Rrmp", youtube);
        return notice;
    }
    notice.studioUrl = g_tvcYoutubeStudioManagerUrl().replace(QLatin1String("%1"), channel->selectData.id);
    notice.message = notice.hasYoutubeRtmp ? text("LiveInfo.live.Check.AutoStart.Both.ChannelAndRtmp", youtube)
                                           : text("LiveInfo.live.Check.AutoStart.Channel", youtube);
    return notice;
}

void TVCPlatformYoutube::showAutoStartNotice()
{
    TVCYoutubeAutoStartNotice notice = buildAutoStartNotice();
    if (notice.message.isEmpty())
        return;
    TVCPlatformApi *api = TVCPlatformApi::instance();
    if (api && api->liveChannelUuids.size() > 1) {
        const int at = notice.message.indexOf(notice.pressKeyText);
        if (notice.studioUrl.isEmpty())
            notice.pressKeyText.clear();
        else if (at >= 0)
            notice.message.replace(at, notice.pressKeyText.size(), notice.studioUrl);
        TVC_INFO(kModule, "%s", "youtube toast: auto start notice");
        tvc_toast_message(TVC_TOAST_WARNING, notice.message, notice.studioUrl, notice.pressKeyText, 5000);
        return;
    }
    TVCAlertView::ButtonTexts buttons{{QDialogButtonBox::Ok, text("OK")}};
    if (!notice.studioUrl.isEmpty())
        buttons.insert(QDialogButtonBox::Open, text("Live.Check.youtube.gotoPage"));
    const auto answer = TVCAlertView::warning(nullptr, text("Alert.Title"), notice.message, buttons);
    if (answer == QDialogButtonBox::Open)
        tvc_open_web_link(notice.studioUrl, kModule);
}

int showLiveInfoYoutube(const QString &uuid, const QVariantMap &record, QWidget *parent)
{
    return runLiveInfoDialog<TVCLiveInfoYoutube, TVCPlatformYoutube>(uuid, record, parent);
}
