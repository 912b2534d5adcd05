// The live status of a running broadcast: the MQTT client's start and stop and what the
// coordinator does with the statistics, status and chat messages of the broadcast.
#include "TVCPlatformApi.h"

#include "ChannelCommonFunctions.h"
#include "TVCAlertView.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "TVCMosquitto.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformTalvo.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "log-setup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace {

// Connects a running broadcast to the broker's messages and turns them into channel figures,
// notices to the user or the end of the broadcast. startMqtt makes the client and connects it to
// onMqttMessage, which drops foreign and repeated messages and passes the rest on by the end of
// their topic: statistics, status or chat. Status messages are split once more by their
// statusType. The handlers look up the platform concerned, write to the channel store and, when
// the broadcast has to end, go through stopStreamingWithReason. They share the client pointer, its
// time-out timer, the two last payloads and liveStatus.
const char *kModule = "PlatformService";
const char *kFlow = "LiveStatus";
const int kMqttTimeoutMs = 30000;

QByteArray videoSeqText()
{
    return TVCPlatformTalvo::instance()->getVideoSeq().toUtf8();
}

// The result points into seq, so seq must outlive its use. An empty number becomes nullptr instead
// of an empty text.
const char *seqField(const QByteArray &seq)
{
    return seq.isEmpty() ? nullptr : seq.constData();
}

// A macro, so that __FILE__ and __LINE__ name the place that logs. seq_ is a local because
// seqField hands out a pointer into it that must stay valid through the call; the do/while makes
// the whole a single statement, also under an if without braces.
#define LIVE_STATUS_LOG(kr, ...)                                                                              \
    do {                                                                                                      \
        const QByteArray seq_ = videoSeqText();                                                               \
        tvc_log_flow_video_seq_args(kr, TVC_LOG_INFO, kModule, kFlow, seqField(seq_), __FILE__, __LINE__,     \
                                    __VA_ARGS__);                                                             \
    } while (0)

// What the user is told is also logged by its key, so that the log shows what was shown.
// The translated text with arg for "%1", when the text has one.
QString mqttText(const QString &key, const QString &arg)
{
    // tr gives back the key itself when there is no translation, so a missing text shows up as its
    // key.
    const QString text = QObject::tr(key.toUtf8().constData());
    // arg on a text without a place marker makes Qt print a warning, hence the test.
    return text.contains(QLatin1String("%1")) ? text.arg(arg) : text;
}

void mqttToast(int type, const QString &key, const QString &arg = {})
{
    const QString text = mqttText(key, arg);
    LIVE_STATUS_LOG(false, "mqtt toast: %s", key.toUtf8().constData());
    tvc_toast_message(tvc_toast_info_type(type), text, 5000);
}

void mqttAlert(const QString &key, const QString &arg = {})
{
    const QString text = mqttText(key, arg);
    LIVE_STATUS_LOG(false, "mqtt alert: %s", key.toUtf8().constData());
    TVCAlertView::warning(TVCMainWindow::Get(), QObject::tr("Alert.Title"), text, QString(), QDialogButtonBox::Ok,
                          QDialogButtonBox::Ok);
}

// "talvo/live/<seq>/..." gives seq; -1 for any other topic.
int videoSeqOfTopic(const QString &topic)
{
    const QStringList parts = topic.split(QLatin1Char('/'));
    bool ok = false;
    // "talvo/live/42/stat" has four parts and gives 42. "talvo/live/42" has three, so toInt is not
    // reached, ok stays false and the result is -1; in "talvo/live/abc/stat" toInt itself clears
    // ok.
    const int seq = parts.size() >= 4 && parts[0] == QLatin1String("talvo") && parts[1] == QLatin1String("live")
                        ? parts[2].toInt(&ok)
                        : -1;
    return ok ? seq : -1;
}

QString translatedName(const TVCPlatformBase *platform)
{
    return ChannelData::translatePlatformName(platform->getChannelName());
}

} // namespace

