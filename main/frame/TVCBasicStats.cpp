/*
 * Samples processor, graphics, memory, disk, rendering, encoding and output figures every two
 * seconds and spreads them to the labels of a view, the frame's status bar and a set of warning
 * and error notices. Nothing is sampled until InitializeValues has been called with true. Frame
 * counts are shown relative to bases held at file scope, while each output keeps its own bases and
 * byte count in OutputFigures. A reset is only requested from outside and carried out at the start
 * of the next update. Labels are mostly written only while the view is visible, but the notices
 * and the status bar are served even when it is hidden.
 */
#include "TVCBasicStats.h"

#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCBasicStatusBar.h"
#include "TVCDialogView.h"
#include "TVCMainView.h"
#include "TVCPerfCounter.h"
#include "TVCVarnoData.h"
#include "cpu-usage-snapshot.h"
#include "frontkit.h"
#include "obs-ext-output-figures.h"
#include "obs-ext-stats.h"
#include "tracelog.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include <obs.hpp>
#include <util/platform.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

const char *kModule = "main/status-bar";

// Shared by every statistics view of the process. A base of UINT32_MAX is above any reading, so
// the next update takes its reading as the base.
uint32_t firstEncoded = UINT32_MAX;
uint32_t firstSkipped = UINT32_MAX;
uint32_t firstRendered = UINT32_MAX;
uint32_t firstLagged = UINT32_MAX;
uint32_t encoderIgnore = 0;
uint32_t renderIgnore = 0;
// Updates left in which encoderIgnore still follows the skipped count; at zero the ignored amount
// is fixed.
int encoderCountdown = 0;
// Covers the first five updates of the process only: nothing sets it again.
int renderCountdown = 5;
bool outputsWereActive = false;
bool initialised = false;

// The raised flag stays set from the first report until the state clears, so a condition that
// lasts over many updates is reported once. Each figure owns a pair of entries, and callers pass
// the even index: 2 for buffering, 4 for network, 6 for rendering, 8 for encoding.
struct StatsNotice {
    const char *key;
    const char *category;
    bool raised;
};

// Even entries are warnings, odd ones errors.
StatsNotice statsNotices[10] = {
    {"Basic.Stats.TransmissionBitrate.Warning", "TransmissionBitrate", false},
    {"Basic.Stats.TransmissionBitrate.Error", "TransmissionBitrate", false},
    {"Basic.Stats.BufferedDuration.Warning", "BufferedDuration", false},
    {"Basic.Stats.BufferedDuration.Error", "BufferedDuration", false},
    {"Basic.Stats.DropNetworkFrame.Warning", "DropNetworkFrame", false},
    {"Basic.Stats.DropNetworkFrame.Error", "DropNetworkFrame", false},
    {"Basic.Stats.DropRenderingFrame.Warning", "DropRenderingFrame", false},
    {"Basic.Stats.DropRenderingFrame.Error", "DropRenderingFrame", false},
    {"Basic.Stats.DropEncodingFrame.Warning", "DropEncodingFrame", false},
    {"Basic.Stats.DropEncodingFrame.Error", "DropEncodingFrame", false},
};

const char *kNormal = "";
const char *kWarning = "warning";
const char *kError = "error";
const char *kDisabled = "disabled";

// Gives null when no top-level widget has the type, so callers must check the result.
template <class T> T *firstTopLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<T *>(widget))
            return found;
    return nullptr;
}

// The main frame: the application's, else the one top-level frame (tests build it alone).
TVCMainView *mainFrame()
{
    if (auto *app = TVCApplication::Get())
        if (auto *view = static_cast<TVCMainView *>(app->GetMainView()))
            return view;
    return firstTopLevel<TVCMainView>();
}

TVCMainWindow *mainWindow()
{
    if (TVCMainWindow *main = TVCMainWindow::Get())
        return main;
    return firstTopLevel<TVCMainWindow>();
}

// The frame's status bar, which shows the figures this view samples; none without a frame.
TVCBasicStatusBar *frameStatusBar()
{
    TVCMainView *frame = mainFrame();
    return frame ? frame->statusBar() : nullptr;
}

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// The three texts are filled in by one arg call, giving for example "3 / 600 (0.5%)". The
// percentage is passed in and not worked out here, so the caller deals with a total of zero.
QString dropText(double dropped, double total, double percent)
{
    return QStringLiteral("%1 / %2 (%3%)").arg(QString::number(dropped, 'f', 0), QString::number(total, 'f', 0),
                                               oneDecimal(percent));
}

// Units step by 1024 and each limit belongs to the smaller unit: exactly 1 << 30 bytes reads
// "1024.0 MB", and one and a half times that reads "1.5 GB".
QString diskText(uint64_t bytes)
{
    constexpr uint64_t gb = uint64_t(1) << 30;
    constexpr uint64_t tb = uint64_t(1) << 40;
    if (bytes <= gb)
        return oneDecimal(double(bytes) / double(uint64_t(1) << 20)) + QStringLiteral(" MB");
    if (bytes <= tb)
        return oneDecimal(double(bytes) / double(gb)) + QStringLiteral(" GB");
    return oneDecimal(double(bytes) / double(tb)) + QStringLiteral(" TB");
}

