// The size caps of the logs: a flood keeps each file within its cap with its newest lines, the
// files of one process stay within the session's cap, and a log folder removed while lines are
// written is made anew.

#include "TestEnvironment.h"
#include "tracelog-flush.h"
#include "tracelog-testing.h"
#include "tracelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <thread>

using tvc::test::TestEnvironment;

namespace {

constexpr std::size_t kFileCap = 64u << 10;
constexpr std::size_t kSessionCap = 256u << 10;

QList<QJsonObject> jsonLines(const QString &path, bool *allParse = nullptr)
{
    QFile file(path);
    QList<QJsonObject> lines;
    if (allParse) {
        *allParse = true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    for (const QByteArray &raw : file.readAll().split('\n')) {
        if (raw.isEmpty()) {
            continue;
        }
        QJsonParseError error {};
        const QJsonDocument doc = QJsonDocument::fromJson(raw, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            if (allParse) {
                *allParse = false;
            }
            continue;
        }
        lines << doc.object();
    }
    return lines;
}

QString currentFile(bool restricted)
{
    return QString::fromStdString(restricted ? tracelog::testing::currentRestrictedLogFilePath()
                                             : tracelog::testing::currentLogFilePath());
}

// A line of about 300 bytes that names its number.
void logNumbered(bool kr, int n)
{
    static const QByteArray padding(200, 'p');
    tvc_info(kr, "tst/caps", __FILE__, __LINE__, 2, "flood %d %s", n, padding.constData());
}

int numberOf(const QJsonObject &line)
{
    const QString message = line.value("message").toString();
    return message.startsWith("flood ") ? message.section(' ', 1, 1).toInt() : -1;
}

qint64 sizeOfOurFiles(const QString &folder)
{
    qint64 total = 0;
    const QString ours = QStringLiteral("*-%1.jsonl").arg(QCoreApplication::applicationPid());
    for (const QString &dir : {folder, folder + "/restricted"}) {
        for (const QFileInfo &file : QDir(dir).entryInfoList({ours}, QDir::Files)) {
            total += file.size();
        }
    }
    return total;
}

} // namespace

class TestLogCaps : public QObject {
    Q_OBJECT

private:
    QString m_config;

    QString logFolder() const { return m_config + "/TalvoCast/tracelog"; }

private slots:
    void init()
    {
        static int n = 0;
        tvc_log_cleanup();
        m_config = TestEnvironment::root() + QStringLiteral("/caps-%1").arg(++n);
        qputenv("XDG_CONFIG_HOME", m_config.toUtf8());
        tvc_log_set_caps(kFileCap, kSessionCap);
    }

    void cleanup()
    {
        tvc_log_cleanup();
        tvc_log_set_caps(0, 0);
    }

    // Twenty times the cap: the file ends within it, opens with the line that says lines were
    // dropped, and holds an unbroken run of the newest lines that fills about half the cap.
    void floodKeepsTheNewestLines_data()
    {
        QTest::addColumn<bool>("kr");
        QTest::newRow("log file") << false;
        QTest::newRow("restricted file") << true;
    }

