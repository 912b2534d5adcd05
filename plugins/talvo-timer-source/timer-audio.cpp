// The timer's audio: the page's sound relayed as the timer's own through the convert thread, and
// the end-sound preview of the properties window.
#include "timer-source.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <media-io/audio-io.h>
#include <obs.hpp>

#include <QDir>

#include <cstring>

#include <memory>
#include <vector>

namespace {

// Opening and buffering count as playing, so the listen button stays pressed between the click and
// the first sound.
bool previewPlaying(obs_media_state state)
{
    return state == OBS_MEDIA_STATE_PLAYING || state == OBS_MEDIA_STATE_OPENING || state == OBS_MEDIA_STATE_BUFFERING;
}

} // namespace

// May be called repeatedly: an existing thread is kept. Until the first call m_convert is null and
// pageAudio() drops its chunks.
void timer_source::startConvertThread()
{
    if (m_convert)
        return;
    m_convert = new AudioConvertThread;
    m_convert->start(QThread::InheritPriority);
}

// On libobs's audio thread: copies the chunk and queues its output; never waits.
void timer_source::pageAudio(void *param, obs_source_t *page, const audio_data *audio, bool muted)
{
    auto *self = static_cast<timer_source *>(param);
    // A muted chunk is dropped here, before anything is allocated or queued.
    if (!self || !page || !audio || muted || !self->m_source)
        return;
    obs_source_audio record = {};
    record.frames = audio->frames;
    record.timestamp = audio->timestamp;
    // The chunk carries no rate or layout of its own. It is in the output's mix format, so both
    // are read from there, with samples as planar floats.
    obs_audio_output_get_info(&record.samples_per_sec, &record.speakers);
    record.format = AUDIO_FORMAT_FLOAT_PLANAR;
    // Read once into a local, so the null check and the later use see the same pointer.
    AudioConvertThread *convert = self->m_convert;
    // libobs's own count of a layout: 0 for one it does not know.
    const uint32_t channels = get_audio_channels(record.speakers);
    if (!convert || !record.frames || !channels)
        return;
    // For 480 frames a plane has 480 * 4 = 1920 bytes, and a 7.1 block has 8 * 1920 = 15360.
    const size_t planeBytes = size_t(record.frames) * sizeof(float);
    // One block holds the planes one after another. The queued call shares its ownership, because
    // libobs's buffers are valid just during this callback. The vector starts zeroed, so a plane
    // that is missing from the chunk is output as silence.
    auto block = std::make_shared<std::vector<uint8_t>>(planeBytes * channels);
    for (uint32_t c = 0; c < channels; ++c) {
        if (audio->data[c])
            std::memcpy(block->data() + c * planeBytes, audio->data[c], planeBytes);
        // Points into the block's heap memory, which stays in place when record and the shared
        // pointer are copied into the lambda.
        record.data[c] = block->data() + c * planeBytes;
    }
    obs_source_t *source = self->m_source;
    QMetaObject::invokeMethod(
        convert, [source, record, block]() { obs_source_output_audio(source, &record); }, Qt::QueuedConnection);
}

// Keeps the listen button in step with the preview itself, so it is released when a file ends
// without a click.
void timer_source::previewStateChanged(void *param, calldata_t *)
{
    auto *self = static_cast<timer_source *>(param);
    obs_source_t *preview = self->m_preview;
    if (!preview || !self->m_settings)
        return;
    const obs_media_state state = tvc_source_media_get_state(preview);
    TVC_PLUGIN_LOG(TVC_LOG_INFO, "media state changed, currrent is %d", int(state));
    const bool playing = previewPlaying(state);
    // Acts on a change alone. Going from opening to playing gives true both times, so the window
    // is not refreshed again.
    if (playing != obs_data_get_bool(self->m_settings, "listen_list_btn")) {
        obs_data_set_bool(self->m_settings, "listen_list_btn", playing);
        obs_source_update_properties(self->m_source);
    }
}