// The initialisation test comes first so that the video query is not made before the core is
// running. On false the caller's structure must not be relied on.
bool videoInfo(obs_video_info &ovi)
{
    return obs_initialized() && obs_get_video_info(&ovi);
}

} // namespace

// Holds plain pointers to labels that belong to the Qt widget tree. Deleting the Form therefore
// frees no label; the widget does that when it is destroyed.
struct TVCBasicStats::Form {
    QLabel *resourcesHdr, *performanceHdr, *streamHdr, *recordHdr;
    QLabel *cpuUsageLabel, *cpuUsage, *gpuUsageLabel, *gpuUsage, *memoryUsageLabel, *memoryUsage;
    QLabel *realtimeFramerateLabel, *realtimeFramerate, *realtimeFramerateState;
    QLabel *renderingFramedropLabel, *renderingFramedrop, *renderingFramedropState;
    QLabel *encodingFramedropLabel, *encodingFramedrop, *encodingFramedropState;
    QLabel *streamBitrateLabel, *realtimeBitrate, *dynamicBitrate, *desiredBitrate, *streamBitrate,
        *streamBitrateState;
    QLabel *bufferedDurationLabel, *bufferedDuration, *bufferedDurationState;
    QLabel *networkFramedropLabel, *networkFramedrop, *networkFramedropState;
    QLabel *diskAvailableLabel, *diskAvailable, *recordingBitrateLabel, *recordingBitrate,
        *recordedMegabytesLabel, *recordedMegabytes;

