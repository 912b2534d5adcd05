// The TV account's data: the channel refresh (sign-in, channel list, emblems, user information),
// the comment options of an opened live, the thumbnail upload, and the live records.
#include "TVCPlatformKeltoTV.h"

#include "ChannelCommonFunctions.h"
#include "KeltoTVLog_p.h"
#include "TVCPlatformApi.h"
#include "channel-data.h"
#include "frontkit-channels.h"
#include "frontkit-platforms.h"
#include "libnetclient.h"
#include "live-objects.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonParseError>
#include <QPointer>

using namespace keltotv;

namespace {

QString jsonText(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

QString noName()
{
    return QStringLiteral("No Name");
}

QVariantMap withStatus(QVariantMap record, int status)
{
    record.insert(channel_data::g_channelStatus, status);
    return record;
}

} // namespace

// ---- the channel refresh

void TVCPlatformKeltoTV::getChannelList(const QString &platformName, const QVariantMap &record,
                                        const std::function<void(const QList<QVariantMap> &)> &callback,
                                        bool clearLiveInformation)
{
    KTV_INFO("Kelto TV get channel list, channel: %s", personal(getDisplayName()));
    if (TVCPlatformApi *api = TVCPlatformApi::instance()) {
        const QList<TVCPlatformKeltoTV *> all = api->getPlatformKeltoTVList();
        for (TVCPlatformKeltoTV *platform : all)
            platform->isAccountSource = false;
        if (clearLiveInformation)
            for (TVCPlatformKeltoTV *platform : all)
                platform->clearLiveInfo();
    }
    if (clearLiveInformation)
        clearLiveInfo();
    isAccountSource = true;

    const QPointer<TVCPlatformKeltoTV> self(this);
    const auto fetchChannels = [self, platformName, record, callback]() {
        if (!self)
            return;
        TVCPlatformKeltoTV *tv = self.data();
        tv->getJson(
            {QUrl(TVCNetUrlValues::CHANNEL_KELTOTV_GET_AUTH_ACT()), QString(), true}, "Kelto TV get channel list",
            [self, platformName, record, callback](const QJsonDocument &doc) {
                if (!self)
                    return;
                const QJsonArray meta = doc.object().value(QStringLiteral("meta")).toArray();
                if (meta.isEmpty()) {
                    callback({withStatus(record, 4)});
                    return;
                }
                self->onChannelsRead(platformName, record, meta, callback);
            },
            [record, callback](bool expired, int code) {
                callback({withStatus(record, expired ? 5 : code == 10003 ? 4 : 0)});
            },
            tv, 1, {}, false, false, true);
    };
    requestToken([self, record, callback, fetchChannels](bool ok, QNetworkReply::NetworkError error) {
        if (!self)
            return;
        if (!ok) {
            KTV_ERROR("Kelto TV get token failed, channel: %s, load lastest saved.", personal(self->getDisplayName()));
            self->token.load();
            if (self->token.accessToken.isEmpty()) {
                KTV_ERROR("Kelto TV lastest saved token is empty, channel: %s.", personal(self->getDisplayName()));
                const bool connection = int(error) >= 1 && int(error) <= 99;
                callback({withStatus(record, connection ? 0 : 5)});
                return;
            }
        }
        fetchChannels();
    });
}

void TVCPlatformKeltoTV::onChannelsRead(const QString &platformName, const QVariantMap &record,
                                        const QJsonArray &meta,
                                        const std::function<void(const QList<QVariantMap> &)> &callback)
{
    QList<QVariantMap> records;
    QStringList emblems;
    for (const QJsonValue &value : meta) {
        const QJsonObject channel = value.toObject();
        const QJsonValue id = channel.value(QStringLiteral("channelId"));
        records.append({{QStringLiteral("cookie"), record.value(QStringLiteral("cookie"))},
                        {QStringLiteral("access_token"), token.accessToken},
                        {channel_data::g_channelName, platformName},
                        {channel_data::g_channelStatus, 7},
                        {channel_data::g_subChannelId, id.isString() ? id.toString() : QString()},
                        {channel_data::g_nickName, jsonText(channel, "channelName")},
                        {channel_data::g_shareUrl, QString()},
                        {channel_data::g_viewers, QStringLiteral("0")},
                        {channel_data::g_viewersPix, channel_data::g_keltoTvViewersIcon}});
        emblems.append(jsonText(channel, "channelEmblem"));
    }
    const QPointer<TVCPlatformKeltoTV> self(this);
    downloadImages(emblems, this, [self, records, callback](const QList<QPair<bool, QString>> &files) {
        if (!self)
            return;
        QList<QVariantMap> list = records;
        for (int i = 0; i < list.size() && i < files.size(); ++i)
            if (files.at(i).first)
                list[i].insert(channel_data::g_userIconCachePath, files.at(i).second);
        self->getUserInfo([list, callback](bool) { callback(list); });
    });
}

void TVCPlatformKeltoTV::getUserInfo(const std::function<void(bool)> &callback)
{
    KTV_INFO("Kelto TV get user info, channel: %s", personal(getDisplayName()));
    const auto failed = [this, callback]() {
        nickName = noName();
        headImageUrl = TVCNetUrlValues::CHANNEL_KELTOTV_DEFAULT_HEAD_IMAGE_URL_ACT();
        if (callback)
            callback(false);
    };
    tvc::http::Request request;
    request.method(tvc::http::Method::Get)
        .hmacUrl(QUrl(TVCNetUrlValues::CHANNEL_KELTOTV_GET_USERINFO_ACT()), TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8())
        .rawHeader(QStringLiteral("Referer"), TVCNetUrlValues::CHANNEL_KELTOTV_SITE_ACT())
        .cookie(getChannelCookie())
        .jsonContentType()
        .onReceiverThread(this)
        .okResult([this, callback, failed](const tvc::http::Reply &reply) {
            QJsonParseError parse;
            const QJsonDocument doc = QJsonDocument::fromJson(reply.data(), &parse);
            post(tvc::ObjectGuard(), [this, doc, parse, callback, failed]() {
                if (!doc.isObject()) {
                    KTV_ERROR("Kelto TV get user info failed, channel: %s, reason: %s", personal(getDisplayName()),
                              parse.errorString().toUtf8().constData());
                    failed();
                    return;
                }
                KTV_INFO("Kelto TV get user info success, channel: %s", personal(getDisplayName()));
                const QString nick = jsonText(doc.object(), "nick_name");
                const QString image = jsonText(doc.object(), "image_url");
                nickName = nick.isEmpty() ? noName() : nick;
                headImageUrl = image.isEmpty() ? TVCNetUrlValues::CHANNEL_KELTOTV_DEFAULT_HEAD_IMAGE_URL_ACT() : image;
                if (callback)
                    callback(true);
            });
        })
        .failResult([this, failed](const tvc::http::Reply &reply) {
            const QJsonDocument doc = QJsonDocument::fromJson(reply.data());
            const int error = int(reply.error());
            const int status = reply.statusCode();
            post(tvc::ObjectGuard(), [this, doc, error, status, failed]() {
                if (doc.isNull()) {
                    KTV_ERROR("Kelto TV get user info failed, channel: %s, reason: unknown", personal(getDisplayName()));
                    failed();
                    return;
                }
                handleFailedReply("Kelto TV get user info", doc, [failed](bool, int) { failed(); }, nullptr, error,
                                  status, false, false, false, 1);
            });
        });
    tvc::http::request(request);
}

void TVCPlatformKeltoTV::getLiveCommentOptions(const ResultCallback &callback)
{
    KTV_INFO("Kelto TV get live comment options, channel: %s", personal(getDisplayName()));
    const QString url = tvc_fill_url_template(TVCNetUrlValues::CHANNEL_KELTOTV_COMMENT_OPTIONS_ACT(),
                                              {QString::number(getOpenedLiveId())});
    const QPointer<TVCPlatformKeltoTV> self(this);
    getJson(
        {QUrl(url), QString(), true}, "Kelto TV get live comment options",
        [self, callback](const QJsonDocument &doc) {
            if (!self)
                return;
            self->getOpenedLiveInfo().readCommentOptions(doc.object());
            if (callback)
                callback(true, 0);
        },
        [callback](bool expired, int code) {
            if (callback)
                callback(expired, code);
        },
        nullptr, 1, {}, true, true, true);
}

void TVCPlatformKeltoTV::uploadImage(const QString &path,
                                     const std::function<void(bool ok, const QString &imageUrl)> &callback)
{
    KTV_INFO("Kelto TV upload image, channel: %s", personal(getDisplayName()));
    const QString pattern = TVCNetUrlValues::CHANNEL_KELTOTV_UPLOAD_IMAGE_ACT();
    const auto deliver = [this, callback](bool ok, const QString &imageUrl) {
        post(tvc::ObjectGuard(), [callback, ok, imageUrl]() {
            if (callback)
                callback(ok, imageUrl);
        });
    };
    tvc::http::Request request;
    request.method(tvc::http::Method::Post)
        .hmacUrl(QUrl(tvc_fill_url_template(pattern, {getSubChannelId()})), TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8())
        .cookie(getChannelCookie())
        .form(QStringLiteral("imageFile"), path, true)
        .withLog(tvc_fill_url_template(pattern, {tvc_masking_person_info(getSubChannelId())}))
        .onReceiverThread(this)
        .okResult([this, deliver](const tvc::http::Reply &reply) {
            QJsonParseError parse;
            const QJsonDocument doc = QJsonDocument::fromJson(reply.data(), &parse);
            // A success answer that is not JSON is no upload.
            if (!doc.isObject()) {
                KTV_ERROR("Kelto TV upload image failed, channel: %s, reason: %s", personal(getDisplayName()),
                          parse.errorString().toUtf8().constData());
                deliver(false, QString());
                return;
            }
            const QString imageUrl = jsonText(doc.object(), "imageUrl");
            KTV_INFO("Kelto TV upload image success, channel: %s, image url: %s", personal(getDisplayName()),
                     personal(imageUrl));
            deliver(true, imageUrl);
        })
        .failResult([this, deliver](const tvc::http::Reply &reply) {
            KTV_ERROR("Kelto TV upload image failed, channel: %s, reason: %s", personal(getDisplayName()),
                      reply.errors().toUtf8().constData());
            deliver(false, QString());
        });
    tvc::http::request(request);
}

// ---- the live records

TVCPlatformKeltoTV::LiveInfo &TVCPlatformKeltoTV::getNewLiveInfo()
{
    if (newLiveInfo.title.isEmpty())
        setDefaultTitle();
    return newLiveInfo;
}

const TVCPlatformKeltoTV::LiveInfo *TVCPlatformKeltoTV::findLiveInfo(int oliveId) const
{
    for (const LiveInfo &live : liveInfos)
        if (live.oliveId == oliveId)
            return &live;
    return nullptr;
}

TVCPlatformKeltoTV::LiveInfo TVCPlatformKeltoTV::getSelectedLiveInfo()
{
    const LiveInfo *selected = findLiveInfo(selectedLiveId);
    return selected ? *selected : getNewLiveInfo();
}

TVCPlatformKeltoTV::LiveInfo &TVCPlatformKeltoTV::resetPrepareLiveInfo()
{
    prepareLiveInfo = std::make_unique<LiveInfo>(getSelectedLiveInfo());
    isScheduled = prepareLiveInfo->isScheduled;
    return *prepareLiveInfo;
}

TVCPlatformKeltoTV::LiveInfo &TVCPlatformKeltoTV::getPrepareLiveInfo()
{
    return prepareLiveInfo ? *prepareLiveInfo : resetPrepareLiveInfo();
}

TVCPlatformKeltoTV::OpenedLiveInfo &TVCPlatformKeltoTV::getOpenedLiveInfo()
{
    if (!openedLiveInfo)
        openedLiveInfo = std::make_unique<OpenedLiveInfo>();
    return *openedLiveInfo;
}

void TVCPlatformKeltoTV::OpenedLiveInfo::readCommentOptions(const QJsonObject &options)
{
    groupId = jsonText(options, "groupId");
    ticketId = jsonText(options, "ticketId");
    objectId = jsonText(options, "objectId");
    templateId = jsonText(options, "templateId");
    idNo = jsonText(options, "idNo");
    manager = options.value(QStringLiteral("manager")).toBool(false);
}

int TVCPlatformKeltoTV::getOpenedLiveId() const
{
    return openedLiveInfo ? openedLiveInfo->liveId : -1;
}

void TVCPlatformKeltoTV::clearLiveInfo()
{
    KTV_INFO("Kelto TV clear live info, channel: %s", personal(getDisplayName()));
    selectedLiveId = -1;
    prepareLiveInfo.reset();
}

void TVCPlatformKeltoTV::setDefaultTitle()
{
    newLiveInfo.title = QCoreApplication::translate("TVCPlatformKeltoTV", "LiveInfo.live.title.suffix")
                            .replace(QStringLiteral("%1"), getDisplayName());
}
