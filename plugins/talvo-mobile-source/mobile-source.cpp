/*
 * Runs a studio source that shows the video and sound a phone sends to the source's own stream
 * server. Other threads post media states, sizes and output mode requests; video_tick takes them
 * up, one media state a tick, and runs the timeouts that follow a lost stream. Disconnects restart
 * the server on a worker thread, while the recursive lock keeps the tick away from half-changed
 * state. The plugin API's callbacks reach a source through a registry of live sources, which the
 * constructor joins and the destructor leaves first.
 */
#include "mobile-source.h"

#include "MobileLog.h"
#include "PhonePairingQuestion.h"
#include "TVCMobileSourceAPI.h"

#include "app-state.h"
#include "frontkit-channels.h"
#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QPluginLoader>
#include <QWidget>

#include <obs.hpp>
#include <util/platform.h>

#include <algorithm>
#include <cstring>
#include <set>

#include <pthread.h>

#define SOURCE_LOG(level, format, ...)                                                                       \
    MOBILE_LOG(level, "[%p]: %s " format, static_cast<void *>(this), key().c_str(), ##__VA_ARGS__)

namespace {

constexpr int64_t kSecond = 1'000'000'000;

std::atomic<mobile_clock_fn> g_clock {os_gettime_ns};

// The sources alive in the process: the API's callbacks may arrive while a source goes.
std::mutex g_sourcesLock;
std::set<mobile_source *> g_sources;

// The registry lock is held while the handler runs, so a source being destroyed waits in its
// destructor until the handler is done. The pointer is only compared until it is found in the set,
// so a stale one is not dereferenced. A handler must not create or destroy a source, because this
// mutex is not recursive. Handlers may take a source's lock inside, so code holding that lock must
// not come here.
template <typename Handler> void withLiveSource(void *userData, Handler handler)
{
    std::lock_guard<std::mutex> guard(g_sourcesLock);
    auto *self = static_cast<mobile_source *>(userData);
    if (g_sources.count(self))
        handler(self);
}

// At most limit bytes of text, never splitting a UTF-8 character.
std::string cutUtf8(const std::string &text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    // text[end] is the first byte left out; while it is a continuation byte, the cut would fall
    // inside a character. With limit 4 and "abc" plus a two-byte letter, byte 4 is a continuation,
    // so the cut moves to 3 and "abc" remains.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The display name's suffix in a buffer of size bytes, as the source list shows it.
std::string nameSuffix(const std::string &name, size_t size)
{
    // One byte is kept for a terminating zero: a size of 32 gives at most 31 bytes. A long name
    // loses its closing bracket first.
    return cutUtf8("(" + name + ")", size - 1);
}

// The frame borrows the image's pixels without a copy, so the image must stay alive and unchanged
// as long as the frame is used. The line size assumes four bytes a pixel, which loadImage ensures
// by converting.
mobile_frame frameOf(const QImage &image)
{
    mobile_frame record;
    record.frame.data[0] = const_cast<uint8_t *>(image.constBits());
    record.frame.linesize[0] = uint32_t(image.width()) * 4;
    record.frame.width = uint32_t(image.width());
    record.frame.height = uint32_t(image.height());
    record.frame.format = VIDEO_FORMAT_RGBA;
    record.flag = 1;
    return record;
}

// A picture that can't be loaded comes back null, and the callers test for that before they build
// or show a frame from it.
QImage loadImage(const char *path)
{
    QImage image(QString::fromLatin1(path));
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGBA8888);
}

// The scale an item needs so that its larger side keeps its canvas size across a size change.
vec2 itemScale(obs_sceneitem_t *item, uint32_t ow, uint32_t oh, uint32_t nw, uint32_t nh)
{
    vec2 scale;
    obs_sceneitem_get_scale(item, &scale);
    const float old = float(std::max(ow, oh));
    // The new larger side picks the axis whose scale is carried over, and both axes get the
    // result. An item at 0.5 going from 1920x1080 to 1280x720 gets 0.5 * 1920 / 1280 = 0.75, so
    // its width on the canvas stays 960. A new size of zero keeps the scale instead of dividing by
    // zero.
    const float base = nw > nh ? scale.x : scale.y;
    const float divisor = float(nw > nh ? nw : nh);
    vec2 result;
    result.x = result.y = divisor > 0.0f ? base * old / divisor : base;
    return result;
}

void getQrImageProc(void *data, calldata_t *cd)
{
    auto *self = static_cast<mobile_source *>(data);
    QImage *image = self->get_qr_image();
    if (!image)
        return;
    // get_qr_image hands over its own copy, which is deleted here once converted. Without a QR
    // image the outputs stay unset.
    const QImage rgba = image->convertToFormat(QImage::Format_RGBA8888);
    delete image;
    if (rgba.isNull())
        return;
    const size_t row = size_t(rgba.width()) * 4;
    // The buffer is not freed here: it passes to the caller of the procedure, who releases it with
    // bfree. Rows are copied one by one so that the result is packed at width * 4 bytes whatever
    // the image's own line length.
    auto *pixels = static_cast<uint8_t *>(bmalloc(row * size_t(rgba.height())));
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(pixels + row * size_t(y), rgba.constScanLine(y), row);
    calldata_set_ptr(cd, "rgba", pixels);
    calldata_set_int(cd, "width", rgba.width());
    calldata_set_int(cd, "height", rgba.height());
}

} // namespace

void mobile_set_clock(mobile_clock_fn clock)
{
    // Null brings back the system clock, so mobile_now has a function to call at any time.
    g_clock = clock ? clock : os_gettime_ns;
}

int64_t mobile_now()
{
    return int64_t(g_clock.load()());
}

TVCMobileSourceAPI *get_mobile_source_api(const QString &name)
{
    static std::mutex cacheLock;
    static QHash<QString, QObject *> cache;
    // The lock also covers the loading, so threads that ask at the same time load a plugin once. A
    // failed load is not cached, and the next call tries again.
    std::lock_guard<std::mutex> guard(cacheLock);
    if (QObject *plugin = cache.value(name))
        return static_cast<TVCMobileSourceAPI *>(plugin->qt_metacast(TVCMobileSourceAPI_iid));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/talvo-plugins");
    if (!QCoreApplication::libraryPaths().contains(folder, Qt::CaseSensitive))
        QCoreApplication::addLibraryPath(folder);
    // The loader going out of scope does not unload the plugin, so the cached instance stays
    // usable.
    QPluginLoader loader(name);
    QObject *instance = loader.instance();
    if (instance && instance->qt_metacast(TVCMobileSourceAPI_iid)) {
        cache.insert(name, instance);
        return static_cast<TVCMobileSourceAPI *>(instance->qt_metacast(TVCMobileSourceAPI_iid));
    }
    qDebug() << " error load plugin " << loader.errorString() << QCoreApplication::applicationDirPath() << "("
             << QCoreApplication::libraryPaths().join(QStringLiteral(", ")) << ")";
    return nullptr;
}

mobile_source::mobile_source(obs_data_t *settings, obs_source_t *owner) : source(owner)
{
    obs_source_declare_partial_property(source);
    proc_handler_add(obs_source_get_proc_handler(source), "void get_qr_image(out ptr rgba, out int width, out int height)",
                     getQrImageProc, this);
    obs_source_set_name_ext(source, nameSuffix(tvc::plugin::text("TavloMobile.name.nodevice"), 32).c_str());
    statusText = tvc::plugin::text("TavloMobile.status.nodevices");
    // The server starts before _CreateSourceData is called, because the record is filed under the
    // server's stream identity and carries its port.
    server.Start(true);
    app = server.GetAppName();
    stream = server.GetStreamKey();
    // Drops a disconnect request saved with the settings; otherwise the update at the end of the
    // constructor would queue a disconnect at once.
    obs_data_set_bool(settings, "default_trick", false);
    {
        std::lock_guard<std::mutex> guard(g_sourcesLock);
        g_sources.insert(this);
    }
    static std::once_flag callbacks;
    // The callbacks belong to the process, not to one source: they are set once, and the userData
    // passed to them tells which source is meant.
    std::call_once(callbacks, [] {
        TVCMobileSourceAPI *api = get_mobile_source_api();
        if (!api)
            return;
        api->setDeviceInfoUpdatedCallback(
            [](void *userData) { withLiveSource(userData, [](mobile_source *self) { self->onDeviceInfoUpdated(); }); });
        api->setPhoneRemovedWithAddressCallback([](void *userData, QString address) {
            withLiveSource(userData, [&address](mobile_source *self) { self->onPhoneRemoved(address); });
        });
        // A phone pairs only when the user allows it.
        api->setPairingAsker(
            [api](const MobilePairingQuestion &question) {
                QString sourceName;
                bool live = false;
                // Only the name is read under the registry lock. The question is asked after the
                // lock is released, and a source that has gone by then is refused outright.
                withLiveSource(question.userData, [&](mobile_source *self) {
                    live = true;
                    sourceName = QString::fromUtf8(obs_source_get_name(self->source));
                });
                if (!live) {
                    api->answerPairing(question.id, false);
                    return;
                }
                const quint64 id = question.id;
                // The answer captures the API and the id but not the source, so it still works if
                // the source is destroyed while the question is open.
                PhonePairingQuestion::ask(id, sourceName, question.deviceName, question.address,
                                          [api, id](bool allow) { api->answerPairing(id, allow); });
            },
            [](quint64 id) { PhonePairingQuestion::withdraw(id); });
    });
    _CreateSourceData();
    placeholderImage = loadImage(":/mobile/images/placeholder.png");
    if (!placeholderImage.isNull()) {
        // The placeholder's size is the starting point for rescaling, since it is the first
        // picture shown.
        shownWidth = pendingWidth = uint32_t(placeholderImage.width());
        shownHeight = pendingHeight = uint32_t(placeholderImage.height());
        placeholderFrame = frameOf(placeholderImage);
    }
    audioImage = loadImage(":/mobile/images/ic-connect-audio.png");
    if (!audioImage.isNull())
        audioFrame = frameOf(audioImage);
    show_frame(placeholderFrame);
    worker = std::thread([this] { runWorker(); });
    update(settings);
}

mobile_source::~mobile_source()
{
    {
        std::lock_guard<std::mutex> guard(g_sourcesLock);
        // Leaving the registry comes first: it waits for a callback in progress and turns later
        // ones away before anything is torn down.
        g_sources.erase(this);
    }
    {
        std::lock_guard<std::mutex> guard(workerLock);
        // Set under the worker's lock, so the worker can't miss the wake between testing the flag
        // and going to sleep. Disconnects still queued are dropped; one already running is
        // finished before the join returns.
        workerStop = true;
    }
    workerWake.notify_all();
    if (worker.joinable())
        worker.join();
    // This must follow the join, because a running _Disconnect registers a fresh record that would
    // otherwise be left behind.
    if (TVCMobileSourceAPI *api = get_mobile_source_api())
        api->removeSourceData(QString::fromStdString(key()));
    server.Stop();
}

std::string mobile_source::key() const
{
    return server.GetStreamIdentity();
}

// States are handled in the order they were posted. Once 64 are waiting, further ones are dropped.
void mobile_source::post_media_state(uint8_t state)
{
    std::lock_guard<std::mutex> guard(queueLock);
    // A stream posts two states; a flood of connections must not grow the queue without end.
    if (mediaStateQueue.size() < 64)
        mediaStateQueue.push_back(state);
}

void mobile_source::post_output_mode_request()
{
    // A flag and not a queue: several requests before the next tick are handled as one.
    outputModeQueued = true;
}

void mobile_source::post_resolution(uint32_t width, uint32_t height)
{
    std::lock_guard<std::mutex> guard(queueLock);
    // Only the latest size counts, so a new one overwrites a size not yet taken by
    // rescale_scene_items.
    resolutionQueue = std::make_pair(width, height);
}

// Without the API nobody can grant permission, so the publish is refused.
bool mobile_source::mayPublish(const std::string &address)
{
    TVCMobileSourceAPI *api = get_mobile_source_api();
    return api && api->mayPublish(QString::fromStdString(key()), QString::fromStdString(address));
}

void mobile_source::output_video(const obs_source_frame2 *frame, int64_t)
{
    // The lock spans both the mode test and the output. Otherwise the mode could switch to audio
    // only in between, and a late phone frame would cover the microphone picture.
    std::lock_guard<std::mutex> guard(videoLock);
    if (appliedOutputMode == 2)
        return;
    lastVideoTimestamp = frame->timestamp;
    obs_source_output_video2(source, frame);
}

void mobile_source::show_audio_image()
{
    if (audioImage.isNull())
        return;
    // The size is posted before videoLock is taken, so queueLock and videoLock are not nested
    // here.
    post_resolution(uint32_t(audioImage.width()), uint32_t(audioImage.height()));
    std::lock_guard<std::mutex> guard(videoLock);
    // One nanosecond after the last phone frame, so the picture does not count as older than what
    // it replaces.
    audioFrame.frame.timestamp = lastVideoTimestamp + 1;
    obs_source_output_video2(source, &audioFrame.frame);
}

void mobile_source::output_audio(const obs_source_audio *audio)
{
    // Stock libobs takes no null block: without blocks the source is silent.
    if (audio)
        obs_source_output_audio(source, audio);
}

void mobile_source::clear_video()
{
    obs_source_clear_video_cache(source);
}

void mobile_source::show_frame(const mobile_frame &frame)
{
    if (frame.frame.data[0])
        obs_source_output_video2(source, &frame.frame);
}

void mobile_source::refresh_properties()
{
    obs_source_update_properties(source);
}

void mobile_source::invoke_main_view(const char *slot, const QString *argument)
{
    QWidget *view = tvc_get_main_view();
    if (!view)
        return;
    // The slot is found by name, and the argument decides between its two forms. On another thread
    // the call is queued with a copy of the string, so the pointer need only last for this call.
    if (argument)
        QMetaObject::invokeMethod(view, slot, Qt::AutoConnection, Q_ARG(QString, *argument));
    else
        QMetaObject::invokeMethod(view, slot, Qt::AutoConnection);
}

void mobile_source::update(obs_data_t *settings)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    // This setting works as a one-time command: it is cleared as it is read, so the next update
    // does not disconnect again.
    if (obs_data_get_bool(settings, "default_trick")) {
        obs_data_set_bool(settings, "default_trick", false);
        requestDisconnect(true);
    }
    const int mode = int(obs_data_get_int(settings, "mode"));
    if (mode != connectionMode) {
        connectionMode = mode;
        refresh_properties();
    }
    const int output = int(obs_data_get_int(settings, "output"));
    if (output != requestedOutputMode) {
        // The mode still in effect is kept, not the last one asked for. With 0 applied and
        // requests for 1 and then 2 before the next apply, the previous mode stays 0.
        previousOutputMode = appliedOutputMode;
        requestedOutputMode = output;
        outputModeChanged = true;
    }
    initialized = true;
    // In other states the change stays marked in outputModeChanged until a later request is
    // posted.
    if (outputModeChanged && !streaming && !phoneName.empty())
        post_output_mode_request();
}

