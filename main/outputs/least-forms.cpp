// least forms until outadv lands: the stop table and outro (OutputChecks.h), the AAC bit-rate
// map (AudioEncoders.h), obs-ext's output extensions (obs-ext-outputs.h), frontkit's output
// calls (frontkit-outputs.h) and the channel store's channelsLoaded flag. The whole file goes
// when those land: each body here is the plainest working form.
#include "AudioEncoders.h"
#include "BasicOutputHandler.h"
#include "OutputChecks.h"

#include "TVCApp.h"
#include "frontkit-outputs.h"
#include "obs-ext-outputs.h"

#include <util/config-file.h>

#include <atomic>
#include <cstring>

// Answers the output code's calls in the simplest way: many bodies return a constant or do
// nothing, while stopping a stream, finding or creating an audio encoder and the immersive audio
// flag do real work. No outro ever starts here, so both ways of stopping a stream go straight to
// obs_output_stop().
bool ChannelsLoaded()
{
    return true;
}

// True only when recording starts with the stream and is not kept after it. Without a TVCApp or a
// global configuration the answer is false.
bool RecordingFollowsStreaming()
{
    config_t *global = qobject_cast<TVCApp *>(qApp) ? GetGlobalConfig() : nullptr;
    return global && config_get_bool(global, "BasicWindow", "RecordWhenStreaming")
        && !config_get_bool(global, "BasicWindow", "KeepRecordingWhenStreamStops");
}

void StopStreamingWithOutro(BasicOutputHandler *handler)
{
    if (handler)
        obs_output_stop(handler->streamOutput);
}

// The handler must not be null. The conditions are tested inside the posted call, because the
// stream or the settings may have changed by the time it runs.
void AsyncStopStreaming(BasicOutputHandler *handler)
{
    handler->PostIfAlive([](BasicOutputHandler *alive) {
        if (alive->streamOutput && obs_output_active(alive->streamOutput) && RecordingFollowsStreaming())
            obs_output_stop(alive->streamOutput);
    });
}

bool StartOutro()
{
    return false;
}

int FindClosestAvailableAACBitrate(int bitrate)
{
    return bitrate > 0 ? bitrate : 192;
}

// The comparison is case-sensitive and the first registered match wins. A null codec matches
// nothing and gives null.
const char *FindAudioEncoderFromCodec(const char *codec)
{
    const char *id = nullptr;
    for (size_t i = 0; obs_enum_encoder_types(i, &id); ++i) {
        const char *own = obs_get_encoder_codec(id);
        if (own && codec && std::strcmp(own, codec) == 0)
            return id;
    }
    return nullptr;
}

bool CreateAACEncoder(OBSEncoder &res, std::string &type, int, const char *name, size_t mixIdx)
{
    // An encoder is kept only if its type matches and it exists, so a call after a failed creation
    // tries again.
    if (type == "ffmpeg_aac" && res)
        return true;
    type = "ffmpeg_aac";
    // res takes its own reference, and the temporary then releases the one that creation returned.
    // Without the wrapper that reference would leak.
    res = OBSEncoderAutoRelease(obs_audio_encoder_create(type.c_str(), name, nullptr, mixIdx, nullptr)).Get();
    return res != nullptr;
}

// Atomic, so that it can be set and read from different threads without a lock.
static std::atomic<bool> g_immersiveAudio{false};

bool tvc_is_immersive_audio()
{
    return g_immersiveAudio;
}

void tvc_set_immersive_audio(bool immersive)
{
    g_immersiveAudio = immersive;
}

void tvc_send_analog(int, const QVariantMap &) {}

void tvc_set_analog_sender(tvc_analog_sender_t) {}

extern "C" {
bool obs_encoder_avaliable(obs_encoder_t *encoder)
{
    return encoder != nullptr;
}
uint64_t obs_encoder_avaliable_calls(void)
{
    return 0;
}
bool obs_outro_activate(const char *, uint64_t)
{
    return false;
}
bool obs_outro_is_active(void)
{
    return false;
}
bool obs_output_stopped_internal(obs_output_t *)
{
    return false;
}
void mi_clear_id3v2_queue(void) {}
uint64_t mi_clear_id3v2_queue_calls(void)
{
    return 0;
}
void obs_watermark_set_refresh(bool) {}
bool obs_watermark_get_refresh(void)
{
    return false;
}
void obs_output_set_immersive_audio(obs_output_t *, bool) {}
bool obs_output_get_immersive_audio(obs_output_t *)
{
    return false;
}
}
