#pragma once
// Runs weighted steps one after the other with one child process at a time, and fills the
// progress by their weights.

#include "SetupTask.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QSharedPointer>

class SetupRunner : public QObject {
    Q_OBJECT
public:
    explicit SetupRunner(QObject *parent = nullptr);
    ~SetupRunner() override;

    QSharedPointer<SetupTask> addTask(std::function<void()> run, std::function<void(const QVariant &)> lineHandler,
                                      int weight);
    QSharedPointer<SetupTask> getTask(int index) const;
    QSharedPointer<SetupTask> currentTask() const { return getTask(m_currentStep); }
    int taskCount() const { return m_tasks.size(); }
    void clearTasks();

    int progressValue() const { return m_progress; }
    int progressMaximum() const { return m_totalTicks; }
    int currentStep() const { return m_currentStep; }
    int exitCode() const { return m_exitCode; }
    void setExitCode(int code) { m_exitCode = code; }
    bool isRunning() const { return !m_tasks.isEmpty() && m_exitCode == 3; }

    // Starts the child process of the current step; its end moves the run on.
    void startChild(const QString &program, const QStringList &arguments);
    QProcess *childProcess() const { return m_process; }

public slots:
    QSharedPointer<SetupTask> nextStep();
    void addTick(int tick = 10);
    void updateMaxProgress();
    void finishSetUp(int code = 0);
    void addLog(const QString &log);
    // Logs the names in a folder.
    void getDirInfo(const QString &dir);

signals:
    void progressChanged(int value, int maximum);
    void setupFinished(int code);

private slots:
    void readProc();
    void handleError(QProcess::ProcessError error);
    void onProcFinished();

private:
    void passLine(const QByteArray &bytes);
    void endChild();

    QList<QSharedPointer<SetupTask>> m_tasks;
    QProcess *m_process = nullptr;
    QByteArray m_pending;
    int m_currentStep = -1;
    int m_totalTicks = 0;
    int m_progress = 0;
    int m_exitCode = 3;
    // The child's end is handled once per start, whether an error, its end or both report it.
    bool m_childEnded = true;
};
