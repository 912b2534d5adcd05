// The main window's scenes under real libobs: the reset of a collection, the default collection
// with and without audio devices, the export and the logout question, the title, and adding,
// duplicating, renaming and removing scenes with the frontend events they send.
#include "LogCapture.h"
#include "NameDialog.h"
#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "Registry.h"
#include "SourceTree.h"
#include "TVCAlertView.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicForm.h"
#include "TVCProjector.h"
#include "TestChildProcess.h"
#include "TVCSceneDataMgr.h"
#include "TVCSceneItemView.h"
#include "TVCSceneListView.h"
#include "TVCStudioAPI.h"
#include "TVCTranslator.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "frontkit.h"
#include "program-entry.h"
#include "user-dirs.h"
#include "TestPaths.h"

#include <obs.hpp>
#include <util/config-file.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

// Runs act on the next visible modal widget of type W, from inside its modal loop.
template<typename W> void whenShown(std::function<void(W *)> act)
{
    // Polls rather than blocks, so the call returns at once. It must be made before the code that
    // opens the dialog, since that code then sits in the dialog's own event loop, where this timer
    // still fires. If no fitting dialog comes, the timer keeps running and acts on a later one.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // A modal widget of another type gives null here and is left alone, so the choice of W
        // decides which dialog is answered. With W as QDialog, any modal dialog fits.
        auto *widget = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!widget || !widget->isVisible())
            return;
        // Stopped before act runs, because act may open a further dialog with its own event loop,
        // in which a running timer would fire again. The timer is deleted later, not here, since
        // this code runs inside its own signal.
        timer->stop();
        timer->deleteLater();
        act(widget);
    });
    timer->start(10);
}

void press(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    // button() gives null for a box that lacks the button, so the search goes on to the next box.
    // The first match is clicked and ends the search.
    for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>()) {
        if (QPushButton *button = box->button(which)) {
            button->click();
            return;
        }
    }
    // QFAIL marks the test as failed but returns only from this function; the dialog then stays
    // open.
    QFAIL("no such button");
}

// The texts an alert shows, in layout order: its message, then the name part.
QStringList alertTexts(QWidget *alert)
{
    // The result has exactly two entries: a label that isn't found adds a null string. Callers can
    // thus index 0 and 1 without checking which labels the alert has.
    QStringList texts;
    for (const char *name : {"message", "nameLabel"}) {
        auto *label = alert->findChild<QLabel *>(QString::fromLatin1(name));
        texts << (label ? label->text() : QString());
    }
    return texts;
}

// Arms an answer for the next name dialog. The text the dialog offers is read before it is
// overwritten, and proposals must outlive the dialog, since it is written to from the timer.
void answerName(const QString &text, QStringList *proposals = nullptr)
{
    whenShown<NameDialog>([text, proposals](NameDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("userText"));
        if (proposals)
            *proposals << edit->text();
        edit->setText(text);
        dialog->accept();
    });
}

void acceptMessageBox(QString *title = nullptr)
{
    whenShown<QDialog>([title](QDialog *box) {
        if (title)
            *title = box->windowTitle();
        box->accept();
    });
}

// The returned holder owns the creation reference. Once it goes out of scope, the source lives on
// only if a scene, a channel or another holder has taken its own reference.
OBSSourceAutoRelease colour(const char *name)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_int(settings, "color", 0xff0000ff);
    return obs_source_create("color_source_v3", name, settings, nullptr);
}

// Kept at file level because the logout handler is passed as a plain function, which can't capture
// a test's local variable. The test sets it to zero before counting.
int logouts = 0;
void countLogout()
{
    ++logouts;
}

// A PulseAudio server of the test's own, with one null sink, in a runtime folder of its own.
class PulseServer {
public:
    // Returns false when the program can't be started or its socket doesn't appear within 20
    // seconds. Callers check the result before pointing PULSE_SERVER at address().
    bool start()
    {
        m_process.setProgram(QStringLiteral("pulseaudio"));
        // The modules load in this order: the socket, which start() waits for, comes after the
        // sink and the source, so that a client finds them once it can connect.
        m_process.setArguments({"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                "-L", "module-null-sink sink_name=tvc_null", "-L", "module-null-source source_name=tvc_mic",
                                "-L", "module-native-protocol-unix"});
        // Starts from the inherited environment, so that the program is still found and can load
        // its modules, and replaces just the two folders. The socket then lands in m_dir as
        // pulse/native, the path that start() and address() build.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_dir.path());
        env.insert("HOME", m_dir.path());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted())
            return false;
        const QString socket = m_dir.path() + "/pulse/native";
        return tvc::test::waitFor([&] { return QFile::exists(socket); }, 20000);
    }
    QString address() const { return "unix:" + m_dir.path() + "/pulse/native"; }
    // Asks the server to quit, kills it if it hasn't gone after 5 seconds, and waits once more so
    // that the process has ended before the members are destroyed. After a normal exit the last
    // wait returns at once.
    ~PulseServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }

private:
    // Declared before the process, so it is destroyed after it: the folder with the socket isn't
    // removed while the process object still exists.
    QTemporaryDir m_dir;
    tvc::test::TestChildProcess m_process;
};

} // namespace

// One main window and one libobs instance serve all the tests, which Qt Test runs in the order
// they are declared. State therefore carries over from test to test, and each one that depends on
// the scenes builds its own collection first, mostly through scenes(). Scenes are changed through
// libobs or the window, then checked against the tiles, the current scene and the recorded events.
class tst_scenes : public QObject {
    Q_OBJECT

    TVCBasic *main = nullptr;
    // The ids of the frontend events in order of arrival, filled by the callback that initTestCase
    // registers. It grows over the whole run, so a test clears it before the step it wants to
    // check.
    QList<int> events;
    // Stands in for the program's folder. It is the current folder during the run, and it is
    // removed with the test object, after cleanupTestCase has moved back to m_previousFolder.
    QTemporaryDir m_program;
    TVCTranslator m_translator;
    QString m_previousFolder;

    TVCSceneListView *panel() const { return main->form()->scenesFrame; }
    // Gives an empty string when there is no current scene, so a comparison fails plainly instead
    // of passing null to libobs.
    QString currentName() const
    {
        OBSSourceAutoRelease scene = main->GetCurrentScene();
        return scene ? QString::fromUtf8(obs_source_get_name(scene)) : QString();
    }
    // The names are the keys of the data manager's list, in its order, not the texts the tiles
    // draw. Tests rely on that order: a new scene comes last.
    QStringList tileNames() const
    {
        QStringList names;
        for (const auto &entry : TVCSceneDataMgr::instance()->getDataList())
            names << entry.first;
        return names;
    }
    // A fresh collection holding the named empty scenes, the last one current; events cleared.
    void scenes(const QStringList &names)
    {
        // Clearing first also frees the names of the previous test's scenes, so the same names can
        // be used again.
        main->ClearSceneData();
        for (const QString &name : names) {
            OBSSceneAutoRelease scene = obs_scene_create(name.toUtf8().constData());
            main->SetCurrentScene(obs_scene_get_source(scene), true);
        }
        // Delivers what the setup has queued before the list is cleared. Otherwise a late
        // notification of the setup would be counted among the events of the test.
        QCoreApplication::sendPostedEvents();
        events.clear();
    }
    static QString scenesFolder() { return tvc::test::TestEnvironment::userFolder() + "/basic/scenes/"; }

private slots:
    void initTestCase()
    {
        // Points PulseAudio clients at a socket that doesn't exist, so that a sound server on the
        // machine can't add devices to the default collection. It is set before libobs and its
        // modules start; the test with a server of its own changes it and puts it back.
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
        QVERIFY(MakeUserDirs());
        QVERIFY(App()->InitGlobalConfig());
        // The program's data folder with its English texts and a Korean locale without texts.
        const QString data = m_program.path() + "/data/talvo-studio/";
        // Creates data/talvo-studio and its locale folder in one go. The files below need the
        // folder, since neither copy() nor open() makes one.
        QVERIFY(QDir().mkpath(data + "locale"));
        const QString english = tvc::test::treePath(TVC_LOCALE_DIR "/en-US.ini");
        QVERIFY(QFile::copy(english, data + "locale/en-US.ini"));
        // The LID numbers tie a language to the InstallLanguage value: 1042 is the one
        // confirmationOrderFollowsTheLocale writes to get Korean. The Korean file holds just a
        // newline, so any lookup there has to do without a Korean text.
        for (const auto &[path, text] :
             {std::pair{data + "locale.ini", QByteArray("[en-US]\nName=English\nLID=1033\n\n[ko-KR]\nName=Korean\nLID=1042\n")},
              std::pair{data + "locale/ko-KR.ini", QByteArray("\n")}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        // The path of m_program is handed to nothing else, so the locale files are reached through
        // the current folder. The switch must therefore come before InitLocale().
        m_previousFolder = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_program.path()));
        QVERIFY(App()->InitLocale());
        App()->installTranslator(&m_translator);
        // The order matters: libobs has to run before video can be set up, and the modules
        // register the source types the tests create, such as color_source_v3, the pulse captures
        // and color_filter_v2. Creating a source of an unregistered type wouldn't give a working
        // one.
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        QCOMPARE(tvc::test::resetTestVideo(), OBS_VIDEO_SUCCESS);
        QVERIFY(tvc::test::loadStockModule("image-source"));
        QVERIFY(tvc::test::loadStockModule("linux-pulseaudio"));
        QVERIFY(tvc::test::loadStockModule("obs-filters"));
        // Created once libobs and the modules are up. The API object is given its window before
        // the event callback is registered through it.
        main = new TVCBasic;
        static_cast<TVCStudioAPI *>(main->api())->setMainWindow(main);
        main->InitTVCCallbacks();
        main->disableSaving = 0;
        // Keeps only the id of each event and drops its arguments. The lambda captures this, which
        // is fine as the test object outlives the window.
        main->api()->addEventCallback([this](int event, const QVariantList &, void *) { events << event; }, nullptr,
                                      {});
        QVERIFY(QDir().mkpath(scenesFolder()));
    }