void TVCPlatformApi::startMqtt(int videoSeq, bool subscribeStat)
{
    // One client per broadcast: a client still running is stopped before the new one.
    stopMqtt();
    // The message time-out is set up with the first client.
    static const bool timerSet = [this] {
        mqttTimeoutTimer.setInterval(kMqttTimeoutMs);
        mqttTimeoutTimer.setSingleShot(true);
        // Connected once for the life of the process: a connection for each client would show one
        // more toast per time-out with each broadcast.
        connect(&mqttTimeoutTimer, &QTimer::timeout, this, [] { mqttToast(1, QStringLiteral("MQTT.Timeout")); });
        return true;
    }();
    Q_UNUSED(timerSet)
    // A rehearsal has no live status.
    if (TVCChannelDataAPI::getInstance()->isRehearsal)
        return;
    // Leaving here keeps mosquitto null, as stopMqtt left it, so onMqttMessage drops whatever
    // still arrives.
    if (!TVCMosquitto::isConfigured()) {
        LIVE_STATUS_LOG(false, "MQTT status: no broker configured, the broadcast goes on without live status");
        return;
    }
    // A first message of this broadcast equal to the last one of the previous broadcast counts.
    lastStatMessage.clear();
    lastStatusMessage.clear();
    mosquitto = new TVCMosquitto;
    // Connected before start, so that no message can come before there is a receiver.
    connect(mosquitto, &TVCMosquitto::onMessage, this, &TVCPlatformApi::onMqttMessage);
    mosquitto->start(videoSeq, subscribeStat);
    // Silence is reported only when statistics were asked for. The first message to arrive stops
    // the timer; without one the toast comes after 30000 ms.
    if (subscribeStat)
        mqttTimeoutTimer.start();
}

// May be called at any time and more than once: without a client it does nothing. Clearing the
// pointer is what makes onMqttMessage refuse late messages, and stopping the timer keeps the
// time-out toast from appearing after the end.
void TVCPlatformApi::stopMqtt()
{
    if (!mosquitto)
        return;
    mosquitto->stop();
    mosquitto = nullptr;
    mqttTimeoutTimer.stop();
}

// Entry point for the client's messages. sender() is null when this is called directly and not
// through a signal; such a call passes the sender test but still needs a client and a topic with
// that client's number.
void TVCPlatformApi::onMqttMessage(QString topic, QString payload)
{
    if (mqttTimeoutTimer.isActive())
        mqttTimeoutTimer.stop();
    // Messages still queued from a stopped client, or of another broadcast, are not ours.
    if (!mosquitto || (sender() && sender() != mosquitto.data()) || videoSeqOfTopic(topic) != mosquitto->getVideoSeq())
        return;
    const QByteArray topicText = topic.toUtf8();
    // The order of these tests does not matter: "talvo/live/42/status" ends with "status" but not
    // with "stat".
    if (topic.endsWith(QLatin1String("stat"))) {
        // The raw text is compared, so a repeat is dropped before it is parsed, logged or written
        // to the store.
        if (payload == lastStatMessage)
            return;
        // The payload goes into the entry logged with true; the entry logged with false names just
        // the topic.
        LIVE_STATUS_LOG(true, "mqtt-stat: %s-%s", topicText.constData(), payload.toUtf8().constData());
        LIVE_STATUS_LOG(false, "mqtt-stat: %s", topicText.constData());
        lastStatMessage = payload;
        // A payload that is not a JSON object becomes an empty object here, in which the handler
        // finds no service key and so changes nothing.
        onMqttStatMessage(QJsonDocument::fromJson(payload.toUtf8()).object());
    } else if (topic.endsWith(QLatin1String("status"))) {
        if (payload == lastStatusMessage)
            return;
        LIVE_STATUS_LOG(true, "mqtt-status:%s-%s", topicText.constData(), payload.toUtf8().constData());
        LIVE_STATUS_LOG(false, "mqtt-status: %s", topicText.constData());
        lastStatusMessage = payload;
        onMqttStatusTypeMessage(QJsonDocument::fromJson(payload.toUtf8()).object());
    } else if (topic.endsWith(QLatin1String("chat"))) {
        // Viewers' messages stay out of the log: only their size.
        LIVE_STATUS_LOG(false, "mqtt-chat: %s (%d bytes)", topicText.constData(), int(payload.toUtf8().size()));
        // Chat is not compared with an earlier payload, since the same words sent twice are two
        // messages.
        onMqttChatMessage(payload);
    }
}

