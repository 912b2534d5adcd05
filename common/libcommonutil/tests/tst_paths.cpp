/*
 * Checks the path, locale and switch functions of the library against real folders, a settings
 * file and freshly started processes. The path tests call the library directly and compare its
 * answer with one built here from Qt, the loader or the environment, often looking on disk as
 * well. The locale and devServer tests go another way: runProbe starts this same program again
 * with TVC_PROBE variables set, main then hands over to probeChild, and two answers come back
 * through a text file. Slots ending in _data supply the rows for the slot of the same name.
 */
#include "TestEnvironment.h"

#include "confined-delete.h"
#include "paths.h"

#include "Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <dlfcn.h>

namespace {

// The child writes InstallLanguage under this key and DevServer under kProductKey. They must match
// the places the library reads, or the probe rows would only ever see its defaults.
const QString kUninstallKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvo Cast");
const QString kProductKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\KELTO Corporation\\Talvo Cast");

// Gives an empty string when the variable is unset, in which case the expected paths built on it
// would start at the root.
QString configHome()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME");
}

// Finds the folder of the loaded object that contains tvc_get_dll_dir. Only the function's address
// is used, so the result is independent of what that function returns and can serve as its
// expected value. Empty when the loader cannot place the address.
QString libraryFolder()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void *>(&tvc_get_dll_dir), &info) || !info.dli_fname) {
        return QString();
    }
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

// The locale and the development switch are read once per process, so each case runs in a
// fresh copy of this program: probeChild does the work there, driven by the environment.
int probeChild();

// The slots share no fields, but they share the configuration folder on disk, so a folder made by
// one slot can still be there for a later one. Keep that in mind when adding a test that expects a
// folder to be absent.
class TestPaths : public QObject {
    Q_OBJECT

private slots:
    void appDirAndName();
    void dllDir_data();
    void dllDir();
    void appDataDir();
    void appDataDirPn();
    void talvoSubpath();
    void tempDir();
    void pathFileName_data();
    void pathFileName();
    void isAbsPath_data();
    void isAbsPath();
    void pathIsInside_data();
    void pathIsInside();
    void shippedLocaleTable();
    void locale_data();
    void locale();
    void devServer_data();
    void devServer();

private:
    QStringList runProbe(const QString &kind, const QString &value, const QString &later);
};

void TestPaths::appDirAndName()
{
    // The canonical path has symbolic links resolved, so the library is expected to name the real
    // folder and file even when the program was started through a link.
    const QFileInfo self(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    QCOMPARE(tvc_get_app_dir(), self.absolutePath());
    QCOMPARE(tvc_get_app_pn(), self.fileName());
    QVERIFY(!tvc_get_app_dir().endsWith('/'));
}

void TestPaths::dllDir_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("base name") << "libcommonutil" << true;
    QTest::newRow("with .so") << "libcommonutil.so" << true;
    QTest::newRow("with .dll") << "libcommonutil.dll" << true;
    // A module that is not in the process falls back to the program's own folder, so the caller
    // still gets a usable path.
    QTest::newRow("not loaded") << "libresfetch" << false;
}

void TestPaths::dllDir()
{
    QFETCH(QString, module);
    QFETCH(bool, loaded);

    QCOMPARE(tvc_get_dll_dir(module), loaded ? libraryFolder() : tvc_get_app_dir());
}

void TestPaths::appDataDir()
{
    const QString own = QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation).first();
    // The second name has several missing levels, which shows that parents are created too.
    for (const QString &sub : {QStringLiteral("TalvoCast"), QStringLiteral("made/on/the/way")}) {
        const QString path = tvc_get_app_data_dir(sub);
        // The library returns the path uncleaned, and the comparison is by text. With own as
        // config/app, the result is config/app/../TalvoCast, which is the folder config/TalvoCast
        // checked below.
        QCOMPARE(path, own + "/../" + sub);
        // Usable as it stands: the kernel resolves the "/../" step.
        QVERIFY2(QFileInfo(path).isDir(), qPrintable(path));
        // The same folder reached without the detour, which proves that it was made beside the
        // program's own folder and not inside it.
        QVERIFY(QFileInfo(configHome() + "/" + sub).isDir());
    }
    // An empty sub path gives the parent itself, so that callers may append a name to it.
    QCOMPARE(tvc_get_app_data_dir(QString()), own + "/../");
}