    void setupUi(QWidget *form)
    {
        form->setObjectName(QStringLiteral("TVCBasicStats"));
        auto *grid = new QGridLayout(form);
        grid->setContentsMargins(30, 30, 30, 35);
        grid->setHorizontalSpacing(30);
        grid->setVerticalSpacing(0);
        const auto label = [form](const char *name, const QString &text) {
            auto *l = new QLabel(text, form);
            l->setObjectName(QLatin1String(name));
            return l;
        };
        // The text is looked up once, while the form is built, and the label keeps it from then
        // on.
        const auto locale = [&label](const char *name, const char *key) {
            return label(name, TVCApplication::LocaleText(key));
        };
        const auto state = [&label](const char *name) {
            QLabel *l = label(name, QString());
            l->setProperty("state", QString());
            return l;
        };
        // One figure: its name, its value and, where it has one, its state mark in a row.
        const auto figure = [form, grid](int row, int column, QLabel *name, std::initializer_list<QLabel *> values) {
            auto *cell = new QWidget(form);
            auto *line = new QHBoxLayout(cell);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(0);
            line->addWidget(name);
            line->addSpacing(12);
            line->addStretch(1);
            for (QLabel *value : values)
                line->addWidget(value);
            // Adding the labels to the row's layout makes the cell their parent in place of the
            // form. Headings sit in grid row 0 and the figures in rows 3 to 5, one column for each
            // heading.
            grid->addWidget(cell, row, column);
        };

        resourcesHdr = locale("resourcesHdr", "Basic.Stats.Resources");
        performanceHdr = locale("performanceHdr", "Basic.Stats.Performance");
        streamHdr = locale("streamHdr", "Basic.Stats.Stream.Status");
        recordHdr = locale("recordHdr", "Basic.Stats.Record.Status");
        grid->addWidget(resourcesHdr, 0, 0);
        grid->addWidget(performanceHdr, 0, 1);
        grid->addWidget(streamHdr, 0, 2);
        grid->addWidget(recordHdr, 0, 3);

        cpuUsageLabel = locale("cpuUsageLabel", "Basic.Stats.CPUUsage");
        cpuUsage = label("cpuUsage", QStringLiteral("0%"));
        gpuUsageLabel = locale("gpuUsageLabel", "Basic.Stats.GPUUsage");
        gpuUsage = label("gpuUsage", QStringLiteral("0%"));
        memoryUsageLabel = locale("memoryUsageLabel", "Basic.Stats.MemoryUsage");
        memoryUsage = label("memoryUsage", QStringLiteral("0MB"));
        figure(3, 0, cpuUsageLabel, {cpuUsage});
        figure(4, 0, gpuUsageLabel, {gpuUsage});
        figure(5, 0, memoryUsageLabel, {memoryUsage});

        realtimeFramerateLabel = locale("realtimeFramerateLabel", "Basic.Stats.RealtimeFPS");
        realtimeFramerate = label("realtimeFramerate", QStringLiteral("0 / 0 fps"));
        realtimeFramerateState = state("realtimeFramerateState");
        renderingFramedropLabel = locale("renderingFramedropLabel", "Basic.Stats.RenderingFramedrop");
        renderingFramedrop = label("renderingFramedrop", QStringLiteral("0 / 0 (0.0%)"));
        renderingFramedropState = state("renderingFramedropState");
        encodingFramedropLabel = locale("encodingFramedropLabel", "Basic.Stats.EncodingFramedrop");
        encodingFramedrop = label("encodingFramedrop", QStringLiteral("0 / 0 (0.0%)"));
        encodingFramedropState = state("encodingFramedropState");
        figure(3, 1, realtimeFramerateLabel, {realtimeFramerate, realtimeFramerateState});
        figure(4, 1, renderingFramedropLabel, {renderingFramedrop, renderingFramedropState});
        figure(5, 1, encodingFramedropLabel, {encodingFramedrop, encodingFramedropState});

        streamBitrateLabel = locale("streamBitrateLabel", "Basic.Stats.Output.Stream");
        realtimeBitrate = label("realtimeBitrate", QString());
        dynamicBitrate = label("dynamicBitrate", QString());
        desiredBitrate = label("desiredBitrate", QString());
        streamBitrate = label("streamBitrate", QStringLiteral(" kb/s"));
        streamBitrateState = state("streamBitrateState");
        bufferedDurationLabel = locale("bufferedDurationLabel", "Basic.Stats.Stream.BufferedDuration");
        bufferedDurationLabel->setProperty("active", false);
        bufferedDuration = label("bufferedDuration", QStringLiteral("0 ms"));
        bufferedDurationState = state("bufferedDurationState");
        networkFramedropLabel = locale("networkFramedropLabel", "Basic.Stats.NetorkFramedrop");
        networkFramedrop = label("networkFramedrop", QStringLiteral("0 / 0 (0.0%)"));
        networkFramedropState = state("networkFramedropState");
        // These labels read as one text because the values bring their own separators: "4500 / ",
        // "6000 / ", "6000" and " kb/s" show as 4500 / 6000 / 6000 kb/s. They are separate so that
        // each number can have its own tooltip.
        figure(3, 2, streamBitrateLabel, {realtimeBitrate, dynamicBitrate, desiredBitrate, streamBitrate,
                                          streamBitrateState});
        figure(4, 2, bufferedDurationLabel, {bufferedDuration, bufferedDurationState});
        figure(5, 2, networkFramedropLabel, {networkFramedrop, networkFramedropState});

        diskAvailableLabel = locale("diskAvailableLabel", "Basic.Stats.HDDSpaceAvailable");
        diskAvailable = label("diskAvailable", QStringLiteral("0GB"));
        recordingBitrateLabel = locale("recordingBitrateLabel", "Basic.Stats.Output.Recording");
        recordingBitrate = label("recordingBitrate", QStringLiteral("0 kb/s"));
        recordedMegabytesLabel = locale("recordedMegabytesLabel", "Basic.Stats.MegabytesRecord");
        recordedMegabytes = label("recordedMegabytes", QStringLiteral("0.0MB"));
        figure(3, 3, diskAvailableLabel, {diskAvailable});
        figure(4, 3, recordingBitrateLabel, {recordingBitrate});
        figure(5, 3, recordedMegabytesLabel, {recordedMegabytes});
    }
};

TVCBasicStats::TVCBasicStats(QWidget *owner, QWidget *parent, TVCDpiHelper dpiHelper)
    : QWidget(parent), ui(new Form), m_owner(owner), m_timer(new QTimer(this))
{
    ui->setupUi(this);
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCBasicStats")});
    // Watching the owner lets eventFilter report when it is shown or hidden. The attribute makes
    // Qt show tooltips even while the owner's window is inactive.
    if (m_owner) {
        m_owner->installEventFilter(this);
        m_owner->setAttribute(Qt::WA_AlwaysShowToolTips);
    }
    ui->realtimeBitrate->setToolTip(TVCApplication::LocaleText("Basic.Stats.RealtimeBitrate.ToolTip"));
    ui->dynamicBitrate->setToolTip(TVCApplication::LocaleText("Basic.Stats.DynamicBitrate.ToolTip"));
    ui->desiredBitrate->setToolTip(TVCApplication::LocaleText("Basic.Stats.DesiredBitrate.ToolTip"));
    // Entry 0 is the stream and entry 1 the recording. Update and ResetCounters index them without
    // a size check, so both must exist before the first Update call below.
    m_outputs << OutputFigures() << OutputFigures();

    // New texts can change the space the labels need, so an owner that is a dialog is fitted to
    // its content after each timed update. The cast gives null for an owner of another kind or for
    // none.
    connect(m_timer, &QTimer::timeout, this, [this]() {
        Update();
        if (auto *dialog = qobject_cast<TVCDialogView *>(m_owner))
            dialog->sizeToContent(QSize());
    });
    m_timer->setInterval(2000);
    m_timer->start();
    Update();
}

