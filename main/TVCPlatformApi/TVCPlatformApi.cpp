/*
 * Leads a broadcast over the active platforms through the states of liveStatus: PrepareLive,
 * ToStart, LiveStarted, Living, PrepareFinish, ToStop, LiveStopped, LiveEnded and back to Normal.
 * Signals of the channel store and frontend events enter the steps; most steps hand over to the
 * first active platform, and a closing method, which first checks that its state still holds,
 * moves on. With no active platform the coordinator calls that closing method itself. initialize
 * must run once after instance() to connect these sources. The code also holds the exit until the
 * outputs have ended and builds the libobs streaming service.
 */
#include "TVCPlatformApi.h"

#include <cstring>

#include "BasicOutputHandler.h"
#include "TVCAPIZorbi.h"
#include "TVCBasicProperties.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "TVCMosquitto.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformTalvo.h"
#include "TVCServerStreamHandler.h"
#include "TVCApplication.h"
#include "TVCFrontendApi.h"
#include "TVCSyncServerManager.h"
#include "channel-data.h"
#include "frontkit.h"
#include "log-setup.h"
#include "obs-ext.h"
#include "tvc-frontend-api.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <obs.hpp>
#include <util/config-file.h>

#include <algorithm>

namespace {

// Whether stock rtmp-services lists the name among the services it streams to.
bool commonServiceKnows(const char *name)
{
    // The property set belongs to the caller and is destroyed below; it is null when the service
    // type is not registered.
    obs_properties_t *props = obs_get_service_properties("rtmp_common");
    if (!props)
        return false;
    bool known = false;
    if (obs_property_t *list = obs_properties_get(props, "service")) {
        const size_t count = obs_property_list_item_count(list);
        // Stops at the first match. The comparison is exact, so "TWITCH" is not found where the
        // list says "Twitch".
        for (size_t i = 0; i < count && !known; ++i) {
            const char *item = obs_property_list_item_string(list, i);
            known = item && std::strcmp(item, name) == 0;
        }
    }
    obs_properties_destroy(props);
    return known;
}

const char *kModule = "PlatformService";
const char *kPrepare = "prepare status: ";
const int kExitWaitMs = 15000;
// A stream's connection that the ingest never answers fails after librtmp's 30 s.
const int kExitConnectWaitMs = 40000;
const int kExitNoStartMs = 2000;

TVCPlatformApi *g_coordinator = nullptr;
// Tells "deleted" from "not made yet": once set, instance() returns null during shutdown instead
// of building a second coordinator.
bool g_coordinatorGone = false;

// The stream policies and the frontend API below read the broadcast through these.
void installPolicySources()
{
    // The list is built anew at each call, and is empty when there is no coordinator.
    TVCServerStreamHandler::setActivePlatformsSource([]() {
        QList<TVCServerStreamHandler::ActivePlatform> records;
        TVCPlatformApi *api = TVCPlatformApi::instance();
        if (!api)
            return records;
        for (TVCPlatformBase *platform : api->getActivePlatforms()) {
            TVCServerStreamHandler::ActivePlatform record;
            record.channelName = platform->getChannelName();
            record.channelDataType = platform->getChannelDataType();
            const QVariantMap stored = TVCChannelDataAPI::getInstance()->getChannelInfo(platform->getChannelUUID());
            record.isPresetRTMP = stored.value(channel_data::g_isPresetRTMP).toBool();
            // The fanship state is one for the whole account, so it is counted only for the
            // service type 4, ZORBI in the tables below.
            record.zorbiFanship = platform->getServiceType() == 4 && TVCAPIZorbi::isZorbiFanship();
            records.append(record);
        }
        return records;
    });
    TVCSyncServerManager::setShoppingLiveQualitySource([]() {
        QList<bool> flags;
        TVCPlatformApi *api = TVCPlatformApi::instance();
        if (!api)
            return flags;
        for (TVCPlatformBase *platform : api->getActivePlatforms())
            // The shopping-live folder is above this one: its platform answers through a property.
            if (platform->getServiceType() == 8)
                flags.append(platform->property("slvHigh").toBool());
        return flags;
    });
    TVCFrontendApi::setLiveService([]() { return TVCPlatformTalvo::instance()->getVideoSeq().toInt(); },
                                 [](int type, const QVariantMap &fields) {
                                     if (TVCPlatformApi *api = TVCPlatformApi::instance())
                                         api->sendUsageLogByType(type, fields);
                                 });
}

void removePolicySources()
{
    TVCServerStreamHandler::setActivePlatformsSource({});
    TVCSyncServerManager::setShoppingLiveQualitySource({});
    TVCFrontendApi::setLiveService({}, {});
}

void deleteCoordinator()
{
    // The sources go first because they reach back into the coordinator through instance().
    removePolicySources();
    delete g_coordinator;
    g_coordinator = nullptr;
    g_coordinatorGone = true;
}

void flowLog(const char *text)
{
    // Kept in a named string so that the pointer from c_str() stays valid for the whole log call.
    const std::string seq = TVCPlatformTalvo::instance()->getVideoSeq().toStdString();
    TVC_LOG_FLOW_VIDEO_SEQ(TVC_LOG_INFO, kModule, "LiveStatus", seq.c_str(), "%s", text);
}

// The three tables are parallel and indexed by service type, so a new service needs an entry at
// the same place in each and a higher bound in tableText.
const char *const kServiceIds[] = {"CUSTOM", "TWITCH", "YOUTUBE", "FACEBOOK", "ZORBI",
                                   "KELTOTV", "CIRKLO", "AFREECATV", "SHOPPINGLIVE"};
const char *const kDisplayNames[] = {"Custom RTMP", "Twitch", "YouTube", "Facebook", "ZORBI",
                                     "KELTO TV", "CIRKLO", "afreecaTV", "Kelto Shopping LIVE"};
const char *const kServiceNames[] = {"rtmp_custom", "Twitch", "YouTube / YouTube Gaming", "Facebook Live", "Zorbi",
                                     "KeltoTv", "CIRKLO", "AFREECATV", "Kelto Shopping LIVE"};

// Type 4 gives "ZORBI" from the first table; -1 or 9 is out of range and gives a null string.
QString tableText(const char *const *table, int type)
{
    return type >= 0 && type < 9 ? QString::fromLatin1(table[type]) : QString();
}

} // namespace

