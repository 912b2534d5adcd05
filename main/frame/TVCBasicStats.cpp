#include "TVCBasicStats.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <obs.h>

namespace {

// libobs's video output once libobs runs and video has been reset; null before.
video_t *activeVideo()
{
    obs_video_info ovi;
    return obs_initialized() && obs_get_video_info(&ovi) ? obs_get_video() : nullptr;
}

} // namespace

TVCBasicStats::TVCBasicStats(QWidget *dialog, QWidget *content, TVCDpiHelper dpiHelper)
    : QFrame(content), m_dialog(dialog)
{
    Q_UNUSED(dpiHelper)
    setObjectName(QStringLiteral("TVCBasicStats"));
    auto *layout = new QVBoxLayout(this);
    m_figures = new QLabel(this);
    m_figures->setObjectName(QStringLiteral("statsFigures"));
    layout->addWidget(m_figures);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TVCBasicStats::Update);
    if (m_dialog)
        m_dialog->installEventFilter(this);
    InitializeValues(true);
    Reset();
}

void TVCBasicStats::InitializeValues(bool firstRun)
{
    Q_UNUSED(firstRun)
    video_t *video = activeVideo();
    m_firstTotal = video ? video_output_get_total_frames(video) : 0;
    m_firstSkipped = video ? video_output_get_skipped_frames(video) : 0;
    m_firstRendered = video ? obs_get_total_frames() : 0;
    m_firstLagged = video ? obs_get_lagged_frames() : 0;
}

void TVCBasicStats::Reset()
{
    if (!m_timer.isActive())
        m_timer.start();
    m_resetTime = QDateTime::currentDateTime();
    InitializeValues(false);
    Update();
}

void TVCBasicStats::Update()
{
    video_t *video = activeVideo();
    const uint32_t total = (video ? video_output_get_total_frames(video) : 0) - m_firstTotal;
    const uint32_t skipped = (video ? video_output_get_skipped_frames(video) : 0) - m_firstSkipped;
    const uint32_t rendered = (video ? obs_get_total_frames() : 0) - m_firstRendered;
    const uint32_t lagged = (video ? obs_get_lagged_frames() : 0) - m_firstLagged;
    m_figures->setText(tr("Rendered %1, lagged %2; encoded %3, skipped %4")
                           .arg(rendered)
                           .arg(lagged)
                           .arg(total)
                           .arg(skipped));
}

bool TVCBasicStats::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dialog) {
        if (event->type() == QEvent::Show)
            emit showSignal();
        else if (event->type() == QEvent::Hide)
            emit hideSignal();
    }
    return QFrame::eventFilter(watched, event);
}
