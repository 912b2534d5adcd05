// The wizard's encoder stages: the software load test over a null output, the hardware search by
// arithmetic, and the estimates both rest on.
#include "AutoConfigTestPage.h"

#include "TVCApplication.h"

#include <obs.hpp>
#include <util/platform.h>

#include <chrono>
#include <cmath>

namespace {

QString text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

constexpr long long kLimit1200p60 = 1920LL * 1200 * 60 + 1000;
constexpr long long kLimit1080p60 = 1920LL * 1080 * 60 + 1000;
constexpr long long kLimit1080p30 = 1920LL * 1080 * 30 + 1000;
constexpr long long kLimit540p30 = 960LL * 540 * 30 + 1000;
constexpr long long kLimit720p30 = 1280LL * 720 * 30 + 1000;
constexpr int kMaxResults = 3;
constexpr int kMaxSkippedFrames = 10;
constexpr auto kStopPatience = std::chrono::seconds(10);

} // namespace

namespace autoconfig {

double BitrateWeight(int width, int height, int fpsNum, int fpsDen)
{
    const double fps = double(fpsNum) / double(fpsDen);
    return std::pow(double(width * height), 0.85) * std::sqrt(std::pow(fps, 1.1));
}

double MinimumBitrateFor(int width, int height, int fpsNum, int fpsDen)
{
    return BitrateWeight(width, height, fpsNum, fpsDen) / (BitrateWeight(1920, 1080, 60, 1) / 5800.0);
}

double UpperBitrateFor(int width, int height, int fpsNum, int fpsDen)
{
    return BitrateWeight(width, height, fpsNum, fpsDen) / (BitrateWeight(1280, 720, 30, 1) / 3000.0);
}

void ClampBaseResolution(int &width, int &height)
{
    if (width * height <= 1920 * 1200 || height == 0)
        return;
    const double aspect = double(width) / double(height);
    height = int(std::sqrt(1920.0 * 1080.0 / aspect));
    width = int(double(height) * aspect);
}

std::vector<ResolutionCandidate> Candidates(int fixedFpsNum, int fixedFpsDen)
{
    static const double divisors[] = {1.0, 1.5, 1.0 / 0.6, 2.0, 2.25};
    std::vector<ResolutionCandidate> list;
    if (fixedFpsNum && fixedFpsDen) {
        for (double divisor : divisors)
            list.push_back({divisor, 0, 0, false});
    } else {
        for (double divisor : divisors) {
            list.push_back({divisor, 60, 1, false});
            list.push_back({divisor, 30, 1, false});
        }
    }
    list.back().forced = true;
    return list;
}

long long SoftwareDataRateLimit(int physicalCores, int logicalCores)
{
    if (logicalCores > 8 || physicalCores > 4)
        return kLimit1200p60;
    if (physicalCores == 4)
        return logicalCores > 4 ? kLimit1080p60 : kLimit1080p30;
    return kLimit540p30;
}

long long HardwareDataRateLimit(int physicalCores)
{
    return physicalCores >= 4 ? kLimit1200p60 : kLimit720p30;
}

ResolutionResult ChooseResult(const std::vector<ResolutionResult> &results, int fixedFpsNum, bool preferHighFps)
{
    if (results.empty())
        return {0, 0, 0, 0};
    auto fps = [](const ResolutionResult &r) { return r.fpsDen ? double(r.fpsNum) / r.fpsDen : 0.0; };
    if (fixedFpsNum == 0 && preferHighFps && results.size() >= 2 && fps(results[0]) == 30.0
        && fps(results[1]) == 60.0 && results[1].width * results[1].height >= 960 * 540 + 1000)
        return results[1];
    return results[0];
}

int UpperBitrate(const ResolutionResult &result, bool hardwareStreamEncoder)
{
    int upper = int(std::floor(UpperBitrateFor(result.width, result.height, result.fpsNum, result.fpsDen) / 50.0)
                    * 50.0);
    if (hardwareStreamEncoder)
        upper = upper * 114 / 100;
    return upper;
}

} // namespace autoconfig

namespace {

struct SizedCandidate {
    int width;
    int height;
    int fpsNum;
    int fpsDen;
    bool forced;
    double pixelRate() const { return double(width) * double(height) * double(fpsNum) / double(fpsDen); }
};

SizedCandidate sized(const ResolutionCandidate &candidate, int baseWidth, int baseHeight, int fixedNum, int fixedDen)
{
    SizedCandidate s;
    s.width = int(double(baseWidth) / candidate.divisor);
    s.height = int(double(baseHeight) / candidate.divisor);
    s.fpsNum = candidate.fpsNum ? candidate.fpsNum : fixedNum;
    s.fpsDen = candidate.fpsNum ? candidate.fpsDen : fixedDen;
    s.forced = candidate.forced;
    return s;
}

} // namespace

