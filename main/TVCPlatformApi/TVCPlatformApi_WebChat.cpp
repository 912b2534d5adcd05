// The web-chat bridge: the coordinator's events to the chat pages ("talvo_events"), the pages'
// requests, and the chat write to the own live service. Only the pages that the chat window
// added as sinks of the frontend API get the events (tokens among them) and reach the requests.
#include "TVCPlatformApi.h"

#include "HttpFunctions.h"
#include "Reply.h"
#include "TVCMainWindow.h"
#include "TVCChatHelper.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformTalvo.h"
#include "account-urls.h"
#include "frontkit.h"
#include "log-setup.h"
#include "tvc-frontend-web.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>

#include <string>

namespace {

const char *kModule = "PlatformService";
const char *kFlow = "LiveStatus";
const char *kEventName = "talvo_events";

template<typename... Args>
void flowLog(tvc_log_level_t level, const char *format, const Args &...args)
{
    const QByteArray seq = TVCPlatformTalvo::instance()->getVideoSeq().toUtf8();
    tvc_log_flow_video_seq_args(false, level, kModule, kFlow, seq.constData(), __FILE__, __LINE__, format, args...);
}

// Any thread: only the signal crosses to the coordinator's thread.
const char *tvc_on_web_invoked(const char *json)
{
    static const std::string nothing;
    if (TVCPlatformApi *api = TVCPlatformApi::instance())
        emit api->onWebRequest(QString::fromUtf8(json));
    return nothing.c_str();
}

QJsonObject requestData(const QJsonValue &value)
{
    if (value.isObject())
        return value.toObject();
    if (value.isString())
        return QJsonDocument::fromJson(value.toString().toUtf8()).object();
    return {};
}

bool isLiving(int status)
{
    return status == TVCPlatformApi::LiveStarted || status == TVCPlatformApi::Living;
}

} // namespace

void TVCPlatformApi::installWebBridge()
{
    talvo_frontend_set_web_invoked(tvc_on_web_invoked);
    connect(this, &TVCPlatformApi::onWebRequest, this, &TVCPlatformApi::doWebRequest, Qt::UniqueConnection);
}

void TVCPlatformApi::sendWebEvent(const QJsonObject &message)
{
    talvo_frontend_dispatch_js_event(kEventName, QJsonDocument(message).toJson().constData());
}

QJsonObject TVCPlatformApi::getWebTalvoInit(bool onlyYoutube)
{
    QJsonObject data{{QStringLiteral("hasRtmp"), false},
                     {QStringLiteral("videoSeq"), static_cast<int>(TVCPlatformTalvo::instance()->videoSeq)}};
    QJsonArray list;
    for (TVCPlatformBase *platform : getActivePlatforms()) {
        const int type = platform->getServiceType();
        if (!platform->isActive || type == 0 || type == 6 || !platform->liveStartedResult)
            continue;
        if (onlyYoutube && type != 2)
            continue;
        list.append(platform->getWebChatParams());
    }
    if (!list.isEmpty())
        data.insert(QStringLiteral("platforms"), list);
    return {{QStringLiteral("type"), QStringLiteral("init")}, {QStringLiteral("data"), data}};
}

void TVCPlatformApi::sendWebTalvoEvent(bool onlyYoutube)
{
    sendWebEvent(getWebTalvoInit(onlyYoutube));
}

void TVCPlatformApi::sendWebPermission(bool isPrivate, const QString &serviceId)
{
    sendWebEvent({{QStringLiteral("type"), QStringLiteral("permission")},
                  {QStringLiteral("data"),
                   QJsonObject{{QStringLiteral("isPrivate"), isPrivate}, {QStringLiteral("platform"), serviceId}}}});
}

void TVCPlatformApi::sendWebBroadcastEvent(const QJsonObject &data)
{
    sendWebEvent({{QStringLiteral("type"), QStringLiteral("broadcast")}, {QStringLiteral("data"), data}});
}

void TVCPlatformApi::sendWebShowTab(const QString &channelName, bool all)
{
    QString id;
    std::list<TVCPlatformBase *> list;
    {
        QMutexLocker locker(&platformsMutex);
        list = platforms;
    }
    for (TVCPlatformBase *platform : list) {
        if (platform->getServiceType() == 0)
            continue;
        if (platform->getChannelName() == channelName) {
            id = platform->getServiceIdText();
            break;
        }
    }
    if (all)
        id = QStringLiteral("ALL");
    if (id.isEmpty())
        return;
    sendWebEvent({{QStringLiteral("type"), QStringLiteral("showTab")},
                  {QStringLiteral("data"), QJsonObject{{QStringLiteral("platform"), id}}}});
}

void TVCPlatformApi::sendWebToken(const QString &serviceId, const QString &token)
{
    sendWebEvent({{QStringLiteral("type"), QStringLiteral("token")},
                  {QStringLiteral("data"),
                   QJsonObject{{QStringLiteral("platform"), serviceId}, {QStringLiteral("token"), token}}}});
}

void TVCPlatformApi::sendWebPlatformClose(const QString &serviceId)
{
    sendWebEvent({{QStringLiteral("type"), QStringLiteral("platform_close")},
                  {QStringLiteral("data"), QJsonObject{{QStringLiteral("platform"), serviceId}}}});
}

