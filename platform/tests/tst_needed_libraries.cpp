// The DT_NEEDED names of real files: this test program, libraries of the system, and files that
// are no shared objects.
#include "TestEnvironment.h"

#include "NeededLibraries.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

using tvc::platform::readNeededLibraries;

namespace {

bool contains(const std::vector<std::string> &names, const std::string &prefix)
{
    return std::any_of(names.begin(), names.end(), [&prefix](const std::string &name) {
        return name.compare(0, prefix.size(), prefix) == 0;
    });
}

} // namespace

class TestNeededLibraries : public QObject {
    Q_OBJECT

private slots:
    void readsTheNamesOfRealFiles()
    {
        std::vector<std::string> names;
        QVERIFY(readNeededLibraries(QCoreApplication::applicationFilePath().toStdString(), &names));
        QVERIFY(contains(names, "libQt5Test.so"));
        QVERIFY(contains(names, "libtvcplatformcore.so"));

        // zlib needs the C library and no Qt.
        QVERIFY(readNeededLibraries("/lib/x86_64-linux-gnu/libz.so.1", &names));
        QVERIFY(contains(names, "libc.so"));
        QVERIFY(!contains(names, "libQt"));
    }

    void refusesWhatIsNoSharedObject_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << QByteArray("not a shared object\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("magic only") << QByteArray("\x7f" "ELF\x02\x01\x01", 7);
        // A whole header whose program table lies beyond the end of the file.
        QByteArray header(64, '\0');
        header.replace(0, 7, QByteArray("\x7f" "ELF\x02\x01\x01", 7));
        header[32] = char(0xff); // e_phoff
        header[54] = 56;         // e_phentsize
        header[56] = 3;          // e_phnum
        QTest::newRow("table past the end") << header;
    }
    void refusesWhatIsNoSharedObject()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QFile file(dir.filePath("x.so"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        std::vector<std::string> names{"left over"};
        QVERIFY(!readNeededLibraries(file.fileName().toStdString(), &names));
        QVERIFY(names.empty());
        QVERIFY(!readNeededLibraries(dir.filePath("missing.so").toStdString(), &names));
    }
};

TVC_TEST_GUILESS_MAIN(TestNeededLibraries)
#include "tst_needed_libraries.moc"
