#pragma once
// One SoundTouch processor for the pitch filter: interleaved float audio in with timestamps,
// processed audio back in pieces that cover whole input blocks, each stamped from the first
// block it covers.

#include <cstdint>
#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

// Where the pipe delivers processed audio (interleaved float, frames per channel, nanoseconds).
class sound_touch_cb {
public:
    virtual ~sound_touch_cb() = default;
    virtual void on_processed_audio(const float *samples, uint32_t frames, uint64_t timestamp) = 0;
};

struct sound_touch_format {
    uint32_t sample_rate = 0;
    uint32_t channels = 0;
};

struct sound_touch_params {
    int64_t tempo = 0; // percent
    int64_t pitch = 0; // semitones
    int64_t rate = 0;  // percent
};

class sound_touch_wrapper {
public:
    explicit sound_touch_wrapper(sound_touch_cb *callback);
    ~sound_touch_wrapper();
    sound_touch_wrapper(const sound_touch_wrapper &) = delete;
    sound_touch_wrapper &operator=(const sound_touch_wrapper &) = delete;

    bool setup_soundtouch(const sound_touch_format &format, const sound_touch_params &params);
    void push_audio(const float *samples, uint32_t frames, uint64_t timestamp);
    // Collects what SoundTouch produced and delivers at most one piece.
    void pull_audio();
    void clear();

    const sound_touch_format &format() const { return m_format; }
    const sound_touch_params &params() const { return m_params; }
    double ratio() const { return m_ratio; }
    // Processed frames per channel waiting for their blocks.
    int64_t saved_frames() const { return m_savedFrames; }
    size_t waiting_blocks() const { return m_blocks.size(); }

private:
    struct block {
        int64_t relative_timestamp;
        uint32_t expected_frames;
    };

    // The processed audio, a growable ring of bytes.
    bool ring_reserve(size_t capacity);
    bool ring_push(const uint8_t *data, size_t size);
    void ring_pop(uint8_t *out, size_t size);
    void ring_clear();
    // Waiting audio stays within one second: the oldest blocks' audio beyond it is dropped.
    void drop_excess();

    sound_touch_cb *m_callback;
    std::unique_ptr<soundtouch::SoundTouch> m_soundTouch;
    sound_touch_format m_format;
    sound_touch_params m_params;
    int64_t m_baseTimestamp = -1;
    double m_ratio = 1.0;
    std::vector<block> m_blocks;
    std::shared_ptr<std::vector<float>> m_receive;
    uint8_t *m_ring = nullptr;
    size_t m_ringCapacity = 0;
    size_t m_ringStart = 0;
    size_t m_ringSize = 0;
    int64_t m_savedFrames = 0;
    bool m_overfull = false;
    std::shared_ptr<std::vector<float>> m_output;
};