TVCBasicStats::~TVCBasicStats()
{
    TVCPerfCounter::StopInstance();
    delete ui;
}

// Takes the present counters as bases, so the figures start from zero at this moment. Passing
// false rebases without opening the gate in Update, and does not close a gate that is already
// open. Without a video output the two encoder bases keep their old values.
void TVCBasicStats::InitializeValues(bool enable)
{
    if (video_t *video = obs_get_video_if_reset()) {
        firstEncoded = video_output_get_total_frames(video);
        firstSkipped = video_output_get_skipped_frames(video);
    }
    firstRendered = obs_get_total_frames();
    firstLagged = obs_get_lagged_frames();
    encoderIgnore = 0;
    renderIgnore = 0;
    if (enable)
        initialised = true;
}

// Only leaves a request. Update takes it with an exchange, so several calls before the next tick
// lead to a single reset. A stopped timer is started again, since otherwise the request would wait
// for a tick that does not come.
void TVCBasicStats::Reset()
{
    if (!m_timer->isActive())
        m_timer->start();
    m_resetRequested = true;
}

// The shared bases go to UINT32_MAX, which makes updateEncoding and updateRendering adopt their
// next reading. The outputs can be asked for their counters at once, so their bases are set
// directly. An output that is null keeps its old ones.
void TVCBasicStats::ResetCounters(obs_output_t *stream, obs_output_t *record)
{
    firstEncoded = firstSkipped = firstRendered = firstLagged = UINT32_MAX;
    encoderIgnore = 0;
    renderIgnore = 0;
    obs_output_t *outputs[2] = {stream, record};
    for (int i = 0; i < 2; ++i) {
        if (!outputs[i])
            continue;
        m_outputs[i].firstTotal = obs_output_get_total_frames(outputs[i]);
        m_outputs[i].firstDropped = obs_output_get_frames_dropped(outputs[i]);
        m_outputs[i].kbps = 0.0;
    }
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "[Stats] Status reset.");
}

void TVCBasicStats::Update()
{
    if (!initialised)
        return;
    // The frontend hands out a new reference for each output, and these holders release it on
    // every way out of the method.
    OBSOutputAutoRelease stream = obs_frontend_get_streaming_output();
    OBSOutputAutoRelease record = obs_frontend_get_recording_output();
    // The request is taken before the check for outputs, so it is used up even when there is
    // nothing to sample. It also has to come before the figures are worked out, so that this same
    // update already uses the new bases.
    if (m_resetRequested.exchange(false))
        ResetCounters(stream, record);
    if (!stream && !record)
        return;
    const bool visible = isVisible();

    // The snapshot is taken even when the view is hidden because the status bar needs it too. The
    // view shows the second value of the pair, and the bar receives both.
    const std::pair<double, double> cpu = cpu_usage_snapshot();
    if (visible)
        ui->cpuUsage->setText(oneDecimal(cpu.second) + QStringLiteral("%"));
    if (TVCBasicStatusBar *bar = frameStatusBar())
        bar->setCpuUsage(cpu.second, cpu.first);

    UpdateGpu();

    // Disk space and memory go to labels and nowhere else, so the system is not asked for them
    // while the view is hidden. An empty path counts as zero free bytes.
    if (visible) {
        TVCMainWindow *main = mainWindow();
        const std::string path = main ? main->GetCurrentOutputPath() : std::string();
        ui->diskAvailable->setText(diskText(path.empty() ? 0 : os_get_free_disk_space(path.c_str())));
        ui->memoryUsage->setText(oneDecimal(double(os_get_proc_resident_size()) / double(1 << 20))
                                 + QStringLiteral(" MB"));
    }

    // One running output is enough to make the encoding figure count as active.
    const bool active = (stream && obs_output_active(stream)) || (record && obs_output_active(record));
    updateEncoding(active);
    updateRendering();
    if (visible)
        updateFramerate();

    m_outputs[0].Update(this, stream, false);
    m_outputs[1].Update(this, record, true);
}

