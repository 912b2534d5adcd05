// The simple output mode: the profile's [SimpleOutput] encoder family, bit rates and recording
// quality turned into libobs encoders for the stream, the recording (its own encoders, the
// stream's, or a lossless FFmpeg output) and the replay buffer.
#include "BasicOutputHandler.h"
#include "profile-output.h"

#include "AudioEncoders.h"
#include "OutputChecks.h"
#include "RecordingPaths.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "frontkit-outputs.h"
#include "frontkit.h"
#include "log-setup.h"
#include "obs-ext-outputs.h"

#include <QDialogButtonBox>
#include <QMetaObject>
#include <QPointer>

#include <util/config-file.h>
#include <util/platform.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char *kModule = "main/output";

// Null without an application; used as the parent of the replay buffer's failure alert.
QWidget *mainFrame()
{
    TVCApplication *app = TVCApplication::Get();
    return app ? app->GetMainView() : nullptr;
}

// The encoder type of a family text, compared whole and with case; null for an unknown
// recording choice (the stream takes x264 for anything unknown).
const char *videoEncoderType(const std::string &family, bool forStream)
{
    if (family == "qsv")
        return "obs_qsv11";
    if (family == "amd")
        return "amd_amf_h264";
    // The choice depends on what is registered at this moment, so the encoder plugins have to be
    // loaded before a SimpleOutput is made.
    if (family == "nvenc")
        return GetEncoderTypeExists("jim_nvenc") ? "jim_nvenc" : "ffmpeg_nvenc";
    // Both x264 families share one encoder type; the low CPU variant differs only in the preset
    // and crf that ApplyRecordingQuality sets.
    if (family == "x264" || family == "x264_lowcpu" || forStream)
        return "obs_x264";
    return nullptr;
}

// Passes a null type through as a null encoder, which is how an unknown recording choice travels
// from videoEncoderType to the caller.
OBSEncoder createVideoEncoder(const char *type, const char *name)
{
    if (!type)
        return nullptr;
    // The creation reference belongs to this local holder and is dropped on return; the returned
    // OBSEncoder has by then taken a reference of its own.
    OBSEncoderAutoRelease encoder = obs_video_encoder_create(type, name, nullptr, nullptr);
    return encoder.Get();
}

// Whether the encoder's list property offers the value.
bool listOffers(obs_encoder_t *encoder, const char *property, const char *value)
{
    // The caller owns the properties object, and the item strings live inside it, so it is
    // destroyed only after the last comparison.
    obs_properties_t *props = obs_encoder_properties(encoder);
    obs_property_t *list = props ? obs_properties_get(props, property) : nullptr;
    bool found = false;
    const size_t count = list ? obs_property_list_item_count(list) : 0;
    for (size_t i = 0; i < count && !found; ++i) {
        const char *item = obs_property_list_item_string(list, i);
        found = item && std::strcmp(item, value) == 0;
    }
    obs_properties_destroy(props);
    return found;
}

// The constructor settles which encoders exist; Update, PrepareRecording and ConfigureRecording
// read bit rates, tracks and paths from the profile again later. A changed stream encoder family
// or recording quality therefore needs a new object. Recording and replay buffer share one set of
// encoders, so the preparation for one must leave them alone while the other runs.
class SimpleOutput : public BasicOutputHandler {
public:
    explicit SimpleOutput(TVCMainWindow *main);
    ~SimpleOutput() override;

    bool StartStreaming(obs_service_t *service) override;
    bool StartRecording() override;
    bool StartReplayBuffer() override;
    bool ReplayBufferActive() const override;
    void Update() override;
    void SetupOutputs() override;
    bool CheckStreamEncoder(std::string &name) override;
    bool CheckRecordEncoder(std::string &name) override;
    // True for the "Stream" quality once ChooseRecordingPreset has run. CheckEncoder and
    // RunEncoderChecking rely on it to treat both encoders as one.
    bool RecordingUsesStreamEncoder() const override { return !separateRecordEncoders && !losslessRecording; }

