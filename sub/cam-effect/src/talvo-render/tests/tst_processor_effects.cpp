// The effects drawn on the processor against the same effects drawn by the GPU passes, through
// the filter manager on a portrait with the face SDK's detections: the pictures agree within
// rounding and a thin seam at the masks' edges; the mirror and the flip land the same way.
#include "RenderTestGpu.h"
#include "TVCDefaultPass.h"
#include "TVCFilterMgr.h"
#include "TVCIRender.h"
#include "TVCProcessorEffects.h"
#include "TVCRenderData.h"
#include "TVCRowLoop.h"
#include "TVCSenseTime.h"
#include "TestPortrait.h"
#include "TestPaths.h"
#include "TestEnvironment.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using Filters = QList<QPair<int, QString>>;
Q_DECLARE_METATYPE(Filters)

namespace {

constexpr std::chrono::milliseconds kWait {60000};

// A clock's processor time in milliseconds.
double cpu(clockid_t clock)
{
    timespec t {};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The portrait on a plain ground with a red block in the top-left corner (for the mirror and flip).
Picture scene()
{
    QImage frame(640, 360, QImage::Format_ARGB32);
    frame.fill(QColor(40, 110, 60));
    QPainter painter(&frame);
    painter.drawImage(QRect(160, 0, 360, 360), portrait());
    painter.fillRect(QRect(0, 0, 24, 16), QColor(250, 0, 0));
    painter.end();
    return fromImage(frame);
}

struct Difference {
    double mean = 0;    // over every byte
    double seam = 0;    // the share of pixels off by more than 24 levels in a channel
    int largest = 0;
    QPoint where; // of the largest
};

Difference compare(const Picture &a, const Picture &b)
{
    Difference d;
    if (a.w != b.w || a.h != b.h || a.px.isEmpty()) {
        d.mean = d.seam = 1e9;
        return d;
    }
    long long sum = 0;
    int far = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            int worst = 0;
            for (int ch = 0; ch < 4; ++ch) {
                const int e = std::abs(a.c(x, y, ch) - b.c(x, y, ch));
                sum += e;
                worst = std::max(worst, e);
            }
            far += worst > 24;
            if (worst > d.largest) {
                d.largest = worst;
                d.where = QPoint(x, y);
            }
        }
    d.mean = double(sum) / double(a.px.size());
    d.seam = double(far) / double(a.w * a.h);
    return d;
}

} // namespace

class tst_processor_effects : public QObject {
    Q_OBJECT
    CountingGpu gpu;
    TVCRenderData data;

