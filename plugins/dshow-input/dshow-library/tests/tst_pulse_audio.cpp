// Audio devices on the test's own PulseAudio server: sources as named devices, the renderer
// modes playing a camera's tone to the default sink, the 24-bit rule, Decklink audio and the
// audio device that belongs to a camera.

#include "CaptureTestSupport.h"
#include "PulseAudioServer.h"

#include <QtTest>

#include <cmath>

using namespace DShow;
using namespace capturetest;

namespace {

// Frequency of a 16-bit interleaved tone by its rising zero crossings on the first channel.
double Frequency(const std::vector<Sample> &samples, int skipFrames)
{
    // Joins the first channel of all samples into one run, so a crossing that falls between two
    // fragments is counted as well.
    std::vector<int16_t> first;
    int rate = 0;
    for (const Sample &sample : samples) {
        rate = sample.rate;
        const auto *values = reinterpret_cast<const int16_t *>(sample.bytes.data());
        // Two bytes per value, then one value per channel: 1920 bytes of stereo make 480 frames.
        // An incomplete frame at the end is left out by the division.
        const size_t frames = sample.bytes.size() / 2 / size_t(sample.channels);
        for (size_t i = 0; i < frames; ++i)
            first.push_back(values[i * size_t(sample.channels)]);
    }
    // Needs more than half a second beyond the skipped part; at 48000 with 9600 skipped that is
    // over 33600 frames. The 0 returned otherwise is far from any expected tone, so a polling
    // caller keeps waiting.
    if (int(first.size()) <= skipFrames + rate / 2 || rate == 0)
        return 0;
    int crossings = 0;
    int firstCrossing = -1, lastCrossing = -1;
    for (size_t i = size_t(skipFrames) + 1; i < first.size(); ++i) {
        // The minimum step of 20 keeps faint noise around zero from counting. A 440 Hz tone at
        // 48000 climbs by about 5.8% of its peak per frame here, so it passes once its peak is
        // above roughly 350.
        if (first[i - 1] < 0 && first[i] >= 0 && std::abs(first[i] - first[i - 1]) > 20) {
            if (firstCrossing < 0)
                firstCrossing = int(i);
            lastCrossing = int(i);
            ++crossings;
        }
    }
    // One crossing spans no period, and the distance used as the divisor below would be 0.
    if (crossings < 2)
        return 0;
    // N crossings enclose N - 1 periods. At 48000, 101 crossings over 10909 frames give 100 *
    // 48000 / 10909, about 440 Hz.
    return double(crossings - 1) * rate / double(lastCrossing - firstCrossing);
}

// Looks a device up by exact path and returns null when there is none. The pointer leads into the
// caller's vector, so it must not be used after that vector is filled again.
const AudioDevice *FindAudio(const std::vector<AudioDevice> &devices, const std::u16string &path)
{
    for (const AudioDevice &device : devices) {
        if (device.path == path)
            return &device;
    }
    return nullptr;
}

} // namespace

class tst_pulse_audio : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { RemoveCameras(); }

    void rendererModePlaysTheToneToTheDefaultSink();
    void deepSourceIsAskedForSixteenBits();
    void decklinkAudioOnlyBesideADecklinkCamera();
    void correspondingAudioDevice();

private:
    // One server serves the whole class. Sinks loaded by a test are not unloaded, so the tests
    // after it enumerate them too.
    tvc::test::PulseAudioServer m_server;
};

void tst_pulse_audio::initTestCase()
{
    // A failure here makes Qt Test skip all the test functions, none of which can work without the
    // server.
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
}

