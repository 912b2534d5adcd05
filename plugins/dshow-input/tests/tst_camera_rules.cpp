// The camera source's pure rules: device id texts, capability matching, buffering, raw plane
// layouts with their size checks, raw audio packets, and the blocks of one AAC packet.
#include "dshow-frames.h"
#include "dshow-settings.h"
#include "ffmpeg-decode.h"

#include "DeviceIdCases.h"
#include "Text.h"
#include "TestEnvironment.h"

#include <obs.hpp>

#include <QtTest>

#include <cmath>
#include <vector>

using namespace dshowinput;
using DShow::VideoFormat;

namespace {

// Sizes come as the minimum pair, then the maximum pair; intervals are in 100 ns, so the smaller
// one is the higher rate.
DShow::VideoCaps Caps(int minCx, int minCy, int maxCx, int maxCy, int64_t minI, int64_t maxI, VideoFormat f)
{
    DShow::VideoCaps c;
    c.minCX = minCx;
    c.minCY = minCy;
    c.maxCX = maxCx;
    c.maxCY = maxCy;
    c.minInterval = minI;
    c.maxInterval = maxI;
    c.format = f;
    return c;
}

// ADTS frames of AAC-LC, 48 kHz stereo, of a 440 Hz tone from libavcodec's own encoder.
std::vector<std::vector<uint8_t>> AdtsFrames(int count)
{
    std::vector<std::vector<uint8_t>> frames;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    // Without an AAC encoder the result is empty, which the calling test catches by checking the
    // frame count.
    AVCodecContext *context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context)
        return frames;
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = 48000;
    context->bit_rate = 128000;
    av_channel_layout_default(&context->ch_layout, 2);
    AVFrame *input = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    if (avcodec_open2(context, codec, nullptr) == 0) {
        input->format = AV_SAMPLE_FMT_FLTP;
        input->sample_rate = 48000;
        // The encoder sets frame_size when it is opened, so the input frame can be sized only
        // after avcodec_open2.
        input->nb_samples = context->frame_size;
        av_channel_layout_copy(&input->ch_layout, &context->ch_layout);
        av_frame_get_buffer(input, 0);
        // An encoder may hold back its first output, so up to 8 more input frames than requested
        // are fed. That limit also ends the loop if no packets come.
        for (int n = 0; int(frames.size()) < count && n < count + 8; ++n) {
            for (int ch = 0; ch < 2; ++ch) {
                auto *samples = reinterpret_cast<float *>(input->data[ch]);
                // The sample index runs on across frames, which keeps the sine's phase continuous
                // from one frame to the next.
                for (int i = 0; i < input->nb_samples; ++i)
                    samples[i] = 0.5f * float(std::sin(2 * M_PI * 440 * (n * input->nb_samples + i) / 48000.0));
            }
            input->pts = int64_t(n) * input->nb_samples;
            avcodec_send_frame(context, input);
            while (int(frames.size()) < count && avcodec_receive_packet(context, packet) == 0) {
                // The encoder's packets carry no ADTS header, and the length field must count the
                // 7 header bytes as well as the payload.
                const int length = packet->size + 7;
                // Writes AAC-LC as profile 1, 48 kHz as rate index 3 and stereo as channel setup
                // 2, without a checksum. The 13-bit length is split over three bytes: for a
                // 300-byte payload it is 307, giving 0 in the top bits, 307 >> 3 = 38 in the
                // middle byte, and 307 & 7 = 3 in the upper bits of the next, which becomes 0x7F.
                std::vector<uint8_t> adts = {0xFF, 0xF1, uint8_t((1 << 6) | (3 << 2)), uint8_t((2 << 6) | (length >> 11)),
                                             uint8_t(length >> 3), uint8_t(((length & 7) << 5) | 0x1F), 0xFC};
                adts.insert(adts.end(), packet->data, packet->data + packet->size);
                frames.push_back(std::move(adts));
                av_packet_unref(packet);
            }
        }
    }
    // Reached after a failed open too, so the three objects are released on both paths.
    av_packet_free(&packet);
    av_frame_free(&input);
    avcodec_free_context(&context);
    return frames;
}

} // namespace

