// The status bar's 3 s quality and volume reports against the loopback HTTP fixture as the
// status service: they start with the frame's first show, go out idle with zero rates, measure a
// stream from its second report on, carry the output's audio while streaming, and stay home
// without Internet or once the program is exiting.
#include "StatusTestStudio.h"

#include "HttpTestServer.h"
#include "LogCapture.h"
#include "NginxRtmpServer.h"
#include "ThreadState.h"

#include "TVCBasicStatusBar.h"
#include "TVCNetworkMonitor.h"
#include "app-state.h"
#include "frontkit.h"
#include "TestWindowWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTimer>

namespace {

const QByteArray kQualityPath = "/status/talvo/output/quality";
const QByteArray kVolumePath = "/status/talvopc/volume";
const QByteArray kGatewayKey = "status-reports-key";

QTimer *uploadTimer(TVCBasicStatusBar &bar)
{
    for (QTimer *timer : bar.findChildren<QTimer *>())
        if (timer->interval() == 3000)
            return timer;
    return nullptr;
}

} // namespace

class tst_status_reports : public QObject {
    Q_OBJECT

    tvc::test::StatusTestStudio m_studio;
    tvc::test::HttpTestServer m_server;
    QWidget *m_frame = nullptr;
    TVCBasicStatusBar *m_bar = nullptr;
    int m_ticks = 0;

