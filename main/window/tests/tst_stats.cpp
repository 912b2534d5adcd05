// The statistics window over real libobs and a real ingest server (nginx with its RTMP module):
// the thresholds of the remote configuration, notices once per episode with a toast for errors,
// network drops while the server is frozen and their recovery once it runs again, the encoder
// ignore window after a start, and the re-base after a reset.
#include "LogCapture.h"
#include "NginxRtmpServer.h"
#include "OutputsTestStage.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "BasicOutputHandler.h"
#include "StatsDialogView.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicStats.h"
#include "TVCBasicStatusBar.h"
#include "TVCLabel.h"
#include "TVCMainView.h"
#include "TVCVarnoData.h"
#include "log-setup.h"
#include "paths.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <obs.hpp>
#include <util/config-file.h>

#include <chrono>

class TVCStatsTestAccess {
public:
    static config_t *openProfile(TVCBasic *main, const QString &path)
    {
        if (!main->basicConfig)
            main->basicConfig.Open(path.toUtf8().constData(), CONFIG_OPEN_ALWAYS);
        return main->basicConfig;
    }
};

namespace {

constexpr int kPatienceMs = 60000;
const char *kModule = "main/status-bar";

QString label(TVCBasicStats *stats, const char *name)
{
    auto *found = stats->findChild<QLabel *>(QLatin1String(name));
    return found ? found->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// The status bar's label whose text starts with prefix (its texts are the program's English).
QString statusText(TVCMainView *frame, const QString &prefix)
{
    for (TVCLabel *found : frame->statusBar()->findChildren<TVCLabel *>())
        if (found->Text().startsWith(prefix))
            return found->Text();
    return QStringLiteral("<no %1>").arg(prefix);
}

QString state(TVCBasicStats *stats, const char *name)
{
    auto *found = stats->findChild<QLabel *>(QLatin1String(name));
    return found ? found->property("state").toString() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

void writeVarno(const QJsonObject &data)
{
    const QString path = tvc_get_talvo_subpath(QStringLiteral("user/varno.json"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(data).toJson());
    file.close();
    // The store reads its files only while it holds no document.
    TVCVarnoData::instance()->clearDocument();
}

} // namespace

class tst_stats : public QObject {
    Q_OBJECT

    QTemporaryDir m_program;
    QString m_previousFolder;
    TVCMainView *m_frame = nullptr;
    TVCBasic *m_main = nullptr;
    tvc::test::OutputsTestStage m_stage;
    config_t *m_profile = nullptr;

    BasicOutputHandler *handler() const { return m_main->GetOutputHandler(); }

    // The window's own view, with its timer stopped: the tests run each update themselves.
    TVCBasicStats *stats() const
    {
        auto *view = m_main->statsWindow() ? m_main->statsWindow()->findChild<TVCBasicStats *>() : nullptr;
        if (view)
            for (QTimer *timer : view->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
                timer->stop();
        return view;
    }

    // Runs updates until the log holds the text; each update waits for the next frames.
    bool updateUntilLogged(const QString &text, const tvc::test::LogCapture &log)
    {
        return tvc::test::waitFor(
            [&]() {
                stats()->Update();
                if (log.contains(text, kModule))
                    return true;
                tvc::test::spin(250);
                return false;
            },
            kPatienceMs);
    }

    bool startStreaming(tvc::test::NginxRtmpServer &nginx)
    {
        if (!nginx.running() && !nginx.start()) {
            qWarning("nginx: %s", qPrintable(nginx.error()));
            return false;
        }
        OBSServiceAutoRelease service = tvc::test::OutputsTestStage::customService(nginx.serverUrl(), "stats-key");
        m_main->SetService(service);
        if (!m_main->StartStreaming())
            return false;
        return tvc::test::waitFor(
            [this]() {
                obs_output_t *output = handler()->streamOutput;
                return output && obs_output_active(output) && obs_output_get_total_frames(output) >= 30;
            },
            kPatienceMs);
    }

    void stopStreaming()
    {
        if (handler() && handler()->StreamingActive())
            handler()->StopStreaming(true);
        // libobs marks the output inactive a moment after the stop is told.
        tvc::test::waitFor(
            [this]() {
                return !handler()->StreamingActive()
                       && !(handler()->streamOutput && obs_output_active(handler()->streamOutput));
            },
            kPatienceMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        tvc_log_setup("stats-session", "stats-sub", "talvocast-pc", "", std::chrono::steady_clock::now());
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());

        // The program's English texts, so that notices read as the user reads them.
        const QString data = m_program.path() + "/data/talvo-studio/";
        QVERIFY(QDir().mkpath(data + "locale"));
        QVERIFY(QFile::copy(tvc::test::treePath(TVC_LOCALE_DIR "/en-US.ini"), data + "locale/en-US.ini"));
        QFile locales(data + "locale.ini");
        QVERIFY(locales.open(QIODevice::WriteOnly));
        locales.write("[en-US]\nName=English\nLID=1033\n");
        locales.close();
        m_previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_program.path()));
        QVERIFY(App()->InitLocale());

        QVERIFY(m_stage.start());

        // A frame of its own takes the error toasts.
        m_frame = new TVCMainView(nullptr, TVCDpiHelper());
        m_main = new TVCBasic(m_frame, TVCDpiHelper());
        TVCOutputsTestAccess::collectionLoaded(m_main);
        const QString profileFolder = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/basic/profiles/stats");
        QVERIFY(QDir().mkpath(profileFolder));
        m_profile = TVCStatsTestAccess::openProfile(m_main, profileFolder + QStringLiteral("/basic.ini"));
        QVERIFY(m_profile);
        config_set_string(m_profile, "Output", "Mode", "Simple");
        config_set_uint(m_profile, "Output", "MaxRetries", 0);
        // A high constant rate fills the connection's buffers within seconds once nginx stops.
        config_set_uint(m_profile, "SimpleOutput", "VBitrate", 40000);
        config_set_uint(m_profile, "SimpleOutput", "ABitrate", 160);
        config_set_string(m_profile, "SimpleOutput", "FilePath", tvc::test::TestEnvironment::root().toUtf8().constData());
        m_main->ResetOutputs();
        QVERIFY(handler());
        QVERIFY(stats());
    }

    void cleanupTestCase()
    {
        if (handler())
            stopStreaming();
        delete m_main;
        m_main = nullptr;
        delete m_frame;
        m_frame = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
        QDir::setCurrent(m_previousFolder);
    }

    // Runs first: until the window is on screen nothing is counted, not even the CPU.
    void nothingChangesBeforeInitialisation()
    {
        tvc::test::LogCapture log;
        TVCBasicStats *view = stats();
        QSignalSpy shown(view, &TVCBasicStats::showSignal);
        QSignalSpy hidden(view, &TVCBasicStats::hideSignal);
        // The popup stands on the point it is given, its scaled minimum height above it.
        m_main->popupStats(true, QPoint(100, 400));
        QVERIFY(tvc::test::waitForWindowExposed(m_main->statsWindow()));
        QCOMPARE(m_main->statsWindow()->pos(), QPoint(100, 400 - TVCDpiHelper::calculate(m_main, 184)));
        QCOMPARE(shown.count(), 1);
        view->Reset();
        view->Update();
        QCOMPARE(label(view, "cpuUsage"), QStringLiteral("0%"));
        QCOMPARE(label(view, "renderingFramedrop"), QStringLiteral("0 / 0 (0.0%)"));
        QCOMPARE(label(view, "memoryUsage"), QStringLiteral("0MB"));
        QVERIFY(!log.contains(QStringLiteral("[Stats] Status reset."), kModule));

        TVCBasicStats::InitializeValues(true);
        view->Update();
        QVERIFY(log.contains(QStringLiteral("[Stats] Status reset."), kModule));
        QVERIFY(label(view, "memoryUsage").endsWith(QStringLiteral(" MB")));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d%$")).match(label(view, "cpuUsage")).hasMatch());
        // The outputs do not run: their figures are disabled.
        QCOMPARE(state(view, "networkFramedropState"), QStringLiteral("disabled"));
        QCOMPARE(state(view, "encodingFramedropState"), QStringLiteral("disabled"));
        m_main->popupStats(false, QPoint());
        QVERIFY(!m_main->statsWindow()->isVisible());
        QCOMPARE(hidden.count(), 1);
    }

    void thresholds_data()
    {
        QTest::addColumn<QJsonObject>("varno");
        QTest::addColumn<double>("network");
        QTest::addColumn<double>("rendering");
        QTest::addColumn<double>("encoding");
        QTest::addColumn<int>("bufferedMs");
        QTest::newRow("absent") << QJsonObject() << 0.5 << 0.5 << 0.5 << 3000;
        QTest::newRow("numbers") << QJsonObject{{"drop_network_frame_precent_threshold", 0.2},
                                                {"drop_rendering_frame_precent_threshold", 0.3},
                                                {"drop_encoding_frame_precent_threshold", 0.4},
                                                {"buffered_duration_ms", 1500}}
                                 << 0.2 << 0.3 << 0.4 << 1500;
        QTest::newRow("texts") << QJsonObject{{"drop_network_frame_precent_threshold", "0.7"},
                                              {"buffered_duration_ms", "2500"}}
                               << 0.7 << 0.5 << 0.5 << 2500;
        QTest::newRow("not numbers") << QJsonObject{{"drop_network_frame_precent_threshold", "high"},
                                                    {"buffered_duration_ms", QJsonArray()}}
                                     << 0.5 << 0.5 << 0.5 << 3000;
    }
    void thresholds()
    {
        QFETCH(QJsonObject, varno);
        writeVarno(varno);
        TVCVarnoData *data = TVCVarnoData::instance();
        data->initVarnoData();
        QFETCH(double, network);
        QFETCH(double, rendering);
        QFETCH(double, encoding);
        QFETCH(int, bufferedMs);
        QCOMPARE(data->getDropNetworkFramePercentThreshold(), float(network));
        QCOMPARE(data->getDropRenderingFramePercentThreshold(), float(rendering));
        QCOMPARE(data->getDropEncodingFramePercentThreshold(), float(encoding));
        QCOMPARE(data->getBufferedDurationMs(), bufferedMs);
        // A missing key or one that is no number keeps the value read before: back to the
        // defaults for the next row and the tests that follow.
        writeVarno(QJsonObject{{"drop_network_frame_precent_threshold", 0.5},
                               {"drop_rendering_frame_precent_threshold", 0.5},
                               {"drop_encoding_frame_precent_threshold", 0.5},
                               {"buffered_duration_ms", 3000}});
        data->initVarnoData();
    }

    // Each notice speaks once per episode: a warning is a log line, an error a log line with
    // its category and a toast, and raises its warning too; a clear logs the recovery of what
    // was raised only.
    void noticesOncePerEpisode()
    {
        tvc::test::LogCapture log;
        const int toasts = m_frame->getToastCount();
        const QString warning = QStringLiteral("<Basic.Stats.DropNetworkFrame.Warning>");
        const QString error = QStringLiteral("<Basic.Stats.DropNetworkFrame.Error>");

        TVCBasicStats::NotifyState(4, false, 9, 45.0);
        TVCBasicStats::NotifyState(4, false, 10, 46.0);
        QCOMPARE(log.count(QStringLiteral("[Stats] Notify : 9 frames (45.0%) were dropped on the network. ") + warning,
                           kModule),
                 1);
        QCOMPARE(log.count(warning, kModule), 1);
        QCOMPARE(m_frame->getToastCount(), toasts);

        TVCBasicStats::NotifyState(5, false, 12, 55.25);
        TVCBasicStats::NotifyState(5, false, 13, 56.0);
        QCOMPARE(log.count(QStringLiteral("[Stats] Toast : 12 frames (55.3%) were dropped"), kModule), 1);
        QCOMPARE(log.count(error, kModule), 1);
        QCOMPARE(m_frame->getToastCount(), toasts + 1);
        bool category = false;
        for (const auto &record : log.lines(kModule))
            if (QString::fromStdString(record.message).contains(error))
                for (const auto &field : record.fields)
                    category |= field.first == "dropFrameStats" && field.second == "DropNetworkFrame";
        QVERIFY(category);

        TVCBasicStats::NotifyState(5, true);
        TVCBasicStats::NotifyState(5, true);
        TVCBasicStats::NotifyState(4, true);
        QCOMPARE(log.count(QStringLiteral("[Stats] Basic.Stats.DropNetworkFrame.Error state recoverd."), kModule), 1);
        QCOMPARE(log.count(QStringLiteral("[Stats] Basic.Stats.DropNetworkFrame.Warning state recoverd."), kModule), 1);

        // An error straight away marks its warning raised: falling back to a warning is silent.
        TVCBasicStats::NotifyState(3, false, 3100);
        TVCBasicStats::NotifyState(2, false, 300);
        QCOMPARE(log.count(QStringLiteral("[Stats] Toast : 3100 ms of the stream"), kModule), 1);
        QCOMPARE(log.count(QStringLiteral("<Basic.Stats.BufferedDuration.Warning>"), kModule), 0);
        TVCBasicStats::NotifyState(3, true);
        TVCBasicStats::NotifyState(2, true);
        QVERIFY(!TVCBasicStats::noticeRaised(2) && !TVCBasicStats::noticeRaised(3));

        // Out of the table: nothing.
        const int lines = log.lines(kModule).size();
        TVCBasicStats::NotifyState(10, false, 1, 1);
        TVCBasicStats::NotifyState(-1, false, 1, 1);
        QCOMPARE(int(log.lines(kModule).size()), lines);
    }

    // Frames skipped while the encoders start are left out for five updates from the start;
    // the window ends with one line, and a stop and a new start open it again.
    void encoderIgnoreWindowAfterStart()
    {
        tvc::test::NginxRtmpServer nginx;
        auto cleanup = qScopeGuard([&]() {
            m_main->popupStats(false, QPoint());
            nginx.resume();
            stopStreaming();
            nginx.kill();
        });
        m_main->popupStats(true, QPoint(100, 400));
        QVERIFY(tvc::test::waitForWindowExposed(m_main->statsWindow()));
        TVCBasicStats *view = stats();
        view->Update();
        tvc::test::LogCapture log;
        const QString ignored = QStringLiteral("encoder skipped frames, total encoded");
        QVERIFY(startStreaming(nginx));
        for (int update = 1; update <= 5; ++update) {
            QVERIFY2(!log.contains(ignored, kModule), qPrintable(QString::number(update)));
            view->Update();
            const QString shown = label(view, "encodingFramedrop");
            QVERIFY2(shown.startsWith(QStringLiteral("0 / ")) && !shown.startsWith(QStringLiteral("0 / 0 ")),
                     qPrintable(shown));
        }
        QCOMPARE(log.count(ignored, kModule), 1);
        view->Update();
        QCOMPARE(log.count(ignored, kModule), 1);

        // The encoder's rate lowered under the rate the stream started with, as a dynamic bit
        // rate does, is said once; back up, it recovers. The popup hidden, the notices still
        // follow while the texts stay as they were.
        obs_encoder_t *encoder = obs_output_get_video_encoder(handler()->streamOutput);
        QVERIFY(encoder);
        const auto setRate = [encoder](int kbps) {
            OBSDataAutoRelease settings = obs_encoder_get_settings(encoder);
            obs_data_set_int(settings, "bitrate", kbps);
            obs_encoder_update(encoder, settings);
        };
        const QString bitrate = QStringLiteral("<Basic.Stats.TransmissionBitrate.Warning>");
        QVERIFY(!log.contains(bitrate, kModule));
        m_main->popupStats(false, QPoint());
        const QString shownTotal = label(view, "encodingFramedrop");
        setRate(20000);
        view->Update();
        tvc::test::spin(100);
        view->Update();
        QCOMPARE(log.count(bitrate, kModule), 1);
        QCOMPARE(label(view, "encodingFramedrop"), shownTotal);
        setRate(40000);
        view->Update();
        QCOMPARE(log.count(QStringLiteral("[Stats] Basic.Stats.TransmissionBitrate.Warning state recoverd."), kModule), 1);

        stopStreaming();
        view->Update();
        QCOMPARE(state(view, "encodingFramedropState"), QStringLiteral("disabled"));
        QVERIFY(startStreaming(nginx));
        for (int update = 0; update < 5; ++update)
            view->Update();
        QCOMPARE(log.count(ignored, kModule), 2);
    }

    // nginx frozen mid-stream: the output drops frames, the drop crosses the warning and then
    // the error threshold, each said once (the error with one toast); the server back, the
    // figure falls under 30 % and both recover. A reset then re-bases every figure.
    void frozenServerRaisesNetworkDrops()
    {
        tvc::test::NginxRtmpServer nginx;
        auto cleanup = qScopeGuard([&]() {
            nginx.resume();
            stopStreaming();
            nginx.kill();
        });
        QVERIFY(startStreaming(nginx));
        m_main->popupStats(true, QPoint(100, 400));
        QVERIFY(tvc::test::waitForWindowExposed(m_main->statsWindow()));
        TVCBasicStats *view = stats();
        tvc::test::LogCapture log;
        const int toasts = m_frame->getToastCount();
        view->Reset();
        view->Update();
        QVERIFY(label(view, "networkFramedrop").startsWith(QStringLiteral("0 / ")));
        QCOMPARE(state(view, "networkFramedropState"), QString());
        // The frame's status bar shows the figures the view samples.
        QVERIFY2(tvc::test::waitFor(
                     [&]() {
                         view->Update();
                         if (statusText(m_frame, QStringLiteral("Bitrate ")) != QLatin1String("Bitrate 0 kb/s"))
                             return true;
                         tvc::test::spin(250);
                         return false;
                     },
                     kPatienceMs),
                 qPrintable(statusText(m_frame, QStringLiteral("Bitrate "))));

        nginx.pause();
        const QString error = QStringLiteral("<Basic.Stats.DropNetworkFrame.Error>");
        QVERIFY(updateUntilLogged(error, log));
        QCOMPARE(state(view, "networkFramedropState"), QStringLiteral("error"));
        QVERIFY(log.contains(QStringLiteral("[Stats] Toast : "), kModule));
        for (int update = 0; update < 3; ++update) {
            tvc::test::spin(200);
            view->Update();
        }
        QCOMPARE(log.count(error, kModule), 1);
        QVERIFY(log.count(QStringLiteral("<Basic.Stats.DropNetworkFrame.Warning>"), kModule) <= 1);
        // A loaded machine may also toast its encoder or render lag: the drop's toast is one of them.
        QVERIFY2(m_frame->getToastCount() - toasts == log.count(QStringLiteral("[Stats] Toast : "), kModule),
                 qPrintable(log.messages().filter(QStringLiteral("oast")).join(QLatin1Char('\n'))));
        // Held packets show as buffered time: more than five frames is a warning.
        QVERIFY(log.contains(QStringLiteral("<Basic.Stats.BufferedDuration.Warning>"), kModule));

        nginx.resume();
        QVERIFY(updateUntilLogged(QStringLiteral("[Stats] Basic.Stats.DropNetworkFrame.Error state recoverd."), log));
        QVERIFY(log.contains(QStringLiteral("[Stats] Basic.Stats.DropNetworkFrame.Warning state recoverd."), kModule));
        QCOMPARE(state(view, "networkFramedropState"), QString());
        QCOMPARE(log.count(error, kModule), 1);

        const QString before = label(view, "networkFramedrop");
        QVERIFY2(!before.startsWith(QStringLiteral("0 / ")), qPrintable(before));
        view->Reset();
        view->Update();
        QVERIFY2(label(view, "networkFramedrop").startsWith(QStringLiteral("0 / ")), qPrintable(label(view, "networkFramedrop")));
        QCOMPARE(label(view, "renderingFramedrop"), QStringLiteral("0 / 0 (0.0%)"));
        QCOMPARE(label(view, "encodingFramedrop"), QStringLiteral("0 / 0 (0.0%)"));
        m_main->popupStats(false, QPoint());
    }
};

TVC_TEST_MAIN_STUDIO(tst_stats)

#include "tst_stats.moc"