    int StreamAudioBitrate() const;
    void ChooseRecordingPreset();
    void CreateLosslessOutput();
    int QualityToCrf(int crf) const;
    void ApplyRecordingQuality();
    void PrepareRecording();
    bool ConfigureRecording(bool replayBuffer);

private:
    // Immersive audio takes two tracks unless TrackIndex is 1.
    bool twoImmersiveTracks() const { return profileUInt(profile(), ProfileOutput::kSimpleOutput, SimpleOutputKey::TrackIndex, 1) != 1; }
    bool createImmersive(OBSEncoder *encoders, std::string *types, const char *prefix, int bitrate);
    bool streamAudioCodecUsable();
    void attachRecordingEncoders(obs_output_t *output, size_t tracks);

    OBSEncoder streamAudioEncoder;
    OBSEncoder streamVideoEncoder;
    OBSEncoder recordAudioEncoder;
    OBSEncoder recordVideoEncoder;
    std::string recordAudioEncoderType;
    std::string streamAudioEncoderType;
    // Both slots are created whatever the profile says, but the second receives settings only
    // while twoImmersiveTracks holds.
    OBSEncoder immersiveStreamAudioEncoders[2];
    OBSEncoder immersiveRecordAudioEncoders[2];
    std::string immersiveRecordAudioEncoderTypes[2];
    // This and recordQuality are copies from construction time. ApplyRecordingQuality uses them
    // rather than the profile, so its settings fit the encoder that was really created even if the
    // profile has changed since.
    std::string recordEncoderChoice;
    std::string recordQuality;
    // Also true for a lossless recording, which has no libobs encoders at all; test
    // losslessRecording as well before using the recording encoders.
    bool separateRecordEncoders = false;
    bool losslessRecording = false;
    bool lowCpuX264 = false;
    // The file of the last recording configured.
    std::string recordingPath;
};

// Creates the stream's encoders first, then the recording's, then the outputs. Most failures end
// the construction early, so an object may exist without a file output or replay buffer.
SimpleOutput::SimpleOutput(TVCMainWindow *main_) : BasicOutputHandler(main_)
{
    outputMode = "SimpleOutput";
    config_t *config = profile();
    streamVideoEncoder = createVideoEncoder(
        videoEncoderType(profileString(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::StreamEncoder, "x264"), true), "simple_h264_stream");
    if (!streamVideoEncoder)
        TVC_WARN(kModule, "Failed to create h264 streaming encoder (simple output)");
    // Without an AAC encoder the construction ends here, before the recording encoders and
    // outputs; a missing video encoder above is only logged.
    if (!CreateAACEncoder(streamAudioEncoder, streamAudioEncoderType, StreamAudioBitrate(), "simple_aac", 0)) {
        TVC_WARN(kModule, "Failed to create aac streaming encoder (simple output)");
        return;
    }
    std::string streamTypes[2];
    if (!createImmersive(immersiveStreamAudioEncoders, streamTypes, "simple_immersive_aac_stream_",
                         StreamAudioBitrate())) {
        TVC_WARN(kModule, "Failed to create immersive aac streaming encoder (simple output)");
        return;
    }

    // Has to follow the stream's encoders, because the "Stream" quality copies references to them,
    // and to precede the outputs, because it sets losslessRecording and in that case creates the
    // file output itself.
    ChooseRecordingPreset();

    // A lossless recording already has its FFmpeg output and gets no replay buffer, since it has
    // no encoders to feed one.
    if (!losslessRecording) {
        if (profileBool(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRB, false)
            && !CreateReplayBuffer("Failed to create replay buffer output (simple output)"))
            return;
        if (!CreateFileOutput("ffmpeg_muxer", "simple_file_output", "Failed to create recording output (simple output)"))
            return;
    }
    // CreateLosslessOutput reports its failure to nobody, so the file output may still be null
    // here.
    if (fileOutput)
        ConnectRecordingSignals();
}

SimpleOutput::~SimpleOutput()
{
    // The outputs go while the encoders they were given still exist.
    ReleaseOutputs();
    // With the "Stream" quality the recording members are second references to the stream's
    // encoders; clearing them drops just that reference, and the encoder goes with the last one.
    for (OBSEncoder *encoder : {&immersiveRecordAudioEncoders[1], &immersiveRecordAudioEncoders[0],
                                &immersiveStreamAudioEncoders[1], &immersiveStreamAudioEncoders[0],
                                &recordVideoEncoder, &recordAudioEncoder, &streamVideoEncoder, &streamAudioEncoder})
        *encoder = nullptr;
}

