// The simple output mode: x264 and AAC from the profile's [SimpleOutput] bit rates, an RTMP (or
// the service's own) stream output and an FFmpeg muxer recording into [SimpleOutput] FilePath.
#include "BasicOutputHandler.h"

#include "TVCAlertView.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCMainView.h"
#include "frontkit.h"
#include "log-setup.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QMetaObject>
#include <QPointer>

#include <util/config-file.h>
#include <util/platform.h>

#include <cstring>

namespace {

const char *kModule = "main/output";

QWidget *mainFrame()
{
    TVCApp *app = qobject_cast<TVCApp *>(qApp);
    return app ? app->GetMainView() : nullptr;
}

const char *profileString(config_t *profile, const char *section, const char *key, const char *fallback)
{
    const char *value = profile ? config_get_string(profile, section, key) : nullptr;
    return value && *value ? value : fallback;
}

uint64_t profileUInt(config_t *profile, const char *section, const char *key, uint64_t fallback)
{
    return profile && config_has_user_value(profile, section, key) ? config_get_uint(profile, section, key)
           : profile && config_has_default_value(profile, section, key) ? config_get_uint(profile, section, key)
                                                                        : fallback;
}

bool profileBool(config_t *profile, const char *section, const char *key, bool fallback)
{
    return profile && (config_has_user_value(profile, section, key) || config_has_default_value(profile, section, key))
        ? config_get_bool(profile, section, key)
        : fallback;
}

// [SimpleOutput] StreamEncoder and RecEncoder families; only x264 exists on this platform.
const char *videoEncoderType(const char *family)
{
    if (std::strcmp(family, "qsv") == 0 && GetEncoderTypeExists("obs_qsv11"))
        return "obs_qsv11";
    if (std::strcmp(family, "amd") == 0 && GetEncoderTypeExists("amd_amf_h264"))
        return "amd_amf_h264";
    if (std::strcmp(family, "nvenc") == 0 && GetEncoderTypeExists("ffmpeg_nvenc"))
        return "ffmpeg_nvenc";
    return "obs_x264";
}

OBSEncoder createVideoEncoder(config_t *profile, const char *familyKey, const char *name)
{
    const char *type = videoEncoderType(profileString(profile, "SimpleOutput", familyKey, "x264"));
    OBSEncoderAutoRelease encoder = obs_video_encoder_create(type, name, nullptr, nullptr);
    return encoder.Get();
}

OBSEncoder createAAC(const char *name, uint64_t bitrate, size_t mix)
{
    OBSEncoderAutoRelease encoder = obs_audio_encoder_create("ffmpeg_aac", name, nullptr, mix, nullptr);
    if (!encoder)
        return nullptr;
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "rate_control", "CBR");
    obs_data_set_int(settings, "bitrate", static_cast<long long>(bitrate));
    obs_encoder_update(encoder, settings);
    return encoder.Get();
}

class SimpleOutput : public BasicOutputHandler {
public:
    explicit SimpleOutput(TVCBasic *main);
    ~SimpleOutput() override;

    bool StartStreaming(obs_service_t *service) override;
    bool StartRecording() override;
    void StopStreaming(bool force) override;
    void StopRecording(bool force) override;
    void Update() override;
    void SetupOutputs() override;
    bool CheckStreamEncoder(std::string &name) override;
    bool CheckRecordEncoder(std::string &name) override;
    bool RecordingUsesStreamEncoder() const override { return !separateRecordEncoders; }

private:
    config_t *profile() const { return main ? main->GetProfileConfig() : nullptr; }
    uint64_t streamAudioBitrate() const { return profileUInt(profile(), "SimpleOutput", "ABitrate", 160); }
    void prepareRecording();
    bool configureRecording();

    OBSEncoder streamAudioEncoder;
    OBSEncoder streamVideoEncoder;
    OBSEncoder recordAudioEncoder;
    OBSEncoder recordVideoEncoder;
    std::string recordQuality;
    bool separateRecordEncoders = false;
};

