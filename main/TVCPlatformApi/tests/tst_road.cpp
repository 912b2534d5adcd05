// The road as a user walks it, through the real main window's widgets under X: a colour source
// added through the sources dock's add button and its dialogs, a custom RTMP channel added
// through the channel area and the editor's fields, switched on, GO LIVE pressed; nginx gets
// H.264 and AAC at the canvas size, the local services see the live's start, heartbeats and
// end; END LIVE; a recording started and stopped with REC reads whole. Then the ordinary log
// holds none of the secrets the road used (stream key, password, session token, gateway
// signature), and after the studio's shutdown libobs's count of leaked allocations is logged.
// Pointer and keys go through the widgets (QTest) and the X server's pointer (xdotool, for hovers);
// no store method is called.
#include "DockDoubleClick.h"
#include "GoLiveStudio.h"
#include "MediaProbe.h"
#include "LivePeers.h"
#include "NginxRtmpServer.h"
#include "RoadSteps.h"

#include "TVCAddSourceItem.h"
#include "TVCAddSourceView.h"
#include "TVCMainView.h"
#include "tracelog-testing.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include <util/bmem.h>

using tvc::test::GoLiveStudio;
using tvc::test::Steps;
using tvc::test::typeInto;
using tvc::test::visibleChild;
using tvc::test::visibleTopLevel;
using tvc::test::waitFor;

namespace {

constexpr int kPatienceMs = tvc::test::kRoadPatienceMs;
constexpr qint64 kLiveMs = 12000;
const QString kStreamKey = QStringLiteral("road-key-7f3a91");
const QString kPassword = QStringLiteral("road-pass-c41e");

} // namespace

class tst_road : public QObject {
    Q_OBJECT

    tvc::test::LivePeers m_peers;
    GoLiveStudio m_studio;
    QString m_recordFolder;
    QWidget *m_frame = nullptr;

    QAbstractButton *frameButton(const char *name) const
    {
        return visibleChild<QAbstractButton>(m_frame, QString::fromLatin1(name));
    }

    QList<QJsonObject> servicesSaw(const QString &pattern) const
    {
        const QRegularExpression path(pattern);
        QList<QJsonObject> seen;
        for (const QJsonObject &line : m_peers.services.requestLog())
            if (path.match(line.value(QStringLiteral("path")).toString()).hasMatch())
                seen << line;
        return seen;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY2(tvc::test::hasXdotool(), "xdotool is needed (scripts/setup.sh installs it)");
        // Signed in as the run command signs in its user: the services' session in the user cache.
        QVERIFY2(m_peers.start(), qPrintable(m_peers.error()));
        QVERIFY(m_studio.startApplication());
        m_recordFolder = tvc::test::TestEnvironment::root() + QStringLiteral("/recordings");
        QVERIFY(QDir().mkpath(m_recordFolder));
        // Where a user's settings would put the recordings.
        config_t *profile = m_studio.main->GetProfileConfig();
        config_set_string(profile, "SimpleOutput", "FilePath", m_recordFolder.toUtf8().constData());
        config_set_string(profile, "SimpleOutput", "RecFormat", "mkv");
        config_set_uint(profile, "Output", "MaxRetries", 0);
        m_studio.main->ResetOutputs();
        m_frame = App()->GetMainView();
        QVERIFY(tvc::test::showWholeFrame(m_frame));
        // The first synchronisation with the services is over before the user acts.
        QVERIFY(waitFor([] { return GoLiveStudio::store()->initialized.load() && GoLiveStudio::store()->isIdle(); },
                        kPatienceMs));
    }

    void cleanupTestCase()
    {
        if (m_frame)
            m_frame->hide();
    }