// Makes slots 0 and 1 under the prefix plus the slot number, such as
// "simple_immersive_aac_stream_0". On a failure in slot 1 the encoder in slot 0 stays; the caller
// decides whether to go on.
bool SimpleOutput::createImmersive(OBSEncoder *encoders, std::string *types, const char *prefix, int bitrate)
{
    for (size_t j = 0; j < 2; ++j) {
        const std::string name = prefix + std::to_string(j);
        types[j].clear();
        if (!CreateAACEncoder(encoders[j], types[j], bitrate, name.c_str(), j))
            return false;
    }
    return true;
}

// The constructor, Update and the codec check all take the rate from here, so that an encoder
// created by any of them starts with the rate Update would give it.
int SimpleOutput::StreamAudioBitrate() const
{
    return FindClosestAvailableAACBitrate(static_cast<int>(profileUInt(profile(), ProfileOutput::kSimpleOutput, SimpleOutputKey::ABitrate, 160)));
}

// Ends in one of three states: "Stream" shares the stream's encoders, "Lossless" has an FFmpeg
// output and no encoders, and any other quality gets encoders of its own. The two flags it sets
// steer the rest of the class.
void SimpleOutput::ChooseRecordingPreset()
{
    config_t *config = profile();
    recordEncoderChoice = profileString(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecEncoder, "x264");
    recordQuality = profileString(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecQuality, "Small");
    losslessRecording = false;

    // Shares the encoders by reference, so whatever Update sets for the stream applies to the
    // recording as well.
    if (recordQuality == "Stream") {
        recordVideoEncoder = streamVideoEncoder;
        recordAudioEncoder = streamAudioEncoder;
        for (size_t k = 0; k < 2; ++k)
            immersiveRecordAudioEncoders[k] = immersiveStreamAudioEncoders[k];
        separateRecordEncoders = false;
        return;
    }
    if (recordQuality == "Lossless") {
        CreateLosslessOutput();
        separateRecordEncoders = true;
        losslessRecording = true;
        return;
    }

    // Must be set before the quality is applied, because both QualityToCrf and the preset choice
    // read it.
    lowCpuX264 = recordEncoderChoice == "x264_lowcpu";
    recordVideoEncoder =
        createVideoEncoder(videoEncoderType(recordEncoderChoice, false), "simple_h264_recording");
    if (!recordVideoEncoder)
        TVC_WARN(kModule, "Failed to create h264 recording encoder (simple output)");
    // Set even when the video encoder is null: CheckRecordEncoder then looks at the missing
    // encoder and fails instead of silently falling back to the stream's.
    separateRecordEncoders = true;

    recordAudioEncoderType.clear();
    // The recording's audio rate is a fixed 192, independent of the stream's;
    // ApplyRecordingQuality writes the same number again, so the two must change together.
    if (!CreateAACEncoder(recordAudioEncoder, recordAudioEncoderType, 192, "simple_aac_recording", 0)) {
        TVC_WARN(kModule, "Failed to create aac recording encoder (simple output)");
        return;
    }
    if (!createImmersive(immersiveRecordAudioEncoders, immersiveRecordAudioEncoderTypes,
                         "simple_immersive_aac_recording_", 192))
        TVC_WARN(kModule, "Failed to create aac recording encoder (simple output)");
}

void SimpleOutput::CreateLosslessOutput()
{
    if (!CreateFileOutput("ffmpeg_output", "simple_ffmpeg_output", "Failed to create recording FFmpeg output (simple output)"))
        return;
    // A bit mask, not an index: 1 selects the first audio track only.
    obs_output_set_mixers(fileOutput, 1);
    // These settings name FFmpeg's own format and codecs. The file is still missing:
    // ConfigureRecording adds it as "url" in a later update, which merges with what is stored
    // here.
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "format_name", "avi");
    obs_data_set_string(settings, "video_encoder", "utvideo");
    obs_data_set_string(settings, "audio_encoder", "pcm_s16le");
    obs_output_update(fileOutput, settings);
}

