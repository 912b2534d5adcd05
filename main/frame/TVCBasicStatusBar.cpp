/*
 * Shows the encoding settings and the CPU, GPU, dropped-frame and bit-rate figures in a strip with
 * two clickable parts, and follows the stream output for it. Setters write the labels, while a
 * one-second timer that runs between startRefresh and stopRefresh polls the followed output and
 * dispatches its figures as frontend events. Outputs are held by weak reference, and their
 * reconnect signals are queued to the bar, where the retry and delay fields change.
 * StreamDelayStarting or StreamStarted begins this and StreamStopped undoes it. A click on the
 * figures toggles the statistics popup, which is placed again when the window moves or resizes.
 */
#include "TVCBasicStatusBar.h"

#include "BasicOutputHandler.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCMainView.h"
#include "TVCBasicStatusBarButtonFrame.h"
#include "TVCBasicStatusBarFrameDropState.h"
#include "TVCDialogView.h"
#include "TVCLabel.h"
#include "TVCFrontendApi.h"
#include "cpu-usage-snapshot.h"
#include "frontkit.h"
#include "log-setup.h"
#include "obs-ext-stats.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <util/platform.h>

#include <algorithm>
#include <cmath>

namespace {

const char kModule[] = "main/status-bar";
const char kOutputModule[] = "main/output";

// Extended frontend events of the status figures.
enum StatusEvent { CpuEvent = 11, DroppedFramesEvent = 12, BitrateEvent = 13 };

// The result often serves as a template for arg(), so a translation has to keep its placeholders:
// two for DroppedFrames (count, then percentage), one for Bitrate.
QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

int scaled(QWidget *widget, int value)
{
    return TVCDpiHelper::calculate(widget, value);
}

QLabel *statsLabel(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("statsText", true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLabel *encodingLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setProperty("encodingText", true);
    return label;
}

// Truncates to a whole percentage and keeps it within 1..100: 57.8 gives 57, 130 gives 100, and 0
// or 1.9 gives 1, so a stored figure is never zero.
int32_t clampGpu(double value)
{
    const int32_t stored = std::min(static_cast<int32_t>(value), 100);
    return stored < 2 ? 1 : stored;
}

// The initializer registers the type under its name with Qt's meta-type system; the value itself
// is not needed, and the mention in the constructor keeps it from counting as unused.
const int kTalvoStatusType = qRegisterMetaType<TalvoStatus>("TalvoStatus");

} // namespace

TVCBasicStatusBar::TVCBasicStatusBar(QWidget *parent) : QFrame(parent)
{
    Q_UNUSED(kTalvoStatusType)
    setObjectName(QStringLiteral("statusBar"));

    m_encodingFrame = new TVCBasicStatusBarButtonFrame(this);
    m_encodingFrame->setCursor(Qt::ArrowCursor);
    m_resolution = encodingLabel(m_encodingFrame);
    m_resolution->setMargin(0);
    m_resolution->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_separator = new QLabel(m_encodingFrame);
    m_separator->setObjectName(QStringLiteral("encodesPt"));
    m_fps = encodingLabel(m_encodingFrame);
    m_settingIcon = new QLabel(m_encodingFrame);
    m_settingIcon->setObjectName(QStringLiteral("encodingSettingIcon"));

    auto *encodingLayout = new QHBoxLayout(m_encodingFrame);
    encodingLayout->setContentsMargins(25, 0, 0, 0);
    encodingLayout->setSpacing(5);
    auto *encodingRow = new QHBoxLayout;
    encodingRow->setContentsMargins(0, 0, 0, 5);
    encodingRow->setSpacing(5);
    encodingRow->addWidget(m_resolution, 0, Qt::AlignVCenter);
    encodingRow->addWidget(m_separator, 0, Qt::AlignVCenter);
    encodingRow->addWidget(m_fps, 0, Qt::AlignVCenter);
    encodingLayout->addLayout(encodingRow);
    encodingLayout->addWidget(m_settingIcon);

    m_statsFrame = new TVCBasicStatusBarButtonFrame(this);
    m_statsFrame->setCursor(Qt::ArrowCursor);
    m_frameDropState = new TVCBasicStatusBarFrameDropState(m_statsFrame);
    m_frameDropState->setObjectName(QStringLiteral("frameDropState"));
    // A dot until a theme sizes it; the label widths count it even while it is hidden.
    m_frameDropState->setFixedSize(scaled(this, 8), scaled(this, 8));
    m_frameDropState->hide();
    // The starting texts have the shape the setters write later, so the width calculation at the
    // end of the constructor already has realistic text to measure.
    m_cpu = statsLabel(m_statsFrame, QStringLiteral("CPU 0% (Total 0%)"));
    m_gpu = statsLabel(m_statsFrame, QStringLiteral("GPU 0% (Total 0%)"));
    m_dropped = statsLabel(m_statsFrame, T("DroppedFrames").arg(0).arg(QStringLiteral("0.0")));
    m_bitrate = new TVCLabel(m_statsFrame, true, true);
    m_bitrate->setProperty("statsText", true);
    m_bitrate->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_bitrate->SetText(T("Bitrate").arg(0));
    m_statsDropIcon = new QLabel(m_statsFrame);
    m_statsDropIcon->setObjectName(QStringLiteral("statsDropIcon"));
    m_reconnectState = new QLabel(T("Basic.StatusBar.Reconnecting"), m_statsFrame);
    m_reconnectState->setObjectName(QStringLiteral("reconnectState"));
    m_reconnectState->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_reconnectState->hide();

    auto *statsLayout = new QHBoxLayout(m_statsFrame);
    statsLayout->setContentsMargins(0, 0, 0, 0);
    statsLayout->setSpacing(10);
    statsLayout->addWidget(m_frameDropState);
    statsLayout->addWidget(m_reconnectState);
    auto *statsRow = new QHBoxLayout;
    statsRow->setContentsMargins(0, 0, 0, 0);
    statsRow->setSpacing(0);
    statsRow->addWidget(m_cpu);
    statsRow->addSpacing(20);
    statsRow->addWidget(m_gpu);
    statsRow->addSpacing(20);
    statsRow->addWidget(m_dropped);
    statsRow->addSpacing(20);
    statsRow->addWidget(m_bitrate);
    statsRow->addSpacing(9);
    statsRow->addWidget(m_statsDropIcon);
    statsLayout->addLayout(statsRow);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_encodingFrame, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addSpacing(25);
    layout->addWidget(m_statsFrame, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addSpacing(25);
    // The fixed label widths must not hold the frame wider: a narrow bar cuts the bit rate.
    setMinimumWidth(1);

    cpu_usage_sampler();
    // The bar filters its own events too: its resizes reach the first branch of eventFilter, which
    // fits the labels again.
    installEventFilter(this);
    // The main window's start-up shows the frame before the application installs this filter
    // on it: watching the frame from here lets its first show start the reports.
    if (QWidget *frame = window(); frame != this)
        frame->installEventFilter(this);

    connect(m_encodingFrame, &TVCBasicStatusBarButtonFrame::clicked, this, []() {
        TVC_UI_STEP(kModule, "Status Bar's Encoding Setting Button", "Click");
        // The slot is found by its name at run time, so renaming it or changing its two QString
        // parameters breaks this click without a compile error.
        if (TVCMainWindow *main = TVCMainWindow::Get())
            QMetaObject::invokeMethod(main, "onPopupSettingView", Q_ARG(QString, QStringLiteral("Output")),
                                      Q_ARG(QString, QString()));
    });
    connect(m_statsFrame, &TVCBasicStatusBarButtonFrame::clicked, this, &TVCBasicStatusBar::popupStats);

    // Besides setting the arrow to closed, this fetches the popup pointer for the first time. The
    // width calculation comes after it because it reads widgets that must all exist by then.
    setOpenState(false);
    AdjustLabelWidths();

    TVCDpiHelper dpiHelper;
    // The notices may outlive the bar, so they hold a QPointer and do nothing once it is gone. The
    // queued call computes the popup's place when control is back in the event loop, not inside
    // the change notice.
    const auto reposition = [bar = QPointer<TVCBasicStatusBar>(this)]() {
        if (bar)
            QMetaObject::invokeMethod(bar, [bar]() {
                if (bar)
                    bar->repositionStatsPopup();
            }, Qt::QueuedConnection);
    };
    dpiHelper.notifyDpiChanged(this, std::function<void()>(reposition));
    dpiHelper.notifyScreenAvailableGeometryChanged(this, [reposition](const QRect &) { reposition(); });
}

TVCBasicStatusBar::~TVCBasicStatusBar()
{
    // The output's signal handler holds a raw pointer to this bar, so the connections have to go
    // before the object does.
    unfollowStreamOutput();
    stopReportSampling();
    if (m_uploadTimer)
        m_uploadTimer->deleteLater();
}

// ---- figures and looks

void TVCBasicStatusBar::setResolution(unsigned int width, unsigned int height)
{
    m_resolution->setText(QStringLiteral("%1x%2").arg(width).arg(height));
}

void TVCBasicStatusBar::setFps(const QString &text)
{
    m_fps->setText(text);
}

void TVCBasicStatusBar::setOutputActive(bool activeOutput)
{
    // Changing a dynamic property does not restyle a widget by itself. The flush is recursive
    // because the labels inside the frame may be styled by the frame's property as well.
    m_encodingFrame->setEnabled(activeOutput);
    m_encodingFrame->setProperty("active", activeOutput);
    tvc_flush_style_recursive(m_encodingFrame);
}

void TVCBasicStatusBar::setOutputTips(const QString &text)
{
    m_encodingFrame->setToolTip(text);
    // With this attribute the tip also appears while the window is inactive; it is dropped again
    // when there is no text to show.
    m_encodingFrame->setAttribute(Qt::WA_AlwaysShowToolTips, !text.isEmpty());
}

// The icon's "open" property is the only store of the open state, which openState reads back. Each
// call also refreshes m_statsPopup, the pointer repositionStatsPopup depends on; without a main
// window the old pointer stays.
void TVCBasicStatusBar::setOpenState(bool open)
{
    m_statsDropIcon->setProperty("open", open);
    tvc_flush_style(m_statsDropIcon);
    if (TVCMainWindow *main = TVCMainWindow::Get())
        m_statsPopup = main->statsWindow();
}

bool TVCBasicStatusBar::openState() const
{
    return m_statsDropIcon->property("open").toBool();
}

// Updates the label and also sends the same two figures on as a frontend event, so a call has an
// effect outside the bar.
void TVCBasicStatusBar::setCpuUsage(double process, double total)
{
    m_cpu->setText(QStringLiteral("CPU %1% (Total %2%)").arg(process, 0, 'f', 1).arg(total, 0, 'f', 1));
    TalvoStatus status;
    status.cpuUsage = process;
    status.cpuTotalUsage = total;
    sendStatusEvent(CpuEvent, status);
}

void TVCBasicStatusBar::setGpuUsage(double process, double total)
{
    // The stored whole numbers and the label differ on purpose of use: a load of 0.4 is kept as 1
    // but shown as 0.4%.
    gpuUsageTalvo = clampGpu(process);
    gpuUsageAll = clampGpu(total);
    m_gpu->setText(QStringLiteral("GPU %1% (Total %2%)").arg(process, 0, 'f', 1).arg(total, 0, 'f', 1));
}

void TVCBasicStatusBar::setDroppedFrames(double count, double percentage)
{
    // The count is a double printed in its shortest form, so 12.0 reads as 12, while the
    // percentage keeps one decimal.
    m_dropped->setText(T("DroppedFrames")
                           .arg(QString::number(count, 'g', QLocale::FloatingPointShortest))
                           .arg(percentage, 0, 'f', 1));
}

void TVCBasicStatusBar::setBitrate(double kbps)
{
    m_bitrate->SetText(T("Bitrate").arg(kbps, 0, 'f', 0));
}

// Fixes the CPU, GPU and dropped-frame labels to their full text width and gives the bit rate what
// is left. The setters change text only, so after a longer text the old widths stay until this
// runs again: on a resize, on a change of the reconnect label, or by a direct call.
void TVCBasicStatusBar::AdjustLabelWidths()
{
    if (!m_frameDropState || !m_cpu || !m_gpu || !m_dropped || !m_bitrate || !m_statsDropIcon || !m_encodingFrame)
        return;
    QFont font = this->font();
    font.setPixelSize(scaled(this, 12));
    const QFontMetrics metrics(font);
    // The labels show in the font they are measured in.
    for (QLabel *label : {static_cast<QLabel *>(m_cpu), m_gpu, m_dropped, static_cast<QLabel *>(m_bitrate)}) {
        label->setFont(font);
    }
    const int cpuWidth = metrics.horizontalAdvance(m_cpu->text());
    const int gpuWidth = metrics.horizontalAdvance(m_gpu->text());
    const int droppedWidth = metrics.horizontalAdvance(m_dropped->text());
    m_cpu->setFixedWidth(cpuWidth);
    m_gpu->setFixedWidth(gpuWidth);
    m_dropped->setFixedWidth(droppedWidth);
    // isVisibleTo asks whether the label would show if the bar did, so the result is right even
    // while the bar itself is hidden. The extra 10 is the spacing that follows the label in the
    // stats layout.
    const int reconnectWidth = m_reconnectState && m_reconnectState->isVisibleTo(this)
                                   ? metrics.horizontalAdvance(m_reconnectState->text()) + scaled(this, 10)
                                   : 0;
    // The constants repeat the spacings set in the constructor: 50 is 25 + 25 around the stats
    // frame, 69 is 20 + 20 + 20 + 9 between the figures. A change to those spacings has to be made
    // here as well.
    const int available = width()
        - (m_encodingFrame->width() + scaled(this, 50) + scaled(this, 69) + m_frameDropState->width() + cpuWidth
           + gpuWidth + droppedWidth + m_statsDropIcon->width() + reconnectWidth);
    const int full = metrics.horizontalAdvance(m_bitrate->Text());
    // With a text 90 wide, 120 left over gives 90, 60 gives 60 and a cut text, and -15 gives 0,
    // since a width cannot be negative.
    m_bitrate->setFixedWidth(available < full ? std::max(0, available) : full);
}

// Maps congestion to a colour from green through yellow to red. A rise counts at once, while a
// fall is averaged with the previous reading: 0 after 1.0 gives 0.5, which is yellow (255, 255,
// 0), and a further 0 gives green.
QColor TVCBasicStatusBar::CongestionColor(float congestion, float last)
{
    const float average = std::min(1.0f, std::max(congestion, (congestion + last) * 0.5f));
    if (average < 0.0001f)
        return QColor(0, 255, 0, 255);
    if (std::fabs(average - 1.0f) < 0.0001f)
        return QColor(255, 0, 0, 255);
    return QColor(static_cast<int>(std::min(1.0f, 2.0f * average) * 255.0f),
                  static_cast<int>(std::min(1.0f, 2.0f * (1.0f - average)) * 255.0f), 0, 255);
}

void TVCBasicStatusBar::updateStateColor(float congestion)
{
    // The colour needs the previous reading, so it is computed before lastCongestion is
    // overwritten. The raw reading is stored, not the average, so a fall is softened for one
    // refresh only.
    m_frameDropState->setStateColor(CongestionColor(congestion, lastCongestion));
    lastCongestion = congestion;
}

// ---- the statistics popup

void TVCBasicStatusBar::popupStats()
{
    TVC_UI_STEP(kModule, "Status Bar's State Stats Button", "Click");
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!main)
        return;
    // Asks the main window for the opposite of the current state, with the popup's anchor 5 to the
    // right of and 5 above the bar's top left corner. The open state is not changed here but
    // through setOpenState.
    main->popupStats(!openState(), mapToGlobal(QPoint(5, -5)));
}

void TVCBasicStatusBar::repositionStatsPopup()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    // The call below passes true, which asks for an open popup, so a hidden one must be ruled out
    // first or a mere window move would open it.
    if (!main || !m_statsPopup || !m_statsPopup->isVisible())
        return;
    main->popupStats(true, mapToGlobal(QPoint(5, -5)));
}

