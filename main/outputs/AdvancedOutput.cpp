// The advanced output mode: the user's own encoder types and settings (the profile's
// "streamEncoder.json" and "recordEncoder.json"), six audio tracks with their own AAC encoders,
// the immersive two-track audio, a recording that shares the stream's encoder or has its own,
// and the FFmpeg output to a file or a URL in place of the standard recording.
#include "profile-output.h"

#include "AudioEncoders.h"
#include "BasicOutputHandler.h"
#include "OutputChecks.h"
#include "RecordingPaths.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "frontkit.h"
#include "log-setup.h"
#include "obs-ext-outputs.h"
#include "obs-ext.h"

#include <QMetaObject>
#include <QString>

#include <util/config-file.h>
#include <util/dstr.h>
#include <util/platform.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char *kModule = "main/output";
// Sizes the track arrays and bounds the track masks: bit k of a mask stands for track k + 1, whose
// config keys start with Track1 to Track6.
constexpr int kTracks = 6;

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// Gives an empty string in place of null, so callers can dereference the result or pass it to
// strcmp unchecked. The text belongs to the config and must not be freed.
const char *text(config_t *config, const char *section, const char *key)
{
    const char *value = config ? config_get_string(config, section, key) : nullptr;
    return value ? value : "";
}

// A missing config reads as 0, which callers also treat as "not set", as SetupRecording does when
// it picks the tracks.
unsigned uintOf(config_t *config, const char *section, const char *key)
{
    return config ? static_cast<unsigned>(config_get_uint(config, section, key)) : 0;
}

bool boolOf(config_t *config, const char *section, const char *key)
{
    return config && config_get_bool(config, section, key);
}

bool equalsNoCase(const char *a, const char *b)
{
    return a && b && astrcmpi(a, b) == 0;
}

// "<width>x<height>" as unsigned numbers; false for anything else.
bool parseSize(const char *value, unsigned &cx, unsigned &cy)
{
    // "1280x720" fills both numbers and counts 2. "1280" fills only cx and counts 1, so after a
    // false result cx may already be changed.
    return value && *value && std::sscanf(value, "%ux%u", &cx, &cy) == 2;
}

// The scaled size of a video encoder: only for one that does not take textures directly, with
// rescaling on and a size that parses; 0 x 0 (no scaling) otherwise.
void setScaledSize(obs_encoder_t *encoder, bool rescale, const char *size)
{
    unsigned cx = 0, cy = 0;
    const bool textures = (obs_get_encoder_caps(obs_encoder_get_id(encoder)) & OBS_ENCODER_CAP_PASS_TEXTURE) != 0;
    // Both are cleared together because a failed parse can leave a width without a height.
    if (textures || !rescale || !parseSize(size, cx, cy))
        cx = cy = 0;
    // The call is made for 0 x 0 too, so a size left from an earlier setup is taken off when
    // rescaling is switched off.
    obs_encoder_set_scaled_size(encoder, cx, cy);
}

// The constructor creates the outputs and encoders once and fixes the mode flags. The Update
// methods then push the profile's current settings into those encoders, SetupOutputs ties them to
// libobs's media and to the outputs, and the Start methods run these steps before starting. A
// change of mode or encoder type in the profile therefore needs a new object, while bitrates,
// names and tracks are read again at each start.
class AdvancedOutput : public BasicOutputHandler {
public:
    explicit AdvancedOutput(TVCMainWindow *main);
    ~AdvancedOutput() override;

    bool StartStreaming(obs_service_t *service) override;
    bool StartRecording() override;
    bool StartReplayBuffer() override;
    // The replay buffer is null in FFmpeg mode and when RecRB is off, so the pointer is tested
    // first.
    bool ReplayBufferActive() const override { return replayBuffer && obs_output_active(replayBuffer); }
    void Update() override;
    void SetupOutputs() override;
    bool CheckStreamEncoder(std::string &name) override;
    bool CheckRecordEncoder(std::string &name) override;
    bool RecordingUsesStreamEncoder() const override { return recordUsesStreamEncoder; }

