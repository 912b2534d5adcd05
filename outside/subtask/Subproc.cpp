#include "Subproc.h"

#include "SubtaskValues.h"
#include "subtask-protocol.h"

#include "ipcbus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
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
    bool lost = false;
    bool exited = false; // the final report is out; a closing link then changes nothing
};

namespace {

// A task whose parent has gone has no one to report to: it ends.
void endForLostParent()
{
    std::fprintf(stderr, "task: the parent's link closed, ending\n");
    if (QCoreApplication *app = QCoreApplication::instance())
        QTimer::singleShot(0, app, [] { QCoreApplication::exit(kTaskParentLostExitCode); });
    else
        std::_Exit(kTaskParentLostExitCode);
}

} // namespace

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
    if (!isBound()) {
        qInfo("task progress %d \"%s\" (no parent)", value, qUtf8Printable(text));
        return false;
    }
    return d->link.send(MessageProgress, {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}});
}

void Task::exit(int code, const QHash<QString, QVariant> &result, const QString &message) const
{
    const QJsonObject report{{QStringLiteral("code"), code},
                             {QStringLiteral("result"), toWire(result)},
                             {QStringLiteral("message"), message}};
    if (d)
        d->exited = true;
    if (isBound())
        d->link.send(MessageExit, report);
    else
        qInfo("task final report %s (no parent)", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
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
        if (raw->attrsReceived) {
            if (event == tvc::ipc::EventDisconnected && !raw->lost) {
                raw->lost = true;
                if (!raw->exited)
                    endForLostParent();
            }
            return;
        }
        if (event == tvc::ipc::EventMessage && map.value(QStringLiteral("type")).toInt() == MessageAttributes) {
            raw->attrs = fromWire(map.value(QStringLiteral("msg")).toJsonObject().value(QStringLiteral("attrs")).toObject());
            raw->attrsReceived = true;
            wait.quit();
        } else if (event == tvc::ipc::EventDisconnected) {
            raw->lost = true;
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
    // Later events find the flag set and never touch the stack's loop again.
    raw->attrsReceived = true;
    if (raw->lost)
        endForLostParent();
    return Task(impl);
}

} // namespace tvc::task::subproc