bool TVCBasicStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == this) {
        if (type == QEvent::Resize)
            AdjustLabelWidths();
    } else if (watched == window() && watched != this) {
        // Each show of the window calls StartUploadTimer again, not just the first. The event is
        // then handed to the base class, so nothing is swallowed here.
        if (type == QEvent::Move || type == QEvent::Resize)
            repositionStatsPopup();
        else if (type == QEvent::Show)
            StartUploadTimer();
    }
    return QFrame::eventFilter(watched, event);
}

// ---- following the stream

OBSOutput TVCBasicStatusBar::streamOutput() const
{
    // Gives an empty reference when nothing is followed or the output is gone, so callers test the
    // result. Holding it in a local keeps the output alive while they use it.
    return OBSGetStrongRef(m_streamOutput);
}

OBSOutput TVCBasicStatusBar::recordOutput() const
{
    return OBSGetStrongRef(m_recordOutput);
}

void TVCBasicStatusBar::followStreamOutput(obs_output_t *output)
{
    // Dropping the previous output first keeps the bar connected to one output at most. It also
    // lets StreamDelayStarting and StreamStarted both follow the same output in turn, and a null
    // output simply ends the following.
    unfollowStreamOutput();
    if (!output)
        return;
    m_streamOutput = OBSGetWeakRef(output);
    signal_handler_t *handler = obs_output_get_signal_handler(output);
    signal_handler_connect(handler, "reconnect", OBSOutputReconnect, this);
    signal_handler_connect(handler, "reconnect_success", OBSOutputReconnectSuccess, this);
}