// Creates the preview at the first press and keeps it for later ones until releasePreview(). It
// returns true on its different paths so that the window shows the button's new state.
bool timer_source::listenToggled(obs_properties_t *props, obs_property_t *prop, obs_data_t *settings)
{
    const QString file = QString::fromUtf8(obs_data_get_string(settings, "listen_list"));
    const bool toggle = obs_data_get_bool(settings, "listen_list_btn");
    const char *stored = obs_data_get_string(m_settings, "listen_list");
    obs_property_set_enabled(prop, stored && *stored);
    (void)props;
    if (toggle && !m_preview) {
        OBSDataAutoRelease data = obs_data_create();
        obs_data_set_bool(data, "is_local_file", true);
        // Active for its life: each file it is given starts at its update.
        obs_data_set_bool(data, "restart_on_activate", false);
        m_preview = obs_source_create_private("ffmpeg_source", "talvo_timer_music_source", data);
        if (!m_preview)
            return true;
        // The preview is heard on the monitoring device and stays out of the mix that is streamed
        // or recorded.
        obs_source_set_monitoring_type(m_preview, OBS_MONITORING_TYPE_MONITOR_ONLY);
        obs_source_declare_media_signals(m_preview);
        signal_handler_connect(obs_source_get_signal_handler(m_preview), "media_state_changed", previewStateChanged,
                               this);
        // A private source in no scene would otherwise stay inactive. releasePreview() takes this
        // count back.
        obs_source_inc_active(m_preview);
    }
    if (!toggle && !m_preview)
        return true;
    // With "7_Doorbell.wav" the path ends in media/7_Doorbell.wav under the page's folder. Without
    // a file the path stays empty and the button is released again.
    QString path;
    if (!file.isEmpty())
        path = QDir(timer_page_folder()).filePath(QStringLiteral("media/") + file);
    else
        obs_data_set_bool(settings, "listen_list_btn", false);
    const obs_media_state state = tvc_source_media_get_state(m_preview);
    if (toggle) {
        if (!path.isEmpty() && state != OBS_MEDIA_STATE_PLAYING) {
            OBSDataAutoRelease current = obs_source_get_settings(m_preview);
            // A file that is already loaded is restarted from its beginning; a different one is
            // loaded by an update of the preview's settings.
            if (path == QString::fromUtf8(obs_data_get_string(current, "local_file"))) {
                obs_source_media_restart(m_preview);
            } else {
                obs_data_set_string(current, "local_file", path.toUtf8().constData());
                obs_source_update(m_preview, current);
            }
        }
    } else if (state == OBS_MEDIA_STATE_PLAYING || state == OBS_MEDIA_STATE_OPENING) {
        obs_source_media_stop(m_preview);
    }
    return true;
}

// Silences the preview but keeps its source for the next press. The button is cleared first, so
// the state signal caused by the stop finds nothing to change.
void timer_source::stopPreview()
{
    if (m_settings)
        obs_data_set_bool(m_settings, "listen_list_btn", false);
    if (!m_preview)
        return;
    const obs_media_state state = tvc_source_media_get_state(m_preview);
    if (state == OBS_MEDIA_STATE_PLAYING || state == OBS_MEDIA_STATE_OPENING)
        obs_source_media_stop(m_preview);
}

void timer_source::releasePreview()
{
    if (!m_preview)
        return;
    if (m_settings && obs_data_get_bool(m_settings, "listen_list_btn"))
        obs_data_set_bool(m_settings, "listen_list_btn", false);
    // Disconnected before the stop, so the stop's own signal no longer reaches this timer.
    signal_handler_disconnect(obs_source_get_signal_handler(m_preview), "media_state_changed", previewStateChanged,
                              this);
    obs_source_media_stop(m_preview);
    // Undoes the active count from listenToggled() and then drops the reference. The null pointer
    // makes the next press create a new preview.
    obs_source_dec_active(m_preview);
    obs_source_release(m_preview);
    m_preview = nullptr;
}
