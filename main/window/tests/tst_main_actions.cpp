// The main window's folder, page and tool entries inside its frame: the folders and pages they
// open are caught by the desktop's URL handlers, the help pages take their addresses from the
// services settings (an unset one opens nothing and says which setting is missing), the
// laboratory window exists once, and mute-all toggles.
#include "LogCapture.h"
#include "ObsTestVideo.h"
#include "OutputsTestStage.h"
#include "ServicesStandIn.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "UrlCatcher.h"

#include "BasicOutputHandler.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCMainView.h"
#include "TVCNoticeView.h"
#include "global-config.h"
#include "TestWindowWait.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <util/config-file.h>

#include <memory>

// One main window is built in initTestCase and shared by all tests, which run in the order they
// are declared. Whatever a test leaves in the profile, the services settings or the window is what
// the next one starts with; only the caught addresses are cleared in between.
class tst_main_actions : public QObject {
    Q_OBJECT

    TVCMainView *m_frame = nullptr;
    // A child of the frame, which deletes it; it must not be deleted separately.
    TVCBasic *m_main = nullptr;
    // The open profile configuration, through which the videos folder test sets the output mode
    // and recording paths.
    config_t *m_profile = nullptr;
    std::unique_ptr<tvc::test::UrlCatcher> m_catcher;

    // Resolves a path below the user's configuration folder the way the program does, and returns
    // an empty string if that fails. The path is cleaned so that doubled or trailing slashes don't
    // upset comparisons.
    QString userFolder(const char *relative) const
    {
        char path[512];
        return GetConfigPath(path, sizeof(path), relative) > 0 ? QDir::cleanPath(QString::fromUtf8(path)) : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        const QString user = tvc::test::TestEnvironment::userFolder();
        // These folders are made before anything starts up; the last one holds the profile file
        // opened further down.
        for (const char *folder : {"kelto_shopping", "Cache", "basic/profiles/actions"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        // The order matters: the global configuration comes first, then libobs, then its video,
        // and only then the widgets that rely on all three.
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        QCOMPARE(tvc::test::resetTestVideo(1280, 720), OBS_VIDEO_SUCCESS);

        m_frame = new TVCMainView(nullptr, TVCDpiHelper());
        m_main = new TVCBasic(m_frame, TVCDpiHelper());
        TVCOutputsTestAccess::collectionLoaded(m_main);
        auto *layout = new QHBoxLayout(m_frame->content());
        layout->addWidget(m_main, 1);
        m_profile = TVCOutputsTestAccess::openProfile(m_main, user + QStringLiteral("/basic/profiles/actions/basic.ini"));
        QVERIFY(m_profile);
        m_frame->show();
        QVERIFY(tvc::test::waitForWindowExposed(m_frame));
        // Created last, so addresses opened during start-up are not caught.
        m_catcher = std::make_unique<tvc::test::UrlCatcher>();
    }

    void cleanupTestCase()
    {
        m_catcher.reset();
        // Deleting the frame takes the main window with it. This has to happen while libobs is
        // still running, because the window holds on to libobs objects.
        delete m_frame;
        tvc::test::shutdownObs();
    }

    // Runs before each test function and each data row, so the list sizes checked below count only
    // what the current test opened.
    void init() { m_catcher->urls.clear(); }

    void videosFolderFollowsTheOutputMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("recordingType");
        QTest::addColumn<QString>("folder");
        // In simple mode the recording type plays no part; it chooses between the two folders only
        // in advanced mode.
        QTest::newRow("simple") << "Simple" << "Standard" << "/videos/simple";
        QTest::newRow("advanced, standard") << "Advanced" << "Standard" << "/videos/standard";
        QTest::newRow("advanced, custom output") << "Advanced" << "FFmpeg" << "/videos/ffmpeg";
        // A missing type is not treated as Standard: it leads to the same folder as FFmpeg.
        QTest::newRow("advanced, no type") << "Advanced" << "" << "/videos/ffmpeg";
        // An empty mode counts as simple, whatever the recording type says.
        QTest::newRow("no mode") << "" << "Standard" << "/videos/simple";
    }

    void videosFolderFollowsTheOutputMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, recordingType);
        QFETCH(QString, folder);
        // Only folders that exist are opened.
        const QString root = tvc::test::TestEnvironment::root();
        for (const char *made : {"/videos/standard", "/videos/ffmpeg", "/videos/simple"})
            QVERIFY(QDir().mkpath(root + QLatin1String(made)));
        // Every path is set in every row and each points to a different folder, so the one that
        // opens shows which setting was used.
        config_set_string(m_profile, "Output", "Mode", mode.toUtf8().constData());
        config_set_string(m_profile, "AdvOut", "RecType", recordingType.toUtf8().constData());
        config_set_string(m_profile, "AdvOut", "RecFilePath", (root + "/videos/standard").toUtf8().constData());
        config_set_string(m_profile, "AdvOut", "FFFilePath", (root + "/videos/ffmpeg").toUtf8().constData());
        config_set_string(m_profile, "SimpleOutput", "FilePath", (root + "/videos/simple").toUtf8().constData());

