#pragma once
// The context behind a DShow::Device: the chain of filters and capture sinks, the negotiated
// media types and configurations, the message thread that turns device events into notices, and
// the sample path to the callbacks.

#include "CaptureFilter.h"
#include "DeviceConfig.h"
#include "Filter.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace DShow {

class IDialogPresenter;
class PulseRenderer;
class TsDemuxer;
struct EncodedDevice;

struct EncodedData {
    int64_t lastStartTime = 0;
    int64_t lastStopTime = 0;
    std::vector<unsigned char> bytes;
    bool overflowWarned = false;
};

IDialogPresenter *CurrentDialogPresenter();

// An encoded stream whose samples carry no times cannot grow its collection past this.
constexpr size_t kMaxEncodedCollection = 32u * 1024u * 1024u;

class DSHOW_EXPORT HDevice {
public:
    explicit HDevice(IDeviceCallback *callback);
    ~HDevice();
    HDevice(const HDevice &) = delete;
    HDevice &operator=(const HDevice &) = delete;

    bool CreateGraph();
    bool SetVideoConfig(VideoConfig *config);
    bool SetAudioConfig(AudioConfig *config);
    bool ConnectFilters();
    Result Start();
    void Stop();
    void OpenDialog(void *owner, DialogType type) const;

    // The sample callback of the capture sinks.
    void Receive(bool video, MediaSample &sample);

    bool initialized = false;
    bool active = false;
    bool encodedDevice = false;
    bool isStreamCam = false;
    // The video format was refused as the node is busy in another program.
    bool videoInUse = false;
    VideoConfig videoConfig;
    AudioConfig audioConfig;
    std::unique_ptr<CaptureFilter> videoCapture;
    std::unique_ptr<CaptureFilter> audioCapture;

private:
    enum class Notice { Removed, Inserted, Error };

    bool Check(const char *operation) const;
    // Stops every filter and sink of the chain (each stop is harmless when it did not run).
    void StopChain();
    void AddFilter(const char *name, const std::shared_ptr<SourceFilter> &filter);
    void RemoveFilter(const std::shared_ptr<SourceFilter> &filter);
    void RemoveAllFilters();
    bool SetupVideoCapture(const std::shared_ptr<SourceFilter> &filter, VideoConfig &config);
    bool SetupEncodedVideoCapture(const std::shared_ptr<SourceFilter> &filter, VideoConfig &config,
                                  const EncodedDevice &row, OutputPin *transportPin);
    bool SetupAudioCapture(const std::shared_ptr<SourceFilter> &filter, AudioConfig &config);
    bool SetupExceptionAudioCapture(OutputPin *pin);
    bool SetupAudioOutput(const std::shared_ptr<SourceFilter> &filter, AudioConfig &config);
    bool ConnectPins(const GUID &major, SourceFilter *filter, CaptureFilter *capture, bool renderer);
    bool RenderFilters(const GUID &major, SourceFilter *filter);
    void SetAudioBuffering(int milliseconds);
    void ConvertVideoSettings();
    void ConvertAudioSettings();
    void SendToCallback(bool video, unsigned char *data, size_t size, int64_t start, int64_t stop, long rotation);
    void WatchDevices();
    void Post(Notice notice);
    void StartMessageThread();
    void StopMessageThread();
    void MessageLoop();
    void LogFilters() const;

    IDeviceCallback *m_callback;
    std::vector<std::pair<std::string, std::shared_ptr<SourceFilter>>> m_graph;
    std::shared_ptr<SourceFilter> m_videoFilter;
    std::shared_ptr<SourceFilter> m_audioFilter;
    std::unique_ptr<PulseRenderer> m_audioOutput;
    OwnedMediaType m_videoMediaType;
    OwnedMediaType m_audioMediaType;
    EncodedData m_encodedVideo;
    EncodedData m_encodedAudio;

    std::mutex m_messageMutex;
    std::condition_variable m_messageWake;
    std::deque<Notice> m_notices;
    bool m_exit = false;
    std::thread m_messageThread;
    uint64_t m_eventToken = 0;
    std::mutex m_watchMutex;
    std::vector<std::u16string> m_watchedPaths;
};

} // namespace DShow