    int TrackBitrate(int track) const;
    int ImmersiveBitrate(int group) const;
    void UpdateStreamSettings();
    void UpdateAudioSettings();
    void SetupStreaming();
    void SetupRecording();
    void SetupFFmpeg();

private:
    // The leading :: is needed because this member hides the free function of the same name. The
    // caller owns the returned reference, hence the OBSDataAutoRelease at each use.
    obs_data_t *GetDataFromJsonFile(const char *file) const { return ::GetDataFromJsonFile(main, file); }
    // [AdvOut] TrackIndex - 1; track 1 for a value outside 1 to 6.
    int streamTrack() const;
    // Only the value 1 selects a single track; a missing setting reads as 0 and so counts as two.
    bool twoImmersiveTracks() const { return uintOf(profile(), "AdvOut", "ImmersiveTrackIndex") != 1; }
    bool streamAudioCodecUsable();
    // Gives the recording's video encoder (when it has one) libobs's video and the six track
    // encoders libobs's audio.
    void setTrackEncodersMedia(obs_encoder_t *recordVideo);
    bool prepareEncodersForRecording();
    // The folder, extension, no-space flag and next file path of the recording (or the FFmpeg
    // output).
    struct FileTarget {
        // folder and extension point into the config's own strings, so a target is meant to be
        // used up within the start call that filled it.
        const char *folder = "";
        const char *extension = "";
        bool noSpace = false;
        std::string path;
    };
    // False, with the bad path reported, when the folder is unusable.
    bool fileTarget(FileTarget &target) const;

    // Separate from the track encoders even when it carries the same track, so the service can
    // change the stream's bitrate without touching the recording.
    OBSEncoder streamAudioEncoder;
    // These feed the recording and the replay buffer. The array index is also the mixer index, so
    // entry 2 encodes track 3.
    OBSEncoder trackAudioEncoders[kTracks];
    // Also encodes the recording and the replay buffer when recordUsesStreamEncoder is set.
    OBSEncoder streamVideoEncoder;
    // Stays null in FFmpeg mode and when the recording shares the stream's encoder.
    OBSEncoder recordVideoEncoder;
    // Index 0 runs at the stereo bitrate and index 1 at the immersive one, on mixers 0 and 1.
    OBSEncoder immersiveStreamAudioEncoders[2];
    OBSEncoder immersiveRecordAudioEncoders[2];
    std::string immersiveRecordAudioEncoderTypes[2];
    bool ffmpegMode = false;
    bool ffmpegToFile = false;
    bool recordUsesStreamEncoder = false;
    // True for CBR, VBR and ABR in the settings of the encoder that records; StartReplayBuffer
    // then passes 0 as the size.
    bool bitrateRateControl = false;
    // The encoder type id behind each track encoder. CreateAACEncoder compares against it to
    // decide whether a new encoder is needed.
    std::string trackAudioEncoderTypes[kTracks];
};

