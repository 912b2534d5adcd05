#include "SetupRunner.h"

#include "CommonFunctions.h"

#include "ProcessControl.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

namespace {

// The steps' child ends with the installer: a killed installer leaves no 7z running on.
class StepProcess : public QProcess {
public:
    explicit StepProcess(QObject *parent) : QProcess(parent), m_parentPid(QCoreApplication::applicationPid()) {}

protected:
    void setupChildProcess() override { tvc::platform::endWithParent(m_parentPid); }

private:
    qint64 m_parentPid;
};

} // namespace

SetupRunner::SetupRunner(QObject *parent) : QObject(parent), m_process(new StepProcess(this))
{
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process, &QProcess::readyRead, this, &SetupRunner::readProc, Qt::QueuedConnection);
    connect(m_process, &QProcess::errorOccurred, this, &SetupRunner::handleError, Qt::QueuedConnection);
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &SetupRunner::onProcFinished,
            Qt::QueuedConnection);
}

SetupRunner::~SetupRunner()
{
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

QSharedPointer<SetupTask> SetupRunner::addTask(std::function<void()> run,
                                               std::function<void(const QVariant &)> lineHandler, int weight)
{
    auto task = QSharedPointer<SetupTask>::create();
    task->index = m_tasks.size();
    task->run = std::move(run);
    task->lineHandler = std::move(lineHandler);
    task->weight = weight;
    m_tasks.append(task);
    return task;
}

QSharedPointer<SetupTask> SetupRunner::getTask(int index) const
{
    return index >= 0 && index < m_tasks.size() ? m_tasks.at(index) : QSharedPointer<SetupTask>();
}

void SetupRunner::clearTasks()
{
    m_tasks.clear();
    m_currentStep = -1;
    m_progress = 0;
    m_totalTicks = 0;
}

QSharedPointer<SetupTask> SetupRunner::nextStep()
{
    if (m_exitCode != 3)
        return {}; // the run has ended already
    if (const auto current = getTask(m_currentStep); current && !current->done)
        addTick(current->weight);
    ++m_currentStep;
    addLog(QStringLiteral("step to %1").arg(m_currentStep));
    const auto next = getTask(m_currentStep);
    if (!next) {
        addTick(1000);
        finishSetUp(0);
        return {};
    }
    if (next->run)
        next->run();
    return next;
}

void SetupRunner::addTick(int tick)
{
    addLog(QStringLiteral(" try add tick %1").arg(tick));
    if (tick <= 0)
        return;
    m_progress = qMin(m_progress + tick, m_totalTicks);
    emit progressChanged(m_progress, m_totalTicks);
    addLog(QStringLiteral(" tick %1").arg(m_progress));
}

void SetupRunner::updateMaxProgress()
{
    int total = 0;
    for (const auto &task : qAsConst(m_tasks))
        total += task->weight;
    m_totalTicks = total;
    emit progressChanged(m_progress, m_totalTicks);
    addLog(QStringLiteral(" max progress %1").arg(total));
}

void SetupRunner::finishSetUp(int code)
{
    if (m_exitCode != 3)
        return;
    m_exitCode = code;
    addLog(QStringLiteral("finish setup %1").arg(code));
    emit setupFinished(code);
}

void SetupRunner::addLog(const QString &log)
{
    CommonFunctions::writeLog(QStringLiteral("INFO"),
                              QDateTime::currentDateTime().toString(Qt::TextDate) + QStringLiteral(" : ") + log);
}

void SetupRunner::getDirInfo(const QString &dir)
{
    addLog(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted)
               .join(QStringLiteral("       ")));
}

void SetupRunner::startChild(const QString &program, const QStringList &arguments)
{
    m_pending.clear();
    m_childEnded = false;
    addLog(QStringLiteral(" cmd %1 %2").arg(program, arguments.join(QLatin1Char(' '))));
    m_process->start(program, arguments, QIODevice::ReadWrite);
}

void SetupRunner::passLine(const QByteArray &bytes)
{
    const QString line = QString::fromLocal8Bit(bytes).trimmed();
    if (line.isEmpty())
        return;
    const auto task = currentTask();
    if (task && task->lineHandler)
        task->lineHandler(QVariant(line));
}

void SetupRunner::readProc()
{
    m_pending += m_process->readAll();
    // 7z redraws its percentage with backspaces and carriage returns: each is a line end too.
    int start = 0;
    for (int i = 0; i < m_pending.size(); ++i) {
        const char c = m_pending.at(i);
        if (c == '\n' || c == '\r' || c == '\b') {
            passLine(m_pending.mid(start, i - start));
            start = i + 1;
        }
    }
    m_pending.remove(0, start);
}

void SetupRunner::handleError(QProcess::ProcessError error)
{
    if (error == QProcess::UnknownError || m_childEnded)
        return;
    addLog(QStringLiteral(" error %1").arg(m_process->errorString()));
    // A crash is followed by the end report; a program that never started has none.
    if (error == QProcess::Crashed && m_process->state() != QProcess::NotRunning)
        return;
    if (error == QProcess::FailedToStart || m_process->state() == QProcess::NotRunning) {
        m_process->kill();
        endChild();
    }
}

void SetupRunner::onProcFinished()
{
    if (m_childEnded)
        return;
    // Whatever remains without a line end is a last line.
    m_pending += m_process->readAll();
    if (!m_pending.isEmpty()) {
        m_pending += '\n';
        readProc();
    }
    endChild();
}

void SetupRunner::endChild()
{
    m_childEnded = true;
    const QString program = m_process->program();
    if (m_process->exitStatus() == QProcess::CrashExit || m_process->error() != QProcess::UnknownError
        || m_process->exitCode() == 1)
        CommonFunctions::writeLog(QStringLiteral("WARN"),
                                  QStringLiteral("process %1, error :%2 ").arg(program, m_process->errorString()));
    const auto task = currentTask();
    if (task && task->lineHandler)
        task->lineHandler(QVariant(QStringLiteral("finish")));
    if (!task)
        return;
    switch (task->state) {
    case 1:
        task->state = 2;
        break;
    default:
        nextStep();
        break;
    }
}
