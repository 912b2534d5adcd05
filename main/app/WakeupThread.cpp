#include "WakeupThread.h"

#include "NamedEvent.h"
#include "TVCBasic.h"

#include <QMetaObject>

using tvc::platform::NamedEvent;

WakeupThread::WakeupThread(NamedEvent *event, std::function<QObject *()> target)
    : m_event(event), m_target(std::move(target))
{
    if (!m_target)
        m_target = [] { return static_cast<QObject *>(TVCBasic::Get()); };
}

WakeupThread::~WakeupThread()
{
    // A thread that was never stopped must not outlive its object.
    if (isRunning())
        stop();
}

void WakeupThread::run()
{
    while (!isInterruptionRequested()) {
        if (!m_event || m_event->wait() != NamedEvent::WaitResult::Signalled) {
            // A failing wait must not spin the processor until stop() comes.
            if (!isInterruptionRequested())
                msleep(50);
            continue;
        }
        if (isInterruptionRequested())
            continue;
        m_event->reset();
        // The target is looked up on the main thread, where the main window lives and goes; a
        // call queued to this object is dropped when the object is gone.
        QMetaObject::invokeMethod(this, [this]() {
            if (QObject *target = m_target())
                QMetaObject::invokeMethod(target, "singletonWakeup", Qt::AutoConnection);
        }, Qt::QueuedConnection);
    }
}

void WakeupThread::stop()
{
    requestInterruption();
    if (m_event)
        m_event->set();
    wait();
    if (m_event)
        m_event->close();
}
