#pragma once
// The synthetic cameras of TalvoCast/synthetic-cameras.json: cameras made of FFmpeg lavfi
// pictures and tones, for tests and for machines without a camera, with scripted faults. The file
// is read again at every enumeration; without it there is one "Test pattern camera".

#include "MediaType.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace DShow {

struct SyntheticCapability {
    VideoFormat format = VideoFormat::YUY2;
    bool transportStream = false;
    int32_t minWidth = 640, maxWidth = 640, minHeight = 480, maxHeight = 480;
    int32_t stepWidth = 1, stepHeight = 1;
    int64_t minInterval = 333333, maxInterval = 333333;
    int videoPid = 0x1011;
    int audioPid = 0x1100;
};

struct SyntheticAudio {
    enum class Codec { Pcm16, Aac, Ac3 };
    bool present = false;
    double frequency = 440.0;
    int sampleRate = 48000;
    int channels = 2;
    Codec codec = Codec::Pcm16;
};

struct SyntheticFaults {
    enum class Start { Success, InUse, Error };
    Start start = Start::Success;
    int startDelayMs = 0;     // a slow start, before the result
    bool absent = false;
    int lossAfterMs = -1;
    int returnAfterMs = -1;   // after the loss; -1: never
    int stallAfterFrames = -1;
    int stallForMs = -1;      // -1: for ever
    int changeAfterFrames = -1;
    int changeWidth = 0, changeHeight = 0;
    bool noTimes = false;
};

struct SyntheticCamera {
    std::u16string name;
    std::u16string path;
    std::u16string instanceId;
    // The PulseAudio source of the same hardware, when the camera's audio is a separate device.
    std::string audioSource;
    std::vector<SyntheticCapability> caps;
    std::string picture = "testsrc2";
    bool still = false;
    SyntheticAudio audio;
    int pieces = 1;
    SyntheticFaults faults;
    std::vector<std::string> inputs;
};

// $XDG_CONFIG_HOME/TalvoCast/synthetic-cameras.json (~/.config when unset).
DSHOW_EXPORT std::string SyntheticCamerasFile();
// Every entry of the file (or the default camera), absent and lost ones included.
DSHOW_EXPORT std::vector<SyntheticCamera> ReadSyntheticCameras();
// The cameras a walk lists now: not absent and not lost.
std::vector<SyntheticCamera> PresentSyntheticCameras();

// Scripted loss: the camera leaves the lists and raises its removal; it returns (and raises its
// insertion) after returnAfterMs unless that is negative.
void LoseSyntheticCamera(const SyntheticCamera &camera);
bool SyntheticCameraLost(const std::u16string &path);

} // namespace DShow