void TVCPlatformApi::doWebRequest(QString data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject request = document.object();
    const QString type = request.value(QStringLiteral("type")).toString();
    const QJsonObject body = requestData(request.value(QStringLiteral("data")));
    if (type == QLatin1String("token")) {
        handlePlatformJsonData(body);
    } else if (type == QLatin1String("stat") || type == QLatin1String("status")) {
    } else if (type == QLatin1String("send")) {
        sendChatMessage(body);
    } else if (type == QLatin1String("broadcast")) {
        sendWebBroadcastEvent(body);
    } else if (type == QLatin1String("onReady")) {
        if (isLiving(liveStatus))
            sendWebTalvoEvent(false);
    } else if (type == QLatin1String("loaded")) {
        const QString name = body.value(QStringLiteral("platform")).toArray().first().toString().toUpper();
        TVCPlatformBase *platform = getPlatformByName(name);
        if (platform && platform->getServiceType() == 2 && isLiving(liveStatus))
            sendWebTalvoEvent(true);
    } else if (type == QLatin1String("addChannel")) {
        if (TVCMainWindow *main = TVCMainWindow::Get())
            main->AddSource("talvo_chat_source");
    } else if (type == QLatin1String("chatPageLoaded")) {
        TVCChatHelper::instance()->sendFontScaleSize(TVCChatHelper::instance()->getFontZoomScale());
    } else if (type.compare(QLatin1String("webPageLogs"), Qt::CaseInsensitive) == 0) {
        writeWebPageLogs(body);
    }
}

void TVCPlatformApi::handlePlatformJsonData(const QJsonObject &data)
{
    const QString serviceId = data.value(QStringLiteral("platform")).toString();
    TVCPlatformBase *platform = getPlatformByName(serviceId);
    if (!platform)
        return;
    QPointer<TVCPlatformBase> guard(platform);
    TVCPlatformTalvo::instance()->refreshPlatformToken(platform, [this, guard, serviceId](bool ok) {
        if (ok && guard)
            sendWebToken(serviceId, guard->getChannelToken());
        else
            sendWebPlatformClose(serviceId);
    });
}

void TVCPlatformApi::sendChatMessage(const QJsonObject &data)
{
    const QString message = data.value(QStringLiteral("message")).toString();
    const QString filter = data.value(QStringLiteral("platform")).toString();
    QJsonArray messages;
    for (TVCPlatformBase *platform : getActivePlatforms()) {
        if (!platform->isActive || !platform->isSupportChatWrite())
            continue;
        const QString serviceId = platform->getServiceIdText();
        if (!filter.isEmpty() && filter.compare(serviceId, Qt::CaseInsensitive) != 0)
            continue;
        QJsonObject item{{QStringLiteral("platform"), serviceId},
                         {QStringLiteral("simulcastSeq"), platform->simulcastSeq},
                         {QStringLiteral("message"), message}};
        const QJsonObject extra = platform->getChatWriteParams();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            item.insert(it.key(), it.value());
        messages.append(item);
    }
    const QString url = TVCPlatformTalvo::buildApiUrl(
        QStringLiteral("/chat/%1/write").arg(TVCPlatformTalvo::instance()->videoSeq));
    tvc::http::Request request;
    request.method(tvc::http::Method::Put)
        .jsonContentType()
        .hmacUrl(QUrl(url), TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8())
        .body(QJsonObject{{QStringLiteral("messages"), messages}})
        .onReceiverThread(this);
    const QByteArray login = tvc_get_talvo_cookie();
    if (!login.isEmpty())
        request.cookie(QString::fromUtf8(login));
    const QByteArray urlText = url.toUtf8();
    request.okResult([urlText](const tvc::http::Reply &) {
        flowLog(TVC_LOG_INFO, "request send chat url:%s success", urlText.constData());
    });
    request.failResult([](const tvc::http::Reply &reply) {
        flowLog(TVC_LOG_ERROR, "request send chat url error: %d-%d", reply.statusCode(), static_cast<int>(reply.error()));
    });
    tvc::http::request(request);
    flowLog(TVC_LOG_INFO, "request send chat url:%s", urlText.constData());
}

void TVCPlatformApi::writeWebPageLogs(const QJsonObject &data)
{
    const QByteArray module = data.value(QStringLiteral("module")).toString().toUtf8();
    const QString levelText = data.value(QStringLiteral("level")).toString();
    tvc_log_level_t level = TVC_LOG_INFO;
    if (levelText.compare(QLatin1String("WARNING"), Qt::CaseInsensitive) == 0)
        level = TVC_LOG_WARN;
    else if (levelText.compare(QLatin1String("ERROR"), Qt::CaseInsensitive) == 0)
        level = TVC_LOG_ERROR;
    const QByteArray value = data.value(QStringLiteral("value")).toString().toUtf8();
    const QByteArray valueKr = data.value(QStringLiteral("valueKr")).toString().toUtf8();
    tvc_log_flow_args(false, level, module.constData(), module.constData(), __FILE__, __LINE__, "%s", value.constData());
    tvc_log_flow_args(true, level, module.constData(), module.constData(), __FILE__, __LINE__, "%s", valueKr.constData());
}