void mobile_source::_CreateSourceData()
{
    SOURCE_LOG(TVC_LOG_INFO, "_CreateSourceData");
    TVCMobileSourceAPI *api = get_mobile_source_api();
    if (!api)
        return;
    SourceUpdateObject update;
    update.key = QString::fromStdString(key());
    update.rtmpPort = server.GetPort();
    // This pointer is what identifies the source in the API's callbacks, where withLiveSource
    // looks it up before use.
    update.userData = this;
    const SourceUpdatePtr record = api->createSourceData(update);
    if (record) {
        // The record is shared with the API, so its image is copied under the record's own lock.
        QMutexLocker recordLock(&record->fieldsLock);
        qrImage = record->qrImage;
    }
    obs_source_update_partial_property(source, "update_qr_image");
}

// True means the user asked. The work is only queued here, so the caller does not wait for the
// server to restart.
void mobile_source::requestDisconnect(bool userRequest)
{
    {
        std::lock_guard<std::mutex> guard(workerLock);
        workerTasks.push_back(userRequest);
    }
    workerWake.notify_all();
}

bool mobile_source::disconnectIdle()
{
    std::lock_guard<std::mutex> guard(workerLock);
    // A task leaves the queue before it runs, so an empty queue alone would look idle in the
    // middle of a disconnect.
    return workerTasks.empty() && !workerBusy;
}

