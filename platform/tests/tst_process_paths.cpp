/*
 * Checks the path of the running program in its two forms and the lookup of loaded libraries by
 * name. The lookup is driven by a table that pairs each name with a pattern for the file it must
 * find.
 */
#include "TestEnvironment.h"

#include "ProcessPaths.h"

#include <QFileInfo>

class TestProcessPaths : public QObject {
    Q_OBJECT

private slots:
    void executablePath();
    void loadedModulePath_data();
    void loadedModulePath();
};

void TestProcessPaths::executablePath()
{
    const QString path = tvc::platform::executablePath();
    QCOMPARE(path, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    // The native form is a byte string; decoded as a file name it must give the same path.
    QCOMPARE(QFile::decodeName(QByteArray::fromStdString(tvc::platform::executablePathNative())), path);
}

void TestProcessPaths::loadedModulePath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileNamePattern"); // empty: not found

    QTest::newRow("base name") << "libtvcplatformcore" << "^libtvcplatformcore\\.so$";
    QTest::newRow("with .so") << "libtvcplatformcore.so" << "^libtvcplatformcore\\.so$";
    QTest::newRow("with .dll") << "libtvcplatformcore.dll" << "^libtvcplatformcore\\.so$";
    // The file may carry a longer version than .so.5, so further digits and dots are accepted.
    QTest::newRow("versioned file") << "libQt5Core" << "^libQt5Core\\.so\\.5[.0-9]*$";
    QTest::newRow("full versioned name") << "libQt5Core.so.5" << "^libQt5Core\\.so\\.5$";
    // The start of a loaded library's name is not enough for a match.
    QTest::newRow("prefix of a name") << "libtvcplat" << "";
    QTest::newRow("not loaded") << "libnosuchmodule" << "";
    QTest::newRow("empty") << "" << "";
}

void TestProcessPaths::loadedModulePath()
{
    QFETCH(QString, name);
    QFETCH(QString, fileNamePattern);

    const QString path = tvc::platform::loadedModulePath(name);
    // Handled apart because an empty pattern matches any text, so the check at the end would prove
    // nothing for these rows.
    if (fileNamePattern.isEmpty()) {
        QVERIFY2(path.isEmpty(), qPrintable(path));
        return;
    }
    QVERIFY2(QFileInfo(path).isAbsolute(), qPrintable(path));
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QVERIFY2(QRegularExpression(fileNamePattern).match(QFileInfo(path).fileName()).hasMatch(), qPrintable(path));
}

TVC_TEST_GUILESS_MAIN(TestProcessPaths)
#include "tst_process_paths.moc"
