// The main window's reactions to frontend events: output-state notices, runtime statistics,
// toasts, the chat pages' messages and the replay buffer around a broadcast or recording.
#include "TVCBasic.h"

#include "BasicOutputHandler.h"
#include "TVCApplication.h"
#include "TVCStickerDataHandler.h"
#include "TVCInfoCollector.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "frontkit.h"
#include "invoke-if-present.h"
#include "global-config.h"
#include "log-setup.h"
#include "tracelog.h"
#include "tvc-frontend-api.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <dlfcn.h>

#include <chrono>
#include <iterator>

namespace {

// Receives the frontend events and turns them into toasts, runtime statistics, chat messages,
// replay buffer control and the outputStateChanged signal. Two callbacks are registered with the
// window as their data: stockEvent forwards to dispatchChatEvent, and onTalvoFrontendEvent handles
// a second, numbered set of events. Chat messages pass through sendChatEvent, which logs them and
// hands them on if the dispatch function was found. Both handlers share m_monitoringNoticeShown,
// which one sets and the other clears.
const char *kChatModule = "Chat-Source";
const char *kNoticeModule = "main/notice";
const char *kReplayModule = "main/hotkeys";
constexpr int kToastType = 3;
constexpr int kToastMs = 5000;

// Adapts the callback signature, with its enum argument, to the static member that takes a plain
// int.
void stockEvent(enum obs_frontend_event event, void *data)
{
    TVCBasic::dispatchChatEvent(static_cast<int>(event), data);
}

// The chat pages' dispatch, when the frontend API library carries it.
using DispatchJsEvent = void (*)(const char *name, const char *json);
DispatchJsEvent jsDispatch()
{
    // Looked up on the first call only, and a null result is kept too: a library loaded later that
    // carries the function goes unnoticed.
    static const auto function = reinterpret_cast<DispatchJsEvent>(dlsym(RTLD_DEFAULT, "talvo_frontend_dispatch_js_event"));
    return function;
}

// The chat helper's platform index of a live platform: 1 custom RTMP ... 8 shopping live, 9 none.
int chatPlatformIndex(const TVCPlatformBase *platform)
{
    // Indexed by service type: type 3 gives 4, type 4 gives 9 and type 5 gives 5. A null platform
    // counts as type -1 and, like any type above 8, gives 9.
    static const int kIndexOfServiceType[] = {1, 2, 3, 4, 9, 5, 6, 7, 8};
    const int type = platform ? platform->getServiceType() : -1;
    return type >= 0 && type < int(std::size(kIndexOfServiceType)) ? kIndexOfServiceType[type] : 9;
}

bool isChatPlatform(int index)
{
    // Indexes 1, 6 and 9 are refused, so a platform that maps to 9 above does not count as a chat
    // platform.
    return index == 2 || index == 3 || index == 4 || index == 5 || index == 7 || index == 8;
}

} // namespace

void TVCBasic::registerFrontendEvents()
{
    obs_frontend_add_event_callback(stockEvent, this);
    tvc_frontend_add_event_callback(&TVCBasic::onTalvoFrontendEvent, this);
}

void TVCBasic::unregisterFrontendEvents()
{
    // Removal matches both the function and the data pointer, so these have to be the same pairs
    // as in registerFrontendEvents; a pair left behind would call into a destroyed window.
    obs_frontend_remove_event_callback(stockEvent, this);
    tvc_frontend_remove_event_callback(&TVCBasic::onTalvoFrontendEvent, this);
}

QStringList TVCBasic::getChatPlatforms() const
{
    QStringList names;
    for (TVCPlatformBase *platform : TVCPlatformApi::instance()->getActivePlatforms()) {
        if (!isChatPlatform(chatPlatformIndex(platform)))
            continue;
        QString name = platform->getInitData().value(QStringLiteral("channel_name")).toString();
        if (name == QLatin1String("Kelto Shopping LIVE"))
            name = TVCApplication::LocaleText("keltoshopping.liveinfo.title");
        // Equal names are kept, so getChatPlatformCount counts platforms and not different names.
        names << name;
    }
    return names;
}

