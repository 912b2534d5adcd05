// The real launcher started for an update: the package from a loopback server is checked before
// its installer runs, and any failure starts the installed studio instead.

#include "FileSizeLimit.h"
#include "HttpTestServer.h"
#include "PackageSigning.h"
#include "ServicesStandIn.h"
#include "TestEnvironment.h"
#include "ZipTestWriter.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include "FileSizeLimit.h"

#include <QtTest>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::ZipTestWriter;

namespace {

QString root()
{
    return tvc::test::TestEnvironment::root();
}

// A file that cannot be opened gives a null string, the same to the callers as an empty file.
// Trimming drops the final newline, so splitting the text into lines gives no empty last entry.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

QString updatesFolder()
{
    return tvc::test::TestEnvironment::userFolder() + "/updates";
}

} // namespace

class TstLauncherUpdate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The installed studio: says that it ran.
        QFile studio(root() + "/studio");
        QVERIFY(studio.open(QIODevice::WriteOnly));
        studio.write("#!/bin/sh\necho ran > \"$HOME/studio-ran\"\n");
        // Closing writes the buffered script out before the launcher can run it. The execute
        // permission set next is needed because the file is started as a program.
        studio.close();
        QVERIFY(studio.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // Qt Test runs this before each test function and before each data row. A marker, package or
    // refusal note left by one row would otherwise satisfy or spoil the checks of the next, since
    // those only ask whether the files exist.
    void init()
    {
        QFile::remove(root() + "/home/studio-ran");
        QFile::remove(root() + "/home/setup-ran");
        QDir(updatesFolder()).removeRecursively();
        QFile::remove(tvc::test::TestEnvironment::userFolder() + "/updateRefused.ini");
    }

    // Each row's fault names the one thing that road() breaks. The rows "good" and "from the
    // services" expect the installer to run; the other eleven expect a refusal and the installed
    // studio.
    void road_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("good") << "";
        QTest::newRow("wrong digest") << "digest";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("no digest file") << "nodigest";
        QTest::newRow("remote http") << "remote";
        QTest::newRow("from the services") << "services";
        // The digest matches what is served; only the signature tells it is not the maker's.
        QTest::newRow("tampered, digest matching") << "tampered";
        QTest::newRow("signed with another key") << "otherkey";
        QTest::newRow("no signature") << "nosignature";
        QTest::newRow("malformed signature") << "badsignature";
        // The disk under updates/ is full: every write of the package fails.
        QTest::newRow("full updates folder") << "full";
        QTest::newRow("not unpackable") << "unpack";
        QTest::newRow("no installer inside") << "noinstaller";
    }
    // Builds one package, its signature and its digest, breaks what the row names, runs the
    // launcher to its end and then looks at the marker files. The order of the building steps
    // decides which check a fault reaches, so a step moved up or down can make a row test
    // something else.
    void road()
    {
        QFETCH(QString, fault);
        // The package's installer writes its arguments, its folder and the session file it finds.
        const QByteArray setup = "#!/bin/sh\n"
                                 "{ echo \"$*\"; pwd; cat \"$XDG_CONFIG_HOME/TalvoCast/updates/updateSession.ini\"; }"
                                 " > \"$HOME/setup-ran.tmp\" && mv \"$HOME/setup-ran.tmp\" \"$HOME/setup-ran\"\n";
        // The script writes to setup-ran.tmp and renames it at the end, so once setup-ran exists
        // its text is complete and can be read without a further wait.
        QByteArray package = ZipTestWriter().file("TalvoSetup", setup).file("app.7z", QByteArray(4096, 'p')).bytes();
        // The content faults are made before signing and hashing. These packages therefore carry a
        // matching signature and digest, and it is the unpacking that has to refuse them.
        if (fault == "unpack")
            package = ZipTestWriter().file("../TalvoSetup", setup).bytes();
        if (fault == "noinstaller")
            package = ZipTestWriter().file("app.7z", QByteArray(4096, 'p')).bytes();
        // The 64 KiB of varied bytes keep the package well above the 16 KiB file limit set further
        // down. The usual 4096 equal bytes could be compressed to almost nothing and would then
        // fit.
        if (fault == "full") {
            QByteArray noise(64 << 10, 0);
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 2654435761u) >> 13);
            package = ZipTestWriter().file("TalvoSetup", setup).file("app.7z", noise, false).bytes();
        }
        // Signed here, between the content faults above and the tampering below: the tampered
        // package is rebuilt with 'q' in place of 'p' and keeps the signature of the first one.
        QByteArray signature = tvc::test::signPackage(package).toHex();
        QVERIFY(!signature.isEmpty());
        if (fault == "tampered")
            package = ZipTestWriter().file("TalvoSetup", setup).file("app.7z", QByteArray(4096, 'q')).bytes();
        // This signature is properly made over the very package that is served, so only the key it
        // was made with can give it away.
        if (fault == "otherkey") {
            QVERIFY(tvc::test::makePackageKey(root() + "/other-key.pem"));
            signature = tvc::test::signPackage(package, root() + "/other-key.pem").toHex();
            QVERIFY(!signature.isEmpty());
        }
        if (fault == "badsignature")
            signature = "not a signature";
        // Hashed after every change to the package, so the tampered one passes the digest check
        // and is left to the signature check.
        QByteArray digest = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
        // 64 characters is the length of a SHA-256 in hex, so this digest is well formed and fails
        // by its value, not by its shape.
        if (fault == "digest")
            digest = QByteArray(64, 'a');

        HttpTestServer server;
        QVERIFY(server.start() != 0);
        if (fault == "truncated")
            server.route("GET", "/pkg/v2.zip", HttpTestResponse::ok(package).stallAfter(package.size() / 2, 0, true));
        else
            server.route("GET", "/pkg/v2.zip", HttpTestResponse::ok(package));
        // For "nodigest" and "nosignature" the route is simply not added, so the launcher's
        // request for that file finds nothing to fetch.
        if (fault != "nodigest")
            server.route("GET", "/pkg/v2.zip.sha256", HttpTestResponse::ok(digest + "  v2.zip\n"));
        if (fault != "nosignature")
            server.route("GET", "/pkg/v2.zip.sig", HttpTestResponse::ok(signature + "\n"));
        // The server runs and has its routes in the "remote" row too. The count of 0 requests at
        // the end then shows that the launcher did not turn to it after refusing the address.
        QString url = fault == "remote" ? QStringLiteral("http://updates.example/pkg/v2.zip")
                                        : server.urlString("/pkg/v2.zip");
        // The services serve a package placed in their state folder, with its digest beside it.
        tvc::test::ServicesStandIn services;
        // In this row the package address points at the services, so the routes set on the
        // HttpTestServer above play no part in it.
        if (fault == "services") {
            QVERIFY2(services.start(), qPrintable(services.error()));
            QDir().mkpath(services.stateFolder() + "/updates");
            QFile file(services.stateFolder() + "/updates/TalvoCast-3.0.2.1.zip");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(package);
            file.close();
            url = services.baseUrl() + "/res/updates/TalvoCast-3.0.2.1.zip";
        }

        // A disk that fills during the save: the launcher's files may grow to 16 KiB, the package
        // is larger (a file of its own in updates/ would be taken for a killed run's leftover).
        std::unique_ptr<tvc::test::FileSizeLimit> full;
        // The limit must be in place when the launcher starts and is lifted right after, before
        // this process goes on to its own work. The pointer stays null in the other rows, where
        // reset() does nothing.
        if (fault == "full")
            full = std::make_unique<tvc::test::FileSizeLimit>(16 << 10);

        QProcess launcher;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without DISPLAY the launcher has to get through the update, or fall back to the studio,
        // with no X display to show anything on.
        env.remove("DISPLAY");
        launcher.setProcessEnvironment(env);
        launcher.start(qEnvironmentVariable("TVC_LAUNCHER_PROGRAM"),
                       {"--studio-program=" + root() + "/studio", "--from-type=update", "--update-file-url=" + url,
                        "--update--version=3.0.2.1", "--gcc=KR"});
        full.reset();
        QVERIFY(launcher.waitForFinished(60000));
        const QString output = QString::fromUtf8(launcher.readAllStandardOutput());
        // A refused update also ends with code 0, so the exit code does not tell the two outcomes
        // apart; the output and the marker files do.
        QCOMPARE(launcher.exitCode(), 0);

        if (fault.isEmpty() || fault == "services") {
            QVERIFY2(output.contains("update installer started"), qPrintable(output));
            // The launcher has already ended here and the installer may still be running, so its
            // marker is waited for rather than checked once.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root() + "/home/setup-ran"), 20000);
            const QStringList ran = readText(root() + "/home/setup-ran").split('\n');
            const QString folder = updatesFolder() + "/package";
            QCOMPARE(ran.value(0), "update " + folder);
            QCOMPARE(ran.value(1), folder);
            QVERIFY(ran.contains("updateProjectVersion=3.0.2.1"));
            // The value differs from run to run as far as this test is concerned, so it only has
            // to be present, non-empty and free of spaces.
            QVERIFY(!ran.filter(QRegularExpression("^talvoSession=\\S+$")).isEmpty());
            QVERIFY(!QFile::exists(updatesFolder() + "/update-package.zip")); // the download is gone
            QVERIFY(!QFile::exists(root() + "/home/studio-ran"));
        } else {
            QVERIFY2(output.contains("update not installed"), qPrintable(output));
            const QString note = tvc::test::TestEnvironment::userFolder() + "/updateRefused.ini";
            // Every update that was not installed leaves the note the studio tells the user, with why.
            const QHash<QString, QString> reasons{
                {"digest", "the package's SHA-256 does not match"},
                {"truncated", "the package cannot be downloaded"},
                {"nodigest", "the package's SHA-256 cannot be fetched"},
                {"remote", "the package address is neither https nor this machine"},
                {"tampered", "the package is not signed by its maker"},
                {"otherkey", "the package is not signed by its maker"},
                {"nosignature", "the package is not signed by its maker"},
                {"badsignature", "the package is not signed by its maker"},
                // The system's words for the write's failure follow.
                {"full", "the package cannot be saved in " + updatesFolder() + ": "},
                {"unpack", "the package cannot be unpacked safely"},
                {"noinstaller", "the package holds no installer"},
            };
            // The same text is looked for in the output and at the start of the stored reason.
            // Only the start is compared, because in the "full" row the system's own message comes
            // after the colon.
            QVERIFY2(output.contains(reasons.value(fault)), qPrintable(output));
            const QSettings stored(note, QSettings::IniFormat);
            QCOMPARE(stored.value("refused/version").toString(), QString("3.0.2.1"));
            const QString reason = stored.value("refused/reason").toString();
            QVERIFY2(reason.startsWith(reasons.value(fault)), qPrintable(reason));
            // Waiting for the studio first gives the launcher's fallback time to take effect;
            // after that, the absence of the installer's marker and of the package files means
            // something.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root() + "/home/studio-ran"), 20000);
            QVERIFY(!QFile::exists(root() + "/home/setup-ran"));
            QVERIFY(!QFile::exists(updatesFolder() + "/package"));
            QVERIFY(!QFile::exists(updatesFolder() + "/update-package.zip"));
        }
        if (fault == "remote")
            QCOMPARE(server.requestCount(), 0);
    }

    // The package goes to disk as it arrives: half of it is there while the rest is held back.
    void packageSavedAsItArrives()
    {
        QByteArray noise(1 << 20, Qt::Uninitialized);
        // The fixed seed gives the same bytes in every run. Random data hardly compresses, so the
        // package stays near 1 MiB and its half near 512 KiB. The fill counts in 32-bit words:
        // 1048576 / 4 = 262144 of them cover the whole array.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        const QByteArray package = ZipTestWriter().file("TalvoSetup", noise).bytes();
        HttpTestServer server;
        QVERIFY(server.start() != 0);
        // The server holds back the second half, so the size of the saved file can settle at
        // exactly half the package and stay there long enough to be seen.
        server.route("GET", "/pkg/v2.zip", HttpTestResponse::ok(package).stallAfter(package.size() / 2));
        server.route("GET", "/pkg/v2.zip.sha256",
                     HttpTestResponse::ok(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex()));
        server.route("GET", "/pkg/v2.zip.sig", HttpTestResponse::ok(tvc::test::signPackage(package).toHex()));
        QProcess launcher;
        launcher.setProcessChannelMode(QProcess::MergedChannels);
        launcher.start(qEnvironmentVariable("TVC_LAUNCHER_PROGRAM"),
                       {"--studio-program=" + root() + "/studio", "--from-type=update",
                        "--update-file-url=" + server.urlString("/pkg/v2.zip"), "--update--version=3.0.2.1"});
        QVERIFY(launcher.waitForStarted());
        // The size as it stands at the deadline (a later look would find the download given up).
        const QString saved = updatesFolder() + "/update-package.zip";
        const qint64 half = package.size() / 2;
        qint64 size = 0;
        QDeadlineTimer deadline(20000);
        // Looks every 20 ms for at most 20 seconds. A file that does not exist yet has size 0, so
        // the loop also waits for its creation. A new QFileInfo each time avoids a remembered
        // size. The match is exact: a launcher that kept the bytes in memory until the end would
        // never reach it.
        while ((size = QFileInfo(saved).size()) != half && !deadline.hasExpired())
            QTest::qWait(20);
        QVERIFY2(size == half, qPrintable(QStringLiteral("%1 of %2 bytes saved after %3 requests; the launcher said: %4")
                                              .arg(size)
                                              .arg(half)
                                              .arg(server.requestCount())
                                              .arg(QString::fromUtf8(launcher.readAll()))));
        // The rest of the package is still held back, so the launcher is killed instead of being
        // waited for. Waiting for its end keeps it from touching the updates folder during a later
        // test.
        launcher.kill();
        QVERIFY(launcher.waitForFinished(10000));
    }
};

TVC_TEST_MAIN_APP(QCoreApplication, TstLauncherUpdate)
#include "tst_launcher_update.moc"
