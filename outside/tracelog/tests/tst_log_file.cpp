// The log file: where it is, who may read it, whole lines from many threads, what happens
// when it cannot be written, the restricted file of flagged lines, and start-up's pruning.

#include "AgedFile.h"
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

// The tests read the file as soon as this returns and flush nothing themselves, so they rely on
// the lines logged before the call being on disk by then.
QString currentFile()
{
    return QString::fromStdString(tracelog::testing::currentLogFilePath());
}

// The path comes back even when the folder cannot be used: the linked-folder row of
// flaggedLinesGoToRestrictedFile still compares its name and folder, though nothing is stored
// there.
QString currentRestrictedFile()
{
    return QString::fromStdString(tracelog::testing::currentRestrictedLogFilePath());
}

// lstat looks at the path itself, so a link is not followed to its target. The mask keeps the
// set-id and sticky bits too, so a folder of 01700 would not pass for 0700. A path that cannot be
// read gives 0, which fails the comparisons with 0600 and 0700.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(path.toLocal8Bit().constData(), &info) != 0) {
        return 0;
    }
    return info.st_mode & 07777;
}

// Hidden and System let leftover dot files and broken links show up, so an exact comparison
// catches them. Folders are left out and need a check of their own. Names come sorted, so an
// expected list has to be sorted as well.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

// A file that cannot be opened reads as no lines, the same as an empty one. "a\nb\n" splits into
// "a", "b" and an empty tail, and only that tail is removed: an empty line in the middle stays and
// later fails to parse.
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

// A broken line or one that is no object gives an empty object, so a lookup of a text in it yields
// an empty string and the caller's comparison fails without a crash.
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
        // Closing comes before the change: a file that is already open keeps the folder it took,
        // and only a closed one takes the folder again with its next line.
        tvc_log_cleanup();
        qputenv("XDG_CONFIG_HOME", path.toUtf8());
    }
    // Runs also when a failed QVERIFY returns from the test early, so the next test finds the old
    // folder in force. It closes the file first for the same reason as the constructor.
    ~ConfigHome()
    {
        tvc_log_cleanup();
        qputenv("XDG_CONFIG_HOME", m_old);
    }

private:
    QByteArray m_old;
};

} // namespace

// Qt Test runs the slots in the order declared, and a slot ending in _data fills the table whose
// rows its namesake runs through. All of them share one process and so one LogSession: a test that
// stays in the default folder may find lines of earlier tests in its file, and looks only at the
// last ones or filters by module.
class TestLogFile : public QObject {
    Q_OBJECT

private slots:
    void fileInUserFolder();
    void reopensAfterCleanup();
    void folderTakenWhenLogged();
    void logTypeNamesFile_data();
    void logTypeNamesFile();
    void manyThreads();
    void unwritableFolder_data();
    void unwritableFolder();
    void flaggedLinesGoToRestrictedFile_data();
    void flaggedLinesGoToRestrictedFile();
    void pruneKeepsNewest_data();
    void pruneKeepsNewest();
};

