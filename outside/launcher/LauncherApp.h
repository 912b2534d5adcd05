#pragma once
// The stand-in launcher: starts the studio with the launcher's session arguments (with
// --check-resources, after the resource check and download tasks; with --from-type=update and a
// package address, that package's installer instead, or the studio when the package fails its
// checks), keeps the link with it, brings the studio to the front when it is started again, and
// ends with the studio. It has no window.

#include "Mainproc.h"
#include "NamedEvent.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QProcess;
class QSocketNotifier;
class QThread;

class LauncherApp : public QObject {
    Q_OBJECT
public:
    explicit LauncherApp(const QStringList &arguments, QObject *parent = nullptr);
    ~LauncherApp() override;

    // Starts everything; an exit code when the launcher must end at once.
    int start();

private:
    void onLinkEvent(tvc::ipc::mainproc::Mainproc link, tvc::ipc::Event event, const QHash<QString, QVariant> &params);
    void onCommand();
    void raiseStudio(const char *how);
    void finish(int code);
    int startNormally();
    bool startStudio();
    void runResourceTasks(const std::function<void()> &then);
    void stopEventThread();
    // The crash description the studio's launch wizard shows at its next start.
    void writeDumpInfo(int signal, qint64 studioPid);
    // The earlier version an update kept: gone once the new studio has run cleanly once (shown its
    // window and ended normally, or kept running a good while after it); back when it crashed,
    // ended with an error, or showed nothing within a bound. Both are journalled steps.
    void dropPrevious();
    void restorePrevious(int studioCode, const QString &reason);
    // The new version failed after its earlier one was dropped (in that run or at a later start):
    // nothing to go back to, so the note tells the studio to offer the update again, once per
    // failing version until it runs cleanly or an update comes.
    void noteFailureWithoutPrevious(QProcess::ExitStatus status, int code);
    static QString installedVersion();
    // The installed version is the one an update brought and whose earlier version was dropped.
    static bool isUpdatedVersion();
    // updateRestored.ini: the versions, the new studio's exit code and why it failed, for the
    // studio's alert.
    static QString restoredNotePath();

    QStringList m_arguments;
    QString m_studioProgram;
    std::unique_ptr<tvc::platform::NamedEvent> m_event;
    tvc::ipc::mainproc::Mainproc m_link;
    QProcess *m_studio = nullptr; // deleted only once the studio has ended: one that outlives us must not be killed
    QThread *m_eventThread = nullptr;
    std::atomic<bool> m_stopping {false};
    std::atomic<bool> m_finishing {false};
    QSocketNotifier *m_stdin = nullptr;
    QByteArray m_commandBuffer;
    QString m_session;
    bool m_checkResources = false;
    qint64 m_studioPid = 0;
    QString m_installFolder;
    bool m_watchPrevious = false;
    // This run dropped the earlier version after a clean run of the new one.
    bool m_previousDropped = false;
    bool m_shown = false;
    bool m_boundKilled = false;
    int m_showBoundMs = 0;
};
