/*
 * Pairs a type label with a running clock and exposes their state to the style sheet through
 * dynamic properties. Starting stores the current second and runs a timer; each tick rebuilds the
 * text from the clock instead of counting ticks, so late ticks add no drift. After a property
 * changes, the label has to go through refresh to take on its new look.
 */
#include "TVCTimerDisplay.h"

#include <QDateTime>
#include <QVariant>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimerEvent>

namespace {

// Qt does not re-evaluate property selectors when a dynamic property changes; removing and
// reapplying the style makes it do so.
void refresh(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

TVCTimerDisplay::TVCTimerDisplay(int type, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    m_typeLabel = new QLabel(this);
    m_typeLabel->setObjectName(QStringLiteral("previewTitleLabel"));
    m_timeLabel = new QLabel(QStringLiteral("00:00:00"), this);
    m_timeLabel->setObjectName(QStringLiteral("previewLiveRecTime"));
    layout->addWidget(m_typeLabel);
    layout->addWidget(m_timeLabel);
    // Both calls write to the labels, so they come after the labels are made; they also give the
    // style properties their first values.
    setType(type);
    startOrStop(false);
}

void TVCTimerDisplay::setType(int type)
{
    switch (type) {
    case Live:
        m_typeLabel->setText(QStringLiteral("LIVE"));
        m_typeLabel->setProperty("timerType", QStringLiteral("TimerLive"));
        break;
    case Record:
        m_typeLabel->setText(QStringLiteral("REC"));
        m_typeLabel->setProperty("timerType", QStringLiteral("TimerRecord"));
        break;
    case Rehearsal:
        m_typeLabel->setText(QStringLiteral("Rehearsal"));
        m_typeLabel->setProperty("timerType", QStringLiteral("TimerRehearsal"));
        break;
    default:
        m_typeLabel->setText(QString());
        m_typeLabel->setProperty("timerType", QString());
        break;
    }
    refresh(m_typeLabel);
}

// Stopping resets the text and the start stamp too, so the elapsed time has to be read before the
// call.
void TVCTimerDisplay::startOrStop(bool on)
{
    m_typeLabel->setProperty("status", on ? QStringLiteral("true") : QStringLiteral("false"));
    refresh(m_typeLabel);
    m_active = on;
    m_timeLabel->setProperty("activate", QStringLiteral("false"));
    m_timeLabel->setText(QStringLiteral("00:00:00"));
    m_startTimeStamp = QDateTime::currentDateTimeUtc().toTime_t();
    if (on) {
        // A start while already running keeps the one timer and only begins counting again from
        // zero.
        if (!m_timerId)
            m_timerId = startTimer(500, Qt::CoarseTimer);
        m_timeLabel->setProperty("activate", QStringLiteral("true"));
    } else if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    refresh(m_timeLabel);
}

void TVCTimerDisplay::setStateProperty(int kind, bool on)
{
    const char *names[] = {"live", "record", "studio_mode"};
    if (kind >= LiveState && kind <= StudioModeState) {
        // Kinds count from 1 and the array from 0: kind 2 sets names[1], "record". The other two
        // properties keep their values.
        m_typeLabel->setProperty(names[kind - 1], onOff(on));
    } else {
        for (const char *name : names)
            m_typeLabel->setProperty(name, onOff(false));
    }
    refresh(m_typeLabel);
}

QString TVCTimerDisplay::timeText() const
{
    return m_timeLabel->text();
}

QString TVCTimerDisplay::elapsedText(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    // The width of 2 pads small values: 7325 seconds give "02:02:05", and 360000 give "100:00:00".
    const QString hourText = hours < 100 ? QStringLiteral("%1").arg(hours, 2, 10, QLatin1Char('0')) : QString::number(hours);
    return QStringLiteral("%1:%2:%3")
        .arg(hourText)
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void TVCTimerDisplay::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    const qint64 now = QDateTime::currentDateTimeUtc().toTime_t();
    // If the system clock is set back behind the start, the difference is negative and the display
    // stays at zero.
    m_timeLabel->setText(elapsedText(qMax<qint64>(0, now - qint64(m_startTimeStamp))));
}