QString TVCPlatformApi::serviceIdOf(int type)
{
    return tableText(kServiceIds, type);
}

QString TVCPlatformApi::displayNameOf(int type)
{
    return tableText(kDisplayNames, type);
}

QString TVCPlatformApi::serviceNameOf(int type)
{
    return tableText(kServiceNames, type);
}

TVCPlatformApi *TVCPlatformApi::instance()
{
    if (!g_coordinator && !g_coordinatorGone) {
        g_coordinator = new TVCPlatformApi;
        if (QCoreApplication *app = QCoreApplication::instance()) {
            // The first caller may be on another thread. Moving the object to the application's
            // thread makes its queued slots run there.
            g_coordinator->moveToThread(app->thread());
            // After the event loop and the main window are gone; never made again.
            qAddPostRoutine(deleteCoordinator);
        }
        // ---- the chat pages' requests reach the bridge
        g_coordinator->installWebBridge();
    }
    return g_coordinator;
}

TVCPlatformApi::TVCPlatformApi()
{
    TVC_INFO(kModule, "%p %s", this, "TVCPlatformApi::TVCPlatformApi");
    recordEndViewTimer.setSingleShot(true);
    recordEndViewTimer.setInterval(100);
    connect(&recordEndViewTimer, &QTimer::timeout, this, [this]() { showEndView(true, true); });
    TVCBasicProperties::setConfirmedEditHandler(
        [this](obs_source_t *source, obs_data_t *oldSettings, obs_data_t *newSettings) {
            sendSourceUsageLog(source, oldSettings, newSettings);
        });
}