void mobile_source::runWorker()
{
    pthread_setname_np(pthread_self(), "mobile-worker");
    std::unique_lock<std::mutex> guard(workerLock);
    for (;;) {
        // The condition is tested before sleeping, so a task queued earlier is not missed, and a
        // wake without cause goes back to sleep.
        workerWake.wait(guard, [this] { return workerStop || !workerTasks.empty(); });
        if (workerStop)
            return;
        const bool userRequest = workerTasks.front();
        workerTasks.pop_front();
        workerBusy = true;
        // Released while the server restarts, so that requestDisconnect can queue more work
        // without waiting.
        guard.unlock();
        _Disconnect(userRequest);
        guard.lock();
        workerBusy = false;
    }
}

void mobile_source::_Disconnect(bool userRequest)
{
    // Held through the whole restart, so key, stream and QR image change together for anyone who
    // takes the lock.
    std::lock_guard<std::recursive_mutex> guard(lock);
    SOURCE_LOG(TVC_LOG_INFO, "_Disconnect");
    TVCMobileSourceAPI *api = get_mobile_source_api();
    // The record must go before the restart, while key() still gives the identity it was filed
    // under.
    if (api)
        api->removeSourceData(QString::fromStdString(key()));
    server.Stop();
    server.Start(true);
    // Each start draws a new key.
    stream = server.GetStreamKey();
    _CreateSourceData();
    // Sends the tick to the no-device view. Disconnects queued by the tick pass false, because it
    // has already made that switch and would repeat it.
    if (userRequest)
        disconnectRequested = true;
}