// Writes the figures of one service to its channel's record. The tables are searched in order and
// the first key found decides, so one message updates at most one channel.
void TVCPlatformApi::onMqttStatMessage(const QJsonObject &data)
{
    // Runs parallel to kTypes, and the switch below works with the same index: a new service needs
    // an entry in both tables, a higher loop bound and, if its figures differ, its own case. A
    // message with "twitch" gives i = 1, hence service type 1 and case 1.
    static const char *const kKeys[] = {"youtube", "twitch", "keltoTv", "afreecatv", "shoppingLive"};
    // Service types of the keys above.
    static const int kTypes[] = {2, 1, 5, 7, 8};
    for (int i = 0; i < 5; ++i) {
        const QString key = QString::fromLatin1(kKeys[i]);
        if (!data.contains(key))
            continue;
        const QJsonObject values = data.value(key).toObject();
        TVCPlatformBase *platform = getExistingPlatformByType(kTypes[i]);
        if (!platform)
            return;
        const QString uuid = platform->getChannelUUID();
        // Truncated, as the maker-TV figure may come as a fraction.
        const qint64 views = static_cast<qint64>(values.value(QStringLiteral("viewCount")).toDouble());
        // The lambda refers to locals of this method, so it has to run before changeChannelInfo
        // returns.
        TVCChannelDataAPI::getInstance()->changeChannelInfo(uuid, [&](QVariantMap &info) {
            switch (i) {
            case 2:
                // This service's figure is stored as text, the others' as a number; whoever reads
                // the field must cope with both.
                info[channel_data::g_viewers] = QString::number(views);
                break;
            case 3:
                info[channel_data::g_viewers] = views;
                info[channel_data::g_totalViewers] = values.value(QStringLiteral("accuViewCount")).toInt();
                break;
            case 1:
                info[channel_data::g_viewers] = views;
                break;
            default:
                // Reached for the first and the last key, youtube and shoppingLive, which have
                // likes besides viewers.
                info[channel_data::g_viewers] = views;
                info[channel_data::g_likes] = values.value(QStringLiteral("likeCount")).toInt();
                break;
            }
        });
        return;
    }
}

// Handles the notices that have their own statusType and leaves the rest to onMqttStatusMessage,
// which ignores a type it does not know.
void TVCPlatformApi::onMqttStatusTypeMessage(const QJsonObject &data)
{
    const QString type = data.value(QStringLiteral("statusType")).toString();
    if (type == QLatin1String("NOTICE_LONG_BROADCAST")) {
        doNoticeLong(data);
    } else if (type == QLatin1String("LIVE_FINISHED_BY_PLATFORM")) {
        onMqttLiveFinishedByPlatform(data);
    } else if (type == QLatin1String("AFREECATV_LIVE_CHAT_DISABLED")) {
        LIVE_STATUS_LOG(false, "mqtt receive afreecatv disabled chat message");
        // The AfreecaTV platform sits above the coordinator: its flag is reached by name.
        if (TVCPlatformBase *afreeca = getExistingPlatformByType(7)) {
            // Stays true if the getter cannot be called by name, so the web side is then told that
            // chat is disabled.
            bool isPrivate = true;
            QMetaObject::invokeMethod(afreeca, "setChatDisabled", Q_ARG(bool, true));
            QMetaObject::invokeMethod(afreeca, "getIsChatDisabled", Q_RETURN_ARG(bool, isPrivate));
            sendWebPermission(isPrivate, serviceIdOf(7));
        }
    } else if (type == QLatin1String("STAT_FINISHED_BY_NO_HEARTBEAT")) {
        LIVE_STATUS_LOG(false, "mqtt receive finished by no heartbeat message");
        mqttToast(1, QStringLiteral("MQTT.FnishedByNoHeartbeat"));
    } else {
        onMqttStatusMessage(data);
    }
}

// Warns before the time limit and ends the broadcast at 0 minutes. Nothing happens at all while a
// platform of type 8 exists, active or not.
void TVCPlatformApi::doNoticeLong(QJsonObject data)
{
    if (getExistingPlatformByType(8))
        return;
    const int leftMinutes = data.value(QStringLiteral("notice")).toObject().value(QStringLiteral("leftMinutes")).toInt(0);
    LIVE_STATUS_LOG(false, "Notice long leftMinutes:%d", leftMinutes);
    if (leftMinutes == 0) {
        // The stop is for a broadcast that is still Living; the alert below appears in either
        // case.
        if (liveStatus == Living) {
            LIVE_STATUS_LOG(false, "mqtt live stream receive NOTICE_LONG_BROADCAST left minute 0 and stops pushing streams");
            sendLiveResultLog(true, QString(), 0);
            stopStreamingWithReason(
                QStringLiteral("end live because receive NOTICE_LONG_BROADCAST left minute 0 and stops pushing stream"), 0);
        }
        mqttAlert(QStringLiteral("MQTT.LongBroadcast.End"));
    } else if (leftMinutes == 1) {
        // 1 has its own text and must be tested before the "up to 10" branch, which would take it
        // too. So 45 gives the one-hour text, 5 the ten-minute text with "5" filled in, and 90
        // shows nothing.
        mqttToast(3, QStringLiteral("MQTT.LongBroadcast.1Minute"));
    } else if (leftMinutes >= 11 && leftMinutes <= 60) {
        mqttToast(3, QStringLiteral("MQTT.LongBroadcast.Less.1Hour"));
    } else if (leftMinutes <= 10) {
        mqttToast(3, QStringLiteral("MQTT.LongBroadcast.Less.10Minuts"), QString::number(leftMinutes));
    }
}