TVCPlatformApi::~TVCPlatformApi()
{
    TVC_INFO(kModule, "%p %s", this, "TVCPlatformApi::~TVCPlatformApi");
    // The handler captures this, so it must be gone before the members it would use.
    TVCBasicProperties::setConfirmedEditHandler(nullptr);
    // The list is emptied under the lock and deleted after its release, so a platform's destructor
    // that asks for the list cannot block on the mutex and finds it empty.
    std::list<TVCPlatformBase *> owned;
    {
        QMutexLocker locker(&platformsMutex);
        owned.swap(platforms);
    }
    // Takes the same function and pointer pair as the registration; with any other pair libobs
    // would keep calling into a deleted object.
    obs_frontend_remove_event_callback(onFrontendEvent, this);
    for (TVCPlatformBase *platform : owned)
        delete platform;
    stopMqtt();
}

void TVCPlatformApi::onFrontendEvent(enum obs_frontend_event event, void *param)
{
    if (auto *self = static_cast<TVCPlatformApi *>(param))
        self->handleFrontendEvent(int(event));
}

// A second call returns at once; repeating the connections would run each slot twice per signal.
bool TVCPlatformApi::initialize()
{
    if (m_initialized)
        return true;
    m_initialized = true;
    obs_frontend_add_event_callback(onFrontendEvent, this);
    installPolicySources();

    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    // Queued like the other store connections: the slot runs from the event loop in this object's
    // thread, after the store's own code has finished.
    connect(
        store, &TVCChannelDataAPI::channelActiveChanged, this,
        [this](const QString &uuid, bool enable) { enable ? onActive(uuid) : onInactive(uuid); }, Qt::QueuedConnection);
    connect(store, &TVCChannelDataAPI::channelAdded, this, &TVCPlatformApi::onAddChannel, Qt::QueuedConnection);
    connect(store, &TVCChannelDataAPI::channelModified, this, &TVCPlatformApi::onUpdateChannel, Qt::QueuedConnection);
    connect(store, &TVCChannelDataAPI::channelRemoved, this, &TVCPlatformApi::onRemoveChannel, Qt::QueuedConnection);
    // A channel whose creation failed is dropped the same way as a removed one.
    connect(store, &TVCChannelDataAPI::channelCreateError, this, &TVCPlatformApi::onRemoveChannel,
            Qt::QueuedConnection);
    connect(store, &TVCChannelDataAPI::sigAllClear, this, &TVCPlatformApi::onClearChannel, Qt::QueuedConnection);
    // The prepare state is announced before onPrepareLive because that can fail within the call.
    // Its livePrepared(false) then switches the state off; in the reverse order the state would
    // stay on.
    connect(
        store, &TVCChannelDataAPI::broadcastGo, this,
        [this]() {
            emit enterLivePrepareState(true);
            onPrepareLive();
        },
        Qt::QueuedConnection);
    connect(store, &TVCChannelDataAPI::stopBroadcastGo, this, &TVCPlatformApi::onPrepareFinish, Qt::QueuedConnection);
    // A successful preparation keeps the prepare state on; liveStarted ends it, or resetToNormal
    // when the start never comes.
    connect(this, &TVCPlatformApi::livePrepared, this, [this](bool value) {
        if (!value)
            emit enterLivePrepareState(false);
    });
    connect(this, &TVCPlatformApi::liveStarted, this, [this]() { emit enterLivePrepareState(false); });
    return true;
}

