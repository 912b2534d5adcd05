#pragma once
// The thread that turns a second start's signal on the single-instance event into a raise of
// the main window.

#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>

namespace tvc::platform {
class NamedEvent;
}

class WakeupThread : public QThread {
    Q_OBJECT
public:
    // The event is not owned; stop() closes it. target gives the object whose slot
    // singletonWakeup() is invoked, by default the main window (TVCBasic::Get()); it is called
    // on the thread of this object (the main thread).
    explicit WakeupThread(tvc::platform::NamedEvent *event, std::function<QObject *()> target = {});
    ~WakeupThread() override;

public slots:
    // Connected directly to aboutToQuit: ends the thread and closes the event.
    void stop();

protected:
    void run() override;

private:
    tvc::platform::NamedEvent *m_event;
    std::function<QObject *()> m_target;
};