// Creates the file output and replay buffer first, then the video encoders, then the audio
// encoders. The first failure returns at once, which leaves the later members null and the
// recording signals unconnected.
AdvancedOutput::AdvancedOutput(TVCMainWindow *main_) : BasicOutputHandler(main_)
{
    outputMode = "AdvancedOutput";
    config_t *config = profile();
    const char *recType = text(config, "AdvOut", "RecType");
    const char *streamEncoder = text(config, "AdvOut", "Encoder");
    const char *recordEncoder = text(config, "AdvOut", "RecEncoder");
    ffmpegMode = equalsNoCase(recType, "FFmpeg");
    ffmpegToFile = ffmpegMode && boolOf(config, "AdvOut", "FFOutputToFile");
    // "none" as the recording encoder is the setting for sharing the stream's encoder, not an
    // encoder id.
    recordUsesStreamEncoder = equalsNoCase(recordEncoder, "none");

    OBSDataAutoRelease streamSettings = GetDataFromJsonFile(ProfileOutput::kStreamEncoderFile);
    OBSDataAutoRelease recordSettings = GetDataFromJsonFile(ProfileOutput::kRecordEncoderFile);
    // The rate control is read from the file of the encoder that will record. The string belongs
    // to that data object, which lives to the end of the constructor.
    const char *rateControl =
        obs_data_get_string(recordUsesStreamEncoder ? streamSettings.Get() : recordSettings.Get(), "rate_control");
    bitrateRateControl = equalsNoCase(rateControl, "CBR") || equalsNoCase(rateControl, "VBR")
        || equalsNoCase(rateControl, "ABR");

    // FFmpeg mode has a single output that encodes by itself, so it gets neither a replay buffer
    // nor a recording encoder.
    if (ffmpegMode) {
        if (!CreateFileOutput("ffmpeg_output", "adv_ffmpeg_output", "Failed to create recording FFmpeg output (advanced output)"))
            return;
    } else {
        if (boolOf(config, "AdvOut", "RecRB")
            && !CreateReplayBuffer("Failed to create replay buffer output (advanced output)"))
            return;
        if (!CreateFileOutput("ffmpeg_muxer", "adv_file_output", "Failed to create recording output (advanced output)"))
            return;
        if (!recordUsesStreamEncoder) {
            // The create call returns a reference of its own. The temporary drops it at the end of
            // the statement, after the member has taken another, so exactly one reference remains.
            // The same pattern is used for the stream's encoder.
            recordVideoEncoder = OBSEncoderAutoRelease(
                                     obs_video_encoder_create(recordEncoder, "recording_h264", recordSettings, nullptr))
                                     .Get();
            if (!recordVideoEncoder) {
                TVC_WARN(kModule, "Failed to create recording h264 encoder (advanced output)");
                return;
            }
        }
    }

    streamVideoEncoder =
        OBSEncoderAutoRelease(obs_video_encoder_create(streamEncoder, "streaming_h264", streamSettings, nullptr)).Get();
    if (!streamVideoEncoder) {
        TVC_WARN(kModule, "Failed to create streaming h264 encoder (advanced output)");
        return;
    }
    for (int i = 0; i < kTracks; ++i) {
        const std::string name = "adv_aac" + std::to_string(i);
        if (!CreateAACEncoder(trackAudioEncoders[i], trackAudioEncoderTypes[i], TrackBitrate(i), name.c_str(),
                              size_t(i))) {
            TVC_WARN(kModule, "Failed to create audio encoder (advanced output)");
            return;
        }
    }
    // An empty type never equals an encoder id, so CreateAACEncoder is sure to create one. With
    // TrackIndex 3, streamTrack() gives 2 and the encoder takes Track3Bitrate and mixer 2.
    std::string fresh;
    const int track = streamTrack();
    if (!CreateAACEncoder(streamAudioEncoder, fresh, TrackBitrate(track), "avc_aac_stream", size_t(track))) {
        TVC_WARN(kModule, "Failed to create streaming audio encoder (advanced output)");
        return;
    }
    for (int g = 0; g < 2; ++g) {
        std::string type;
        const std::string streamName = "adv_immersive_aac_stream_" + std::to_string(g);
        if (!CreateAACEncoder(immersiveStreamAudioEncoders[g], type, ImmersiveBitrate(g), streamName.c_str(),
                              size_t(g))) {
            TVC_WARN(kModule, "Failed to create streaming audio encoder (advanced output)");
            return;
        }
        const std::string recordName = "adv_immersive_aac_record_" + std::to_string(g);
        if (!CreateAACEncoder(immersiveRecordAudioEncoders[g], immersiveRecordAudioEncoderTypes[g],
                              ImmersiveBitrate(g), recordName.c_str(), size_t(g))) {
            TVC_WARN(kModule, "Failed to create audio encoder (advanced output)");
            return;
        }
    }
    ConnectRecordingSignals();
}

// The base class destructor runs only after this class's members are gone, so releasing the
// outputs can't be left to it.
AdvancedOutput::~AdvancedOutput()
{
    // The outputs go while the encoders they were given still exist.
    ReleaseOutputs();
    for (OBSEncoder &encoder : immersiveRecordAudioEncoders)
        encoder = nullptr;
    for (OBSEncoder &encoder : immersiveStreamAudioEncoders)
        encoder = nullptr;
    recordVideoEncoder = nullptr;
    streamVideoEncoder = nullptr;
    for (OBSEncoder &encoder : trackAudioEncoders)
        encoder = nullptr;
    streamAudioEncoder = nullptr;
}

