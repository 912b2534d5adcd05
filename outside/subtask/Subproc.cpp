#include "Subproc.h"

#include "SubtaskValues.h"
#include "subtask-protocol.h"

#include "ipcbus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace tvc::task::subproc {

class TaskPrivate {
public:
    tvc::ipc::subproc::Subproc link;
    QObject receiver;
    QHash<QString, QVariant> attrs;
    bool attrsReceived = false;
};

Params::Params() = default;

Task::Task() = default;
Task::Task(const Task &other) = default;
Task::Task(Task &&other) noexcept = default;
Task &Task::operator=(const Task &other) = default;
Task &Task::operator=(Task &&other) noexcept = default;
Task::~Task() = default;
Task::Task(std::shared_ptr<TaskPrivate> impl) : d(std::move(impl)) {}

bool Task::isBound() const
{
    return d && d->link.status() == 2;
}

QHash<QString, QVariant> Task::attrs() const
{
    return d ? d->attrs : QHash<QString, QVariant>();
}

bool Task::progress(int value, const QString &text) const
{
    return isBound()
           && d->link.send(MessageProgress, {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}});
}

void Task::exit(int code, const QHash<QString, QVariant> &result, const QString &message) const
{
    if (isBound())
        d->link.send(MessageExit, {{QStringLiteral("code"), code},
                                   {QStringLiteral("result"), toWire(result)},
                                   {QStringLiteral("message"), message}});
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        std::fflush(nullptr);
        std::exit(code);
    }
    // Queued, so that an exit before the event loop starts ends it as soon as it runs.
    QTimer::singleShot(0, app, [code] { QCoreApplication::exit(code); });
}

Task init(const Params &params)
{
    auto impl = std::make_shared<TaskPrivate>();
    QString path = params.serverPath;
    if (path.isEmpty())
        path = qEnvironmentVariable(kTaskEnvironmentVariable);
    if (path.isEmpty())
        return Task(impl);

    QEventLoop wait;
    TaskPrivate *raw = impl.get();
    tvc::ipc::subproc::Params linkParams;
    linkParams.serverPath = path;
    linkParams.connectTimeoutMs = params.connectTimeoutMs;
    linkParams.listen(&impl->receiver, [raw, &wait](tvc::ipc::subproc::Subproc, tvc::ipc::Event event,
                                                    const QHash<QString, QVariant> &map) {
        if (raw->attrsReceived)
            return;
        if (event == tvc::ipc::EventMessage && map.value(QStringLiteral("type")).toInt() == MessageAttributes) {
            raw->attrs = fromWire(map.value(QStringLiteral("msg")).toJsonObject().value(QStringLiteral("attrs")).toObject());
            raw->attrsReceived = true;
            wait.quit();
        } else if (event == tvc::ipc::EventDisconnected) {
            wait.quit();
        }
    });
    QDeadlineTimer deadline(params.connectTimeoutMs);
    impl->link = tvc::ipc::subproc::init(linkParams);
    if (impl->link.status() == 2 && !impl->attrsReceived) {
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &wait, &QEventLoop::quit);
        timeout.start(int(qMax<qint64>(0, deadline.remainingTime())));
        wait.exec();
    }
    // Later events find the flag set and do nothing, so the stack's loop is never touched again.
    raw->attrsReceived = true;
    return Task(impl);
}

} // namespace tvc::task::subproc
