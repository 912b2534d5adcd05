// The quality and volume reports of the status bar: every 3 s from the main frame's first show,
// posted through the live service's status sender while the Internet is reachable. The quality
// report carries the user code and the log session id; the volume report also the name of
// every audio source.
#include "TVCBasicStatusBar.h"

#include "BasicOutputHandler.h"
#include "LoginUserInfo.h"
#include "TVCMainWindow.h"
#include "TVCNetworkMonitor.h"
#include "TVCPerfCounter.h"
#include "TVCPlatformTalvo.h"
#include "app-state.h"
#include "cpu-usage-snapshot.h"
#include "log-setup.h"
#include "obs-ext-stats.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <util/platform.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

const QString kQualityPath = QStringLiteral("/talvo/output/quality");
const QString kVolumePath = QStringLiteral("/talvopc/volume");
constexpr int kUploadIntervalMs = 3000;

// Kept between reports, process-wide.
int32_t g_skippedBaseline = -1;
// -1 means no baseline yet: the next report takes the current counter as its zero. With a baseline
// of 120 and a counter of 150, the report shows 30 dropped frames.
int32_t g_networkDropBaseline = -1;
// Bytes and nanoseconds of the last measurement. A time of 0 marks that there is none, so the
// first rate after a reset is 0.
std::pair<uint64_t, uint64_t> g_streamSample{0, 0};
std::pair<uint64_t, uint64_t> g_recordSample{0, 0};
std::unique_ptr<TVCPerfCounter> g_perfCounter;

// The outputs as the frontend API gives them: new references to the output handler's.
OBSOutput handlerOutput(bool stream)
{
    TVCMainWindow *main = TVCMainWindow::Get();
    BasicOutputHandler *handler = main ? main->GetOutputHandler() : nullptr;
    // Without a main window or handler the result is null, which outputActive() treats as not
    // running.
    if (!handler)
        return nullptr;
    return stream ? handler->streamOutput : handler->fileOutput;
}

bool outputActive(obs_output_t *output)
{
    return output && obs_output_active(output);
}

qint64 unixTimeMs()
{
    // Whole seconds scaled to milliseconds: the last three digits are always 0.
    return QDateTime::currentSecsSinceEpoch() * 1000;
}

QString sessionId()
{
    return QString::fromUtf8(tvc_log_session_id());
}

void addGpuKeys(QJsonObject &report, const PerformanceData &data)
{
    // Names are matched to figures by position, so this list must keep the order of the engines
    // vectors; a shorter vector just leaves out the later keys. The results are keys such as
    // procGpuUsageRender for the process and gpu0UsageRender for the first adapter.
    static const char *const engines[5] = {"Render", "Decode", "Encode", "Copy", "Compute"};
    for (int i = 0; i < 5 && i < static_cast<int>(data.gpu.engines.size()); ++i)
        report.insert(QStringLiteral("procGpuUsage%1").arg(QLatin1String(engines[i])), data.gpu.engines[i].percent);
    report.insert(QStringLiteral("procGpuSharedMemoryMB"), data.gpu.sharedMemoryMB);
    report.insert(QStringLiteral("procGpuDedicatedMemoryMB"), data.gpu.dedicatedMemoryMB);
    report.insert(QStringLiteral("gpuCount"), static_cast<int>(data.adapters.size()));
    for (size_t index = 0; index < data.adapters.size(); ++index) {
        const GpuAdapterData &adapter = data.adapters[index];
        const QString prefix = QStringLiteral("gpu%1").arg(index);
        report.insert(prefix + QStringLiteral("Name"), QString::fromStdString(adapter.name));
        for (int i = 0; i < 5 && i < static_cast<int>(adapter.engines.size()); ++i)
            report.insert(prefix + QStringLiteral("Usage%1").arg(QLatin1String(engines[i])), adapter.engines[i].percent);
        report.insert(prefix + QStringLiteral("SharedMemoryMB"), adapter.sharedUsageMB);
        report.insert(prefix + QStringLiteral("SharedMemoryTotalMB"), adapter.sharedTotalMB);
        report.insert(prefix + QStringLiteral("DedicatedMemoryMB"), adapter.dedicatedUsageMB);
        report.insert(prefix + QStringLiteral("DedicatedMemoryTotalMB"), adapter.dedicatedTotalMB);
    }
}

} // namespace

void TVCBasicStatusBar::StartUploadTimer()
{
    // A repeated call leaves the running timer alone, so reports are not doubled. The first one
    // comes a full interval after the start.
    if (m_uploadTimer)
        return;
    m_uploadTimer = new QTimer(this);
    connect(m_uploadTimer, &QTimer::timeout, this, &TVCBasicStatusBar::UploadStatus);
    m_uploadTimer->start(kUploadIntervalMs);
}

