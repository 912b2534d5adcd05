// Frames from synthetic cameras in a recording sink: the planes of every raw format, short
// samples, the decoders of compressed video and audio, key frames and audio times.

#include "CaptureRecorder.h"
#include "TVCDShowCaptureImpl.h"
#include "TVCFrameDecoder.h"

#include "tracelog-testing.h"

#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixfmt.h>
}

using namespace capturetest;

namespace {

// Counts by prefix over log records of every module, so lines from the decoder count as well as
// those from the capture.
int CountLog(const std::string &start)
{
    int count = 0;
    for (const auto &record : tracelog::testing::captured())
        count += record.type == "log" && record.message.rfind(start, 0) == 0 ? 1 : 0;
    return count;
}

std::string Settings(const std::string &camera)
{
    return nlohmann::json{{"video_device_id", CameraId(camera)}}.dump();
}

// Two AAC frames of a 48 kHz stereo tone, as one block.
std::vector<uint8_t> TwoAacFrames()
{
    std::vector<uint8_t> block;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->sample_rate = 48000;
    // Planar float, the format that FFmpeg's AAC encoder takes: data[0] and data[1] each hold one
    // channel. Format, rate and layout have to be set before avcodec_open2.
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_default(&context->ch_layout, 2);
    context->bit_rate = 128000;
    if (avcodec_open2(context, codec, nullptr) < 0)
        return block;
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    int packets = 0;
    // The encoder may hold back its first input, so one frame in does not mean one packet out. The
    // limit of twelve ends the loop if packets fail to come.
    for (int i = 0; i < 12 && packets < 2; ++i) {
        // frame_size is known once the encoder is open, and the encoder expects that many samples
        // in each frame.
        frame->nb_samples = context->frame_size;
        frame->format = context->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        // Sizes the planes from the sample count, format and layout, which therefore have to be
        // set first.
        av_frame_get_buffer(frame, 0);
        for (int c = 0; c < 2; ++c) {
            auto *samples = reinterpret_cast<float *>(frame->data[c]);
            // The phase runs on from frame to frame through i * nb_samples, so there is no jump at
            // the borders. A step of 0.05 radians at 48000 samples a second is a tone of about 382
            // Hz.
            for (int s = 0; s < frame->nb_samples; ++s)
                samples[s] = 0.3f * float(std::sin((i * frame->nb_samples + s) * 0.05));
        }
        frame->pts = int64_t(i) * context->frame_size;
        avcodec_send_frame(context, frame);
        // The encoder keeps its own reference to the data. Unref also resets the fields, which is
        // why each round sets them again.
        av_frame_unref(frame);
        // A frame can yield no packet or several; the loop takes what is ready and stops at two.
        while (packets < 2 && avcodec_receive_packet(context, packet) == 0) {
            // The first packets of the encoder are its priming; any two in a row decode.
            block.insert(block.end(), packet->data, packet->data + packet->size);
            ++packets;
            av_packet_unref(packet);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    // Fewer than two packets give an empty block, which audioTimes rejects before it uses the
    // data.
    return packets == 2 ? block : std::vector<uint8_t>();
}

} // namespace

class tst_capture_frames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init()
    {
        tracelog::testing::clearCaptured();
    }
    void rawPlanes_data();
    void rawPlanes();
    void customModes_data();
    void customModes();
    void shortSamples();
    void decoderFollowsTheCamera();
    void keyFrames_data();
    void keyFrames();
    void audioTimes();
};

void tst_capture_frames::initTestCase()
{
    tracelog::testing::startCapture();
    QByteArray cameras = R"({"cameras": [)";
    // Each format gets a camera named after it, such as "NV12 cam". Every entry ends in a comma
    // because the fixed cameras follow.
    for (const char *format : {"ARGB", "XRGB", "I420", "YV12", "NV12", "Y800", "YUY2", "UYVY", "YVYU"})
        cameras += QByteArray(R"({"name": ")") + format + R"( cam", "capabilities": [{"format": ")" + format +
                   R"(", "width": 320, "height": 240}]},)";
    // The two modes of Multi cam differ in both size and format, so a single received frame tells
    // which one was picked.
    cameras += R"({"name": "MJPEG cam", "capabilities": [{"format": "MJPEG", "width": 320, "height": 240}]},
                  {"name": "H264 cam", "capabilities": [{"format": "H264", "width": 320, "height": 240}]},
                  {"name": "Multi cam", "capabilities": [
                      {"format": "YUY2", "width": 640, "height": 480, "minFps": 5, "maxFps": 30},
                      {"format": "NV12", "width": 320, "height": 240, "minFps": 5, "maxFps": 30}]},
                  {"name": "AAC cam", "capabilities": [{"format": "YUY2", "width": 320, "height": 240}],
                   "audio": {"format": "AAC", "sampleRate": 48000, "channels": 2}}]})";
    WriteCameras(cameras);
}