// Rebuilds the stream's settings from the profile in a fixed order: own values, then the service's
// changes, then the user's bit rates again if allowed, and only then the encoders. With a shared
// encoder this also changes the recording, so PrepareRecording skips it during a stream.
void SimpleOutput::Update()
{
    config_t *config = profile();
    OBSDataAutoRelease video = obs_data_create();
    OBSDataAutoRelease audio = obs_data_create();
    const long long videoBitrate = static_cast<long long>(profileUInt(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::VBitrate, 6000));
    const long long audioBitrate = StreamAudioBitrate();
    const bool advanced = profileBool(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::UseAdvanced, false);
    const std::string family = profileString(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::StreamEncoder, "x264");
    // Each family keeps its preset under its own profile key; both x264 families and unknown ones
    // use "Preset".
    const char *presetKey = family == "qsv" ? "QSVPreset" : family == "amd" ? "AMDPreset"
                          : family == "nvenc"                              ? "NVENCPreset"
                                                                           : "Preset";
    if (family == "amd") {
        obs_data_set_int(video, "Usage", 0);
        obs_data_set_int(video, "Profile", 100);
        obs_data_set_int(video, "RateControlMethod", 3);
        obs_data_set_int(video, "Bitrate.Target", videoBitrate);
        obs_data_set_int(video, "FillerData", 1);
        obs_data_set_int(video, "VBVBuffer", 1);
        // The buffer size follows the bit rate one to one: 6000 gives 6000.
        obs_data_set_int(video, "VBVBuffer.Size", videoBitrate);
        obs_data_set_double(video, "KeyframeInterval", 2.0);
        obs_data_set_int(video, "BFrame.Pattern", 0);
    }
    // The general keys are written for amd too, beside its own, so the service call below finds
    // the same two keys for every family.
    obs_data_set_string(video, "rate_control", "CBR");
    obs_data_set_int(video, "bitrate", videoBitrate);
    // A service's own recommendation, applied below, may lower it.
    if (family != "amd")
        obs_data_set_int(video, "keyint_sec", kStreamKeyframeSeconds);
    if (advanced) {
        // The main window's defaults of the preset keys, where the profile has none.
        const char *presetDefault = std::strcmp(presetKey, "Preset") == 0        ? "veryfast"
                                    : std::strcmp(presetKey, "NVENCPreset") == 0 ? "hq"
                                                                                 : "";
        obs_data_set_string(video, "preset", profileString(config, ProfileOutput::kSimpleOutput, presetKey, presetDefault));
        obs_data_set_string(video, "x264opts", profileText(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::x264Settings, ""));
    }
    obs_data_set_string(audio, "rate_control", "CBR");
    obs_data_set_int(audio, "bitrate", audioBitrate);
    // The service may change both objects, so it must come after the values above and before the
    // encoder updates below.
    if (main && main->GetService())
        obs_service_apply_encoder_settings(main->GetService(), video, audio);
    // Only the bit rates are put back, and only in advanced mode with EnforceBitrate off: if the
    // service lowered 6000 to 4500, the stream gets 6000 again. Its other changes stay.
    if (advanced && !profileBool(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::EnforceBitrate, true)) {
        obs_data_set_int(video, "bitrate", videoBitrate);
        obs_data_set_int(audio, "bitrate", audioBitrate);
    }
    PreferEncoderFormat(streamVideoEncoder);
    obs_encoder_update(streamVideoEncoder, video);
    obs_encoder_update(streamAudioEncoder, audio);
    obs_encoder_update(immersiveStreamAudioEncoders[0], audio);
    if (twoImmersiveTracks())
        obs_encoder_update(immersiveStreamAudioEncoders[1], audio);
}

// Settings go in before the media. PrepareRecording calls this only while nothing is active,
// because it reaches the stream's encoders and all outputs.
void SimpleOutput::SetupOutputs()
{
    Update();
    const bool twoTracks = twoImmersiveTracks();
    SetEncodersMedia(streamVideoEncoder, streamAudioEncoder, immersiveStreamAudioEncoders, twoTracks);
    SetOutputsMedia();
    // Shared encoders have received their media with the stream's above.
    if (!separateRecordEncoders)
        return;
    // The FFmpeg output encodes by itself and takes raw video and audio, so the media goes to the
    // output instead of to encoders.
    if (losslessRecording)
        SetOutputMedia(fileOutput);
    else
        SetEncodersMedia(recordVideoEncoder, recordAudioEncoder, immersiveRecordAudioEncoders, twoTracks);
}