        m_main->on_actionShowVideosFolder_triggered();
        QCOMPARE(m_catcher->urls, QList<QUrl>{QUrl::fromLocalFile(root + folder)});
    }

    // The settings folder, and a profile's folder named by the action that asked: only the last
    // part of its path counts. Without that property nothing opens.
    void settingsAndProfileFolders()
    {
        m_main->on_actionShowSettingsFolder_triggered();
        QCOMPARE(m_catcher->urls.size(), 1);
        QCOMPARE(QDir::cleanPath(m_catcher->urls.first().toLocalFile()), userFolder("TalvoCast"));

        // The slot learns the profile from the action that triggered it, so the test goes through
        // a connected action instead of calling the slot directly.
        QAction profile;
        connect(&profile, &QAction::triggered, m_main, &TVCBasic::on_actionShowProfileFolder_triggered);
        profile.trigger();
        // The count is still the one from the settings folder, since the action carries no file
        // name yet.
        QCOMPARE(m_catcher->urls.size(), 1);
        // The leading folders are deliberately foreign: only "Evening Show" may be taken from this
        // path and looked up among the user's own profiles.
        profile.setProperty("file_name", QStringLiteral("/elsewhere/profiles/Evening Show"));
        // A profile without its folder opens nothing.
        profile.trigger();
        QCOMPARE(m_catcher->urls.size(), 1);
        QVERIFY(QDir().mkpath(userFolder("TalvoCast/basic/profiles") + QStringLiteral("/Evening Show")));
        profile.trigger();
        QCOMPARE(m_catcher->urls.size(), 2);
        QCOMPARE(QDir::cleanPath(m_catcher->urls.last().toLocalFile()),
                 userFolder("TalvoCast/basic/profiles") + QStringLiteral("/Evening Show"));
    }

    void helpPagesTakeTheirAddressesFromTheSettings()
    {
        QSettings services(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/services.ini"), QSettings::IniFormat);
        services.setValue(QStringLiteral("Services/TalvoWebsiteUrl"), QStringLiteral("https://www.example.test/"));
        services.setValue(QStringLiteral("Services/TalvoBlogUrl"), QStringLiteral("https://blog.example.test/world"));
        // Removing the key makes the setting truly unset, which is the case checked at the end of
        // this test.
        services.remove(QStringLiteral("Services/LibobsHelpPortalUrl"));
        // Writes the values to disk now, so that a separate reader of the file sees them.
        services.sync();

        m_main->on_actionTalvoFAQ_triggered();
        m_main->on_actionTalvoWebsite_triggered();
        m_main->on_actionTalvoBlog_triggered();
        // The FAQ and website pages are built by adding a language folder and a page path to the
        // same base setting, while the blog address is opened exactly as it was set.
        QCOMPARE(m_catcher->urls, (QList<QUrl>{QUrl("https://www.example.test/en_us/faq/faq.html?app=pcapp"),
                                              QUrl("https://www.example.test/en_us/pcapp/"),
                                              QUrl("https://blog.example.test/world")}));

        // Capturing starts only here, so the message can come from nothing but the unset page that
        // follows.
        tvc::test::LogCapture log;
        m_main->on_actionObsFAQPortal_triggered();
        QCOMPARE(m_catcher->urls.size(), 3);
        QVERIFY(log.contains(QStringLiteral("page address not configured: [Services] LibobsHelpPortalUrl"), "frontkit"));
    }

    // Under the run command's settings the FAQ and website addresses the program opens are
    // pages the local services serve.
    void helpPagesAreServedByTheLocalServices()
    {
        // The settings go back afterwards: the later tests expect no services.
        const QString ini = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/services.ini");
        QFile saved(ini);
        // The file is kept as raw bytes, so it can be put back unchanged; if it can't be read, the
        // copy is empty.
        const QByteArray before = saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
        saved.close();
        // A failed check returns from the function at once, so the restore hangs on the scope
        // instead of standing at the end. The services declared below are destroyed before it
        // runs.
        const auto restore = qScopeGuard([&ini, &before]() {
            QFile file(ini);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(before);
        });
        tvc::test::ServicesStandIn services;
        QVERIFY2(services.start(), qPrintable(services.error()));
        QVERIFY(services.writeServiceSettings(ini));
        m_catcher->urls.clear();
        m_main->on_actionTalvoFAQ_triggered();
        m_main->on_actionTalvoWebsite_triggered();
        QCOMPARE(m_catcher->urls.size(), 2);
        QNetworkAccessManager network;
        for (const QUrl &page : m_catcher->urls) {
            QVERIFY2(page.toString().startsWith(services.baseUrl() + QStringLiteral("/site/")), qPrintable(page.toString()));
            // A matching address alone would not prove that the page exists, so each one is really
            // fetched and must answer 200 with a heading in its body. The reply is freed at the
            // end of each pass, before the manager that made it.
            std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(page)));
            QVERIFY(tvc::test::waitFor([&reply]() { return reply->isFinished(); }));
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            QVERIFY2(reply->readAll().contains("<h1>"), qPrintable(page.toString()));
        }
    }

    // Accepting the about view asks for the update check once the view has closed.
    void acceptedAboutViewChecksForUpdatesAfterwards()
    {
        tvc::test::LogCapture log;
        // Tells whether the update check has been logged yet. It is asked three times: while the
        // about view is still closing, right after the slot returns, and then repeatedly until it
        // turns true.
        auto stepped = [&log]() {
            for (const auto &record : log.records())
                if (record.type == "uiStep" && record.controls == "Check Update")
                    return true;
            return false;
        };
        // Starts as true so that the test fails if the timer callback never runs.
        bool steppedWhileOpen = true;
        // Showing the view blocks until it closes, so the accepting step is queued beforehand and
        // runs inside the view's own event loop.
        QTimer::singleShot(0, this, [&]() {
            if (auto *about = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                about && about->objectName() == QLatin1String("TVCAboutView"))
                about->accept();
            // The view's loop can't return before this callback does. Processing events here gives
            // a check started too early the chance to show up in the log.
            QCoreApplication::processEvents();
            steppedWhileOpen = stepped();
        });
        m_main->on_actionShowAbout_triggered();
        QVERIFY(!steppedWhileOpen);
        // Even with the slot finished the check has not run yet; it arrives through the event
        // loop, which the next line keeps turning.
        QVERIFY(!stepped());
        QVERIFY(tvc::test::waitFor(stepped));
    }

    // Check for Updates against the local services: with nothing offered the view of the
    // latest version shows the services' "up to date" page; with an offer the update view
    // offers it (declined here, so nothing restarts).
    void checkForUpdatesAnswers()
    {
        tvc::test::ServicesStandIn services;
        QVERIFY2(services.start(), qPrintable(services.error()));
        QVERIFY(services.writeServiceSettings(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/services.ini")));
        // The views run modally inside the check: each is read and declined once it is up.
        QString opened, content;
        // A repeating timer is used because the view appears only after the services have
        // answered, at a moment not known in advance.
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, this, [&]() {
            auto *view = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // Ticks that come before the view is up do nothing and leave the work to a later one,
            // 20 milliseconds on.
            if (!view || !view->isVisible())
                return;
            // Name and content are copied before the view is rejected, because it may not outlive
            // its closing.
            opened = view->objectName();
            if (auto *notice = qobject_cast<TVCNoticeView *>(view))
                content = notice->content();
            view->reject();
        });
        answerer.start(20);
        m_main->on_actionCheckUpdate_triggered();
        QCOMPARE(opened, QStringLiteral("TVCNoticeView"));
        QCOMPARE(content, services.baseUrl() + QStringLiteral("/pages/latest.html"));
        // The result is 2 when nothing is offered. With an offer it is 1, even though the offer is
        // declined.
        QCOMPARE(m_main->getCheckUpdateResult(), 2);

        // The version is set so high that it counts as newer than the running program.
        const QJsonObject offer{{"version", "99.0.0"},
                                {"updateType", "OPTIONAL"},
                                {"fileUrl", services.baseUrl() + "/res/assets/setup.bin"},
                                {"updateInfoUrlList", QJsonObject{{"en", services.baseUrl() + "/pages/update.html"}}}};
        QVERIFY(services.writeStateDocument(QStringLiteral("update"), {{"WIN64", offer}}));
        // Cleared so that the name checked next can only come from the second view.
        opened.clear();
        m_main->on_actionCheckUpdate_triggered();
        QCOMPARE(opened, QStringLiteral("TVCUpdateView"));
        QCOMPARE(m_main->getCheckUpdateResult(), 1);
        QCOMPARE(m_main->getUpdateVersion(), QStringLiteral("99.0.0"));
    }

    // The Help menu reaches the licence view, which its Confirm button closes.
    void helpMenuOpensTheLicenceView()
    {
        QAction *licence = nullptr;
        for (QAction *action : m_main->findChild<QMenu *>(QStringLiteral("menuHelp"))->actions())
            if (action->objectName() == QLatin1String("actionOpenSourceLicense"))
                licence = action;
        QVERIFY(licence);
        QCOMPARE(licence->text(), TVCApp::LocaleText("Basic.MainMenu.Help.OpenSourceLicense"));
        tvc::test::LogCapture log;
        QString opened;
        // Queued before the entry is triggered, because the trigger returns only once the modal
        // view has closed.
        QTimer::singleShot(0, this, [&opened]() {
            if (auto *view = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                opened = view->objectName();
                // If the button can't be found the view is rejected instead, so the test doesn't
                // hang in the modal loop.
                if (auto *confirm = view->findChild<QAbstractButton *>(QStringLiteral("confirmButton")))
                    confirm->click();
                else
                    view->reject();
            }
        });
        licence->trigger();
        QCOMPARE(opened, QStringLiteral("TVCOpenSourceView"));
        bool stepped = false;
        for (const auto &record : log.records())
            stepped = stepped || (record.type == "uiStep" && record.controls == "Main Menu Help Open Source License");
        QVERIFY(stepped);
    }

    // The mute-all entry toggles, and its step says the state it left.
    void muteAllToggles()
    {
        tvc::test::LogCapture log;
        // The starting state is read, not assumed, and toggling twice leaves the window as it was
        // found.
        const bool wasMuted = m_main->IsAllMuted();
        m_main->on_actionAudioMasterControl_triggered();
        QCOMPARE(m_main->IsAllMuted(), !wasMuted);
        m_main->on_actionAudioMasterControl_triggered();
        QCOMPARE(m_main->IsAllMuted(), wasMuted);
        QStringList steps;
        // Only steps of this module are collected, so other logged steps can't disturb the exact
        // comparison below.
        for (const auto &record : log.records())
            if (record.type == "uiStep" && record.module == "audio-mixer-adv")
                steps << QString::fromStdString(record.controls);
        // The first toggle leaves the opposite of the starting state. Starting unmuted, the steps
        // read "checked" and then "unchecked".
        const QString first = wasMuted ? QStringLiteral("unchecked") : QStringLiteral("checked");
        const QString second = wasMuted ? QStringLiteral("checked") : QStringLiteral("unchecked");
        QCOMPARE(steps, (QStringList{"All Mute Control: " + first, "All Mute Control: " + second}));
    }

    void laboratoryWindowExistsOnce()
    {
        // Looks the windows up afresh on each call, so the count reflects those that exist at that
        // moment.
        auto laboratories = [this]() { return m_main->findChildren<QDialog *>(QStringLiteral("TVCLaboratory")); };
        m_main->on_actionLaboratory_triggered();
        m_main->on_actionLaboratory_triggered();
        // The second request must reuse the window that is already open.
        QCOMPARE(laboratories().size(), 1);
        QDialog *first = laboratories().first();
        QVERIFY(first->isVisible());
        // Deleting the window also takes it off the main window's children. The next request must
        // notice that it is gone and build a new one.
        delete first;
        m_main->on_actionLaboratory_triggered();
        QCOMPARE(laboratories().size(), 1);
        QVERIFY(laboratories().first()->isVisible());
        delete laboratories().first();
    }
};

TVC_TEST_MAIN_STUDIO(tst_main_actions)

#include "tst_main_actions.moc"
