// The SoundTouch pipe: pieces of whole blocks, their timestamps by the ratio, the hold-back right
// after set-up, and waiting audio bounded to one second.
#include "sound-touch-filter.h"
#include "sound-touch-pipe.h"

#include "TestEnvironment.h"
#include "tracelog-testing.h"

#include <QCoreApplication>
#include <QtTest>

#include <obs.hpp>

#include <cmath>
#include <vector>

namespace {

// One delivery of the pipe. The samples are left out, since the tests judge lengths and timestamps
// only.
struct Piece {
    uint32_t frames;
    uint64_t timestamp;
};

// Takes the filter's place as receiver. The pipe keeps a plain pointer to it, so each test
// declares it before the pipe and it is destroyed after.
struct Collector : sound_touch_cb {
    std::vector<Piece> pieces;
    void on_processed_audio(const float *, uint32_t frames, uint64_t timestamp) override
    {
        pieces.push_back({frames, timestamp});
    }
};

// The same 440 Hz tone in each channel, interleaved. start is the position in the stream, so
// blocks made with consecutive positions join without a step in phase.
std::vector<float> tone(uint32_t frames, uint32_t channels, uint64_t start)
{
    std::vector<float> samples(size_t(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            samples[size_t(i) * channels + c] = float(0.5 * std::sin(2 * M_PI * 440.0 * double(start + i) / 48000.0));
    return samples;
}

// Counts over everything captured since the last clear, so a test that needs an exact number
// clears first.
int warnings(const char *text)
{
    int count = 0;
    for (const auto &record : tracelog::testing::captured())
        if (record.message.find(text) != std::string::npos)
            ++count;
    return count;
}

// Well above 0, so a timestamp that lost its base would stand out.
constexpr uint64_t kBase = 5000000000ull;

} // namespace

class tst_sound_touch_pipe : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tracelog::testing::startCapture(); }
    void cleanupTestCase() { tracelog::testing::stopCapture(); }

    // Blocks of frames pushed every (frames / 48000) s; each piece covers whole blocks from the
    // oldest, stamped base + the first block's offset × ratio, with frames × ratio per block.
    void pieces_data()
    {
        QTest::addColumn<int>("tempo");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("frames");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<uint>("expected");
        // The last column is frames × ratio. Tempo and rate at +100 both halve the output, 960 ×
        // 0.5 = 480, and tempo -50 gives 1 / 0.5 = 2.0, so 480 becomes 960.
        QTest::newRow("ratio 1") << 0 << 0 << 1024 << 1.0 << 1024u;
        QTest::newRow("tempo +100") << 100 << 0 << 1024 << 0.5 << 512u;
        QTest::newRow("rate +100") << 0 << 100 << 960 << 0.5 << 480u;
        QTest::newRow("tempo -50") << -50 << 0 << 480 << 2.0 << 960u;
    }

    void pieces()
    {
        QFETCH(int, tempo);
        QFETCH(int, rate);
        QFETCH(int, frames);
        QFETCH(double, ratio);
        QFETCH(uint, expected);
        Collector out;
        sound_touch_wrapper pipe(&out);
        QVERIFY(pipe.setup_soundtouch({48000, 2}, {tempo, 0, rate}));
        QCOMPARE(pipe.ratio(), ratio);
        // For 1024 frames this is 21333333 ns, cut to a whole number; the cut values are kept in
        // pushed and the check below uses those.
        const uint64_t step = uint64_t(frames) * 1000000000ull / 48000;
        std::vector<uint64_t> pushed;
        for (int i = 0; i < 200; ++i) {
            const std::vector<float> samples = tone(uint32_t(frames), 2, uint64_t(i) * uint64_t(frames));
            pushed.push_back(kBase + uint64_t(i) * step);
            pipe.push_audio(samples.data(), uint32_t(frames), pushed.back());
            // Pulled after each push as the filter does, so waiting audio stays small and no block
            // is dropped, which would put the count below out of step.
            pipe.pull_audio();
            if (i == 0)
                QVERIFY2(out.pieces.empty(), "SoundTouch holds the first block back");
        }
        QVERIFY(out.pieces.size() > 10);
        // Index of the first block that the next piece covers. With 512 expected, a piece of 1536
        // frames covers three blocks, so the following piece must carry the stamp of the block
        // three further on.
        size_t block = 0;
        for (const Piece &piece : out.pieces) {
            QVERIFY(piece.frames > 0);
            QCOMPARE(piece.frames % expected, 0u);
            // Computed in the same order and in double like the pipe does it, so both cut to the
            // same integer and an exact comparison holds.
            const uint64_t stamped = uint64_t(double(kBase) + double(pushed[block] - kBase) * ratio);
            QCOMPARE(piece.timestamp, stamped);
            block += piece.frames / expected;
        }
        // The pieces together may not cover more blocks than were pushed.
        QVERIFY(block <= pushed.size());
        QCOMPARE(pipe.saved_frames() < 48000, true);
    }