bool SimpleOutput::CheckStreamEncoder(std::string &name)
{
    // The lambda runs only when there is no remembered answer and the encoder is idle. It does the
    // stream's share of SetupOutputs and leaves separate recording encoders untouched.
    return CheckEncoder(true, "SimpleOutput::CheckStreamEncoder", "SimpleOutput", streamVideoEncoder, false, name,
                        [this]() {
                            Update();
                            SetEncodersMedia(streamVideoEncoder, streamAudioEncoder, immersiveStreamAudioEncoders,
                                             twoImmersiveTracks());
                            SetOutputMedia(streamOutput);
                        });
}

// The lossless recording goes through FFmpeg's own codecs: no libobs encoder to check.
bool SimpleOutput::CheckRecordEncoder(std::string &name)
{
    if (losslessRecording) {
        name = "FFmpeg";
        TVC_WARN(kModule, "[%s] User choose the 'Lossless Quality' recording preset.", "SimpleOutput::CheckRecordEncoder");
        return true;
    }
    // With a shared encoder CheckEncoder answers from the running stream or through
    // CheckStreamEncoder, so PrepareRecording runs here only for separate encoders.
    obs_encoder_t *encoder = separateRecordEncoders ? recordVideoEncoder.Get() : streamVideoEncoder.Get();
    return CheckEncoder(false, "SimpleOutput::CheckRecordEncoder", "SimpleOutput", encoder, !separateRecordEncoders,
                        name, [this]() { PrepareRecording(); });
}

// The output takes AAC, or gets an encoder of the codec it takes (not with immersive audio).
bool SimpleOutput::streamAudioCodecUsable()
{
    OBSDataAutoRelease settings = obs_data_create();
    // A replacement encoder starts with the stream's rate, as Update has only dealt with the AAC
    // one.
    obs_data_set_int(settings, "bitrate", StreamAudioBitrate());
    return StreamAudioCodecUsable(streamAudioEncoder, 0, settings, &streamAudioEncoderType);
}

// This mode prepares no encoders for the stream: Update runs with the outputs' set-up.
bool SimpleOutput::StartStreaming(obs_service_t *service)
{
    // Both lambdas read the members when they are called, not now, so an encoder that the codec
    // check puts into streamAudioEncoder before the attaching is the one attached.
    return StartStreamOutput(
        service, "simple_stream", nullptr, [this]() { return streamAudioCodecUsable(); },
        [this]() {
            AttachStreamEncoders(streamVideoEncoder, streamAudioEncoder, immersiveStreamAudioEncoders,
                                 twoImmersiveTracks());
        });
}

// Lowers the crf, which means better quality, for small pictures. 1280x720 has a diagonal of about
// 1469, so (1 - 0.734) * 10 is cut to 2 and 23 becomes 21. From a diagonal of 2000 on, as with
// 1920x1080, nothing is taken off. An unset size counts as 0 and takes off the full 10; low CPU
// x264 takes off 2 more.
int SimpleOutput::QualityToCrf(int crf) const
{
    if (lowCpuX264)
        crf -= 2;
    config_t *config = profile();
    const double cx = static_cast<double>(profileUInt(config, "Video", "OutputCX", 0));
    const double cy = static_cast<double>(profileUInt(config, "Video", "OutputCY", 0));
    const double diagonal = std::sqrt(cx * cx + cy * cy);
    return crf - static_cast<int>((1.0 - std::min(2000.0, diagonal) / 2000.0) * 10.0);
}

