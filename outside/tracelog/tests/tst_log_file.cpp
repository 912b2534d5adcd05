// The log file: where it is, who may read it, whole lines from many threads, and what happens
// when it cannot be written.

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "tracelog-testing.h"
#include "tracelog.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <sys/stat.h>
#include <thread>
#include <vector>

using tvc::test::LogCapture;
using tvc::test::TestEnvironment;

namespace {

QString currentFile()
{
    return QString::fromStdString(tracelog::testing::currentLogFilePath());
}

QList<QByteArray> fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

QJsonObject parse(const QByteArray &line)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    return error.error == QJsonParseError::NoError && doc.isObject() ? doc.object() : QJsonObject();
}

// Points XDG_CONFIG_HOME elsewhere for one test; the next line opens a file there.
class ConfigHome {
public:
    explicit ConfigHome(const QString &path)
        : m_old(qgetenv("XDG_CONFIG_HOME"))
    {
        tvc_log_cleanup();
        qputenv("XDG_CONFIG_HOME", path.toUtf8());
    }
    ~ConfigHome()
    {
        tvc_log_cleanup();
        qputenv("XDG_CONFIG_HOME", m_old);
    }

private:
    QByteArray m_old;
};

} // namespace

class TestLogFile : public QObject {
    Q_OBJECT

private slots:
    void fileInUserFolder();
    void reopensAfterCleanup();
    void logTypeNamesFile_data();
    void logTypeNamesFile();
    void manyThreads();
    void unwritableFolder_data();
    void unwritableFolder();
};

void TestLogFile::fileInUserFolder()
{
    tvc_info(false, "tst/file", __FILE__, __LINE__, 0, "first line");
    const QString path = currentFile();
    const QString folder = TestEnvironment::root() + "/config/TalvoCast/tracelog/";
    QVERIFY2(path.startsWith(folder), qPrintable(path));
    const QString name = path.mid(folder.size());
    const QString expected = QStringLiteral("talvo-log-%1-%2.jsonl")
                                 .arg(QDate::currentDate().toString("yyyyMMdd"))
                                 .arg(QCoreApplication::applicationPid());
    QCOMPARE(name, expected);

    struct stat info {};
    QCOMPARE(::stat(path.toLocal8Bit().constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QVERIFY(!QDir(TestEnvironment::root() + "/config/TalvoCast/logs").exists());

    const auto lines = fileLines(path);
    QVERIFY(!lines.isEmpty());
    const QJsonObject last = parse(lines.last());
    QCOMPARE(last.value("message").toString(), QString("first line"));
    QCOMPARE(last.value("module").toString(), QString("tst/file"));
}

void TestLogFile::reopensAfterCleanup()
{
    tvc_info(false, "tst/file", __FILE__, __LINE__, 0, "before cleanup");
    const QString path = currentFile();
    tvc_log_cleanup();
    QVERIFY(QFile::remove(path));
    tvc_info(false, "tst/file", __FILE__, __LINE__, 0, "after cleanup");
    QCOMPARE(currentFile(), path);
    const auto lines = fileLines(path);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(parse(lines[0]).value("message").toString(), QString("after cleanup"));
}

void TestLogFile::logTypeNamesFile_data()
{
    QTest::addColumn<QByteArray>("logType");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("plain") << QByteArray("talvo-test") << "talvo-test-";
    QTest::newRow("path parts stay in the folder") << QByteArray("../up/x y") << ".._up_x_y-";
    QTest::newRow("empty is the default") << QByteArray("") << "talvo-log-";
}

void TestLogFile::logTypeNamesFile()
{
    QFETCH(QByteArray, logType);
    QFETCH(QString, prefix);

    const QString folder = TestEnvironment::root() + "/config/TalvoCast/tracelog/";
    tvc_log_init("p", "p2", "1.0", logType.constData());
    tvc_info(false, "tst/file", __FILE__, __LINE__, 0, "typed");
    const QString path = currentFile();
    tvc_log_cleanup();
    const auto lines = fileLines(path);
    tvc_log_init("p", "p2", "1.0", "talvo-log"); // back to the default name
    tvc_log_cleanup();

    QVERIFY2(path.startsWith(folder + prefix), qPrintable(path));
    QVERIFY(!path.mid(folder.size()).contains('/'));
    QVERIFY(lines.size() >= 3);
    const auto start = lines.size() - 3;
    QCOMPARE(parse(lines[start]).value("fields").toObject().value("event").toString(), QString("start"));
    QCOMPARE(parse(lines[start + 1]).value("message").toString(), QString("typed"));
    QCOMPARE(parse(lines[start + 2]).value("fields").toObject().value("event").toString(), QString("end"));
}

void TestLogFile::manyThreads()
{
    constexpr int threads = 8;
    constexpr int perThread = 500;
    tvc_add_global_field("talvoSession", "threads", TVC_SET_TAG_GENERAL);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                tvc_logex(t % 2 == 0, TVC_LOG_INFO, "tst/threads", __FILE__, __LINE__,
                          {{"thread", "t"}, {"quote", "\"\\\n"}}, 2, "line %d of %d", i, t);
            }
        });
    }
    for (auto &worker : workers) {
        worker.join();
    }

    QSet<QString> seen;
    int malformed = 0;
    for (const QByteArray &line : fileLines(currentFile())) {
        const QJsonObject object = parse(line);
        if (object.isEmpty()) {
            ++malformed;
            continue;
        }
        if (object.value("module").toString() == "tst/threads") {
            seen.insert(object.value("message").toString());
            QCOMPARE(object.value("fields").toObject().value("quote").toString(), QString("\"\\\n"));
        }
    }
    QCOMPARE(malformed, 0);
    QCOMPARE(seen.size(), threads * perThread);
    QVERIFY(seen.contains("line 499 of 7"));
}

void TestLogFile::unwritableFolder_data()
{
    QTest::addColumn<QString>("blocker"); // a file where a folder should be
    QTest::newRow("user folder is a file") << "TalvoCast";
    QTest::newRow("log folder is a file") << "TalvoCast/tracelog";
}

void TestLogFile::unwritableFolder()
{
    QFETCH(QString, blocker);

    const QString home = TestEnvironment::root() + "/blocked-" + QString::number(QTest::currentDataTag()[0]);
    const QString blockPath = home + "/" + blocker;
    QVERIFY(QDir().mkpath(QFileInfo(blockPath).path()));
    {
        QFile file(blockPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    LogCapture capture;
    {
        ConfigHome config(home);
        tvc_info(false, "tst/blocked", __FILE__, __LINE__, 1, "lost %d", 1);
        tvc_ui_step(false, "tst/blocked", "Ctl", "Click", __FILE__, __LINE__);
        tvc_log_init("p", "p2", "1.0", "talvo-log");
        tvc_log_cleanup();
        QVERIFY(!QFileInfo(currentFile()).exists());
        QCOMPARE(capture.count("lost 1"), 1);

        // Once the folder can be made, the next line gets through.
        QVERIFY(QFile::remove(blockPath));
        tvc_info(false, "tst/blocked", __FILE__, __LINE__, 0, "stored");
        const auto lines = fileLines(currentFile());
        QVERIFY2(currentFile().startsWith(home + "/TalvoCast/tracelog/"), qPrintable(currentFile()));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(parse(lines[0]).value("message").toString(), QString("stored"));
    }
    QVERIFY(currentFile().startsWith(TestEnvironment::root() + "/config/"));
}

TVC_TEST_GUILESS_MAIN(TestLogFile)
#include "tst_log_file.moc"
