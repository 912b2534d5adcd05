// The studio's virtual camera with the camera plug-in loaded: the output handler starts the
// plug-in's virtualcam_output, the frontend events of starting, started and stopped arrive in
// order, and a program that opens the camera reads the program's picture, also when another user
// of the machine took the frame queue's well-known name. Where the camera has to use that name,
// the window says in plain words why it cannot start.
#include "BasicOutputHandler.h"
#include "ObsPluginModule.h"
#include "OtherUser.h"
#include "OutputsTestStage.h"
#include "QueuedAlerts.h"
#include "TVCApp.h"
#include "TVCApplication.h"
#include "TVCBasic.h"
#include "TVCMainView.h"
#include "TVCPopupMenu.h"
#include "TVCSideBar.h"
#include "TVCStudioAPI.h"
#include "TVCTranslator.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"
#include "log-setup.h"
#include "TestPaths.h"
#include "TestSkip.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The frame queue's well-known name, as the camera plug-in makes it.
QByteArray wellKnownQueueName()
{
    return qgetenv("TVC_VCAM_QUEUE_NAME") + '-' + QByteArray::number(geteuid());
}

// A segment that another user (tvc::test::kOtherUid) made under the well-known name, as anyone on the machine
// can in /dev/shm; removed again when it goes, also when the case failed. Needs root.
class OtherUsersQueue {
public:
    OtherUsersQueue()
    {
        const QByteArray name = wellKnownQueueName();
        const pid_t child = fork();
        if (child == 0) {
            if (!tvc::test::becomeOtherUser())
                _exit(9);
            const int fd = shm_open(name.constData(), O_CREAT | O_EXCL | O_RDWR, 0644);
            _exit(fd >= 0 && ftruncate(fd, 4096) == 0 ? 0 : 1);
        }
        int status = -1;
        m_made = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~OtherUsersQueue() { shm_unlink(wellKnownQueueName().constData()); }
    bool made() const { return m_made; }

private:
    bool m_made = false;
};

} // namespace

class tst_vcam_output : public QObject {
    Q_OBJECT

    tvc::test::OutputsTestStage m_stage;
    TVCMainView *m_frame = nullptr;
    TVCBasic *m_main = nullptr;
    QList<int> m_events;
    QTemporaryDir m_dir;
    QTemporaryDir m_program;
    QString m_previousFolder;
    QAction *m_menuEntry = nullptr;
    // Qt's tr() through the program's text lookup, as the program installs it.
    TVCTranslator m_translator;

    BasicOutputHandler *handler() const { return m_main->GetOutputHandler(); }
    bool buttonOn() const
    {
        const QAbstractButton *button = m_frame->sideBar()->sidebarButton(9);
        return button && button->property("showMode").toBool();
    }

    // A program opens the camera and reads 20 frames: the last one's picture in the middle.
    QByteArray consumedPicture(const QString &name)
    {
        tvc::test::TestChildProcess consumer;
        const QString file = m_dir.filePath(name);
        consumer.start(tvc::test::treePath(TVC_VCAM_CONSUMER), {tvc::test::treePathUtf8(TVC_VCAM_MODULE), "read", "-", "0", "0", "20", file});
        if (!consumer.waitForFinished(60000))
            return {};
        const QByteArray out = consumer.readAllStandardOutput();
        if (!out.contains("current 201 320x180 333333"))
            return out;
        QFile last(file + QStringLiteral(".last"));
        return last.open(QIODevice::ReadOnly) ? last.readAll() : QByteArray();
    }

