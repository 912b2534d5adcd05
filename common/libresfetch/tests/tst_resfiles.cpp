// File helpers: the shared application location, folder checks, copies that replace in one
// step, listing and moving trees, whole-file reads and writes.

#include "TestFiles.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

#include "TVCResCommonFuns.h"
#include "TVCResourceManager.h"
#include "application.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

using tvc::test::LogCapture;
using tvc::test::TestEnvironment;

using tvc::test::readFile;
using tvc::test::writeFile;

namespace {

// Keeps the order of the input and cuts each path down to the part below root, so a comparison
// with a fixed list checks the listing order as well as the content.
QStringList names(const QList<QFileInfo> &files, const QString &root)
{
    QStringList list;
    for (const QFileInfo &file : files) {
        list << QDir(root).relativeFilePath(file.filePath());
    }
    return list;
}

} // namespace

// Qt Test calls the private slots in the order they are declared, with init() before each one.
// Tests therefore share no files through m_dir, but they do share the process: the manager, the
// application name and the user folder outlive a single test.
class ResFilesTest : public QObject {
    Q_OBJECT

private:
    // Assigning a new folder in init() destroys the previous QTemporaryDir, which deletes that
    // test's files from disk.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString &relative) const { return m_dir->filePath(relative); }

private slots:
    // A failed check in here makes Qt Test skip the test function that would have followed, so the
    // tests can rely on a valid m_dir.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // Runs first: the manager is made here, on a thread without an event loop.
    void managerFirstUsedOnAWorkerThreadLivesOnTheMainThread()
    {
        // Written by the worker and read here after wait() has returned, so the two threads never
        // touch it at the same time.
        TVCResourceManager *made = nullptr;
        std::unique_ptr<QThread> thread(QThread::create([&made] { made = TVCResourceManager::instance(); }));
        thread->start();
        // The main thread is blocked here and handles no events. instance() must therefore finish
        // without help from the main event loop, or the wait gives up after 5000 ms.
        QVERIFY(thread->wait(5000));
        QVERIFY(made);
        // Queued calls and timers run in the thread an object belongs to. Left on the worker,
        // which ends at once, the manager would never get them.
        QCOMPARE(made->thread(), QCoreApplication::instance()->thread());
        QCOMPARE(TVCResourceManager::instance(), made);
    }

    void applicationLocationIsSharedByEveryProgram()
    {
        const QString expected = TestEnvironment::userFolder();
        QCOMPARE(TVCResCommonFuns::getAppLocationPath(), expected);
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(TVCResCommonFuns::getUserSubPath("library/library_policy_pc"), expected + "/library/library_policy_pc");

        // The name is global to the process, so it is kept here and put back after the loop for
        // the tests that follow.
        const QString own = QCoreApplication::applicationName();
        for (const QString &name : {QString("TalvoResCheck"), QString("TalvoCast"), QString("e")}) {
            // Qt's standard application folders contain the application name; this location must
            // stay the same whatever the name is.
            QCoreApplication::setApplicationName(name);
            QCOMPARE(TVCResCommonFuns::getAppLocationPath(), expected);
        }
        QCoreApplication::setApplicationName(own);
    }

    void checkPathReportsWhatExistedBefore()
    {
        // This folder lies under the shared user folder, not in m_dir. The unique name of the
        // temporary folder keeps the first check from finding something already there.
        const QString sub = "check/" + QFileInfo(m_dir->path()).fileName();
        const QString full = TVCResCommonFuns::getUserSubPath(sub);
        QVERIFY(!TVCResCommonFuns::checkPath(sub, false));
        QVERIFY(!QFileInfo::exists(full));
        // The result tells what was there before the call, so it is false even though this call
        // makes the folder; the next check then returns true.
        QVERIFY(!TVCResCommonFuns::checkPath(sub, true));
        QVERIFY(QFileInfo(full).isDir());
        QVERIFY(TVCResCommonFuns::checkPath(sub, false));
    }

    void copyReplacesTheDestination()
    {
        QVERIFY(writeFile(path("src.txt"), "new"));
        // 24 bytes are replaced by 3, so writing over the old file without cutting it would leave
        // a tail that the comparison catches.
        QVERIFY(writeFile(path("dst.txt"), "old, and longer than new"));
        QVERIFY(TVCResCommonFuns::copyFile(path("src.txt"), path("dst.txt")));
        QCOMPARE(readFile(path("dst.txt")), QByteArray("new"));
        // Hidden files are listed too, so a temporary file left over from the copy would show up
        // here.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"dst.txt", "src.txt"}));

        // A missing folder is made first.
        QVERIFY(TVCResCommonFuns::copyFile(path("src.txt"), path("a/b/c.txt")));
        QCOMPARE(readFile(path("a/b/c.txt")), QByteArray("new"));
    }

