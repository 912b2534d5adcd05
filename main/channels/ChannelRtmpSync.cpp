#include "ChannelRtmpSync.h"

#include "ChannelCommonFunctions.h"
#include "ChannelDataBaseHandler.h"
#include "ChannelStatusHandling.h"
#include "TVCChannelDataAPI.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-masking.h"
#include "frontkit.h"
#include "libnetclient.h"
#include "log-setup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QThreadPool>

using namespace channel_data;

namespace ChannelData {

namespace {

const char kModule[] = "Channels";

void flowLine(tvc_log_level_t level, const QString &flow, const QString &text)
{
    tvc_log_flow_args(false, level, kModule, flow.toUtf8().constData(), __FILE__, __LINE__, "%s",
                      text.toUtf8().constData());
}

void infoLine(const QString &text)
{
    tvc_info_args(false, kModule, __FILE__, __LINE__, "Channels :%s ", text.toUtf8().constData());
}

// The maker API's headers, or an empty map without a session.
QMap<QString, QVariant> getTalvoRequestHeaders()
{
    QMap<QString, QVariant> headers;
    headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json;charset=UTF-8"));
    tvc_http_request_head(headers, true);
    return headers;
}

// The endpoint template with "%1" the API host and "%2" the record's rtmpSeq; empty when the
// setting is not configured.
QString endpoint(const QString &pattern, const QString &seq = QString())
{
    if (pattern.isEmpty())
        return {};
    QString url = pattern;
    url.replace(QLatin1String("%1"), tvc_get_varno_connection().gatewayUrl);
    url.replace(QLatin1String("%2"), seq);
    return url;
}

using FailFn = std::function<void(int status, int network, const QByteArray &body)>;

// Sends one signed request of the maker API with the session cookie; an endpoint that is not
// configured fails at once as a server error.
void sendTalvoRequest(tvc::http::Method method, const QString &url, const QMap<QString, QVariant> &headers,
                      const QJsonObject *body, const std::function<void(const tvc::http::Reply &)> &ok,
                      const FailFn &fail)
{
    if (url.isEmpty()) {
        tvc_error(false, kModule, __FILE__, __LINE__, 0, "Channels :custom RTMP service is not configured ");
        fail(0, QNetworkReply::ProtocolUnknownError, QByteArray());
        return;
    }
    tvc::http::Request request = tvc::http::requestFor(TVCChannelDataAPI::getInstance());
    request.method(method)
        .hmacUrl(QUrl(url), TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8())
        .rawHeaders(headers)
        .cookie(QStringLiteral("NEO_SES"), tvc_get_talvo_token())
        .timeout(TALVO_NET_REQUEST_TIMEOUT)
        .okResult(ok)
        .failResult([fail](const tvc::http::Reply &reply) {
            fail(reply.statusCode(), reply.error(), reply.data());
        });
    if (body)
        request.jsonContentType().body(*body);
    tvc::http::request(request);
}

QString rtmpSeqOf(const QString &uuid)
{
    return TVCChannelDataAPI::getInstance()->getValueOfChannel<QString>(uuid, g_rtmpSeq, QString());
}

void mergeIntoStored(const QString &uuid, const QByteArray &body)
{
    const QVariantMap values = QJsonDocument::fromJson(body).object().toVariantMap();
    TVCChannelDataAPI::getInstance()->changeChannelInfo(uuid, [&values](QVariantMap &record) {
        mergeChannelInfo(record, values);
    });
}

// A record without "data_type" counts as a custom RTMP one, both when matching and when removing.
bool isRtmpRecord(const QVariantMap &record)
{
    return record.value(g_data_type, 3).toInt() == 3;
}

} // namespace

QJsonObject createRtmpJson(const QString &uuid)
{
    const QVariantMap record = TVCChannelDataAPI::getInstance()->getChannelInfo(uuid);
    if (record.isEmpty())
        return {};
    QString service = record.value(g_channelName).toString();
    service.remove(QStringLiteral("RTMP"));
    service.remove(QLatin1Char(' '));
    QJsonObject json;
    json.insert(QStringLiteral("streamName"), record.value(g_nickName).toString());
    json.insert(QStringLiteral("rtmpUrl"), record.value(g_channelRtmpUrl).toString());
    json.insert(QStringLiteral("streamKey"), record.value(g_streamKey).toString());
    json.insert(QStringLiteral("username"), record.value(g_rtmpUserID).toString());
    json.insert(QStringLiteral("publishService"), service.toUpper());
    json.insert(QStringLiteral("description"), record.value(g_otherInfo).toString());
    json.insert(QStringLiteral("resolution"), QStringLiteral("720"));
    json.insert(QStringLiteral("bitrate"), QStringLiteral("2000"));
    json.insert(QStringLiteral("framerate"), QStringLiteral("30"));
    json.insert(QStringLiteral("interval"), 2);
    return json;
}

bool addRTMP(const QString &uuid)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    flowLine(TVC_LOG_INFO, g_addChannelStep, QStringLiteral("add rtmp begin"));
    emit store->addingHold(true);
    const auto release = qScopeGuard([store] { emit store->addingHold(false); });
    if (!store->isChannelInfoExists(uuid))
        return true;
    store->beginBusy();
    const QMap<QString, QVariant> headers = getTalvoRequestHeaders();
    if (headers.isEmpty()) {
        store->endBusy();
        flowLine(TVC_LOG_ERROR, g_addChannelStep, QStringLiteral("add rtmp failed"));
        return false;
    }
    const QJsonObject body = createRtmpJson(uuid);
    sendTalvoRequest(
        tvc::http::Method::Post, endpoint(TVCNetUrlValues::TVC_RTMP_ADD_ACT()), headers, &body,
        [uuid](const tvc::http::Reply &reply) {
            const QByteArray data = reply.data();
            TVCChannelDataAPI::getInstance()->endBusy();
            mergeIntoStored(uuid, data);
            const QString seq = QJsonDocument::fromJson(data).object().value(g_rtmpSeq).toVariant().toString();
            flowLine(TVC_LOG_INFO, g_addChannelStep, QStringLiteral("add rtmp success:") + seq);
            finishChannelUpdate(uuid);
        },
        [uuid](int status, int network, const QByteArray &data) {
            TVCChannelDataAPI *s = TVCChannelDataAPI::getInstance();
            s->endBusy();
            s->removeChannelInfo(uuid, false, false);
            flowLine(TVC_LOG_ERROR, g_addChannelStep, QStringLiteral("add rtmp failed"));
            handleRtmpRequestError(status, network, data, true);
            finishChannelUpdate(uuid);
        });
    return true;
}