void TVCBasicStatusBar::unfollowStreamOutput()
{
    // A gone output took its signal handler and our connections with it.
    if (OBSOutput output = streamOutput()) {
        signal_handler_t *handler = obs_output_get_signal_handler(output);
        signal_handler_disconnect(handler, "reconnect", OBSOutputReconnect, this);
        signal_handler_disconnect(handler, "reconnect_success", OBSOutputReconnectSuccess, this);
    }
    m_streamOutput = nullptr;
}

void TVCBasicStatusBar::StreamStarted(obs_output_t *output)
{
    followStreamOutput(output);
    retries = 0;
    lastBytesSent = 0;
    lastBytesTime = os_gettime_ns();
    // Each stream's first bit-rate report comes two ticks after its start, as the first one did.
    bitrateTick = 0;
    startRefresh();
}

void TVCBasicStatusBar::StreamDelayStarting(int seconds)
{
    TVCMainWindow *main = TVCMainWindow::Get();
    BasicOutputHandler *handler = main ? main->GetOutputHandler() : nullptr;
    if (!handler)
        return;
    // The delay phase comes before StreamStarted, so the output is taken from the handler here;
    // reconnect signals and refreshes then already work during the countdown.
    followStreamOutput(handler->streamOutput);
    delayStarting = delayTotal = seconds;
    logDelayState();
    startRefresh();
}