void TVCPlatformApi::handleFrontendEvent(int event)
{
    switch (event) {
    case OBS_FRONTEND_EVENT_STREAMING_STARTED:
        flowLog("receive obs start streaming callback message");
        onLiveStarted();
        break;
    case OBS_FRONTEND_EVENT_STREAMING_STOPPED:
        flowLog("receive obs stop streaming callback message");
        onLiveStopped();
        break;
    case OBS_FRONTEND_EVENT_RECORDING_STARTED:
        flowLog("receive obs start recording callback message");
        onRecordingStarted();
        break;
    case OBS_FRONTEND_EVENT_RECORDING_STOPPED:
        flowLog("receive obs stop recording callback message");
        onRecordingStoped();
        break;
    case OBS_FRONTEND_EVENT_EXIT:
        // Blocks here in a nested event loop until the outputs have ended or the wait runs out.
        ensureStopOutput();
        break;
    case OBS_FRONTEND_EVENT_REPLAY_BUFFER_STARTED:
        TVC_INFO(kModule, "%s receive obs start replaybuffer callback message", "live status:");
        onReplayBufferStarted();
        break;
    case OBS_FRONTEND_EVENT_REPLAY_BUFFER_STOPPED:
        TVC_INFO(kModule, "%s receive obs stop replaybuffer callback message", "live status:");
        onReplayBufferStoped();
        break;
    case OBS_FRONTEND_EVENT_VIRTUALCAM_STARTED:
        flowLog("receive obs start virtual camera callback message");
        onVirtualCameraStarted();
        break;
    case OBS_FRONTEND_EVENT_VIRTUALCAM_STOPPED:
        flowLog("receive obs stop virtual camera callback message");
        onVirtualCameraStopped();
        break;
    default: break;
    }
}

void TVCPlatformApi::raiseExtendedEvent(int event)
{
    // The frontend API has no extended-event dispatch of its own yet, and its extension numbers
    // 6 and 7 mean other things: only logged.
    TVC_INFO(kModule, "extended frontend event %d", event);
}

// Event 6 belongs to the start of a live, as to that of a recording. Event 7 waits for the end of
// both: it comes from here when no recording runs, and otherwise from onRecordingStoped once the
// status is Normal.
void TVCPlatformApi::setLiveStatus(LiveStatus status)
{
    liveStatus = status;
    if (status == LiveStarted)
        raiseExtendedEvent(6);
    else if (status == Normal && !recordingActive && TVCMainWindow::Get())
        raiseExtendedEvent(7);
}

bool TVCPlatformApi::isZorbiFanshipLive()
{
    return TVCAPIZorbi::isZorbiFanship();
}

void TVCPlatformApi::stopStreamingWithReason(const QString &reason, int source)
{
    // The reason goes in before the stop request, because onPrepareFinish puts "Click finish
    // button" wherever it finds none.
    setLiveEndReason(reason, source);
    emit TVCChannelDataAPI::getInstance()->toStopBroadcast();
}

// Source 2 with "disconnected" is kept as "OBS message disconnected", and source 3 keeps the text
// as given. An unlisted source leaves the earlier reason in place.
void TVCPlatformApi::setLiveEndReason(const QString &reason, int source)
{
    switch (source) {
    case 0: m_liveEndReason = QStringLiteral("MQTT message ") + reason; break;
    case 2: m_liveEndReason = QStringLiteral("OBS message ") + reason; break;
    case 3: m_liveEndReason = reason; break;
    default: return;
    }
    TVC_INFO(kModule, "live end reason: %s", m_liveEndReason.toUtf8().constData());
}

QWidget *TVCPlatformApi::alertParent() const
{
    return TVCMainWindow::Get();
}

// ---- the chains