    // Two frames, each with the detections of the frame before it done.
    Picture render(bool processor, const Filters &filters, bool flip, bool mirror)
    {
        TVCFilterMgr mgr;
        mgr.Initialize(tvc::test::treePathUtf8(TALVO_RENDER_DATA_DIR));
        mgr.SetProcessorEffects(processor);
        for (const auto &f : filters) {
            const std::int32_t r = mgr.EnableFilter(f.first, f.second.toStdString());
            if (r != 0 && r != 4)
                return Picture();
        }
        const Picture in = scene();
        Picture out;
        for (int round = 0; round < 3; ++round) {
            auto src = upload(in);
            auto dst = target(in.w, in.h);
            if (!mgr.RenderFilters(&data, dst.get(), src.get(), flip, mirror) || !mgr.WaitForDetections(kWait))
                return Picture();
            out = readPicture(*dst);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(gpu.start());
        data.handler = gpu.handler;
        data.defaultPass = std::make_shared<TVCDefaultPass>();
        QVERIFY(data.defaultPass->Init());
        TVCSenseTime::SetRuntimeCheckProgram(tvc::test::treePathUtf8(FACESDK_RUNTIME_CHECK));
        TVCSenseTime::GetInstance()->STRuntimeCheck(tvc::test::treePathUtf8(FACESDK_MODEL_DIR "/.."));
    }

    void sameAsTheGpu_data()
    {
        QTest::addColumn<Filters>("filters");
        QTest::addColumn<bool>("flip");
        QTest::addColumn<bool>("mirror");
        // seam: the share of pixels that may differ visibly, at the edges of the skin, detail
        // and person masks (rasterized or resized a little differently).
        QTest::addColumn<double>("seam");
        // mean: the mean difference allowed. With the face filters on, the person mask is made
        // around the faces the face worker found on each road's frame, a few pixels apart: the
        // network then sees the held helmet (neither person nor background) a little otherwise,
        // and it comes out sharp on one road and blurred on the other.
        QTest::addColumn<double>("mean");
        using F = Filters;
        const QString sharp = QStringLiteral(R"({"category":"Sharp"})");
        QTest::newRow("beauty") << F {{1, sharp}} << false << false << 0.002 << 1.0;
        QTest::newRow("beauty, mirrored and flipped") << F {{1, sharp}} << true << true << 0.002 << 1.0;
        QTest::newRow("beauty and skin smoothing") << F {{1, sharp}, {2, R"({"smooth":0.8})"}} << false << false << 0.002 << 1.0;
        QTest::newRow("skin smoothing at strength 0") << F {{1, sharp}, {2, R"({"smooth":0})"}} << false << false
                                                      << 0.002 << 1.0;
        QTest::newRow("face maker") << F {{8, "{}"}} << false << false << 0.01 << 1.0;
        QTest::newRow("blurred background") << F {{4, R"({"vb_select_type":1,"blur":4,"blur_enable":true})"}} << false
                                            << false << 0.03 << 1.0;
        QTest::newRow("a wide blur") << F {{4, R"({"vb_select_type":1,"blur":9,"blur_enable":true})"}} << false
                                     << false << 0.03 << 1.0;
        QTest::newRow("person alone") << F {{4, R"({"vb_select_type":2})"}} << false << false << 0.03 << 1.0;
        QTest::newRow("background kept") << F {{4, R"({"vb_select_type":1})"}} << false << true << 0.0 << 1.0;
        QTest::newRow("all together") << F {{8, "{}"}, {1, sharp}, {2, R"({"smooth":0.8})"},
                                            {4, R"({"vb_select_type":1,"blur":4,"blur_enable":true})"}}
                                      << true << false << 0.04 << 2.0;
    }
    void sameAsTheGpu()
    {
        QFETCH(Filters, filters);
        QFETCH(bool, flip);
        QFETCH(bool, mirror);
        QFETCH(double, seam);
        QFETCH(double, mean);
        const Picture onGpu = render(false, filters, flip, mirror);
        const Picture onProcessor = render(true, filters, flip, mirror);
        QVERIFY(!onGpu.px.isEmpty() && !onProcessor.px.isEmpty());
        // The effect did something, so the comparison is not of two untouched frames.
        if (QByteArray(QTest::currentDataTag()) != "background kept")
            QVERIFY(compare(onGpu, scene()).mean > 0.3);
        const Difference d = compare(onGpu, onProcessor);
        const QString what = QStringLiteral("mean %1, seam %2, largest %3 at %4, %5")
                                 .arg(d.mean)
                                 .arg(d.seam)
                                 .arg(d.largest)
                                 .arg(d.where.x())
                                 .arg(d.where.y());
        QVERIFY2(d.mean <= mean, qPrintable(what));
        QVERIFY2(d.seam <= seam, qPrintable(what));
        qInfo("%s", qPrintable(what));
        // The red block went to the same corner.
        if (flip || mirror) {
            const int x = mirror ? onGpu.w - 4 : 3, y = flip ? onGpu.h - 4 : 3;
            QVERIFY(onProcessor.c(x, y, 2) > 200 && onProcessor.c(x, y, 1) < 60);
        }
    }

    // The converted picture handed in place of the texture: used once, rows either way up; one
    // of another size is passed over for the texture.
    void handedPicture_data()
    {
        QTest::addColumn<bool>("bottomUp");
        QTest::addColumn<int>("width");
        QTest::newRow("top-down") << false << 640;
        QTest::newRow("bottom-up") << true << 640;
        QTest::newRow("another size") << false << 320;
    }
    void handedPicture()
    {
        QFETCH(bool, bottomUp);
        QFETCH(int, width);
        TVCFilterMgr mgr;
        mgr.Initialize(tvc::test::treePathUtf8(TALVO_RENDER_DATA_DIR));
        mgr.SetProcessorEffects(true);
        // Skin smoothing without beauty draws nothing: the frame passes as it came.
        QCOMPARE(mgr.EnableFilter(2, R"({"smooth":0.8})"), 0);
        const Picture in = scene();
        const Picture grey(640, 360, char(90));
        Picture handed(width, 360);
        for (int y = 0; y < 360; ++y)
            std::memcpy(handed.px.data() + y * width * 4, in.px.constData() + (bottomUp ? 359 - y : y) * 640 * 4,
                        size_t(width) * 4);
        auto src = upload(grey);
        auto dst = target(640, 360);
        mgr.SetProcessorFrame(reinterpret_cast<const std::uint8_t *>(handed.px.constData()), width, 360, width * 4,
                              bottomUp);
        QVERIFY(mgr.RenderFilters(&data, dst.get(), src.get(), false, false));
        QCOMPARE(maxDiff(readPicture(*dst), width == 640 ? in : grey), 0);
        QVERIFY(mgr.RenderFilters(&data, dst.get(), src.get(), false, false));
        QCOMPARE(maxDiff(readPicture(*dst), grey), 0);
    }

    // The blur's spread measured on a blurred picture: a step from black to white, all
    // background, comes out as wide as the blur pass draws it (three passes each way of nine taps
    // `blur` pixels apart, weights exp(-k^2 / 8)), drawn here on one row as a reference; no blur
    // leaves the step sharp.
    void blurSpread_data()
    {
        QTest::addColumn<int>("blur");
        for (int blur : {0, 1, 2, 4, 9})
            QTest::newRow(qPrintable(QString::number(blur))) << blur;
    }
    void blurSpread()
    {
        QFETCH(int, blur);
        constexpr int kWidth = 768;
        const auto width = [](const std::vector<double> &row) {
            // From 16% to 84% of the step: two sigmas of a Gaussian's edge.
            const auto at = [&row](double level) {
                for (size_t x = 1; x < row.size(); ++x)
                    if (row[x - 1] < level && row[x] >= level)
                        return double(x - 1) + (level - row[x - 1]) / (row[x] - row[x - 1]);
                return -1.0;
            };
            return at(0.84 * 255) - at(0.16 * 255);
        };
        std::vector<double> reference(kWidth);
        for (int x = 0; x < kWidth; ++x)
            reference[size_t(x)] = x < kWidth / 2 ? 0.0 : 255.0;
        for (int pass = 0; blur > 0 && pass < 3; ++pass) {
            std::vector<double> next(kWidth);
            for (int x = 0; x < kWidth; ++x) {
                double sum = 0, weights = 0;
                for (int k = -4; k <= 4; ++k) {
                    const double w = std::exp(-double(k * k) / 8.0);
                    sum += w * reference[size_t(std::clamp(x + k * blur, 0, kWidth - 1))];
                    weights += w;
                }
                next[size_t(x)] = sum / weights;
            }
            reference = next;
        }

        cv::Mat frame(64, kWidth, CV_8UC4, cv::Scalar(0, 0, 0, 255));
        frame(cv::Rect(kWidth / 2, 0, kWidth / 2, 64)).setTo(cv::Scalar(255, 255, 255, 255));
        const cv::Mat background(1, 1, CV_8U, cv::Scalar(0));
        TVCProcessorEffects effects;
        effects.BlurBackground(frame, background, blur);
        std::vector<double> drawn(kWidth);
        for (int x = 0; x < kWidth; ++x)
            drawn[size_t(x)] = frame.at<cv::Vec4b>(32, x)[1];

        const double expected = width(reference);
        const double got = width(drawn);
        QVERIFY2(got >= 0.0 && std::abs(got - expected) <= 0.1 * expected + 1.0,
                 qPrintable(QStringLiteral("spread %1 where the pass draws %2").arg(got).arg(expected)));
        if (blur == 0)
            QVERIFY(got <= 1.0);
    }

    // The effects' rows spread over threads while another thread's OpenCV loop holds OpenCV's
    // pool (OpenCV runs any second loop serially), as a detection on its worker does.
    void rowsSpreadBesideAnOpenCvLoop()
    {
        std::mutex lock;
        std::condition_variable changed;
        bool held = false, release = false;
        std::thread other([&] {
            cv::parallel_for_(cv::Range(0, 2), [&](const cv::Range &) {
                std::unique_lock<std::mutex> guard(lock);
                held = true;
                changed.notify_all();
                changed.wait_for(guard, std::chrono::seconds(60), [&] { return release; });
            });
        });
        {
            std::unique_lock<std::mutex> guard(lock);
            QVERIFY(changed.wait_for(guard, std::chrono::seconds(60), [&] { return held; }));
        }
        std::set<std::thread::id> threads;
        TVCForRows(0, kTVCRowStripes, [&](int) {
            std::unique_lock<std::mutex> guard(lock);
            threads.insert(std::this_thread::get_id());
            changed.notify_all();
            // Rows run one after another never see a second thread; the wait only bounds that case.
            changed.wait_for(guard, std::chrono::seconds(5), [&] { return threads.size() >= 2; });
        });
        {
            std::lock_guard<std::mutex> guard(lock);
            release = true;
        }
        changed.notify_all();
        other.join();
        QVERIFY2(threads.size() >= 2, qPrintable(QString::number(threads.size())));
    }

    // Between loops the pool's workers sleep: over fifty gaps of 2 ms between small loops they
    // take a few wake-ups' worth of processor time (a pool that spins for more work in the gaps
    // took about 30 ms here).
    void workersSleepBetweenLoops()
    {
        std::atomic<int> sum {0};
        TVCForRows(0, 64, [&](int y) { sum += y; });
        const double process = cpu(CLOCK_PROCESS_CPUTIME_ID), own = cpu(CLOCK_THREAD_CPUTIME_ID);
        for (int i = 0; i < 50; ++i) {
            TVCForRows(0, 64, [&](int y) { sum += y; });
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const double others = (cpu(CLOCK_PROCESS_CPUTIME_ID) - process) - (cpu(CLOCK_THREAD_CPUTIME_ID) - own);
        QCOMPARE(sum.load(), 51 * (63 * 64 / 2));
        QVERIFY2(others < 10.0, qPrintable(QString("%1 ms").arg(others)));
    }

    // Every stripe runs once, a loop inside a stripe runs on the stripe's own thread, and an
    // exception of a stripe reaches the caller with the pool still usable.
    void stripesRunOnceAndFailuresReachTheCaller()
    {
        std::vector<std::atomic<int>> seen(1000);
        TVCForRows(0, 1000, [&](int y) {
            ++seen[std::size_t(y)];
            if (y % 250 == 0)
                TVCForRows(0, 3, [&](int) {});
        });
        QVERIFY(std::all_of(seen.begin(), seen.end(), [](const std::atomic<int> &n) { return n == 1; }));
        bool caught = false;
        try {
            TVCForRows(0, 100, [&](int y) {
                if (y == 99)
                    throw std::runtime_error("stripe");
            });
        } catch (const std::runtime_error &) {
            caught = true;
        }
        QVERIFY(caught);
        std::atomic<int> after {0};
        TVCForRows(0, 100, [&](int) { ++after; });
        QCOMPARE(after.load(), 100);
    }

    // Once the filter manager is up, OpenCV's calls run on their caller's thread: no pool of
    // OpenCV's spins between its loops (its TBB workers took about 300 ms of processor time over
    // fifty 2 ms gaps between two small calls here, more than the calls themselves).
    void openCvLoopsLeaveNoSpinningWorkers()
    {
        TVCFilterMgr manager;
        manager.Initialize("");
        cv::Mat frame(720, 1280, CV_8UC4, cv::Scalar(10, 20, 30, 255)), small;
        const double process = cpu(CLOCK_PROCESS_CPUTIME_ID), own = cpu(CLOCK_THREAD_CPUTIME_ID);
        for (int i = 0; i < 50; ++i) {
            cv::resize(frame, small, cv::Size(960, 540));
            cv::GaussianBlur(small, small, cv::Size(9, 9), 3);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const double others = (cpu(CLOCK_PROCESS_CPUTIME_ID) - process) - (cpu(CLOCK_THREAD_CPUTIME_ID) - own);
        QVERIFY2(others < 10.0, qPrintable(QString("%1 ms").arg(others)));
    }
};

TVC_TEST_GUILESS_MAIN(tst_processor_effects)
#include "tst_processor_effects.moc"