    QList<QJsonObject> reports(const QByteArray &path) const
    {
        QList<QJsonObject> found;
        for (const tvc::test::RecordedRequest &request : m_server.requests())
            if (request.path == path)
                found << QJsonDocument::fromJson(request.body).object();
        return found;
    }
    int reportCount() const { return reports(kQualityPath).size() + reports(kVolumePath).size(); }
    bool waitForReports(const QByteArray &path, int count)
    {
        return tvc::test::waitFor([&]() { return reports(path).size() >= count; }, 60000);
    }
    bool waitForTicks(int count)
    {
        const int until = m_ticks + count;
        return tvc::test::waitFor([&]() { return m_ticks >= until; }, 60000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY(m_server.start());
        m_server.setDefaultResponse(tvc::test::HttpTestResponse::json(QByteArray("{}")));
        QSettings settings(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
        settings.setValue("Services/StatusAddress", m_server.urlString("/status"));
        settings.setValue("Services/GatewayKey", QString::fromLatin1(kGatewayKey));
        settings.sync();
        QString why;
        QVERIFY2(m_studio.start(&why), qPrintable(why));

        // The reports begin at the frame's first show, which comes before the program installs
        // the bar's filter on its frame.
        m_frame = new QWidget;
        m_bar = new TVCBasicStatusBar(m_frame);
        m_frame->resize(1000, 40);
        QVERIFY(!uploadTimer(*m_bar));
        m_frame->show();
        QVERIFY(tvc::test::waitForWindowExposed(m_frame));
        QTimer *timer = uploadTimer(*m_bar);
        QVERIFY(timer);
        connect(timer, &QTimer::timeout, this, [this]() { ++m_ticks; });
        m_frame->hide();
        m_frame->show();
        QCOMPARE(m_bar->findChildren<QTimer *>().size(), 1);
    }

    void cleanupTestCase()
    {
        delete m_frame;
        m_studio.stop();
    }

    void init() { m_server.clear(); }

    // Nothing runs: a signed quality report every tick with the user code, the session and
    // zero rates and drops; no audio source and no output, so no volume report.
    void idleReports()
    {
        QVERIFY(waitForReports(kQualityPath, 2));
        QVERIFY(waitForTicks(1));
        QVERIFY(reports(kVolumePath).isEmpty());
        tvc::test::RecordedRequest request;
        for (const tvc::test::RecordedRequest &each : m_server.requests())
            if (each.path == kQualityPath)
                request = each;
        QVERIFY(tvc::test::HttpTestServer::verifySignedUrl(request, kGatewayKey).valid);
        QVERIFY(request.header("Content-Type").startsWith("application/json"));

        const QJsonObject report = reports(kQualityPath).constLast();
        for (const char *key : {"streamBitrate", "recordBitrate", "dropEncodeFrame", "dropNetworkFrame",
                                "dbrStreamBitrate", "realStreamBitrate", "realRecordBitrate",
                                "bufferedVideoDurationMS", "recordedDataSizeMB", "gpuUsageTalvo", "gpuUsageTotal"})
            QVERIFY2(report.contains(QLatin1String(key)) && report.value(QLatin1String(key)).toInt() == 0, key);
        QCOMPARE(report.value("quiloSession").toString(), QStringLiteral("status-session"));
        QVERIFY(report.contains("userID"));
        QCOMPARE(report.value("renderFPS").toInt(), 30);
        QVERIFY(report.value("memoryUsing").toInt() > 0);
        QVERIFY(report.value("availableStorage").toInt() > 0);
        QVERIFY(report.value("unixTime").toDouble() > 1.6e12);
        QCOMPARE(qint64(report.value("unixTime").toDouble()) % 1000, 0);
        // No GPU engine figures on this machine: their keys stay out.
        QVERIFY(!report.contains("gpuCount"));
        QVERIFY(!report.contains("procGpuUsageRender"));
        QCOMPARE(report.size(), 21);
    }

    // Idle, each audio source of the mixer is listed by name and handle, with no output entry.
    void volumeReportListsAudioSources()
    {
        obs_source_info audio = {};
        audio.id = "tvc_status_audio";
        audio.type = OBS_SOURCE_TYPE_INPUT;
        audio.output_flags = OBS_SOURCE_AUDIO;
        audio.get_name = [](void *) { return "status test audio"; };
        audio.create = [](obs_data_t *, obs_source_t *source) -> void * { return source; };
        audio.destroy = [](void *) {};
        obs_register_source(&audio);
        OBSSourceAutoRelease mic = obs_source_create("tvc_status_audio", "Mic \"desk\"", nullptr, nullptr);
        QVERIFY(mic);
        m_studio.main->ActivateAudioSource(OBSSource(mic.Get()));

        QVERIFY(waitForReports(kVolumePath, 1));
        const QJsonObject volume = reports(kVolumePath).constFirst();
        const QJsonArray sources = QJsonDocument::fromJson(volume.value("sources").toString().toUtf8()).array();
        QCOMPARE(sources.size(), 1);
        const QJsonObject entry = sources.first().toObject();
        QCOMPARE(entry.value("sourceName").toString(), QStringLiteral("Mic \"desk\""));
        QCOMPARE(entry.value("sourceId").toString(), QString::number(reinterpret_cast<quintptr>(mic.Get())));
        QVERIFY(entry.contains("volValue"));
        QCOMPARE(qint64(volume.value("unixTime").toDouble()) % 1000, 0);

        m_studio.main->DeactivateAudioSource(OBSSource(mic.Get()));
    }

    // The first report of a stream has no measured rate yet and counts drops from there; the
    // next one measures it. The volume report ends with the output's audio while streaming.
    void streamReports()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY(nginx.start());
        m_studio.useServer(nginx.serverUrl(), "status-reports-stream");
        m_studio.events.clear();
        QVERIFY(m_studio.main->StartStreaming());
        QVERIFY(m_studio.waitForEvent(1));
        m_server.clear();

        auto streamed = [this]() {
            QList<QJsonObject> found;
            for (const QJsonObject &report : reports(kQualityPath))
                if (report.value("streamBitrate").toInt() != 0)
                    found << report;
            return found;
        };
        QVERIFY(tvc::test::waitFor([&]() { return streamed().size() >= 2; }, 60000));
        const QJsonObject first = streamed().at(0);
        const QJsonObject second = streamed().at(1);
        QCOMPARE(first.value("streamBitrate").toInt(), 2500);
        QCOMPARE(first.value("realStreamBitrate").toInt(), 0);
        QCOMPARE(first.value("dropNetworkFrame").toInt(), 0);
        QVERIFY2(second.value("realStreamBitrate").toInt() > 0,
                 qPrintable(QString::number(second.value("realStreamBitrate").toInt())));

        QVERIFY(waitForReports(kVolumePath, 1));
        const QJsonObject volume = reports(kVolumePath).constLast();
        QCOMPARE(volume.value("session").toString(), QStringLiteral("status-session"));
        QVERIFY(volume.contains("userId"));
        const QJsonArray sources = QJsonDocument::fromJson(volume.value("sources").toString().toUtf8()).array();
        QVERIFY(!sources.isEmpty());
        const QJsonObject output = sources.last().toObject();
        QCOMPARE(output.value("sourceName").toString(), QStringLiteral("Output Audio"));
        QCOMPARE(output.value("sourceId").toString(), QStringLiteral("0"));

        QVERIFY(m_studio.stopStreaming());
    }

    // Without Internet, ticks send nothing; once it is back they send again.
    void offlineSendsNothing()
    {
        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(false);
        QVERIFY(waitForTicks(1));
        m_server.clear();
        QVERIFY(waitForTicks(2));
        QCOMPARE(reportCount(), 0);
        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(true);
        QVERIFY(waitForReports(kQualityPath, 1));
    }

    // Once the program is exiting a tick only writes its warning.
    void exitingOnlyWarns()
    {
        tvc::test::LogCapture log;
        tvc_set_app_exiting(true);
        QVERIFY(waitForTicks(1));
        m_server.clear();
        QVERIFY(waitForTicks(2));
        tvc_set_app_exiting(false);
        QCOMPARE(reportCount(), 0);
        QVERIFY(log.contains(QStringLiteral("Invalid invoking in TVCBasicStatusBar::UploadStatus"), "main/main-menu"));
    }

    // Last: the reports' sampling thread ends with the bar, not at the process's exit, where it
    // would read files while Qt's globals are being destroyed.
    void samplingEndsWithTheBar()
    {
        const auto samplers = [] {
            int count = 0;
            for (pid_t tid : tvc::test::threadIds()) {
                QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
                if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "perf sampler")
                    ++count;
            }
            return count;
        };
        QVERIFY(waitForReports(kQualityPath, 1));
        QCOMPARE(samplers(), 1);
        delete m_frame;
        m_frame = nullptr;
        QCOMPARE(samplers(), 0);
    }
};

TVC_TEST_MAIN_STUDIO(tst_status_reports)

#include "tst_status_reports.moc"