void tst_pulse_audio::rendererModePlaysTheToneToTheDefaultSink()
{
    WriteCameras(R"({"cameras": [{"name": "Singer", "audio": {"frequency": 440, "sampleRate": 48000}}]})");
    Log log;
    // Declared before the devices that call back into them, so they are destroyed after those
    // devices.
    Samples video, monitor;

    // The camera's own audio, played to the default sink instead of captured.
    Device camera;
    VideoConfig videoConfig;
    videoConfig.name = u"Singer";
    videoConfig.callback = video.Video();
    QVERIFY(camera.ResetGraph());
    QVERIFY(camera.SetVideoConfig(&videoConfig));
    AudioConfig renderer;
    renderer.useBuiltInAudio = true;
    renderer.mode = AudioMode::DirectSound;
    // An impossible rate, used as a marker. A renderer mode negotiates no capture format, so both
    // this value and the format Any must come back untouched, whereas the capture configuration
    // further down has its fields filled in.
    renderer.sampleRate = 11;
    QVERIFY(camera.SetAudioConfig(&renderer));
    QCOMPARE(renderer.sampleRate, 11);
    QCOMPARE(renderer.format, AudioFormat::Any);
    AudioConfig none;
    // Audio that is played and not captured has no capture configuration to report.
    QVERIFY(!camera.GetAudioConfig(none));
    QVERIFY(camera.ConnectFilters());
    QCOMPARE(camera.Start(), Result::Success);

    // The null sink's monitor, named as an audio device, hears it.
    std::vector<AudioDevice> devices;
    QVERIFY(Device::EnumAudioDevices(devices));
    // The path of a device is the PulseAudio source name. The pointer stays good because devices
    // is not refilled in this test.
    const AudioDevice *source = FindAudio(devices, m_server.monitorName().toStdU16String());
    QVERIFY(source);
    QVERIFY(!source->caps.empty());
    Device listener;
    QVERIFY(listener.ResetGraph());
    AudioConfig capture;
    capture.path = source->path;
    capture.callback = monitor.Audio();
    QVERIFY(listener.SetAudioConfig(&capture));
    QCOMPARE(capture.format, AudioFormat::Wave16bit);
    QVERIFY(capture.sampleRate > 0);
    QVERIFY(listener.ConnectFilters());
    QCOMPARE(listener.Start(), Result::Success);
    double frequency = 0;
    QVERIFY(tvc::test::waitFor(
        [&] {
            // Skips the first fifth of a second, 9600 frames at 48000. The rate is the one
            // SetAudioConfig wrote back, hence the check above that it is positive. The result
            // goes to the outer variable, so it can be checked again after the wait.
            frequency = Frequency(monitor.Take(), capture.sampleRate / 5);
            // Three percent of 440 is 13.2, so anything between 426.8 and 453.2 Hz passes.
            return std::abs(frequency - 440.0) < 440.0 * 0.03;
        },
        30000));
    listener.Stop();
    camera.Stop();
    QVERIFY2(std::abs(frequency - 440.0) < 440.0 * 0.03,
             qPrintable(QString::number(frequency) + QStringLiteral(" Hz in ") + QString::number(monitor.Count())));
    DeviceId id;
    QVERIFY(listener.GetAudioDeviceId(id));
    QCOMPARE(id.path, source->path);
}

void tst_pulse_audio::deepSourceIsAskedForSixteenBits()
{
    // Loads a null sink that runs at 24 bits. PulseAudio gives each sink a monitor source named
    // after it, which is the "deep.monitor" opened below.
    QCOMPARE(m_server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                             QStringLiteral("sink_name=deep"), QStringLiteral("format=s24le"),
                             QStringLiteral("rate=48000"), QStringLiteral("channels=2")}),
             0);
    Log log;
    Samples samples;
    Device device;
    QVERIFY(device.ResetGraph());
    AudioConfig config;
    config.path = u"deep.monitor";
    config.callback = samples.Audio();
    QVERIFY(device.SetAudioConfig(&config));
    // The configuration comes back with what was settled: the source's own rate and channel count,
    // but 16-bit samples in place of its 24.
    QVERIFY(!config.useDefaultConfig);
    QCOMPARE(config.format, AudioFormat::Wave16bit);
    QCOMPARE(config.sampleRate, 48000);
    QCOMPARE(config.channels, 2);
    QVERIFY(device.ConnectFilters());
    QCOMPARE(device.Start(), Result::Success);
    // 10 ms fragments of 16-bit stereo: 1920 bytes or close to it.
    QVERIFY(samples.WaitFor([](const Sample &s) { return s.format == int(AudioFormat::Wave16bit); }));
    device.Stop();
}

