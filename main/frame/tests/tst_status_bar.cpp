// The status bar over a real libobs and a real ingest server (nginx with its RTMP module on
// loopback): its looks and clickable groups, the figures pushed into it, the bit-rate and
// dropped-frame events of a running stream counted in refresh ticks, a lost and regained server,
// the followed outputs going away under it, the CPU sampler, and the starting bit rate of a stream.
#include "StatusTestStudio.h"

#include "LogCapture.h"
#include "NginxRtmpServer.h"

#include "TVCBasicStatusBar.h"
#include "TVCBasicStatusBarButtonFrame.h"
#include "TVCBasicStatusBarFrameDropState.h"
#include "TVCDialogView.h"
#include "TVCLabel.h"
#include "TVCMainView.h"
#include "TVCToastMsgPopup.h"
#include "cpu-usage-snapshot.h"
#include "obs-ext-stats.h"
#include "TestWindowWait.h"

#include <QScopeGuard>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

const char *kKey = "status-key-51c0";

QString T(const char *key)
{
    return TVCApp::LocaleText(key);
}

QLabel *statsLabel(TVCBasicStatusBar &bar, int index)
{
    QList<QLabel *> labels;
    for (QLabel *label : bar.findChildren<QLabel *>())
        if (label->property("statsText").toBool())
            labels << label;
    return labels.value(index);
}

QTimer *refreshTimer(TVCBasicStatusBar &bar)
{
    for (QTimer *timer : bar.findChildren<QTimer *>())
        if (timer->interval() == 1000)
            return timer;
    return nullptr;
}

// The tick of the refresh at which each status event came: events are sent from inside the
// refresh, before this counter (connected after it) moves on. The main window keeps its event
// callbacks, so what they write outlives the log.
class TickLog : public QObject {
public:
    struct Entry {
        int event;
        int tick;
        TalvoStatus status;
    };
    struct Data {
        bool live = true;
        int ticks = 0;
        QList<Entry> entries;
    };

    // Attached to the bar's refresh now, or when a stream starts (event 1 comes right after the
    // bar has started its refresh).
    TickLog(TVCBasicStatusBar &bar, tvc::test::StatusTestStudio &studio) : m_data(std::make_shared<Data>())
    {
        attach(bar);
        QPointer<TickLog> self(this);
        QPointer<TVCBasicStatusBar> watched(&bar);
        studio.main->api()->addEventCallback(
            [data = m_data, self, watched](int, const QVariantList &, void *) {
                if (data->live && self && watched)
                    self->attach(*watched);
            },
            this, {1});
        studio.main->api()->addEventCallback(
            [data = m_data](int event, const QVariantList &args, void *) {
                if (data->live)
                    data->entries.append({event, data->ticks + 1, args.value(0).value<TalvoStatus>()});
            },
            this, {12, 13}, TVCStudioAPI::EventKind::Extension);
    }
    ~TickLog() override { m_data->live = false; }

    QList<Entry> of(int event) const
    {
        QList<Entry> found;
        for (const Entry &entry : m_data->entries)
            if (entry.event == event)
                found << entry;
        return found;
    }
    QList<Entry> &entries() { return m_data->entries; }
    int ticks() const { return m_data->ticks; }

    // Ticks completed when the probe first held, as seen at the start of each tick.
    std::function<bool()> probe;
    int probeTick = -1;

private:
    void attach(TVCBasicStatusBar &bar)
    {
        QTimer *timer = refreshTimer(bar);
        if (!timer || timer == m_timer)
            return;
        m_timer = timer;
        connect(timer, &QTimer::timeout, this, [this]() {
            if (probe && probeTick < 0 && probe())
                probeTick = m_data->ticks;
            ++m_data->ticks;
        });
    }

    std::shared_ptr<Data> m_data;
    QPointer<QTimer> m_timer;
};

} // namespace

class tst_status_bar : public QObject {
    Q_OBJECT

    tvc::test::StatusTestStudio m_studio;