bool updateRTMP(const QString &uuid)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    flowLine(TVC_LOG_INFO, g_updateChannelStep, QStringLiteral("Update RTMP Begin "));
    emit store->holdOnChannelArea(true);
    const auto release = qScopeGuard([store] { emit store->holdOnChannelArea(false); });
    if (!store->isChannelInfoExists(uuid))
        return true;
    store->beginBusy();
    const QMap<QString, QVariant> headers = getTalvoRequestHeaders();
    if (headers.isEmpty()) {
        store->endBusy();
        store->recoverChannelInfo(uuid);
        flowLine(TVC_LOG_ERROR, g_updateChannelStep, QStringLiteral("Update RTMP failed for Talvo Header is empty "));
        return false;
    }
    const QJsonObject body = createRtmpJson(uuid);
    sendTalvoRequest(
        tvc::http::Method::Put, endpoint(TVCNetUrlValues::TVC_RTMP_MODIFY_ACT(), rtmpSeqOf(uuid)), headers, &body,
        [uuid](const tvc::http::Reply &reply) {
            const QByteArray data = reply.data();
            TVCChannelDataAPI *s = TVCChannelDataAPI::getInstance();
            s->endBusy();
            mergeIntoStored(uuid, data);
            s->removeBackup(uuid);
            flowLine(TVC_LOG_INFO, g_updateChannelStep, QStringLiteral("Update RTMP success "));
            finishChannelUpdate(uuid);
        },
        [uuid](int status, int network, const QByteArray &data) {
            TVCChannelDataAPI *s = TVCChannelDataAPI::getInstance();
            s->endBusy();
            s->recoverChannelInfo(uuid);
            flowLine(TVC_LOG_ERROR, g_updateChannelStep, QStringLiteral("Update RTMP failed "));
            handleRtmpRequestError(status, network, data, true);
            finishChannelUpdate(uuid);
        });
    return true;
}