// Turns the setting, counted from 1, into an array and mixer index: 3 gives 2, while 0 and 7 both
// give 0.
int AdvancedOutput::streamTrack() const
{
    const unsigned index = uintOf(profile(), "AdvOut", "TrackIndex");
    return index >= 1 && index <= kTracks ? int(index) - 1 : 0;
}

// track counts from 0 and the config key from 1, so track 2 reads Track3Bitrate. The value is
// moved to a rate that an AAC encoder offers, because CreateAACEncoder looks up exact rates only.
// A setting of 0 ends at the lowest positive rate on offer.
int AdvancedOutput::TrackBitrate(int track) const
{
    const std::string key = "Track" + std::to_string(track + 1) + "Bitrate";
    return FindClosestAvailableAACBitrate(int(uintOf(profile(), "AdvOut", key.c_str())));
}

int AdvancedOutput::ImmersiveBitrate(int group) const
{
    const char *key = group == 0 ? "TrackStereoBitrate" : "TrackImmersiveBitrate";
    return FindClosestAvailableAACBitrate(int(uintOf(profile(), "AdvOut", key)));
}

// Builds the settings in layers, each over the one before: encoder defaults, the user's file, the
// key frame default, the service's demands and last the lookahead switch. The order decides who
// wins, so the service overrides the user's file and not the other way round.
void AdvancedOutput::UpdateStreamSettings()
{
    config_t *config = profile();
    const bool applyService = boolOf(config, "AdvOut", "ApplyServiceSettings");
    const bool dynamicBitrate = boolOf(config, "Output", "DynamicBitrate");
    const char *encoder = text(config, "AdvOut", "Encoder");

    OBSDataAutoRelease settings = obs_encoder_defaults(obs_encoder_get_id(streamVideoEncoder));
    // An encoder type that libobs does not know has no defaults; an empty object lets the later
    // layers still be applied.
    if (!settings)
        settings = obs_data_create();
    OBSDataAutoRelease stored = GetDataFromJsonFile(ProfileOutput::kStreamEncoderFile);
    obs_data_apply(settings, stored);
    ApplyStreamKeyframeDefault(settings, true);
    if (applyService && main && main->GetService())
        obs_service_apply_encoder_settings(main->GetService(), settings, nullptr);
    // Comes after the file and the service so that neither can turn lookahead on again while the
    // bitrate may change during the stream.
    if (dynamicBitrate && equalsNoCase(encoder, "jim_nvenc"))
        obs_data_set_bool(settings, "lookahead", false);
    PreferEncoderFormat(streamVideoEncoder);
    obs_encoder_update(streamVideoEncoder, settings);
}

// Pushes bitrates and names into the track encoders and bitrates into the stream's and the
// immersive encoders. Only the stream's own audio encoder is subject to the service's settings.
void AdvancedOutput::UpdateAudioSettings()
{
    config_t *config = profile();
    const bool applyService = boolOf(config, "AdvOut", "ApplyServiceSettings");
    const int track = streamTrack();
    for (int i = 0; i < kTracks; ++i) {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "bitrate", TrackBitrate(i));
        const std::string key = "Track" + std::to_string(i + 1) + "Name";
        const char *name = text(config, "AdvOut", key.c_str());
        const std::string own = *name ? std::string(name) : "Track" + std::to_string(i + 1);
        obs_encoder_set_name(trackAudioEncoders[i], own.c_str());
        // The track encoder is updated before the service sees the settings. If the user chose 320
        // and the service lowers it to 160, the recorded track keeps 320 and only the stream's
        // encoder, updated below from the same object, gets 160.
        obs_encoder_update(trackAudioEncoders[i], settings);
        if (i == track) {
            if (applyService && main && main->GetService())
                obs_service_apply_encoder_settings(main->GetService(), nullptr, settings);
            obs_encoder_update(streamAudioEncoder, settings);
        }
    }
    for (int g = 0; g < 2; ++g) {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "bitrate", ImmersiveBitrate(g));
        obs_encoder_update(immersiveStreamAudioEncoders[g], settings);
        obs_encoder_update(immersiveRecordAudioEncoders[g], settings);
    }
}