    void cleanupTestCase()
    {
        // The scenes are released and the window is deleted while libobs still runs, because both
        // hold libobs objects. Shutting down first would leave them with references into a stopped
        // library.
        main->ClearSceneData();
        delete main;
        main = nullptr;
        tvc::test::shutdownObs();
        QDir::setCurrent(m_previousFolder);
    }

    // ---- reset and default

    void resetWithNothingToClearStillAnnouncesIt()
    {
        // The first call removes whatever earlier tests left; only the second, on an empty
        // collection, is measured. It must send event 29 exactly once and nothing else.
        main->ClearSceneData();
        events.clear();
        tvc::test::LogCapture log;
        main->ClearSceneData();
        QCOMPARE(events, QList<int>{29});
        QVERIFY(log.contains("[TRACE-SOURCE]clear scene data.", "main/scene"));
        QVERIFY(log.contains("All scene data cleared", "main/scene"));
        QVERIFY(log.contains("------------------------------------------------", "main/scene"));
        // Saving must be enabled again after the reset, or later changes to the collection
        // wouldn't be written.
        QVERIFY(!main->savingDisabled());
    }

    void resetEmptiesEveryDeviceChannel_data()
    {
        // Channel 0 is missing because it carries the program scene, not a device. The rows take
        // the first device channel, a middle one and the last.
        QTest::addColumn<int>("channel");
        QTest::newRow("desktop 1") << 1;
        QTest::newRow("aux 4") << 5;
        QTest::newRow("last, 6") << 6;
    }
    void resetEmptiesEveryDeviceChannel()
    {
        QFETCH(int, channel);
        // A weak reference doesn't keep the device alive. When the block below ends, the test's
        // own strong reference is gone, so the channel's is the one that counts.
        OBSWeakSourceAutoRelease weak;
        {
            OBSSourceAutoRelease device = colour("Device");
            weak = obs_source_get_weak_source(device);
            obs_set_output_source(uint32_t(channel), device);
        }
        // An empty channel alone wouldn't prove much, so the weak reference is resolved too: null
        // means that nothing else still holds the device after the reset.
        main->ClearSceneData();
        OBSSourceAutoRelease left = obs_get_output_source(uint32_t(channel));
        QVERIFY(!left);
        OBSSourceAutoRelease alive = obs_weak_source_get_source(weak);
        QVERIFY(!alive);
    }

    void defaultSceneTakesDevicesOnlyWhenThereAreAny_data()
    {
        // Devices need both a reachable server and a first start. The last row has the server but
        // not the first start, and must end up without devices, as the first row does.
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("firstStart");
        QTest::addColumn<bool>("devices");
        QTest::newRow("first start, no sound server") << false << true << false;
        QTest::newRow("first start, null sink") << true << true << true;
        QTest::newRow("later start, null sink") << true << false << false;
    }
    void defaultSceneTakesDevicesOnlyWhenThereAreAny()
    {
        QFETCH(bool, server);
        QFETCH(bool, firstStart);
        QFETCH(bool, devices);
        // Lives until the end of the function, so the captures are released by ClearSceneData()
        // below while their server is still there.
        PulseServer pulse;
        if (server) {
            QVERIFY(pulse.start());
            qputenv("PULSE_SERVER", pulse.address().toUtf8());
        }
        main->CreateDefaultScene(firstStart);
        QCOMPARE(tileNames(), QStringList{"Scene"});
        QCOMPARE(currentName(), QString("Scene"));
        // Channel 1 is checked for the desktop sound and channel 3 for the microphone. Both must
        // be empty in the rows without devices.
        OBSSourceAutoRelease desktop = obs_get_output_source(1);
        OBSSourceAutoRelease mic = obs_get_output_source(3);
        QCOMPARE(bool(desktop), devices);
        QCOMPARE(bool(mic), devices);
        if (devices) {
            QCOMPARE(QString(obs_source_get_id(desktop)), QString("pulse_output_capture"));
            QCOMPARE(QString(obs_source_get_name(desktop)), QString("Desktop Audio"));
            QCOMPARE(QString(obs_source_get_id(mic)), QString("pulse_input_capture"));
            OBSDataAutoRelease settings = obs_source_get_settings(mic);
            QCOMPARE(QString(obs_data_get_string(settings, "device_id")), QString("default"));
        }
        // Clears the captures, then sends later clients back to the socket that doesn't exist, so
        // the following tests again find no sound server.
        main->ClearSceneData();
        qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    }