void TestPaths::appDataDirPn()
{
    const QString own = QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation).first();
    const QString path = tvc_get_app_data_dir_pn("inner/sub");
    // Unlike tvc_get_app_data_dir, there is no step up here: the sub path lies inside the
    // program's own folder.
    QCOMPARE(path, own + "/inner/sub");
    QVERIFY(QFileInfo(path).isDir());
}

void TestPaths::talvoSubpath()
{
    const QString expected = configHome() + "/TalvoCast/user/cache";
    // The call with false has to come first: it returns the full path without creating it, and
    // after the call with true the folder would exist and the absence check would fail.
    QCOMPARE(tvc_get_talvo_subpath("user/cache", false), expected);
    QVERIFY(QFileInfo(configHome() + "/TalvoCast").isDir()); // the product folder in any case
    QVERIFY(!QFileInfo::exists(expected));

    QCOMPARE(tvc_get_talvo_subpath("user/cache", true), expected);
    QVERIFY(QFileInfo(expected).isDir());
    // The folder already exists by now, so this call checks the returned path alone, not whether
    // the default argument creates anything.
    QCOMPARE(tvc_get_talvo_subpath("user/cache"), expected);
}

void TestPaths::tempDir()
{
    const QString path = tvc_get_temp_dir("work");
    QCOMPARE(path, qEnvironmentVariable("TMPDIR") + "/work");
    QVERIFY(QFileInfo(path).isDir());
}

void TestPaths::pathFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");

    QTest::newRow("empty") << "" << "";
    QTest::newRow("bare name") << "cache.json" << "cache.json";
    // Backslashes separate names only when the path has no slash at all. In the mixed row below,
    // the cut is made after the slash in "C:/", so the remaining backslashes stay part of the
    // name.
    QTest::newRow("backslashes only") << "C:\\Users\\me\\cache.json" << "cache.json";
    QTest::newRow("slashes") << "/home/me/cache.json" << "cache.json";
    QTest::newRow("slash then backslash") << "C:/Users\\me\\cache.json" << "Users\\me\\cache.json";
    QTest::newRow("trailing slash") << "/home/me/" << "";
}

void TestPaths::pathFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(tvc_get_path_file_name(path), name);
}

void TestPaths::isAbsPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("absolute");

    // A letter followed by a colon is enough, with no separator after it. A digit before the colon
    // or a letter alone does not count, and neither does a path starting with two backslashes.
    QTest::newRow("drive and colon only") << "C:" << true;
    QTest::newRow("drive path") << "d:\\x\\y" << true;
    QTest::newRow("root of this platform") << "/" << true;
    QTest::newRow("path from the root") << "/home/me" << true;
    QTest::newRow("lone letter") << "C" << false;
    QTest::newRow("digit and colon") << "1:" << false;
    QTest::newRow("relative") << "home/me" << false;
    QTest::newRow("network path") << "\\\\server\\share" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPaths::isAbsPath()
{
    QFETCH(QString, path);
    QFETCH(bool, absolute);
    QCOMPARE(tvc_is_abs_path(path), absolute);
}