bool mobile_source::update_connected_phone()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    TVCMobileSourceAPI *api = get_mobile_source_api();
    const SourceUpdatePtr record = api ? api->getSourceData(QString::fromStdString(key())) : SourceUpdatePtr();
    const QString address = QString::fromStdString(server.GetPhoneAddress());
    // The phone's name can arrive after its stream has started. Until then this returns false and
    // changes nothing, and onDeviceInfoUpdated tries again.
    if (!record || address.isEmpty())
        return false;
    const QMap<QString, QString> names = record->phoneNamesCopy();
    const QString name = names.value(address);
    if (name.isEmpty())
        return false;
    // The name is cut to 255 bytes, and the suffix with its brackets again to 255, so a very long
    // name is shown without its end.
    phoneName = cutUtf8(name.toStdString(), 255);
    obs_source_set_name_ext(source, nameSuffix(phoneName, 256).c_str());
    const QString shown = QString::fromStdString(phoneName);
    invoke_main_view("on_mobile_connected", &shown);
    return true;
}

void mobile_source::onDeviceInfoUpdated()
{
    if (streaming && update_connected_phone())
        refresh_properties();
}

void mobile_source::onPhoneRemoved(const QString &address)
{
    // While the server knows no phone address, any removal counts; otherwise only that of the
    // current phone does. The flag is acted on by video_tick once streaming is false.
    const QString current = QString::fromStdString(server.GetPhoneAddress());
    if (current.isEmpty() || current == address)
        phoneRemoved = true;
}

