/*
 * Plays numbered SVG frames on a timer: setSourceImagePath gives the path pattern, start sets the
 * pace, and each tick goes to nextFrame, which moves the count on and draws.
 */
#include "TVCAddingFrame.h"

#include "TVCDpiHelper.h"
#include "pixmap-helpers.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kFrames = 8;
const QSize kFrameSize(24, 24);

} // namespace

TVCAddingFrame::TVCAddingFrame(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TVCAddingFrame"));
    resize(364, 73);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addStretch(1);
    m_pixLabel = new QLabel(this);
    m_pixLabel->setObjectName(QStringLiteral("PixLabel"));
    m_pixLabel->setScaledContents(true);
    m_pixLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(m_pixLabel, 2);
    m_textLabel = new QLabel(this);
    m_textLabel->setObjectName(QStringLiteral("TextLabel"));
    m_textLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_textLabel, 4);
    row->addStretch(1);
    // The form's own texts stand only until the caller's; a language change keeps the caller's
    // text and the current frame.
    m_pixLabel->setText(QCoreApplication::translate("TVCAddingFrame", "pix"));
    m_textLabel->setText(QCoreApplication::translate("TVCAddingFrame", "Text"));
    connect(&m_timer, &QTimer::timeout, this, &TVCAddingFrame::nextFrame);
    connect(qApp, &QCoreApplication::aboutToQuit, &m_timer, &QTimer::stop);
}

TVCAddingFrame::~TVCAddingFrame()
{
    m_timer.stop();
}

// This moves the count on by one as well, so a new pattern does not begin again at frame 1.
void TVCAddingFrame::setSourceImagePath(const QString &pattern)
{
    m_pattern = pattern;
    nextFrame();
}

// An empty text hides the label and so takes it out of the row.
void TVCAddingFrame::setText(const QString &text)
{
    m_textLabel->setText(text);
    m_textLabel->setVisible(!text.isEmpty());
}

void TVCAddingFrame::start(int interval)
{
    m_timer.start(interval);
}

void TVCAddingFrame::stop()
{
    m_timer.stop();
}

void TVCAddingFrame::nextFrame()
{
    // Frames run from 1 to 8: the initial 0 becomes 1, and after 8 the test 9 > 8 leads back to 1.
    m_frame = m_frame + 1 > kFrames ? 1 : m_frame + 1;
    // Worked out for each frame, so a change of DPI shows from the next frame on.
    const QSize size = TVCDpiHelper::calculate(TVCDpiHelper::getDpi(this), kFrameSize);
    // A missing frame leaves the label empty; the timing goes on.
    m_pixLabel->setPixmap(tvc_shared_paint_svg(m_pattern.arg(m_frame), size));
}
