/*
 * Turns a stream of timestamped blocks into processed pieces that line up with whole input blocks.
 * push_audio feeds SoundTouch and queues how many frames each block should yield; pull_audio moves
 * what is ready into a byte ring and delivers the oldest run of blocks that the ring can fill.
 * m_savedFrames counts the ring's content in frames, so code that changes one has to change the
 * other. setup_soundtouch has to succeed before the first push, because it sets the channels, the
 * ratio and the receive buffer.
 */
#include "sound-touch-pipe.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <soundtouch/SoundTouch.h>
#include <util/bmem.h>

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

constexpr uint32_t kReceiveFrames = 48000;
constexpr uint32_t kReceiveCapacity = 192000;

void logException(const char *operation)
{
    TVC_PLUGIN_LOG(TVC_LOG_WARN, "[sound-touch filter] Exception happen in %s", operation);
}

// Turns a percent change into a multiplier: 100 gives 2.0, -50 gives 0.5.
double factor(int64_t percent)
{
    return 1.0 + double(percent) / 100.0;
}

} // namespace

sound_touch_wrapper::sound_touch_wrapper(sound_touch_cb *callback)
    : m_callback(callback), m_soundTouch(std::make_unique<soundtouch::SoundTouch>()),
      m_output(std::make_shared<std::vector<float>>())
{
    m_blocks.reserve(20);
}

sound_touch_wrapper::~sound_touch_wrapper()
{
    bfree(m_ring);
}

bool sound_touch_wrapper::setup_soundtouch(const sound_touch_format &format, const sound_touch_params &params)
{
    clear();
    m_format = format;
    m_params = params;
    // SoundTouch throws on a channel count it cannot take, such as 0 or 17; the caller sees that
    // as false.
    try {
        m_soundTouch->setSampleRate(format.sample_rate);
        m_soundTouch->setChannels(format.channels);
        m_soundTouch->setTempoChange(double(params.tempo));
        m_soundTouch->setPitchSemiTones(double(params.pitch));
        m_soundTouch->setRateChange(double(params.rate));
        m_soundTouch->setSetting(SETTING_SEQUENCE_MS, 40);
        m_soundTouch->setSetting(SETTING_SEEKWINDOW_MS, 15);
        m_soundTouch->setSetting(SETTING_OVERLAP_MS, 8);
        m_soundTouch->setSetting(SETTING_USE_QUICKSEEK, 1);
        m_soundTouch->setSetting(SETTING_USE_AA_FILTER, 0);
    } catch (const std::exception &) {
        logException("sound_touch_wrapper::setup_soundtouch");
        return false;
    }
    // One second of audio to start with: 48000 × 2 × 4 = 384000 bytes for stereo. ring_push
    // enlarges it on demand.
    if (!ring_reserve(size_t(format.sample_rate) * format.channels * sizeof(float)))
        return false;
    // Output frames per input frame. Tempo +100 gives 1 / (2.0 × 1.0) = 0.5, so 1024 frames in
    // expect 512 out. Pitch has no part in it, since a pitch shift keeps the duration.
    m_ratio = 1.0 / (factor(params.tempo) * factor(params.rate));
    m_baseTimestamp = -1;
    m_receive = std::make_shared<std::vector<float>>(size_t(format.channels) * kReceiveCapacity);
    return true;
}

void sound_touch_wrapper::push_audio(const float *samples, uint32_t frames, uint64_t timestamp)
{
    if (!frames)
        return;
    try {
        m_soundTouch->putSamples(samples, frames);
    } catch (const std::exception &) {
        logException("sound_touch_wrapper::push_audio");
        return;
    }
    if (m_baseTimestamp < 0)
        m_baseTimestamp = int64_t(timestamp);
    // Queued only after SoundTouch took the samples, so no entry waits for audio that never went
    // in. The product is cut to whole frames.
    m_blocks.push_back({int64_t(timestamp) - m_baseTimestamp, uint32_t(double(frames) * m_ratio)});
}

void sound_touch_wrapper::pull_audio()
{
    if (!m_receive || !m_format.channels)
        return;
    const size_t frameBytes = size_t(m_format.channels) * sizeof(float);
    for (;;) {
        uint32_t received = 0;
        try {
            received = m_soundTouch->receiveSamples(m_receive->data(), kReceiveFrames);
        } catch (const std::exception &) {
            logException("sound_touch_wrapper::pull_audio");
            break;
        }
        if (!received)
            break;
        if (!ring_push(reinterpret_cast<const uint8_t *>(m_receive->data()), received * frameBytes))
            break;
        m_savedFrames += received;
    }

    // Has to run before the matching below, or a block could be counted whose audio is then
    // dropped.
    drop_excess();

    uint64_t covered = 0;
    size_t count = 0;
    // Adds up blocks from the oldest while their sum fits. With 1100 frames saved and 512 expected
    // per block, two blocks are covered, 1024 frames go out and 76 stay. A first block that does
    // not fit holds back the smaller ones behind it.
    while (count < m_blocks.size() && covered + m_blocks[count].expected_frames <= uint64_t(m_savedFrames))
        covered += m_blocks[count++].expected_frames;
    if (!count)
        return;
    // Reads the first covered block, so it must come before the erase. At ratio 0.5 a block 20 ms
    // after the base is stamped base + 10 ms.
    const uint64_t timestamp =
        uint64_t(double(m_baseTimestamp) + double(m_blocks.front().relative_timestamp) * m_ratio);
    const size_t samples = size_t(covered) * m_format.channels;
    if (m_output->size() < samples)
        m_output->resize(samples);
    m_blocks.erase(m_blocks.begin(), m_blocks.begin() + long(count));
    ring_pop(reinterpret_cast<uint8_t *>(m_output->data()), samples * sizeof(float));
    m_savedFrames -= int64_t(covered);
    // Held while the callback runs, so a replacement of the pipe cannot free it underneath.
    std::shared_ptr<std::vector<float>> output = m_output;
    m_callback->on_processed_audio(output->data(), uint32_t(covered), timestamp);
}