void mobile_source::set_status(bool good)
{
    statusImage = good ? MOBILE_STATUS_GOOD_IMAGE : MOBILE_STATUS_BAD_IMAGE;
    statusText = tvc::plugin::text(good ? "TavloMobile.status.good" : "TavloMobile.status.bad");
}

// Clearing the phone's name also makes is_audio_only false and keeps update from posting mode
// requests. The caller holds the lock and refreshes the properties.
void mobile_source::show_no_device()
{
    obs_source_set_name_ext(source, nameSuffix(tvc::plugin::text("TavloMobile.name.nodevice"), 32).c_str());
    showQrCode = true;
    phoneName.clear();
    statusImage.clear();
    resolution.clear();
    statusText = tvc::plugin::text("TavloMobile.status.nodevices");
}

void mobile_source::media_state_changed(uint8_t state)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    SOURCE_LOG(TVC_LOG_INFO, "media_state_changed: %d", int(state));
    TVCMobileSourceAPI *api = get_mobile_source_api();
    const QString sourceKey = QString::fromStdString(key());
    if (state == OBS_MEDIA_STATE_STOPPED || state == OBS_MEDIA_STATE_ENDED || state == OBS_MEDIA_STATE_ERROR) {
        // Only the stop that ends a running stream sets the deadlines; a second stop state must
        // not push them back. A stop at 100 s schedules the bad status for 102 s, the lost alert
        // for 105 s and the return to the QR code for 160 s.
        if (streaming) {
            const int64_t now = mobile_now();
            unstableDeadline = now + 2 * kSecond;
            lostDeadline = now + 5 * kSecond;
            qrDeadline = now + 60 * kSecond;
            SOURCE_LOG(TVC_LOG_INFO, "media_state_changed: %d %lld %lld %lld", int(state),
                       static_cast<long long>(unstableDeadline.load()), static_cast<long long>(lostDeadline.load()),
                       static_cast<long long>(qrDeadline.load()));
        }
        streaming = false;
        if (api)
            api->holdServer(sourceKey, false, QString());
        return;
    }
    // States between start and stop, such as buffering, change nothing.
    if (state != OBS_MEDIA_STATE_PLAYING)
        return;
    // A new publish ends what an earlier stop had scheduled.
    unstableDeadline = 0;
    lostDeadline = 0;
    qrDeadline = 0;
    soundOnlyShown = false;
    // The counts at the start are the baseline for telling whether this stream, and not an earlier
    // one, has brought pictures.
    countsAtPlay = server.GetMediaCounts();
    showQrCode = false;
    streaming = true;
    // Placed in the future to let the stream settle: refresh_stream_status waits until more than a
    // second past this time, so a stream started at 10 s is first checked after 13 s.
    statusCheckAt = mobile_now() + 2 * kSecond;
    update_connected_phone();
    set_status(true);
    // The stream's metadata may come after its first media: the status checks read it then.
    if (!read_resolution())
        SOURCE_LOG(TVC_LOG_WARN, "RtmpServer::GetResolution(%s) is failed", app.c_str());
    // In audio only mode output_video drops the phone's frames, so the microphone picture has to
    // be put up here.
    if (appliedOutputMode == 2)
        show_audio_image();
    refresh_properties();
    obs_source_update_partial_property(source, "update_qr_image");
    if (api)
        api->holdServer(sourceKey, true, QString::fromStdString(server.GetPhoneAddress()));
}