SimpleOutput::SimpleOutput(TVCBasic *main_) : BasicOutputHandler(main_)
{
    config_t *config = profile();
    streamVideoEncoder = createVideoEncoder(config, "StreamEncoder", "simple_h264_stream");
    if (!streamVideoEncoder)
        TVC_WARN(kModule, "Failed to create h264 streaming encoder (simple output)");
    streamAudioEncoder = createAAC("simple_aac", streamAudioBitrate(), 0);
    if (!streamAudioEncoder) {
        TVC_WARN(kModule, "Failed to create aac streaming encoder (simple output)");
        return;
    }

    recordQuality = profileString(config, "SimpleOutput", "RecQuality", "Small");
    if (recordQuality == "Stream") {
        recordVideoEncoder = streamVideoEncoder;
        recordAudioEncoder = streamAudioEncoder;
    } else {
        separateRecordEncoders = true;
        recordVideoEncoder = createVideoEncoder(config, "RecEncoder", "simple_h264_recording");
        if (!recordVideoEncoder)
            TVC_WARN(kModule, "Failed to create h264 recording encoder (simple output)");
        recordAudioEncoder = createAAC("simple_aac_recording", 192, 0);
        if (!recordAudioEncoder) {
            TVC_WARN(kModule, "Failed to create aac recording encoder (simple output)");
            return;
        }
    }

    fileOutput = OBSOutputAutoRelease(obs_output_create("ffmpeg_muxer", "simple_file_output", nullptr, nullptr)).Get();
    if (!fileOutput) {
        TVC_WARN(kModule, "Failed to create recording output (simple output)");
        return;
    }
    ConnectRecordingSignals();
}

SimpleOutput::~SimpleOutput()
{
    recordVideoEncoder = nullptr;
    recordAudioEncoder = nullptr;
    streamVideoEncoder = nullptr;
    streamAudioEncoder = nullptr;
}

void SimpleOutput::Update()
{
    config_t *config = profile();
    OBSDataAutoRelease video = obs_data_create();
    OBSDataAutoRelease audio = obs_data_create();
    const long long videoBitrate = static_cast<long long>(profileUInt(config, "SimpleOutput", "VBitrate", 6000));
    const long long audioBitrate = static_cast<long long>(streamAudioBitrate());
    const bool advanced = profileBool(config, "SimpleOutput", "UseAdvanced", false);
    obs_data_set_string(video, "rate_control", "CBR");
    obs_data_set_int(video, "bitrate", videoBitrate);
    if (advanced) {
        obs_data_set_string(video, "preset", profileString(config, "SimpleOutput", "Preset", "veryfast"));
        obs_data_set_string(video, "x264opts", profileString(config, "SimpleOutput", "x264Settings", ""));
    }
    obs_data_set_string(audio, "rate_control", "CBR");
    obs_data_set_int(audio, "bitrate", audioBitrate);
    if (main && main->GetService())
        obs_service_apply_encoder_settings(main->GetService(), video, audio);
    if (advanced && !profileBool(config, "SimpleOutput", "EnforceBitrate", true)) {
        obs_data_set_int(video, "bitrate", videoBitrate);
        obs_data_set_int(audio, "bitrate", audioBitrate);
    }
    const video_format format = video_output_get_format(obs_get_video());
    if (format != VIDEO_FORMAT_NV12 && format != VIDEO_FORMAT_I420)
        obs_encoder_set_preferred_video_format(streamVideoEncoder, VIDEO_FORMAT_NV12);
    obs_encoder_update(streamVideoEncoder, video);
    obs_encoder_update(streamAudioEncoder, audio);
}

void SimpleOutput::SetupOutputs()
{
    Update();
    obs_encoder_set_video(streamVideoEncoder, obs_get_video());
    obs_encoder_set_audio(streamAudioEncoder, obs_get_audio());
    if (separateRecordEncoders) {
        obs_encoder_set_video(recordVideoEncoder, obs_get_video());
        obs_encoder_set_audio(recordAudioEncoder, obs_get_audio());
    }
}

