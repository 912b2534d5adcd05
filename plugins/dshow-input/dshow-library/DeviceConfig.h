#pragma once
// The records a user of the capture library works with: the video and audio configurations, the
// device identities and device list entries, the sample callbacks and the device notices.

#include "Caps.h"

#include <functional>
#include <string>
#include <vector>

namespace DShow {

enum class InitGraph : int32_t { False = 0, True = 1 };
enum class Result : int32_t { Success = 0, InUse = 1, Error = 2 };
enum class DialogType : int32_t { ConfigVideo = 0, ConfigAudio = 1, ConfigCrossbar = 2, ConfigCrossbar2 = 3 };
// Capture delivers audio to the callback; the two renderer modes play it to the default sink.
enum class AudioMode : int32_t { Capture = 0, DirectSound = 1, WaveOut = 2 };

struct VideoConfig;
struct AudioConfig;

// (configuration, data, size, start, stop, rotation); times in 100 ns. Runs on a streaming thread.
using VideoProc = std::function<void(const VideoConfig &config, unsigned char *data, size_t size, long long startTime,
                                     long long stopTime, long rotation)>;
using AudioProc = std::function<void(const AudioConfig &config, unsigned char *data, size_t size, long long startTime,
                                     long long stopTime)>;

struct DeviceId {
    std::u16string name;
    std::u16string path;
};

struct VideoConfig {
    std::u16string name;
    std::u16string path;
    bool useDefaultConfig = true;
    VideoProc callback;
    int32_t cx = 0;
    int32_t cy = 0;
    bool flipped = false;
    int64_t frameInterval = 0;
    VideoFormat internalFormat = VideoFormat::Any;
    VideoFormat format = VideoFormat::Any;
};

struct AudioConfig {
    std::u16string name;
    std::u16string path;
    bool useDefaultConfig = true;
    AudioProc callback;
    bool useBuiltInAudio = false;
    bool useCorrespondingAudioDevice = false;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    AudioFormat format = AudioFormat::Any;
    AudioMode mode = AudioMode::Capture;
};

struct VideoDevice {
    std::u16string name;
    std::u16string path;
    bool audioAvailable = false;
    bool audioFromSeparateDevice = false;
    std::vector<VideoCaps> caps;
};

struct AudioDevice {
    std::u16string name;
    std::u16string path;
    std::vector<AudioCaps> caps;
};

// A device control as the configuration dialog shows it.
struct DeviceControl {
    enum class Type { Integer, Boolean, Menu, Button };
    uint32_t id = 0;
    std::string name;
    Type type = Type::Integer;
    int64_t minimum = 0, maximum = 0, step = 1, defaultValue = 0, value = 0;
    std::vector<std::pair<int64_t, std::string>> menu;
};

// The inputs of a crossbar (a card's video inputs).
struct DeviceInput {
    uint32_t index = 0;
    std::string name;
};

// Notices of a running device, raised on the device's message thread.
class IDeviceCallback {
public:
    virtual ~IDeviceCallback() = default;
    virtual void OnDeviceError() = 0;
    virtual void OnDeviceRemoved() = 0;
    virtual void OnDeviceInserted() = 0;
};

} // namespace DShow
