// The update package's checks: its source, size and digest, and the confined unpack, on real
// zip files.

#include "TestEnvironment.h"
#include "UpdatePackage.h"
#include "ZipTestWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using tvc::test::ZipTestWriter;

namespace {

// True only when the whole array was accepted; a short write counts as a failure, so no test goes
// on with half a zip.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TstUpdatePackage : public QObject {
    Q_OBJECT

private slots:
    void sources_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://cdn.example/p.zip" << true;
        QTest::newRow("loopback http") << "http://127.0.0.1:8080/p.zip" << true;
        QTest::newRow("localhost http") << "http://localhost/p.zip" << true;
        QTest::newRow("other loopback") << "http://127.3.4.5/p.zip" << true;
        QTest::newRow("remote http") << "http://cdn.example/p.zip" << false;
        QTest::newRow("loopback-looking host") << "http://127.0.0.1.example/p.zip" << false;
        QTest::newRow("file") << "file:///tmp/p.zip" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/p.zip" << false;
    }
    void sources()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(UpdatePackage::isAllowedSource(QUrl(url)), allowed);
    }

    // verify() returns an empty string when the file is accepted and otherwise the reason, so the
    // checks below look for a word of the reason that belongs to each fault.
    void sizeAndDigest()
    {
        QTemporaryDir dir;
        const QByteArray bytes = "package bytes";
        const QString path = dir.filePath("p.zip");
        QVERIFY(writeFile(path, bytes));
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();

        // The digest goes in as upper case with a file name behind it and must come out as bare
        // lower case, the form that toHex() gives.
        QCOMPARE(UpdatePackage::parseDigest(digest.toUpper() + "  p.zip\n"), digest);
        QVERIFY(UpdatePackage::parseDigest("abc  p.zip").isEmpty());
        QVERIFY(UpdatePackage::parseDigest("").isEmpty());

        QCOMPARE(UpdatePackage::verify(path, bytes.size(), digest), QString());
        // The file has 13 bytes and 14 are expected. The digest is right, so the size alone must
        // cause the refusal.
        QVERIFY(UpdatePackage::verify(path, bytes.size() + 1, digest).contains("bytes"));
        QVERIFY(UpdatePackage::verify(path, bytes.size(), QByteArray(64, '0')).contains("SHA-256"));
        // An absent digest must be refused, not taken as nothing to compare.
        QVERIFY(!UpdatePackage::verify(path, bytes.size(), QByteArray()).isEmpty());
        // QFileInfo gives 0 as the size of a missing file, so an expected size of 0 makes sure
        // that the comparison of sizes is not all that stands in the way.
        QVERIFY(!UpdatePackage::verify(dir.filePath("missing"), 0, digest).isEmpty());
    }

    void confinedUnpack_data()
    {
        QTest::addColumn<QByteArray>("badName");
        QTest::addColumn<int>("kind");
        QTest::newRow("good") << QByteArray() << int(ZipTestWriter::File);
        QTest::newRow("dot dot") << QByteArray("../escaped") << int(ZipTestWriter::File);
        QTest::newRow("inner dot dot") << QByteArray("lib/../../escaped") << int(ZipTestWriter::File);
        QTest::newRow("absolute") << QByteArray("/tmp/escaped") << int(ZipTestWriter::File);
        // The name of this entry stays inside the folder, so a refusal can only come from its
        // being a symbolic link.
        QTest::newRow("link") << QByteArray("lib/link") << int(ZipTestWriter::SymLink);
    }
    // The bad entry is added after the good ones, so an unpacker that writes as it reads would
    // already have put TalvoSetup on the disk when it meets it. The test therefore asks for an
    // error and also for the folder to be gone.
    void confinedUnpack()
    {
        QFETCH(QByteArray, badName);
        QFETCH(int, kind);
        QTemporaryDir dir;
        ZipTestWriter zip;
        zip.file("TalvoSetup", "#!/bin/sh\nexit 0\n").file("app.7z", "payload").folder("lib/");
        if (!badName.isEmpty()) {
            ZipTestWriter::Entry entry;
            entry.name = badName;
            // For a link the entry's data is the target path; for a file it is the content.
            entry.data = kind == ZipTestWriter::SymLink ? QByteArray("/etc/passwd") : QByteArray("x");
            entry.kind = ZipTestWriter::Kind(kind);
            entry.deflate = false;
            zip.add(entry);
        }
        const QString zipPath = dir.filePath("p.zip");
        QVERIFY(writeFile(zipPath, zip.bytes()));
        // Two levels deep on purpose: from updates/unpacked, both "../escaped" and
        // "lib/../../escaped" lead to updates/escaped, which is still inside the temporary
        // directory, where the test can look for it.
        const QString folder = dir.filePath("updates/unpacked");
        // Leftovers of an earlier try are not mixed in.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(folder + "/stale", "old"));

        const QString error = UpdatePackage::unpack(zipPath, folder);
        if (badName.isEmpty()) {
            QCOMPARE(error, QString());
            // The launcher runs this file as a program, so unpacking has to leave it executable.
            QVERIFY(QFileInfo(folder + "/TalvoSetup").isExecutable());
            QVERIFY(QFileInfo::exists(folder + "/app.7z"));
            QVERIFY(!QFileInfo::exists(folder + "/stale"));
        } else {
            QVERIFY(!error.isEmpty());
            QVERIFY(!QFileInfo::exists(folder)); // nothing of it is left to run
        }
        QVERIFY(!QFileInfo::exists(dir.filePath("updates/escaped")));
        QVERIFY(!QFileInfo::exists(dir.filePath("escaped")));
    }

    // The first zip is readable but lacks TalvoSetup, and its error must say so; the second is no
    // zip at all, and any error will do. Both use the same target folder, so the last check covers
    // what either might leave.
    void packageWithoutInstallerIsRefused()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("p.zip"), ZipTestWriter().file("app.7z", "payload").bytes()));
        QVERIFY(UpdatePackage::unpack(dir.filePath("p.zip"), dir.filePath("out")).contains("installer"));
        QVERIFY(writeFile(dir.filePath("broken.zip"), "not a zip"));
        QVERIFY(!UpdatePackage::unpack(dir.filePath("broken.zip"), dir.filePath("out")).isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath("out")));
    }
};

TVC_TEST_MAIN_APP(QCoreApplication, TstUpdatePackage)
#include "tst_update_package.moc"