int TVCBasicStatusBar::MeasureBitrate(obs_output_t *output, std::pair<uint64_t, uint64_t> &sample)
{
    const uint64_t bytes = obs_output_get_total_bytes(output);
    const uint64_t now = os_gettime_ns();
    int rate = 0;
    if (sample.second != 0 && now > sample.second) {
        const double seconds = static_cast<double>(now - sample.second) / 1000000000.0;
        // A restarted output's counter falls back: the difference then counts from zero.
        const uint64_t sent = bytes >= sample.first ? bytes - sample.first : bytes;
        // 1,500,000 bytes over 3 s are 12,000,000 bits, hence 4000 kilobits per second; the cast
        // cuts off any fraction.
        rate = static_cast<int>(static_cast<double>(sent) * 8.0 / seconds / 1000.0);
    }
    // Stored even when no rate came out, so that the next call has a starting point.
    sample = {bytes, now};
    return rate;
}

int TVCBasicStatusBar::EncoderBitrate(obs_output_t *output)
{
    obs_encoder_t *encoder = output ? obs_output_get_video_encoder(output) : nullptr;
    // obs_encoder_get_settings adds a reference, which the wrapper drops on return; the encoder
    // pointer itself is only borrowed.
    OBSDataAutoRelease settings = encoder ? obs_encoder_get_settings(encoder) : nullptr;
    return settings ? static_cast<int>(obs_data_get_int(settings, "bitrate")) : 0;
}

void TVCBasicStatusBar::stopReportSampling()
{
    // Left to the process's exit, the thread would sample while Qt's globals are destroyed.
    g_perfCounter.reset();
}

// Runs on each timer tick: forgets the state of ended outputs, gathers the figures, posts the
// quality report and then calls UploadVolume. The resets come before the connectivity check, so
// that an output ending while offline does not pass its baseline or sample on to the next one.
void TVCBasicStatusBar::UploadStatus()
{
    if (tvc_get_app_exiting()) {
        TVC_WARN("main/main-menu", "Invalid invoking in %s", "TVCBasicStatusBar::UploadStatus");
        return;
    }
    // A frame made before libobs starts (or after it stops) has nothing to report.
    if (!obs_initialized())
        return;
    // These references keep both outputs alive until the function returns, even if the handler
    // drops its own meanwhile.
    const OBSOutput stream = handlerOutput(true);
    const OBSOutput record = handlerOutput(false);
    const bool streaming = outputActive(stream);
    const bool recording = outputActive(record);
    // Skipped frames are counted by the video pipeline that both outputs share, so this baseline
    // lasts until neither runs: starting a recording during a stream does not zero the figure.
    if (!streaming && !recording)
        g_skippedBaseline = -1;
    if (!streaming) {
        g_networkDropBaseline = -1;
        g_streamSample = {0, 0};
    }
    if (!recording)
        g_recordSample = {0, 0};

    // Offline ticks take no measurement either, so the next rate of a running output averages over
    // all the time since its last sample, not just 3 s.
    if (!TVCNetworkMonitor::Instance()->IsInternetAvailable())
        return;
    // Made by the first report that gets this far, then reused by the later ones.
    if (!g_perfCounter)
        g_perfCounter = std::make_unique<TVCPerfCounter>(0);

    // Zeroed so that a failed query leaves fps_den at 0, which the frame rate's division tests.
    obs_video_info ovi = {};
    obs_get_video_info(&ovi);
    const std::pair<double, double> cpu = cpu_usage_snapshot();
    const uint32_t lagged = obs_get_lagged_frames();
    video_t *video = obs_get_video_if_reset();
    const int32_t skipped = video ? static_cast<int32_t>(video_output_get_skipped_frames(video)) : 0;
    if (g_skippedBaseline < 0)
        g_skippedBaseline = skipped;
    bool rtmp = false;
    int32_t networkDropped = 0;
    if (streaming) {
        rtmp = std::strcmp(obs_output_get_id(stream), "rtmp_output") == 0;
        networkDropped = obs_output_get_frames_dropped(stream);
        if (g_networkDropBaseline < 0)
            g_networkDropBaseline = networkDropped;
    }
    const QString userId = LoginUserInfo::instance()->getHashedUserCode();
    const QString session = sessionId();
    // Integer division drops the fraction: 60000/1001 is reported as 59.
    const int renderFps = ovi.fps_den ? static_cast<int>(ovi.fps_num / ovi.fps_den) : 0;
    // The configured rate, as opposed to the measured realStreamBitrate. An RTMP output is asked
    // for it directly, while other outputs fall back on their encoder's setting.
    const int streamBitrate = streaming ? (rtmp ? obs_output_get_orig_bitrate(stream) : EncoderBitrate(stream)) : 0;
    const int recordBitrate = recording ? EncoderBitrate(record) : 0;
    const qint64 now = unixTimeMs();
    const qint64 residentMB = static_cast<qint64>(os_get_proc_resident_size() / 1048576);
    TVCMainWindow *main = TVCMainWindow::Get();
    const std::string folder = main ? main->GetCurrentOutputPath() : std::string();
    // Free space where the current output folder lies, in units of 1048576 bytes; 0 when there is
    // no main window or no folder.
    const qint64 freeMB = folder.empty() ? 0 : static_cast<qint64>(os_get_free_disk_space(folder.c_str()) / 1048576);
    const int activeFps = static_cast<int>(obs_get_active_fps());
    const int dropEncode = skipped - g_skippedBaseline;
    const int dropNetwork = streaming ? networkDropped - g_networkDropBaseline : 0;
    const int dbrBitrate = streaming ? obs_output_get_dbr_bitrate(stream) : 0;
    // Each call replaces the sample, so measure once per report: a second call would cover almost
    // no time and give a meaningless rate.
    const int realStream = streaming ? MeasureBitrate(stream, g_streamSample) : 0;
    const int realRecord = recording ? MeasureBitrate(record, g_recordSample) : 0;
    int64_t bufferedVideo = 0;
    // Filled in microseconds and divided by 1000 for the report; it stays 0 without a stream.
    if (streaming)
        obs_output_get_buffered_duration_usec(stream, &bufferedVideo, nullptr);
    const qint64 recordedMB = recording ? static_cast<qint64>(obs_output_get_total_bytes(record) / 1048576) : 0;

    QJsonObject report{
        {QStringLiteral("userID"), userId},
        {QStringLiteral("quiloSession"), session},
        {QStringLiteral("renderFPS"), renderFps},
        {QStringLiteral("streamBitrate"), streamBitrate},
        {QStringLiteral("recordBitrate"), recordBitrate},
        {QStringLiteral("unixTime"), now},
        {QStringLiteral("cpuUsageTalvo"), static_cast<int>(cpu.second)},
        {QStringLiteral("cpuUsageTotal"), static_cast<int>(cpu.first)},
        {QStringLiteral("memoryUsing"), residentMB},
        {QStringLiteral("availableStorage"), freeMB},
        {QStringLiteral("realRenderFPS"), activeFps},
        {QStringLiteral("dropRenderFrame"), static_cast<qint64>(lagged)},
        {QStringLiteral("dropEncodeFrame"), dropEncode},
        {QStringLiteral("dropNetworkFrame"), dropNetwork},
        {QStringLiteral("dbrStreamBitrate"), dbrBitrate},
        {QStringLiteral("realStreamBitrate"), realStream},
        {QStringLiteral("realRecordBitrate"), realRecord},
        {QStringLiteral("bufferedVideoDurationMS"), static_cast<qint64>(bufferedVideo / 1000)},
        {QStringLiteral("recordedDataSizeMB"), recordedMB},
        {QStringLiteral("gpuUsageTalvo"), gpuUsageTalvo},
        {QStringLiteral("gpuUsageTotal"), gpuUsageAll},
    };
    // Without engine figures for the process the GPU keys would be made-up zeros: they stay out.
    PerformanceData performance;
    if (g_perfCounter->GetPerformance(performance) && performance.gpu.available)
        addGpuKeys(report, performance);

    TVCPlatformTalvo::instance()->postStatus(kQualityPath, QString::fromUtf8(QJsonDocument(report).toJson()));
    UploadVolume();
}