void TestLogFile::fileInUserFolder()
{
    tvc_info(false, "tst/file", __FILE__, __LINE__, 0, "first line");
    const QString path = currentFile();
    const QString folder = TestEnvironment::root() + "/config/TalvoCast/tracelog/";
    QVERIFY2(path.startsWith(folder), qPrintable(path));
    const QString name = path.mid(folder.size());
    // Log type, local date and process number make the name, such as talvo-log-20260101-4242.jsonl
    // for process 4242 on the first of January 2026.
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

// The file has to be closed before it is removed: a descriptor still open would take the second
// line into the unlinked file, and nothing would appear at the path. The same day and process give
// the same name again.
void TestLogFile::reopensAfterCleanup()
{
    tvc_info(false, "tst/file", __FILE__, __LINE__, 0, "before cleanup");
    const QString path = currentFile();
    tvc_log_cleanup();
    QVERIFY(QFile::remove(path));
    tvc_info(false, "tst/file", __FILE__, __LINE__, 0, "after cleanup");
    QCOMPARE(currentFile(), path);
    const auto lines = fileLines(path);
    // Exactly one line also shows that logging without tvc_log_init puts no start line into a new
    // file.
    QCOMPARE(lines.size(), 1);
    QCOMPARE(parse(lines[0]).value("message").toString(), QString("after cleanup"));
}

// The writer's thread never reads the environment, which another thread may be changing: a line
// goes to the folder in force when it was logged, though the writer opens the file later.
void TestLogFile::folderTakenWhenLogged()
{
    const QString first = TestEnvironment::root() + "/taken-first";
    const QString second = TestEnvironment::root() + "/taken-second";
    ConfigHome config(first);
    tvc_info(false, "tst/file", __FILE__, __LINE__, 0, "logged under the first folder");
    // Changed without a cleanup, on purpose of the case: LogWriter::write calls takeFolder on the
    // caller's thread before it queues the line, while the writer may gather for kGatherTime, 5
    // ms, before it opens anything.
    qputenv("XDG_CONFIG_HOME", second.toUtf8());
    const QString path = currentFile();
    QVERIFY2(path.startsWith(first + "/TalvoCast/tracelog/"), qPrintable(path));
    QCOMPARE(fileLines(path).size(), 1);
    QVERIFY(!QDir(second).exists());

    // Closed by its owner, the file takes the folder again with the next line.
    tvc_log_cleanup();
    tvc_info(false, "tst/file", __FILE__, __LINE__, 0, "logged under the second folder");
    QVERIFY2(currentFile().startsWith(second + "/TalvoCast/tracelog/"), qPrintable(currentFile()));
}

void TestLogFile::logTypeNamesFile_data()
{
    QTest::addColumn<QByteArray>("logType");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("plain") << QByteArray("talvo-test") << "talvo-test-";
    // Slashes and the space become underscores and the dots stay. With no slash left, the leading
    // ".." is only part of a file name and cannot climb out of the folder.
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
    // Asked for while the session is open, since the log type is set back below. The cleanup that
    // follows adds the end line, so the file is read only after it.
    const QString path = currentFile();
    tvc_log_cleanup();
    const auto lines = fileLines(path);
    // The log type outlasts a cleanup, so it is set back here, ahead of the checks that may return
    // early. The lines were read before this because, in the row with the empty type, this second
    // session uses the same file.
    tvc_log_init("p", "p2", "1.0", "talvo-log"); // back to the default name
    tvc_log_cleanup();

    QVERIFY2(path.startsWith(folder + prefix), qPrintable(path));
    QVERIFY(!path.mid(folder.size()).contains('/'));
    QVERIFY(lines.size() >= 3);
    // In the row with the empty type the file may hold lines of earlier tests, so only the last
    // three count: start, the typed line, end.
    const auto start = lines.size() - 3;
    QCOMPARE(parse(lines[start]).value("fields").toObject().value("event").toString(), QString("start"));
    QCOMPARE(parse(lines[start + 1]).value("message").toString(), QString("typed"));
    QCOMPARE(parse(lines[start + 2]).value("fields").toObject().value("event").toString(), QString("end"));
}

// Eight threads of 500 lines make 4000 distinct texts. Even threads log flagged lines and odd ones
// unflagged, so each file should receive 2000 while both are written at once.
void TestLogFile::manyThreads()
{
    constexpr int threads = 8;
    constexpr int perThread = 500;
    tvc_add_global_field("talvoSession", "threads", TVC_SET_TAG_GENERAL);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                // The quote field holds a quote, a backslash and a newline. Written unescaped, the
                // newline would cut the line in two, and the halves would be counted as malformed.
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
    for (const QString &path : {currentFile(), currentRestrictedFile()}) {
        const bool restricted = path == currentRestrictedFile();
        for (const QByteArray &line : fileLines(path)) {
            const QJsonObject object = parse(line);
            if (object.isEmpty()) {
                ++malformed;
                continue;
            }
            if (object.value("module").toString() == "tst/threads") {
                seen.insert(object.value("message").toString());
                QCOMPARE(object.value("fields").toObject().value("quote").toString(), QString("\"\\\n"));
                QCOMPARE(object.value("kr").toBool(), restricted);
            }
        }
    }
    QCOMPARE(malformed, 0);
    QCOMPARE(seen.size(), threads * perThread);
    // The highest pair, i = 499 of thread t = 7: the last line of the last thread arrived too.
    QVERIFY(seen.contains("line 499 of 7"));
}

void TestLogFile::unwritableFolder_data()
{
    // A plain file in the way makes creating the folder fail for root as well, which permission
    // bits would not do.
    QTest::addColumn<QString>("blocker"); // a file where a folder should be
    QTest::newRow("user folder is a file") << "TalvoCast";
    QTest::newRow("log folder is a file") << "TalvoCast/tracelog";
}

void TestLogFile::unwritableFolder()
{
    QFETCH(QString, blocker);

    // The number is the code of the tag's first letter: 117 for "user...", 108 for "log...". Rows
    // need different first letters to get folders of their own.
    const QString home = TestEnvironment::root() + "/blocked-" + QString::number(QTest::currentDataTag()[0]);
    const QString blockPath = home + "/" + blocker;
    QVERIFY(QDir().mkpath(QFileInfo(blockPath).path()));
    {
        QFile file(blockPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // Captured records do not depend on the file, so the capture can show that a line was handled
    // although it could not be stored.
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
        // One line only: the failed attempts do not keep later lines out, and the lines lost
        // meanwhile are not written afterwards.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(parse(lines[0]).value("message").toString(), QString("stored"));
    }
    // The inner scope has ended, so ConfigHome has put the usual folder back.
    QVERIFY(currentFile().startsWith(TestEnvironment::root() + "/config/"));
}

void TestLogFile::flaggedLinesGoToRestrictedFile_data()
{
    QTest::addColumn<QString>("before"); // what the restricted folder is before the first line
    QTest::newRow("no folder yet") << "";
    QTest::newRow("a folder others may read") << "open";
    QTest::newRow("a link to another folder") << "link";
}

void TestLogFile::flaggedLinesGoToRestrictedFile()
{
    QFETCH(QString, before);

    const QString home = TestEnvironment::root() + "/restricted-" + QString(QTest::currentDataTag()).replace(' ', '-');
    const QString restrictedFolder = home + "/TalvoCast/tracelog/restricted";
    const QString elsewhere = home + "/elsewhere";
    QVERIFY(QDir().mkpath(elsewhere));
    if (before == "open") {
        QVERIFY(QDir().mkpath(restrictedFolder));
        // Set explicitly, because the mode mkpath leaves depends on the umask. The check for 0700
        // further down then proves that an existing folder is tightened, not just a new one
        // created that way.
        QVERIFY(::chmod(restrictedFolder.toLocal8Bit().constData(), 0755) == 0);
    } else if (before == "link") {
        QVERIFY(QDir().mkpath(home + "/TalvoCast/tracelog"));
        QVERIFY(QFile::link(elsewhere, restrictedFolder));
    }

    const QByteArray secret = "https://h/p?sign=f00d&token=s3cret";
    ConfigHome config(home);
    tvc_info(false, "tst/restricted", __FILE__, __LINE__, 0, "http request start: GET, url = https://h/p.");
    tvc_info(true, "tst/restricted", __FILE__, __LINE__, 1, "http request start: GET, url = %s.", secret.constData());
    tvc_ui_step(true, "tst/restricted", "Channel 7", "Click", __FILE__, __LINE__);

    const QString shared = currentFile();
    const QString restricted = currentRestrictedFile();
    // Both files share one name and differ only in their folder; pruning relies on this to pair
    // them.
    QCOMPARE(QFileInfo(restricted).fileName(), QFileInfo(shared).fileName());
    QCOMPARE(QFileInfo(restricted).path(), restrictedFolder);

    // The shared file holds the unflagged line only, whatever became of the flagged ones.
    const auto sharedLines = fileLines(shared);
    QCOMPARE(sharedLines.size(), 1);
    QCOMPARE(parse(sharedLines[0]).value("kr").toBool(), false);
    QVERIFY(!sharedLines[0].contains("s3cret"));

    if (before == "link") {
        // Never through a link: the flagged lines are dropped rather than stored elsewhere.
        QVERIFY(namesIn(elsewhere).isEmpty());
        // The link is also left as it was, not replaced by a real folder.
        QVERIFY(QFileInfo(restrictedFolder).isSymLink());
        return;
    }
    QCOMPARE(modeOf(restrictedFolder), mode_t(0700));
    QCOMPARE(modeOf(restricted), mode_t(0600));
    const auto restrictedLines = fileLines(restricted);
    QCOMPARE(restrictedLines.size(), 2);
    QCOMPARE(parse(restrictedLines[0]).value("message").toString(),
             QString("http request start: GET, url = %1.").arg(QString::fromLatin1(secret)));
    QCOMPARE(parse(restrictedLines[1]).value("controls").toString(), QString("Channel 7"));
    for (const QByteArray &line : restrictedLines) {
        QCOMPARE(parse(line).value("kr").toBool(), true);
    }
}

// keep counts our own file: with 3, ours and logs 1 and 2 stay. A restricted file follows the log
// file of its name, so number 2 stays and 5 goes. With 10, the seven logs all fit, and only the
// orphan, restricted number 7, and the .part files go.
void TestLogFile::pruneKeepsNewest_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("left");           // the log folder afterwards, besides our own file
    QTest::addColumn<QStringList>("restrictedLeft"); // the restricted folder, besides our own file
    // talvo-log-1 is the newest, talvo-log-6 the oldest; talvo-log-2 and -5 have restricted files.
    const QStringList all {"old.txt", "talvo-log-1-90000001.jsonl", "talvo-log-2-90000002.jsonl",
                           "talvo-log-3-90000003.jsonl", "talvo-log-4-90000004.jsonl",
                           "talvo-log-5-90000005.jsonl", "talvo-log-6-90000006.jsonl"};
    QTest::newRow("keep 3: ours and the two newest") << 3
        << QStringList {"old.txt", "talvo-log-1-90000001.jsonl", "talvo-log-2-90000002.jsonl"}
        << QStringList {"talvo-log-2-90000002.jsonl"};
    QTest::newRow("keep 1: ours") << 1 << QStringList {"old.txt"} << QStringList {};
    QTest::newRow("keep 0: ours all the same") << 0 << QStringList {"old.txt"} << QStringList {};
    QTest::newRow("keep 10: nothing goes but the orphan") << 10 << all
        << QStringList {"talvo-log-2-90000002.jsonl", "talvo-log-5-90000005.jsonl"};
}

void TestLogFile::pruneKeepsNewest()
{
    QFETCH(int, keep);
    QFETCH(QStringList, left);
    QFETCH(QStringList, restrictedLeft);

    const QString home = TestEnvironment::root() + "/prune-" + QString::number(keep);
    const QString folder = home + "/TalvoCast/tracelog";
    const QString restrictedFolder = folder + "/restricted";
    for (int i = 1; i <= 6; ++i) {
        const QString name = QStringLiteral("talvo-log-%1-9000000%1.jsonl").arg(i);
        // The age grows with i, from 1000 to 6000, so a higher number means an older file.
        QVERIFY(tvc::test::writeAgedFile(folder + "/" + name, 1000 * i));
        if (i == 2 || i == 5) {
            QVERIFY(tvc::test::writeAgedFile(restrictedFolder + "/" + name, 1000 * i));
        }
    }
    // A restricted file whose log file is gone, a file that is no log, a folder with a log's name,
    // what a process left of a file it was rewriting when it ended.
    QVERIFY(tvc::test::writeAgedFile(restrictedFolder + "/talvo-log-7-90000007.jsonl", 10));
    QVERIFY(tvc::test::writeAgedFile(folder + "/.talvo-log-1-90000001.jsonl.part", 10));
    QVERIFY(tvc::test::writeAgedFile(restrictedFolder + "/.talvo-log-2-90000002.jsonl.part", 10));
    QVERIFY(tvc::test::writeAgedFile(folder + "/old.txt", 99999));
    QVERIFY(QDir().mkpath(folder + "/older.jsonl"));

    ConfigHome config(home);
    // Our own files are the oldest of all and still stay.
    tvc_info(false, "tst/prune", __FILE__, __LINE__, 0, "ours");
    tvc_info(true, "tst/prune", __FILE__, __LINE__, 0, "ours, flagged");
    const QString ours = QFileInfo(currentFile()).fileName();
    // At 50000 our files are far older than the 6000 of talvo-log-6, so by age alone they would be
    // the first to go.
    QVERIFY(tvc::test::writeAgedFile(currentFile(), 50000));
    QVERIFY(tvc::test::writeAgedFile(currentRestrictedFile(), 50000));

    tvc_log_prune(size_t(keep));

    // Our name holds the date and process number, so it joins the expected lists only here; they
    // are sorted again to match namesIn.
    left << ours;
    left.sort();
    restrictedLeft << ours;
    restrictedLeft.sort();
    QCOMPARE(namesIn(folder), left);
    QCOMPARE(namesIn(restrictedFolder), restrictedLeft);
    QVERIFY(QFileInfo(folder + "/older.jsonl").isDir());
    // A line logged after the pruning must still reach the file at our path.
    tvc_info(false, "tst/prune", __FILE__, __LINE__, 0, "still written");
    QCOMPARE(fileLines(currentFile()).size(), 1);
}

TVC_TEST_GUILESS_MAIN(TestLogFile)
#include "tst_log_file.moc"