int TVCBasic::getChatPlatformCount() const
{
    return getChatPlatforms().size();
}

bool TVCBasic::hasChatSource() const
{
    return HasChatSource();
}

bool TVCBasic::hasMonitoredAudioSource() const
{
    return HasMonitoredAudio();
}

void TVCBasic::checkHiddenAudioSources(bool streaming)
{
    // With a recording started by the stream, the recording's start gives the notice.
    config_t *global = GetGlobalConfig();
    if (streaming && global && config_get_bool(global, "BasicWindow", "RecordWhenStreaming"))
        return;
    if (!HasMixerHiddenSource())
        return;
    toastMessage(static_cast<tvc_toast_info_type>(kToastType), TVCApplication::LocaleText("hide.audio.toast"), kToastMs);
    tvc_info(false, kNoticeModule, __FILE__, __LINE__, 0, "The Audio Mixer has an audio project set to 'Hide'.");
}

void TVCBasic::sendChatEvent(const QJsonObject &message)
{
    const QByteArray json = QJsonDocument(message).toJson();
    // The event carries the session cookie of the chat source: the ordinary log names its type,
    // the restricted one its body without the cookie.
    tvc_info(false, kChatModule, __FILE__, __LINE__, 1, "chatEvent: %s",
             message.value(QStringLiteral("type")).toString().toUtf8().constData());
    // A copy for the log; changing it leaves both the message and the JSON text made above as they
    // were, and the chat pages get that full text.
    QJsonObject logged = message;
    QJsonObject data = logged.value(QStringLiteral("data")).toObject();
    if (data.contains(QStringLiteral("NEO_SES"))) {
        data.insert(QStringLiteral("NEO_SES"), QStringLiteral("***"));
        // toObject() returned a copy, so the changed data has to be put back for the mask to show
        // up in the log.
        logged.insert(QStringLiteral("data"), data);
    }
    tvc_info(true, kChatModule, __FILE__, __LINE__, 1, "chatEvent: %s", QJsonDocument(logged).toJson().constData());
    if (DispatchJsEvent dispatch = jsDispatch())
        dispatch("chatEvent", json.constData());
}

void TVCBasic::chatPlatformCheck()
{
    const QStringList platforms = getChatPlatforms();
    const bool chatSource = hasChatSource();
    // Only a mismatch gives a toast: a chat source without a chat platform, or platforms without a
    // chat source. In the second case two platforms A and B appear in the text as "A,B".
    if (platforms.isEmpty() && chatSource)
        toastMessage(static_cast<tvc_toast_info_type>(kToastType),
                     TVCApplication::LocaleText("Chat.Toast.ChatSource.NoSupportChannel.WhenStreaming"), kToastMs);
    else if (!platforms.isEmpty() && !chatSource)
        toastMessage(static_cast<tvc_toast_info_type>(kToastType),
                     TVCApplication::LocaleText("Chat.Toast.NoChatSource.WhenStreaming").replace(QStringLiteral("%1"), platforms.join(QLatin1Char(','))),
                     kToastMs);
}

