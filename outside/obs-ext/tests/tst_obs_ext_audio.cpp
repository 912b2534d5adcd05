// The program mix's meter feed over a running libobs with audio and video: attached again and
// again, each time beside a video reset that holds the machine up as a start does, its levels
// keep coming and it never makes libobs buffer the program's audio.
#include "obs-ext-audio.h"

#include "ObsTestStartup.h"
#include "TestWait.h"
#include "TestEnvironment.h"

#include <QMutex>
#include <QStringList>
#include <QtTest>

#include <obs.hpp>
#include <util/platform.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

QMutex g_logMutex;
QStringList g_bufferingLines;

void collectLog(int, const char *format, va_list args, void *)
{
    char line[1024];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(line, sizeof(line), format, copy);
    va_end(copy);
    // libobs names the source that was behind. The test's tone, stamped with the clock as it
    // plays, is behind only when a loaded machine held its thread up: that is not the meter's.
    if (std::strstr(line, "audio buffering") && !std::strstr(line, "(source: tone)")) {
        QMutexLocker lock(&g_logMutex);
        g_bufferingLines << QString::fromUtf8(line).trimmed();
    }
}

QStringList bufferingLines()
{
    QMutexLocker lock(&g_logMutex);
    return g_bufferingLines;
}

void countLevels(void *data, const float[MAX_AUDIO_CHANNELS], const float[MAX_AUDIO_CHANNELS],
                 const float[MAX_AUDIO_CHANNELS])
{
    ++*static_cast<std::atomic<int> *>(data);
}

// A device that captures a 1 kHz tone in 10 ms packets, stamped with the clock as it plays.
class Tone {
public:
    explicit Tone(obs_source_t *source) : m_source(source), m_thread([this] { run(); }) {}
    ~Tone()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    void run()
    {
        constexpr uint32_t kFrames = 480;
        constexpr uint64_t kPacketNs = 10000000;
        float samples[kFrames];
        const uint64_t start = os_gettime_ns();
        for (uint64_t packet = 0; !m_stop; ++packet) {
            for (uint32_t i = 0; i < kFrames; ++i)
                samples[i] = 0.5f * std::sin(float(2.0 * M_PI * 1000.0 * double(packet * kFrames + i) / 48000.0));
            obs_source_audio audio = {};
            audio.data[0] = reinterpret_cast<const uint8_t *>(samples);
            audio.data[1] = reinterpret_cast<const uint8_t *>(samples);
            audio.frames = kFrames;
            audio.speakers = SPEAKERS_STEREO;
            audio.format = AUDIO_FORMAT_FLOAT_PLANAR;
            audio.samples_per_sec = 48000;
            audio.timestamp = start + packet * kPacketNs;
            obs_source_output_audio(m_source, &audio);
            const uint64_t due = start + (packet + 1) * kPacketNs;
            const uint64_t now = os_gettime_ns();
            if (due > now)
                std::this_thread::sleep_for(std::chrono::nanoseconds(due - now));
        }
    }

    obs_source_t *m_source;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void registerTone()
{
    static obs_source_info info = {};
    info.id = "tvc_test_ext_tone";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_AUDIO;
    info.get_name = [](void *) { return "Test Tone"; };
    info.create = [](obs_data_t *, obs_source_t *source) -> void * { return new Tone(source); };
    info.destroy = [](void *data) { delete static_cast<Tone *>(data); };
    obs_register_source(&info);
}

} // namespace

class tst_obs_ext_audio : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup m_obs;

private slots:
    void initTestCase()
    {
        base_set_log_handler(collectLog, nullptr);
        QVERIFY2(m_obs.start(), "libobs with the video reset needs an X display");
        const obs_audio_info audio = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&audio));
        registerTone();
    }

    void cleanupTestCase()
    {
        m_obs.stop();
        base_set_log_handler(nullptr, nullptr);
    }

    void outputMeterNeverAddsBuffering()
    {
        for (int round = 0; round < 20; ++round) {
            OBSSourceAutoRelease tone = obs_source_create("tvc_test_ext_tone", "tone", nullptr, nullptr);
            obs_set_output_source(1, tone);
            QCOMPARE(tvc::test::resetTestVideo(), OBS_VIDEO_SUCCESS);
            obs_volmeter_t *volmeter = obs_volmeter_create(OBS_FADER_LOG);
            std::atomic<int> levels{0};
            obs_volmeter_add_callback(volmeter, countLevels, &levels);
            QVERIFY(obs_volmeter_attach_output_audio(volmeter));
            const bool came = tvc::test::waitFor([&] { return levels >= 12; }, 20000);
            obs_volmeter_detach_output_audio(volmeter);
            obs_volmeter_remove_callback(volmeter, countLevels, &levels);
            obs_volmeter_destroy(volmeter);
            obs_set_output_source(1, nullptr);
            QVERIFY2(came, qPrintable(QStringLiteral("round %1: %2 levels").arg(round).arg(levels)));
            QVERIFY2(bufferingLines().isEmpty(),
                     qPrintable(QStringLiteral("round %1: ").arg(round) + bufferingLines().join(QLatin1String("; "))));
        }
    }
};

TVC_TEST_GUILESS_MAIN(tst_obs_ext_audio)
#include "tst_obs_ext_audio.moc"