bool SimpleOutput::CheckStreamEncoder(std::string &name)
{
    name = streamVideoEncoder ? obs_encoder_get_id(streamVideoEncoder) : "";
    return streamVideoEncoder && streamAudioEncoder;
}

bool SimpleOutput::CheckRecordEncoder(std::string &name)
{
    name = recordVideoEncoder ? obs_encoder_get_id(recordVideoEncoder) : "";
    return recordVideoEncoder && recordAudioEncoder && fileOutput;
}

bool SimpleOutput::StartStreaming(obs_service_t *service)
{
    const char *serviceType = service ? obs_service_get_output_type(service) : nullptr;
    TVC_INFO(kModule, "[Output] SimpleOutput::StartStreaming, service(%p, %s).", static_cast<void *>(service),
             serviceType ? serviceType : "");
    if (!Active())
        SetupOutputs();

    const std::string type = serviceType ? serviceType : "rtmp_output";
    if (type != outputType) {
        DisconnectStreamSignals();
        streamOutput = OBSOutputAutoRelease(obs_output_create(type.c_str(), "simple_stream", nullptr, nullptr)).Get();
        if (!streamOutput) {
            TVC_WARN(kModule, "Creation of stream output type '%s' failed!", type.c_str());
            return false;
        }
        ConnectStreamSignals();
        if (obs_output_get_flags(streamOutput) & OBS_OUTPUT_ENCODED) {
            const char *codecs = obs_output_get_supported_audio_codecs(streamOutput);
            if (!codecs) {
                TVC_WARN(kModule, "Failed to load audio codec");
                return false;
            }
            // Only AAC is made here; an output that takes no AAC cannot stream.
            if (!QString::fromUtf8(codecs).split(QLatin1Char(';')).contains(QStringLiteral("aac"))) {
                TVC_WARN(kModule, "Failed to load audio codec");
                return false;
            }
        }
        outputType = type;
    }

    if (!streamingActive)
        WaitForEnd(streamOutput);
    obs_output_set_video_encoder(streamOutput, streamVideoEncoder);
    for (size_t i = 0; i < MAX_AUDIO_MIXES; ++i)
        obs_output_set_audio_encoder(streamOutput, nullptr, i);
    obs_output_set_audio_encoder(streamOutput, streamAudioEncoder, 0);
    obs_output_set_service(streamOutput, service);

    config_t *config = profile();
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "bind_ip", profileString(config, "Output", "BindIP", "default"));
    obs_data_set_bool(settings, "new_socket_loop_enabled", profileBool(config, "Output", "NewSocketLoopEnable", false));
    obs_data_set_bool(settings, "low_latency_mode_enabled", profileBool(config, "Output", "LowLatencyEnable", false));
    obs_data_set_bool(settings, "dyn_bitrate", profileBool(config, "Output", "DynamicBitrate", false));
    obs_output_update(streamOutput, settings);

    // The delay given to the output is always 0, whatever the profile's delay keys hold.
    obs_output_set_delay(streamOutput, 0,
                         profileBool(config, "Output", "DelayPreserve", true) ? OBS_OUTPUT_DELAY_PRESERVE : 0);
    const bool reconnect = profileBool(config, "Output", "Reconnect", true);
    const int maxRetries = static_cast<int>(profileUInt(config, "Output", "MaxRetries", 20));
    const int retryDelay = static_cast<int>(profileUInt(config, "Output", "RetryDelay", 10));
    obs_output_set_reconnect_settings(streamOutput, reconnect ? maxRetries : 0, retryDelay);

    if (obs_output_start(streamOutput))
        return true;

    const char *error = obs_output_get_last_error(streamOutput);
    lastError = error && *error ? error : "";
    const std::string masked = tvc_masking_stream_info(lastError.c_str());
    TVC_WARN(kModule, "Stream output type '%s' failed to start!%s%s", type.c_str(),
             lastError.empty() ? "" : "  Last Error: ", masked.c_str());
    return false;
}