void TVCBasicStatusBar::StreamDelayStopping(int seconds)
{
    delayStopping = delayTotal = seconds;
    logDelayState();
}

void TVCBasicStatusBar::StreamStopped()
{
    // Unfollowing comes first: a reconnect still waiting in the event queue then finds no stream
    // output and does not bring the reconnect label back.
    unfollowStreamOutput();
    showReconnecting(false);
    resetReconnectState();
    stopRefresh();
    // The statistics window's next figure comes up to two seconds later, or not at all when it
    // follows no output any more: the ended stream's rate does not stay on the bar.
    setBitrate(0.0);
}

void TVCBasicStatusBar::setRecordOutput(obs_output_t *output)
{
    m_recordOutput = output ? OBSGetWeakRef(output) : OBSWeakOutput();
}

void TVCBasicStatusBar::clearRecordOutput()
{
    m_recordOutput = nullptr;
}

void TVCBasicStatusBar::startRefresh()
{
    // StreamStarted after StreamDelayStarting arrives here a second time; returning keeps the
    // running timer and the frame bases taken at the first call.
    if (active)
        return;
    m_refreshTimer = new QTimer(this);
    connect(m_refreshTimer, &QTimer::timeout, this, &TVCBasicStatusBar::UpdateStatusBar);
    m_frameDropState->show();
    video_t *video = obs_get_video_if_reset();
    // The video counters run on across streams, so their values at this moment become the bases.
    // UpdateStatusBar subtracts them, which is why lastSkippedFrames starts at zero.
    startSkippedFrames = video ? static_cast<int32_t>(video_output_get_skipped_frames(video)) : 0;
    startTotalFrames = video ? static_cast<int32_t>(video_output_get_total_frames(video)) : 0;
    lastSkippedFrames = 0;
    m_refreshTimer->start(1000);
    active = true;
}