    void colourSourceThroughTheAddSourceDialogs()
    {
        Steps steps;
        steps.when(QStringLiteral("the add-source dialog"), [] { return QApplication::activeModalWidget(); },
                   [](QWidget *modal) {
                       auto *view = qobject_cast<TVCAddSourceView *>(modal);
                       QVERIFY2(view, modal->metaObject()->className());
                       for (TVCAddSourceItem *item : view->findChildren<TVCAddSourceItem *>())
                           if (item->sourceId() == QLatin1String("color_source_v3"))
                               QTest::mouseClick(item, Qt::LeftButton);
                       QCOMPARE(view->GetSelectSourceId(), QStringLiteral("color_source_v3"));
                       QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("buttonOK")), Qt::LeftButton);
                   });
        steps.when(QStringLiteral("the name dialog"),
                   [] {
                       QWidget *modal = QApplication::activeModalWidget();
                       return modal && modal->inherits("TVCBasicSourceSelect") ? modal : nullptr;
                   },
                   [](QWidget *dialog) {
                       auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
                       QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                   });
        steps.when(QStringLiteral("the properties window"), [] { return visibleTopLevel("TVCBasicProperties"); },
                   [](QWidget *window) {
                       auto *buttons = window->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
                       QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                   });
        QAbstractButton *add = frameButton("addSourceBtn");
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY2(steps.waitDone(), qPrintable(QStringLiteral("waiting for ") + steps.pending()));
        QVERIFY(waitFor([] { return !visibleTopLevel("TVCBasicProperties"); }));
        OBSSourceAutoRelease scene = m_studio.main->GetCurrentScene();
        int colours = 0;
        obs_scene_enum_items(
            obs_scene_from_source(scene),
            [](obs_scene_t *, obs_sceneitem_t *item, void *count) {
                if (!strcmp(obs_source_get_id(obs_sceneitem_get_source(item)), "color_source_v3"))
                    ++*static_cast<int *>(count);
                return true;
            },
            &colours);
        QCOMPARE(colours, 1);
    }

    void customRtmpChannelThroughTheEditor()
    {
        auto *rtmp = visibleChild<QToolButton>(m_frame, QStringLiteral("Custom RTMP"));
        QVERIFY(rtmp);
        // The add button shows as the pointer enters it; a window of another test that was on top
        // makes the frame come up again and the pointer enter anew.
        auto *hover = rtmp->findChild<QToolButton *>(QStringLiteral("hoverBtn"));
        QVERIFY(hover);
        QVERIFY(tvc::test::pointAt(rtmp, [hover] { return hover->isVisible(); }));

        Steps steps;
        steps.when(QStringLiteral("the RTMP editor"),
                   [] {
                       QWidget *modal = QApplication::activeModalWidget();
                       return modal && modal->findChild<QLineEdit *>(QStringLiteral("RTMPUrlEdit")) ? modal : nullptr;
                   },
                   [this](QWidget *editor) {
                       typeInto(editor->findChild<QLineEdit *>(QStringLiteral("RTMPUrlEdit")), m_peers.nginx.serverUrl());
                       typeInto(editor->findChild<QLineEdit *>(QStringLiteral("StreamKeyEdit")), kStreamKey);
                       typeInto(editor->findChild<QLineEdit *>(QStringLiteral("NameEdit")), QStringLiteral("Road"));
                       typeInto(editor->findChild<QLineEdit *>(QStringLiteral("UserIDEdit")), QStringLiteral("road-user"));
                       typeInto(editor->findChild<QLineEdit *>(QStringLiteral("UserPasswordEdit")), kPassword);
                       QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("SaveBtn")), Qt::LeftButton);
                   });
        QTest::mouseClick(hover, Qt::LeftButton);
        QVERIFY2(steps.waitDone(), qPrintable(QStringLiteral("waiting for ") + steps.pending()));

        // The card comes once the services took the channel; its switch turns it on.
        QWidget *card = nullptr;
        QVERIFY(waitFor([this, &card] {
            card = visibleChild<QWidget>(m_frame, QStringLiteral("ChannelCapsule"));
            return card != nullptr;
        }, kPatienceMs));
        QVERIFY(waitFor([] { return GoLiveStudio::store()->isIdle(); }, kPatienceMs));
        auto *enable = card->findChild<QPushButton *>(QStringLiteral("EnableSwitch"));
        QVERIFY(enable);
        if (!enable->isChecked()) {
            QVERIFY(tvc::test::pointAt(card, [enable] { return enable->isVisible(); }));
            QTest::mouseClick(enable, Qt::LeftButton);
        }
        QVERIFY(waitFor([] { return GoLiveStudio::store()->getCurrentSelectedChannels().size() == 1; }, kPatienceMs));
    }

    void goLiveAndEndLive()
    {
        QAbstractButton *goLive = frameButton("GoLiveShift");
        QVERIFY(goLive);
        // Enabled once the channel area has taken the switched-on channel.
        QVERIFY(waitFor([goLive] { return goLive->isEnabled(); }, kPatienceMs));
        QElapsedTimer live;
        QTest::mouseClick(goLive, Qt::LeftButton);
        QVERIFY(GoLiveStudio::waitForStatus(TVCPlatformApi::Living));
        live.start();
        QVERIFY(waitFor([this] { return QFileInfo(m_peers.nginx.recordingOf(kStreamKey)).size() > 100000; }, kPatienceMs));
        // A heartbeat goes out every ten seconds of a broadcast.
        QVERIFY(waitFor([this] { return !servicesSaw(QStringLiteral("/heartbeat$")).isEmpty(); }, kPatienceMs));
        QVERIFY(waitFor([&live] { return live.elapsed() >= kLiveMs; }, kLiveMs + 5000));
        // The output ran until the end was asked; the file holds what it sent.
        tvc::test::SentVideo sent = tvc::test::SentVideo::stream();
        QVERIFY(sent.active());

        // The live-end summary follows, closed by its OK button; a question before it (whether
        // to end) is answered yes.
        QString pending;
        QVERIFY2(tvc::test::endLiveThroughSummary(goLive, &pending), qPrintable(QStringLiteral("waiting for ") + pending));
        QVERIFY(GoLiveStudio::waitForRest());

        QCOMPARE(servicesSaw(QStringLiteral("/live/.*start$")).size(), 1);
        QVERIFY(!servicesSaw(QStringLiteral("/live/.*/end$")).isEmpty());
        const QString pushed = m_peers.nginx.recordingOf(kStreamKey);
        obs_video_info video;
        QVERIFY(obs_get_video_info(&video));
        QString streams;
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(pushed), int(video.base_width), int(video.base_height),
                                          &streams),
                 qPrintable(streams));
        const double seconds = tvc::test::probeDuration(pushed);
        const double sentSeconds = sent.takeSeconds();
        QVERIFY2(tvc::test::SentVideo::held(seconds, sentSeconds),
                 qPrintable(QStringLiteral("file %1 s, sent %2 s").arg(seconds).arg(sentSeconds)));
    }

    void recordWithRec()
    {
        QAbstractButton *rec = frameButton("Record");
        QVERIFY(rec);
        QTest::mouseClick(rec, Qt::LeftButton);
        QVERIFY(waitFor([this] { return m_studio.main->RecordingActive(); }, kPatienceMs));
        QElapsedTimer recording;
        recording.start();
        QVERIFY(waitFor([&recording] { return recording.elapsed() >= 4000; }, 10000));
        tvc::test::SentVideo sent = tvc::test::SentVideo::recording();
        QVERIFY(sent.active());
        QTest::mouseClick(rec, Qt::LeftButton);
        QVERIFY(waitFor([this] {
            return !m_studio.main->RecordingActive()
                   && GoLiveStudio::store()->currentRecordState() == ChannelData::RecordReady;
        }, kPatienceMs));
        const QStringList files = QDir(m_recordFolder).entryList({QStringLiteral("*.mkv")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString recorded = m_recordFolder + QLatin1Char('/') + files.first();
        const double sentSeconds = sent.takeSeconds();
        const QString counts = QStringLiteral("%1 bytes, sent %2 s").arg(QFileInfo(recorded).size()).arg(sentSeconds);
        QVERIFY2(tvc::test::probeStreams(recorded).size() == 2, qPrintable(counts));
        const double seconds = tvc::test::probeDuration(recorded);
        QVERIFY2(tvc::test::SentVideo::held(seconds, sentSeconds), qPrintable(QStringLiteral("file %1 s, ").arg(seconds) + counts));
    }

    // What the road used as secrets stays out of the ordinary log file.
    void noSecretInTheOrdinaryLog()
    {
        QFile log(QString::fromStdString(tracelog::testing::currentLogFilePath()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        // The road's own steps are there: the file is the studio's.
        QVERIFY(text.contains("addSourceMenu"));
        QStringList secrets{kStreamKey, kPassword, QString::fromLatin1(m_peers.services.sessionToken()),
                            QString::fromLatin1(m_peers.services.checkToken())};
        // Every gateway signature the services checked on the road.
        for (const QJsonObject &request : m_peers.services.requestLog()) {
            const QString query = request.value(QStringLiteral("query")).toString();
            const QRegularExpressionMatch md = QRegularExpression(QStringLiteral("(?:^|&)md=([^&]+)")).match(query);
            if (md.hasMatch())
                secrets << md.captured(1);
        }
        QVERIFY(secrets.size() > 4);
        for (const QString &secret : qAsConst(secrets)) {
            QVERIFY(!secret.isEmpty());
            QVERIFY2(!text.contains(secret.toUtf8()), qPrintable(QStringLiteral("the ordinary log holds ") + secret));
        }
    }
};

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));
    int result = 0;
    {
        TVCApp app(argc, argv, nullptr);
        tst_road test;
        QTEST_SET_MAIN_SOURCE_PATH
        result = tvc::test::exec(&test, argc, argv);
    }
    // After the application's own shutdown, as the program's entry logs it: the road leaves
    // nothing of libobs behind.
    const long leaks = bnum_allocs();
    std::printf("Number of memory leaks: %ld\n", leaks);
    if (leaks != 0) {
        std::fprintf(stderr, "FAIL: libobs allocations left at exit: %ld\n", leaks);
        return result ? result : 1;
    }
    return result;
}

#include "tst_road.moc"
