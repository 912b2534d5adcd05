/*
 * Runs the global configuration, user folder and file name functions against real files below the
 * test's user folder. Most tests write an old state, call one function, and read the result back
 * from disk or from the open configuration. Values are stored per user in global.ini, while
 * defaults live in the open handle, and several checks depend on telling the two apart. The init
 * step wipes the user folder and turns portable mode off, so no test builds on files from another.
 */
#include "TestEnvironment.h"
#include "file-helpers.h"

#include "LoginUserInfo.h"
#include "TVCApp.h"
#include "global-config.h"
#include "program-entry.h"
#include "user-dirs.h"

#include <QJsonObject>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <util/bmem.h>
#include <util/config-file.h>
#include <util/platform.h>

namespace {

// The name may contain "../", which some tests use to reach a file beside the user folder.
QString userFile(const QString &name)
{
    return tvc::test::TestEnvironment::userFolder() + "/" + name;
}

void writeFile(const QString &path, const QByteArray &data)
{
    // Creates the parent folders first, so tests can name nested files directly. A failing QVERIFY
    // here leaves just this helper, not the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

config_t *openIni(const QString &path)
{
    config_t *config = nullptr;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // CONFIG_OPEN_ALWAYS accepts a file that does not exist yet. The caller owns the handle and
    // must close it; it stays null when opening fails.
    config_open(&config, path.toUtf8().constData(), CONFIG_OPEN_ALWAYS);
    return config;
}

// Read back through a fresh handle (QSettings would serve a cached copy of the file).
QString iniValue(const QString &path, const char *section, const char *key)
{
    config_t *config = nullptr;
    if (config_open(&config, path.toUtf8().constData(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS)
        return QString();
    // Counts stored values only, so a default gives a null string. A null result therefore means
    // that the file or the key is missing.
    const bool has = config_has_user_value(config, section, key);
    const QString value = has ? QString(config_get_string(config, section, key)) : QString();
    config_close(config);
    return value;
}

} // namespace

class TestGlobalConfig : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A portable test that fails midway returns before its own reset, so the flag is cleared
        // here as well.
        startupOptions().portable = false;
        QDir(tvc::test::TestEnvironment::userFolder()).removeRecursively();
    }

    void versionMarksAndDefaults_data()
    {
        // LastVersion holds the major version in the top byte and the minor in the next:
        // 0x18010000 is 24.1. That row sits right on the boundary and must not count as older than
        // 24.1. The dark theme is expected as default except where the Pre21 mark is true, so
        // 22.0.0 still gets it and 20.0.0 does not.
        QTest::addColumn<int>("lastVersion"); // 0: key absent
        QTest::addColumn<bool>("pre19");
        QTest::addColumn<bool>("pre21");
        QTest::addColumn<bool>("pre23");
        QTest::addColumn<bool>("pre241");
        QTest::addColumn<bool>("darkDefault");
        QTest::newRow("first run") << 0 << false << false << false << false << true;
        QTest::newRow("22.0.0") << 0x16000000 << false << false << true << true << true;
        QTest::newRow("20.0.0") << 0x14000000 << false << true << true << true << false;
        QTest::newRow("24.1.0") << 0x18010000 << false << false << false << false << true;
    }

    void versionMarksAndDefaults()
    {
        QFETCH(int, lastVersion);
        QFETCH(bool, pre19);
        QFETCH(bool, pre21);
        QFETCH(bool, pre23);
        QFETCH(bool, pre241);
        QFETCH(bool, darkDefault);

        const QString path = userFile("global.ini");
        // For 0 no file is written at all, which is what a first run finds.
        if (lastVersion)
            writeFile(path, QByteArray("[General]\nLastVersion=") +
                                QByteArray::number(lastVersion) + "\n");
        config_t *config = openIni(path);
        QVERIFY(config);
        MigrateGlobalConfig(config, "", "");
        InitGlobalConfigDefaults(config);
        config_close(config);

        // The marks are in the file; the defaults are not.
        const auto mark = [](bool b) { return b ? QString("true") : QString("false"); };
        QCOMPARE(iniValue(path, "General", "Pre19Defaults"), mark(pre19));
        QCOMPARE(iniValue(path, "General", "Pre21Defaults"), mark(pre21));
        QCOMPARE(iniValue(path, "General", "Pre23Defaults"), mark(pre23));
        QCOMPARE(iniValue(path, "General", "Pre24.1Defaults"), mark(pre241));
        QVERIFY(iniValue(path, "General", "Language").isNull());
        QVERIFY(iniValue(path, "BasicWindow", "SnapDistance").isNull());

        // A second start: the handle is new and no migration runs, so the defaults have to follow
        // from the marks stored in the file.
        config = openIni(path);
        InitGlobalConfigDefaults(config);
        // Without a default the lookup returns null, which becomes a null QString and equals the
        // expected one.
        QCOMPARE(QString(config_get_string(config, "General", "CurrentTheme")),
                 darkDefault ? QString("Dark") : QString());
        QCOMPARE(QString(config_get_string(config, "General", "Language")), QString("en-US"));
        QCOMPARE(config_get_uint(config, "General", "MaxLogs"), 10u);
        QCOMPARE(config_get_int(config, "General", "InfoIncrement"), -1);
        QCOMPARE(config_get_double(config, "BasicWindow", "SnapDistance"), 10.0);
        QVERIFY(!config_get_bool(config, "BasicWindow", "CenterSnapping"));
        QVERIFY(config_get_bool(config, "General", "BrowserHWAccel"));
        QCOMPARE(QString(config_get_string(config, "General", "HotkeyFocusType")),
                 QString("NeverDisableHotkeys"));
        config_close(config);
    }

    void markOnceWrittenKeepsItsValue()
    {
        const QString path = userFile("global.ini");
        // 335544320 is 0x14000000, version 20.0.0, which would give Pre21Defaults the value true.
        // The stored false has to win, while the absent Pre23Defaults is still worked out from the
        // version.
        writeFile(path, "[General]\nLastVersion=335544320\nPre21Defaults=false\n");
        config_t *config = openIni(path);
        MigrateGlobalConfig(config, "", "");
        QVERIFY(!config_get_bool(config, "General", "Pre21Defaults"));
        QVERIFY(config_get_bool(config, "General", "Pre23Defaults"));
        config_close(config);
    }

    void oldHotkeyFocusKeyMigrates()
    {
        const QString path = userFile("global.ini");
        // 385875968 is 0x17000000, version 23.0.0. The old yes/no key becomes a choice stored as
        // text, and true maps to the choice that bears the old key's name.
        writeFile(path, "[General]\nLastVersion=385875968\nDisableHotkeysInFocus=true\n");
        config_t *config = openIni(path);
        MigrateGlobalConfig(config, "", "");
        config_close(config);
        QCOMPARE(iniValue(path, "General", "HotkeyFocusType"), QString("DisableHotkeysInFocus"));
    }

    void multiviewLayoutText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("converted");
        QTest::addColumn<int>("number");
        // The layout names turn into numbers, whatever their capitals. The last row also reads as
        // 0, because text that is no number does so, and only the returned flag tells it from a
        // converted "horizontaltop".
        QTest::newRow("horizontaltop") << "horizontaltop" << true << 0;
        QTest::newRow("mixed capitals") << "VerticalRight" << true << 3;
        QTest::newRow("already a number") << "2" << false << 2;
        QTest::newRow("unknown text") << "diagonal" << false << 0;
    }