void SimpleOutput::ApplyRecordingQuality()
{
    // Every quality other than "HQ" gets 23, including names the profile may hold but this code
    // does not know.
    const int crf = QualityToCrf(recordQuality == "HQ" ? 16 : 23);
    OBSDataAutoRelease video = obs_data_create();
    const std::string &choice = recordEncoderChoice;
    // The prefix test covers "x264" and "x264_lowcpu" together; only the preset separates them.
    if (choice.rfind("x264", 0) == 0) {
        obs_data_set_int(video, "crf", crf);
        obs_data_set_bool(video, "use_bufsize", true);
        obs_data_set_string(video, "rate_control", "CRF");
        obs_data_set_string(video, "profile", "high");
        obs_data_set_string(video, "preset", lowCpuX264 ? "ultrafast" : "veryfast");
    } else if (choice == "qsv") {
        obs_data_set_string(video, "profile", "high");
        // Asked of the encoder itself, since not every system offers ICQ. Without it the same
        // number goes to the I, P and B frame values of CQP.
        if (listOffers(recordVideoEncoder, "rate_control", "ICQ")) {
            obs_data_set_string(video, "rate_control", "ICQ");
            obs_data_set_int(video, "icq_quality", crf);
        } else {
            obs_data_set_string(video, "rate_control", "CQP");
            for (const char *key : {"qpi", "qpp", "qpb"})
                obs_data_set_int(video, key, crf);
        }
    } else if (choice == "amd") {
        obs_data_set_int(video, "Usage", 0);
        obs_data_set_int(video, "Profile", 100);
        obs_data_set_int(video, "RateControlMethod", 0);
        // All three frame kinds share one value. The buffer size below is fixed, whereas Update
        // ties it to the bit rate, as there is no bit rate here to follow.
        for (const char *key : {"QP.IFrame", "QP.PFrame", "QP.BFrame"})
            obs_data_set_int(video, key, crf);
        obs_data_set_int(video, "VBVBuffer", 1);
        obs_data_set_int(video, "VBVBuffer.Size", 100000);
        obs_data_set_double(video, "KeyframeInterval", 2.0);
        obs_data_set_int(video, "BFrame.Pattern", 0);
    } else if (choice == "nvenc") {
        obs_data_set_string(video, "rate_control", "CQP");
        obs_data_set_string(video, "profile", "high");
        obs_data_set_string(video, "preset", "hq");
        obs_data_set_int(video, "cqp", crf);
    }
    obs_encoder_update(recordVideoEncoder, video);

    OBSDataAutoRelease audio = obs_data_create();
    obs_data_set_int(audio, "bitrate", 192);
    obs_data_set_string(audio, "rate_control", "CBR");
    obs_encoder_update(recordAudioEncoder, audio);
    obs_encoder_update(immersiveRecordAudioEncoders[0], audio);
    // Slot 0 is always kept up to date; the second only matters while two tracks are in use.
    if (twoImmersiveTracks())
        obs_encoder_update(immersiveRecordAudioEncoders[1], audio);
}

void SimpleOutput::attachRecordingEncoders(obs_output_t *output, size_t tracks)
{
    // A null output is normal, for example when the replay buffer is turned off, and the lossless
    // output accepts no libobs encoders.
    if (!output || losslessRecording)
        return;
    obs_output_set_video_encoder(output, recordVideoEncoder);
    AttachAudioEncoders(output, recordAudioEncoder, immersiveRecordAudioEncoders, tracks);
}

// Brings encoders and outputs into the state a recording or replay buffer needs, without
// disturbing what is running. Both start methods call it, and so does CheckRecordEncoder before
// its test, so it has to bear being run twice in a row.
void SimpleOutput::PrepareRecording()
{
    // Recording and replay buffer use the same encoders; if one of them runs, they are already set
    // up and must not change under it.
    if (ReplayBufferActive() || RecordingActive())
        return;
    if (separateRecordEncoders) {
        if (!losslessRecording)
            ApplyRecordingQuality();
    } else if (!StreamingActive()) {
        // Skipped during a stream, because the shared encoder would otherwise get new settings
        // while it is sending.
        Update();
    }
    // Media can be assigned only while nothing runs. With a running stream the separate recording
    // encoders keep what an earlier SetupOutputs gave them.
    if (!Active())
        SetupOutputs();
    // The old audio encoders go first because the track count may have dropped since the last
    // start: going from two tracks to one would otherwise leave the second attached.
    ClearAudioEncoders(fileOutput);
    ClearAudioEncoders(replayBuffer);
    const std::string format = profileString(profile(), ProfileOutput::kSimpleOutput, SimpleOutputKey::RecFormat, "mkv");
    // Two tracks need both a format other than flv and a TrackIndex other than 1: mkv with
    // TrackIndex 2 gives 2, flv with the same index gives 1.
    const size_t tracks = format != "flv" && twoImmersiveTracks() ? 2 : 1;
    attachRecordingEncoders(fileOutput, tracks);
    attachRecordingEncoders(replayBuffer, tracks);
}