// Each row lists the line sizes and plane offsets of the planes in use; for the rest of the four
// the test expects 0 and -1.
void tst_capture_frames::rawPlanes_data()
{
    QTest::addColumn<QString>("camera");
    QTest::addColumn<int>("pixelFormat");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QList<qlonglong>>("planes");
    const int w = 320, h = 240;
    // A 32-bit ARGB pixel lies in memory as B, G, R, A on a little-endian machine, hence BGRA, and
    // BGR0 where the fourth byte is unused.
    QTest::newRow("ARGB") << "ARGB cam" << int(AV_PIX_FMT_BGRA) << QList<int>{w * 4} << QList<qlonglong>{0};
    QTest::newRow("XRGB") << "XRGB cam" << int(AV_PIX_FMT_BGR0) << QList<int>{w * 4} << QList<qlonglong>{0};
    // The chroma planes have half the width and half the height, a quarter of the luma size each:
    // offsets 0, 76800 and 76800 + 19200 = 96000.
    QTest::newRow("I420") << "I420 cam" << int(AV_PIX_FMT_YUV420P) << QList<int>{w, w / 2, w / 2}
                          << QList<qlonglong>{0, w * h, w * h + w * h / 4};
    // YV12 stores V before U, while YUV420P wants U as its second plane. The second offset is
    // therefore the larger one, 96000, and the third is 76800; equal offsets to I420 would swap
    // the colours.
    QTest::newRow("YV12") << "YV12 cam" << int(AV_PIX_FMT_YUV420P) << QList<int>{w, w / 2, w / 2}
                          << QList<qlonglong>{0, w * h + w * h / 4, w * h};
    // U and V bytes alternate in one plane, so its lines are as long as the luma lines although
    // there are half as many.
    QTest::newRow("NV12") << "NV12 cam" << int(AV_PIX_FMT_NV12) << QList<int>{w, w} << QList<qlonglong>{0, w * h};
    QTest::newRow("Y800") << "Y800 cam" << int(AV_PIX_FMT_GRAY8) << QList<int>{w} << QList<qlonglong>{0};
    // The packed 4:2:2 formats take two bytes a pixel in a single plane, so a line is 640 bytes.
    QTest::newRow("YUY2") << "YUY2 cam" << int(AV_PIX_FMT_YUYV422) << QList<int>{w * 2} << QList<qlonglong>{0};
    QTest::newRow("UYVY") << "UYVY cam" << int(AV_PIX_FMT_UYVY422) << QList<int>{w * 2} << QList<qlonglong>{0};
    QTest::newRow("YVYU") << "YVYU cam" << int(AV_PIX_FMT_YVYU422) << QList<int>{w * 2} << QList<qlonglong>{0};
}

void tst_capture_frames::rawPlanes()
{
    QFETCH(QString, camera);
    QFETCH(int, pixelFormat);
    QFETCH(QList<int>, lines);
    QFETCH(QList<qlonglong>, planes);
    auto sink = std::make_shared<RecordingSink>();
    auto callback = std::make_shared<RecordingCallback>();
    auto capture = CreateDShowCapture(callback, sink);
    // Given before the activation; it has to come back as the text of the started call.
    capture->SetSourceName("Camera source");
    capture->UpdateSettings(Settings(camera.toStdString()));
    capture->SetActive(true);
    QVERIFY(sink->WaitFor([](const RecordingSink &s) { return s.Frames("video") >= 3; }));
    // The capture ends before the lists are read, which can leave an empty frame among the video
    // calls; the loop below skips those.
    capture.reset();

    QVERIFY(callback->Count(2, 0) == 1 && callback->Count(0, -1) == 1);
    const auto started = sink->Calls("started");
    QCOMPARE(started.size(), size_t(1));
    // In units of 100 ns: 10000000 / 333333 is 30 frames a second.
    QCOMPARE(started[0].interval, uint64_t(333333));
    QCOMPARE(started[0].text, std::string("Camera source"));
    int64_t previous = -1;
    for (const SinkCall &call : sink->Calls("video")) {
        if (!call.hasFrame)
            continue;
        QCOMPARE(call.format, pixelFormat);
        QCOMPARE(call.width, 320);
        QCOMPARE(call.height, 240);
        QVERIFY(!call.pushAudio);
        for (int i = 0; i < 4; ++i) {
            // Planes beyond the row's list must be unused, with line size 0 and no pointer.
            QCOMPARE(call.linesize[i], i < lines.size() ? lines[i] : 0);
            QCOMPARE(call.planeOffset[i], i < planes.size() ? planes[i] : -1LL);
        }
        // Nanoseconds: the device's 100 ns times times 100.
        QCOMPARE(call.pts % 100, int64_t(0));
        // The times must rise strictly; starting previous at -1 lets a first time of 0 pass.
        QVERIFY(call.pts > previous);
        previous = call.pts;
    }
    QCOMPARE(CountLog("Capture data error"), 0);
}

