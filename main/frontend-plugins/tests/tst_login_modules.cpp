// The nine login modules loaded from the program's plug-in folder into real libobs, beside the
// studio's frontend API object: one object each in the registry with its platform's values and
// pictures, the purposes a module does not serve, the modules' exports, a module loaded again,
// and the channels' sign-in going to a registered module.
#include "LoginTestStudio.h"
#include "ObsPluginModule.h"

#include "frontkit.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibrary>

// Xlib after Qt.
#include "ObsTestStartup.h"
#include "TestPaths.h"

namespace {

// Each name is used three ways: as the library to load, as the key in m_modules and as the folder
// name in moduleDataFile(). The counts 9 and 8 compared in initTestCase() and loadedTwice() follow
// from the length of this list, so a new entry means changing them and adding a row to
// registered_data().
const QStringList kLibraries{"keltoshop-auth", "keltotv-auth", "zorbi-auth",   "twitch-auth", "afreecatv-auth",
                             "cirklo-auth",    "facebook-auth", "youtube-auth", "twitter-auth"};

// Only joins the path and does not look at the disk: "zorbi-auth" and
// "images/destination-youtube.png" give zorbi-auth/images/destination-youtube.png under the data
// folder.
QString moduleDataFile(const QString &library, const QString &file)
{
    return QDir(tvc::test::treePath(TVC_PLUGIN_DATA_DIR)).filePath(library + QLatin1Char('/') + file);
}

// Hidden top-level widgets are in Qt's list too, so each adds its visibility, 0 or 1. Callers
// compare two counts, which keeps windows that were already open out of the result.
int visibleWindows()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += widget->isVisible();
    return count;
}

} // namespace

// QtTest runs the slots in the order they are declared, and all of them share one registry and one
// set of loaded modules. loadedTwice() is the only one that takes an object out of the registry;
// it stands last and puts the object back at the end of each round.
class tst_login_modules : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup m_obs;
    // Filled once in initTestCase(). The handles belong to libobs, so nothing here frees them.
    QMap<QString, obs_module_t *> m_modules;

