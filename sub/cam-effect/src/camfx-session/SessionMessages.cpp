/*
 * Builds the JSON bodies of the session's pipe messages. Each function assembles its value from
 * key and value pairs and passes it to compact, which writes it on a single line. The library
 * keeps object keys sorted, so the output order differs from the order written here.
 */
#include "SessionMessages.h"

#include "Text.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// The indent of -1 puts everything on one line. Control characters are escaped, so the text holds
// no NUL byte and strlen covers all of it.
std::string compact(const json &value)
{
    // Invalid UTF-8 in a device name is replaced rather than thrown.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

std::string MakeExceptionBody(int exceptionType, int subCode)
{
    return compact({{"exception_type", exceptionType}, {"sub_code", subCode}});
}

// For false and 3 the result is {"valid_error_code":3,"valid_flag":false}.
std::string MakeDShowValidBody(bool valid, int errorCode)
{
    return compact({{"valid_flag", valid}, {"valid_error_code", errorCode}});
}

// A null name becomes an empty string, so both keys are present in the body.
std::string MakeDeviceNameBody(const char *videoName, const char *audioName)
{
    return compact({{"video_device_name", videoName ? videoName : ""}, {"audio_device_name", audioName ? audioName : ""}});
}

std::string MakeImageNormalBody(bool normal)
{
    return compact({{"image_normal_flag", normal}});
}

std::string MakeVideoBufferingBody(bool useBuffering, bool videoDecoupled)
{
    return compact({{"use_buffering", useBuffering}, {"video_decoupled", videoDecoupled}});
}

// One entry per device, each with its own list of capabilities; count equals the length of
// device_list, and no devices gives 0 and an empty array. Names and paths are converted to UTF-8
// first, and format is sent as the enum's number, so renumbering that enum changes the message.
std::string MakeVideoDeviceList(const std::vector<DShow::VideoDevice> &devices)
{
    json list = json::array();
    for (const DShow::VideoDevice &device : devices) {
        json caps = json::array();
        for (const DShow::VideoCaps &cap : device.caps)
            caps.push_back({{"minCX", cap.minCX}, {"minCY", cap.minCY}, {"maxCX", cap.maxCX}, {"maxCY", cap.maxCY},
                            {"granularityCX", cap.granularityCX}, {"granularityCY", cap.granularityCY},
                            {"minInterval", cap.minInterval}, {"maxInterval", cap.maxInterval},
                            {"format", static_cast<int>(cap.format)}});
        list.push_back({{"name", DShow::ToUtf8(device.name)}, {"path", DShow::ToUtf8(device.path)},
                        {"audioAttached", device.audioAvailable}, {"separateAudioFilter", device.audioFromSeparateDevice},
                        {"caps_list", std::move(caps)}});
    }
    return compact({{"count", static_cast<unsigned>(devices.size())}, {"device_list", std::move(list)}});
}

// Same outer shape as the video list, with channel and sample rate ranges in each capability and
// without the two audio flags. A device with no capabilities is still listed, with an empty
// caps_list.
std::string MakeAudioDeviceList(const std::vector<DShow::AudioDevice> &devices)
{
    json list = json::array();
    for (const DShow::AudioDevice &device : devices) {
        json caps = json::array();
        for (const DShow::AudioCaps &cap : device.caps)
            caps.push_back({{"minChannels", cap.minChannels}, {"maxChannels", cap.maxChannels},
                            {"channelsGranularity", cap.channelsGranularity}, {"minSampleRate", cap.minSampleRate},
                            {"maxSampleRate", cap.maxSampleRate}, {"sampleRateGranularity", cap.sampleRateGranularity},
                            {"format", static_cast<int>(cap.format)}});
        list.push_back({{"name", DShow::ToUtf8(device.name)}, {"path", DShow::ToUtf8(device.path)},
                        {"caps_list", std::move(caps)}});
    }
    return compact({{"count", static_cast<unsigned>(devices.size())}, {"device_list", std::move(list)}});
}
