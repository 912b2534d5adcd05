// The alert history's refresh tick with 10 and with 1,000 messages. The history keeps every
// message of the session, so the tick (and the layout and painting it causes) grows with it.
// "minutePassed" makes every tick one whose ages moved on by a minute, so the time texts change.

#include "RatioReporter.h"
#include "TestEnvironment.h"

#include "TVCApp.h"
#include "TVCLivingMsgView.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>

namespace {

void tick(TVCLivingMsgView &view)
{
    QMetaObject::invokeMethod(&view, "refreshTick", Qt::DirectConnection);
    // What the tick leaves to the event loop: layout and painting of the changed labels.
    QApplication::processEvents();
}

void BM_RefreshTick(benchmark::State &state)
{
    const int count = int(state.range(0));
    const bool minutePassed = state.range(1) != 0;
    TVCLivingMsgView view;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < count; ++i)
        view.AddMsgItem(QStringLiteral("Message %1: the recording was saved to the recordings folder.").arg(i),
                        now - qint64(i) * 60000, 1 + i % 3);
    view.show();
    tick(view);

    const QList<QWidget *> &items = view.msgItems();
    for (auto _ : state) {
        if (minutePassed) {
            for (QWidget *item : items) {
                auto *msg = static_cast<TVCLivingMsgItem *>(item);
                msg->setTime(msg->getTime() - 60000);
            }
        }
        tick(view);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_RefreshTick)
    ->ArgNames({"items", "minutePassed"})
    ->Args({10, 0})
    ->Args({1000, 0})
    ->Args({10, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tvc::test::TestEnvironment environment;
    QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));
    int appArgc = 1;
    TVCApp app(appArgc, argv, nullptr);
    return RunWithRatios(argc, argv,
                         {{"BM_RefreshTick/items:1000/minutePassed:0", "BM_RefreshTick/items:10/minutePassed:0"},
                          {"BM_RefreshTick/items:1000/minutePassed:1", "BM_RefreshTick/items:10/minutePassed:1"}});
}