    static QString stageColour(const QByteArray &picture)
    {
        if (picture.size() != 320 * 180 * 3 / 2)
            return QString::fromUtf8(picture);
        const int y = uint8_t(picture[320 * 90 + 160]);
        const int cb = uint8_t(picture[320 * 180 + 320 * 45 + 160]);
        const int cr = uint8_t(picture[320 * 180 + 320 * 45 + 161]);
        // The stage's colour (red 0xc0, green 0x70, blue 0x30) in BT.601 limited range: Y 127,
        // Cb 88, Cr 168, within the GPU conversion's rounding.
        if (qAbs(y - 127) <= 4 && qAbs(cb - 88) <= 4 && qAbs(cr - 168) <= 4)
            return QStringLiteral("stage");
        return QStringLiteral("%1 %2 %3").arg(y).arg(cb).arg(cr);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        qputenv("TVC_VCAM_QUEUE_NAME", QByteArray("/tvc-studio-vcam-test-") + QByteArray::number(getpid()));
        tvc_log_setup("vcam-session", "vcam-sub", "talvocast-pc", "", std::chrono::steady_clock::now());
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());
        // The program's English texts, so that the window reads as the user reads it.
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
        QCoreApplication::installTranslator(&m_translator);
        QVERIFY(m_stage.start(320, 180));
        QVERIFY(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "win-dshow"));
        // In a frame of its own: the side bar's camera button shows whether the camera runs.
        m_frame = new TVCMainView(nullptr, TVCDpiHelper());
        m_main = new TVCBasic(m_frame, TVCDpiHelper());
        static_cast<TVCStudioAPI *>(m_main->api())->setMainWindow(m_main);
        m_main->unregisterFrontendEvents();
        m_main->registerFrontendEvents();
        // As the studio's start-up reads it from the private data the plug-in set.
        OBSDataAutoRelease priv = obs_get_private_data();
        QVERIFY(obs_data_get_bool(priv, "vcamEnabled"));
        TVCOutputsTestAccess::setVcamEnabled(m_main, true);
        QVERIFY(tvc::test::OutputsTestStage::simpleProfile(m_main, user + QStringLiteral("/basic/profiles/vcam"),
                                                           tvc::test::TestEnvironment::root() + QStringLiteral("/rec")));
        QVERIFY(handler() && handler()->virtualCam);
        TVCOutputsTestAccess::setSavingDisabled(m_main, 0);
        auto *popup = new TVCPopupMenu(m_frame, TVCDpiHelper());
        m_main->setMainMenu(popup);
        m_main->CreateVirtualCameraMenu();
        auto *menu = popup->findChild<TVCPopupMenu *>(QStringLiteral("VirtualCameraMenu"));
        QVERIFY(menu && menu->actions().size() == 1);
        m_menuEntry = menu->actions().first();
        m_main->api()->obs_frontend_add_event_callback(
            [](obs_frontend_event event, void *data) {
                if (event >= OBS_FRONTEND_EVENT_VIRTUALCAM_STARTING && event <= OBS_FRONTEND_EVENT_VIRTUALCAM_STOPPED)
                    static_cast<tst_vcam_output *>(data)->m_events << int(event);
            },
            this);
    }

    void cleanupTestCase()
    {
        if (handler() && handler()->VirtualCamActive())
            m_main->StopVirtualCam();
        m_main->setMainMenu(nullptr);
        m_main->unregisterFrontendEvents();
        delete m_main;
        delete m_frame;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
        shm_unlink(wellKnownQueueName().constData());
        QCoreApplication::removeTranslator(&m_translator);
        QDir::setCurrent(m_previousFolder);
    }

    // Started by the output's own call or by the side bar's button (feature 9), which stops it
    // again as well; also while another user holds the queue's well-known name, which a camera
    // with the studio's pipe does not need.
    void startedCameraShowsTheProgram_data()
    {
        QTest::addColumn<bool>("sideBar");
        QTest::addColumn<bool>("nameTaken");
        QTest::newRow("started") << false << false;
        QTest::newRow("side bar's button") << true << false;
        QTest::newRow("well-known name taken by another user") << true << true;
    }

    void startedCameraShowsTheProgram()
    {
        QFETCH(bool, sideBar);
        QFETCH(bool, nameTaken);
        std::unique_ptr<OtherUsersQueue> taken;
        if (nameTaken) {
            if (geteuid() != 0)
                TVC_SKIP_NEEDS_OTHER_USER("playing another user of the machine needs root");
            taken = std::make_unique<OtherUsersQueue>();
            QVERIFY(taken->made());
        }
        m_events.clear();
        if (sideBar)
            m_main->OnSideBarButtonClicked(9);
        else
            m_main->StartVirtualCam();
        QTRY_VERIFY_WITH_TIMEOUT(handler()->VirtualCamActive(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(obs_output_get_total_frames(handler()->virtualCam) > 0, 20000);
        QCOMPARE(m_events, (QList<int>{OBS_FRONTEND_EVENT_VIRTUALCAM_STARTING, OBS_FRONTEND_EVENT_VIRTUALCAM_STARTED}));
        QTRY_VERIFY_WITH_TIMEOUT(buttonOn(), 20000);

        QCOMPARE(stageColour(consumedPicture(QStringLiteral("%1.nut").arg(QTest::currentDataTag()))), QStringLiteral("stage"));

        if (sideBar)
            m_main->OnSideBarButtonClicked(9);
        else
            m_main->StopVirtualCam();
        QTRY_VERIFY_WITH_TIMEOUT(!handler()->VirtualCamActive(), 20000);
        QTRY_COMPARE(m_events, (QList<int>{OBS_FRONTEND_EVENT_VIRTUALCAM_STARTING, OBS_FRONTEND_EVENT_VIRTUALCAM_STARTED,
                                           OBS_FRONTEND_EVENT_VIRTUALCAM_STOPPED}));
        QTRY_VERIFY_WITH_TIMEOUT(!buttonOn(), 20000);
    }

    // Without the camera pipe (something else holds its socket's name) cameras know only the
    // well-known name: when another user took it, the click is answered in plain words and the
    // camera stays off; once it is free the same click starts the camera.
    void takenNameWithoutThePipeIsExplained()
    {
        if (geteuid() != 0)
            TVC_SKIP_NEEDS_OTHER_USER("playing another user of the machine needs root");
        QVERIFY(!handler()->VirtualCamActive());
        const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/TALVOVirtualCamPipe-%1").arg(geteuid());
        // The output and its pipe server anew, with a plain file where the socket would be.
        TVCOutputsTestAccess::dropOutputHandler(m_main);
        QFile blocker(socket);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        struct Restore {
            TVCBasic *main;
            QString socket;
            ~Restore()
            {
                QFile::remove(socket);
                TVCOutputsTestAccess::dropOutputHandler(main);
                main->ResetOutputs();
            }
        } restore{m_main, socket};
        m_main->ResetOutputs();
        QVERIFY(handler() && handler()->virtualCam);

        {
            OtherUsersQueue taken;
            QVERIFY(taken.made());
            m_events.clear();
            m_menuEntry->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!tvc::test::queuedAlerts().isEmpty(), 20000);
            TVCAlertView *alert = tvc::test::queuedAlerts().first();
            const QString text = alert->findChild<QLabel *>(QStringLiteral("message"))->text();
            QCOMPARE(text, TVCApplication::LocaleText("main.virtualcamera.error.queueotheruser"));
            QVERIFY2(text.contains(QStringLiteral("another user account on this computer")), qPrintable(text));
            alert->close();
            QTRY_VERIFY(tvc::test::queuedAlerts().isEmpty());
            QCOMPARE(m_events, (QList<int>{OBS_FRONTEND_EVENT_VIRTUALCAM_STARTING, OBS_FRONTEND_EVENT_VIRTUALCAM_STOPPED}));
            QVERIFY(!handler()->VirtualCamActive());
            QVERIFY(!buttonOn());
            QVERIFY(!m_menuEntry->isChecked());
            QCOMPARE(m_menuEntry->text(), TVCApplication::LocaleText("sidebar.virtualcamera.inactive.tips"));
        }

        // The name is free again: the click starts the camera under it.
        m_menuEntry->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(handler()->VirtualCamActive(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(buttonOn(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_menuEntry->isChecked(), 20000);
        QCOMPARE(stageColour(consumedPicture(QStringLiteral("well-known.nut"))), QStringLiteral("stage"));
        m_menuEntry->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!handler()->VirtualCamActive(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!buttonOn(), 20000);
        QVERIFY(tvc::test::queuedAlerts().isEmpty());
    }
};

TVC_TEST_MAIN_STUDIO(tst_vcam_output)
#include "tst_vcam_output.moc"