void tst_capture_frames::customModes_data()
{
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<int>("format");
    QTest::addColumn<qint64>("interval");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pixelFormat");
    QTest::addColumn<qint64>("startedInterval");
    // 1000000 units of 100 ns is ten frames a second, within the camera's range of 5 to 30, so it
    // is used as asked.
    QTest::newRow("custom size, format and rate") << "320x240" << 201 << qint64(1000000) << 320 << int(AV_PIX_FMT_NV12)
                                                  << qint64(1000000);
    // An interval of -1 falls back on the 500000 that the test sets as default, twenty frames a
    // second. No format is asked for, and NV12 is the one mode that this camera has at 320x240.
    QTest::newRow("the capture's default interval") << "320x240" << 0 << qint64(-1) << 320 << int(AV_PIX_FMT_NV12)
                                                    << qint64(500000);
    // 100000 would be a hundred frames a second; the camera ends at 30, which gives 333333.
    QTest::newRow("rate beyond the camera: its nearest") << "640x480" << 301 << qint64(100000) << 640
                                                         << int(AV_PIX_FMT_YUYV422) << qint64(333333);
    // The size cannot be read with a star, and then the format and rate beside it do not count
    // either: the first mode, 640x480 YUY2, runs at 30 frames a second.
    QTest::newRow("star instead of x: the default configuration") << "320*240" << 201 << qint64(1000000) << 640
                                                                   << int(AV_PIX_FMT_YUYV422) << qint64(333333);
}

void tst_capture_frames::customModes()
{
    QFETCH(QString, resolution);
    QFETCH(int, format);
    QFETCH(qint64, interval);
    QFETCH(int, width);
    QFETCH(int, pixelFormat);
    QFETCH(qint64, startedInterval);
    auto sink = std::make_shared<RecordingSink>();
    auto capture = CreateDShowCapture(nullptr, sink);
    // Has to be known before the activation. The row with interval -1 depends on it; the others
    // show that it does not override an interval that was asked for or the default configuration.
    capture->SetDefaultFrameInterval(500000);
    capture->UpdateSettings(nlohmann::json{{"video_device_id", CameraId("Multi cam")},
                                           {"res_type", 1},
                                           {"resolution", resolution.toStdString()},
                                           {"video_format", format},
                                           {"frame_interval", interval}}
                                .dump());
    capture->SetActive(true);
    QVERIFY(sink->WaitFor([](const RecordingSink &s) { return s.Frames("video") >= 2; }));
    capture.reset();
    QCOMPARE(qint64(sink->Calls("started").at(0).interval), startedInterval);
    const auto video = sink->Calls("video");
    // Empty frames carry no size or format, so the check takes the first call that has a picture.
    const auto frame = std::find_if(video.begin(), video.end(), [](const SinkCall &call) { return call.hasFrame; });
    QVERIFY(frame != video.end());
    QCOMPARE(frame->width, width);
    QCOMPARE(frame->format, pixelFormat);
}

