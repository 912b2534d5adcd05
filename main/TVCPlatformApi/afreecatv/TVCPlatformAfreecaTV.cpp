#include "TVCPlatformAfreecaTV.h"
#include "live-objects.h"

#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCLiveInfoAfreecaTV.h"
#include "TVCMainWindow.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKinds.h"
#include "channel-data.h"
#include "frontkit-masking.h"
#include "frontkit-platforms.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char *kModule = "PlatformService";

const TVCPlatformKindRegistrar g_afreecaTvKind(TVCPlatformKind{
    7, QStringLiteral("afreecaTV"), [] { return static_cast<TVCPlatformBase *>(new TVCPlatformAfreecaTV); },
    [](const QString &uuid, const QVariantMap &record, QWidget *parent) {
        return showLiveInfoAfreecaTV(uuid, record, parent);
    }});

QString text(const char *key)
{
    return QCoreApplication::translate("TVCPlatformAfreecaTV", key);
}

int liveStatus()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    return api ? api->getLiveStatus() : TVCPlatformApi::Normal;
}

void logFailure(const char *operation, int status, QNetworkReply::NetworkError error)
{
    TVC_ERROR(kModule, "TVCPlatformAfreecaTV::%s failed: statusCode = %d, networkError = %d", operation, status,
              int(error));
}

} // namespace

TVCPlatformAfreecaTV *TVCPlatformApi::getPlatformAfreecaTV()
{
    return qobject_cast<TVCPlatformAfreecaTV *>(getPlatformByType(7, true));
}

TVCPlatformAfreecaTV::TVCPlatformAfreecaTV()
{
    if (TVCPlatformApi *api = TVCPlatformApi::instance()) {
        connect(api, &TVCPlatformApi::channelRemoved, this, [this](const QVariantMap &info) {
            if (info.value(channel_data::g_channelName).toString() == QLatin1String("afreecaTV")
                && info.value(channel_data::g_data_type, 3).toInt() == 1)
                clearLiveInfo(true);
        });
    }
}

TVCPlatformAfreecaTV::~TVCPlatformAfreecaTV()
{
    tvc_object_mark_dying(this);
}

QString TVCPlatformAfreecaTV::userId() const
{
    return TVCChannelDataAPI::getInstance()->getChannelInfo(getChannelUUID()).value(channel_data::g_subChannelId).toString();
}

QString TVCPlatformAfreecaTV::buildShareUrl(const QString &userId, bool living)
{
    const QString pattern = living ? g_tvcAfreecaTVShareUrl_living() : g_tvcAfreecaTVShareUrl_beforeLive();
    return pattern.contains(QLatin1String("%1")) ? pattern.arg(userId) : pattern;
}

int TVCPlatformAfreecaTV::getApiResult(int httpStatusCode, QNetworkReply::NetworkError networkError)
{
    const int error = int(networkError);
    if (error == 0)
        return 0;
    if (error >= 1 && error <= 99)
        return 1;
    if (httpStatusCode == 401 || httpStatusCode == 515)
        return 3;
    return 2;
}