void tst_pulse_audio::decklinkAudioOnlyBesideADecklinkCamera()
{
    // Only the description holds the word Decklink. The sink's name is plain "deck", so the rule
    // cannot be working from the path.
    QCOMPARE(m_server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                             QStringLiteral("sink_name=deck"),
                             QStringLiteral("sink_properties=device.description=Decklink_Out")}),
             0);
    WriteCameras(R"({"cameras": [{"name": "Webcam"}]})");
    std::vector<AudioDevice> devices;
    QVERIFY(Device::EnumAudioDevices(devices));
    QVERIFY(!FindAudio(devices, u"deck.monitor"));
    // The ordinary monitor is still listed, so the missing entry is due to the Decklink rule and
    // not to a failed enumeration.
    QVERIFY(FindAudio(devices, m_server.monitorName().toStdU16String()));
    // Rewriting the camera list is enough: the next enumeration takes the new camera into account
    // with no change on the audio server.
    WriteCameras(R"({"cameras": [{"name": "Webcam"}, {"name": "Decklink Mini Recorder"}]})");
    QVERIFY(Device::EnumAudioDevices(devices));
    QVERIFY(FindAudio(devices, u"deck.monitor"));
}

void tst_pulse_audio::correspondingAudioDevice()
{
    const QByteArray monitor = m_server.monitorName().toUtf8();
    // Both cameras name the same audio source, so what separates them has to come from their
    // identity, such as the vendor in the instance id. The doubled backslashes are JSON escapes
    // inside a raw string.
    WriteCameras(R"({"cameras": [
        {"name": "Game Capture HD60", "instanceId": "USB\\VID_0FD9&PID_0066\\1", "audioSource": ")" + monitor + R"("},
        {"name": "Webcam C920", "instanceId": "USB\\VID_046D&PID_082D\\1", "audioSource": ")" + monitor + R"("}]})");
    std::vector<VideoDevice> devices;
    QVERIFY(Device::EnumVideoDevices(devices));
    const VideoDevice *elgato = FindVideo(devices, u"Game Capture HD60");
    const VideoDevice *logitech = FindVideo(devices, u"Webcam C920");
    // Checked before the lines below dereference either pointer.
    QVERIFY(elgato && logitech);
    QVERIFY(elgato->audioAvailable);
    QVERIFY(elgato->audioFromSeparateDevice);
    // Other makers never get a separate audio device.
    QVERIFY(!logitech->audioAvailable);

    Log log;
    Samples video, audio;
    Device device;
    VideoConfig videoConfig;
    videoConfig.name = u"Game Capture HD60";
    videoConfig.callback = video.Video();
    QVERIFY(device.ResetGraph());
    QVERIFY(device.SetVideoConfig(&videoConfig));
    AudioConfig config;
    // No name or path is given. The device is worked out from the camera already set, so
    // SetVideoConfig has to come before SetAudioConfig.
    config.useCorrespondingAudioDevice = true;
    config.callback = audio.Audio();
    QVERIFY(device.SetAudioConfig(&config));
    DeviceId id;
    QVERIFY(device.GetAudioDeviceId(id));
    QCOMPARE(QString::fromStdU16String(id.path), m_server.monitorName());

    // Starts from a fresh configuration, so nothing from the first camera carries over, its
    // callback included.
    videoConfig = VideoConfig();
    videoConfig.name = u"Webcam C920";
    QVERIFY(device.SetVideoConfig(&videoConfig));
    QVERIFY(!device.SetAudioConfig(&config));
    // The same audio request that succeeded a moment ago now fails, because only the camera has
    // changed.
    QCOMPARE(log.Count("Corresponding audio device for 'synthetic:Webcam C920' not found"), 1);
    // With built-in audio asked for and no video device, the Part's line.
    QVERIFY(device.ResetGraph());
    AudioConfig builtIn;
    builtIn.useBuiltInAudio = true;
    QVERIFY(!device.SetAudioConfig(&builtIn));
    QCOMPARE(log.Count("Tried to use video device's built-in audio, but no video device is present"), 1);
}

TVC_TEST_MAIN_APP(QCoreApplication, tst_pulse_audio)
#include "tst_pulse_audio.moc"
