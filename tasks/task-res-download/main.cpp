// TalvoResDownload: downloads the resources its parent names in the task attribute "resCheck",
// reporting the percentage done.

#include "TaskProgram.h"

#include "TVCResourceManager.h"

#include <QTimer>

namespace {

constexpr char kModule[] = "RESDownload";

// Whole percent done, cut toward zero; the counts stay 64-bit, and a count at or past the total
// is 100, so the download always ends.
int downloadPercent(qint64 current, qint64 total)
{
    if (current >= total)
        return 100;
    return static_cast<int>(double(current) / double(total) * 100.0);
}

std::unique_ptr<QObject> startDownload(const tvc::task::subproc::Task &task)
{
    TASK_INFO(kModule, "startDownloadResources ");
    const QHash<QString, QVariant> needLists = task.attrs().value(QStringLiteral("resCheck")).toHash();
    TVCResourceManager *manager = TVCResourceManager::instance();
    manager->startDownloadResources(needLists);
    const qint64 total = manager->getTotalDownloadNum();

    auto timer = std::make_unique<QTimer>();
    QTimer *tick = timer.get();
    auto last = std::make_shared<int>(0);
    QObject::connect(tick, &QTimer::timeout, tick, [task, manager, tick, total, last] {
        const qint64 current = manager->getCurrentDownloadNum();
        const int percent = downloadPercent(current, total);
        if (percent != *last) {
            *last = percent;
            task.progress(percent, QStringLiteral("resDownload"));
            TASK_INFO(kModule, " currentDownloadNum = % lld, totalDownloadNum = % lld", static_cast<long long>(current),
                      static_cast<long long>(total));
        }
        if (percent == 100) {
            tick->stop();
            task.progress(100, QStringLiteral("resDownload"));
            task.exit(0, {}, QString());
        }
    });

    if (total <= 0) {
        TASK_INFO(kModule, "res download finished");
        task.progress(100, QStringLiteral("resDownload"));
        task.exit(0, {}, QString());
    } else {
        tick->start(10);
    }
    return timer;
}

} // namespace

int main(int argc, char *argv[])
{
    return tvc::task::runTaskProgram(argc, argv, {kModule, "resDownload-log"}, startDownload);
}