// One platform has ended the broadcast on its side. If it is the sole active one the whole
// broadcast stops, otherwise just its channel is dropped. A message without a number gives 0, for
// which the lookup finds no platform.
void TVCPlatformApi::onMqttLiveFinishedByPlatform(const QJsonObject &data)
{
    const int simulcastSeq = data.value(QStringLiteral("reason")).toObject().value(QStringLiteral("simulcastSeq")).toInt(0);
    TVCPlatformBase *platform = getPlatformBySimulcastSeq(simulcastSeq);
    if (!platform)
        return;
    const QString name = translatedName(platform);
    const QByteArray channelName = platform->getChannelName().toUtf8();
    // The lookup searches the active platforms, so a count of 1 means that this platform is the
    // one left.
    if (getActivePlatforms().size() == 1) {
        // First of all, so that further messages are refused while the broadcast is being ended
        // and the alert is up.
        stopMqtt();
        if (liveStatus == Living) {
            const QByteArray seq = videoSeqText();
            tvc_log_flow_video_seq_abort_args(false, TVC_LOG_INFO, kModule, "Live Step", seqField(seq),
                                              "live abort because mqtt LIVE_FINISHED_BY_PLATFORM", __FILE__, __LINE__,
                                              "FinishedBy Talvo because mqtt %s LIVE_FINISHED_BY_PLATFORM",
                                              channelName.constData());
            sendLiveResultLog(false, QStringLiteral("live abort because mqtt LIVE_FINISHED_BY_PLATFORM"), 9019);
            stopStreamingWithReason(
                QStringLiteral("end live because %1 receive mqtt LIVE_FINISHED_BY_PLATFORM").arg(platform->getChannelName()),
                0);
        }
        mqttAlert(QStringLiteral("MQTT.End.Live.Finished.By.Platform"), name);
        return;
    }
    // The other platforms go on; the store checks this channel again.
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    // With the channel already at status 0 a second message shows no second toast.
    if (store->getChannelStatus(platform->getChannelUUID()) != ChannelData::ChannelStatus(0)) {
        mqttToast(1, QStringLiteral("MQTT.End.Live.Finished.By.Platform"), name);
        store->setChannelStatus(platform->getChannelUUID(), ChannelData::ChannelStatus(0));
    }
    tvc_log_flow_video_seq_args(false, TVC_LOG_INFO, "main/end", kFlow, nullptr, __FILE__, __LINE__,
                                "mqtt multi platform receive %s LIVE_FINISHED_BY_PLATFORM", channelName.constData());
}

// Goes through the platforms listed in the message. Entries whose number matches no active
// platform are skipped, and outside Living the whole message is ignored.
void TVCPlatformApi::onMqttStatusMessage(const QJsonObject &data)
{
    if (liveStatus != Living)
        return;
    const QString type = data.value(QStringLiteral("statusType")).toString();
    const QJsonArray list = data.value(QStringLiteral("statusList")).toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject entry = value.toObject();
        TVCPlatformBase *platform = getPlatformBySimulcastSeq(entry.value(QStringLiteral("simulcastSeq")).toInt(0));
        if (!platform)
            continue;
        const QString status = entry.value(QStringLiteral("broadcastStatus")).toString();
        const QByteArray display = displayNameOf(platform->getServiceType()).toUtf8();
        // Ends the whole broadcast, not one channel, so the first entry with a known platform is
        // enough and the loop is left.
        if (type == QLatin1String("REQUEST_BROADCAST_END")) {
            platform->setMqttStatus(status);
            stopMqtt();
            mqttAlert(getActivePlatforms().size() < 2 ? QStringLiteral("main.message.simulcast.each.disconnected")
                                                      : QStringLiteral("MQTT.Broadcast.End"));
            // Read again after the alert: if the broadcast has left Living by then, it is not
            // logged and stopped a second time.
            if (liveStatus == Living) {
                const QByteArray seq = videoSeqText();
                tvc_log_flow_video_seq_abort_args(false, TVC_LOG_INFO, kModule, "Live Step", seqField(seq),
                                                  "live abort because mqtt REQUEST_BROADCAST_END", __FILE__, __LINE__,
                                                  "live abort because %s mqtt REQUEST_BROADCAST_END", display.constData());
                sendLiveResultLog(false, QStringLiteral("live abort because mqtt REQUEST_BROADCAST_END message"), 9018);
                stopStreamingWithReason(QStringLiteral("end live because %1 receive mqtt REQUEST_BROADCAST_END")
                                            .arg(QString::fromUtf8(display)),
                                        0);
            }
            return;
        }
        if (type == QLatin1String("REQUEST_ACCESS_TOKEN")) {
            LIVE_STATUS_LOG(false, "%s REQUEST_ACCESS_TOKEN", display.constData());
            TVCPlatformTalvo::instance()->refreshPlatformToken(platform, {});
        } else if (type == QLatin1String("BROADCAST_STATUS")) {
            LIVE_STATUS_LOG(false, "%s BROADCAST_STATUS:%s", display.constData(), status.toUtf8().constData());
            // Other values are logged but not taken over, so they cannot overwrite the platform's
            // state.
            if (status == QLatin1String("ON_BROADCAST"))
                platform->setMqttStatus(status);
        } else if (type == QLatin1String("SIMULCAST_UNSTABLE")) {
            // setMqttStatus translates the text into the number in mqttStatus; comparing the
            // number before and after shows whether something changed. From 0 to 4 the error is
            // shown, from 4 to 4 it is not, and a change to 3 or 8 is taken over in silence.
            const int before = platform->mqttStatus;
            platform->setMqttStatus(status);
            const int now = platform->mqttStatus;
            if (now != before && now >= 4 && now <= 7)
                showMqttStatusError(platform);
        }
    }
}