void TVCPlatformApi::onPrepareLive()
{
    // Set before the checks: prepareLiveCallback returns without effect in any other state, so a
    // failure reported earlier would be lost.
    setLiveStatus(PrepareLive);
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!main || !main->CheckStreamEncoder()) {
        TVC_WARN(kModule, "%s %s the stream encoder is not available", kPrepare, "TVCPlatformApi::onPrepareLive");
        prepareLiveCallback(false);
        return;
    }
    // Cleared for each broadcast, since resetToNormal reports both flags in liveEnded and the old
    // reason would hide the default one.
    apiPrepared = false;
    apiStarted = false;
    m_liveEndReason.clear();
    isToTalvo = true;

    config_t *profile = main->GetProfileConfig();
    const int cx = profile ? int(config_get_uint(profile, "Video", "OutputCX")) : 0;
    const int cy = profile ? int(config_get_uint(profile, "Video", "OutputCY")) : 0;
    // The shorter side decides, so portrait and landscape count alike: 1920x1080 and 1080x1920
    // stay with Talvo, 2560x1440 does not. Without a profile the size is 0x0 and passes.
    if (std::min(cx, cy) > 1080 || hasSelectedZorbiChannel()) {
        TVC_INFO(kModule, "%s %s output resolution greater 1080p(%dx%d) or contains zorbi channel", kPrepare,
                 "TVCPlatformApi::onPrepareLive", cx, cy);
        isToTalvo = false;
    }

    const QSet<QString> valid = getValidChannels();
    sortPlatforms();
    liveChannelUuids.clear();
    QList<TVCPlatformBase *> active = getActivePlatforms();
    checkActivedPlatform(active, valid);
    if (active.isEmpty()) {
        TVC_INFO(kModule, "%s %s ActiveChannel list is Empty", kPrepare, "TVCPlatformApi::onPrepareLive");
        prepareLiveCallback(false);
        return;
    }
    checkStepState(active);
    // Without Talvo a single platform may go on; two or more open the resolution view and the
    // preparation stops here.
    if (!isToTalvo && active.size() >= 2) {
        showResolutionView(recordingActive);
        return;
    }
    QString alertText;
    if (!TVCServerStreamHandler::instance()->isSupportedResolutionFPS(alertText)) {
        unsupportedResolution(alertText);
        return;
    }
    bool failed = false;
    // The bitrate check concerns only a broadcast to several platforms, the network check every
    // one.
    if (active.size() > 1) {
        checkBitrate(failed);
        if (failed)
            return;
    }
    checkNetwork(failed);
    if (failed)
        return;
    stepCount = 0;
    updatePlatformsStep(active);

    QString tip;
    bool canOnOff = false;
    bool selected = false;
    TVCServerStreamHandler::instance()->getWatermarkPolicy(tip, canOnOff, selected);
    // The choice goes both to the global config and to libobs, so that the stored setting and the
    // picture agree.
    if (config_t *global = GetGlobalConfig())
        config_set_bool(global, "General", "Watermark", selected);
    obs_watermark_set_enabled(selected);

    // The first platform starts the chain; when checkWaterMark returns false no platform is asked.
    if (checkWaterMark())
        active.first()->onPrepareLive(true);
}

// Ends the preparation once: it moves the status to ToStart or back to Normal, so a second answer
// finds another state and is ignored. The status changes before the platforms and listeners are
// told, so they read the new one.
void TVCPlatformApi::prepareLiveCallback(bool value)
{
    if (liveStatus != PrepareLive)
        return;
    apiPrepared = value;
    if (value) {
        TVC_INFO(kModule, "%s %s value(%s) setLiveStatus(ToStart)", kPrepare, "TVCPlatformApi::prepareLiveCallback",
                 "true");
        setLiveStatus(ToStart);
    } else {
        TVC_INFO(kModule, "%s %s value(%s) setLiveStatus(Normal)", kPrepare, "TVCPlatformApi::prepareLiveCallback",
                 "false");
        apiStarted = false;
        setLiveStatus(Normal);
    }
    for (TVCPlatformBase *platform : getActivePlatforms())
        platform->onAllPrepareLive(value);
    // A failed preparation never passes through resetToNormal, so its liveEnded is sent from here.
    if (!value)
        emit liveEnded(false, false);
    emit livePrepared(value);
}

void TVCPlatformApi::onLiveStarted()
{
    setLiveStatus(LiveStarted);
    const QList<TVCPlatformBase *> active = getActivePlatforms();
    // With no platform to confirm the start, it counts as failed.
    if (active.isEmpty())
        onLiveStartedByAll(false);
    else
        active.first()->onLiveStarted(true);
}

