/*
 * Tests how system and file versions are looked up on Linux, with an override and a written
 * registry value supplying the Windows version. A log callback collects error texts in globals, so
 * a test can compare the exact message of a failed lookup. Table-driven slots take their rows from
 * the _data slot of the same name, and the file version test builds real files, links and folders
 * in a temporary directory. The slots share process-wide state, so order matters: the setup
 * precedes the first version read, and the test that clears the override follows the one that
 * relies on it.
 */
#include "TestEnvironment.h"

#include <get_win_ver.h>
#include <get_win_ver_p.h>
#include <log-callbacks.h>

#include <FileVersion.h>
#include <ProcessPaths.h>
#include <Registry.h>
#include <SystemVersion.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdarg>
#include <cstdio>

namespace {

// Emptied by init() before each test, so a test sees just the errors it caused itself.
QStringList g_errors;
// Module of the latest error. init() does not reset it, so it means something only after g_errors
// shows that an error arrived.
QString g_module;

void captureError(bool, const char *module, const char *, int, int, const char *format, ...)
{
    // vsnprintf cuts longer messages to 1023 bytes plus the terminator, so an expected text has to
    // fit in that, temporary path included.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_errors << QString::fromUtf8(text);
    g_module = QString::fromUtf8(module);
}

// Reads the expected name independently of the library under test. An empty result means the file
// or the entry is absent, and linuxName() then skips the exact comparison.
QString osReleasePrettyName()
{
    QFile file(QStringLiteral("/etc/os-release"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The prefix is 12 characters long, so mid(12) starts right after the "=". A line
        // PRETTY_NAME="Some Linux 12" gives Some Linux 12 once the quotes are removed.
        if (line.startsWith("PRETTY_NAME="))
            return QString::fromUtf8(line.mid(12)).remove(QLatin1Char('"'));
    }
    return QString();
}

} // namespace

class TestWinVer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Installed before any lookup, so that errors from the very first call are captured too.
        tvc::set_log_cbs(&captureError, nullptr, nullptr, nullptr);
        // The version is cached once per process: this program sees a Windows 10 system whose
        // registry holds a larger update revision.
        tvc::platform::setSystemVersionOverride(10, 0, 19045, 100, true);
        // The override says revision 100 and the registry says 3803; cachedVersion() expects 3803,
        // which shows that the larger registry value wins.
        QVERIFY(tvc::platform::setRegistryValue(
            QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
            QStringLiteral("UBR"), 3803));
    }

    void init() { g_errors.clear(); }

    void cachedVersion()
    {
        // Qt Test runs slots in declaration order, so this runs while the override is still set;
        // linuxName() clears it later, and the names expected here would then no longer hold.
        const tvc_win_ver_t ver = tvc_get_win_ver();
        QCOMPARE(ver.major, 10);
        QCOMPARE(ver.minor, 0);
        QCOMPARE(ver.build, 19045);
        QCOMPARE(ver.revision, 3803);
        QCOMPARE(tvc_get_win_name(), QStringLiteral("Windows 10"));
        QCOMPARE(tvc_get_win_name_with_arch(), QStringLiteral("Windows 10(x64)"));
    }

    void nameTable_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("build");
        QTest::addColumn<bool>("workstation");
        QTest::addColumn<QString>("name");
        QTest::newRow("10 19045") << 10 << 0 << 19045 << true << "Windows 10";
        QTest::newRow("11 22631") << 10 << 0 << 22631 << true << "Windows 11";
        // This row and the next pin the boundary between the two names: with version 10.0, build
        // 21663 is still Windows 10 and build 21664 is already Windows 11.
        QTest::newRow("11 first build") << 10 << 0 << 21664 << true << "Windows 11";
        QTest::newRow("10 last build") << 10 << 0 << 21663 << true << "Windows 10";
        QTest::newRow("8.1") << 6 << 3 << 9600 << true << "Windows 8.1";
        QTest::newRow("8") << 6 << 2 << 9200 << true << "Windows 8";
        QTest::newRow("7") << 6 << 1 << 7601 << true << "Windows 7";
        QTest::newRow("vista") << 6 << 0 << 6002 << true << "Windows Vista";
        QTest::newRow("xp") << 5 << 1 << 2600 << true << "Windows Before Vista";
        // An all-zero record, as left by a lookup that found nothing, still has to give a name.
        QTest::newRow("zero record") << 0 << 0 << 0 << true << "Windows Before Vista";
        QTest::newRow("server 10") << 10 << 0 << 19045 << false << "Windows Server 2016 Technical Preview";
        // The build number separates workstation names only: a server with build 22631 keeps the
        // same name as one with 19045.
        QTest::newRow("server 10 new build") << 10 << 0 << 22631 << false << "Windows Server 2016 Technical Preview";
        QTest::newRow("server 6.3") << 6 << 3 << 9600 << false << "Windows Server 2012 r2";
        QTest::newRow("server 6.2") << 6 << 2 << 9200 << false << "Windows Server 2012";
        QTest::newRow("server 6.1") << 6 << 1 << 7601 << false << "Windows Server 2008 r2";
        QTest::newRow("server 6.0") << 6 << 0 << 6002 << false << "Windows Server 2008";
        QTest::newRow("server 5.2") << 5 << 2 << 3790 << false << "Windows Before Vista";
    }

    void nameTable()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, build);
        QFETCH(bool, workstation);
        QFETCH(QString, name);
        // The revision is passed as 0 because no row makes the name depend on it.
        QCOMPARE(tvc_win_name_for(tvc_win_ver_t{major, minor, build, 0}, workstation), name);
    }

    // On this system the name is the operating system's own.
    void linuxName()
    {
        // From here on the override is gone for the rest of the program, so a test that needs the
        // pretended Windows system has to be declared above this one.
        tvc::platform::clearSystemVersionOverride();
        const QString name = tvc_get_win_name();
        QVERIFY(!name.isEmpty());
        const QString expected = osReleasePrettyName();
        if (!expected.isEmpty())
            QCOMPARE(name, expected);
        QCOMPARE(tvc_get_win_name_with_arch(), name + QStringLiteral("(x64)"));
    }

    void kernelRelease_data()
    {
        QTest::addColumn<QString>("release");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("debian") << "6.1.0-28-amd64" << true << QList<int>{6, 1, 0, 28};
        QTest::newRow("ubuntu") << "5.15.0-91-generic" << true << QList<int>{5, 15, 0, 91};
        // Reading stops after the leading numbers: 300 becomes the fourth one, and the 39 in
        // "fc39" is not picked up.
        QTest::newRow("fedora") << "6.5.6-300.fc39.x86_64" << true << QList<int>{6, 5, 6, 300};
        QTest::newRow("two numbers") << "6.6" << true << QList<int>{6, 6, 0, 0};
        QTest::newRow("plain") << "4.19.0" << true << QList<int>{4, 19, 0, 0};
        // Without a leading number the parse reports failure and all four fields must read zero.
        QTest::newRow("no number") << "custom" << false << QList<int>{0, 0, 0, 0};
    }

    void kernelRelease()
    {
        QFETCH(QString, release);
        QFETCH(bool, ok);
        QFETCH(QList<int>, numbers);
        tvc::platform::SystemVersion v;
        QCOMPARE(tvc::platform::parseKernelRelease(release, &v), ok);
        // The extra parentheses keep the preprocessor from splitting the braced list into several
        // macro arguments at its commas.
        QCOMPARE((QList<int>{v.major, v.minor, v.build, v.revision}), numbers);
    }

    // The version of a real library, through its symbolic link to the real file.
    void qtLibraryVersion()
    {
        const QString path = tvc::platform::loadedModulePath(QStringLiteral("libQt5Core"));
        QVERIFY(!path.isEmpty());
        // The running library reports its own version as text, for instance "5.15.2", which has to
        // match the numbers 5, 15, 2 found through the file; the fourth must then be 0.
        const QStringList qt = QString::fromLatin1(qVersion()).split(QLatin1Char('.'));
        tvc_win_ver_t ver{};
        QVERIFY(tvc_get_win_dll_ver(ver, path));
        QCOMPARE(ver.major, qt.value(0).toInt());
        QCOMPARE(ver.minor, qt.value(1).toInt());
        QCOMPARE(ver.build, qt.value(2).toInt());
        QCOMPARE(ver.revision, 0);
        QVERIFY(g_errors.isEmpty());
    }

    void fileVersion_data()
    {
        QTest::addColumn<QString>("file"); // made in a temporary folder
        QTest::addColumn<QString>("link"); // what is asked, when not the file itself
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QString>("error"); // after "Failed to get <path> "
        QTest::newRow("linked") << "libfake.so.3.2.1" << "libfake.so" << QList<int>{3, 2, 1, 0} << "";
        QTest::newRow("one number") << "libc-like.so.6" << "" << QList<int>{6, 0, 0, 0} << "";
        QTest::newRow("four numbers, more ignored") << "libx.so.1.2.3.4.5" << "" << QList<int>{1, 2, 3, 4}
                                                    << "";
        // An empty error column marks a row that must succeed; the failing rows differ in which
        // step they name.
        QTest::newRow("no numbers") << "plain.txt" << "" << QList<int>() << "version info value";
        QTest::newRow("not numeric") << "libx.so.beta" << "" << QList<int>() << "version info value";
        QTest::newRow("missing") << "" << "absent.so.1" << QList<int>() << "version info size";
        // The trailing slash tells fileVersion() to create a folder instead of a file.
        QTest::newRow("not a file") << "dir.so.1/" << "" << QList<int>() << "version info";
    }

    void fileVersion()
    {
        QFETCH(QString, file);
        QFETCH(QString, link);
        QFETCH(QList<int>, numbers);
        QFETCH(QString, error);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (file.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir(dir.path()).mkdir(file));
        } else if (!file.isEmpty()) {
            QFile f(dir.filePath(file));
            // The file stays empty, so the expected numbers can come only from its name, not from
            // its content.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // For the "missing" row nothing is created: the file column is empty, so the path below
        // names something that does not exist.
        if (!link.isEmpty() && !file.isEmpty())
            QVERIFY(QFile::link(dir.filePath(file), dir.filePath(link)));
        const QString path = dir.filePath(link.isEmpty() ? file : link);

        // Starting from -1 lets the failure branch detect a write, because 0 would also be a
        // plausible result.
        tvc_win_ver_t ver{-1, -1, -1, -1};
        const bool ok = tvc_get_win_dll_ver(ver, path);
        QCOMPARE(ok, error.isEmpty());
        if (ok) {
            QCOMPARE((QList<int>{ver.major, ver.minor, ver.build, ver.revision}), numbers);
            QVERIFY(g_errors.isEmpty());
        } else {
            QCOMPARE(ver.major, -1);
            QCOMPARE(g_errors, QStringList{QStringLiteral("Failed to get %1 %2").arg(path, error)});
            QCOMPARE(g_module, QStringLiteral("libcommonutil/get_win_ver"));
        }
    }
};

TVC_TEST_GUILESS_MAIN(TestWinVer)

#include "tst_win_ver.moc"