private slots:
    void initTestCase()
    {
        // Studio, libobs, modules, in that order. If a step fails here, QtTest runs none of the
        // test functions.
        QVERIFY(login_test::startStudio());
        QVERIFY2(m_obs.start("en-US"), "libobs needs an X display");
        for (const QString &library : kLibraries) {
            obs_module_t *module = tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), library.toStdString());
            QVERIFY2(module, qPrintable(library));
            m_modules.insert(library, module);
        }
        // Loading is all that has happened so far, so the modules register themselves as they
        // load. The total alone does not tell which module added what; registered() looks each one
        // up by name.
        QCOMPARE(tvc_get_login_info_count(), 9);
    }

    void cleanupTestCase() { m_obs.stop(); }

    // Values in a row follow the order of the columns, and registered() fetches them by column
    // name with the same type. In the Twitch row 0, 1, 2, 0 are id, type, support and implement.
    void registered_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("support");
        QTest::addColumn<int>("implement");
        QTest::addColumn<QString>("icon1");
        QTest::addColumn<QString>("icon2");
        QTest::addColumn<QString>("rtmpUrl");
        QTest::newRow("shopping-live") << "keltoshop-auth" << "KeltoShop-auth" << "Kelto Shopping LIVE" << 12 << 6 << 0
                                       << 0 << "" << "" << "";
        QTest::newRow("KELTO TV") << "keltotv-auth" << "KeltoTV-auth" << "KELTO TV" << 7 << 2 << 2 << 0 << "" << "" << "";
        QTest::newRow("ZORBI") << "zorbi-auth" << "Zorbi-auth" << "ZORBI" << 8 << 2 << 2 << 0 << ""
                               << "images/destination-youtube.png" << "";
        // The only row with a stream address and the only one with both pictures. The address is
        // compared as literal text.
        QTest::newRow("Twitch") << "twitch-auth" << "twitch-auth" << "Twitch" << 0 << 1 << 2 << 0
                                << ":/images/login-twitch.svg" << "images/destination-twitch.png" << "httpffefe";
        QTest::newRow("afreecaTV") << "afreecatv-auth" << "AfreecaTV-auth" << "afreecaTV" << 10 << 2 << 2 << 0 << ""
                                   << "" << "";
        QTest::newRow("CIRKLO") << "cirklo-auth" << "Cirklo-auth" << "CIRKLO" << 9 << 2 << 2 << 0 << ""
                                << "images/destination-youtube.png" << "";
        QTest::newRow("Facebook") << "facebook-auth" << "facebook-auth" << "Facebook" << 2 << 3 << 1 << 0
                                  << ":/images/login-facebook_login.svg" << "" << "";
        QTest::newRow("YouTube") << "youtube-auth" << "Youtube-auth" << "YouTube" << 1 << 2 << 2 << 1 << ""
                                 << "images/destination-youtube.png" << "";
        QTest::newRow("Twitter") << "twitter-auth" << "twitter-auth" << "Twitter" << 4 << 1 << 0 << 0
                                 << ":/images/login-twitter.svg" << "" << "";
    }

    // The table's values; kind 2 is the library's own file (zorbi and cirklo ship theirs under
    // the YouTube name), kind 1 a picture of the program, every other kind empty.
    void registered()
    {
        QFETCH(QString, library);
        QFETCH(QString, description);
        QFETCH(QString, name);
        QFETCH(int, id);
        QFETCH(int, type);
        QFETCH(int, support);
        QFETCH(int, implement);
        QFETCH(QString, icon1);
        QFETCH(QString, icon2);
        QFETCH(QString, rtmpUrl);
        obs_module_t *module = m_modules.value(library);
        // The module's name and description share one expected text, which is neither the
        // library's name nor the platform's: "zorbi-auth" is the library, "Zorbi-auth" the module,
        // "ZORBI" the platform.
        QCOMPARE(QString::fromUtf8(obs_get_module_name(module)), description);
        QCOMPARE(QString::fromUtf8(obs_get_module_description(module)), description);
        TVCLoginInfo *info = tvc_find_login_info(name);
        QVERIFY(info);
        QCOMPARE(info->name(), name);
        QCOMPARE(info->id(), id);
        QCOMPARE(info->type(), type);
        QCOMPARE(int(info->channelSupport()), support);
        QCOMPARE(int(info->loginWithAccountImplementType()), implement);
        QCOMPARE(info->rtmpUrl(), rtmpUrl);
        QCOMPARE(info->icon(1), icon1);
        // An empty path never exists, so rows without this picture skip the check. Paths starting
        // with ":/" are looked up in the Qt resources.
        if (!icon1.isEmpty())
            QVERIFY2(QFileInfo::exists(icon1), qPrintable(icon1));
        if (icon2.isEmpty()) {
            QCOMPARE(info->icon(2), QString());
        } else {
            // Canonical paths make two spellings of one file equal, but a missing file gives an
            // empty string, and two missing files would match. Loading the image on the next line
            // rules that out.
            QCOMPARE(QFileInfo(info->icon(2)).canonicalFilePath(),
                     QFileInfo(moduleDataFile(library, icon2)).canonicalFilePath());
            QVERIFY(!QImage(info->icon(2)).isNull());
        }
        for (int kind : {0, 3, 4, -1})
            QCOMPARE(info->icon(kind), QString());
        QJsonObject result;
        QVERIFY(!info->rtmpView(result, TVCLoginInfo::UseForChannel, nullptr));
    }

    // Each library's picture is its own, though three share its name.
    void picturesAreTheLibrariesOwn()
    {
        // The set drops equal paths, so three entries remain only if all three differ.
        QSet<QString> paths;
        for (const char *name : {"ZORBI", "CIRKLO", "YouTube"})
            paths.insert(tvc_find_login_info(QLatin1String(name))->icon(2));
        QCOMPARE(paths.size(), 3);
    }

    // Purposes a library does not serve end at once, without a window.
    void purposesNotServed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("purpose");
        QTest::newRow("Twitch, 1") << "Twitch" << 1;
        QTest::newRow("Twitch, 3") << "Twitch" << 3;
        QTest::newRow("Twitch, 4") << "Twitch" << 4;
        QTest::newRow("Facebook, 1") << "Facebook" << 1;
        QTest::newRow("Facebook, 4") << "Facebook" << 4;
        QTest::newRow("shopping-live, 1") << "Kelto Shopping LIVE" << 1;
        QTest::newRow("shopping-live, 3") << "Kelto Shopping LIVE" << 3;
        // The row keeps its own copy of the tag, so the temporary string may go.
        for (int purpose = 1; purpose <= 4; ++purpose)
            QTest::newRow(qPrintable(QStringLiteral("Twitter, %1").arg(purpose))) << "Twitter" << purpose;
    }

    void purposesNotServed()
    {
        QFETCH(QString, name);
        QFETCH(int, purpose);
        const int windows = visibleWindows();
        // Filled beforehand so that a cleared object shows up as well as an added key; an empty
        // one would hide the clearing.
        QJsonObject result{{"kept", "as it was"}};
        QVERIFY(!tvc_find_login_info(name)->loginWithAccount(result, TVCLoginInfo::UseFor(purpose), nullptr));
        QCOMPARE(result, (QJsonObject{{"kept", "as it was"}}));
        QCOMPARE(visibleWindows(), windows);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Adding a channel of a platform without a sign-in of its own signs in through the module.
    void channelSignInReachesTheModule()
    {
        QList<bool> answers;
        // The call returns true because the request was taken up, while the sign-in itself answers
        // false. No event loop runs before the compare, so the answer has to arrive during the
        // call, and exactly once: no answer or two would give a different list.
        QVERIFY(tvc_channel_login_async([&answers](bool ok, const QJsonObject &) { answers << ok; },
                                        QStringLiteral("twitter"), nullptr));
        QCOMPARE(answers, QList<bool>{false});
    }

    // Loading and unloading again registers and unregisters the same one object; a second load
    // while it is registered is refused.
    void loadedTwice()
    {
        // The same file is already mapped by libobs, so this yields the same copy with the same
        // static data. That is why load() below meets the object registered in initTestCase().
        QLibrary library(tvc::test::treePath(TVC_PLUGIN_DIR "/twitch-auth.so"));
        QVERIFY(library.load());
        auto load = reinterpret_cast<bool (*)()>(library.resolve("obs_module_load"));
        auto unload = reinterpret_cast<void (*)()>(library.resolve("obs_module_unload"));
        QVERIFY(load && unload);
        TVCLoginInfo *first = tvc_find_login_info(QStringLiteral("Twitch"));
        QVERIFY(!load());
        QCOMPARE(tvc_get_login_info_count(), 9);
        // The second round shows that a module loaded again can also be unloaded again. Each round
        // goes from 9 to 8 and back to 9, and first is only compared as an address.
        for (int round = 0; round < 2; ++round) {
            unload();
            QCOMPARE(tvc_get_login_info_count(), 8);
            QVERIFY(!tvc_find_login_info(QStringLiteral("Twitch")));
            QVERIFY(load());
            QCOMPARE(tvc_get_login_info_count(), 9);
            QCOMPARE(tvc_find_login_info(QStringLiteral("Twitch")), first);
        }
    }
};

TVC_TEST_MAIN_STUDIO(tst_login_modules)

#include "tst_login_modules.moc"