    void exportReplacesTheTargetOnlyWithACompleteCopy_data()
    {
        QTest::addColumn<QString>("target"); // relative to the temporary folder; "=" the collection
        QTest::addColumn<bool>("failure");
        QTest::newRow("new file") << "out.json" << false;
        QTest::newRow("existing file replaced") << "old.json" << false;
        QTest::newRow("onto the collection itself") << "=" << false;
        QTest::newRow("a folder in the way stays") << "folder" << true;
    }
    void exportReplacesTheTargetOnlyWithACompleteCopy()
    {
        QFETCH(QString, target);
        QFETCH(bool, failure);
        QTemporaryDir dir;
        // Each row works in a fresh temporary folder, so a file written by one row can't make
        // another pass.
        const QString collection = dir.path() + "/scenes/mine.json";
        QVERIFY(QDir().mkpath(dir.path() + "/scenes"));
        QVERIFY(QDir().mkpath(dir.path() + "/folder"));
        for (const auto &[path, text] : {std::pair{collection, QByteArray("collection")},
                                        std::pair{dir.path() + "/old.json", QByteArray("old")},
                                        std::pair{dir.path() + "/folder/kept.json", QByteArray("old")}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        // For example, "old.json" becomes a path next to the scenes folder, while "=" makes source
        // and target the same file, where a plain delete and copy would lose the data.
        const QString path = target == "=" ? collection : dir.path() + "/" + target;

        // The dialog is never shown. Its selection and result are set by hand and the handler is
        // called directly, as if a user had confirmed it. Qt's own dialog is used so that the
        // selection doesn't depend on a platform dialog.
        auto *dialog = new QFileDialog(main);
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        dialog->selectUrl(QUrl::fromLocalFile(path));
        dialog->setResult(QDialog::Accepted);
        tvc::test::LogCapture log;
        // Earlier tests may have left alerts in the queue, so the check below compares the growth,
        // not the size.
        const int alertsBefore = main->alertQueue.size();
        main->OnSelectExportFile(dialog, dir.path() + "/scenes/", "mine", nullptr, false);

        if (failure) {
            // The target is a folder with a file in it. That file must survive, which shows that
            // the export didn't clear the way by deleting the folder.
            QFile kept(path + "/kept.json");
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("old"));
        } else {
            QFile result(path);
            QVERIFY(result.open(QIODevice::ReadOnly));
            QCOMPARE(result.readAll(), QByteArray("collection"));
        }
        // The source must be unchanged in each row, also when it was the target itself.
        QFile original(collection);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), QByteArray("collection"));
        QCOMPARE(log.contains("Failed to export the scene collection", "main/scene"), failure);
        QCOMPARE(main->alertQueue.size() - alertsBefore, failure ? 1 : 0);
        // No partly written file may stay next to the target, whether the export worked or failed.
        QVERIFY(!QFile::exists(path + ".part"));
        // The folder is remembered even when the export fails. For the target "folder" that is its
        // parent, the temporary folder, as the target is treated as a file name.
        QCOMPARE(main->lastExportFolder(), QFileInfo(path).absolutePath());
        // Removes just the alerts this row has added, so the queue is back at its earlier length.
        while (main->alertQueue.size() > alertsBefore)
            delete main->alertQueue.takeLast();
    }

    // Cancel in the question logs out at once; OK opens the export, and cancelling that asks again.
    void logoutOffersTheExportUntilAnswered()
    {
        tvc_set_talvo_logout_handler(countLogout);
        logouts = 0;
        config_set_string(App()->GlobalConfig(), "Basic", "SceneCollectionFile", "mine");

        QStringList texts;
        // Armed before TalvoLogout(), which doesn't return until the question is answered.
        whenShown<TVCAlertView>([&texts](TVCAlertView *alert) {
            texts = alertTexts(alert);
            press(alert, QDialogButtonBox::Cancel);
        });
        main->TalvoLogout();
        QCOMPARE(logouts, 1);
        QVERIFY(texts.join(' ').contains("export the current scene collection"));

        whenShown<TVCAlertView>([](TVCAlertView *alert) { press(alert, QDialogButtonBox::Ok); });
        main->TalvoLogout();
        // After OK, TalvoLogout() has returned with the export dialog still open, so it can be
        // looked up by its object name. The count must still be 1, as the logout waits for the
        // export.
        auto *dialog = main->findChild<QFileDialog *>("exportSceneCollectionDialog");
        QVERIFY(dialog);
        QCOMPARE(logouts, 1);
        int asked = 0;
        // Rejecting the dialog brings the question back; Cancel there logs out and takes the count
        // from 1 to 2. The wait allows for the question to come up after reject() has returned.
        whenShown<TVCAlertView>([&asked](TVCAlertView *alert) {
            ++asked;
            press(alert, QDialogButtonBox::Cancel);
        });
        dialog->reject();
        QVERIFY(tvc::test::waitFor([&] { return logouts == 2; }));
        QCOMPARE(asked, 1);
        // The handler is global, so it is taken out again to keep later tests from calling
        // countLogout().
        tvc_set_talvo_logout_handler(nullptr);
    }

    void titleNamesVersionProfileAndCollection()
    {
        config_set_string(App()->GlobalConfig(), "Basic", "Profile", "Work");
        config_set_string(App()->GlobalConfig(), "Basic", "SceneCollection", "Evening Show");
        main->UpdateTitleBar();
        QCOMPARE(main->windowTitle(), QString("TalvoCast %1 - Profile: Work - Scenes: Evening Show")
                                          .arg(QString::fromStdString(TVCApp::GetVersionString())));
    }

    // ---- scenes

    void addingAndRemovingScenesFollowsLibobs()
    {
        scenes({"Alpha", "Beta"});
        QCOMPARE(tileNames(), (QStringList{"Alpha", "Beta"}));
        QCOMPARE(currentName(), QString("Beta"));
        {
            OBSSceneAutoRelease gamma = obs_scene_create("Gamma");
        }
        // A new scene's tile becomes current: 13, 28, 10.
        QCOMPARE(events, (QList<int>{13, 28, 10}));
        QCOMPARE(currentName(), QString("Gamma"));
        events.clear();

        // Removing the current scene empties the source list and moves to its neighbour.
        OBSSourceAutoRelease gamma = obs_get_source_by_name("Gamma");
        // Held by the test for the whole function, so the same source can go into Gamma and later
        // into Beta, outliving the scene that is removed first.
        OBSSourceAutoRelease red = colour("Red");
        obs_scene_add(obs_scene_from_source(gamma), red);
        SourceTree *list = main->form()->sources;
        // The test adds the item to the libobs scene directly, then fills the list itself, so the
        // later count of 0 can only come from the removal.
        list->ReloadItems(obs_scene_from_source(gamma));
        QCOMPARE(list->Count(), 1);
        obs_source_remove(gamma);
        // The tile goes when the event loop gets to it, not inside obs_source_remove(), so the
        // test waits for the list to shrink before it looks at events and names.
        QVERIFY(tvc::test::waitFor([&] { return tileNames().size() == 2; }));
        QCOMPARE(events, (QList<int>{28, 13, 11}));
        QCOMPARE(currentName(), QString("Beta"));
        QCOMPARE(list->Count(), 0);

        // Removing another scene leaves the list alone.
        OBSSourceAutoRelease beta = obs_get_source_by_name("Beta");
        obs_scene_add(obs_scene_from_source(beta), red);
        list->ReloadItems(obs_scene_from_source(beta));
        OBSSourceAutoRelease alpha = obs_get_source_by_name("Alpha");
        obs_source_remove(alpha);
        QVERIFY(tvc::test::waitFor([&] { return tileNames().size() == 1; }));
        QCOMPARE(currentName(), QString("Beta"));
        // Still 1, since Beta stayed current. An unconditional clear of the list on any removal
        // would fail here.
        QCOMPARE(list->Count(), 1);

        // The last scene gone, nothing stays on air.
        obs_source_remove(beta);
        QVERIFY(tvc::test::waitFor([&] { return tileNames().isEmpty(); }));
        QVERIFY(!main->GetSafeCurrentScene());
        // Channel 0 carries the program scene; with no scene left, it must be empty as well.
        OBSSourceAutoRelease program = obs_get_output_source(0);
        QVERIFY(!program);
    }

    void currentSceneIsHeldWeakly()
    {
        scenes({"Only"});
        OBSScene held = main->GetSafeCurrentScene();
        QVERIFY(held);
        // The strong reference has to go before the reset. If it were kept, the scene would stay
        // alive and the weak reference could still lead to it.
        held = nullptr;
        main->ClearSceneData();
        QVERIFY(!main->GetSafeCurrentScene());
        QVERIFY(!main->GetCurrentScene());
    }

    // A cleared collection's tiles serve the next one's scenes: each reused tile names and
    // holds its new scene, only the current one is marked, and the old scenes are let go.
    void clearedTilesServeTheNextScenes()
    {
        scenes({"Old 1", "Old 2", "Old 3"});
        // Keeps the tile pointers, not the names, so that the check below can tell a reused tile
        // from a new one.
        QSet<TVCSceneItemView *> old;
        for (const auto &entry : TVCSceneDataMgr::instance()->getDataList())
            old.insert(entry.second);
        OBSSourceAutoRelease first = obs_get_source_by_name("Old 1");
        OBSWeakSourceAutoRelease gone = obs_source_get_weak_source(first);
        first = nullptr;

        scenes({"New 1", "New 2"});
        // Three tiles were cleared and two are in use again, so one is still kept for later.
        QCOMPARE(panel()->keptTileCount(), 1);
        int current = 0;
        for (const auto &entry : TVCSceneDataMgr::instance()->getDataList()) {
            TVCSceneItemView *tile = entry.second;
            // Each tile must be one of the three from before. Its name and scene are then checked
            // separately, since a reused tile could show the new name and still hold the old
            // scene.
            QVERIFY(old.contains(tile));
            QCOMPARE(tile->GetName(), entry.first);
            QCOMPARE(QString::fromUtf8(obs_source_get_name(tile->GetScene())), entry.first);
            QVERIFY(!tile->isHidden());
            current += tile->IsCurrent() ? 1 : 0;
            QCOMPARE(tile->IsCurrent(), entry.first == "New 2");
        }
        QCOMPARE(current, 1);
        // The weak reference to "Old 1" must no longer resolve. This is why first was set to null
        // above: it would have kept the scene alive by itself.
        OBSSourceAutoRelease stale = obs_weak_source_get_source(gone);
        QVERIFY(!stale);

        // Clicking a reused tile makes its own scene current.
        TVCSceneItemView *tile = TVCSceneDataMgr::instance()->findData("New 1");
        emit tile->MouseButtonClicked(tile);
        QVERIFY(tvc::test::waitFor([&] { return currentName() == "New 1"; }));
        QVERIFY(tile->IsCurrent());
        // The mark has to move, not just be added: the tile that was current must lose it.
        QVERIFY(!TVCSceneDataMgr::instance()->findData("New 2")->IsCurrent());
    }

    void duplicateProposesTheFirstFreeName_data()
    {
        // A null text in a row means that the proposal is accepted as it is; the test then types
        // "Scene 4", the name it expects to be offered.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("created");
        QTest::newRow("proposal taken") << QString() << "Scene 4";
        QTest::newRow("blanks collapsed") << "  My   Scene  " << "My Scene";
    }
    void duplicateProposesTheFirstFreeName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, created);
        // The last name is the current scene, so "Scene" is the one that gets duplicated.
        scenes({"Scene 2", "Scene"});
        // A plain colour source takes "Scene 3". With "Scene" and "Scene 2" used by scenes, the
        // first free name is "Scene 4"; a search among scenes alone would offer "Scene 3".
        OBSSourceAutoRelease notAScene = colour("Scene 3");
        {
            OBSSourceAutoRelease scene = obs_get_source_by_name("Scene");
            OBSSourceAutoRelease item = colour("Red");
            obs_scene_add(obs_scene_from_source(scene), item);
        }
        QStringList proposals;
        answerName(typed.isNull() ? QString("Scene 4") : typed, &proposals);
        main->DuplicateSelectedScene();
        QCOMPARE(proposals, QStringList{"Scene 4"});
        QCOMPARE(currentName(), created);
        QCOMPARE(tileNames().last(), created);
        // The flag must be down again once the duplicate exists, or a scene added later could be
        // taken for a duplicate.
        QVERIFY(!main->isSceneDuplicating());
        // A duplicate reports 9 in place of 13, then its tile is made current.
        QCOMPARE(events.mid(0, 3), (QList<int>{9, 28, 10}));
        // Finding "Red" in the new scene shows that the items came along, not just the name.
        OBSScene copy = main->GetSafeCurrentScene();
        QVERIFY(obs_scene_find_source(copy, "Red"));
    }

    void duplicateRefusesBlankAndTakenNames()
    {
        scenes({"Scene"});
        QStringList boxes;
        // A blank answer, then a taken one, then cancel: nothing is created.
        whenShown<NameDialog>([&boxes](NameDialog *dialog) {
            // Each handler arms the next one before it returns, because all five dialogs open one
            // after another within the single DuplicateSelectedScene() call. Arming them all at
            // the start would let the wrong handler answer.
            dialog->findChild<QLineEdit *>("userText")->setText("   ");
            dialog->accept();
            whenShown<QDialog>([&boxes](QDialog *box) {
                boxes << box->windowTitle();
                box->accept();
                whenShown<NameDialog>([&boxes](NameDialog *again) {
                    again->findChild<QLineEdit *>("userText")->setText("Scene");
                    again->accept();
                    whenShown<QDialog>([&boxes](QDialog *box2) {
                        boxes << box2->windowTitle();
                        box2->accept();
                        // Cancelling is the only way out here, since a refused name brings the
                        // name dialog back.
                        whenShown<NameDialog>([](NameDialog *last) { last->reject(); });
                    });
                });
            });
        });
        main->DuplicateSelectedScene();
        // One box for the blank name and one for the taken name.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(tileNames(), QStringList{"Scene"});
    }

    // The last scene is never deleted: emptied after the question, or an info box when empty.
    void lastSceneIsEmptiedNotDeleted_data()
    {
        QTest::addColumn<bool>("withItems");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("itemsLeft");
        // The third column is the number of items left of two: OK empties the scene, Cancel keeps
        // both, and the scene that was empty stays at 0.
        QTest::newRow("items, OK") << true << int(QDialogButtonBox::Ok) << 0;
        QTest::newRow("items, Cancel") << true << int(QDialogButtonBox::Cancel) << 2;
        QTest::newRow("empty: information") << false << int(QDialogButtonBox::Ok) << 0;
    }
    void lastSceneIsEmptiedNotDeleted()
    {
        QFETCH(bool, withItems);
        QFETCH(int, answer);
        QFETCH(int, itemsLeft);
        scenes({"Last"});
        OBSScene scene = main->GetSafeCurrentScene();
        if (withItems) {
            for (const char *name : {"One", "Two"}) {
                OBSSourceAutoRelease source = colour(name);
                obs_scene_add(scene, source);
            }
        }
        // The items were added straight to the libobs scene, so the source list has to be loaded
        // before the confirmation runs.
        main->form()->sources->ReloadItems(scene);
        QString shown;
        // Waits for any QDialog, since the row decides whether a question or an information box
        // comes up. A Cancel button tells them apart: with one, the row's answer is pressed;
        // without one, the box is just accepted.
        whenShown<QDialog>([&shown, answer](QDialog *dialog) {
            for (QLabel *label : dialog->findChildren<QLabel *>())
                shown += label->text() + '|';
            if (dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel))
                press(dialog, QDialogButtonBox::StandardButton(answer));
            else
                dialog->accept();
        });
        // False in each row, even after OK: the function empties the scene itself, and the result
        // tells the caller not to delete it.
        QVERIFY(!main->ConfirmSourceRemoval(obs_scene_get_source(scene), main));
        // The question names the scene; the information says why nothing happens.
        QVERIFY2(shown.contains(withItems ? "Last" : "at least one scene"), qPrintable(shown));
        int items = 0;
        // The comma expression adds one to the counter and then returns true, which tells libobs
        // to go on to the next item.
        obs_scene_enum_items(scene, [](obs_scene_t *, obs_sceneitem_t *, void *n) { return ++*static_cast<int *>(n), true; },
                             &items);
        QCOMPARE(items, itemsLeft);
        QCOMPARE(tileNames(), QStringList{"Last"});
    }

    void confirmationOrderFollowsTheLocale_data()
    {
        QTest::addColumn<int>("languageId");
        QTest::addColumn<bool>("nameFirst");
        QTest::newRow("en-US") << 0 << false;
        QTest::newRow("ko-KR") << 1042 << true;
    }
    void confirmationOrderFollowsTheLocale()
    {
        QFETCH(int, languageId);
        QFETCH(bool, nameFirst);
        // InitLocale() runs again after the value is written, so that the language is chosen anew
        // from it: 1042 gives ko-KR, and the row with 0 expects the English order.
        const QString key = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvo Cast";
        QVERIFY(tvc::platform::setRegistryValue(key, "InstallLanguage", languageId));
        QVERIFY(App()->InitLocale());
        scenes({"First", "Second"});
        QStringList texts;
        whenShown<TVCAlertView>([&texts](TVCAlertView *alert) {
            texts = alertTexts(alert);
            press(alert, QDialogButtonBox::Cancel);
        });
        OBSScene scene = main->GetSafeCurrentScene();
        QVERIFY(!main->ConfirmSourceRemoval(obs_scene_get_source(scene), main));
        // Value and locale are put back before the comparisons, because a failed check returns at
        // once and would leave the following tests in Korean.
        QVERIFY(tvc::platform::setRegistryValue(key, "InstallLanguage", 0));
        QVERIFY(App()->InitLocale());
        QCOMPARE(texts.size(), 2);
        // The index of the name part, with the question at the other place. In Korean the name is
        // at 0 and the question at 1 - 0 = 1; in English it is the other way round.
        const int name = nameFirst ? 0 : 1;
        QVERIFY2(texts[name].contains("Second"), qPrintable(texts.join('|')));
        // Accepts either the bare key or the English sentence, as the Korean file has no text of
        // its own.
        QVERIFY2(texts[1 - name].contains("ConfirmRemove.Text.title") || texts[1 - name].contains("Are you sure"),
                 qPrintable(texts.join('|')));
    }

    void removeSelectedSceneAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("OK") << int(QDialogButtonBox::Ok) << QStringList{"Keep"};
        QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << QStringList{"Keep", "Drop"};
    }
    void removeSelectedSceneAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, left);
        scenes({"Keep", "Drop"});
        whenShown<TVCAlertView>([answer](TVCAlertView *alert) { press(alert, QDialogButtonBox::StandardButton(answer)); });
        main->RemoveSelectedScene();
        // After Cancel this holds at once, as nothing has changed yet. The posted events are
        // therefore delivered and the names compared again, which would catch a removal that comes
        // late.
        QVERIFY(tvc::test::waitFor([&] { return tileNames() == left; }));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(tileNames(), left);
        // After OK the remaining "Keep" must have become current; after Cancel "Drop" still is.
        QCOMPARE(currentName(), left.last());
    }

    void renameReachesTilesAndPlugins()
    {
        scenes({"Old"});
        QSignalSpy renamed(main, &TVCBasic::sourceRenmame);
        // The tile's in-place rename renames the libobs scene, which comes back to the tile.
        main->EditSceneName();
        // The edit field's object name depends on how the panel shows its scenes: method 2 uses
        // one name, the other methods another.
        auto *edit = panel()->findChild<QLineEdit *>(panel()->GetSceneDisplayMethod() == 2 ? "lineEdit" : "nameLineEdit");
        QVERIFY(edit);
        edit->setText("  New   Name ");
        // Only the key's release is sent, straight to the field, so the rename has to be confirmed
        // on release and needs no keyboard focus.
        QKeyEvent enter(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &enter);
        // wait() counts only a signal that arrives after it has started, so the rename must reach
        // the window through the event loop. The blanks are trimmed and collapsed on the way, from
        // "  New   Name " to "New Name".
        QVERIFY(renamed.wait());
        QCOMPARE(tileNames(), QStringList{"New Name"});
        QCOMPARE(panel()->FindItems("New Name").size(), 1);
        // Argument 2 carries the new name and argument 3 the old one; listeners depend on this
        // order.
        QCOMPARE(renamed.first().at(2).toString(), QString("New Name"));
        QCOMPARE(renamed.first().at(3).toString(), QString("Old"));
        QCOMPARE(events, QList<int>{13});

        // Any other source: event 13 too, and the tiles keep their names.
        events.clear();
        OBSSourceAutoRelease other = colour("Other");
        // "Old" is free again since the scene was renamed. Using it here also checks that a tile
        // isn't matched by the name its scene used to have.
        obs_source_set_name(other, "Old");
        QVERIFY(renamed.wait());
        QCOMPARE(tileNames(), QStringList{"New Name"});
        QCOMPARE(events, QList<int>{13});
    }

    void pastingFiltersAndTheMultiviewFlag()
    {
        scenes({"Source Scene", "Target"});
        OBSSourceAutoRelease origin = obs_get_source_by_name("Source Scene");
        OBSSourceAutoRelease filter = obs_source_create("color_filter_v2", "Tint", nullptr, nullptr);
        obs_source_filter_add(origin, filter);
        // Copy and paste act on the current scene, so the scene has to be switched before each of
        // them.
        main->SetCurrentScene(origin, true);
        main->SceneCopyFilters();
        main->ScenePasteFilters(); // onto itself: nothing
        // Still 1: pasting a scene's filters onto itself must not double them.
        QCOMPARE(obs_source_filter_count(origin), size_t(1));
        OBSSourceAutoRelease target = obs_get_source_by_name("Target");
        main->SetCurrentScene(target, true);
        main->ScenePasteFilters();
        QCOMPARE(obs_source_filter_count(target), size_t(1));

        // The flag lives in the scene's private settings. The object is shared with the source, so
        // the checks below see each change without fetching it again.
        OBSDataAutoRelease settings = obs_source_get_private_settings(target);
        // An open multiview follows the flag: the hidden scene loses its cell.
        TVCProjector multiview(nullptr, nullptr, -1, QStringLiteral("Multiview"), ProjectorType::Multiview);
        const auto shownInMultiview = [&multiview]() {
            // Labels have the form "2 - Target". The pattern is anchored at both ends, so a scene
            // whose name merely contains "Target" doesn't count, and exactly one cell must match.
            return multiview.LabelTexts().filter(QRegularExpression(QStringLiteral("^\\d+ - Target$"))).size() == 1;
        };
        QVERIFY(shownInMultiview());
        main->OnMultiviewHideTriggered(false);
        QCOMPARE(obs_data_get_bool(settings, "show_in_multiview"), false);
        QVERIFY(!shownInMultiview());
        // Hiding twice and showing once must leave the scene visible: the flag is simply set, not
        // counted.
        main->OnMultiviewHideTriggered(false);
        main->OnMultiviewShowTriggered(true);
        QCOMPARE(obs_data_get_bool(settings, "show_in_multiview"), true);
        QVERIFY(shownInMultiview());
    }
};

// Provides the program's entry point for this class. The include below is needed because a class
// with Q_OBJECT is defined in a .cpp file, so its generated code has to be compiled in here.
TVC_TEST_MAIN_STUDIO(tst_scenes)
#include "tst_scenes.moc"