void AdvancedOutput::Update()
{
    UpdateStreamSettings();
    // In the other cases there is no separate recording encoder to update: it is shared, or FFmpeg
    // does the encoding.
    if (!recordUsesStreamEncoder && !ffmpegMode) {
        OBSDataAutoRelease settings = GetDataFromJsonFile(ProfileOutput::kRecordEncoderFile);
        obs_encoder_update(recordVideoEncoder, settings);
    }
    UpdateAudioSettings();
}

void AdvancedOutput::setTrackEncodersMedia(obs_encoder_t *recordVideo)
{
    if (recordVideo)
        obs_encoder_set_video(recordVideo, obs_get_video());
    for (OBSEncoder &encoder : trackAudioEncoders)
        obs_encoder_set_audio(encoder, obs_get_audio());
}

void AdvancedOutput::SetupStreaming()
{
    config_t *config = profile();
    setScaledSize(streamVideoEncoder, boolOf(config, "AdvOut", "Rescale"), text(config, "AdvOut", "RescaleRes"));
    AttachStreamAudio(streamAudioEncoder, immersiveStreamAudioEncoders, twoImmersiveTracks());
    obs_encoder_set_video(streamVideoEncoder, obs_get_video());
}

// Chooses the video encoder and audio tracks of the recording and gives the same ones to the
// replay buffer, so both outputs draw on one encoding. It replaces the encoders of the outputs, so
// it belongs to the setup before a start.
void AdvancedOutput::SetupRecording()
{
    config_t *config = profile();
    const char *path = text(config, "AdvOut", "RecFilePath");
    const char *muxer = text(config, "AdvOut", "RecMuxerCustom");
    const bool flv = std::strcmp(text(config, "AdvOut", "RecFormat"), "flv") == 0;
    // The two keys differ in kind: FLVTrack is the number of the one track FLV gets here, and
    // RecTracks is a bit mask of tracks.
    unsigned tracks = uintOf(config, "AdvOut", flv ? "FLVTrack" : "RecTracks");
    if (!tracks)
        tracks = uintOf(config, "AdvOut", "TrackIndex");

    obs_encoder_t *video = streamVideoEncoder;
    if (!recordUsesStreamEncoder) {
        video = recordVideoEncoder;
        setScaledSize(video, boolOf(config, "AdvOut", "RecRescale"), text(config, "AdvOut", "RecRescaleRes"));
        obs_encoder_set_video(video, obs_get_video());
    }
    obs_output_set_video_encoder(fileOutput, video);
    if (replayBuffer)
        obs_output_set_video_encoder(replayBuffer, video);

    // Immersive audio has its own track selection, which replaces the one read above; FLV is held
    // to track 1.
    if (tvc_is_immersive_audio()) {
        tracks = uintOf(config, "AdvOut", "ImmersiveRecTracks");
        if (!tracks)
            tracks = uintOf(config, "AdvOut", "ImmersiveTrackIndex");
        if (flv)
            tracks = 1;
    }
    // Slots are filled from 0 upwards, so going from four tracks to two without clearing would
    // leave the old encoders in slots 2 and 3.
    ClearAudioEncoders(fileOutput);
    ClearAudioEncoders(replayBuffer);
    auto attach = [this](obs_encoder_t *encoder, size_t index) {
        obs_output_set_audio_encoder(fileOutput, encoder, index);
        if (replayBuffer)
            obs_output_set_audio_encoder(replayBuffer, encoder, index);
    };
    if (!flv) {
        // The output slots are packed without gaps. A mask of 37 has bits 0, 2 and 5 set, so
        // tracks 1, 3 and 6 go to slots 0, 1 and 2.
        size_t index = 0;
        for (int k = 0; k < kTracks; ++k) {
            if (tracks & (1u << k))
                attach(trackAudioEncoders[k], index++);
        }
    } else if (tracks >= 1 && tracks <= unsigned(kTracks)) {
        // Here tracks is a track number: 3 attaches the encoder at index 2 to slot 0. The range
        // test above keeps the index inside the array.
        attach(trackAudioEncoders[tracks - 1], 0);
    }

    OBSDataAutoRelease settings = obs_data_create();
    // This is only the folder. StartRecording writes the full file path over it after the setup
    // has run.
    obs_data_set_string(settings, "path", path);
    obs_data_set_string(settings, "muxer_settings", muxer);
    obs_output_update(fileOutput, settings);
    if (replayBuffer)
        obs_output_update(replayBuffer, settings);
}