bool removeRTMP(const QString &uuid)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    flowLine(TVC_LOG_INFO, g_removeChannelStep, QStringLiteral("Remove RMP channel Begin"));
    if (!store->isChannelInfoExists(uuid))
        return true;
    store->beginBusy();
    const QMap<QString, QVariant> headers = getTalvoRequestHeaders();
    if (headers.isEmpty()) {
        store->endBusy();
        flowLine(TVC_LOG_ERROR, g_removeChannelStep,
                 QStringLiteral("Remove RMP channel Error for Talvo header is empty"));
        return false;
    }
    sendTalvoRequest(
        tvc::http::Method::Delete, endpoint(TVCNetUrlValues::TVC_RTMP_DELETE_ACT(), rtmpSeqOf(uuid)), headers,
        nullptr,
        [uuid](const tvc::http::Reply &) {
            TVCChannelDataAPI *s = TVCChannelDataAPI::getInstance();
            s->endBusy();
            flowLine(TVC_LOG_INFO, g_removeChannelStep, QStringLiteral("Remove RMP channel end ,success"));
            s->removeChannelInfo(uuid, true, false);
            finishChannelUpdate(uuid);
        },
        [uuid](int status, int network, const QByteArray &data) {
            TVCChannelDataAPI::getInstance()->endBusy();
            flowLine(TVC_LOG_ERROR, g_removeChannelStep, QStringLiteral("Remove RMP channel end ,falied"));
            handleRtmpRequestError(status, network, data, true);
            finishChannelUpdate(uuid);
        });
    return true;
}

void updateAllRTMPs()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    infoLine(QStringLiteral("update all RTMPs begin"));
    emit store->holdOnChannelArea(true);
    const auto release = qScopeGuard([store] { emit store->holdOnChannelArea(false); });
    store->beginBusy();
    const QMap<QString, QVariant> headers = getTalvoRequestHeaders();
    if (headers.isEmpty()) {
        infoLine(QStringLiteral("update all RTMPs error when talvo token is not right"));
        store->endBusy();
        if (!store->initialized.load())
            store->setInitialized(true);
        return;
    }
    // The reply goes to the store, so the busy unit is released even without a main window.
    sendTalvoRequest(
        tvc::http::Method::Get, endpoint(TVCNetUrlValues::TVC_RTMP_LIST_ACT()), headers, nullptr,
        [](const tvc::http::Reply &reply) {
            infoLine(QStringLiteral("\"update all  rtmp ok\""));
            QThreadPool::globalInstance()->start(new RtmpRun(reply.data()));
        },
        [](int status, int network, const QByteArray &data) {
            infoLine(QStringLiteral("\"update all  rtmp error\""));
            handleRtmpRequestError(status, network, data, true);
            finishChannelRequest();
        });
}

RtmpRun::~RtmpRun()
{
    infoLine(QStringLiteral("End RTMP update..."));
    finishChannelRequest();
}