// Runs the rules on hand-built capabilities, configurations and buffers, so no camera is needed.
// Slots ending in _data supply the rows for the slot of the same name, which Qt Test runs once per
// row.
class TestCameraRules : public QObject {
    Q_OBJECT
private slots:
    void deviceIdRoundTrip_data()
    {
        QTest::addColumn<int>("index");
        // Rows carry just an index into the shared case list; the test looks the case up again and
        // names it by its row text.
        for (size_t i = 0; i < tvc::test::deviceIdCases().size(); ++i)
            QTest::newRow(tvc::test::deviceIdCases()[i].row) << int(i);
    }
    // The id the properties list offers, kept in the source's settings as a collection keeps
    // them, finds its device among all the others, as does the id an older camera plug-in wrote.
    void deviceIdRoundTrip()
    {
        QFETCH(int, index);
        const tvc::test::DeviceIdCase &c = tvc::test::deviceIdCases()[size_t(index)];
        std::vector<DShow::VideoDevice> devices;
        // Every case goes into one device list, so an id that matches the wrong neighbour shows up
        // in the name and path checks below.
        for (const tvc::test::DeviceIdCase &other : tvc::test::deviceIdCases()) {
            DShow::VideoDevice device;
            device.name = DShow::FromUtf8(other.name);
            device.path = DShow::FromUtf8(other.path);
            devices.push_back(device);
        }
        const std::u16string name = DShow::FromUtf8(c.name), path = DShow::FromUtf8(c.path);
        // Both spellings of the id, the current one and the plug-in's, must lead to the same
        // device.
        for (const std::string &id : {EncodeDeviceId(name, path), tvc::test::cameraPluginId(c.name, c.path)}) {
            OBSDataAutoRelease settings = obs_data_create();
            obs_data_set_string(settings, "video_device_id", id.c_str());
            // The trip through JSON shows that characters needing escapes survive being saved and
            // loaded.
            OBSDataAutoRelease stored = obs_data_create_from_json(obs_data_get_json(settings));
            const std::string read = obs_data_get_string(stored, "video_device_id");
            const DShow::VideoDevice *found = FindVideoDevice(devices, read);
            QVERIFY2(found, read.c_str());
            QVERIFY(found->name == name);
            QVERIFY(found->path == path);
        }
        std::u16string decodedName, decodedPath;
        // decodedPath starts empty, and DecodeDeviceId leaves it alone for an empty path part, so
        // a case without a path compares equal too.
        QVERIFY(DecodeDeviceId(EncodeDeviceId(name, path), decodedName, decodedPath));
        QVERIFY(decodedName == name);
        QVERIFY(decodedPath == path);
        // An empty text and one without a colon both have to be refused.
        QVERIFY(!DecodeDeviceId("", decodedName, decodedPath));
        QVERIFY(!DecodeDeviceId("no separator", decodedName, decodedPath));
    }

    void matchCaps()
    {
        DShow::VideoDevice dev;
        // Both capabilities cover 1280x720 but differ in format and rate range, so format and
        // interval decide which of them count at that size.
        dev.caps = {Caps(640, 480, 1920, 1080, 333333, 666666, VideoFormat::YUY2),
                    Caps(1280, 720, 1280, 720, 166666, 333333, VideoFormat::MJPEG)};
        // One result object serves all the calls, because MatchCaps resets it on entry.
        CapsMatch m;
        // 30000/1001 output: 333666 falls inside the YUY2 range.
        QVERIFY(MatchCaps(dev, CapsAll, 1280, 720, 333666, VideoFormat::YUY2, &m));
        // An interval inside the range is its own nearest value.
        QCOMPARE(m.nearest, int64_t(333666));
        // 17 above the maximum passes within tolerance and configures the maximum.
        QVERIFY(MatchCaps(dev, CapsAll, 1280, 720, 666666 + 17, VideoFormat::YUY2, &m));
        QCOMPARE(m.nearest, int64_t(666666));
        // The limit is 666666 + 20 = 666686, and 666687 lies one unit beyond it.
        QVERIFY(!MatchCaps(dev, CapsAll, 1280, 720, 666666 + 21, VideoFormat::YUY2, &m));
        // Size and format matched and only the rate failed, so formatFound stays true beside the
        // false result.
        QVERIFY(m.formatFound);
        // A size only the YUY2 capability has, asked as MJPEG: no format found.
        QVERIFY(!MatchCaps(dev, CapsAll, 640, 480, 333333, VideoFormat::MJPEG, &m));
        QVERIFY(!m.formatFound);
        // Interval 0 gives the highest rate among matching capabilities.
        QVERIFY(MatchCaps(dev, CapsAll, 1280, 720, 0, VideoFormat::Any, &m));
        // For 0 each capability offers its minimum, 333333 and 166666, and the smaller one is
        // closer to 0.
        QCOMPARE(m.nearest, int64_t(166666));
        // Equal distances: the first listed wins.
        DShow::VideoDevice tie;
        tie.caps = {Caps(640, 480, 640, 480, 100, 100, VideoFormat::YUY2),
                    Caps(640, 480, 640, 480, 300, 300, VideoFormat::YUY2)};
        // The result is not checked, because 200 lies outside both tolerances, 80 to 120 and 280
        // to 320, and the call returns false. nearest is filled all the same: both candidates are
        // 100 away.
        MatchCaps(tie, CapsAll, 640, 480, 200, VideoFormat::Any, &m);
        QCOMPARE(m.nearest, int64_t(100));
    }