// Hands the FFmpeg settings to the output, which takes raw video and audio and no encoder from
// this class. The url set here is the one from the profile; when the output goes to a file,
// StartRecording replaces it with the built path.
void AdvancedOutput::SetupFFmpeg()
{
    config_t *config = profile();
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "url", text(config, "AdvOut", "FFURL"));
    obs_data_set_string(settings, "format_name", text(config, "AdvOut", "FFFormat"));
    obs_data_set_string(settings, "format_mime_type", text(config, "AdvOut", "FFFormatMimeType"));
    obs_data_set_string(settings, "muxer_settings", text(config, "AdvOut", "FFMCustom"));
    obs_data_set_int(settings, "gop_size", uintOf(config, "AdvOut", "FFVGOPSize"));
    obs_data_set_int(settings, "video_bitrate", uintOf(config, "AdvOut", "FFVBitrate"));
    obs_data_set_string(settings, "video_encoder", text(config, "AdvOut", "FFVEncoder"));
    obs_data_set_int(settings, "video_encoder_id", config ? config_get_int(config, "AdvOut", "FFVEncoderId") : 0);
    obs_data_set_string(settings, "video_settings", text(config, "AdvOut", "FFVCustom"));
    obs_data_set_int(settings, "audio_bitrate", uintOf(config, "AdvOut", "FFABitrate"));
    obs_data_set_string(settings, "audio_encoder", text(config, "AdvOut", "FFAEncoder"));
    obs_data_set_int(settings, "audio_encoder_id", config ? config_get_int(config, "AdvOut", "FFAEncoderId") : 0);
    obs_data_set_string(settings, "audio_settings", text(config, "AdvOut", "FFACustom"));
    // The scale keys are set only when both numbers parse and neither is 0; otherwise they are
    // left out of the settings.
    int cx = 0, cy = 0;
    if (boolOf(config, "AdvOut", "FFRescale")
        && std::sscanf(text(config, "AdvOut", "FFRescaleRes"), "%dx%d", &cx, &cy) == 2 && cx != 0 && cy != 0) {
        obs_data_set_int(settings, "scale_width", cx);
        obs_data_set_int(settings, "scale_height", cy);
    }
    // The value is a bit mask of the mixers to record, in place of the encoder slots that the
    // standard recording fills.
    obs_output_set_mixers(fileOutput, uintOf(config, "AdvOut", "FFAudioMixes"));
    SetOutputMedia(fileOutput);
    obs_output_update(fileOutput, settings);
}

// Gives the encoders and outputs their media first, then sets up the stream and the recording.
// prepareEncodersForRecording calls this only while nothing is active, because the steps replace
// media and encoders that a running output would be using.
void AdvancedOutput::SetupOutputs()
{
    SetEncodersMedia(streamVideoEncoder, streamAudioEncoder, immersiveStreamAudioEncoders, twoImmersiveTracks());
    setTrackEncodersMedia(recordVideoEncoder);
    SetOutputsMedia();
    SetupStreaming();
    if (ffmpegMode)
        SetupFFmpeg();
    else
        SetupRecording();
}