void AutoConfigTestPage::SetResolution(const std::vector<ResolutionResult> &results)
{
    const ResolutionResult chosen = autoconfig::ChooseResult(results, config->fixedFpsNum, config->preferHighFps);
    config->outputWidth = chosen.width;
    config->outputHeight = chosen.height;
    config->fpsNum = chosen.fpsNum;
    config->fpsDen = chosen.fpsDen;
}

bool AutoConfigTestPage::SoftwareEncoderTest()
{
    TestVideoMode testMode;
    queueMessage(QString());

    OBSEncoderAutoRelease videoEncoder = obs_video_encoder_create("obs_x264", "test_x264", nullptr, nullptr);
    OBSEncoderAutoRelease audioEncoder = obs_audio_encoder_create("ffmpeg_aac", "test_aac", nullptr, 0, nullptr);
    OBSOutputAutoRelease output = obs_output_create("null_output", "null", nullptr, nullptr);
    if (!videoEncoder || !audioEncoder || !output) {
        queueFailure(text("Basic.AutoConfig.TestPage.TestingRes.Fail"));
        return false;
    }

    const bool recording = config->priority == AutoConfig::Priority::Recording;
    OBSDataAutoRelease audioSettings = obs_data_create();
    OBSDataAutoRelease videoSettings = obs_data_create();
    obs_data_set_int(audioSettings, "bitrate", 32);
    if (recording) {
        obs_data_set_int(videoSettings, "crf", 20);
        obs_data_set_string(videoSettings, "rate_control", "CRF");
        obs_data_set_string(videoSettings, "profile", "high");
    } else {
        obs_data_set_int(videoSettings, "keyint_sec", 2);
        obs_data_set_int(videoSettings, "bitrate", config->targetBitrate);
        obs_data_set_string(videoSettings, "rate_control", "CBR");
        obs_data_set_string(videoSettings, "profile", "main");
    }
    obs_data_set_string(videoSettings, "preset", "veryfast");
    obs_encoder_update(videoEncoder, videoSettings);
    obs_encoder_update(audioEncoder, audioSettings);
    obs_output_set_video_encoder(output, videoEncoder);
    obs_output_set_audio_encoder(output, audioEncoder, 0);

    OBSSignal deactivateSignal(
        obs_output_get_signal_handler(output), "deactivate",
        [](void *data, calldata_t *) {
            auto *page = static_cast<AutoConfigTestPage *>(data);
            std::lock_guard<std::mutex> lock(page->workerLock);
            page->deactivated = true;
            page->workerWake.notify_one();
        },
        this);

    int baseWidth = config->baseWidth, baseHeight = config->baseHeight;
    autoconfig::ClampBaseResolution(baseWidth, baseHeight);
    const long long limit = autoconfig::SoftwareDataRateLimit(os_get_physical_cores(), os_get_logical_cores());
    const std::vector<ResolutionCandidate> candidates = autoconfig::Candidates(config->fixedFpsNum, config->fixedFpsDen);

    std::vector<ResolutionResult> results;
    int counted = 0;
    for (const ResolutionCandidate &candidate : candidates) {
        queueProgress(++counted * 100 / int(candidates.size()));
        if (int(results.size()) >= kMaxResults)
            continue;
        const SizedCandidate c = sized(candidate, baseWidth, baseHeight, config->fixedFpsNum, config->fixedFpsDen);
        if (!c.forced && !recording
            && int(autoconfig::MinimumBitrateFor(c.width, c.height, c.fpsNum, c.fpsDen)) > config->targetBitrate)
            continue;
        if (!c.forced && c.pixelRate() > double(limit))
            continue;

        testMode.SetVideo(c.width, c.height, c.fpsNum, c.fpsDen);
        obs_encoder_set_video(videoEncoder, obs_get_video());
        obs_encoder_set_audio(audioEncoder, obs_get_audio());
        obs_encoder_update(videoEncoder, videoSettings);
        obs_output_set_media(output, obs_get_video(), obs_get_audio());
        queueMessage(text("Basic.AutoConfig.TestPage.TestingRes.Resolution")
                         .arg(c.width)
                         .arg(c.height)
                         .arg(AutoConfigFpsText(c.fpsNum, c.fpsDen)));

        // libobs may raise "deactivate" on this thread from inside its stop, so workerLock is
        // never held across the start and stop calls.
        std::unique_lock<std::mutex> lock(workerLock);
        if (cancelRequested)
            return false;
        deactivated = false;
        lock.unlock();
        if (!obs_output_start(output)) {
            queueFailure(text("Basic.AutoConfig.TestPage.TestingRes.Fail"));
            return false;
        }
        lock.lock();
        workerWake.wait_for(lock, std::chrono::seconds(5), [this]() { return cancelRequested; });
        lock.unlock();
        obs_output_stop(output);
        lock.lock();
        workerWake.wait_for(lock, kStopPatience, [this]() { return deactivated; });

        const uint32_t skipped = video_output_get_skipped_frames(obs_get_video());
        if (c.forced || skipped <= uint32_t(kMaxSkippedFrames))
            results.push_back({c.width, c.height, c.fpsNum, c.fpsDen});
        if (cancelRequested)
            return false;
    }

    SetResolution(results);
    if (results.empty())
        return false;
    const int upper = autoconfig::UpperBitrate(autoconfig::ChooseResult(results, config->fixedFpsNum,
                                                                        config->preferHighFps),
                                               config->streamingEncoder != AutoConfig::EncoderKind::X264);
    if (config->targetBitrate > upper)
        config->targetBitrate = upper;
    softwareTested = true;
    return true;
}

