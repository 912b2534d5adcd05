#pragma once
// Turns the signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) into a Qt signal on the
// thread that made the object, so that the program can end in order; once one has come, the next
// one ends the process at once with that signal's default action.

#include "tvcplatform_global.h"

#include <QObject>

#include <csignal>
#include <vector>

class QSocketNotifier;

namespace tvc::platform {

class TVCPLATFORM_API TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object at a time per process (a second one is not valid).
    explicit TerminationSignals(QObject *parent = nullptr);
    // Gives the signals back the handling they had before.
    ~TerminationSignals() override;

    // False when the handlers could not be installed; the signals then keep what they had.
    bool isValid() const;
    // How many of the signals have come so far.
    static int receivedCount();

    static const std::vector<int> &handledSignals();

signals:
    // Emitted once, for the first of the signals.
    void terminationRequested(int signalNumber);

private:
    void readPending();

    QSocketNotifier *m_notifier = nullptr;
    std::vector<struct sigaction> m_previous;
    bool m_valid = false;
};

} // namespace tvc::platform