    // The numbers the brief names: 1024 frames at tempo +100 expect 512; a block 20 ms after the
    // base is stamped base + 10 ms.
    void tempoDoubleStampsHalfTheOffset()
    {
        Collector out;
        sound_touch_wrapper pipe(&out);
        QVERIFY(pipe.setup_soundtouch({48000, 1}, {100, 0, 0}));
        std::vector<uint64_t> stamps;
        for (int i = 0; i < 100; ++i) {
            const std::vector<float> samples = tone(1024, 1, uint64_t(i) * 1024);
            // The step is a round 20 ms, although 1024 frames last 21.3 ms: stamps follow the
            // timestamps given, not the frame counts.
            pipe.push_audio(samples.data(), 1024, kBase + uint64_t(i) * 20000000ull);
            pipe.pull_audio();
        }
        // Block n is stamped base + n × 10 ms, so the remainder is 0 whichever block a piece
        // starts with.
        for (const Piece &piece : out.pieces)
            QCOMPARE((piece.timestamp - kBase) % 10000000ull, 0ull);
        QVERIFY(!out.pieces.empty());
    }

    // A large block waits for its audio; smaller later ones are not delivered ahead of it.
    void wholeBlocksInOrder()
    {
        Collector out;
        sound_touch_wrapper pipe(&out);
        // Pitch does not enter the ratio, so each block expects as many frames as it brought and
        // the sizes below compare directly with the pieces.
        QVERIFY(pipe.setup_soundtouch({48000, 2}, {0, 3, 0}));
        // Small blocks behind one of 8192 frames would show up early if the pipe delivered by size
        // and not by order.
        const std::vector<uint32_t> sizes = {256, 8192, 128, 128, 128, 2048, 512, 512, 4096, 256, 256, 256, 256,
                                             256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256};
        uint64_t at = 0;
        for (uint32_t frames : sizes) {
            const std::vector<float> samples = tone(frames, 2, at);
            pipe.push_audio(samples.data(), frames, kBase + at * 1000000000ull / 48000);
            at += frames;
            pipe.pull_audio();
        }
        // Every piece ends on a block boundary of the pushed sequence.
        size_t next = 0;
        for (const Piece &piece : out.pieces) {
            // Adds block sizes until the piece is reached. A piece that ended inside a block would
            // be overshot and fail the comparison. next carries on from piece to piece, so a
            // skipped block shows as well.
            uint32_t covered = 0;
            while (covered < piece.frames && next < sizes.size())
                covered += sizes[next++];
            QCOMPARE(covered, piece.frames);
        }
        // A single piece would say little about order.
        QVERIFY(out.pieces.size() >= 2);
    }

    // More than a second waiting: the oldest blocks' audio is dropped with one warning, and a later
    // episode warns again; the pipe delivers as before in between.
    void waitingAudioStaysBounded()
    {
        tracelog::testing::clearCaptured();
        Collector out;
        sound_touch_wrapper pipe(&out);
        QVERIFY(pipe.setup_soundtouch({48000, 1}, {0, 0, 0}));
        uint64_t at = 0;
        auto push = [&](uint32_t frames) {
            const std::vector<float> samples = tone(frames, 1, at);
            pipe.push_audio(samples.data(), frames, kBase + at * 1000000000ull / 48000);
            at += frames;
            pipe.pull_audio();
        };
        // Two seconds in one block. More than 48000 frames come out but fewer than the 96000
        // expected, so the block goes as a whole, with its audio and without a delivery.
        push(96000);
        QVERIFY(pipe.saved_frames() < 48000);
        QCOMPARE(warnings("Buffer of audio is too large"), 1);
        const size_t before = out.pieces.size();
        // Small blocks keep the waiting audio under a second. That ends the episode quietly, and
        // it is why the next large block warns again.
        for (int i = 0; i < 50; ++i)
            push(1024);
        QVERIFY(out.pieces.size() > before);
        QCOMPARE(warnings("Buffer of audio is too large"), 1);
        push(96000);
        QCOMPARE(warnings("Buffer of audio is too large"), 2);
        QVERIFY(pipe.saved_frames() < 48000);
    }

    void clearForgetsEverything()
    {
        Collector out;
        sound_touch_wrapper pipe(&out);
        QVERIFY(pipe.setup_soundtouch({48000, 2}, {0, 0, 0}));
        const std::vector<float> samples = tone(4096, 2, 0);
        pipe.push_audio(samples.data(), 4096, kBase);
        pipe.pull_audio();
        pipe.clear();
        QCOMPARE(pipe.saved_frames(), 0);
        QCOMPARE(pipe.waiting_blocks(), size_t(0));
        // A push of no frames returns before the queue is touched, so no block is left that
        // expects nothing.
        pipe.push_audio(samples.data(), 0, kBase);
        QCOMPARE(pipe.waiting_blocks(), size_t(0));
    }