// Works out the skipped share since the base, less what was skipped while the outputs started. If
// 12 frames were skipped by the end of the countdown and the count later reaches 15 of 600, the
// label reads "3 / 600 (0.5%)".
void TVCBasicStats::updateEncoding(bool active)
{
    video_t *video = obs_get_video_if_reset();
    const uint32_t total = video ? video_output_get_total_frames(video) : 0;
    const uint32_t skipped = video ? video_output_get_skipped_frames(video) : 0;
    // A counter below its base has been restarted, or the base is the UINT32_MAX left by a reset.
    // Both bases move together so that the two differences cover the same span. Without this the
    // unsigned subtractions below would wrap to huge values. Without a video output both readings
    // are 0 and so are both differences.
    if (total < firstEncoded || skipped < firstSkipped) {
        firstEncoded = total;
        firstSkipped = skipped;
    }
    const uint32_t totalDelta = total - firstEncoded;
    uint32_t skippedDelta = skipped - firstSkipped;

    // When the last output stops, the ignored amount is dropped and the next start begins a fresh
    // countdown.
    if (outputsWereActive && !active) {
        encoderIgnore = 0;
        encoderCountdown = 0;
        outputsWereActive = false;
    } else {
        // Frames skipped while the encoders start up are left out of the figure.
        if ((!outputsWereActive && active) || skippedDelta < encoderIgnore)
            encoderCountdown = 5;
        // The first step is taken in the same update that starts the countdown, so five updates in
        // all are covered, about ten seconds with one view on the timer. Throughout them the
        // ignored amount equals the skipped count and the figure stays at zero.
        if (encoderCountdown > 0) {
            --encoderCountdown;
            encoderIgnore = skippedDelta;
            if (encoderCountdown == 0)
                tvc_info(false, kModule, __FILE__, __LINE__, 2, "[Stats] Ignore %d encoder skipped frames, total encoded %d.",
                         int(encoderIgnore), int(totalDelta));
        }
        outputsWereActive = active;
        // The comparison keeps the unsigned subtraction from going below zero.
        if (encoderIgnore > 0 && skippedDelta >= encoderIgnore)
            skippedDelta -= encoderIgnore;
    }

    const double percent = totalDelta ? double(skippedDelta) / double(totalDelta) * 100.0 : 0.0;
    if (isVisible()) {
        setActive(ui->encodingFramedropLabel, active);
        ui->encodingFramedrop->setText(dropText(skippedDelta, totalDelta, percent));
        setActive(ui->encodingFramedrop, active);
    }
    // The setting is a fraction while the figure is a percentage: 0.05 would become 5. The check
    // also runs for a hidden view because it drives notices 8 and 9 besides the mark.
    const double threshold = double(TVCVarnoData::instance()->getDropEncodingFramePercentThreshold()) * 100.0;
    applyThreshold(ui->encodingFramedropState, active, percent, threshold, 8, skippedDelta, percent);
}

void TVCBasicStats::updateRendering()
{
    const uint32_t total = obs_get_total_frames();
    const uint32_t lagged = obs_get_lagged_frames();
    // As in updateEncoding, both bases move together when either counter is behind, which also
    // takes up a pending reset.
    if (total < firstRendered || lagged < firstLagged) {
        firstRendered = total;
        firstLagged = lagged;
    }
    const uint32_t renderedDelta = total - firstRendered;
    uint32_t laggedDelta = lagged - firstLagged;
    // Frames lagging during these updates are treated as start-up noise: the ignored amount keeps
    // pace with the count, so the figure stays at zero until the countdown ends.
    if (renderCountdown > 0) {
        --renderCountdown;
        renderIgnore = laggedDelta;
        if (renderCountdown == 0)
            tvc_info(false, kModule, __FILE__, __LINE__, 2, "[Stats] Ignore %d render skipped frames, total rendered %d.",
                     int(renderIgnore), int(renderedDelta));
    }
    if (renderIgnore > 0 && laggedDelta >= renderIgnore)
        laggedDelta -= renderIgnore;

    const double percent = renderedDelta ? double(laggedDelta) / double(renderedDelta) * 100.0 : 0.0;
    if (isVisible())
        ui->renderingFramedrop->setText(dropText(laggedDelta, renderedDelta, percent));
    const double threshold = double(TVCVarnoData::instance()->getDropRenderingFramePercentThreshold()) * 100.0;
    // The active argument is fixed at true because rendering goes on whether or not an output is
    // running, so this mark is judged even when the others are disabled.
    applyThreshold(ui->renderingFramedropState, true, percent, threshold, 6, laggedDelta, percent);
}

void TVCBasicStats::updateFramerate()
{
    obs_video_info ovi = {};
    const double target = videoInfo(ovi) && ovi.fps_den ? double(ovi.fps_num) / double(ovi.fps_den) : 0.0;
    const double current = obs_get_active_fps();
    ui->realtimeFramerate->setText(
        QStringLiteral("%1 / %2 fps").arg(QString::number(current, 'f', 2), QString::number(target, 'f', 2)));
    // With a target of 30000 / 1001, or 29.97 fps, a current rate of 29.5 gives a ratio of 0.984
    // and a warning. The error state begins below 0.95, here about 28.5 fps.
    const double ratio = target > 0.0 ? current / target : 0.0;
    setState(ui->realtimeFramerateState, ratio < 0.95 ? kError : ratio < 0.99 ? kWarning : kNormal, false);
}

