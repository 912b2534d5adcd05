// Filling the live-info product list's 30 rows from the pool beside making 30 rows anew; and the
// main thread's longest stall while 30 thumbnails get their four variants on the load thread
// beside making them on the main thread. Each pair is reported as a ratio from one run.

#include "RatioReporter.h"
#include "TestEnvironment.h"
#include "TVCApp.h"
#include "TVCKeltoShoppingLIVEDataManager.h"
#include "TVCLiveInfoKeltoShoppingLIVEProductItemView.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kRows = 30;
using Row = TVCLiveInfoKeltoShoppingLIVEProductItemView;

// Product numbers start at 1 and differ in each record, as do names and prices, so no two rows are
// filled with the same data.
QList<TVCKeltoShoppingLIVEAPI::ProductInfo> products()
{
    QList<TVCKeltoShoppingLIVEAPI::ProductInfo> list;
    for (int i = 0; i < kRows; ++i) {
        TVCKeltoShoppingLIVEAPI::ProductInfo info;
        info.productNo = i + 1;
        info.productName = QStringLiteral("Product %1").arg(i);
        info.productStatus = QStringLiteral("SALE");
        info.price = 1000 + i;
        list.append(info);
    }
    return list;
}

void BM_FillFromPool(benchmark::State &state)
{
    QWidget list;
    auto *layout = new QVBoxLayout(&list);
    const auto records = products();
    auto &pool = TVCLiveInfoKeltoShoppingLIVEProductItemViewPool::instance();
    // Done before the timed loop, so the cost of stocking the pool stays out of the measurement.
    pool.preallocate(kRows, true);
    QList<Row *> rows;
    for (auto _ : state) {
        for (const auto &record : records) {
            Row *row = pool.take(&list, nullptr, record, false);
            layout->addWidget(row);
            rows.append(row);
        }
        // Forces the layout pass now. Otherwise it would wait for an event loop that does not run
        // here, and the rows' layout cost would be missing from the time.
        layout->activate();
        pool.recycleAll(rows, layout);
    }
}

void BM_FillAnew(benchmark::State &state)
{
    QWidget list;
    auto *layout = new QVBoxLayout(&list);
    const auto records = products();
    QList<Row *> rows;
    for (auto _ : state) {
        for (const auto &record : records) {
            auto *row = new Row(&list);
            row->setInfo(nullptr, record, false);
            layout->addWidget(row);
            rows.append(row);
        }
        layout->activate();
        // Deleting is timed as the counterpart of handing rows back to the pool. A deleted widget
        // leaves its parent and layout by itself, but the list still holds the old pointers and
        // has to be cleared before the next pass.
        qDeleteAll(rows);
        rows.clear();
    }
}

struct Counter : TVCKeltoShoppingLIVEImageProcessFinished {
    int answers = 0;
    void processFinished(bool, QThread *, const QString &, const QPixmap &, const QPixmap &, const QPixmap &,
                         const QPixmap &) override
    {
        // Failed and successful answers count alike, because the waiting loop below ends only when
        // every request has been answered.
        ++answers;
    }
};

// The longest time the main thread spent away from its event loop, as the benchmark's time.
void BM_ThumbsOnLoadThread(benchmark::State &state, const QString &path)
{
    TVCKeltoShoppingLIVEDataManager *manager = TVCKeltoShoppingLIVEDataManager::instance();
    for (auto _ : state) {
        manager->clearImageCache();
        // The counter lives for one pass only. The loop below does not leave before all 30 answers
        // are in, so these requests do not outlast the object they report to.
        Counter counter;
        for (int i = 0; i < kRows; ++i)
            manager->loadImage(&counter, QStringLiteral("http://img/%1").arg(i), path, QSize(120, 120), 1.0);
        // Timing starts after the requests have been handed over, so making them is not counted.
        // Each turn of the loop is measured on its own: turns of 1, 4 and 2 ms give a result of 4
        // ms, not 7.
        QElapsedTimer gap;
        gap.start();
        qint64 longest = 0;
        while (counter.answers < kRows) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            longest = qMax(longest, gap.nsecsElapsed());
            gap.restart();
        }
        // The library expects seconds, hence the division of nanoseconds by 1e9. The value is used
        // because the benchmark is registered with manual time.
        state.SetIterationTime(double(longest) / 1e9);
    }
}

void BM_ThumbsOnMainThread(benchmark::State &state, const QString &path)
{
    TVCKeltoShoppingLIVEDataManager *manager = TVCKeltoShoppingLIVEDataManager::instance();
    Counter scale; // sets the size the variants are made at
    manager->loadImage(&scale, QStringLiteral("http://img/size"), path, QSize(120, 120), 1.0);
    for (auto _ : state) {
        manager->clearImageCache();
        qint64 longest = 0;
        for (int i = 0; i < kRows; ++i) {
            // One stall covers loading the file into a pixmap and making its variants. Events are
            // processed between images, so the result is the longest single image and not the sum
            // of all 30.
            QElapsedTimer one;
            one.start();
            manager->setImage(QStringLiteral("http://img/%1").arg(i), QPixmap(path));
            longest = qMax(longest, one.nsecsElapsed());
            QCoreApplication::processEvents();
        }
        state.SetIterationTime(double(longest) / 1e9);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable when the application object is created, so it is set before that. A
    // value already in the environment is kept, which allows a run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tvc::test::TestEnvironment environment;
    QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));
    // The application is told of the program name only, so benchmark options on the command line
    // do not reach it; the full count goes to the benchmark library further down.
    int appArgc = 1;
    TVCApp app(appArgc, argv, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    QImage photo(1200, 900, QImage::Format_RGB32);
    // Fills the picture with varied colours instead of one flat tone. At x = 300 and y = 2, for
    // example, red is 44, green is 2 and blue is 600 % 256 = 88.
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    // Both thumbnail benchmarks read this file, so without it the program ends with an error code
    // before anything is registered.
    if (!photo.save(path))
        return 1;
    benchmark::RegisterBenchmark("BM_FillFromPool", BM_FillFromPool)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_FillAnew", BM_FillAnew)->Unit(benchmark::kMicrosecond);
    // Manual time replaces the library's own clock with the longest stall, and the passes are
    // fixed at five. The two fill benchmarks above leave both choices to the library.
    benchmark::RegisterBenchmark("BM_ThumbsOnLoadThread", BM_ThumbsOnLoadThread, path)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ThumbsOnMainThread", BM_ThumbsOnMainThread, path)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    // The strings repeat the names used at registration, so renaming a benchmark means changing it
    // in both places.
    RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{
        {"BM_FillFromPool", "BM_FillAnew"}, {"BM_ThumbsOnLoadThread", "BM_ThumbsOnMainThread"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
