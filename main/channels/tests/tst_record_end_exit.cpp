// The recording's end page after its stop, and at the application's end: shown once the
// recording has stopped while the loop runs; still pending when the application ends, it goes
// with the coordinator and leaves no object behind.

#include "ChannelTestHelpers.h"
#include "TVCPlatformApi.h"
#include "TestEnvironment.h"
#include "live-objects.h"

#include <QApplication>
#include <QMutex>
#include <QSignalSpy>
#include <QtCore/private/qhooks_p.h>

#include <cstdio>
#include <vector>

using namespace channel_test;
using namespace ChannelData;

namespace {

int failures = 0;

void check(bool ok, const char *what)
{
    std::fprintf(ok ? stdout : stderr, "%s: %s\n", ok ? "PASS" : "FAIL", what);
    if (!ok)
        failures++;
}

// The objects made while a watch runs, on any thread; chained before the hooks already set.
QMutex madeLock;
bool watching = false;
std::vector<tvc::ObjectGuard> made;
QHooks::AddQObjectCallback earlierAdd = nullptr;

void objectAdded(QObject *object)
{
    if (earlierAdd)
        earlierAdd(object);
    QMutexLocker locker(&madeLock);
    if (watching)
        made.emplace_back(object);
}

void watch(bool on)
{
    QMutexLocker locker(&madeLock);
    watching = on;
}

// Waits for the store's thread without running this thread's events.
void waitForStore()
{
    QMetaObject::invokeMethod(store(), []() {}, Qt::BlockingQueuedConnection);
}

} // namespace

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    earlierAdd = reinterpret_cast<QHooks::AddQObjectCallback>(qtHookData[QHooks::AddQObject]);
    qtHookData[QHooks::AddQObject] = reinterpret_cast<quintptr>(&objectAdded);
    {
        QApplication app(argc, argv);
        TVCPlatformApi *coordinator = TVCPlatformApi::instance();
        waitForStore();

        QSignalSpy shown(coordinator, &TVCPlatformApi::liveEndPageShowComplected);
        store()->setRecordState(RecordStopping);
        store()->setRecordState(RecordStopped);
        tvc::test::waitFor([&shown]() { return !shown.isEmpty(); }, tvc::test::kNoTimeLimit);
        check(shown.value(0).value(0).toBool(), "the end page follows a stop");

        // Stopped again with the loop not running: the page is pending as the application ends.
        watch(true);
        store()->setRecordState(RecordStopping);
        store()->setRecordState(RecordStopped);
        waitForStore();
        watch(false);
        check(shown.count() == 1, "the page waits its time");
        TVCChannelDataAPI::shutdown();
    }
    int left = 0;
    for (const tvc::ObjectGuard &guard : made) {
        if (guard.isValid()) {
            std::fprintf(stderr, "left: %s\n", guard.object()->metaObject()->className());
            left++;
        }
    }
    check(left == 0, "nothing made for a pending end page outlives the application");
    qtHookData[QHooks::AddQObject] = reinterpret_cast<quintptr>(earlierAdd);
    return failures == 0 ? 0 : 1;
}