void TVCBasic::dispatchChatEvent(int event, void *data)
{
    auto *main = static_cast<TVCBasic *>(data);
    if (!main)
        return;
    // Taken before any handling, so the time passed to the statistics is not delayed by the checks
    // and toasts that run first.
    const auto now = std::chrono::steady_clock::now();
    switch (event) {
    case OBS_FRONTEND_EVENT_STREAMING_STARTING: {
        main->chatPlatformCheck();
        // The settings are gathered only when there is a function to receive them. The "setting"
        // message goes out before "liveStart", so the pages have the values when the broadcast
        // begins.
        if (jsDispatch()) {
            QJsonObject setting;
            // True for exactly one chat platform; none and several both give false.
            setting.insert(QStringLiteral("singlePlatform"), main->getChatPlatformCount() == 1);
            tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks();
            setting.insert(QStringLiteral("videoSeq"), callbacks ? callbacks->tvc_get_talvo_live_seq() : 0);
            setting.insert(QStringLiteral("NEO_SES"), QString::fromUtf8(tvc_get_talvo_cookie()));
            main->sendChatEvent({{QStringLiteral("type"), QStringLiteral("setting")}, {QStringLiteral("data"), setting}});
            main->sendChatEvent({{QStringLiteral("type"), QStringLiteral("liveStart")}});
        }
        break;
    }
    case OBS_FRONTEND_EVENT_STREAMING_STARTED:
        main->checkHiddenAudioSources(true);
        tvc_upload_runtime_stats(TVC_RUNTIME_STATS_STREAM_START, now);
        emit main->outputStateChanged();
        break;
    case OBS_FRONTEND_EVENT_STREAMING_STOPPED:
        tvc_upload_runtime_stats(TVC_RUNTIME_STATS_STREAM_STOP, now);
        main->sendChatEvent({{QStringLiteral("type"), QStringLiteral("liveEnd")}});
        emit main->outputStateChanged();
        break;
    case OBS_FRONTEND_EVENT_RECORDING_STARTED:
        main->checkHiddenAudioSources(false);
        tvc_upload_runtime_stats(TVC_RUNTIME_STATS_RECORD_START, now);
        // Shown once until event 7 clears the flag. The flag is set only when a monitored source
        // is found, so a recording without one does not use up the notice.
        if (!main->m_monitoringNoticeShown && main->hasMonitoredAudioSource()) {
            main->m_monitoringNoticeShown = true;
            main->toastMessage(static_cast<tvc_toast_info_type>(kToastType), TVCApplication::LocaleText("living.rec.has.monitor"),
                               kToastMs);
        }
        emit main->outputStateChanged();
        break;
    case OBS_FRONTEND_EVENT_RECORDING_STOPPED:
        tvc_upload_runtime_stats(TVC_RUNTIME_STATS_RECORD_STOP, now);
        emit main->outputStateChanged();
        break;
    case OBS_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED:
        TVCStickerDataHandler::RedownloadMissingStickers();
        TVCInfoCollector::logMsg("Scene Collection Changed", nullptr);
        break;
    case OBS_FRONTEND_EVENT_PROFILE_CHANGED:
        main->setStatusBarVideoInfo();
        tvc_invoke_if_present(main, "RefreshSceneThumbnail()", Qt::DirectConnection);
        break;
    case OBS_FRONTEND_EVENT_REPLAY_BUFFER_STARTED:
    case OBS_FRONTEND_EVENT_REPLAY_BUFFER_STOPPED:
    case OBS_FRONTEND_EVENT_VIRTUALCAM_STARTED:
    case OBS_FRONTEND_EVENT_VIRTUALCAM_STOPPED:
        emit main->outputStateChanged();
        break;
    case OBS_FRONTEND_EVENT_FINISHED_LOADING:
        main->InitOutputAudioMeter();
        break;
    default:
        break;
    }
}

void TVCBasic::onTalvoFrontendEvent(int event, const QList<QVariant> &, void *data)
{
    auto *main = static_cast<TVCBasic *>(data);
    if (!main)
        return;
    switch (event) {
    case 6:
        // A replay buffer that is already running is left alone instead of being started again.
        if (!main->ReplayBufferActive()) {
            tvc_info(false, kReplayModule, __FILE__, __LINE__, 0, "Auto start replay buffer on stream or record started");
            main->StartReplayBufferOutput();
        }
        break;
    case 7:
        // Cleared even when the buffer below keeps running, so the next recording can show the
        // monitoring notice again.
        main->m_monitoringNoticeShown = false;
        // If the stream ends while a recording goes on, the buffer stays active; it is stopped
        // only once neither is running.
        if (!tvc_is_living_or_recording() && main->ReplayBufferActive()) {
            tvc_info(false, kReplayModule, __FILE__, __LINE__, 0, "Auto save replay buffer on stream or record stopped");
            main->StopReplayBuffer();
        }
        break;
    case 17:
        // Sends the same message as the end of streaming above, so the chat pages can receive
        // "liveEnd" from either event.
        main->sendChatEvent({{QStringLiteral("type"), QStringLiteral("liveEnd")}});
        break;
    default:
        break;
    }
}