void mobile_source::apply_output_mode()
{
    // Taking the mark and clearing it in one step makes a request without a change do nothing.
    if (!outputModeChanged.exchange(false))
        return;
    {
        // Pairs with output_video: once this block is left, a frame is judged by the new mode.
        std::lock_guard<std::mutex> video(videoLock);
        appliedOutputMode = requestedOutputMode;
    }
    if (!initialized)
        return;
    const int mode = appliedOutputMode;
    // Video only has no sound to stay in step with, so its frames are shown without buffering.
    obs_source_set_async_unbuffered(source, mode == 1);
    if (!phoneName.empty() && previousOutputMode == 2)
        obs_source_sync_clear(source);
    else
        obs_source_clear_video_cache(source);
    if (mode == 1) {
        SOURCE_LOG(TVC_LOG_INFO, "output mode to video");
        output_audio(nullptr);
    } else if (mode == 2) {
        SOURCE_LOG(TVC_LOG_INFO, "output mode to audio");
        show_audio_image();
    } else {
        SOURCE_LOG(TVC_LOG_INFO, "output mode to all");
    }
    // The API and the phone swap video only and audio only.
    const int phoneMode = mode == 1 ? 2 : mode == 2 ? 1 : 0;
    if (TVCMobileSourceAPI *api = get_mobile_source_api())
        api->setOutputMode(QString::fromStdString(key()), phoneMode);
}

bool mobile_source::read_resolution()
{
    double width = 0;
    double height = 0;
    // On failure the old text is kept. While it is empty, refresh_stream_status tries again at
    // each check.
    if (!server.GetResolution(width, height))
        return false;
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d", int(width), int(height));
    resolution = text;
    return true;
}

void mobile_source::refresh_stream_status()
{
    const int64_t now = mobile_now();
    if (now - statusCheckAt <= kSecond)
        return;
    statusCheckAt = now;
    if (resolution.empty() && read_resolution())
        refresh_properties();
    // A phone that sends sound without pictures shows the microphone picture.
    if (!soundOnlyShown && appliedOutputMode != 2) {
        const RtmpMediaCounts counts = server.GetMediaCounts();
        // Sound has grown since the start while the video count has not moved. One video message
        // is enough to rule this out, and soundOnlyShown limits the picture to once a stream.
        if (counts.audioMessages > countsAtPlay.audioMessages && counts.videoMessages == countsAtPlay.videoMessages) {
            soundOnlyShown = true;
            show_audio_image();
        }
    }
    const int64_t count = server.GetMessagesPerWindow();
    // A count of zero leaves the status as it is instead of turning it bad.
    if (!count)
        return;
    const std::string image = statusImage;
    const std::string text = statusText;
    // 31 messages in the window are good, 30 are bad. The old image and text are kept for
    // comparison, so the properties are refreshed only when the status changes.
    set_status(count > 30);
    if (image != statusImage || text != statusText)
        refresh_properties();
}

