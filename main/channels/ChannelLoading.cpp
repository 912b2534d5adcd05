#include "ChannelLoading.h"

#include "TVCDpiHelper.h"
#include "pixmap-helpers.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

TVCAddingFrame::TVCAddingFrame(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TVCAddingFrame"));
    resize(364, 73);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    m_pixLabel = new QLabel(this);
    m_pixLabel->setObjectName(QStringLiteral("PixLabel"));
    m_pixLabel->setScaledContents(true);
    m_pixLabel->setAlignment(Qt::AlignCenter);
    m_textLabel = new QLabel(this);
    m_textLabel->setObjectName(QStringLiteral("TextLabel"));
    m_textLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addStretch(1);
    layout->addWidget(m_pixLabel, 2);
    layout->addWidget(m_textLabel, 4);
    layout->addStretch(1);
    // Placeholders of the form; the frames and the caller's text replace them.
    m_pixLabel->setText(tr("pix"));
    m_textLabel->setText(tr("Text"));

    connect(&m_timer, &QTimer::timeout, this, &TVCAddingFrame::nextFrame);
    connect(qApp, &QCoreApplication::aboutToQuit, &m_timer, &QTimer::stop);
}

TVCAddingFrame::~TVCAddingFrame()
{
    m_timer.stop();
}

void TVCAddingFrame::setSourceImagePath(const QString &pattern)
{
    m_pattern = pattern;
    nextFrame();
}

void TVCAddingFrame::setText(const QString &text)
{
    m_textLabel->setText(text);
    m_textLabel->setVisible(!text.isEmpty());
}

void TVCAddingFrame::start(int intervalMs)
{
    m_timer.start(intervalMs);
}

void TVCAddingFrame::stop()
{
    m_timer.stop();
}

void TVCAddingFrame::nextFrame()
{
    ++m_frame;
    if (m_frame >= 9)
        m_frame = 1;
    const int side = TVCDpiHelper::calculate(TVCDpiHelper::getDpi(this), 24);
    // A missing frame file gives a null pixmap: the label stays empty and the timer goes on.
    m_pixLabel->setPixmap(tvc_shared_paint_svg(m_pattern.arg(m_frame), QSize(side, side)));
}