// Paths relative to a scratch folder holding "own/" (the folder), "own/sub/", "outside.txt", the
// link "own/away" to the scratch folder and the link "own/file-link" to "outside.txt"; each is
// then deleted through tvc_remove_file_inside.
void TestPaths::pathIsInside_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inside");

    QTest::newRow("file in the folder") << "own/a.png" << true;
    QTest::newRow("file below it") << "own/sub/a.png" << true;
    QTest::newRow("link in the folder (the link goes, not its target)") << "own/file-link" << true;
    QTest::newRow("the folder itself") << "own" << false;
    QTest::newRow("dot of the folder") << "own/." << false;
    QTest::newRow("up and out") << "own/../outside.txt" << false;
    QTest::newRow("up and back in") << "own/sub/../a.png" << true;
    QTest::newRow("through a link out") << "own/away/outside.txt" << false;
    // Cleaned as text this would be own/x, which looks inside. Followed on disk, own/away is the
    // scratch folder and the step up leaves it, so the links must be resolved before the ".." is
    // applied.
    QTest::newRow("up from a link") << "own/away/../x" << false;
    QTest::newRow("beside it, same prefix") << "own-other/a.png" << false;
    QTest::newRow("elsewhere") << "outside.txt" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPaths::pathIsInside()
{
    QFETCH(QString, path);
    QFETCH(bool, inside);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir dir(scratch.path());
    QVERIFY(dir.mkpath("own/sub") && dir.mkpath("own-other"));
    QFile outside(dir.filePath("outside.txt"));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(scratch.path(), dir.filePath("own/away")));
    QVERIFY(QFile::link(dir.filePath("outside.txt"), dir.filePath("own/file-link")));
    // The empty row is passed on as it is, since joining it to the scratch folder would turn it
    // into the path of that folder.
    const QString full = path.isEmpty() ? path : dir.filePath(path);
    // At this point a.png has not been created, so the verdict must also hold for a file that does
    // not exist yet.
    QCOMPARE(tvc_path_is_inside(full, dir.filePath("own")), inside);
    // A folder that does not exist holds nothing.
    QVERIFY(!tvc_path_is_inside(dir.filePath("gone/a.png"), dir.filePath("gone")));

    // The delete of a named file takes the same verdict and never reaches past the folders.
    for (const char *name : {"own/a.png", "own/sub/a.png"}) {
        // Both files are created so that the rows expecting a delete have something to remove;
        // "own/sub/../a.png" leads to the first one.
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    bool refused = false;
    // The missing folder comes first in the list, so a delete can succeed only if the search goes
    // on to the second one.
    const bool removed = tvc_remove_file_inside(full, {dir.filePath("gone"), dir.filePath("own")}, &refused);
    // An empty path is neither removed nor reported as refused; refused is reserved for a real
    // path outside the folders.
    QCOMPARE(refused, !inside && !path.isEmpty());
    QCOMPARE(removed, inside);
    if (inside)
        QVERIFY(!QFileInfo(full).isSymLink() && !QFileInfo::exists(full));
    // Must hold in every row: for own/file-link only the link may go, and for "own" or "own/." the
    // folder's content must survive.
    QVERIFY(QFileInfo::exists(dir.filePath("outside.txt")));
    QVERIFY(QFileInfo(dir.filePath("own/sub")).isDir());
}

void TestPaths::shippedLocaleTable()
{
    QSettings table(libraryFolder() + "/data/talvo-studio/locale.ini", QSettings::IniFormat);
    // Set before the first read, because QSettings would otherwise not take the file as UTF-8 and
    // the Korean name below would come out garbled.
    table.setIniCodec("UTF-8");
    // The whole list is compared, so adding or dropping a locale in the settings file means
    // changing it here too.
    QCOMPARE(table.childGroups(), QStringList({"en-US", "es-ES", "id-ID", "ja-JP", "ko-KR", "pt-BR", "zh-CN"}));
    QCOMPARE(table.value("ko-KR/LID").toInt(), 1042);
    QCOMPARE(table.value("ko-KR/Name").toString(), QStringLiteral("한국어"));
    // Both ways through the library, in either spelling of a locale name.
    QCOMPARE(tvc_lcid_to_locale_name(1041), QString("ja-JP"));
    // An id outside the table gives an empty name, and an unknown name gives 0. The locale test's
    // "unknown id" row shows what becomes of such an id: en-US.
    QCOMPARE(tvc_lcid_to_locale_name(4242), QString());
    QCOMPARE(tvc_locale_name_to_lcid("es_ES"), 3082);
    QCOMPARE(tvc_locale_name_to_lcid("ko-KR"), 1042);
    QCOMPARE(tvc_locale_name_to_lcid("fr_FR"), 0);
}