void tst_capture_frames::shortSamples()
{
    auto sink = std::make_shared<RecordingSink>();
    auto callback = std::make_shared<RecordingCallback>();
    // Built as the implementation class and not through CreateDShowCapture, because the test calls
    // HandleVideoSample itself.
    auto capture = std::make_shared<TVCDShowCaptureImpl>(callback, sink);
    for (const char *camera : {"NV12 cam", "XRGB cam"}) {
        // The device's own frames, not those the test gave before, and the image report of its
        // stop: the device thread has been joined once it is sent.
        sink->Clear();
        capture->UpdateSettings(Settings(camera));
        capture->SetActive(true);
        QVERIFY(sink->WaitFor([](const RecordingSink &s) { return s.Frames("video") >= 1; }));
        // Earlier starts and stops have already sent (1, -1), so the wait below needs the number
        // seen before this stop.
        const int stops = callback->Count(1, -1);
        capture->SetActive(false);
        QVERIFY(callback->WaitFor(1, -1, stops + 1));
        // The device is stopped; samples now come only from the test, as the device would
        // deliver them: NV12 one line short twice, XRGB one byte short.
        sink->Clear();
        // The log is emptied along with the sink, so that the counts below cover the three samples
        // alone.
        tracelog::testing::clearCaptured();
        DShow::VideoConfig config;
        config.cx = 320;
        config.cy = 240;
        const bool nv12 = std::string(camera) == "NV12 cam";
        config.format = config.internalFormat = nv12 ? DShow::VideoFormat::NV12 : DShow::VideoFormat::XRGB;
        // NV12 has 12 bits a pixel, 320 * 240 * 3 / 2 = 115200 bytes; XRGB has four bytes, 307200.
        // One NV12 line less leaves 114880.
        const size_t full = nv12 ? 320 * 240 * 3 / 2 : 320 * 240 * 4;
        std::vector<unsigned char> data(full);
        const size_t shortSize = nv12 ? full - 320 : full - 1;
        // The samples start at 1000, 2000 and 3000. The first two are short and must give no
        // frame, so the one recorded frame has the time 3000 * 100 = 300000 ns.
        capture->HandleVideoSample(config, data.data(), shortSize, 1000, 1333, 0);
        capture->HandleVideoSample(config, data.data(), shortSize, 2000, 2333, 0);
        capture->HandleVideoSample(config, data.data(), full, 3000, 3333, 0);
        const auto video = sink->Calls("video");
        QCOMPARE(video.size(), size_t(1)); // only the full sample
        QCOMPARE(video[0].pts, int64_t(300000));
        // Two short NV12 samples log a single line, so the error is not repeated for each sample.
        // The short XRGB sample is dropped without this line.
        QCOMPARE(CountLog("Capture data error, expect size: "), nv12 ? 1 : 0);
        if (nv12)
            QCOMPARE(CountLog("Capture data error, expect size: 115200, image size: 114880"), 1);
    }
}

void tst_capture_frames::decoderFollowsTheCamera()
{
    auto sink = std::make_shared<RecordingSink>();
    auto callback = std::make_shared<RecordingCallback>();
    auto capture = CreateDShowCapture(callback, sink);
    capture->UpdateSettings(Settings("MJPEG cam"));
    capture->SetActive(true);
    QVERIFY(sink->WaitFor([](const RecordingSink &s) { return s.Frames("video") >= 3; }));
    const int mjpegFormat = sink->Calls("video").back().format;
    // The decoded format depends on the chroma sampling of the JPEG. None of the three is YUV420P,
    // so that format tells the frames of the H264 camera apart below.
    QVERIFY(mjpegFormat == AV_PIX_FMT_YUVJ422P || mjpegFormat == AV_PIX_FMT_YUVJ420P || mjpegFormat == AV_PIX_FMT_YUV422P);
    sink->Clear();
    // The capture stays active, so the new settings alone switch the camera and with it the
    // decoder.
    capture->UpdateSettings(Settings("H264 cam"));
    // Frames of the MJPEG camera may still arrive after the Clear; counting by pixel format keeps
    // them out.
    QVERIFY(sink->WaitFor([](const RecordingSink &s) {
        const auto video = s.Calls("video");
        return std::count_if(video.begin(), video.end(),
                             [](const SinkCall &c) { return c.hasFrame && c.format == AV_PIX_FMT_YUV420P; }) >= 3;
    }));
    capture.reset();
    for (const SinkCall &call : sink->Calls("video")) {
        if (call.hasFrame) {
            QCOMPARE(call.width, 320);
            QCOMPARE(call.pts % 100, int64_t(0));
        }
    }
    // Neither decoder may have failed on the way, even if frames came in the end.
    QCOMPARE(CountLog("Could not initialize video decoder"), 0);
    QCOMPARE(CountLog("create video decoder failed"), 0);
}

