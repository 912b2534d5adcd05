// Profile folders on real files under real libobs: naming, which folders count, the simple-mode
// encoder check, the switch and its refusal while streaming to a real ingest server, and export
// and import.
#include "ModalAnswerer.h"
#include "NginxRtmpServer.h"
#include "OutputsTestStage.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "BasicOutputHandler.h"
#include "NameDialog.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicForm.h"
#include "TVCStudioAPI.h"
#include "user-dirs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <obs.hpp>
#include <util/config-file.h>

namespace {

// Upper limit in milliseconds for each wait on the real stream. waitFor polls a condition, so a
// large value costs time only when the condition stays false.
constexpr int kPatienceMs = 60000;

QString profiles()
{
    return tvc::test::TestEnvironment::userFolder() + QStringLiteral("/basic/profiles/");
}

// Writes one profile folder straight to disk, past the main window, so callers run
// RefreshProfiles() when the menu has to show it. A null name leaves the "Name" key out, which
// gives a profile without a name.
void writeProfile(const QString &dir, const char *name)
{
    QDir().mkpath(profiles() + dir);
    ConfigFile config;
    QCOMPARE(config.Open((profiles() + dir + "/basic.ini").toUtf8().constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
    if (name)
        config_set_string(config, "General", "Name", name);
    config.SaveSafe("tmp");
}

QString iniString(const QString &path, const char *section, const char *key)
{
    ConfigFile config;
    if (config.Open(path.toUtf8().constData(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS)
        return QStringLiteral("<none>");
    return QString::fromUtf8(config_get_string(config, section, key));
}

QString globalString(const char *key)
{
    return QString::fromUtf8(config_get_string(App()->GlobalConfig(), "Basic", key));
}

// Answers the next modal box of type Dialog once with answer.
template<typename Dialog> void answerOnce(const std::function<void(Dialog *)> &answer)
{
    // The box runs its own event loop inside the call under test, so the answer has to be armed
    // before that call. The timer looks every 20 ms and ignores modal widgets of other types. It
    // stays armed until a matching box appears.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer]() {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // deleteLater() waits for the event loop, so the captured answer is still valid when it is
        // called below. The timer is stopped first because the answer may run events itself, and a
        // second tick would answer twice.
        timer->deleteLater();
        timer->stop();
        answer(dialog);
    });
    timer->start(20);
}

void answerFolder(const QString &folder)
{
    // "fileNameEdit" is the line edit of Qt's own file dialog, so this works with the widget
    // dialog and not with a native one. accept() is protected in QFileDialog, hence the call by
    // name through the meta-object.
    answerOnce<QFileDialog>([folder](QFileDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(folder);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

} // namespace

// Each test starts from freshProfiles(), triggers an action through the profile menu or the main
// window, and then compares three things: the folders on disk, the "Profile" and "ProfileDir"
// values of the global config, and the recorded events. The window and the stage are shared by all
// tests, so state left by one test has to be reset by the next.
class tst_profiles : public QObject {
    Q_OBJECT

    TVCBasic *main = nullptr;
    tvc::test::OutputsTestStage stage;
    // Profile events in the order they arrived, filled by the callback from initTestCase(). Tests
    // clear it right before the action they check.
    QList<int> events;

    // Profile rows are told from the other menu entries by a submenu that carries a "name"
    // property. The result keeps the menu's order.
    QStringList menuNames() const
    {
        QStringList names;
        for (QAction *action : main->form()->profileMenu->actions())
            if (action->menu() && action->menu()->property("name").isValid())
                names << action->text();
        return names;
    }
    // Finds an action in a profile's submenu by position. The tests use 0 for the switch, 2 for
    // rename, 3 for remove and 4 for duplicate, so a change in the submenu's order has to be
    // followed here. An unknown profile or an index past the end gives null.
    QAction *row(const QString &profile, int index) const
    {
        for (QAction *action : main->form()->profileMenu->actions())
            if (action->menu() && action->text() == profile)
                return action->menu()->actions().value(index);
        return nullptr;
    }

    // Profiles "Main" (current, with a stream key file) and "Second", in this order.
    void freshProfiles()
    {
        // Delivers events still queued from the previous test before the folders under them
        // disappear.
        QCoreApplication::processEvents();
        QDir(profiles()).removeRecursively();
        writeProfile("Main", "Main");
        // Keeps the two folders apart in time. The expected menu order is not alphabetical:
        // listingAndNaming() wants "Nameless", written last, after "Second".
        QTest::qWait(5);
        writeProfile("Second", "Second");
        QFile service(profiles() + "Main/service.json");
        QVERIFY(service.open(QIODevice::WriteOnly));
        service.write(R"({"settings":{"key":"secret"}})");
        service.close();
        config_set_string(App()->GlobalConfig(), "Basic", "Profile", "Main");
        config_set_string(App()->GlobalConfig(), "Basic", "ProfileDir", "Main");
        ConfigFile main;
        main.Open((profiles() + "Main/basic.ini").toUtf8().constData(), CONFIG_OPEN_EXISTING);
        // The swap puts the fresh file behind the window's config, and the local object closes the
        // old one when it goes out of scope. Defaults belong to a config object, so they have to
        // be set again afterwards.
        this->main->basicConfig.Swap(main);
        this->main->InitBasicConfigDefaults();
        config_set_string(this->main->basicConfig, "Output", "Mode", "Simple");
        config_set_uint(this->main->basicConfig, "Output", "MaxRetries", 0);
        // The outputs are rebuilt after the mode and retry values are set, so that they start from
        // these settings. Clearing the events comes last, which keeps the setup out of the tests'
        // counts.
        this->main->ResetOutputs();
        this->main->RefreshProfiles();
        events.clear();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(MakeUserDirs());
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(stage.start());
        main = new TVCBasic(nullptr, TVCDpiHelper());
        static_cast<TVCStudioAPI *>(main->api())->setMainWindow(main);
        main->disableSaving = 0;
        // The API takes a plain function pointer, so the lambda captures nothing and the test
        // object travels as the data argument.
        main->api()->obs_frontend_add_event_callback(
            [](obs_frontend_event event, void *data) {
                // The profile events only: the stream of the refused switch raises its own.
                if (event == OBS_FRONTEND_EVENT_PROFILE_CHANGED || event == OBS_FRONTEND_EVENT_PROFILE_LIST_CHANGED)
                    static_cast<tst_profiles *>(data)->events << int(event);
            },
            this);
    }

    void cleanupTestCase()
    {
        delete main;
        // Destroys objects that were handed to deleteLater() while the stage still runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        stage.stop();
    }

    void listingAndNaming()
    {
        freshProfiles();
        // A folder without "basic.ini" is no profile, and it stays where it is.
        QDir().mkpath(profiles() + "stray");
        QFile keep(profiles() + "stray/notes.txt");
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        // A profile without a name is listed under its folder.
        QTest::qWait(5);
        writeProfile("Nameless", nullptr);
        main->RefreshProfiles();
        QCOMPARE(menuNames(), (QStringList{"Main", "Second", "Nameless"}));
        QVERIFY(QFile::exists(profiles() + "stray/notes.txt"));
        QCOMPARE(TVCBasic::CountProfileFolders(), 3);
        QVERIFY(row("Main", 3)->isEnabled());
        // This index counts every action in the menu, not just the profile rows, so an entry added
        // ahead of it shifts it.
        QVERIFY(main->form()->profileMenu->actions().value(4)->isChecked());

        // "Untitled" belongs to a profile of another name: the new one gets the next folder.
        writeProfile("Untitled", "Elsewhere");
        answerOnce<NameDialog>([](NameDialog *dialog) {
            dialog->findChild<QLineEdit *>()->setText("Untitled");
            dialog->accept();
        });
        events.clear();
        QVERIFY(main->AskAndCreateProfile(true, "AddProfile.Title", "AddProfile.Text", nullptr));
        QCOMPARE(globalString("ProfileDir"), QString("Untitled2"));
        QCOMPARE(globalString("Profile"), QString("Untitled"));
        QCOMPARE(iniString(profiles() + "Untitled2/basic.ini", "General", "Name"), QString("Untitled"));
        // Adding a profile that becomes current raises both events, 20 before 19. A plain switch,
        // where the list stays the same, raises 19 alone, as switchIsRefusedWhileStreaming()
        // expects.
        QCOMPARE(events, (QList<int>{20, 19}));
    }

    void duplicateAndRemove()
    {
        freshProfiles();
        // A copy of a profile that is not current: its files, and the current one stays.
        config_set_string(main->basicConfig, "Video", "BaseCX", "1000");
        answerOnce<NameDialog>([](NameDialog *dialog) {
            dialog->findChild<QLineEdit *>()->setText("Second copy");
            dialog->accept();
        });
        emit row("Second", 4)->triggered(false);
        QCOMPARE(globalString("ProfileDir"), QString("Main"));
        // The folder name is derived from the profile name: the space in "Second copy" becomes an
        // underscore, while the name in the file keeps it.
        QCOMPARE(iniString(profiles() + "Second_copy/basic.ini", "General", "Name"), QString("Second copy"));
        QCOMPARE(QString::fromUtf8(config_get_string(main->basicConfig, "Video", "BaseCX")), QString("1000"));
        QCOMPARE(events, (QList<int>{20, 19}));

        tvc::test::ModalAnswerer answerer;
        answerer.answer = QDialogButtonBox::Ok;
        // Not the current one: its folder goes, the current stays, both events come.
        events.clear();
        emit row("Second copy", 3)->triggered(false);
        QVERIFY(!QFileInfo::exists(profiles() + "Second_copy"));
        QCOMPARE(globalString("ProfileDir"), QString("Main"));
        QCOMPARE(events, (QList<int>{20, 19}));
        // The current one: the next profile takes its place.
        events.clear();
        emit row("Main", 3)->triggered(false);
        QVERIFY(!QFileInfo::exists(profiles() + "Main"));
        QCOMPARE(globalString("ProfileDir"), QString("Second"));
        QCOMPARE(menuNames(), QStringList{"Second"});
        // The last remaining profile can't be removed. With several profiles the same action is
        // enabled, as listingAndNaming() checks.
        QVERIFY(!row("Second", 3)->isEnabled());
        QCOMPARE(events, (QList<int>{20, 19}));
    }

    void rename()
    {
        freshProfiles();
        auto answerName = [](const char *name) {
            answerOnce<NameDialog>([name](NameDialog *dialog) {
                dialog->findChild<QLineEdit *>()->setText(name);
                dialog->accept();
            });
        };
        // The folder went behind the program's back: the move fails and nothing changes.
        QVERIFY(QDir(profiles()).rename("Second", "Second.keep"));
        answerName("Evening");
        // The menu was built before the folder moved, so the row still exists and the rename gets
        // as far as the name box.
        emit row("Second", 2)->triggered(false);
        // Puts the folder back so that its file can be read and the second half starts from two
        // intact profiles.
        QVERIFY(QDir(profiles()).rename("Second.keep", "Second"));
        QVERIFY(!QFileInfo::exists(profiles() + "Evening"));
        QCOMPARE(iniString(profiles() + "Second/basic.ini", "General", "Name"), QString("Second"));
        QVERIFY(events.isEmpty());
        main->RefreshProfiles();

        answerName("Evening Show");
        emit row("Main", 2)->triggered(false);
        QCOMPARE(globalString("ProfileDir"), QString("Evening_Show"));
        QCOMPARE(globalString("Profile"), QString("Evening Show"));
        QCOMPARE(iniString(profiles() + "Evening_Show/basic.ini", "General", "Name"), QString("Evening Show"));
        QVERIFY(QFile::exists(profiles() + "Evening_Show/service.json"));
        // The renamed profile keeps its place at the top of the menu.
        QCOMPARE(menuNames(), (QStringList{"Evening Show", "Second"}));
        QCOMPARE(events, (QList<int>{20, 19}));
    }

    void encoderCheck_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("result");
        QTest::newRow("qsv") << "qsv" << "x264";
        QTest::newRow("nvenc") << "nvenc" << "x264";
        QTest::newRow("amd") << "amd" << "x264";
        QTest::newRow("x264") << "x264" << "x264";
        // The comparison is case-sensitive: "NVENC" is not taken for "nvenc" and stays as written.
        QTest::newRow("case kept") << "NVENC" << "NVENC";
    }
    void encoderCheck()
    {
        QFETCH(QString, value);
        QFETCH(QString, result);
        freshProfiles();
        config_set_string(main->basicConfig, "SimpleOutput", "StreamEncoder", value.toUtf8().constData());
        config_set_string(main->basicConfig, "SimpleOutput", "RecEncoder", value.toUtf8().constData());
        // Saves the starting value first. The result is read from the file, so the check passes
        // only if CheckSimpleEncoders() also writes its correction to disk.
        main->basicConfig.SaveSafe("tmp");
        main->CheckSimpleEncoders();
        for (const char *key : {"StreamEncoder", "RecEncoder"})
            QCOMPARE(iniString(profiles() + "Main/basic.ini", "SimpleOutput", key), result);
    }

    void switchIsRefusedWhileStreaming()
    {
        freshProfiles();
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        OBSServiceAutoRelease service = tvc::test::OutputsTestStage::customService(nginx.serverUrl(), "tvc-profile-key");
        main->SetService(service);
        QVERIFY(main->GetOutputHandler()->StartStreaming(service));
        BasicOutputHandler *handler = main->GetOutputHandler();
        // Connecting goes on after StartStreaming() returns, so the refusal is tested only once
        // the stream is active.
        QVERIFY(tvc::test::waitFor([handler]() { return handler->streamingActive.load(); }, kPatienceMs));

        // The frontend API's selection reaches "Apply" even while the menu is disabled.
        main->api()->obs_frontend_set_current_profile("Second");
        QCOMPARE(globalString("ProfileDir"), QString("Main"));
        QVERIFY(events.isEmpty());
        // Shows that the refused switch left the stream running: from a count of 100, for example,
        // the output has to reach at least 131 frames.
        const int frames = obs_output_get_total_frames(handler->streamOutput);
        QVERIFY(tvc::test::waitFor(
            [handler, frames]() { return obs_output_get_total_frames(handler->streamOutput) > frames + 30; },
            kPatienceMs));

        handler->StopStreaming(true);
        // The switch is refused while an output is active, so the second attempt waits until the
        // handler has fully stopped.
        QVERIFY(tvc::test::waitFor([handler]() { return !handler->Active(); }, kPatienceMs));
        emit row("Second", 0)->triggered(false);
        QCOMPARE(globalString("ProfileDir"), QString("Second"));
        QCOMPARE(globalString("Profile"), QString("Second"));
        QCOMPARE(events, QList<int>{19});
    }

    void exportAndImport()
    {
        freshProfiles();
        {
            // Into the current profile's own folder: refused before anything is deleted. The
            // folder is chosen first, the refusal box answered after.
            answerFolder(profiles() + "Main");
            // The block ends the answerer's life here, before the folder dialog of the next export
            // opens.
            tvc::test::ModalAnswerer answerer;
            QString exportDir;
            QVERIFY(!main->ExportProfile(exportDir));
            QVERIFY(exportDir.isEmpty());
            QVERIFY(QFile::exists(profiles() + "Main/basic.ini"));
            QVERIFY(QFile::exists(profiles() + "Main/service.json"));
            QVERIFY(answerer.said(TVCApp::LocaleText("Basic.MainMenu.Profile.Exists.Import")));
        }

        // Into a new folder: the files but the stream key, and a new profile of that name.
        const QString outside = tvc::test::TestEnvironment::root() + "/exports/";
        QDir().mkpath(outside + "Stream");
        // An old stream key file in the target: the export has to delete it, not merely skip
        // copying its own.
        QFile old(outside + "Stream/service.json");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        answerFolder(outside + "Stream");
        main->on_actionExportProfile_triggered();
        // The name inside the exported file follows the chosen folder, "Stream", and not the
        // source profile "Main".
        QCOMPARE(iniString(outside + "Stream/basic.ini", "General", "Name"), QString("Stream"));
        QVERIFY(!QFile::exists(outside + "Stream/service.json"));
        QCOMPARE(menuNames(), (QStringList{"Main", "Second", "Stream"}));
        QVERIFY(!QFile::exists(profiles() + "Stream/service.json"));
        QCOMPARE(globalString("ProfileDir"), QString("Main"));

        // A path ending in ".." names the folder above it, never a folder beside the profiles.
        QVERIFY(QFile::copy(outside + "Stream/basic.ini", outside + "basic.ini"));
        main->ImportProfile(outside + "Stream/..");
        QVERIFY(QFile::exists(profiles() + "exports/basic.ini"));
        QVERIFY(!QFile::exists(profiles() + "../basic.ini"));
        // Removes the imported profile so that the last menu comparison sees just the three
        // earlier ones.
        QDir(profiles() + "exports").removeRecursively();
        main->RefreshProfiles();

        // A folder without "basic.ini" adds nothing and leaves nothing behind.
        QDir().mkpath(outside + "Empty");
        main->ImportProfile(outside + "Empty");
        QVERIFY(!QFileInfo::exists(profiles() + "Empty"));
        QCOMPARE(menuNames(), (QStringList{"Main", "Second", "Stream"}));
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
TVC_TEST_MAIN_STUDIO(tst_profiles)
#include "tst_profiles.moc"
