// TalvoResCheck: asks the resource library which resources need downloading and hands that list
// to its parent as its final report, reporting the library's check counter meanwhile.

#include "TaskProgram.h"

#include "TVCResourceManager.h"

#include <QTimer>

#include <climits>

namespace {

constexpr char kModule[] = "RESCheck";

std::unique_ptr<QObject> startCheck(const tvc::task::subproc::Task &task)
{
    auto timer = std::make_unique<QTimer>();
    QTimer *tick = timer.get();
    TASK_INFO(kModule, "start check res");
    TVCResourceManager *manager = TVCResourceManager::instance();
    manager->startCheckResource();

    QObject::connect(
        manager, &TVCResourceManager::resCheckFinished, tick,
        [task, tick, manager] {
            TASK_INFO(kModule, "check res finised");
            tick->stop();
            task.progress(100, QStringLiteral("resCheck"));
            task.exit(0, manager->getALLNeedDownloadResInfo(), QString());
        },
        Qt::DirectConnection);

    auto last = std::make_shared<qint64>(0);
    QObject::connect(tick, &QTimer::timeout, tick, [task, manager, last] {
        // Compared in 64 bits; the report's int holds any count a check reaches.
        const qint64 current = manager->getCurrentDownloadNum();
        if (current == *last)
            return;
        *last = current;
        task.progress(static_cast<int>(qBound<qint64>(INT_MIN, current, INT_MAX)), QStringLiteral("resCheck"));
        TASK_INFO(kModule, " currentCheck = % lld", static_cast<long long>(current));
    });
    tick->start(20);
    return timer;
}

} // namespace

int main(int argc, char *argv[])
{
    return tvc::task::runTaskProgram(argc, argv, {kModule, "resCheck-log"}, startCheck);
}