void TVCPlatformAfreecaTV::showAlert(const QString &message)
{
    TVCAlertView::warning(getAlertParent(), text("Alert.Title"), message, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

void TVCPlatformAfreecaTV::showApiRefreshError(int kind)
{
    if (kind == 1)
        showAlert(text("login.check.note.network"));
    else if (kind == 3)
        showExpiredAlert(getAlertParent());
    else
        showAlert(text("Live.Check.LiveInfo.Refresh.Failed"));
}

void TVCPlatformAfreecaTV::showApiUpdateError(int kind)
{
    if (kind == 3)
        showExpiredAlert(getAlertParent());
    else
        showAlert(text("LiveInfo.live.error.update.failed"));
}

void TVCPlatformAfreecaTV::showExpiredAlert(QWidget *parent)
{
    const QString uuid = getChannelUUID();
    const QString name = TVCChannelDataAPI::getInstance()->getChannelInfo(uuid).value(channel_data::g_channelName).toString();
    QString message = text("Live.Check.LiveInfo.Refresh.Expired");
    if (message.contains(QLatin1String("%1")))
        message = message.arg(name);
    const auto answer =
        TVCAlertView::warning(parent, text("Alert.Title"), message, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    if (answer != QDialogButtonBox::Ok)
        return;
    emit closeDialogByExpired();
    emit TVCChannelDataAPI::getInstance()->channelExpired(uuid, false);
}

void TVCPlatformAfreecaTV::clearLiveInfo(bool clear)
{
    if (clear)
        liveInfoData = AfreecaTVSettingsData();
}

bool TVCPlatformAfreecaTV::isLoginRedirect(const QByteArray &body)
{
    const QString host = g_tvcAfreecaTVLoginHost();
    if (host.isEmpty())
        return false;
    const QString prefix = QStringLiteral("<script>location.href='") + host + QStringLiteral("/afreeca/login.php");
    return QString::fromUtf8(body).startsWith(prefix);
}

void TVCPlatformAfreecaTV::requestDashborad(const BoolCallback &callback, QObject *receiver)
{
    TVCAPIAfreecaTV::requestDashboradData(
        receiver,
        [this, callback, receiver](const QByteArray &body) {
            TVC_INFO(kModule, "%s", "TVCPlatformAfreecaTV::requestDashborad succeed");
            if (body.isEmpty()) {
                showApiRefreshError(2);
                callback(false);
                return;
            }
            const AfreecaTVSettingsData fresh = AfreecaTVSettingsData::parse(QString::fromUtf8(body));
            if (fresh.title.isEmpty()) {
                TVC_ERROR(kModule, "%s", "TVCPlatformAfreecaTV::requestDashborad failed, not a settings page");
                showApiRefreshError(isLoginRedirect(body) ? 3 : 2);
                callback(false);
                return;
            }
            liveInfoData = fresh;
            requestCategories(callback, receiver);
        },
        [this, callback](int status, const QByteArray &, QNetworkReply::NetworkError error) {
            logFailure("requestDashborad", status, error);
            showApiRefreshError(getApiResult(status, error));
            callback(false);
        });
}

void TVCPlatformAfreecaTV::requestCategories(const BoolCallback &callback, QObject *receiver)
{
    if (!categoryList.isEmpty()) {
        liveInfoData.categoryPath = getCategoryPath(liveInfoData.category);
        callback(true);
        return;
    }
    TVCAPIAfreecaTV::requestCategoryList(
        receiver,
        [this, callback](const QByteArray &body) {
            if (body.isEmpty()) {
                showApiRefreshError(2);
                callback(false);
                return;
            }
            TVC_INFO(kModule, "%s", "TVCPlatformAfreecaTV::requestCategories succeed");
            parseCategoryScript(QString::fromUtf8(body));
            liveInfoData.categoryPath = getCategoryPath(liveInfoData.category);
            callback(true);
        },
        [this, callback](int status, const QByteArray &, QNetworkReply::NetworkError error) {
            logFailure("requestCategories", status, error);
            showApiRefreshError(getApiResult(status, error));
            callback(false);
        });
}

void TVCPlatformAfreecaTV::saveSettings(const BoolCallback &callback, const QString &title)
{
    TVC_INFO(kModule, "%s", "TVCPlatformAfreecaTV::saveSettings");
    if (liveStatus() == TVCPlatformApi::PrepareLive)
        m_IsChatDisabled = false;
    if (title == liveInfoData.title) {
        callback(true);
        return;
    }
    updateLiveinfo(
        [this, callback, title](bool ok) {
            if (ok)
                liveInfoData.title = title;
            callback(ok);
        },
        this, title);
}

void TVCPlatformAfreecaTV::updateLiveinfo(const BoolCallback &callback, QObject *receiver, const QString &title)
{
    TVCAPIAfreecaTV::updateLiveInfo(
        receiver, title,
        [this, callback](const QByteArray &body) {
            TVC_INFO(kModule, "%s", "TVCPlatformAfreecaTV::updateLiveinfo succeed");
            const QJsonDocument document = QJsonDocument::fromJson(body);
            if (!document.isObject()) {
                showApiUpdateError(2);
                callback(false);
                return;
            }
            const QJsonObject channel = document.object().value(QStringLiteral("channel")).toObject();
            if (channel.value(QStringLiteral("result")).toInt() == -1) {
                const bool expired = channel.value(QStringLiteral("remsg")).toString() == QLatin1String("You must log in.(406)");
                TVC_ERROR(kModule, "TVCPlatformAfreecaTV::updateLiveinfo failed, result -1 (%s)", expired ? "expired" : "refused");
                showApiUpdateError(expired ? 3 : 2);
                callback(false);
                return;
            }
            callback(true);
        },
        [this, callback](int status, const QByteArray &, QNetworkReply::NetworkError error) {
            logFailure("updateLiveinfo", status, error);
            showApiUpdateError(getApiResult(status, error));
            callback(false);
        });
}

void TVCPlatformAfreecaTV::onPrepareLive(bool value)
{
    if (value) {
        TVC_INFO(kModule, "%s", "TVCPlatformAfreecaTV::onPrepareLiveshow liveinfo");
        const QVariantMap record = syncChannelInfo();
        value = showLiveInfoAfreecaTV(getChannelUUID(), record, TVCMainWindow::Get()) == 1;
        TVC_INFO(kModule, "TVCPlatformAfreecaTV::onPrepareLiveliveinfo closed with:%d", int(value));
        streamKey = liveInfoData.streamKey.toStdString();
        streamUrl = liveInfoData.serverUrl.toStdString();
        title = liveInfoData.title.toStdString();
    }
    TVCPlatformBase::onPrepareLive(value);
}

void TVCPlatformAfreecaTV::onAlLiveStarted(bool value)
{
    if (value && isActive)
        TVCChannelDataAPI::getInstance()->setValueOfChannel(getChannelUUID(), channel_data::g_shareUrl,
                                                            buildShareUrl(userId(), true));
}

void TVCPlatformAfreecaTV::onLiveEnded()
{
    TVCChannelDataAPI::getInstance()->setValueOfChannel(getChannelUUID(), channel_data::g_shareUrl,
                                                        buildShareUrl(userId(), false));
    TVCPlatformBase::onLiveEnded();
}

QString TVCPlatformAfreecaTV::getShareUrl()
{
    return buildShareUrl(userId(), liveStatus() == TVCPlatformApi::Living);
}

QString TVCPlatformAfreecaTV::getShareUrlEnc()
{
    return buildShareUrl(tvc_masking_person_info(userId()), liveStatus() == TVCPlatformApi::Living);
}

QString TVCPlatformAfreecaTV::getVodUrl() const
{
    return TVCChannelDataAPI::getInstance()->getChannelInfo(getChannelUUID()).value(channel_data::g_shareUrl).toString();
}

bool TVCPlatformAfreecaTV::getIsChatDisabled()
{
    const bool disabled = m_IsChatDisabled || liveInfoData.accessOn;
    TVC_INFO(kModule, "%s m_IsChatDisabled:%s b_containFrmAccess:%s", "TVCPlatformAfreecaTV::getIsChatDisabled",
             m_IsChatDisabled ? "true" : "false", liveInfoData.accessOn ? "true" : "false");
    return disabled;
}

QJsonObject TVCPlatformAfreecaTV::getWebChatParams()
{
    return {{QStringLiteral("name"), QStringLiteral("AFREECATV")},
            {QStringLiteral("userId"), userId()},
            {QStringLiteral("isPrivate"), getIsChatDisabled()}};
}

QJsonObject TVCPlatformAfreecaTV::getChatWriteParams()
{
    return {{QStringLiteral("cookie"), getChannelCookie()}};
}

QJsonObject TVCPlatformAfreecaTV::getLiveStartParams()
{
    const QVariantMap record = TVCChannelDataAPI::getInstance()->getChannelInfo(getChannelUUID());
    return {{QStringLiteral("cookie"), getChannelCookie()},
            {QStringLiteral("channelId"), record.value(channel_data::g_subChannelId).toString()},
            {QStringLiteral("simulcastChannel"), record.value(channel_data::g_nickName).toString()}};
}
