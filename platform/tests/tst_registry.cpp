#include "TestEnvironment.h"

#include "Registry.h"

#include <QFileInfo>
#include <QSettings>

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

TVC_TEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