void RtmpRun::run()
{
    const QJsonDocument document = QJsonDocument::fromJson(m_body);
    if (!document.isArray()) {
        // A broken answer says nothing about the server's list: the records stay.
        tvc_error(false, kModule, __FILE__, __LINE__, 0, "Channels :custom RTMP list is not a JSON array ");
        addDefaultChannel(5);
        emit TVCChannelDataAPI::getInstance()->networkInvalidOcurred();
        return;
    }
    const QVariantList entries = document.array().toVariantList();
    const QVariantMap keyMap = readJsonFileToMap(QStringLiteral(":/configs/configs/RTMPJsonMapper.json"));
    QMap<QString, QVariantMap> snapshot = TVCChannelDataAPI::getInstance()->getAllChannelInfo();
    QSet<QString> seen;
    for (int i = entries.size() - 1; i >= 0; --i)
        syncRtmpItem(keyMap, snapshot, seen, entries.at(i));
    removeDeletedRtmps(snapshot, seen);
}

void RtmpRun::syncRtmpItem(const QVariantMap &keyMap, QMap<QString, QVariantMap> &snapshot, QSet<QString> &seen,
                           const QVariant &entry)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    QVariantMap item;
    mapJsonToChannelInfo(item, entry.toMap(), keyMap);
    const QString url = item.value(g_channelRtmpUrl).toString();
    const QString key = item.value(g_streamKey).toString();
    QString name = item.value(g_channelName).toString();
    const QString guessed = guessPlatformFromRTMP(url);
    name = name.isEmpty() ? QStringLiteral("Custom RTMP") : guessPlatformName(name, false);
    if (guessed != name && guessed != QLatin1String("CIRKLO") && guessed != QLatin1String("Tova"))
        name = guessed;
    // The stream key is a secret: only whether there is one is logged.
    infoLine(QStringLiteral("platform :") + name + QStringLiteral(" rtmp:") + tvc_masking_person_info(url)
             + QStringLiteral("->stream key: ") + QString(key.size(), QLatin1Char('*')));
    item[g_channelName] = name;
    item[g_displayLine1] = item.value(g_nickName);
    item[g_isUpdated] = true;

    const QString seq = item.value(g_rtmpSeq).toString();
    for (auto it = snapshot.begin(); it != snapshot.end(); ++it) {
        if (!isRtmpRecord(it.value()) || it.value().value(g_rtmpSeq).toString() != seq)
            continue;
        mergeChannelInfo(it.value(), item);
        it.value()[g_channelStatus] = 7;
        seen.insert(it.key());
        store->setChannelInfos(it.value(), true, false);
        return;
    }
    QVariantMap record = createDefaultChannelInfoMap(name, 3);
    mergeChannelInfo(record, item);
    record[g_channelStatus] = 7;
    const QString uuid = record.value(g_channelUUID).toString();
    seen.insert(uuid);
    store->addChannelInfo(record, false);
    emit store->channelAdded(uuid);
}

void RtmpRun::removeDeletedRtmps(const QMap<QString, QVariantMap> &snapshot, const QSet<QString> &seen)
{
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        if (isRtmpRecord(it.value()) && !seen.contains(it.key()))
            TVCChannelDataAPI::getInstance()->removeChannelInfo(it.key(), true, false);
    }
}

void handleRtmpRequestError(const tvc::http::Reply &reply, const QByteArray &body, bool enabled)
{
    handleRtmpRequestError(reply.statusCode(), reply.error(), body, enabled);
}

void handleRtmpRequestError(int status, int network, const QByteArray &body, bool enabled)
{
    if (!enabled)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const int code = document.isObject() ? document.object().value(QStringLiteral("code")).toInt() : 0;
    const int byNetwork = network <= 99 ? 2 : 5;
    int errorType = byNetwork;
    if (status == 401 && code == 3000) {
        emit TVCChannelDataAPI::getInstance()->talvoTokenExpired();
        return;
    }
    if ((status == 401 || status == 500) && code == -1)
        errorType = 5;
    else if ((status == 401 || status == 404 || status == 500) && code == 9000)
        errorType = 7;
    addDefaultChannel(errorType);
    emit TVCChannelDataAPI::getInstance()->networkInvalidOcurred();
}

} // namespace ChannelData