void TVCBasicStatusBar::stopRefresh()
{
    if (!active)
        return;
    delete m_refreshTimer;
    m_frameDropState->hide();
    // Default-made statuses replace the last figures that listeners of the two events received
    // from the ended stream.
    sendStatusEvent(BitrateEvent, TalvoStatus());
    sendStatusEvent(DroppedFramesEvent, TalvoStatus());
    delayTotal = delayStarting = delayStopping = 0;
    reconnectTimeout = 0;
    showReconnecting(false);
    active = false;
    // Arming here, and not in startRefresh, gives each refresh run one overload notice at most.
    overloadWarningArmed = true;
}

void TVCBasicStatusBar::sendStatusEvent(int event, const TalvoStatus &status) const
{
    TVCMainWindow *main = TVCMainWindow::Get();
    // Without a main window or its frontend API the event is dropped silently.
    if (TVCFrontendApi *api = main ? main->api() : nullptr)
        api->dispatchFrontendEvent(event, {QVariant::fromValue(status)});
}

void TVCBasicStatusBar::UpdateStatusBar()
{
    OBSOutput output = streamOutput();
    if (output) {
        // A tick is one second. From 0 the count reaches 2 on the second refresh; from -1, where
        // resetReconnectState leaves it, on the third, so the first rate after a reconnect covers
        // a longer span.
        if (++bitrateTick >= 2) {
            uint64_t bytes = obs_output_get_total_bytes(output);
            const uint64_t now = os_gettime_ns();
            // A restarted output counts from zero again.
            if (bytes < lastBytesSent || bytes == 0)
                bytes = lastBytesSent = 0;
            // The elapsed time is measured rather than assumed, because timer ticks can come late.
            // For example, 1,500,000 new bytes in 2 s are 12,000,000 bits, reported as 6000
            // kbit/s.
            const double seconds = static_cast<double>(now - lastBytesTime) / 1000000000.0;
            TalvoStatus status;
            status.bitrate = seconds > 0.0 ? static_cast<double>(bytes - lastBytesSent) * 8.0 / seconds / 1000.0 : 0.0;
            sendStatusEvent(BitrateEvent, status);
            lastBytesSent = bytes;
            lastBytesTime = now;
            bitrateTick = 0;
        }
        const int total = obs_output_get_total_frames(output);
        // Before the first frame there is nothing to divide by, so neither a drop figure nor a
        // colour is produced.
        if (total != 0) {
            const int dropped = obs_output_get_frames_dropped(output);
            TalvoStatus status;
            status.droppedFrames = dropped;
            status.droppedPercentage = static_cast<double>(dropped) / static_cast<double>(total) * 100.0;
            sendStatusEvent(DroppedFramesEvent, status);
            // A lost connection reads as no congestion: the light keeps saying it reconnects.
            if (!reconnecting)
                updateStateColor(obs_output_get_congestion(output));
        }
    }

    video_t *video = obs_get_video_if_reset();
    if (!video)
        return;
    const int32_t skipped = static_cast<int32_t>(video_output_get_skipped_frames(video)) - startSkippedFrames;
    // Compares with the previous refresh, so only a burst of 11 or more newly skipped frames in
    // one interval goes further; a slow trickle does not.
    if (skipped - lastSkippedFrames > 10) {
        const int32_t frames = static_cast<int32_t>(video_output_get_total_frames(video)) - startTotalFrames;
        const double percentage = frames ? static_cast<double>(skipped) / static_cast<double>(frames) * 100.0 : 0.0;
        TVCMainWindow *main = TVCMainWindow::Get();
        // The percentage covers the whole run: 30 skipped of 6000 frames is 0.5 and passes. The
        // notice is meant for a hidden main window, and disarming it stops repeats until the
        // refresh ends.
        if (percentage >= 0.1 && main && !main->isVisible() && overloadWarningArmed) {
            notifyTray("HighResourceUsage", QSystemTrayIcon::Warning);
            overloadWarningArmed = false;
        }
    }
    lastSkippedFrames = skipped;
}