    void buffering_data()
    {
        QTest::addColumn<int>("buffering");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("buffered");
        // Formats are given as plain numbers. 301 sorts below MJPEG, so in automatic mode the
        // device name decides.
        QTest::newRow("elgato") << 0 << 301 << "Elgato Cam Link 4K" << true;
        QTest::newRow("facecam") << 0 << 301 << "Elgato Facecam" << false;
        // 400 does not exceed MJPEG either, so this row passes through the name rule, which
        // ignores case.
        QTest::newRow("stream engine") << 0 << 400 << "AVerMedia Stream Engine" << true;
        // The name matches nothing here; 401 lies above MJPEG and is enough to turn buffering on.
        QTest::newRow("h264") << 0 << 401 << "Webcam" << true;
        QTest::newRow("mjpeg") << 0 << 400 << "Webcam" << false;
        QTest::newRow("forced on") << 1 << 301 << "Webcam" << true;
        // Format and name would each choose buffering in automatic mode, yet a setting of 2
        // overrides both.
        QTest::newRow("forced off") << 2 << 401 << "Elgato" << false;
    }
    void buffering()
    {
        QFETCH(int, buffering);
        QFETCH(int, format);
        QFETCH(QString, name);
        QFETCH(bool, buffered);
        QCOMPARE(UseBuffering(buffering, VideoFormat(format), name.toStdString()), buffered);
    }

    void rawPlanes()
    {
        // Four bytes per pixel is the largest layout tested, so the one buffer serves all formats.
        std::vector<unsigned char> buffer(640 * 480 * 4);
        unsigned char *data = buffer.data();
        DShow::VideoConfig config;
        config.cx = 640;
        config.cy = 480;
        obs_source_frame2 frame = {};

        config.format = VideoFormat::I420;
        // I420 needs 640 * 480 * 3 / 2 = 460800 bytes. The first chroma plane starts after 307200
        // luma bytes, the second 320 * 240 = 76800 bytes later at 384000.
        QVERIFY(SetRawVideoFrame(frame, config, false, data, 460800, 5));
        QCOMPARE(frame.format, VIDEO_FORMAT_I420);
        QCOMPARE(frame.data[1] - data, 307200);
        QCOMPARE(frame.data[2] - data, 384000);
        QCOMPARE(frame.linesize[1], 320u);
        QCOMPARE(frame.linesize[2], 320u);
        // Sample times come in units of 100 ns and frames carry nanoseconds, so 5 becomes 500.
        QCOMPARE(frame.timestamp, 500ull);
        QVERIFY(!SetRawVideoFrame(frame, config, false, data, 460799, 0)); // short planar sample

        // YV12 stores its two chroma planes in the opposite order. The frame is still reported as
        // I420, with the pointers for planes 1 and 2 exchanged.
        config.format = VideoFormat::YV12;
        QVERIFY(SetRawVideoFrame(frame, config, false, data, 460800, 0));
        QCOMPARE(frame.format, VIDEO_FORMAT_I420);
        QCOMPARE(frame.data[2] - data, 307200);
        QCOMPARE(frame.data[1] - data, 384000);

        config.format = VideoFormat::XRGB;
        config.flipped = false;
        // An RGB picture whose config is not flipped is expected to come out with flip set;
        // passing true as the third argument reverses that.
        QVERIFY(SetRawVideoFrame(frame, config, false, data, 640 * 480 * 4, 0));
        QVERIFY(frame.flip);
        QVERIFY(SetRawVideoFrame(frame, config, true, data, 640 * 480 * 4, 0));
        QVERIFY(!frame.flip);

        config.format = VideoFormat::ARGB;
        // One byte short of four per pixel has to be refused, as with the planar sample.
        QVERIFY(!SetRawVideoFrame(frame, config, false, data, 640 * 480 * 4 - 1, 0));

        config.format = VideoFormat::NV12;
        QVERIFY(SetRawVideoFrame(frame, config, false, data, 460800, 0));
        QCOMPARE(frame.data[1] - data, 307200);
        // Chroma pairs are interleaved at half width, 320 * 2 bytes, so the second plane's stride
        // equals the luma stride.
        QCOMPARE(frame.linesize[1], 640u);

        config.format = VideoFormat::YUY2;
        // Packed 4:2:2 takes two bytes per pixel: 1280 per line and 1280 * 480 = 614400 in all.
        QVERIFY(SetRawVideoFrame(frame, config, false, data, 614400, 0));
        QCOMPARE(frame.linesize[0], 1280u);
        // config.flipped is still false from the XRGB case, but a YUV picture is not turned over.
        QVERIFY(!frame.flip);
        QVERIFY(!SetRawVideoFrame(frame, config, false, data, 614399, 0));

        // MJPEG is compressed and has no raw plane layout, so it is refused whatever the sample's
        // size.
        config.format = VideoFormat::MJPEG;
        QVERIFY(!SetRawVideoFrame(frame, config, false, data, 614400, 0));
    }

