/*
 * Steps the "status" property of one target widget through 1 to 8, driven by a QObject timer that
 * runs from a start call to the next stop call.
 */
#include "TVCLoadingEvent.h"

#include "dpi-modal-views.h"

#include <QTimerEvent>

TVCLoadingEvent *TVCLoadingEvent::instance()
{
    static TVCLoadingEvent event;
    return &event;
}

void TVCLoadingEvent::startLoadingTimer(QWidget *target, int intervalMs)
{
    m_target = target;
    if (m_timerId != 0)
        return;
    m_timerId = startTimer(intervalMs, Qt::CoarseTimer);
    emit startLoading();
}

void TVCLoadingEvent::stopLoadingTimer()
{
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    emit stopLoading();
}

void TVCLoadingEvent::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timerId)
        handleTVCLoadingEvent();
}

void TVCLoadingEvent::handleTVCLoadingEvent()
{
    if (!m_target)
        return;
    // The wrap comes before the increment, so 8 stays for a full interval and the next tick gives
    // 1; 0 is never written to the property.
    if (m_counter >= 8)
        m_counter = 0;
    ++m_counter;
    m_target->setProperty("status", m_counter);
    tvc::flushStyle(m_target);
}
