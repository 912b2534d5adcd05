// A user's first broadcast in the real studio: first run (studio mode), the local services and
// nginx on free ports, one custom RTMP channel, recording with the stream, about ten seconds
// live, then finish. Both files are checked with ffprobe and a screenshot taken while live is
// kept beside the test programs.
#include "GoLiveStudio.h"
#include "MediaProbe.h"
#include "LivePeers.h"
#include "NginxRtmpServer.h"

#include "TVCMainView.h"
#include "obs-ext-watermark.h"
#include "TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

using tvc::test::GoLiveStudio;
using tvc::test::waitFor;

namespace {

constexpr qint64 kLiveMs = 10000;

// The codecs and the picture size of a file's streams.
QStringList describe(const QJsonArray &streams)
{
    QStringList parts;
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        QString part = stream.value(QStringLiteral("codec_name")).toString();
        if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
            part += QStringLiteral(" %1x%2").arg(stream.value(QStringLiteral("width")).toInt())
                        .arg(stream.value(QStringLiteral("height")).toInt());
        parts << part;
    }
    parts.sort();
    return parts;
}

} // namespace

class tst_golive_end_to_end : public QObject {
    Q_OBJECT

    tvc::test::LivePeers m_peers;
    GoLiveStudio m_studio;
    QString m_recordFolder;

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY2(m_peers.start(), qPrintable(m_peers.error()));
        // As the run command writes it.
        QVERIFY(m_peers.setServiceSetting(QStringLiteral("LocalRtmpServer"), m_peers.nginx.serverUrl()));
        QVERIFY(m_studio.start());
        m_recordFolder = tvc::test::TestEnvironment::root() + QStringLiteral("/recordings");
        QVERIFY(QDir().mkpath(m_recordFolder));
    }

    void cleanupTestCase()
    {
        QVERIFY(GoLiveStudio::removeAllChannels());
    }

    void goLiveWithRecordingAndFinish()
    {
        TVCBasic *main = m_studio.main;
        QVERIFY(main->IsPreviewProgramMode());
        config_set_bool(App()->GlobalConfig(), "BasicWindow", "RecordWhenStreaming", true);
        config_t *profile = main->GetProfileConfig();
        config_set_string(profile, "SimpleOutput", "FilePath", m_recordFolder.toUtf8().constData());
        config_set_string(profile, "SimpleOutput", "RecFormat", "mkv");
        main->ResetOutputs();

        const QString key = QStringLiteral("first-live");
        QVERIFY(!GoLiveStudio::addSyncedRtmpChannel(m_peers.nginx.serverUrl(), key, 1).isEmpty());
        GoLiveStudio::requestLive();
        QVERIFY(GoLiveStudio::waitForStatus(TVCPlatformApi::Living));
        QVERIFY(waitFor([main]() { return main->RecordingActive(); }));
        QElapsedTimer live;
        live.start();

        // Seen once the ingest server has received a good part of the broadcast.
        QVERIFY(waitFor([this, &key]() { return QFileInfo(m_peers.nginx.recordingOf(key)).size() > 100000; },
                        tvc::test::kGoLivePatienceMs));
        // The policy of the local services puts the program's own watermark on the picture.
        QVERIFY(obs_watermark_is_active());
        const QImage shot = App()->GetMainView()->grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/golive-while-live.png")));

        QVERIFY(waitFor([&live]() { return live.elapsed() >= kLiveMs; }, kLiveMs + 5000));
        // Both outputs ran until the end was asked; each file holds what its output sent.
        tvc::test::SentVideo sentStream = tvc::test::SentVideo::stream();
        tvc::test::SentVideo sentRecording = tvc::test::SentVideo::recording();
        QVERIFY(sentStream.active());
        QVERIFY(sentRecording.active());
        GoLiveStudio::requestFinish();
        QVERIFY(GoLiveStudio::waitForRest());
        QVERIFY(waitFor([]() { return GoLiveStudio::store()->currentRecordState() == ChannelData::RecordReady; }));
        QCOMPARE(GoLiveStudio::coordinator()->getLiveStatus(), int(TVCPlatformApi::Normal));
        QCOMPARE(int(GoLiveStudio::store()->currentBroadcastState()), int(ChannelData::ReadyState));

        const QString pushed = m_peers.nginx.recordingOf(key);
        const QStringList files = QDir(m_recordFolder).entryList({QStringLiteral("*.mkv")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString recorded = m_recordFolder + QLatin1Char('/') + files.first();
        const QStringList expected{QStringLiteral("aac"), QStringLiteral("h264 1920x1080")};
        QCOMPARE(describe(tvc::test::probeStreams(pushed)), expected);
        QCOMPARE(describe(tvc::test::probeStreams(recorded)), expected);
        const std::pair<QString, double> sent[] = {{pushed, sentStream.takeSeconds()},
                                                   {recorded, sentRecording.takeSeconds()}};
        for (const auto &[file, sentSeconds] : sent) {
            const double seconds = tvc::test::probeDuration(file);
            QVERIFY2(tvc::test::SentVideo::held(seconds, sentSeconds) && seconds < 30,
                     qPrintable(QStringLiteral("%1: file %2 s, sent %3 s").arg(file).arg(seconds).arg(sentSeconds)));
        }

        // Nothing of the watermark stays on the program view once no output runs (it goes with the
        // last output's end, which a loaded machine may report after the rest state).
        QVERIFY(waitFor([]() { return !obs_watermark_is_active(); }));
        // In the bottom-right corner of what nginx received (at a quarter of 1920 x 1080): the
        // yellow mark of the program's own picture, and nowhere else.
        const QImage frame = tvc::test::probeFrameAt(pushed, 3.0, QSize(480, 270));
        QVERIFY(!frame.isNull());
        int inCorner = 0, elsewhere = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const QColor c = frame.pixelColor(x, y);
                if (c.red() > 200 && c.green() > 200 && c.blue() < 100)
                    ++(x >= 380 && y >= 220 ? inCorner : elsewhere);
            }
        }
        QVERIFY2(inCorner >= 20 && elsewhere == 0, qPrintable(QStringLiteral("%1 %2").arg(inCorner).arg(elsewhere)));

        // The broadcast's result went to the statistics service, as a direct push.
        QVERIFY(waitFor([this]() { return !m_peers.services.requestsTo(QStringLiteral("/talvo_pc/stat/talvopc/liverecord")).isEmpty(); }));
    }
};

TVC_TEST_MAIN_STUDIO(tst_golive_end_to_end)

#include "tst_golive_end_to_end.moc"