void AutoConfigTestPage::HardwareResolutionSearch()
{
    int baseWidth = config->baseWidth, baseHeight = config->baseHeight;
    autoconfig::ClampBaseResolution(baseWidth, baseHeight);
    const long long limit = autoconfig::HardwareDataRateLimit(os_get_physical_cores());
    const bool recording = config->priority == AutoConfig::Priority::Recording;

    std::vector<ResolutionResult> results;
    for (const ResolutionCandidate &candidate : autoconfig::Candidates(config->fixedFpsNum, config->fixedFpsDen)) {
        if (int(results.size()) >= kMaxResults)
            break;
        const SizedCandidate c = sized(candidate, baseWidth, baseHeight, config->fixedFpsNum, config->fixedFpsDen);
        if (!c.forced && c.pixelRate() > double(limit))
            continue;
        int minimum = int(autoconfig::MinimumBitrateFor(c.width, c.height, c.fpsNum, c.fpsDen));
        if (config->streamingEncoder != AutoConfig::EncoderKind::Nvenc)
            minimum = minimum * 114 / 100;
        if (c.forced || recording || config->targetBitrate >= minimum)
            results.push_back({c.width, c.height, c.fpsNum, c.fpsDen});
    }
    SetResolution(results);
}

namespace {

AutoConfig::EncoderKind hardwareKind(const AutoConfig *config)
{
    if (config->hasNvenc)
        return AutoConfig::EncoderKind::Nvenc;
    return config->hasQsv ? AutoConfig::EncoderKind::Qsv : AutoConfig::EncoderKind::Amf;
}

} // namespace

void AutoConfigTestPage::StreamEncoderTestThread()
{
    const bool preferHardware = config->preferHardware;
    if (softwareTested) {
        config->streamingEncoder = AutoConfig::EncoderKind::X264;
    } else if (preferHardware && config->hasHardwareEncoder) {
        config->streamingEncoder = hardwareKind(config);
    } else {
        if (!SoftwareEncoderTest())
            return;
        config->streamingEncoder = AutoConfig::EncoderKind::X264;
    }
    if (preferHardware && config->hasHardwareEncoder && !softwareTested)
        HardwareResolutionSearch();
    queueNextStage();
}

void AutoConfigTestPage::RecordingEncoderTestThread()
{
    if (!config->hasHardwareEncoder && !softwareTested) {
        if (!SoftwareEncoderTest())
            return;
    }
    const bool recording = config->priority == AutoConfig::Priority::Recording;
    if (recording && config->hasHardwareEncoder)
        HardwareResolutionSearch();

    config->recordingQuality = AutoConfig::RecordingQuality::High;
    config->recordingEncoder = config->hasHardwareEncoder ? hardwareKind(config) : AutoConfig::EncoderKind::X264;
    if (config->recordingEncoder != AutoConfig::EncoderKind::Nvenc && !recording) {
        config->recordingEncoder = AutoConfig::EncoderKind::SameAsStream;
        config->recordingQuality = AutoConfig::RecordingQuality::SameAsStream;
    }
    queueNextStage();
}