void TVCPlatformApi::onLiveStartedByAll(bool value)
{
    if (liveStatus != LiveStarted)
        return;
    apiStarted = value;
    // Living is entered even when value is false, because the output is already streaming;
    // apiStarted keeps the platforms' answer for liveEnded.
    setLiveStatus(Living);
    for (TVCPlatformBase *platform : getActivePlatforms())
        platform->onAlLiveStarted(value);
    bool withStatistics = false;
    // The chat pages learn the broadcast's platforms.
    if (value)
        sendWebTalvoEvent(false);
    // A rehearsal and a failed start get no live-status client.
    if (value && !TVCChannelDataAPI::getInstance()->isRehearsal) {
        withStatistics = isToTalvo || hasActiveAfreecaTVOrShoppingLive();
        startMqtt(TVCPlatformTalvo::instance()->getVideoSeq().toInt(), withStatistics);
    }
    // The counts are reset before liveStarted, so its listeners do not read those of the last
    // broadcast.
    resetLiveStatistics();
    emit liveStarted(value);
    // A YouTube broadcast that does not start by itself needs the user's hand on YouTube's side;
    // a start that failed has nothing to start there.
    if (value)
        QMetaObject::invokeMethod(this, &TVCPlatformApi::showYoutubeAutoStartNotice, Qt::QueuedConnection);
}

// Writes "0" only into counts a record already has: a channel without likes does not gain a likes
// field. The channels come from liveChannelUuids, which onPrepareLive clears for each broadcast.
void TVCPlatformApi::resetLiveStatistics()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    for (const QString &uuid : liveChannelUuids) {
        store->changeChannelInfo(uuid, [](QVariantMap &record) {
            for (const QString &key : {channel_data::g_viewers, channel_data::g_likes, channel_data::g_comments,
                                       QStringLiteral("total_viewers")})
                if (record.contains(key))
                    record.insert(key, QStringLiteral("0"));
        });
    }
}

void TVCPlatformApi::onPrepareFinish()
{
    // A repeated stop request, or one that arrives while the live is already ending, is dropped
    // here.
    if (liveStatus >= PrepareFinish)
        return;
    setLiveStatus(PrepareFinish);
    if (m_liveEndReason.isEmpty())
        m_liveEndReason = QStringLiteral("Click finish button");
    const QList<TVCPlatformBase *> active = getActivePlatforms();
    if (active.isEmpty())
        prepareFinishToStop();
    else
        active.first()->onPrepareFinish();
}

// Asks for the output to stop; the chain goes on in onLiveStopped when the frontend reports the
// stream stopped.
void TVCPlatformApi::prepareFinishToStop()
{
    if (liveStatus != PrepareFinish)
        return;
    setLiveStatus(ToStop);
    emit liveToStop();
}

void TVCPlatformApi::onLiveStopped()
{
    const int status = liveStatus;
    // Every state from ToStart to ToStop is accepted, so a connection that fails while starting or
    // drops while Living ends through the same chain without a stop request. A stop outside that
    // range is logged and ignored.
    if (status < ToStart || status > ToStop) {
        TVC_WARN(kModule, "TVCPlatformApi::onLiveStopped Unexpected status, %d", status);
        return;
    }
    // Set before the platforms are called, because liveStoppedToEnded acts only in this state.
    setLiveStatus(LiveStopped);
    // The frontend API has no JavaScript dispatch yet: no "end" page event is sent.
    stopMqtt();
    const QList<TVCPlatformBase *> active = getActivePlatforms();
    if (active.isEmpty())
        liveStoppedToEnded();
    else
        active.first()->onLiveStopped();
}

void TVCPlatformApi::liveStoppedToEnded()
{
    if (liveStatus == LiveStopped)
        onLiveEnded();
}

void TVCPlatformApi::onLiveEnded()
{
    setLiveStatus(LiveEnded);
    const QList<TVCPlatformBase *> active = getActivePlatforms();
    if (active.isEmpty())
        resetToNormal();
    else
        active.first()->onLiveEnded();
}