// Tells the user about an unstable platform, as a toast or as an alert depending on its type and
// on how many platforms are active. The caller passes a status from 4 to 7; any other would show
// nothing but still reset the channel below.
void TVCPlatformApi::showMqttStatusError(TVCPlatformBase *platform)
{
    const QString name = translatedName(platform);
    const int type = platform->getServiceType();
    const int status = platform->mqttStatus;
    LIVE_STATUS_LOG(false, "%s show mqtt error,status:%d", displayNameOf(type).toUtf8().constData(), status);
    // Counted before the channel is reset below, so it includes this platform: 1 means that no
    // other one is active.
    const int active = getActivePlatforms().size();
    const QString stopped = QStringLiteral("LiveInfo.live.error.stoped.byRemote");
    // With status 4 and three active platforms, types 3 and 0 get the toast. Alone, type 3 gets
    // the same text as an alert, while type 0 gets the general start error, as the remaining types
    // do whatever the count.
    if (status == 4 || status == 5) {
        if (type == 3 && active >= 2)
            mqttToast(1, stopped, name);
        else if (type == 3)
            mqttAlert(stopped, name);
        else if (type == 0 && active != 1)
            mqttToast(1, stopped, name);
        else
            mqttAlert(QStringLiteral("LiveInfo.live.error.start.other"), name);
    } else if (status == 6 || status == 7) {
        if (type == 0 && active != 1)
            mqttToast(1, stopped, name);
        else
            mqttAlert(QStringLiteral("MQTT.RTMP.Url.Error"), name);
    }
    if (liveStatus == Living)
        TVCChannelDataAPI::getInstance()->setChannelStatus(platform->getChannelUUID(), ChannelData::ChannelStatus(0));
}

// Passes on the messages whose service is active in this broadcast and whose platform agrees to
// show them. A payload that is not a JSON array gives an empty list and sends nothing.
void TVCPlatformApi::onMqttChatMessage(const QString &payload)
{
    const QJsonArray items = QJsonDocument::fromJson(payload.toUtf8()).array();
    QJsonArray accepted;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const QString service = item.value(QStringLiteral("livePlatform")).toString();
        TVCPlatformBase *platform = getActivePlatformByName(service);
        if (platform && platform->isMqttChatCanShow(item)) {
            accepted.append(item);
            LIVE_STATUS_LOG(false, "mqtt-status: %s receive mqtt chat message", service.toUtf8().constData());
        }
    }
    if (accepted.isEmpty())
        return;
    // "message" holds the accepted array as JSON text, not as a nested array, so a receiver has to
    // parse it again.
    const QJsonObject data{
        {QStringLiteral("message"), QString::fromUtf8(QJsonDocument(accepted).toJson(QJsonDocument::Indented))}};
    sendWebEvent({{QStringLiteral("type"), QStringLiteral("chat")}, {QStringLiteral("data"), data}});
    emit sendWebChatDataJsonObject(data);
}