    void rawAudio()
    {
        std::vector<unsigned char> pcm(4800);
        DShow::AudioConfig config;
        config.sampleRate = 48000;
        config.format = DShow::AudioFormat::Wave16bit;
        config.channels = 2;
        obs_source_audio audio = {};
        QVERIFY(SetRawAudio(audio, config, pcm.data(), pcm.size(), 7));
        // 4800 bytes at 2 channels of 2 bytes each make 1200 frames.
        QCOMPARE(audio.frames, 1200u);
        QCOMPARE(audio.timestamp, 700ull);
        QCOMPARE(audio.speakers, SPEAKERS_STEREO);
        // Seven channels are refused even though format and data are unchanged.
        config.channels = 7;
        QVERIFY(!SetRawAudio(audio, config, pcm.data(), pcm.size(), 0));
        // Restores the valid channel count, so the next refusal can come only from the format.
        config.channels = 2;
        config.format = DShow::AudioFormat::Any;
        QVERIFY(!SetRawAudio(audio, config, pcm.data(), pcm.size(), 0));
    }

    // Two AAC frames in one packet come out as two blocks, the second one frame's duration later.
    void aacFramesOfOnePacket()
    {
        const std::vector<std::vector<uint8_t>> frames = AdtsFrames(2);
        // Stops the test here if encoding failed, before frames[0] and frames[1] are read.
        QCOMPARE(int(frames.size()), 2);
        std::vector<uint8_t> packet = frames[0];
        packet.insert(packet.end(), frames[1].begin(), frames[1].end());
        MediaDecoder decoder;
        QVERIFY(decoder.OpenFor(AV_CODEC_ID_AAC));
        obs_source_audio audio = {};
        std::vector<std::pair<uint64_t, uint32_t>> blocks;
        // The callback keeps only the time and the frame count, as the sample pointers do not
        // outlive the call.
        QVERIFY(DecodeAudioPacket(decoder, packet.data(), packet.size(), 1000, &audio,
                                  [&](const obs_source_audio &block) { blocks.emplace_back(block.timestamp, block.frames); }));
        QCOMPARE(int(blocks.size()), 2);
        // A start of 1000 units of 100 ns is 100000 ns.
        QCOMPARE(blocks[0].first, 100000ull);
        QCOMPARE(blocks[0].second, 1024u);
        // The division comes before the scaling to nanoseconds, just as in DecodeAudioPacket:
        // 213333 * 100 added to 100000 gives 21433300. Multiplying by 100 first would give
        // 21433333 and fail.
        QCOMPARE(blocks[1].first, 100000ull + 1024ull * 10000000 / 48000 * 100);
        // The last, empty round leaves audio untouched, so it still describes the second block.
        QCOMPARE(audio.samples_per_sec, 48000u);
        QCOMPARE(audio.speakers, SPEAKERS_STEREO);
    }

    void formatNames()
    {
        QCOMPARE(QByteArray::fromStdString(GetFormatName(VideoFormat::YUY2)), QByteArray("YUY2"));
        // A value without a key falls back to the unknown text. The test expects the bare key,
        // which has no %1 for the number to replace.
        QCOMPARE(QByteArray::fromStdString(GetFormatName(VideoFormat(999))), QByteArray("VideoFormat.Unknown"));
    }
};

TVC_TEST_APPLESS_MAIN(TestCameraRules)
#include "tst_camera_rules.moc"