void tst_capture_frames::keyFrames_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("key");
    // The low five bits of the byte after a start code give the NAL unit type: 0x65 & 0x1F = 5 is
    // an IDR slice, 0x41 gives 1, an ordinary slice.
    QTest::newRow("IDR first") << QByteArray::fromHex("0000000165888400") << true;
    // 0x67 and 0x68 are parameter sets, types 7 and 8. They are passed over, and the IDR slice
    // behind them decides.
    QTest::newRow("parameter sets then IDR") << QByteArray::fromHex("00000001674d4000000168ee3c800000016588") << true;
    // The first slice decides: an IDR slice behind an ordinary one does not make the block a key
    // frame.
    QTest::newRow("slice then IDR") << QByteArray::fromHex("0000014188000001658800") << false;
    QTest::newRow("SEI then slice") << QByteArray::fromHex("0000000106050000014188") << false;
    // A start code may have two or three zero bytes before the 01; both forms have to be found.
    QTest::newRow("three-byte start code") << QByteArray::fromHex("000001658800") << true;
    // The 0x65 counts for nothing without a start code before it.
    QTest::newRow("no start code") << QByteArray::fromHex("6588840000") << false;
    // No byte follows the start code here, and the next two rows hold no start code at all. The
    // search must answer false without reading beyond the end.
    QTest::newRow("ends after the start code") << QByteArray::fromHex("00000001") << false;
    QTest::newRow("only zeros") << QByteArray::fromHex("0000000000") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void tst_capture_frames::keyFrames()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, key);
    QCOMPARE(IsAvcKeyframe(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size())), key);
}

void tst_capture_frames::audioTimes()
{
    auto sink = std::make_shared<RecordingSink>();
    auto callback = std::make_shared<RecordingCallback>();
    // The implementation class again, for HandleAudioSample and PendingActions.
    auto capture = std::make_shared<TVCDShowCaptureImpl>(callback, sink);
    capture->UpdateSettings(Settings("AAC cam"));
    capture->SetActive(true);
    QVERIFY(sink->WaitFor([](const RecordingSink &s) { return s.Frames("audio") >= 3; }));
    // With audio the video frames say so.
    QVERIFY(sink->WaitFor([](const RecordingSink &s) {
        const auto video = s.Calls("video");
        return !video.empty() && video.back().hasFrame && video.back().pushAudio;
    }));
    // These frames come from the device through the AAC decoder, which gives planar float samples.
    for (const SinkCall &call : sink->Calls("audio")) {
        if (call.hasFrame) {
            QCOMPARE(call.sampleRate, 48000);
            QCOMPARE(call.channels, 2);
            QCOMPARE(call.format, int(AV_SAMPLE_FMT_FLTP));
        }
    }
    capture->SetActive(false);
    // The image report shows that the device has stopped, and the empty queue that no further
    // action waits. After that the sink holds just what the test itself hands in.
    QVERIFY(tvc::test::waitFor([&] { return callback->LastImageReport() == 1 && capture->PendingActions().empty(); }));
    sink->Clear();

    // Two AAC frames in one block: the second starts one frame's samples later.
    const std::vector<uint8_t> block = TwoAacFrames();
    QVERIFY(!block.empty());
    DShow::AudioConfig config;
    config.format = DShow::AudioFormat::AAC;
    config.sampleRate = 48000;
    config.channels = 2;
    std::vector<uint8_t> bytes = block;
    capture->HandleAudioSample(config, bytes.data(), bytes.size(), 5000000, 0);
    auto audio = sink->Calls("audio");
    // One block with two AAC frames has to give two audio calls, not one.
    QCOMPARE(audio.size(), size_t(2));
    QCOMPARE(audio[0].pts, int64_t(5000000) * 100);
    // The offset is worked out in whole units of 100 ns before it is turned into nanoseconds. With
    // 1024 samples it is 1024 * 10000000 / 48000 = 213333, so the second time is 5213333 * 100 =
    // 521333300.
    QCOMPARE(audio[1].pts, (int64_t(5000000) + int64_t(audio[0].samples) * 10000000 / 48000) * 100);

    // 16-bit stereo: n bytes are n / 4 samples; no channels clears the sink's audio.
    sink->Clear();
    config.format = DShow::AudioFormat::Wave16bit;
    // 4000 bytes at two channels of two bytes are 1000 samples, and the start time 70 becomes 7000
    // ns.
    std::vector<uint8_t> pcm(4000);
    capture->HandleAudioSample(config, pcm.data(), pcm.size(), 70, 0);
    // The same bytes with no channels must still reach the sink, as a call without a frame.
    config.channels = 0;
    capture->HandleAudioSample(config, pcm.data(), pcm.size(), 80, 0);
    audio = sink->Calls("audio");
    QCOMPARE(audio.size(), size_t(2));
    QVERIFY(audio[0].hasFrame);
    QCOMPARE(audio[0].samples, 1000);
    QCOMPARE(audio[0].format, int(AV_SAMPLE_FMT_S16));
    QCOMPARE(audio[0].pts, int64_t(7000));
    QVERIFY(!audio[1].hasFrame);
}

TVC_TEST_GUILESS_MAIN(tst_capture_frames)
#include "tst_capture_frames.moc"
