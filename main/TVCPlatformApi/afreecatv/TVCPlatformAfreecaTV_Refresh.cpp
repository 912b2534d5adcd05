// The channel store's refresh of an AfreecaTV record: user id, nickname and profile image,
// asked with the record's login cookie, and the status that tells the store what the channel is.
#include "TVCPlatformAfreecaTV.h"

#include "ChannelPlatformHandlers.h"
#include "TVCAPIZorbi.h"
#include "channel-data.h"
#include "frontkit-platforms.h"
#include "log-setup.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>

namespace {

const char *kModule = "PlatformService";

QVariantMap withStatus(QVariantMap record, int status)
{
    record.insert(channel_data::g_channelStatus, status);
    return record;
}

// The store's refresh runs through the platform object, on the main thread.
const bool g_refreshRegistered = [] {
    TVCAfreecaTVDataHandler::setRefresh([](TVCPlatformBase *platform, const QString &, const QVariantMap &record,
                                           const ChannelDataBaseHandler::UpdateCallback &callback, bool clear) {
        if (auto *afreeca = qobject_cast<TVCPlatformAfreecaTV *>(platform)) {
            afreeca->refreshChannel(record, callback, clear);
            return;
        }
        callback({withStatus(record, 0)});
    });
    return true;
}();

} // namespace

QString TVCPlatformAfreecaTV::normalizedImageUrl(const QString &image, const QString &replyScheme)
{
    QString url = image;
    if (!url.isEmpty() && !url.startsWith(QLatin1String("http")))
        url.prepend((replyScheme.isEmpty() ? QStringLiteral("https") : replyScheme) + QLatin1Char(':'));
    const int dummy = url.indexOf(QLatin1String("?dummy"));
    if (dummy >= 0)
        url.truncate(dummy);
    return url;
}

void TVCPlatformAfreecaTV::refreshChannel(const QVariantMap &record, const RecordsCallback &callback,
                                          bool clearLiveInformation)
{
    setInitData(record);
    clearLiveInfo(clearLiveInformation);
    const int generation = ++m_refreshGeneration;
    const QPointer<TVCPlatformAfreecaTV> self(this);
    // A refresh that a newer one superseded answers 0: its record may carry an older cookie.
    requestChannelInfo(record, [record, callback, self, generation](const QList<QVariantMap> &records) {
        if (!self || generation != self->m_refreshGeneration) {
            TVC_INFO(kModule, "%s", "TVCPlatformAfreecaTV::refreshChannel superseded");
            callback({withStatus(record, 0)});
            return;
        }
        callback(records);
    });
}

void TVCPlatformAfreecaTV::requestChannelInfo(const QVariantMap &record, const RecordsCallback &callback)
{
    TVCAPIAfreecaTV::requestUsersInfoAndChannel(
        this,
        [this, record, callback](const QByteArray &body) {
            TVC_INFO(kModule, "%s", "TVCPlatformAfreecaTV::requestChannelInfo succeed");
            dealRequestChannelInfoSucceed(record, body, callback);
        },
        [record, callback](int status, const QByteArray &, QNetworkReply::NetworkError error) {
            TVC_ERROR(kModule, "TVCPlatformAfreecaTV::requestChannelInfo failed: statusCode = %d, networkError = %d",
                      status, int(error));
            callback({withStatus(record, getApiResult(status, error) == 3 ? 5 : 0)});
        });
}

void TVCPlatformAfreecaTV::dealRequestChannelInfoSucceed(const QVariantMap &record, const QByteArray &body,
                                                         const RecordsCallback &callback)
{
    QVariantMap copy = record;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        TVC_ERROR(kModule, "%s", "TVCPlatformAfreecaTV::dealRequestChannelInfoSucceed failed, doc is not object");
        callback({withStatus(copy, 4)});
        return;
    }
    const QJsonObject object = document.object();
    const QString user = object.value(QStringLiteral("user_id")).toString();
    if (user.isEmpty()) {
        TVC_ERROR(kModule, "%s", "TVCPlatformAfreecaTV::dealRequestChannelInfoSucceed failed, userID.isEmpty");
        callback({withStatus(copy, 4)});
        return;
    }
    const QString nickname = object.value(QStringLiteral("nickname")).toString();
    const QString image = normalizedImageUrl(object.value(QStringLiteral("profile_image")).toString(),
                                             QUrl(g_tvcAfreecaTVChannelInfo()).scheme());
    copy.insert(channel_data::g_subChannelId, user);
    copy.insert(channel_data::g_userName, nickname);
    copy.insert(channel_data::g_nickName, nickname);
    copy.insert(channel_data::g_userProfileImg, image);
    copy.insert(channel_data::g_shareUrl, buildShareUrl(user, false));
    copy.insert(channel_data::g_channelStatus, 7);
    copy.insert(channel_data::g_viewers, QStringLiteral("0"));
    copy.insert(channel_data::g_totalViewers, QStringLiteral("0"));
    copy.insert(channel_data::g_viewersPix, channel_data::g_keltoTvViewersIcon);
    TVCAPIZorbi::downloadImageAsync(this, image, [this, copy, callback](bool ok, const QString &path) mutable {
        if (ok && !path.isEmpty())
            copy.insert(channel_data::g_userIconCachePath, path);
        requestUserNickName(copy, callback);
    });
}

void TVCPlatformAfreecaTV::requestUserNickName(const QVariantMap &record, const RecordsCallback &callback)
{
    TVCAPIAfreecaTV::requestUsersNickName(
        record.value(channel_data::g_subChannelId).toString(), this,
        [this, record, callback](const QByteArray &body) {
            QList<QVariantMap> records;
            dealUserNickNameSucceed(record, body, records);
            callback(records);
        },
        [record, callback](int status, const QByteArray &, QNetworkReply::NetworkError error) {
            TVC_ERROR(kModule, "TVCPlatformAfreecaTV::requestUserNickName failed: statusCode = %d, networkError = %d",
                      status, int(error));
            callback({withStatus(record, getApiResult(status, error) == 3 ? 5 : 0)});
        });
}

void TVCPlatformAfreecaTV::dealUserNickNameSucceed(const QVariantMap &record, const QByteArray &body,
                                                   QList<QVariantMap> &records)
{
    TVC_INFO(kModule, "%s", "TVCPlatformAfreecaTV::dealUserNickNameSucceedsucceed");
    QVariantMap copy = record;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        TVC_ERROR(kModule, "%s", "TVCPlatformAfreecaTV::dealUserNickNameSucceed failed, doc is not object");
        copy.insert(channel_data::g_channelStatus, 4);
    } else {
        const QString nick =
            document.object().value(QStringLiteral("data")).toObject().value(QStringLiteral("user_nick")).toString();
        if (!nick.isEmpty()) {
            copy.insert(channel_data::g_userName, nick);
            copy.insert(channel_data::g_nickName, nick);
            copy.insert(channel_data::g_channelStatus, 7);
        } else {
            TVC_ERROR(kModule, "%s", "TVCPlatformAfreecaTV::dealUserNickNameSucceed failed, userNickName isEmpty");
            copy.insert(channel_data::g_channelStatus, 4);
        }
    }
    records.append(copy);
}