void TestPaths::locale_data()
{
    QTest::addColumn<QString>("installLanguage"); // empty: no value in the registry
    QTest::addColumn<QString>("expected");

    QTest::newRow("ko-KR") << "1042" << "ko-KR";
    QTest::newRow("ja-JP") << "1041" << "ja-JP";
    QTest::newRow("zh-CN") << "2052" << "zh-CN";
    QTest::newRow("en-US") << "1033" << "en-US";
    QTest::newRow("unknown id") << "4242" << "en-US";
    QTest::newRow("missing value") << "" << "en-US";
}

void TestPaths::locale()
{
    QFETCH(QString, installLanguage);
    QFETCH(QString, expected);

    // The second answer comes after the registry changed: the first one is kept.
    QCOMPARE(runProbe("locale", installLanguage, "1041"), QStringList({expected, expected}));
}

void TestPaths::devServer_data()
{
    QTest::addColumn<QString>("devServer");
    QTest::addColumn<QString>("later");
    QTest::addColumn<QString>("expected");

    QTest::newRow("true") << "true" << "false" << "true";
    QTest::newRow("false") << "false" << "true" << "false";
    // With no value written, the first answer is false, and it stays false after "true" is stored,
    // so the default is kept just like a value that was read.
    QTest::newRow("missing") << "" << "true" << "false";
}

void TestPaths::devServer()
{
    QFETCH(QString, devServer);
    QFETCH(QString, later);
    QFETCH(QString, expected);

    QCOMPARE(runProbe("dev", devServer, later), QStringList({expected, expected}));
}

// Runs one child and returns its two answers, the first taken with value in the registry and the
// second after later replaced it. On failure the list has a single entry naming the trouble, which
// can never equal the two expected answers, so the caller's comparison fails and shows it.
QStringList TestPaths::runProbe(const QString &kind, const QString &value, const QString &later)
{
    const QString out = tvc::test::TestEnvironment::root() + "/probe-" + kind + ".txt";
    // Removes the answer of an earlier row of the same kind, which could otherwise be read as this
    // child's.
    QFile::remove(out);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TVC_PROBE", kind);
    env.insert("TVC_PROBE_VALUE", value);
    env.insert("TVC_PROBE_LATER", later);
    env.insert("TVC_PROBE_OUT", out);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    // Also false when the child could not be started or is still running after 30 seconds.
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        qWarning() << child.readAllStandardOutput();
        return {"child failed"};
    }
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly)) {
        return {"no answer"};
    }
    // The child writes no newline at the end, so "ko-KR\nko-KR" splits into exactly two entries.
    return QString::fromUtf8(file.readAll()).split('\n');
}

// The child's part: 0 when it wrote both answers.
int probeChild()
{
    const QString kind = qEnvironmentVariable("TVC_PROBE");
    const QString value = qEnvironmentVariable("TVC_PROBE_VALUE");
    const QString later = qEnvironmentVariable("TVC_PROBE_LATER");
    // Any kind other than "locale" is handled as the DevServer probe, here and in the two choices
    // below.
    const QString &key = kind == "locale" ? kUninstallKey : kProductKey;
    const QString name = kind == "locale" ? QStringLiteral("InstallLanguage") : QStringLiteral("DevServer");
    auto ask = [&]() {
        return kind == "locale" ? tvc_talvo_get_locale() : QString(tvc_talvo_is_dev() ? "true" : "false");
    };

    // An empty value means that nothing is written, so the first question meets the registry
    // without a value from this child.
    if (!value.isEmpty() && !tvc::platform::setRegistryValue(key, name, value))
        return 1;
    // Must be asked before the second write: this is the call that makes the library read and keep
    // its answer.
    const QString first = ask();
    if (!tvc::platform::setRegistryValue(key, name, later))
        return 1;
    const QString second = ask();

    QFile out(qEnvironmentVariable("TVC_PROBE_OUT"));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write((first + "\n" + second).toUtf8());
    return 0;
}

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    // Decided before any test object exists. A child that ran the tests instead would reach
    // runProbe and start further children.
    if (!qEnvironmentVariableIsEmpty("TVC_PROBE"))
        return probeChild();
    TestPaths tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}
#include "tst_paths.moc"