// Does not test for exit or connectivity itself but relies on UploadStatus having done so before
// the call.
void TVCBasicStatusBar::UploadVolume()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!main)
        return;
    std::vector<TVCMainWindow::AudioPeak> peaks;
    main->GetAudioPeaks(peaks);
    QJsonArray sources;
    for (const TVCMainWindow::AudioPeak &peak : peaks) {
        // The id is the source's address in decimal. It tells apart sources of the same name but
        // means nothing in another run of the program.
        sources.append(QJsonObject{
            {QStringLiteral("sourceName"), peak.name},
            {QStringLiteral("sourceId"), QString::number(reinterpret_cast<quintptr>(peak.source.Get()))},
            {QStringLiteral("volValue"), peak.peak},
        });
    }
    // The output's own peak joins the list only while an output is active, under the fixed id 0.
    if (main->IsOutputActive()) {
        sources.append(QJsonObject{
            {QStringLiteral("sourceName"), QStringLiteral("Output Audio")},
            {QStringLiteral("sourceId"), QStringLiteral("0")},
            {QStringLiteral("volValue"), main->GetOutputPeak()},
        });
    }
    if (sources.isEmpty())
        return;
    // The source list is serialised first and embedded as a string, so a reader has to parse JSON
    // twice. The keys userId and session are spelled differently from the quality report's userID
    // and quiloSession.
    const QJsonObject report{
        {QStringLiteral("sources"), QString::fromUtf8(QJsonDocument(sources).toJson(QJsonDocument::Compact))},
        {QStringLiteral("userId"), LoginUserInfo::instance()->getHashedUserCode()},
        {QStringLiteral("session"), sessionId()},
        {QStringLiteral("unixTime"), unixTimeMs()},
    };
    TVCPlatformTalvo::instance()->postStatus(kVolumePath, QString::fromUtf8(QJsonDocument(report).toJson()));
}