    void multiviewLayoutText()
    {
        QFETCH(QString, stored);
        QFETCH(bool, converted);
        QFETCH(int, number);
        config_t *config = openIni(userFile("global.ini"));
        config_set_string(config, "BasicWindow", "MultiviewLayout", stored.toUtf8().constData());
        QCOMPARE(UpdatePre22MultiviewLayout(config, stored.toUtf8().constData()), converted);
        QCOMPARE(static_cast<int>(config_get_int(config, "BasicWindow", "MultiviewLayout")), number);
        // A null text, as for a key that was never stored, converts nothing.
        QVERIFY(!UpdatePre22MultiviewLayout(config, nullptr));
        config_close(config);
    }

    void startingProfileAndCollection()
    {
        QVERIFY(MakeUserDirs());
        QVERIFY(MakeUserProfileDirs());
        // The two names differ in capitals only, so both match "GAMING" and the lookup is expected
        // to give the folder a_first. The lookups return the folder or file name, not the display
        // name inside the file.
        writeFile(userFile("basic/profiles/a_first/basic.ini"), "[General]\nName=Gaming\n");
        writeFile(userFile("basic/profiles/b_second/basic.ini"), "[General]\nName=gaming\n");
        writeFile(userFile("basic/scenes/Night_Show.json"), R"({"name":"Night Show"})");

        QCOMPARE(GetProfileDirFromName("GAMING"), std::string("a_first"));
        QCOMPARE(GetProfileDirFromName("nobody"), std::string());
        QCOMPARE(GetSceneCollectionFileFromName("night show"), std::string("Night_Show"));

        config_t *config = openIni(userFile("global.ini"));
        config_set_string(config, "Basic", "Profile", "Kept");
        // The collection exists, so its file name is stored without the extension. The profile
        // "nobody" does not, so the stored "Kept" must stay.
        MigrateGlobalConfig(config, "Night Show", "nobody");
        QCOMPARE(QString(config_get_string(config, "Basic", "Profile")), QString("Kept"));
        QCOMPARE(QString(config_get_string(config, "Basic", "SceneCollectionFile")),
                 QString("Night_Show"));
        config_close(config);
    }