// Its signals go out while the status is still LiveEnded, outputStopped only after it is Normal.
// That last signal means that no output is left, so it is withheld while a recording, replay
// buffer or virtual camera runs.
void TVCPlatformApi::resetToNormal()
{
    if (liveStatus != LiveEnded)
        return;
    emit enterLivePrepareState(false);
    emit liveEnded(apiPrepared, apiStarted);
    emit liveEndedForUi();
    setLiveStatus(Normal);
    if (!recordingActive && !replayBufferActive && !virtualCamActive)
        emit outputStopped();
}

// ---- the other outputs

void TVCPlatformApi::onRecordingStarted()
{
    recordingActive = true;
    sendRecordResultLog(true, QString(), 0);
    raiseExtendedEvent(6);
}

void TVCPlatformApi::onRecordingStoped()
{
    recordingActive = false;
    // While a broadcast is under way its own resetToNormal takes over the closing event and
    // outputStopped.
    if (liveStatus != Normal)
        return;
    raiseExtendedEvent(7);
    if (!replayBufferActive && !virtualCamActive)
        emit outputStopped();
}

void TVCPlatformApi::onReplayBufferStarted()
{
    replayBufferActive = true;
}

void TVCPlatformApi::onReplayBufferStoped()
{
    replayBufferActive = false;
    // Whichever output ends last sends outputStopped: with the camera still on nothing is sent
    // here, and onVirtualCameraStopped does it later.
    if (liveStatus == Normal && !recordingActive && !virtualCamActive)
        emit outputStopped();
}

void TVCPlatformApi::onVirtualCameraStarted()
{
    virtualCamActive = true;
}

void TVCPlatformApi::onVirtualCameraStopped()
{
    virtualCamActive = false;
    if (liveStatus == Normal && !recordingActive && !replayBufferActive)
        emit outputStopped();
}

