#pragma once
// One phone source (talvo_mobile): its RTMP server, its record in the mobile source API plug-in,
// the pictures it shows while no phone streams, and the pairing and stream state that its video
// tick follows. Disconnects run on a worker of the source, never on libobs's graphics thread.

#include "RtmpServer.h"
#include "RtmpServerOwner.h"

#include <QImage>

#include <obs.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

class TVCMobileSourceAPI;

// The source's frame record: libobs's asynchronous frame and the two fields kept beside it
// (stock libobs 29 has no room for them).
struct mobile_frame {
    obs_source_frame2 frame {};
    int64_t receiveTime = 0;
    uint8_t flag = 0;
};

// The monotonic clock of the deadlines (nanoseconds); tests replace it.
using mobile_clock_fn = uint64_t (*)(void);
void mobile_set_clock(mobile_clock_fn clock);
int64_t mobile_now();

// The status images of the dark theme.
#define MOBILE_STATUS_GOOD_IMAGE ":/images/talvo-mobile/img-status-good.svg"
#define MOBILE_STATUS_BAD_IMAGE ":/images/talvo-mobile/img-status-bad.svg"

struct mobile_source final : rtmp::RtmpServerOwner {
    mobile_source(obs_data_t *settings, obs_source_t *source);
    ~mobile_source() override;
    mobile_source(const mobile_source &) = delete;
    mobile_source &operator=(const mobile_source &) = delete;

    // What the RTMP server's thread posts and reads.
    void post_media_state(uint8_t state) override;
    void post_output_mode_request() override;
    void post_resolution(uint32_t width, uint32_t height) override;
    int outputMode() const override { return appliedOutputMode.load(); }
    bool mayPublish(const std::string &address) override;
    void output_video(const obs_source_frame2 *frame, int64_t receiveTime) override;
    void output_audio(const obs_source_audio *audio) override;
    void clear_video() override;

    // libobs's callbacks.
    void update(obs_data_t *settings);
    void video_tick();
    obs_properties_t *properties();
    void get_private_data(obs_data_t *query);
    bool is_audio_only();
    obs_data_t *get_props_params();
    QImage *get_qr_image();

    // The port, "/", the application, "/", the stream key.
    std::string key() const;
    // Asks the worker to end the pairing and start a new one on a new port.
    void requestDisconnect(bool userRequest);
    // Whether the worker has no disconnect waiting or running.
    bool disconnectIdle();
    // The device-information and phone-removed callbacks of the API plug-in.
    void onDeviceInfoUpdated();
    void onPhoneRemoved(const QString &address);

    bool initialized = false;
    obs_source_t *source = nullptr;
    RtmpServer server {this};
    std::string app;
    std::string stream;
    QImage placeholderImage;
    QImage audioImage;
    QImage qrImage;
    mobile_frame placeholderFrame;
    mobile_frame audioFrame;
    uint32_t shownWidth = 1;
    uint32_t shownHeight = 1;
    uint32_t pendingWidth = 1;
    uint32_t pendingHeight = 1;
    int connectionMode = 0;
    // The applied output mode in the setting's numbering (0 all, 1 video only, 2 audio only).
    std::atomic<int> appliedOutputMode {0};
    int previousOutputMode = 0;
    int requestedOutputMode = 0;
    std::atomic<bool> outputModeChanged {false};
    std::string phoneName;
    std::string statusText;
    std::string statusImage;
    std::string resolution;
    bool showQrCode = true;
    bool soundOnlyShown = false; // the microphone picture stands for a stream without pictures
    RtmpMediaCounts countsAtPlay; // the server's counts when the stream began to play
    std::atomic<bool> streaming {false};
    std::atomic<bool> disconnectRequested {false};
    std::atomic<bool> phoneRemoved {false};
    std::atomic<int64_t> qrDeadline {0};
    std::atomic<int64_t> statusCheckAt {0};
    std::atomic<int64_t> unstableDeadline {0};
    std::atomic<int64_t> lostDeadline {0};
    std::recursive_mutex lock;

private:
    void _CreateSourceData();
    void _Disconnect(bool userRequest);
    void media_state_changed(uint8_t state);
    void apply_output_mode();
    void refresh_stream_status();
    // The stream's size from its metadata into the properties' text; false before the metadata.
    bool read_resolution();
    bool update_connected_phone();
    void rescale_scene_items();
    void show_no_device();
    void set_status(bool good);
    void show_frame(const mobile_frame &frame);
    // The audio image after the stream's last picture: libobs shows queued frames by time.
    void show_audio_image();
    void refresh_properties();
    void invoke_main_view(const char *slot, const QString *argument = nullptr);
    void runWorker();

    // The posted messages, bounded: media states in order (a few per stream), output-mode
    // requests as one flag, frame sizes as the newest.
    std::mutex queueLock;
    std::deque<uint8_t> mediaStateQueue;
    std::atomic<bool> outputModeQueued {false};
    std::optional<std::pair<uint32_t, uint32_t>> resolutionQueue;

    // The stream's pictures and the audio image: a picture decoded before a switch to audio only
    // must not replace the image.
    std::mutex videoLock;
    uint64_t lastVideoTimestamp = 0;

    std::mutex workerLock;
    std::condition_variable workerWake;
    std::deque<bool> workerTasks;
    bool workerBusy = false;
    bool workerStop = false;
    std::thread worker;
};

// The process's mobile source API plug-in, loaded by name on first use; null when it is missing.
TVCMobileSourceAPI *get_mobile_source_api(const QString &name = QStringLiteral("talvo-mobile-source-api"));