void SimpleOutput::prepareRecording()
{
    if (RecordingActive())
        return;
    if (!separateRecordEncoders && !StreamingActive())
        Update();
    if (!Active())
        SetupOutputs();
    for (size_t i = 0; i < MAX_AUDIO_MIXES; ++i)
        obs_output_set_audio_encoder(fileOutput, nullptr, i);
    obs_output_set_video_encoder(fileOutput, recordVideoEncoder);
    obs_output_set_audio_encoder(fileOutput, recordAudioEncoder, 0);
    if (separateRecordEncoders) {
        OBSDataAutoRelease video = obs_data_create();
        obs_data_set_string(video, "rate_control", "CRF");
        obs_data_set_int(video, "crf", recordQuality == "HQ" ? 16 : 23);
        obs_data_set_bool(video, "use_bufsize", true);
        obs_data_set_string(video, "profile", "high");
        obs_data_set_string(video, "preset", "veryfast");
        obs_encoder_update(recordVideoEncoder, video);
    }
}

bool SimpleOutput::configureRecording()
{
    config_t *config = profile();
    const char *folder = profileString(config, "SimpleOutput", "FilePath", "");
    const char *format = profileString(config, "SimpleOutput", "RecFormat", "mkv");
    const char *muxer = profileString(config, "SimpleOutput", "MuxerCustom", "");
    const bool noSpace = profileBool(config, "SimpleOutput", "FileNameWithoutSpace", false);
    const char *naming = profileString(config, "Output", "FilenameFormatting", "%CCYY-%MM-%DD %hh-%mm-%ss");
    if (!*folder || !QDir(QString::fromUtf8(folder)).exists()) {
        TVC_WARN(kModule, "[Output] SimpleOutput: the recording folder does not exist");
        return false;
    }
    char *name = os_generate_formatted_filename(format, !noSpace, naming);
    const std::string path = QDir(QString::fromUtf8(folder)).filePath(QString::fromUtf8(name)).toStdString();
    bfree(name);
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "path", path.c_str());
    obs_data_set_string(settings, "muxer_settings", muxer);
    obs_output_update(fileOutput, settings);
    return true;
}

bool SimpleOutput::StartRecording()
{
    TVC_INFO(kModule, "[Output] SimpleOutput::StartRecording.");
    if (!fileOutput)
        return false;
    if (!recordingActive)
        WaitForEnd(fileOutput);
    prepareRecording();
    if (!configureRecording())
        return false;
    if (obs_output_start(fileOutput))
        return true;

    const char *error = obs_output_get_last_error(fileOutput);
    const QString text = error && *error ? QString::fromUtf8(error) : TVCApp::LocaleText("Output.StartFailedGeneric");
    const QString masked = tvc_masking_stream_info(text);
    // Posted: the alert must not open inside the start call, and not after the window is gone.
    QPointer<TVCBasic> window = main;
    QMetaObject::invokeMethod(
        qApp,
        [window, text]() {
            if (!window)
                return;
            TVCAlertView::critical(mainFrame(), TVCApp::LocaleText("Output.StartRecordingFailed"), text,
                                   QDialogButtonBox::Ok, QDialogButtonBox::Ok);
        },
        Qt::QueuedConnection);
    TVC_WARN(kModule, "Recording for SimpleOutput failed to start!%s", masked.toUtf8().constData());
    return false;
}

void SimpleOutput::StopStreaming(bool force)
{
    TVC_INFO(kModule, "[Output] SimpleOutput::StopStreaming is called, force = %s.", force ? "true" : "false");
    if (force)
        obs_output_force_stop(streamOutput);
    else
        obs_output_stop(streamOutput);
}

void SimpleOutput::StopRecording(bool force)
{
    TVC_INFO(kModule, "[Output] SimpleOutput::StopRecording is called, force = %s.", force ? "true" : "false");
    if (force)
        obs_output_force_stop(fileOutput);
    else
        obs_output_stop(fileOutput);
}

} // namespace

BasicOutputHandler *NewSimpleOutput(TVCBasic *main)
{
    return new SimpleOutput(main);
}
