#include "TaskProcess.h"

#include "SubtaskValues.h"
#include "subtask-protocol.h"

#include "ipcbus.h"

#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <atomic>

namespace tvc::task::mainproc {

class TaskLink {
public:
    tvc::ipc::mainproc::Mainproc link;
};

TaskProcess::TaskProcess(QObject *parent) : QObject(parent), m_link(std::make_shared<TaskLink>()) {}

TaskProcess::~TaskProcess()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool TaskProcess::start(const QString &program, const QStringList &arguments, const QHash<QString, QVariant> &attrs)
{
    if (m_process) {
        m_error = QStringLiteral("a task was started already");
        return false;
    }
    m_attrs = attrs;
    tvc::ipc::mainproc::Params params;
    static std::atomic<int> links{0};
    params.name = QStringLiteral("subtask%1").arg(++links);
    params.listen(this, [this](tvc::ipc::mainproc::Mainproc link, tvc::ipc::Event event,
                               const QHash<QString, QVariant> &map) {
        switch (event) {
        case tvc::ipc::EventConnected:
            m_linkOpen = true;
            m_everConnected = true;
            link.send(MessageAttributes, {{QStringLiteral("attrs"), toWire(m_attrs)}});
            break;
        case tvc::ipc::EventMessage:
            onMessage(map.value(QStringLiteral("type")).toInt(), map.value(QStringLiteral("msg")).toJsonObject());
            break;
        case tvc::ipc::EventDisconnected:
            m_linkOpen = false;
            finishWhenDrained();
            break;
        default:
            break;
        }
    });
    m_link->link = tvc::ipc::mainproc::init(params);
    if (!m_link->link.isListening()) {
        m_error = QStringLiteral("the task link cannot listen");
        return false;
    }

    m_process = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kTaskEnvironmentVariable), m_link->link.serverPath());
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this](int code, QProcess::ExitStatus status) {
                m_exitCode = status == QProcess::NormalExit ? code : -1;
                m_processEnded = true;
                finishWhenDrained();
            });
    m_process->start(program, arguments);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("%1 cannot be started: %2").arg(program, m_process->errorString());
        return false;
    }
    return true;
}

bool TaskProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 TaskProcess::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void TaskProcess::kill()
{
    if (isRunning())
        m_process->kill();
}

void TaskProcess::onMessage(int type, const QJsonObject &msg)
{
    if (type == MessageProgress) {
        emit progress(msg.value(QStringLiteral("value")).toInt(), msg.value(QStringLiteral("text")).toString());
    } else if (type == MessageExit && !m_reported) {
        m_reported = true;
        emit reported(msg.value(QStringLiteral("code")).toInt(), fromWire(msg.value(QStringLiteral("result")).toObject()),
                      msg.value(QStringLiteral("message")).toString());
    }
}

// The process's end and the link's end arrive in either order; the link's last messages are
// read before its end, so finished waits for both.
void TaskProcess::finishWhenDrained()
{
    if (m_finished || !m_processEnded || m_linkOpen)
        return;
    if (!m_everConnected && !m_graceStarted) {
        // A connection the program made just before it ended may still wait to be accepted.
        m_graceStarted = true;
        QTimer::singleShot(1000, this, [this] {
            m_everConnected = true;
            finishWhenDrained();
        });
        return;
    }
    if (!m_everConnected)
        return;
    m_finished = true;
    emit finished(m_exitCode, m_reported);
}

} // namespace tvc::task::mainproc