    void portablePathsLieBesideTheProgram()
    {
        startupOptions().portable = true;
        char buf[512];
        QVERIFY(GetConfigPath(buf, sizeof(buf), "TalvoCast/global.ini") > 0);
        // Portable paths are relative to the working directory, which is why the second half of
        // this test changes it.
        QCOMPARE(QString(buf), QString("../../config/TalvoCast/global.ini"));
        QVERIFY(GetConfigPath(buf, sizeof(buf), nullptr) > 0);
        QCOMPARE(QString(buf), QString("../../config"));
        char *ptr = GetConfigPathPtr("TalvoCast/user");
        QCOMPARE(QString(ptr), QString("../../config/TalvoCast/user"));
        // The string was allocated by the callee and belongs to the caller, who frees it with
        // bfree.
        bfree(ptr);

        // From a program folder two levels down, the tree lands in <root>/config.
        const QString root = tvc::test::TestEnvironment::root() + "/portable";
        QVERIFY(QDir().mkpath(root + "/bin/64bit"));
        const QString previous = QDir::currentPath();
        QDir::setCurrent(root + "/bin/64bit");
        // The result is kept and checked later, so that the working directory and the portable
        // flag are restored even when the call fails.
        const bool made = MakeUserDirs();
        QDir::setCurrent(previous);
        startupOptions().portable = false;
        QVERIFY(made);
        QVERIFY(QFileInfo(root + "/config/TalvoCast/crashDump").isDir());
        // The same call must not have created folders in the ordinary user folder too.
        QVERIFY(!QFileInfo::exists(tvc::test::TestEnvironment::userFolder() + "/crashDump"));

        QVERIFY(GetConfigPath(buf, sizeof(buf), "TalvoCast/global.ini") > 0);
        QCOMPARE(QString(buf), tvc::test::TestEnvironment::userFolder() + "/global.ini");
    }

