#include "TestEnvironment.h"

#include "Registry.h"
#include "TestSkip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

using namespace tvc::platform;

namespace {
const QString kProductKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\KELTO Corporation\\Talvo Cast");
}

class TestRegistry : public QObject {
    Q_OBJECT

private slots:
    void fileInTheUserFolder();
    void valuesRoundTrip();
    void slashAndBackslashNameTheSameKey();
    void missingAndRemovedValuesGiveTheDefault();
    void keyExistsWhileItHoldsAValueOrSubKey();
    void failedWriteOnAFullDiskChangesNothing();
};

void TestRegistry::fileInTheUserFolder()
{
    QCOMPARE(registryFilePath(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/TalvoCast/registry.ini");
    QVERIFY(setRegistryValue(kProductKey, "DevServer", true));
    QVERIFY(QFileInfo::exists(registryFilePath()));
}

void TestRegistry::valuesRoundTrip()
{
    QVERIFY(setRegistryValue(kProductKey, "Number", 1042));
    QVERIFY(setRegistryValue(kProductKey, "Flag", false));
    QVERIFY(setRegistryValue(kProductKey, "Text", QStringLiteral("a b=c\\d")));

    QCOMPARE(registryValue(kProductKey, "Number").toInt(), 1042);
    QCOMPARE(registryValue(kProductKey, "Flag", true).toBool(), false);
    QCOMPARE(registryValue(kProductKey, "Text").toString(), QStringLiteral("a b=c\\d"));

    // Another writer of the same file (another process) sees the values.
    QSettings file(registryFilePath(), QSettings::IniFormat);
    QCOMPARE(file.value("software/kelto corporation/talvo cast/Number").toInt(), 1042);
}

void TestRegistry::slashAndBackslashNameTheSameKey()
{
    QVERIFY(setRegistryValue("HKEY_CURRENT_USER\\Software\\Test\\", "Value", 7));
    QCOMPARE(registryValue("HKEY_CURRENT_USER/Software/Test", "Value").toInt(), 7);
    QCOMPARE(registryValue("/HKEY_CURRENT_USER//Software\\Test", "Value").toInt(), 7);
    // The file is the current user's hive, and key names ignore case as in the registry.
    QCOMPARE(registryValue("SOFTWARE\\test", "Value").toInt(), 7);
    QVERIFY(registryKeyExists("software/TEST"));
}

void TestRegistry::missingAndRemovedValuesGiveTheDefault()
{
    QCOMPARE(registryValue(kProductKey, "Missing", 5).toInt(), 5);
    QVERIFY(!registryValue("HKEY_CURRENT_USER\\Nowhere", "Missing").isValid());

    QVERIFY(setRegistryValue(kProductKey, "Gone", 1));
    QVERIFY(removeRegistryValue(kProductKey, "Gone"));
    QCOMPARE(registryValue(kProductKey, "Gone", 9).toInt(), 9);
}

void TestRegistry::keyExistsWhileItHoldsAValueOrSubKey()
{
    const QString key = "HKEY_CURRENT_USER\\Software\\Exists";
    QVERIFY(!registryKeyExists(key));
    QVERIFY(!registryKeyExists(""));
    QVERIFY(setRegistryValue(key + "\\Sub", "Value", 1));
    QVERIFY(registryKeyExists(key)); // through its sub key only
    QVERIFY(registryKeyExists(key + "/Sub/"));
    QVERIFY(!registryKeyExists(key + "\\Value")); // a value is not a key
    QVERIFY(removeRegistryValue(key + "\\Sub", "Value"));
    QVERIFY(!registryKeyExists(key));
}

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file system of its own (a small tmpfs, mounted as root), unmounted at the end.
class SmallDisk {
public:
    SmallDisk()
    {
        m_mounted = m_folder.isValid()
            && QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tvc-test-full", m_folder.path()}) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute("umount", {m_folder.path()});
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_folder.path(); }
    // Fills the disk, then frees the given number of pages again.
    bool fillBut(int pages) const
    {
        QFile file(path() + "/filler");
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(512, 'z');
        while (file.write(block) == block.size()) {
        }
        return file.error() != QFileDevice::NoError && file.resize(qMax<qint64>(0, file.size() - pages * 4096));
    }
    bool empty() const { return QFile::remove(path() + "/filler"); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
};

} // namespace

// A write that fails for want of space, at whichever step the space runs out, reports it, leaves
// the file as it was, is not seen by a read of the same process and is not carried by its next
// write; the first write that fits writes its change whole.
void TestRegistry::failedWriteOnAFullDiskChangesNothing()
{
    SmallDisk disk;
    if (!disk.mounted())
        TVC_SKIP_NEEDS_FILE_SYSTEM("a small tmpfs to fill (mounting needs root)");
    const QByteArray home = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", disk.path().toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", home); });
    QVERIFY(registryFilePath().startsWith(disk.path() + "/"));
    const QString folder = QFileInfo(registryFilePath()).absolutePath();

    QVERIFY(setRegistryValue(kProductKey, "Kept", "before"));
    const QByteArray written = fileBytes(registryFilePath());
    QVERIFY(written.contains("before"));

    int failures = 0;
    bool stored = false;
    for (int pages = 0; pages < 16 && !stored; ++pages) {
        QVERIFY(disk.fillBut(pages));
        stored = setRegistryValue(kProductKey, "Wanted", QString(2000, 'x'));
        QVERIFY(disk.empty());
        if (stored)
            break;
        ++failures;
        QCOMPARE(fileBytes(registryFilePath()), written);
        QVERIFY2(!registryValue(kProductKey, "Wanted").isValid(), qPrintable(QString("%1 pages free").arg(pages)));
        QCOMPARE(registryValue(kProductKey, "Kept").toString(), QString("before"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList {"registry.ini"});
    }
    QVERIFY(failures > 1);
    QVERIFY(stored);
    QCOMPARE(registryValue(kProductKey, "Wanted").toString(), QString(2000, 'x'));

    // A failed removal keeps the value; the next write carries nothing of it.
    QVERIFY(disk.fillBut(0));
    QVERIFY(!removeRegistryValue(kProductKey, "Kept"));
    QVERIFY(disk.empty());
    QCOMPARE(registryValue(kProductKey, "Kept").toString(), QString("before"));
    QVERIFY(setRegistryValue(kProductKey, "Later", "after"));
    const QByteArray later = fileBytes(registryFilePath());
    QVERIFY(later.contains("Later=after"));
    QVERIFY(later.contains("Kept=before"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList {"registry.ini"});
}

TVC_TEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