void mobile_source::rescale_scene_items()
{
    std::pair<uint32_t, uint32_t> size;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        // The size is taken out of its slot, so each posted size is handled once.
        if (!resolutionQueue)
            return;
        size = *resolutionQueue;
        resolutionQueue.reset();
    }
    if (size.first == shownWidth && size.second == shownHeight)
        return;
    pendingWidth = size.first;
    pendingHeight = size.second;
    // Items are gathered first and scaled after the enumeration, so no scale is changed while the
    // scenes are being walked. OBSSceneItem holds a reference, which keeps an item valid if it is
    // removed in between.
    struct Walk {
        mobile_source *self;
        std::vector<OBSSceneItem> items;
    } walk {this, {}};
    // Every scene, private ones too: studio mode shows the program through a private copy of the scene.
    obs_enum_all_sources(
        [](void *param, obs_source_t *sceneSource) {
            auto *w = static_cast<Walk *>(param);
            obs_scene_t *scene = obs_scene_from_source(sceneSource);
            // Returning true goes on to the next source; false would end the walk.
            if (!scene)
                return true;
            obs_scene_enum_items(
                scene,
                [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
                    auto *w = static_cast<Walk *>(param);
                    if (obs_sceneitem_get_source(item) == w->self->source)
                        w->items.emplace_back(item);
                    return true;
                },
                w);
            return true;
        },
        &walk);
    for (obs_sceneitem_t *item : walk.items) {
        const vec2 scale = itemScale(item, shownWidth, shownHeight, pendingWidth, pendingHeight);
        obs_sceneitem_set_scale(item, &scale);
    }
    // Updated after the loop, since itemScale needs the old size for every item.
    shownWidth = pendingWidth;
    shownHeight = pendingHeight;
}

void mobile_source::video_tick()
{
    if (tvc_get_app_exiting())
        return;
    // A disconnect on the worker holds the record: this frame goes without the tick.
    std::unique_lock<std::recursive_mutex> guard(lock, std::try_to_lock);
    if (!guard.owns_lock())
        return;
    if (streaming) {
        refresh_stream_status();
    } else {
        const int64_t now = mobile_now();
        // Both flags wait until streaming is false. They skip the two warnings below and go
        // straight to the no-device view.
        const bool ended = disconnectRequested || phoneRemoved;
        // Zero means nothing is scheduled. Each deadline is cleared as it fires, so its step
        // happens once for a lost stream.
        if (!ended && unstableDeadline && unstableDeadline < now) {
            SOURCE_LOG(TVC_LOG_INFO, "Show unstable: %lld %lld", static_cast<long long>(now),
                       static_cast<long long>(unstableDeadline.load()));
            unstableDeadline = 0;
            set_status(false);
            refresh_properties();
        }
        if (!ended && lostDeadline && lostDeadline < now) {
            SOURCE_LOG(TVC_LOG_INFO, "Show lost alert: %lld %lld", static_cast<long long>(now),
                       static_cast<long long>(lostDeadline.load()));
            lostDeadline = 0;
            invoke_main_view("on_mobile_lost");
        }
        if (ended || (qrDeadline && qrDeadline < now)) {
            SOURCE_LOG(TVC_LOG_INFO, "Show QR image: %d %d %lld %lld %lld %lld", int(disconnectRequested.load()),
                       int(phoneRemoved.load()), static_cast<long long>(now),
                       static_cast<long long>(unstableDeadline.load()), static_cast<long long>(lostDeadline.load()),
                       static_cast<long long>(qrDeadline.load()));
            unstableDeadline = 0;
            lostDeadline = 0;
            qrDeadline = 0;
            show_no_device();
            refresh_properties();
            obs_source_update_partial_property(source, "update_qr_image");
            // A disconnect by the user has already restarted the server on the worker. After a
            // timeout or a removed phone that is still to be done, so it is queued here.
            if (!disconnectRequested)
                requestDisconnect(false);
            // Only a timeout is reported to the main view. The test has to come before both flags
            // are cleared.
            if (!disconnectRequested && !phoneRemoved)
                invoke_main_view("on_mobile_disconnect");
            disconnectRequested = false;
            phoneRemoved = false;
            // Posted ahead of rescale_scene_items below, so the items are fitted to the
            // placeholder in this same tick.
            if (!placeholderImage.isNull())
                post_resolution(uint32_t(placeholderImage.width()), uint32_t(placeholderImage.height()));
            show_frame(placeholderFrame);
        }
    }
    rescale_scene_items();
    std::optional<uint8_t> state;
    {
        std::lock_guard<std::mutex> queue(queueLock);
        // One state a tick, so a stop followed by a start goes through both steps in order. A size
        // posted while handling it is applied on the next tick.
        if (!mediaStateQueue.empty()) {
            state = mediaStateQueue.front();
            mediaStateQueue.pop_front();
        }
    }
    if (state)
        media_state_changed(*state);
    if (outputModeQueued.exchange(false))
        apply_output_mode();
}