// Passes the steps special to this mode to StartStreamOutput as callbacks: refreshing the
// settings, testing the audio codec and attaching the encoders. The attach step reads
// streamAudioEncoder when it is called, so it picks up an encoder that the codec test has put in
// its place.
bool AdvancedOutput::StartStreaming(obs_service_t *service)
{
    return StartStreamOutput(
        service, "adv_stream",
        [this]() {
            // A recording that is running on the shared encoder must not have its video settings
            // changed when a stream starts. With its own recording encoder there is no such tie,
            // and the stream's settings are refreshed.
            if (!recordUsesStreamEncoder || (!ffmpegMode && !obs_output_active(fileOutput)))
                UpdateStreamSettings();
            UpdateAudioSettings();
        },
        [this]() { return streamAudioCodecUsable(); },
        [this]() {
            AttachStreamEncoders(streamVideoEncoder, streamAudioEncoder, immersiveStreamAudioEncoders,
                                 twoImmersiveTracks());
        });
}

// The output takes AAC, or its stream track gets an encoder of the codec it takes, with the
// settings of the encoder it replaces (not with immersive audio).
bool AdvancedOutput::streamAudioCodecUsable()
{
    // The call returns a new reference, which the auto-release object drops on return.
    OBSDataAutoRelease settings = obs_encoder_get_settings(streamAudioEncoder);
    return StreamAudioCodecUsable(streamAudioEncoder, size_t(streamTrack()), settings, nullptr);
}

// The encoders of the recording as for a start; the handler's outputs are set up when idle.
bool AdvancedOutput::prepareEncodersForRecording()
{
    if (recordUsesStreamEncoder) {
        // The mirror of the test in StartStreaming: a live stream keeps its video settings when a
        // recording joins on the shared encoder.
        if (!obs_output_active(streamOutput))
            UpdateStreamSettings();
    } else if (!ffmpegMode) {
        OBSDataAutoRelease settings = GetDataFromJsonFile(ProfileOutput::kRecordEncoderFile);
        obs_encoder_update(recordVideoEncoder, settings);
    }
    UpdateAudioSettings();
    // The settings are pushed before this point even when another output is live; only the
    // rewiring has to wait for an idle handler.
    if (!Active())
        SetupOutputs();
    return true;
}

// Takes the FFmpeg keys when that output writes a file and the standard recording keys otherwise.
// The callers skip it for FFmpeg output to a URL, where there is no folder to check.
bool AdvancedOutput::fileTarget(FileTarget &target) const
{
    config_t *config = profile();
    target.folder = text(config, "AdvOut", ffmpegToFile ? "FFFilePath" : "RecFilePath");
    target.extension = text(config, "AdvOut", ffmpegToFile ? "FFExtension" : "RecFormat");
    target.noSpace = boolOf(config, "AdvOut", ffmpegToFile ? "FFFileNameWithoutSpace" : "RecFileNameWithoutSpace");
    if (!IsUsableRecordingFolder(target.folder)) {
        ReportBadRecordingPath(main);
        return false;
    }
    target.path = BuildRecordingPath(target.folder, target.extension, target.noSpace,
                                     text(config, "Output", "FilenameFormatting"),
                                     boolOf(config, "Output", "OverwriteIfExists"));
    return true;
}

// Refreshes the encoders, then builds and tests the target file, then starts. The first test comes
// before any change, so a refused start leaves the encoders as they were.
bool AdvancedOutput::StartRecording()
{
    TVC_INFO(kModule, "[Output] AdvancedOutput::StartRecording.");
    if (!ReadyForStart(fileOutput, recordingActive))
        return false;
    prepareEncodersForRecording();

    // FFmpeg output to a URL skips the file steps and keeps the address that SetupFFmpeg has set.
    if (!ffmpegMode || ffmpegToFile) {
        FileTarget target;
        if (!fileTarget(target) || !RecordingFileWritable("AdvancedOutput", target.path))
            return false;
        OBSDataAutoRelease settings = obs_data_create();
        // The FFmpeg output takes its target file under "url" and the muxer under "path". This
        // update has to follow the preparation, whose setup writes the folder or the profile's URL
        // into the same keys and would otherwise overwrite the built path.
        obs_data_set_string(settings, ffmpegToFile ? "url" : "path", target.path.c_str());
        obs_output_update(fileOutput, settings);
    }

    return StartFileOutput();
}