// Reads the file settings from the profile at each start, so a changed folder or name format needs
// no new object. False means the user has already been told about the folder and the start must
// end.
bool SimpleOutput::ConfigureRecording(bool replay)
{
    config_t *config = profile();
    const char *folder = profileString(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::FilePath, "");
    const char *format = profileString(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecFormat, "mkv");
    const char *muxer = profileText(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::MuxerCustom, "");
    const bool noSpace = profileBool(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::FileNameWithoutSpace, false);
    const char *prefix = profileText(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBPrefix, "Replay");
    const char *suffix = profileText(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBSuffix, "");
    const int64_t rbTime = profileInt(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBTime, 20);
    const int64_t rbSize = profileInt(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBSize, 512);
    const char *naming = profileString(config, "Output", "FilenameFormatting", "%CCYY-%MM-%DD %hh-%mm-%ss");
    const bool overwrite = profileBool(config, "Output", "OverwriteIfExists", false);

    // Must come before the path is built: BuildRecordingPath creates missing folders and would so
    // hide a wrong one.
    if (!IsUsableRecordingFolder(folder)) {
        ReportBadRecordingPath(main);
        return false;
    }
    // The "avi" extension has to agree with the format_name set in CreateLosslessOutput; the
    // profile's format is ignored for lossless files.
    const std::string path =
        BuildRecordingPath(folder, losslessRecording ? "avi" : format, noSpace, naming, overwrite);
    // Kept for StartRecording, which tests this very file before the muxer sees it.
    recordingPath = path;

    if (replay) {
        // The replay buffer receives the folder and the parts of a name instead of the path built
        // above. The values are positional and must keep the order of the structure's fields. The
        // size limit is passed only with separate encoders and is 0 with the stream's.
        UpdateReplayBuffer({folder, naming, prefix, suffix, format, noSpace, rbTime,
                            separateRecordEncoders ? rbSize : 0, muxer});
        return true;
    }
    OBSDataAutoRelease settings = obs_data_create();
    // The two kinds of file output read their target under different keys: the FFmpeg output
    // "url", the muxer "path".
    obs_data_set_string(settings, losslessRecording ? "url" : "path", path.c_str());
    obs_data_set_string(settings, "muxer_settings", muxer);
    obs_output_update(fileOutput, settings);
    return true;
}

bool SimpleOutput::StartRecording()
{
    TVC_INFO(kModule, "[Output] SimpleOutput::StartRecording.");
    if (!ReadyForStart(fileOutput, recordingActive))
        return false;
    // Encoders come first, then the file; the writability test below needs the path that
    // ConfigureRecording stores.
    PrepareRecording();
    if (!ConfigureRecording(false))
        return false;
    // libobs 29's muxer spoils its own settings when it cannot open the file, and the next
    // start or release of the output then crashes: that case never reaches it.
    if (!losslessRecording && !RecordingFileWritable("SimpleOutput", recordingPath))
        return false;
    return StartFileOutput();
}

// Follows the same steps as StartRecording on the same encoders, but without the test of the file,
// because the buffer does not write to the path built here.
bool SimpleOutput::StartReplayBuffer()
{
    TVC_INFO(kModule, "[Output] SimpleOutput::StartReplayBuffer.");
    if (!ReadyForStart(replayBuffer, replayBufferActive))
        return false;
    PrepareRecording();
    if (!ConfigureRecording(true))
        return false;
    // True only says that libobs accepted the start.
    if (obs_output_start(replayBuffer))
        return true;
    TVCAlertView::critical(mainFrame(), TVCApplication::LocaleText("Output.StartReplayFailed"),
                           TVCApplication::LocaleText("Output.StartFailedGeneric"), QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    return false;
}

bool SimpleOutput::ReplayBufferActive() const
{
    // The handler's own flag and libobs must agree. The null test comes first because a lossless
    // recording or a profile without RecRB has no replay buffer.
    return replayBuffer && replayBufferActive && obs_output_active(replayBuffer);
}

} // namespace

// The class is local to this file, so this is the way to get one from elsewhere. The caller owns
// the returned object and must delete it; the destructor then releases the outputs before the
// encoders.
BasicOutputHandler *NewSimpleOutput(TVCMainWindow *main)
{
    return new SimpleOutput(main);
}