// Forgets audio, queue and base but keeps format, parameters, ratio and the ring's memory, so
// pushing can go on without a new set-up.
void sound_touch_wrapper::clear()
{
    m_baseTimestamp = -1;
    try {
        m_soundTouch->clear();
    } catch (const std::exception &) {
        logException("sound_touch_wrapper::clear");
    }
    m_savedFrames = 0;
    m_overfull = false;
    ring_clear();
    m_blocks.clear();
}

void sound_touch_wrapper::drop_excess()
{
    const int64_t limit = m_format.sample_rate;
    if (!limit || m_savedFrames < limit) {
        m_overfull = false;
        return;
    }
    // One warning per episode: the flag falls only when a later call finds less than a second
    // waiting.
    if (!m_overfull)
        TVC_PLUGIN_LOG(TVC_LOG_WARN,
                       "[sound-touch filter] Buffer of audio is too large. saved_frames_per_chn:%lld samplerate:%u",
                       static_cast<long long>(m_savedFrames), m_format.sample_rate);
    m_overfull = true;
    const size_t frameBytes = size_t(m_format.channels) * sizeof(float);
    // Whole oldest blocks first, so that what stays lines up with the blocks that stay.
    while (m_savedFrames >= limit) {
        // With no block queued, just enough goes to end below the limit: 48100 saved gives 101,
        // leaving 47999.
        int64_t drop = m_savedFrames - limit + 1;
        if (!m_blocks.empty()) {
            // A block may expect more than has come out so far; the cap keeps the count from going
            // below zero.
            drop = std::min<int64_t>(m_blocks.front().expected_frames, m_savedFrames);
            m_blocks.erase(m_blocks.begin());
        }
        ring_pop(nullptr, size_t(drop) * frameBytes);
        m_savedFrames -= drop;
    }
}

bool sound_touch_wrapper::ring_reserve(size_t capacity)
{
    if (capacity <= m_ringCapacity)
        return true;
    auto *grown = static_cast<uint8_t *>(tvc_brealloc(nullptr, capacity, "circlebuf_ensure_capacity"));
    if (!grown) {
        // Ring, count and queue are emptied together, so they still agree after a failed
        // allocation.
        ring_clear();
        m_savedFrames = 0;
        m_blocks.clear();
        return false;
    }
    // The content may wrap around the end. Its two parts are joined in the new buffer, which is
    // why the start goes back to 0.
    const size_t first = std::min(m_ringSize, m_ringCapacity - m_ringStart);
    if (m_ringSize) {
        memcpy(grown, m_ring + m_ringStart, first);
        memcpy(grown + first, m_ring, m_ringSize - first);
    }
    bfree(m_ring);
    m_ring = grown;
    m_ringCapacity = capacity;
    m_ringStart = 0;
    return true;
}

bool sound_touch_wrapper::ring_push(const uint8_t *data, size_t size)
{
    const size_t needed = m_ringSize + size;
    if (needed > m_ringCapacity && !ring_reserve(std::max(needed, m_ringCapacity * 2)))
        return false;
    size_t end = (m_ringStart + m_ringSize) % m_ringCapacity;
    // Splits the write at the end of the ring. With capacity 10, start 6 and 3 bytes held, end is
    // 9: of 4 new bytes one goes there and three go to the front.
    const size_t first = std::min(size, m_ringCapacity - end);
    memcpy(m_ring + end, data, first);
    memcpy(m_ring, data + first, size - first);
    m_ringSize += size;
    return true;
}

// Takes no more than the ring holds. With a null out the bytes are skipped without a copy, which
// is how drop_excess discards audio.
void sound_touch_wrapper::ring_pop(uint8_t *out, size_t size)
{
    size = std::min(size, m_ringSize);
    const size_t first = std::min(size, m_ringCapacity - m_ringStart);
    if (out) {
        memcpy(out, m_ring + m_ringStart, first);
        memcpy(out + first, m_ring, size - first);
    }
    m_ringStart = m_ringCapacity ? (m_ringStart + size) % m_ringCapacity : 0;
    m_ringSize -= size;
}

void sound_touch_wrapper::ring_clear()
{
    m_ringStart = 0;
    m_ringSize = 0;
}