obs_properties_t *mobile_source::properties()
{
    obs_properties_t *props = obs_properties_create();
    obs_properties_add_mobile_help(props, "help", tvc::plugin::text("TavloMobile.help"));
    // Returning false tells the properties view that a click does not call for rebuilding it.
    auto noChange = [](obs_properties_t *, obs_property_t *, void *, int) { return false; };
    obs_property_t *mode = obs_properties_add_bool_group(props, "mode", tvc::plugin::text("TavloMobile.mode"));
    obs_properties_add_bool_group_item(mode, tvc::plugin::text("TavloMobile.mode.wifi"), nullptr, true, nullptr);
    obs_properties_add_bool_group_item(mode, tvc::plugin::text("TavloMobile.mode.usb"), nullptr, false, nullptr);
    obs_property_bool_group_set_clicked_callback(props, mode, noChange);
    obs_properties_add_mobile_guider(props, "guide", nullptr);
    obs_property_t *mobile = obs_properties_add_mobile_name(
        props, "mobile", tvc::plugin::text("TavloMobile.mobile"), tvc::plugin::text("TavloMobile.disconnect"),
        [](obs_properties_t *, obs_property_t *, void *data) {
            // The callback's data is the libobs source, and the mobile_source is the plugin data
            // stored in it. Either can be missing, and then the click does nothing.
            auto *owner = static_cast<obs_source_t *>(data);
            if (auto *self = owner ? static_cast<mobile_source *>(obs_obj_get_data(owner)) : nullptr)
                self->requestDisconnect(true);
            return false;
        });
    obs_property_set_placeholder(mobile, tvc::plugin::text("TavloMobile.mobile.placeholder"));
    obs_properties_add_mobile_status(props, "status", tvc::plugin::text("TavloMobile.status"));
    obs_property_t *output =
        obs_properties_add_bool_group(props, "output", tvc::plugin::text("TavloMobile.Output.Mode"));
    for (const char *item : {"TavloMobile.Output.All", "TavloMobile.Output.Video", "TavloMobile.Output.Audio"})
        obs_properties_add_bool_group_item(output, tvc::plugin::text(item), nullptr, true, nullptr);
    obs_property_bool_group_set_clicked_callback(props, output, noChange);
    obs_property_t *size =
        obs_properties_add_private_data_text(props, "resolution", tvc::plugin::text("TavloMobile.resolution"));
    // Disabled because the text reports the stream's size and is not a setting.
    obs_property_set_enabled(size, false);
    return props;
}

void mobile_source::get_private_data(obs_data_t *query)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    obs_data_set_string(query, "guide",
                        tvc::plugin::text(connectionMode == 1 ? "TavloMobile.guide.usb" : "TavloMobile.guide.wifi"));
    obs_data_set_string(query, "mobile", phoneName.c_str());
    obs_data_set_string(query, "statusText", statusText.c_str());
    obs_data_set_string(query, "statusImage", statusImage.c_str());
    obs_data_set_string(query, "resolution", resolution.c_str());
    obs_data_set_bool(query, "isQRCode", showQrCode);
    // The item travels as a pointer inside an integer, and zero means none was given. No reference
    // is taken, so the caller must keep it alive during the call.
    if (auto *item = reinterpret_cast<obs_sceneitem_t *>(obs_data_get_int(query, "scene_item"))) {
        // This is the scale the item would need if the placeholder took the place of the current
        // picture; the item itself is not changed.
        const vec2 scale = itemScale(item, shownWidth, shownHeight, uint32_t(placeholderImage.width()),
                                     uint32_t(placeholderImage.height()));
        obs_data_set_vec2(query, "scale", &scale);
    }
}

bool mobile_source::is_audio_only()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Without a connected phone the answer is false, even when the audio only mode is applied.
    return !phoneName.empty() && appliedOutputMode == 2;
}

obs_data_t *mobile_source::get_props_params()
{
    OBSDataAutoRelease settings = obs_source_get_settings(source);
    const long long output = obs_data_get_int(settings, "output");
    // The new object belongs to the caller, who must release it; the settings are released on
    // return.
    obs_data_t *params = obs_data_create();
    // Any value other than 0 and 1 is reported as "Audio Only".
    obs_data_set_string(params, "output mode",
                        output == 0 ? "Audio and Video" : output == 1 ? "Video Only" : "Audio Only");
    return params;
}

QImage *mobile_source::get_qr_image()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    SOURCE_LOG(TVC_LOG_INFO, "get_qr_image");
    // The caller owns the copy and must delete it, as getQrImageProc does. It is made under the
    // lock because the worker replaces qrImage during a disconnect.
    return new QImage(qrImage);
}