    void failedCopyKeepsTheDestination()
    {
        QVERIFY(writeFile(path("dst.txt"), "old"));
        LogCapture log;
        // The source does not exist, so the old destination must survive: it may not be removed or
        // emptied before the new content is ready.
        QVERIFY(!TVCResCommonFuns::copyFile(path("missing.txt"), path("dst.txt")));
        QCOMPARE(readFile(path("dst.txt")), QByteArray("old"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"dst.txt"}));
        QCOMPARE(log.count("copy file  is ", "resource/download"), 2);
        QVERIFY(!log.contains("copy file  is Success"));
    }

    void findAllFilesListsSubFoldersFirst()
    {
        QVERIFY(writeFile(path("root/b.txt"), "1"));
        QVERIFY(writeFile(path("root/A/inner.txt"), "2"));
        QVERIFY(writeFile(path("root/a2/z.txt"), "3"));
        QVERIFY(writeFile(path("root/.hidden"), "4"));
        QList<QFileInfo> files;
        // The expected order is folders by name, each with its content, and then the files of the
        // folder itself: b.txt comes after a2/z.txt. The hidden file is left out.
        TVCResCommonFuns::findAllFiles(path("root"), files);
        const QStringList once{"A/inner.txt", "a2/z.txt", "b.txt"};
        QCOMPARE(names(files, path("root")), once);
        // The list is added to and not cleared, so a second call doubles it to 3 + 3 = 6 entries.
        // A missing folder adds none, and the size stays 6.
        TVCResCommonFuns::findAllFiles(path("root"), files);
        QCOMPARE(names(files, path("root")), once + once);
        TVCResCommonFuns::findAllFiles(path("missing"), files);
        QCOMPARE(files.size(), 6);
    }

    void moveCarriesTheWholeTree()
    {
        QVERIFY(writeFile(path("src/one.txt"), "one"));
        QVERIFY(writeFile(path("src/.hidden"), "hidden"));
        QVERIFY(writeFile(path("src/sub/two.txt"), "two"));
        // A file that exists on both sides is replaced, while one found only in the destination
        // stays.
        QVERIFY(writeFile(path("dst/one.txt"), "older one"));
        QVERIFY(writeFile(path("dst/keep.txt"), "keep"));

        // The destination without a trailing "/" joins names with one separator.
        QVERIFY(TVCResCommonFuns::moveDirectoryToDest(path("src"), path("dst"), true));
        // The source is gone afterwards, so a hidden file that the move passed over would be lost.
        // findAllFiles leaves such files out, but the move must carry them.
        QVERIFY(!QFileInfo::exists(path("src")));
        QCOMPARE(readFile(path("dst/one.txt")), QByteArray("one"));
        QCOMPARE(readFile(path("dst/.hidden")), QByteArray("hidden"));
        QCOMPARE(readFile(path("dst/sub/two.txt")), QByteArray("two"));
        QCOMPARE(readFile(path("dst/keep.txt")), QByteArray("keep"));
    }

    void moveKeepsTheSourceWhenAFileCannotBeCopied()
    {
        QVERIFY(writeFile(path("src/one.txt"), "one"));
        QVERIFY(writeFile(path("src/blocked.txt"), "blocked"));
        QVERIFY(QDir().mkpath(path("dst/blocked.txt/inside"))); // a folder where the file goes

        QVERIFY(!TVCResCommonFuns::moveDirectoryToDest(path("src"), path("dst/"), true));
        QCOMPARE(readFile(path("src/blocked.txt")), QByteArray("blocked"));
        // One blocked file keeps the whole source, also the files that were copied. one.txt is
        // then on both sides, so a failed move may leave part of the tree in the destination.
        QCOMPARE(readFile(path("src/one.txt")), QByteArray("one"));
        QCOMPARE(readFile(path("dst/one.txt")), QByteArray("one"));
    }

    void moveFailsWhenTheDestinationCannotBeMade()
    {
        QVERIFY(writeFile(path("src/one.txt"), "one"));
        // An ordinary file stands where a parent folder is needed, so making file/dst fails
        // whatever rights the user has.
        QVERIFY(writeFile(path("file"), "x"));
        LogCapture log;
        QVERIFY(!TVCResCommonFuns::moveDirectoryToDest(path("src"), path("file/dst/"), true));
        QVERIFY(log.contains("mkdir failed.", "main/filters"));
        QVERIFY(QFileInfo::exists(path("src/one.txt")));
    }

    void readAndSave()
    {
        LogCapture log;
        // A missing file reads as empty data, the same result as for an empty file; the log entry
        // tells them apart.
        QVERIFY(TVCResCommonFuns::readFile(path("missing.json")).isEmpty());
        QCOMPARE(log.count("readFile  failed, error =", "resource/download"), 1);

        // Unlike copyFile, saveFile does not make missing folders; it logs the failure and leaves
        // nothing behind.
        TVCResCommonFuns::saveFile(path("no/folder/x.json"), "data");
        QVERIFY(!QFileInfo::exists(path("no")));
        QCOMPARE(log.count("saveFile failed, error =", "resource/download"), 1);

        // The longer text goes first, so leftover bytes after the second save would show in the
        // comparison.
        TVCResCommonFuns::saveFile(path("x.json"), "first, long text");
        TVCResCommonFuns::saveFile(path("x.json"), "second");
        QCOMPARE(TVCResCommonFuns::readFile(path("x.json")), QByteArray("second"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"x.json"}));
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included at
// the end, after the class.
TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, ResFilesTest)
#include "tst_resfiles.moc"