    // Streams to the server through the main window, whose output callbacks drive the frame's
    // status bar.
    bool startStream(tvc::test::NginxRtmpServer &nginx)
    {
        if (!nginx.running() && !nginx.start()) {
            qWarning("nginx: %s", qPrintable(nginx.error()));
            return false;
        }
        m_studio.useServer(nginx.serverUrl(), kKey);
        m_studio.events.clear();
        return m_studio.main->StartStreaming() && m_studio.waitForEvent(1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QString why;
        QVERIFY2(m_studio.start(&why), qPrintable(why));
    }

    void cleanupTestCase() { m_studio.stop(); }

    // Without a configured status address nothing is sent, and that is logged once.
    void unconfiguredReportsLogOnce()
    {
        tvc::test::LogCapture log;
        TVCBasicStatusBar bar;
        bar.UploadStatus();
        bar.UploadStatus();
        QCOMPARE(log.count(QStringLiteral("status service is not configured"), "PlatformService"), 1);
    }

    void startLooks()
    {
        TVCBasicStatusBar bar;
        QCOMPARE(statsLabel(bar, 0)->text(), QStringLiteral("CPU 0% (Total 0%)"));
        QCOMPARE(statsLabel(bar, 1)->text(), QStringLiteral("GPU 0% (Total 0%)"));
        QCOMPARE(statsLabel(bar, 2)->text(), QStringLiteral("Dropped frames 0 (0.0%)"));
        QVERIFY(bar.frameDropState()->isHidden());
        QCOMPARE(bar.frameDropState()->stateColor(), QColor(1, 203, 6, 255));
        QVERIFY(!bar.openState());
        QCOMPARE(QMetaType::type("TalvoStatus"), qMetaTypeId<TalvoStatus>());

        bar.setCpuUsage(12.34, 56.78);
        bar.setDroppedFrames(12, 3.456);
        QCOMPARE(statsLabel(bar, 0)->text(), QStringLiteral("CPU 12.3% (Total 56.8%)"));
        QCOMPARE(statsLabel(bar, 2)->text(), QStringLiteral("Dropped frames 12 (3.5%)"));
    }

    // A pushed GPU figure shows as given and is kept within 1..100 for the reports.
    void gpuFigures_data()
    {
        QTest::addColumn<double>("pushed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        QTest::newRow("below 2 is 1") << 0.4 << QStringLiteral("0.4") << 1;
        QTest::newRow("1.99 is 1") << 1.99 << QStringLiteral("2.0") << 1;
        QTest::newRow("2 stays") << 2.0 << QStringLiteral("2.0") << 2;
        QTest::newRow("truncated") << 57.8 << QStringLiteral("57.8") << 57;
        QTest::newRow("above 100 is 100") << 150.0 << QStringLiteral("150.0") << 100;
    }
    void gpuFigures()
    {
        QFETCH(double, pushed);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        TVCBasicStatusBar bar;
        bar.setGpuUsage(pushed, pushed);
        QCOMPARE(statsLabel(bar, 1)->text(), QStringLiteral("GPU %1% (Total %1%)").arg(shown));
        QCOMPARE(bar.gpuUsageProcess(), stored);
        QCOMPARE(bar.gpuUsageTotal(), stored);
    }

    void congestionColours_data()
    {
        QTest::addColumn<float>("congestion");
        QTest::addColumn<float>("last");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("steady 0") << 0.0f << 0.0f << QColor(0, 255, 0);
        QTest::newRow("steady 0.25") << 0.25f << 0.25f << QColor(127, 255, 0);
        QTest::newRow("steady 0.75") << 0.75f << 0.75f << QColor(255, 127, 0);
        QTest::newRow("steady 1") << 1.0f << 1.0f << QColor(255, 0, 0);
        // Easing off shows the mean with the previous refresh.
        QTest::newRow("falling from 1") << 0.0f << 1.0f << QColor(255, 255, 0);
        QTest::newRow("rising to 0.5") << 0.5f << 0.0f << QColor(255, 255, 0);
    }
    void congestionColours()
    {
        QFETCH(float, congestion);
        QFETCH(float, last);
        QFETCH(QColor, colour);
        QCOMPARE(TVCBasicStatusBar::CongestionColor(congestion, last), colour);
    }

    // Press inside and release outside clicks nothing; a disabled frame does not change state.
    void buttonFrameClicks()
    {
        QWidget window;
        auto *frame = new TVCBasicStatusBarButtonFrame(&window);
        auto *child = new QLabel(QStringLiteral("child"), frame);
        frame->setGeometry(10, 10, 100, 30);
        window.resize(200, 100);
        window.show();
        QVERIFY(tvc::test::waitForWindowExposed(&window));
        QSignalSpy clicked(frame, &TVCBasicStatusBarButtonFrame::clicked);

        QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(50, 15));
        QCOMPARE(frame->property("state").toString(), QStringLiteral("pressed"));
        QCOMPARE(child->property("state").toString(), QStringLiteral("pressed"));
        QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(150, 60));
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(frame->property("state").toString(), QString());

        QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(50, 15));
        QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(60, 15));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(frame->property("state").toString(), QStringLiteral("hover"));

        frame->setEnabled(false);
        QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(50, 15));
        QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(60, 15));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(frame->property("state").toString(), QStringLiteral("hover"));
    }

    // A narrow bar cuts the bit rate with an ellipsis and gives the full text as tool tip.
    void narrowBarElidesBitrate()
    {
        TVCBasicStatusBar bar;
        bar.resize(2000, 30);
        bar.show();
        QVERIFY(tvc::test::waitForWindowExposed(&bar));
        bar.setBitrate(123456.7);
        bar.AdjustLabelWidths();
        auto *bitrate = bar.findChild<TVCLabel *>();
        const QString full = T("Bitrate").arg(QStringLiteral("123457"));
        QCOMPARE(bitrate->Text(), full);
        // The label shows its new width once the layout has run.
        QVERIFY2(tvc::test::waitFor([&]() { return bitrate->text() == full; }), qPrintable(bitrate->text()));

        // About 40 pixels left for the bit rate after everything before it and the popup icon,
        // measured once the nested layouts have placed the new widths.
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int fullWidth = bitrate->width();
        const int before = bitrate->mapTo(&bar, QPoint(0, 0)).x();
        bar.resize(before + 40 + 9 + bar.findChild<QLabel *>(QStringLiteral("statsDropIcon"))->width() + 25, 30);
        QVERIFY2(tvc::test::waitFor([&]() { return bitrate->text().endsWith(QChar(0x2026)); }),
                 qPrintable(bitrate->text()));
        QVERIFY(bitrate->width() < fullWidth);
        QCOMPARE(bitrate->toolTip(), full);
    }

    // A click on the statistics group shows the popup above the bar, a second one hides it; a
    // shown popup follows the frame when the frame moves, a hidden one stays hidden.
    void statsGroupTogglesPopup()
    {
        TVCMainView *frame = m_studio.frame;
        TVCBasicStatusBar *bar = m_studio.bar();
        frame->show();
        QVERIFY(tvc::test::waitForWindowExposed(frame));
        QWidget *popup = m_studio.main->statsWindow();
        QVERIFY(popup && !popup->isVisible());
        TVCBasicStatusBarButtonFrame *group = bar->findChildren<TVCBasicStatusBarButtonFrame *>().value(1);
        QVERIFY(group);

        QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(tvc::test::waitFor([&]() { return popup->isVisible() && bar->openState(); }));
        QCOMPARE(popup->x(), bar->mapToGlobal(QPoint(5, -5)).x());
        const QPoint shown = popup->pos();
        frame->move(frame->pos() + QPoint(30, 20));
        QVERIFY2(tvc::test::waitFor([&]() { return popup->pos() == shown + QPoint(30, 20); }),
                 qPrintable(QStringLiteral("%1,%2").arg(popup->x()).arg(popup->y())));

        QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(tvc::test::waitFor([&]() { return !popup->isVisible() && !bar->openState(); }));
        const QPoint back = frame->pos() - QPoint(30, 20);
        frame->move(back);
        QVERIFY(tvc::test::waitFor([&]() { return frame->pos() == back; }));
        QCoreApplication::processEvents();
        QVERIFY(!popup->isVisible());
        frame->hide();
    }

    // The delay is not shown; each change of it is logged while a delay is set.
    void delayStateIsLogged()
    {
        TVCBasicStatusBar bar;
        tvc::test::LogCapture log;
        bar.StreamDelayStarting(10);
        QVERIFY(bar.isRefreshActive());
        QVERIFY(!bar.frameDropState()->isHidden());
        bar.StreamDelayStopping(5);
        bar.StreamStopped();
        QVERIFY(!bar.isRefreshActive());
        QCOMPARE(log.messages("main/status-bar"),
                 (QStringList{T("Basic.StatusBar.DelayStartingIn").arg(10),
                              T("Basic.StatusBar.DelayStartingStoppingIn").arg(10).arg(5)}));
    }

    // The refresh reports the bit rate at its second tick and every second tick after, the
    // dropped frames at every tick, and zeros (bit rate first) when the stream stops.
    void streamEventsCountInTicks()
    {
        tvc::test::NginxRtmpServer nginx;
        TVCBasicStatusBar &bar = *m_studio.bar();
        TickLog ticks(bar, m_studio);
        // A failed check leaves no stream behind for the next test.
        auto stop = qScopeGuard([&]() {
            if (bar.isRefreshActive())
                m_studio.stopStreaming();
        });
        QVERIFY(startStream(nginx));
        QVERIFY(bar.isRefreshActive());
        QVERIFY(!bar.frameDropState()->isHidden());
        QVERIFY(tvc::test::waitFor(
            [&]() {
                const QList<TickLog::Entry> drops = ticks.of(12);
                return ticks.of(13).size() >= 3 && !drops.isEmpty() && drops.last().tick >= 6;
            },
            60000));

        const QList<TickLog::Entry> rates = ticks.of(13);
        QCOMPARE(rates[0].tick, 2);
        QCOMPARE(rates[1].tick, 4);
        QCOMPARE(rates[2].tick, 6);
        QVERIFY2(rates[2].status.bitrate > 0.0, qPrintable(QString::number(rates[2].status.bitrate)));
        const QList<TickLog::Entry> drops = ticks.of(12);
        // From the first tick after the output sent a frame (the first, unless the encoder starts
        // slowly), one at every tick.
        for (int i = 1; i < drops.size() && drops[i].tick <= 6; ++i)
            QCOMPARE(drops[i].tick, drops[0].tick + i);
        // The light has left its first colour for one of the congestion scale.
        QCOMPARE(bar.frameDropState()->stateColor().blue(), 0);

        // The statistics window's last figure of the live stream goes with the stream.
        bar.setBitrate(6012.0);
        QVERIFY(m_studio.stopStreaming());
        QVERIFY(!bar.isRefreshActive());
        QVERIFY(bar.frameDropState()->isHidden());
        QCOMPARE(bar.findChild<TVCLabel *>()->Text(), T("Bitrate").arg(0));
        const QList<TickLog::Entry> &all = ticks.entries();
        QVERIFY(all.size() >= 2);
        QCOMPARE(all[all.size() - 2].event, 13);
        QCOMPARE(all[all.size() - 2].status.bitrate, 0.0);
        QCOMPARE(all.last().event, 12);
        QCOMPARE(all.last().status.droppedFrames, 0);
    }

    // The server goes away mid-stream and comes back on its port: the light turns red with the
    // reconnecting text beside it and stays so across the refreshes, one reconnecting notice
    // (a toast in the window without a tray), the reconnect lines with their field, then the
    // success, which hides the text and gives the light back to the congestion, after which the
    // next bit rate comes at the third tick.
    void lostServerReconnects()
    {
        tvc::test::NginxRtmpServer nginx;
        TickLog ticks(*m_studio.bar(), m_studio);
        QVERIFY(startStream(nginx));
        QVERIFY(tvc::test::waitFor([&]() { return !ticks.of(13).isEmpty(); }, 60000));
        // A later stream's first bit rate comes at the second tick too, though the stop of the
        // one before left the reconnect count-down at three.
        QCOMPARE(ticks.of(13).first().tick, 2);
        tvc::test::LogCapture log;
        const QString reconnecting = T("Basic.SystemTray.Message.Reconnecting");
        const QString regained = T("Basic.StatusBar.ReconnectSuccessful");

        TVCBasicStatusBar *bar = m_studio.bar();
        TVCMainView *frame = m_studio.frame;
        const int toasts = frame->getToastCount();
        // Before the loss: the congestion's colour, no text (the positive control of what follows).
        QVERIFY(bar->frameDropState()->stateColor() != TVCBasicStatusBar::ReconnectingColor());
        QVERIFY(!bar->reconnectState()->isVisibleTo(bar));

        nginx.kill();
        const auto shownReconnecting = [&]() {
            return bar->reconnectState()->isVisibleTo(bar)
                   && bar->reconnectState()->text() == T("Basic.StatusBar.Reconnecting")
                   && bar->frameDropState()->stateColor() == TVCBasicStatusBar::ReconnectingColor();
        };
        QVERIFY(tvc::test::waitFor(shownReconnecting, 60000));
        QCOMPARE(bar->frameDropState()->toolTip(), T("Basic.StatusBar.Reconnecting"));
        // The notice shows in the window: this display has no tray.
        QVERIFY(tvc::test::waitFor([&]() { return frame->getToastCount() == toasts + 1; }, 60000));
        QVERIFY(frame->toastPopup()->text().contains(reconnecting));
        // A refresh during the outage leaves it so.
        const int lostAt = ticks.ticks();
        QVERIFY(tvc::test::waitFor([&]() { return ticks.ticks() >= lostAt + 2; }, 60000));
        QVERIFY(shownReconnecting());
        ticks.probe = [&]() { return !bar->isReconnecting(); };
        QVERIFY(nginx.restart());
        QVERIFY(tvc::test::waitFor([&]() { return ticks.probeTick >= 0; }, 60000));
        const int successTick = ticks.probeTick;
        int next = -1;
        QVERIFY(tvc::test::waitFor(
            [&]() {
                for (const TickLog::Entry &entry : ticks.of(13)) {
                    if (entry.tick > successTick) {
                        next = entry.tick;
                        break;
                    }
                }
                return next > 0;
            },
            60000));
        QCOMPARE(next, successTick + 3);
        QVERIFY(!bar->reconnectState()->isVisibleTo(bar));
        QVERIFY(bar->frameDropState()->stateColor() != TVCBasicStatusBar::ReconnectingColor());
        QVERIFY(bar->frameDropState()->toolTip().isEmpty());
        QCOMPARE(frame->getToastCount(), toasts + 2);

        // One notice for the whole outage, however many attempts it took.
        QVERIFY(frame->toastPopup()->text().contains(regained));
        int reconnectLines = 0;
        for (const auto &record : log.lines("main/output")) {
            const QString message = QString::fromStdString(record.message);
            if (message.contains(QStringLiteral("reconnecting in"))) {
                ++reconnectLines;
                QVERIFY2(message.startsWith(QStringLiteral("[Output] rtmp_output:'")), qPrintable(message));
                QCOMPARE(record.fields.size(), size_t(1));
                QCOMPARE(record.fields[0].second, std::string("Reconnect"));
            }
        }
        QVERIFY(reconnectLines >= 1);
        QCOMPARE(log.count(QStringLiteral("successfully reconnected."), "main/output"), 1);
        QVERIFY(m_studio.stopStreaming());
    }

    // The bar holds its outputs weakly: once their owner lets them go they read as none, and
    // the refresh and the stop touch nothing of them.
    void followedOutputsGoAway()
    {
        TVCBasicStatusBar bar;
        obs_output_t *stream = obs_output_create("rtmp_output", "followed stream", nullptr, nullptr);
        obs_output_t *record = obs_output_create("ffmpeg_muxer", "followed record", nullptr, nullptr);
        QVERIFY(stream && record);
        bar.StreamStarted(stream);
        bar.setRecordOutput(record);
        QCOMPARE(bar.streamOutput().Get(), stream);
        QCOMPARE(bar.recordOutput().Get(), record);

        OBSWeakOutputAutoRelease watch = obs_output_get_weak_output(stream);
        obs_output_release(stream);
        obs_output_release(record);
        QVERIFY(!OBSGetStrongRef(watch.Get()));
        QVERIFY(!bar.streamOutput());
        QVERIFY(!bar.recordOutput());
        bar.UpdateStatusBar();
        bar.Reconnect(2);
        bar.StreamStopped();
        QVERIFY(!bar.isRefreshActive());
    }

    // The sampler's figures against a known load: with one thread of this process kept busy, the
    // process's share is the CPU time the process really got (one processor's share of the
    // machine, or less on a loaded one), and the machine's use holds it; once the thread stops, the
    // share falls again.
    void cpuSampler()
    {
        const double processors = std::max(1u, std::thread::hardware_concurrency());
        std::atomic<bool> stop{false};
        std::thread busy([&stop]() {
            volatile unsigned long spin = 0;
            while (!stop)
                spin = spin + 1;
        });
        auto joined = qScopeGuard([&] {
            stop = true;
            if (busy.joinable())
                busy.join();
        });
        // This process's CPU time over two and a half seconds of wall time, as a share of the
        // machine, against the sampler's figure of its last second.
        const auto measured = [processors] {
            const std::clock_t cpu = std::clock();
            const auto wall = std::chrono::steady_clock::now();
            QTest::qWait(2500);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
            return 100.0 * (double(std::clock() - cpu) / CLOCKS_PER_SEC) / seconds / processors;
        };
        double real = 0.0;
        double sampled = 0.0;
        double machine = 0.0;
        const bool agreed = tvc::test::waitFor(
            [&] {
                real = measured();
                std::tie(machine, sampled) = cpu_usage_snapshot();
                return real > 0.0 && sampled >= real * 0.5 && sampled <= real * 2.0 + 1.0;
            },
            60000);
        QVERIFY2(agreed, qPrintable(QStringLiteral("sampled %1 with %2 measured").arg(sampled).arg(real)));
        QVERIFY2(sampled <= 100.0 / processors * 1.5 + 1.0, qPrintable(QString::number(sampled)));
        QVERIFY2(machine >= sampled * 0.8 && machine <= 100.0,
                 qPrintable(QStringLiteral("machine %1, process %2").arg(machine).arg(sampled)));
        const double whileBusy = sampled;
        joined.dismiss();
        stop = true;
        busy.join();
        QVERIFY(tvc::test::waitFor([whileBusy] { return cpu_usage_snapshot().second < whileBusy * 0.5; }, 30000));
    }

    // The starting bit rate outlives a later change of the encoder's setting until the stream
    // stops; the dynamic bit rate is the one the encoder runs at now.
    void startingBitrateOfStream()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY(startStream(nginx));
        obs_output_t *stream = m_studio.handler()->streamOutput;
        QCOMPARE(obs_output_get_orig_bitrate(stream), 2500);
        obs_encoder_t *encoder = obs_output_get_video_encoder(stream);
        OBSDataAutoRelease lower = obs_data_create();
        obs_data_set_int(lower, "bitrate", 1200);
        obs_encoder_update(encoder, lower);
        QCOMPARE(TVCBasicStatusBar::EncoderBitrate(stream), 1200);
        QCOMPARE(obs_output_get_orig_bitrate(stream), 2500);
        QCOMPARE(obs_output_get_dbr_bitrate(stream), 1200);
        int64_t video = -1;
        QCOMPARE(obs_output_get_buffered_duration_usec(stream, &video, nullptr), int64_t(0));
        QCOMPARE(video, int64_t(0));

        QVERIFY(m_studio.stopStreaming());
        QVERIFY(tvc::test::waitFor([stream]() { return !obs_output_active(stream); }, 60000));
        QCOMPARE(obs_output_get_orig_bitrate(stream), 0);
        QVERIFY(startStream(nginx));
        QCOMPARE(obs_output_get_orig_bitrate(m_studio.handler()->streamOutput), 2500);
        QVERIFY(m_studio.stopStreaming());
    }
};

TVC_TEST_MAIN_STUDIO(tst_status_bar)

#include "tst_status_bar.moc"