    void floodKeepsTheNewestLines()
    {
        QFETCH(bool, kr);
        tvc_info(!kr, "tst/caps", __FILE__, __LINE__, 0, "the other file");
        const int count = int(20 * kFileCap / 300);
        for (int i = 0; i < count; ++i) {
            logNumbered(kr, i);
        }
        const QString path = currentFile(kr);
        QVERIFY(QFileInfo(path).size() <= qint64(kFileCap));

        bool allParse = false;
        const QList<QJsonObject> lines = jsonLines(path, &allParse);
        QVERIFY(allParse);
        QVERIFY(lines.size() > 2);
        QCOMPARE(lines.first().value("module").toString(), QString("tracelog"));
        QVERIFY2(lines.first().value("message").toString().startsWith("older lines of this file dropped"),
                 qPrintable(lines.first().value("message").toString()));
        QVERIFY(lines.first().value("fields").toObject().value("droppedBytes").toString().toLongLong() > 0);
        QCOMPARE(lines.first().value("kr").toBool(), kr);
        for (int i = 1; i < lines.size(); ++i) {
            QCOMPARE(numberOf(lines[i]), count - lines.size() + i);
        }
        QVERIFY2(QFileInfo(path).size() >= qint64(kFileCap / 2 - 2048), qPrintable(QString::number(QFileInfo(path).size())));
        // The other file took none of it; no part of a rewrite is left beside the file.
        QCOMPARE(jsonLines(currentFile(!kr)).size(), 1);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A line that could never fit goes alone; the lines before and after it stay.
    void oversizedLineGoesAlone()
    {
        tvc_info(false, "tst/caps", __FILE__, __LINE__, 0, "before");
        const QByteArray huge(int(kFileCap), 'h');
        tvc_info(false, "tst/caps", __FILE__, __LINE__, 1, "%s", huge.constData());
        tvc_info(false, "tst/caps", __FILE__, __LINE__, 0, "after");
        const QString path = currentFile(false);
        QVERIFY(QFileInfo(path).size() <= qint64(kFileCap));
        QStringList messages;
        for (const QJsonObject &line : jsonLines(path)) {
            messages << line.value("message").toString().left(40);
        }
        QCOMPARE(messages.filter("before").size(), 1);
        QCOMPARE(messages.last(), QString("after"));
        QCOMPARE(messages.filter("older lines of this file dropped").size(), 1);
        QVERIFY(messages.filter("hhhh").isEmpty());
    }

    // Files of many log types, each within its own cap, together past the session's: the oldest
    // go, the newest stay, and a line says so. Another process's file is not ours.
    void sessionOverManyFiles()
    {
        const QString planted = logFolder() + "/talvo-log-20260101-90000001.jsonl";
        QVERIFY(QDir().mkpath(logFolder()));
        QFile other(planted);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(QByteArray(int(kSessionCap), 'x'));
        other.close();

        QStringList files;
        for (int type = 0; type < 8; ++type) {
            tvc_log_init("p", "s", "1", qPrintable(QStringLiteral("caps-%1").arg(type)));
            for (int i = 0; i < int(kFileCap / 2 / 300); ++i) {
                logNumbered(i % 4 == 0, type * 1000 + i);
            }
            files << currentFile(false);
            QVERIFY(sizeOfOurFiles(logFolder()) <= qint64(kSessionCap));
        }
        QVERIFY(QFile::exists(files.last()));
        QVERIFY(QFile::exists(files.at(files.size() - 2)));
        QVERIFY(!QFile::exists(files.first()));
        QVERIFY(!QFile::exists(logFolder() + "/restricted/" + QFileInfo(files.first()).fileName()));
        QCOMPARE(QFileInfo(planted).size(), qint64(kSessionCap));

        // The line goes into the file being written when the room was made.
        bool noted = false;
        const QString ours = QStringLiteral("*-%1.jsonl").arg(QCoreApplication::applicationPid());
        for (const QFileInfo &file : QDir(logFolder()).entryInfoList({ours}, QDir::Files)
                 + QDir(logFolder() + "/restricted").entryInfoList({ours}, QDir::Files)) {
            for (const QJsonObject &line : jsonLines(file.filePath())) {
                if (line.value("message").toString().startsWith("older log files of this process removed")) {
                    noted = noted || line.value("fields").toObject().value("removedFiles").toString().contains(
                                 QFileInfo(files.first()).fileName());
                }
            }
        }
        QVERIFY(noted);
    }

    // The folder removed again and again while two threads flood both files past their caps:
    // nothing crashes, and the lines after the last removal are in files made anew.
    void folderVanishesMidway()
    {
        std::atomic<bool> stop {false};
        std::vector<std::thread> writers;
        for (int t = 0; t < 2; ++t) {
            writers.emplace_back([&stop, t] {
                for (int i = 0; !stop.load(); ++i) {
                    logNumbered(i % 2 == t, i);
                }
            });
        }
        for (int round = 0; round < 20; ++round) {
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(logFolder()).isDir(), 10000);
            QDir(logFolder()).removeRecursively();
        }
        stop = true;
        for (std::thread &writer : writers) {
            writer.join();
        }
        tvc_log_flush();
        QDir(logFolder()).removeRecursively();

        tvc_info(false, "tst/caps", __FILE__, __LINE__, 0, "after the folder went");
        tvc_info(true, "tst/caps", __FILE__, __LINE__, 0, "after the folder went, flagged");
        for (bool kr : {false, true}) {
            const QString path = currentFile(kr);
            const QList<QJsonObject> lines = jsonLines(path);
            QVERIFY2(!lines.isEmpty(), qPrintable(path));
            QVERIFY(lines.last().value("message").toString().startsWith("after the folder went"));
            QVERIFY(QFileInfo(path).size() <= qint64(kFileCap));
        }
    }
};

TVC_TEST_GUILESS_MAIN(TestLogCaps)
#include "tst_log_caps.moc"