    void refusedChannelCounts()
    {
        Collector out;
        sound_touch_wrapper pipe(&out);
        // SoundTouch throws on 0 and on 17 channels; setup_soundtouch turns that into false and a
        // log line. The count below is a minimum, because this test does not clear the log.
        QVERIFY(!pipe.setup_soundtouch({48000, 0}, {0, 0, 0}));
        QVERIFY(!pipe.setup_soundtouch({48000, 17}, {0, 0, 0}));
        QVERIFY(warnings("Exception happen in sound_touch_wrapper::setup_soundtouch") >= 2);
    }

    void channelsOfLayouts_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<uint>("channels");
        QTest::newRow("mono") << int(SPEAKERS_MONO) << 1u;
        QTest::newRow("stereo") << int(SPEAKERS_STEREO) << 2u;
        QTest::newRow("2.1") << int(SPEAKERS_2POINT1) << 3u;
        QTest::newRow("4.0") << int(SPEAKERS_4POINT0) << 4u;
        QTest::newRow("4.1") << int(SPEAKERS_4POINT1) << 5u;
        QTest::newRow("5.1") << int(SPEAKERS_5POINT1) << 6u;
        QTest::newRow("7.1") << int(SPEAKERS_7POINT1) << 8u;
        // Takes the default case of the switch.
        QTest::newRow("unknown") << int(SPEAKERS_UNKNOWN) << 0u;
    }

    void channelsOfLayouts()
    {
        QFETCH(int, layout);
        QFETCH(uint, channels);
        QCOMPARE(sound_touch_channels(speaker_layout(layout)), channels);
    }

    // A layout without a channel count has no pipe: the block passes as it came.
    void noChannelCountPassesUnchanged()
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "filter.soundtouch.pitch", 3);
        // A null source will do: the filter uses it for the jump message and for properties, and
        // neither comes up here.
        sound_touch_filter filter(nullptr, settings);
        std::vector<float> left(480, 0.25f);
        obs_audio_data block = {};
        block.data[0] = reinterpret_cast<uint8_t *>(left.data());
        block.frames = 480;
        block.timestamp = kBase;
        obs_audio_info format = {48000, SPEAKERS_UNKNOWN};
        // Compares addresses: the very block passed in comes back, not a copy.
        QCOMPARE(filter.filter_audio(&block, format), &block);
        QCOMPARE(block.frames, 480u);
        // With a count, the first block is held back.
        std::vector<float> right(480, 0.25f);
        block.data[1] = reinterpret_cast<uint8_t *>(right.data());
        // The same filter now gets a usable layout and builds its pipe on this call. The timestamp
        // is unchanged, so the gap is 0 and no reset interferes.
        format.speakers = SPEAKERS_STEREO;
        QVERIFY(!filter.filter_audio(&block, format));
    }

    // A new pitch while audio runs starts a fresh pipe: its first blocks give no audio.
    void newPitchStartsAFreshPipe()
    {
        OBSDataAutoRelease settings = obs_data_create();
        // Empty settings read as 0 for tempo, pitch and rate, so the first run goes through a
        // neutral pipe.
        sound_touch_filter filter(nullptr, settings);
        std::vector<float> left(1024), right(1024);
        obs_audio_data block = {};
        block.data[0] = reinterpret_cast<uint8_t *>(left.data());
        block.data[1] = reinterpret_cast<uint8_t *>(right.data());
        block.frames = 1024;
        const obs_audio_info format = {48000, SPEAKERS_STEREO};
        // Returns how many of the blocks gave audio back. The tone restarts at each call, which
        // does not matter as only deliveries are counted.
        auto feed = [&](int blocks) {
            int delivered = 0;
            for (int i = 0; i < blocks; ++i) {
                const std::vector<float> samples = tone(1024, 1, uint64_t(i) * 1024);
                std::copy(samples.begin(), samples.end(), left.begin());
                std::copy(samples.begin(), samples.end(), right.begin());
                block.frames = 1024;
                // The length of 1024 frames at 48000. It is added to the block's own timestamp, so
                // the second run follows the first without a jump and only the new pitch can
                // replace the pipe.
                block.timestamp += 21333333;
                delivered += filter.filter_audio(&block, format) ? 1 : 0;
            }
            return delivered;
        };
        block.timestamp = kBase;
        // More than half of the blocks must give audio; the rest is room for the hold-back at the
        // start and for pulls that complete no block.
        QVERIFY(feed(40) > 20);
        obs_data_set_int(settings, "filter.soundtouch.pitch", 5);
        filter.update(settings);
        // update has only stored the value. The swap happens inside this one call, and the audio
        // waiting in the old pipe goes with it.
        QCOMPARE(feed(1), 0);
        QVERIFY(feed(40) > 20);
    }
};

TVC_TEST_MAIN_APP(QCoreApplication, tst_sound_touch_pipe)
#include "tst_sound_touch_pipe.moc"