void TVCBasicStatusBar::notifyTray(const char *key, int icon) const
{
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!main)
        return;
    // Many Linux desktops have no tray: the notice then shows in the window, as a toast.
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages()) {
        // If the bar's window is not a TVCMainView there is no place for a toast, and the notice
        // goes to SysTrayNotify after all.
        if (auto *frame = qobject_cast<TVCMainView *>(window())) {
            frame->toastMessage(icon == QSystemTrayIcon::Warning ? TVC_TOAST_WARNING : TVC_TOAST_INFO, T(key));
            return;
        }
    }
    main->SysTrayNotify(T(key), static_cast<QSystemTrayIcon::MessageIcon>(icon), false);
}

void TVCBasicStatusBar::showReconnecting(bool on)
{
    // Repeated calls with the same value change nothing, so StreamStopped and stopRefresh can both
    // switch the display off.
    if (on == reconnecting)
        return;
    reconnecting = on;
    m_reconnectState->setVisible(on);
    m_frameDropState->setToolTip(on ? m_reconnectState->text() : QString());
    // Back to the congestion's colour from none; the next refresh brings the output's own.
    lastCongestion = 0.0f;
    m_frameDropState->setStateColor(on ? ReconnectingColor() : CongestionColor(0.0f, 0.0f));
    // The label's visibility counts in the width calculation, so this has to follow setVisible;
    // the bit rate gives up or regains the room.
    AdjustLabelWidths();
}