void TVCPlatformApi::ensureStopOutput()
{
    const int status = liveStatus;
    TVC_INFO(kModule, "TVCPlatformApi::ensureStopOutput: %d %d %d %d", replayBufferActive, bool(recordingActive),
             status, virtualCamActive);
    isStopForExit = true;
    // Reads the status at each call, since it changes while the loop below runs.
    const auto living = [this]() { return liveStatus >= LiveStarted && liveStatus <= ToStop; };
    // A stream still connecting cannot be stopped before it connects or fails (libobs joins its
    // connect thread), and the live service has heard its start: its end follows either way.
    const bool connecting = status == ToStart;
    if (!recordingActive && !replayBufferActive && !virtualCamActive && !living() && !connecting)
        return;
    QEventLoop loop;
    // One signal is enough to end the wait, as outputStopped is sent only when all four outputs
    // have ended.
    connect(this, &TVCPlatformApi::outputStopped, &loop, &QEventLoop::quit);
    // endLive can run again while a stream connects; this flag lets the log and the stop request
    // go out only once.
    bool liveEnding = false;
    const auto endLive = [this, &liveEnding, living]() {
        if (liveEnding || !living())
            return;
        liveEnding = true;
        flowLog("obs exit event causes stopping the push stream");
        sendLiveResultLog(true, QString(), 0);
        stopStreamingWithReason(QStringLiteral("end live because obs exit event causes stopping the push stream"), 3);
    };
    endLive();
    QTimer connected;
    if (connecting) {
        flowLog("obs exit event while the push stream connects: it ends once connected or failed");
        // A start that never reached the output (the channels' thread gone first) is not waited for.
        QElapsedTimer idle;
        idle.start();
        connect(&connected, &QTimer::timeout, &loop, [this, &loop, &idle, endLive]() {
            endLive();
            TVCMainWindow *main = TVCMainWindow::Get();
            const BasicOutputHandler *handler = main ? main->GetOutputHandler() : nullptr;
            if (liveStatus != ToStart || (handler && (handler->StreamingConnecting() || handler->StreamingActive())))
                idle.restart();
            else if (idle.elapsed() > kExitNoStartMs)
                loop.quit();
        });
        connected.start(50);
    }
    if (TVCMainWindow *main = TVCMainWindow::Get()) {
        if (replayBufferActive)
            main->StopReplayBuffer();
        if (virtualCamActive)
            main->StopVirtualCam();
    }
    if (recordingActive) {
        TVC_INFO(kModule, "TVCPlatformApi::ensureStopOutput: toStopRecord");
        emit TVCChannelDataAPI::getInstance()->toStopRecord();
    }
    // An output that never reports its end must not hold the exit forever: the wait is cut at 15
    // s, or at 40 s if the stream was still connecting.
    QTimer::singleShot(connecting ? kExitConnectWaitMs : kExitWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    TVC_INFO(kModule, "TVCPlatformApi::ensureStopOutput.end: %d %d %d", replayBufferActive, bool(recordingActive),
             int(liveStatus));
}

// ---- the streaming service

void TVCPlatformApi::saveStreamSettings(const QString &name, const QString &server, const QString &key)
{
    // The service is not replaced under a running broadcast.
    if (liveStatus == Living)
        return;
    // The service belongs to the main window's libobs.
    if (!TVCMainWindow::Get() || !obs_initialized()) {
        TVC_WARN(kModule, "stream settings not saved: no main window");
        return;
    }
    const QByteArray nameText = name.toUtf8();
    // The log gets the masked address and never the stream key.
    const QString masked = tvc_masking_stream_info(server);
    const std::string seq = TVCPlatformTalvo::instance()->getVideoSeq().toStdString();
    TVC_LOG_FLOW_VIDEO_SEQ(TVC_LOG_INFO, kModule, "LiveStatus", seq.c_str(), "save straming info name=%s, StreamUrl=%s",
                           nameText.constData(), masked.toUtf8().constData());
    // Returns a fresh object whose single reference passes to the caller; the auto-release holder
    // below frees it.
    const auto streamSettings = [&nameText, &server, &key]() {
        obs_data_t *made = obs_data_create();
        obs_data_set_string(made, "service", nameText.constData());
        obs_data_set_string(made, "server", server.toUtf8().constData());
        obs_data_set_string(made, "key", key.toUtf8().constData());
        return made;
    };
    OBSDataAutoRelease settings = streamSettings();
    // The frontend keeps ownership of this service, so it is not released here.
    obs_service_t *current = obs_frontend_get_streaming_service();
    // Hotkeys are bound to the service object, so they are saved from the old one and given to the
    // new one; with no current service there are none.
    OBSDataAutoRelease hotkeys = current ? obs_hotkeys_save_service(current) : nullptr;
    // rtmp-services streams only to the services it lists: any other name (the relay's "Talvo",
    // a custom server) streams as a custom server with the same address and key. A listed
    // service that puts an address of its own in place of the platform's (Facebook's) does too.
    const bool common = commonServiceKnows(nameText.constData());
    OBSServiceAutoRelease service =
        obs_service_create(common ? "rtmp_common" : "rtmp_custom", "default_service", settings, hotkeys);
    if (service && common) {
        const char *url = obs_service_get_url(service);
        // A listed service stays only if its address equals server exactly; a null or different
        // one leads to a custom service, so that the stream goes to the address the platform gave.
        if (!url || server != QString::fromUtf8(url)) {
            TVC_INFO(kModule, "stream settings: %s streams as a custom server", nameText.constData());
            // The listed service rewrote the settings it was given: the custom one gets new ones.
            settings = streamSettings();
            // The assignment also releases the listed service made above.
            service = obs_service_create("rtmp_custom", "default_service", settings, hotkeys);
        }
    }
    // If creation failed, the service used so far stays in place.
    if (!service)
        return;
    // Set before saving, because the save writes out the frontend's current service.
    obs_frontend_set_streaming_service(service);
    obs_frontend_save_streaming_service();
}