// Reports the busiest engine of the process, and next to it the load of the same kind of engine
// summed over all adapters. If the figures are not available, the label and the status bar keep
// their last values.
void TVCBasicStats::UpdateGpu()
{
    PerformanceData data;
    // Without GPU figures of the process there is nothing to show: unknown is not zero load.
    if (!TVCPerfCounter::Instance()->GetPerformance(data) || !data.gpu.available || data.gpu.engines.empty())
        return;
    // The list is known not to be empty here, so index 0 is valid. The strict comparison lets the
    // first of several equal engines win.
    size_t top = 0;
    for (size_t i = 1; i < data.gpu.engines.size(); ++i)
        if (data.gpu.engines[i].percent > data.gpu.engines[top].percent)
            top = i;
    const GpuEngineUsage usage = data.gpu.engines[top];
    double total = 0.0;
    for (const GpuAdapterData &adapter : data.adapters)
        for (const GpuEngineUsage &engine : adapter.engines)
            if (engine.engine == usage.engine)
                total += engine.percent;
    if (isVisible())
        ui->gpuUsage->setText(QString::fromStdString(GpuEngineTypeName(usage.engine)) + QLatin1Char(' ')
                              + oneDecimal(usage.percent) + QStringLiteral("%"));
    // Several adapters can add up to more than a full load, so 70 and 50 percent are passed on as
    // 100.
    if (TVCBasicStatusBar *bar = frameStatusBar())
        bar->setGpuUsage(usage.percent, std::min(total, 100.0));
}

// Sets the mark and the pair of notices that starts at warningIndex. Both limits are exclusive, so
// a figure equal to a limit is still below it. Dropping from error to warning changes the mark but
// clears nothing: with limits of 166 and 500, a run of 600, 300, 600 gives one error notice, and
// only a figure of 166 or less, or an inactive output, arms the pair again.
void TVCBasicStats::applyThreshold(QLabel *mark, bool active, double figure, double errorAbove, int warningIndex,
                                   double count, double value, double warningAbove)
{
    if (!active) {
        setState(mark, kDisabled, true);
        NotifyState(warningIndex + 1, true);
        NotifyState(warningIndex, true);
    } else if (figure > errorAbove) {
        setState(mark, kError, true);
        NotifyState(warningIndex + 1, false, count, value);
    } else if (figure > warningAbove) {
        setState(mark, kWarning, true);
        NotifyState(warningIndex, false, count, value);
    } else {
        setState(mark, kNormal, true);
        NotifyState(warningIndex + 1, true);
        NotifyState(warningIndex, true);
    }
}

// Qt does not apply property selectors of a style sheet again when a property changes, so a style
// refresh has to follow. For a hidden label the caller can skip that step; the property itself is
// stored either way.
void TVCBasicStats::setState(QLabel *label, const char *state, bool onlyIfVisible)
{
    label->setProperty("state", QString::fromLatin1(state));
    if (!onlyIfVisible || label->isVisible())
        tvc_flush_style(label);
}

void TVCBasicStats::setActive(QWidget *widget, bool active)
{
    widget->setProperty("active", active);
    if (widget->isVisible())
        tvc_flush_style(widget);
}