// ---- reconnecting

void TVCBasicStatusBar::OBSOutputReconnect(void *data, calldata_t *params)
{
    // Runs wherever the output raises its signal, possibly on a libobs thread, so it touches no
    // widget and no field of the bar. It logs, then queues the seconds to Reconnect, which is
    // looked up by name and must stay invokable.
    auto *output = static_cast<obs_output_t *>(calldata_ptr(params, "output"));
    const int seconds = static_cast<int>(calldata_int(params, "timeout_sec"));
    const char *id = output ? obs_output_get_id(output) : "";
    const char *name = output ? obs_output_get_name(output) : "";
    TVC_LOGEX(TVC_LOG_INFO, kOutputModule, tvc_log_fields_t({{"outputStats", "Reconnect"}}),
              "[Output] %s:'%s' reconnecting in %d seconds.", id, name, seconds);
    QMetaObject::invokeMethod(static_cast<TVCBasicStatusBar *>(data), "Reconnect", Qt::QueuedConnection,
                              Q_ARG(int, seconds));
}

void TVCBasicStatusBar::OBSOutputReconnectSuccess(void *data, calldata_t *params)
{
    // The same hand-over as for the reconnect signal: the empty strings keep the log format valid
    // if the signal carries no output.
    auto *output = static_cast<obs_output_t *>(calldata_ptr(params, "output"));
    const char *id = output ? obs_output_get_id(output) : "";
    const char *name = output ? obs_output_get_name(output) : "";
    TVC_LOGEX(TVC_LOG_INFO, kOutputModule, tvc_log_fields_t({{"outputStats", "Reconnect Success"}}),
              "[Output] %s:'%s' successfully reconnected.", id, name);
    QMetaObject::invokeMethod(static_cast<TVCBasicStatusBar *>(data), "ReconnectSuccess", Qt::QueuedConnection);
}

void TVCBasicStatusBar::Reconnect(int seconds)
{
    // Each further attempt raises retries, and a start, a stop or a success sets it back to zero,
    // so a row of failed attempts on a followed stream gives one notice.
    if (retries == 0)
        notifyTray("Basic.SystemTray.Message.Reconnecting", QSystemTrayIcon::Warning);
    // Only a followed stream's reconnect is shown: a late signal after its stop is not.
    if (streamOutput())
        showReconnecting(true);
    reconnectTimeout = seconds;
    if (OBSOutput output = streamOutput()) {
        delayTotal = static_cast<int32_t>(obs_output_get_active_delay(output));
        logDelayState();
        ++retries;
    }
}

void TVCBasicStatusBar::ReconnectSuccess()
{
    notifyTray("Basic.StatusBar.ReconnectSuccessful", QSystemTrayIcon::Information);
    showReconnecting(false);
    // The reset clears delayTotal, so the output's active delay has to be read after it.
    resetReconnectState();
    if (OBSOutput output = streamOutput()) {
        delayTotal = static_cast<int32_t>(obs_output_get_active_delay(output));
        logDelayState();
    }
}

void TVCBasicStatusBar::resetReconnectState()
{
    // Clearing the byte base and taking a new time together makes the next rate cover only the
    // span since this reset.
    bitrateTick = -1;
    retries = 0;
    reconnectTimeout = 0;
    lastBytesSent = 0;
    lastBytesTime = os_gettime_ns();
    delayTotal = 0;
    logDelayState();
}

void TVCBasicStatusBar::logDelayState() const
{
    // A total of zero means no delay is in effect, so streams without one log nothing. Otherwise
    // the starting and stopping seconds choose the text, and the plain delay is named when both
    // are zero, as after a reconnect without a countdown.
    if (delayTotal == 0)
        return;
    QString text;
    if (delayStarting && delayStopping)
        text = T("Basic.StatusBar.DelayStartingStoppingIn").arg(delayStarting).arg(delayStopping);
    else if (delayStarting)
        text = T("Basic.StatusBar.DelayStartingIn").arg(delayStarting);
    else if (delayStopping)
        text = T("Basic.StatusBar.DelayStoppingIn").arg(delayStopping);
    else
        text = T("Basic.StatusBar.Delay").arg(delayTotal);
    TVC_INFO(kModule, "%s", text.toUtf8().constData());
}