    // A path cut off by the buffer would name another file; a home deeper than 512 still fits.
    void configPathsOfDeepHomesAreWholeOrRefused()
    {
        // Neither the home path nor "../../config/TalvoCast/global.ini", 33 characters long, fits
        // into 16 bytes. Both modes must answer -1 rather than a shortened path.
        char small[16];
        QCOMPARE(GetConfigPath(small, sizeof(small), "TalvoCast/global.ini"), -1);
        startupOptions().portable = true;
        QCOMPARE(GetConfigPath(small, sizeof(small), "TalvoCast/global.ini"), -1);
        startupOptions().portable = false;

        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        QString deep = tvc::test::TestEnvironment::root() + "/deep";
        // Stops at 600 characters or a little more, longer than the 512-byte buffers used
        // elsewhere in this test class.
        while (deep.size() < 600)
            deep += "/folder-of-a-deep-home";
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(deep));
        const bool made = MakeUserDirs();
        qputenv("XDG_CONFIG_HOME", previous);
        QVERIFY(made);
        QVERIFY(QFileInfo(deep + "/TalvoCast/crashDump").isDir());
    }

    void clearConfigFileAndFolder()
    {
        writeFile(userFile("user/a.png"), "x");
        writeFile(userFile("user/sub/b.txt"), "y");
        ClearConfig("TalvoCast/user");
        // A folder is emptied, sub-folders included, but stays itself; a file, as in the next
        // case, is removed.
        QVERIFY(QFileInfo(userFile("user")).isDir());
        QVERIFY(QDir(userFile("user")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

        writeFile(userFile("kelto_shopping/kelto_shopping.ini"), "[A]\nb=1\n");
        ClearConfig("TalvoCast/kelto_shopping/kelto_shopping.ini");
        QVERIFY(!QFileInfo::exists(userFile("kelto_shopping/kelto_shopping.ini")));
        ClearConfig("TalvoCast/missing.ini"); // no error
    }

    // The auth type names a picture inside TalvoCast/user only; anything else clears nothing.
    void clearUserPicture_data()
    {
        QTest::addColumn<QString>("authType");
        QTest::addColumn<bool>("cleared");
        // Letters, digits, "_" and "-" make up a name that is accepted; each row below breaks this
        // in one way.
        QTest::newRow("plain") << "wechat_2-x" << true;
        QTest::newRow("up one") << "../victim" << false;
        QTest::newRow("up two") << "../../outside" << false;
        QTest::newRow("sub-folder") << "sub/b" << false;
        // Names user/victim.x.png, which is inside the right folder, so the dot alone must be
        // enough to refuse it.
        QTest::newRow("dot") << "victim.x" << false;
        // In many regular expressions "$" also matches before a final newline, so a pattern ending
        // in it would let this name through.
        QTest::newRow("trailing newline") << "wechat\n" << false;
        // The literal is split because "c" is a hex digit: written in one piece, the escape would
        // read on as \xa9c.
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("w\xc3\xa9" "chat") << false;
        QTest::newRow("empty") << "" << false;
    }
    void clearUserPicture()
    {
        QFETCH(QString, authType);
        QFETCH(bool, cleared);
        // Files that the refused names would reach, one for each of the path, dot and empty rows
        // except that "../victim" and "../../outside" lie above the picture folder.
        const QStringList victims{userFile("victim.png"), userFile("../outside.png"), userFile("user/sub/b.png"),
                                  userFile("user/victim.x.png"), userFile("user/.png")};
        for (const QString &victim : victims)
            writeFile(victim, "keep");
        const QString picture = userFile("user/" + authType + ".png");
        writeFile(picture, "picture");
        ClearUserPicture(authType);
        QCOMPARE(!QFileInfo::exists(picture), cleared);
        // Where the picture is itself one of the victims, the comparison above has already shown
        // that it was kept.
        for (const QString &victim : victims)
            QVERIFY2(victim == picture || QFileInfo::exists(victim), qPrintable(victim));
        // This file lies beside the user folder, where the wipe in init does not reach, so it is
        // removed by hand.
        QFile::remove(userFile("../outside.png"));
    }

    // The start-up path: the type comes from a hostile user cache.
    void hostileUserInfoClearsNothingOutside()
    {
        QVERIFY(tvc_write_json_cbor(userFile("user/cache"), QJsonObject{{"authType", "../../outside"}}));
        writeFile(userFile("../outside.png"), "keep");
        ClearUserPicture(LoginUserInfo::instance()->getAuthType());
        // Shows that the cached text really arrived unchanged; with an empty type the next check
        // would pass without testing anything.
        QCOMPARE(LoginUserInfo::instance()->getAuthType(), QString("../../outside"));
        QVERIFY(QFileInfo::exists(userFile("../outside.png")));
        QFile::remove(userFile("../outside.png"));
    }

    void userFoldersAndOldLayout()
    {
        QVERIFY(MakeUserDirs());
        QVERIFY(MakeUserDirs()); // a second start creates nothing and succeeds
        for (const char *dir : {"basic", "profiler_data", "user", "textmotion", "updates",
                                "plugin_config", "Cache", "kelto_shopping", "crashDump",
                                "laboratory"})
            QVERIFY2(QFileInfo(userFile(dir)).isDir(), dir);

        writeFile(userFile("basic/basic.ini"), "[General]\nName=Old\n");
        writeFile(userFile("basic/streamEncoder.json"), "{}");
        writeFile(userFile("basic/scenes.json"), R"({"name":"Old"})");
        // Runs while scenes.json still lies in the same folder, to show that the profile move
        // takes basic.ini and the encoder file but leaves the scenes to the second move.
        MoveBasicProfiles();
        MoveBasicSceneCollections();
        QVERIFY(QFileInfo::exists(userFile("basic/profiles/Untitled/basic.ini")));
        QVERIFY(QFileInfo::exists(userFile("basic/profiles/Untitled/streamEncoder.json")));
        QVERIFY(!QFileInfo::exists(userFile("basic/profiles/Untitled/scenes.json")));
        QVERIFY(QFileInfo::exists(userFile("basic/scenes/Untitled.json")));
        QVERIFY(!QFileInfo::exists(userFile("basic/scenes.json")));
    }

    void safeAndUnusedNames()
    {
        std::string out = "unchanged";
        // Spaces become "_" while "#" and "!" are dropped. A name with nothing left gets a fixed
        // replacement, and an empty one is refused without touching out.
        QVERIFY(MakeFileSafeName("My Scene #1!", out));
        QCOMPARE(out, std::string("My_Scene_1"));
        QVERIFY(MakeFileSafeName("###", out));
        QCOMPARE(out, std::string("characters_only"));
        out = "unchanged";
        QVERIFY(!MakeFileSafeName("", out));
        QCOMPARE(out, std::string("unchanged"));

        const QString dir = tvc::test::TestEnvironment::root() + "/names";
        QVERIFY(QDir().mkpath(dir));
        std::string path = (dir + "/MyName").toStdString();
        // The path goes in without an extension and comes back with it, so it has to be set anew
        // before each call.
        QVERIFY(FindUnusedFilePath(path, "json"));
        QCOMPARE(QString::fromStdString(path), dir + "/MyName.json");
        writeFile(dir + "/MyName.json", "{}");
        writeFile(dir + "/MyName2.json", "{}");
        path = (dir + "/MyName").toStdString();
        // MyName.json and MyName2.json are taken; numbering starts at 2, so the first free name is
        // MyName3.json.
        QVERIFY(FindUnusedFilePath(path, "json"));
        QCOMPARE(QString::fromStdString(path), dir + "/MyName3.json");
        // An empty file name gets a number at once, although no file is in the way: "2.json", not
        // ".json".
        path = (dir + "/").toStdString();
        QVERIFY(FindUnusedFilePath(path, "json"));
        QCOMPARE(QString::fromStdString(path), dir + "/2.json");
    }

    // ---- under an application object that is not the studio's there is no global
    // configuration, rather than another object's memory read as one.
    void anotherApplicationHasNoGlobalConfiguration()
    {
        // Makes sure of the precondition: an application object exists and is not a TVCApp.
        // Without this the null result below could merely mean that there was no application.
        QVERIFY(qApp && !qobject_cast<TVCApp *>(qApp));
        QCOMPARE(GetGlobalConfig(), nullptr);
    }
};

TVC_TEST_MAIN(TestGlobalConfig)
#include "tst_global_config.moc"