// Turns the growth of an output's byte counter since the previous call into a bit rate, then fills
// the labels of that output. It runs for hidden views too, because the byte and time marks must
// move on and the stream's notices and status bar depend on it.
void TVCBasicStats::OutputFigures::Update(TVCBasicStats *stats, obs_output_t *output, bool rec)
{
    if (TVCBasicStatusBar *bar = frameStatusBar())
        bar->AdjustLabelWidths();
    if (!output) {
        Clear(stats, rec);
        return;
    }
    Form *ui = stats->ui;
    const bool visible = stats->isVisible();
    const bool active = obs_output_active(output);
    uint64_t bytes = obs_output_get_total_bytes(output);
    const uint64_t currentTime = os_gettime_ns();
    // A count lower than the previous one means that the output started over. This update then
    // reports a rate of 0 and stores 0 as the mark, and the next one measures from there.
    if (bytes < lastBytesSent)
        bytes = 0;
    if (bytes == 0)
        lastBytesSent = 0;
    const double seconds = double(currentTime - lastBytesSentTime) / 1e9;
    // Bytes become kilobits per second: 1,500,000 bytes in 2 seconds are 12,000,000 bits, so 6000
    // kb/s. A gap under 10 ms is too short to divide by and gives 0.
    kbps = seconds < 0.01 ? 0.0 : double(bytes - lastBytesSent) * 8.0 / seconds / 1000.0;

    if (rec) {
        if (visible) {
            stats->setActive(ui->recordingBitrateLabel, active);
            ui->recordingBitrate->setText(QStringLiteral("%1 kb/s").arg(QString::number(kbps, 'f', 0)));
            stats->setActive(ui->recordingBitrate, active);
            stats->setActive(ui->recordedMegabytesLabel, active);
            ui->recordedMegabytes->setText(
                QStringLiteral("%1 MB").arg(oneDecimal(double(bytes) / double(1 << 20))));
            stats->setActive(ui->recordedMegabytes, active);
        }
        // The recording branch leaves early, so it has to store its own marks for the next call.
        // It has no notices and sends no bit rate to the status bar.
        lastBytesSent = bytes;
        lastBytesSentTime = currentTime;
        return;
    }

    stats->setActive(ui->streamBitrateLabel, active);
    const int32_t dynamic = obs_output_get_dbr_bitrate(output);
    int32_t desired = 0;
    // This output type reports the rate it was set up with. For other types it is read from the
    // settings of the video encoder, and stays 0 when there is no encoder or no settings.
    if (std::strcmp(obs_output_get_id(output), "rtmp_output") == 0) {
        desired = obs_output_get_orig_bitrate(output);
    } else if (obs_encoder_t *encoder = obs_output_get_video_encoder(output)) {
        OBSDataAutoRelease settings = obs_encoder_get_settings(encoder);
        desired = settings ? int32_t(obs_data_get_int(settings, "bitrate")) : 0;
    }
    if (TVCBasicStatusBar *bar = frameStatusBar())
        bar->setBitrate(kbps);
    if (visible) {
        ui->realtimeBitrate->setText(QString::number(kbps, 'f', 0) + QStringLiteral(" / "));
        ui->dynamicBitrate->setText(QString::number(dynamic) + QStringLiteral(" / "));
        ui->desiredBitrate->setText(QString::number(desired));
        for (QLabel *label : {ui->streamBitrate, ui->realtimeBitrate, ui->dynamicBitrate, ui->desiredBitrate})
            stats->setActive(label, active);
    }
    // The real rate is measured against the lower of the two targets, so a rate that was reduced
    // on purpose does not by itself read as an error. With dynamic 4000, desired 6000 and 3900
    // measured, the ratio is 0.975, but the mark is still a warning because dynamic is under
    // desired.
    const int32_t lowest = std::min(dynamic, desired);
    const double ratio = lowest ? kbps / double(lowest) : 0.0;

    // The bit rate: only the dynamic rate falling under the desired one raises the notice.
    bool ok = dynamic >= desired;
    if (!active)
        ok = true;
    if (visible) {
        const char *state = !active ? kDisabled : ratio < 0.8 ? kError : ratio < 0.95 ? kWarning : ok ? kNormal : kWarning;
        stats->setState(ui->streamBitrateState, state, false);
    }
    NotifyState(0, ok);

    const int32_t total = obs_output_get_total_frames(output);
    const int32_t dropped = obs_output_get_frames_dropped(output);
    // An output whose counters fell below their bases is counting from zero again, so zero is the
    // right base. With a base of 9000 and a reading of 300, all 300 frames count for the new run.
    if (total < firstTotal || dropped < firstDropped)
        firstTotal = firstDropped = 0;
    const int32_t droppedDelta = dropped - firstDropped;
    const int32_t totalDelta = total - firstTotal;
    const double percent = totalDelta ? double(droppedDelta) / double(totalDelta) * 100.0 : 0.0;
    stats->setActive(ui->networkFramedropLabel, active);
    if (TVCBasicStatusBar *bar = frameStatusBar())
        bar->setDroppedFrames(double(droppedDelta), percent);
    if (visible) {
        ui->networkFramedrop->setText(dropText(droppedDelta, totalDelta, percent));
        stats->setActive(ui->networkFramedrop, active);
    }
    const double networkThreshold = double(TVCVarnoData::instance()->getDropNetworkFramePercentThreshold()) * 100.0;
    // Index 4 selects the network pair. The count and the percentage are handed over a second time
    // because they are filled into the notice text.
    stats->applyThreshold(ui->networkFramedropState, active, percent, networkThreshold, 4, droppedDelta, percent);

    stats->setActive(ui->bufferedDurationLabel, active);
    int64_t videoUsec = 0, audioUsec = 0;
    obs_output_get_buffered_duration_usec(output, &videoUsec, &audioUsec);
    const int64_t bufferedMs = videoUsec / 1000;
    if (visible) {
        ui->bufferedDuration->setText(QStringLiteral("%1 ms").arg(bufferedMs));
        stats->setActive(ui->bufferedDuration, active);
    }
    obs_video_info ovi = {};
    // The warning limit is the time five frames take at the current rate. Without a usable rate it
    // falls back to 200 ms, which is five frames at 25 fps.
    double fiveFrames = videoInfo(ovi) && ovi.fps_num ? 5.0 * ovi.fps_den * 1000.0 / ovi.fps_num : 0.0;
    if (fiveFrames <= 0.0)
        fiveFrames = 200.0;
    const int64_t limit = TVCVarnoData::instance()->getBufferedDurationMs();
    // Five frames cut to whole milliseconds: 166 ms is normal at 30 fps, 167 ms a warning.
    stats->applyThreshold(ui->bufferedDurationState, active, double(bufferedMs), double(limit),
                          2, double(bufferedMs), 0.0, double(int64_t(fiveFrames)));

    // Stored only now, since the rate above needed the previous marks.
    lastBytesSent = bytes;
    lastBytesSentTime = currentTime;
}

