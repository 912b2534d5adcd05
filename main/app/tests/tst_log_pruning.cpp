// Start-up's pruning of the log folder: the application's initialisation keeps the newest
// "MaxLogs" log files (10 by default), this process's own among them, and the restricted files
// of those only.
#include "AgedFile.h"
#include "TVCApp.h"
#include "TestEnvironment.h"
#include "user-dirs.h"

#include "tracelog-testing.h"
#include "tracelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString logFolder()
{
    return tvc::test::TestEnvironment::userFolder() + QStringLiteral("/tracelog");
}

QStringList logFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
}

QString plantedName(int i)
{
    // Process ids beyond the kernel's limit: never this process.
    return QStringLiteral("talvo-log-20260101-%1.jsonl").arg(90000000 + i);
}

} // namespace

class tst_log_pruning : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As start-up makes them before the application's initialisation.
        QVERIFY(MakeUserDirs());
    }

    void startupKeepsMaxLogs_data()
    {
        QTest::addColumn<QByteArray>("setting"); // empty: no user value
        QTest::addColumn<int>("kept");
        QTest::newRow("default") << QByteArray() << 10;
        QTest::newRow("MaxLogs=3") << QByteArray("3") << 3;
    }

    void startupKeepsMaxLogs()
    {
        QFETCH(QByteArray, setting);
        QFETCH(int, kept);

        const QString ini = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/global.ini");
        QFile::remove(ini);
        if (!setting.isEmpty()) {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nMaxLogs=" + setting + "\n");
        }
        // Fourteen older files of other processes, each with its restricted file; 1 is the newest.
        for (int i = 1; i <= 14; ++i) {
            QVERIFY(tvc::test::writeAgedFile(logFolder() + "/" + plantedName(i), 1000 * i));
            QVERIFY(tvc::test::writeAgedFile(logFolder() + "/restricted/" + plantedName(i), 1000 * i));
        }
        tvc_info(false, "tst/pruning", __FILE__, __LINE__, 0, "this start");
        tvc_info(true, "tst/pruning", __FILE__, __LINE__, 0, "this start, flagged");
        const QString ours = QFileInfo(QString::fromStdString(tracelog::testing::currentLogFilePath())).fileName();

        QVERIFY(App()->AppInit());

        QStringList expected {ours};
        for (int i = 1; i < kept; ++i)
            expected << plantedName(i);
        expected.sort();
        QCOMPARE(logFiles(logFolder()), expected);
        QCOMPARE(logFiles(logFolder() + QStringLiteral("/restricted")), expected);
    }
};

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    TVCApp app(argc, argv, nullptr);
    tst_log_pruning tc;
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_log_pruning.moc"