// Prepares the encoders exactly as a recording does, since the buffer uses the same ones. It
// returns false without a message when there is no buffer, and with a dialog when libobs refuses
// the start.
bool AdvancedOutput::StartReplayBuffer()
{
    TVC_INFO(kModule, "[Output] AdvancedOutput::StartReplayBuffer.");
    if (!replayBuffer)
        return false;
    prepareEncodersForRecording();

    config_t *config = profile();
    if (!ffmpegMode || ffmpegToFile) {
        // The path itself is not used: building it makes the folder.
        FileTarget target;
        if (!fileTarget(target))
            return false;
        // The prefix and suffix come from the simple mode's section, while folder, format, time
        // and size are this mode's own. The size is RecRBSize only when the rate control is not a
        // bitrate one; for CBR, VBR and ABR it is 0.
        UpdateReplayBuffer({target.folder, text(config, "Output", "FilenameFormatting"),
                            text(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBPrefix),
                            text(config, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBSuffix), target.extension,
                            target.noSpace,
                            uintOf(config, "AdvOut", "RecRBTime"),
                            bitrateRateControl ? 0 : (config ? config_get_int(config, "AdvOut", "RecRBSize") : 0)});
    }

    if (obs_output_start(replayBuffer))
        return true;
    TVCAlertView::critical(main ? main->GetMainView() : nullptr, T("Output.StartRecordingFailed"),
                           T("Output.StartFailedGeneric"), QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    return false;
}

// The callback repeats the stream's video setup in the order of a real start: settings, encoder
// media, output media, then scaling and audio.
bool AdvancedOutput::CheckStreamEncoder(std::string &name)
{
    return CheckEncoder(true, "AdvancedOutput::CheckStreamEncoder", "AdvancedOutput", streamVideoEncoder, false, name,
                        [this]() {
                            UpdateStreamSettings();
                            SetEncodersMedia(streamVideoEncoder, streamAudioEncoder, immersiveStreamAudioEncoders,
                                             twoImmersiveTracks());
                            SetOutputMedia(streamOutput);
                            SetupStreaming();
                        });
}

bool AdvancedOutput::CheckRecordEncoder(std::string &name)
{
    // The FFmpeg output encodes with FFmpeg's own codecs, as the simple mode's lossless one.
    if (ffmpegMode) {
        name = "FFmpeg";
        TVC_INFO(kModule, "[%s] The FFmpeg output records with FFmpeg's own encoders.",
                 "AdvancedOutput::CheckRecordEncoder");
        // There is no libobs encoder to try in this mode, so the answer is only whether the output
        // could be created.
        return fileOutput != nullptr;
    }
    // Picks the encoder that would really record, which is the stream's one when it is shared;
    // CheckEncoder is told of the sharing through the flag.
    obs_encoder_t *encoder = recordUsesStreamEncoder ? streamVideoEncoder.Get() : recordVideoEncoder.Get();
    return CheckEncoder(false, "AdvancedOutput::CheckRecordEncoder", "AdvancedOutput", encoder, recordUsesStreamEncoder,
                        name, [this]() {
                            OBSDataAutoRelease settings = GetDataFromJsonFile(ProfileOutput::kRecordEncoderFile);
                            obs_encoder_update(recordVideoEncoder, settings);
                            UpdateAudioSettings();
                            setTrackEncodersMedia(recordVideoEncoder);
                            // Only the immersive encoders are passed here; the recording's video
                            // encoder and the track encoders got their media in the call before.
                            SetEncodersMedia(nullptr, nullptr, immersiveRecordAudioEncoders, twoImmersiveTracks());
                            SetOutputMedia(fileOutput);
                            SetOutputMedia(replayBuffer);
                            SetupRecording();
                        });
}

} // namespace

// The class is local to its source file, so this is the way to create one. The caller owns the new
// object.
BasicOutputHandler *NewAdvancedOutput(TVCMainWindow *main)
{
    return new AdvancedOutput(main);
}