void TVCBasicStats::OutputFigures::Clear(TVCBasicStats *stats, bool rec)
{
    Form *ui = stats->ui;
    const bool visible = stats->isVisible();
    if (rec) {
        if (visible)
            for (QLabel *label : {ui->recordingBitrateLabel, ui->recordingBitrate, ui->recordedMegabytesLabel,
                                  ui->recordedMegabytes})
                stats->setActive(label, false);
    } else {
        if (visible) {
            for (QLabel *label : {ui->streamBitrateLabel, ui->streamBitrate, ui->realtimeBitrate, ui->dynamicBitrate,
                                  ui->desiredBitrate})
                stats->setActive(label, false);
            stats->setState(ui->streamBitrateState, kDisabled, false);
        }
        // Clearing is not tied to visibility. A notice left raised by a stream that has gone would
        // keep the same condition from being reported for the next one.
        NotifyState(0, true);
        if (visible) {
            stats->setActive(ui->networkFramedropLabel, false);
            stats->setActive(ui->networkFramedrop, false);
            stats->setState(ui->networkFramedropState, kDisabled, false);
        }
        NotifyState(5, true);
        NotifyState(4, true);
        if (visible) {
            stats->setActive(ui->bufferedDurationLabel, false);
            stats->setActive(ui->bufferedDuration, false);
            stats->setState(ui->bufferedDurationState, kDisabled, false);
        }
        NotifyState(3, true);
        NotifyState(2, true);
    }
    if (visible) {
        ui->realtimeBitrate->setText(QStringLiteral("0 / "));
        ui->dynamicBitrate->setText(QStringLiteral("0 / "));
        ui->desiredBitrate->setText(QStringLiteral("0"));
    }
    if (TVCBasicStatusBar *bar = frameStatusBar())
        bar->setBitrate(0.0);
}

// Reports a state once when it begins and logs once when it ends. The shared table makes this hold
// for the whole process: when one view has raised a notice, another does not repeat it.
void TVCBasicStats::NotifyState(int index, bool clear, double count, double value)
{
    if (index < 0 || index > 9)
        return;
    StatsNotice &notice = statsNotices[index];
    QString message;
    // The texts differ in what they take: from index 4 on a count and a percentage, for 2 and 3
    // only the count, for 0 and 1 nothing. The 15 digits keep large counts whole, so 1234567 does
    // not turn into 1.23457e+06.
    if (index >= 4)
        message = TVCApplication::LocaleText(notice.key).arg(QString::number(count, 'g', 15), oneDecimal(value));
    else if (index >= 2)
        message = TVCApplication::LocaleText(notice.key).arg(QString::number(count, 'g', 15));

    if (clear) {
        if (notice.raised)
            tvc_info(false, kModule, __FILE__, __LINE__, 1, "[Stats] %s state recoverd.", notice.key);
        notice.raised = false;
        return;
    }
    if (notice.raised)
        return;
    if (message.isEmpty())
        message = TVCApplication::LocaleText(notice.key);
    notice.raised = true;
    const QByteArray text = message.toUtf8();
    // Odd entries are errors and reach the user as a toast, while warnings are only logged.
    // Marking the warning as raised too keeps quiet when the figure sinks from error back to
    // warning. An odd index is at least 1, so index - 1 stays inside the table.
    if (index % 2) {
        tvc_logex(false, TVC_LOG_INFO, kModule, __FILE__, __LINE__, {{"dropFrameStats", notice.category}}, 2,
                  "[Stats] Toast : %s <%s>.", text.constData(), notice.key);
        tvc_toast_message(tvc_toast_info_type(1), message, 5000);
        statsNotices[index - 1].raised = true;
    } else {
        tvc_info(false, kModule, __FILE__, __LINE__, 2, "[Stats] Notify : %s <%s>.", text.constData(), notice.key);
    }
}

// An index outside the table reads as not raised.
bool TVCBasicStats::noticeRaised(int index)
{
    return index >= 0 && index <= 9 && statsNotices[index].raised;
}

// Only observes the owner: the event goes on to the base class, whose answer is returned, so the
// owner still handles its own show and hide.
bool TVCBasicStats::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner) {
        if (event->type() == QEvent::Show)
            emit showSignal();
        else if (event->type() == QEvent::Hide)
            emit hideSignal();
    }
    return QWidget::eventFilter(watched, event);
}

void TVCBasicStats::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // With the mouse grabbed, the release arrives here even if the pointer has left the widget by
    // then, so the grab can be ended.
    if (event->button() == Qt::LeftButton)
        grabMouse();
}

void TVCBasicStats::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // The grab ends before the owner is hidden, and also when the release falls outside it, so
    // that other widgets get the mouse back. For a top-level owner geometry() is in screen
    // coordinates and can be compared with globalPos(); a release inside it closes the view by
    // hiding the owner.
    releaseMouse();
    if (m_owner && m_owner->geometry().contains(event->globalPos()))
        m_owner->hide();
}
