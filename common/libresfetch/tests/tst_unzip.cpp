// Unpacking zip packages: stored and deflated entries, UTF-8 names, names that try to leave the
// target folder, symbolic links, repeated names, and damaged archives that must change nothing.

#include "TestFiles.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "ZipTestWriter.h"

#include "TVCResCommonFuns.h"
#include "ZipReader.h"
#include "application.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <sys/statvfs.h>

using tvc::test::LogCapture;
using tvc::test::ZipTestWriter;

// Injected failures, as on a broken or full disk: the test program's own rename and statvfs come
// before libc's for the libraries it loads.
namespace inject {
// Empty means that no rename fails. It is compared with the end of the path because the temporary
// folder in front of it differs on each run.
QByteArray failRenameTo; // a rename onto a path ending in this fails with EIO
// Lets a test prove that the injected failure was really reached, and how often.
int renameFailures = 0;
// Any negative value lets the real figure through; 0 is a valid setting and means a full disk.
qint64 freeBlocks = -1; // the free blocks statvfs reports when set
} // namespace inject

// Default visibility exports the symbol, so that the dynamic linker can bind the calls of loaded
// libraries to it. With hidden visibility they would go to libc and nothing would be injected.
extern "C" __attribute__((visibility("default"))) int rename(const char *from, const char *to) noexcept
{
    using Rename = int (*)(const char *, const char *);
    // RTLD_NEXT looks for the next definition after this one, which is libc's. Calling rename by
    // name would come back here without end. The static makes the lookup happen once.
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (!inject::failRenameTo.isEmpty() && QByteArray(to).endsWith(inject::failRenameTo)) {
        ++inject::renameFailures;
        // Callers of a C function read the cause from errno, so it has to be set along with the
        // -1.
        errno = EIO;
        return -1;
    }
    return real(from, to);
}

extern "C" __attribute__((visibility("default"))) int statvfs(const char *file, struct statvfs *buf) noexcept
{
    using StatVfs = int (*)(const char *, struct statvfs *);
    static const auto real = reinterpret_cast<StatVfs>(dlsym(RTLD_NEXT, "statvfs"));
    const int result = real(file, buf);
    // The real call runs first, so the other fields hold true values. After a failure buf has no
    // valid content and is left alone.
    if (result == 0 && inject::freeBlocks >= 0) {
        // Just the block count is replaced. The bytes a caller works out are this number times the
        // real f_frsize, so a test has to choose it in those units.
        buf->f_bavail = fsblkcnt_t(inject::freeBlocks);
    }
    return result;
}
using tvc::test::readFile;
using tvc::test::writeFile;

namespace {

// Every path below root, relative, with "/" after folders; hidden entries included.
QStringList tree(const QString &root)
{
    // Serves as a snapshot: taken before and after an unpack, two equal lists show that no path
    // was added or removed. It does not look at file contents, which the tests compare separately.
    QStringList paths;
    // QDir::System brings in dangling links, which are otherwise passed over. Without
    // FollowSymlinks the iterator lists a link but does not go into the folder it points to.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // A link to a folder gets no "/", so it cannot pass for a real folder in a comparison.
        paths << QDir(root).relativeFilePath(info.filePath()) + (info.isDir() && !info.isSymLink() ? "/" : "");
    }
    // QDirIterator promises no order, so the list is sorted to make it comparable.
    paths.sort();
    return paths;
}

} // namespace

// Each test writes an archive to m_zip, unpacks it into m_dest and compares the resulting tree and
// log. The two trailing flags of unZip ask for the zip to be removed after success and for a
// strict unpack; without the second flag the lenient rules apply.
class UnzipTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_dest;
    QString m_zip;

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // Only the path is set and the folder is not made, so unZip has to create it. It lies two
        // levels down so that a name like "../evil.txt" would land in outer/, still under m_root,
        // where the tests can see it.
        m_dest = m_root->filePath("outer/dest");
        m_zip = m_root->filePath("package.zip");
    }

    void extractsStoredDeflatedFoldersAndUtf8Names()
    {
        // 10 x 20000 = 200,000 bytes, well beyond the 32 KB window of deflate, so the entry cannot
        // be handled as one small block.
        const QByteArray big = QByteArray("abcdefghij").repeated(20000);
        ZipTestWriter zip;
        zip.folder("pkg/")
            .folder("pkg/empty/")
            .file("pkg/stored.txt", "stored body", false)
            .file("pkg/deep/big.bin", big, true)
            .file("pkg/\xed\x95\x9c\xea\xb8\x80/caf\xc3\xa9.txt", "utf8", true)
            .file("pkg/zero.txt", "", true);
        QVERIFY(zip.write(m_zip));
        writeFile(m_dest + "/pkg/stored.txt", "old"); // a file of the same name is replaced

        QVERIFY(TVCResCommonFuns::unZip(m_dest, m_zip, "package.zip", false));
        QCOMPARE(readFile(m_dest + "/pkg/stored.txt"), QByteArray("stored body"));
        QCOMPARE(readFile(m_dest + "/pkg/deep/big.bin"), big);
        // The file is found under this path only if unZip read the stored name bytes as UTF-8 too.
        QCOMPARE(readFile(m_dest + QString::fromUtf8("/pkg/\xed\x95\x9c\xea\xb8\x80/caf\xc3\xa9.txt")), QByteArray("utf8"));
        QVERIFY(QFileInfo(m_dest + "/pkg/zero.txt").isFile());
        QVERIFY(QFileInfo(m_dest + "/pkg/empty").isDir());
        QVERIFY(QFile::exists(m_zip)); // removeZip false keeps it
        // No staging folder is left behind.
        for (const QString &path : tree(m_dest)) {
            QVERIFY2(!path.contains(".unzip-"), qPrintable(path));
        }

        // The second unpack meets its own earlier result, so existing files and folders, the empty
        // one included, must not make it fail. The zip goes because the flag is now true.
        QVERIFY(TVCResCommonFuns::unZip(m_dest, m_zip, "package.zip", true));
        QVERIFY(!QFile::exists(m_zip));
    }

    void namesStayInsideTheTarget_data()
    {
        // The first column is the raw name in the archive, the second the place below m_dest where
        // the file must end up.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("landsAt");

        QTest::newRow("leading ../") << QByteArray("../evil.txt") << "evil.txt";
        QTest::newRow("../ deep") << QByteArray("../../../../tmp/evil.txt") << "tmp/evil.txt";
        // The first ".." cancels "a", the second would leave the target and is dropped, which
        // leaves b/evil.txt.
        QTest::newRow(".. in the middle") << QByteArray("a/../../b/evil.txt") << "b/evil.txt";
        QTest::newRow("absolute") << QByteArray("/etc/evil.txt") << "etc/evil.txt";
        // A backslash separates folders just as "/" does, and the drive prefix is dropped.
        QTest::newRow("drive prefix") << QByteArray("C:\\Windows\\evil.txt") << "Windows/evil.txt";
        QTest::newRow("drive and slash") << QByteArray("d:/evil.txt") << "evil.txt";
        QTest::newRow("backslash ..") << QByteArray("..\\..\\evil.txt") << "evil.txt";
        QTest::newRow("double slash") << QByteArray("//server/share/evil.txt") << "server/share/evil.txt";
    }

    void namesStayInsideTheTarget()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, landsAt);

        QVERIFY(ZipTestWriter().file(stored, "payload").write(m_zip));
        LogCapture log;
        QVERIFY(TVCResCommonFuns::unZip(m_dest, m_zip, "package.zip", false));

        QCOMPARE(readFile(m_dest + "/" + landsAt), QByteArray("payload"));
        QStringList expected{landsAt};
        const QStringList parts = landsAt.split('/');
        // Adds the parent folders that the entry needs: for server/share/evil.txt these are
        // "server/" and "server/share/". The comparison is exact, so any other path in the target
        // fails the test.
        for (int i = 1; i < parts.size(); ++i) {
            expected << QStringList(parts.mid(0, i)).join('/') + "/";
        }
        expected.sort();
        QCOMPARE(tree(m_dest), expected);
        // Nothing appeared outside the target folder.
        QStringList outside = tree(m_root->path()).filter(QRegularExpression("^(?!outer/dest/.)"));
        QCOMPARE(outside, QStringList({"outer/", "outer/dest/", "package.zip"}));
        // A name that was changed to keep it inside is logged, although the unpack as a whole
        // succeeds.
        QVERIFY(log.contains("confined to", "Zip/UZip"));
    }

    void symbolicLinksAreRefused()
    {
        // Were the link "pkg/up" created, its target would lead from pkg through dest and outer up
        // to m_root, and escape.txt would be written there.
        QVERIFY(ZipTestWriter()
                    .symLink("pkg/link", "/etc")
                    .symLink("pkg/up", "../../..")
                    .file("pkg/up/escape.txt", "through the link")
                    .file("pkg/plain.txt", "plain")
                    .write(m_zip));
        LogCapture log;
        QVERIFY(TVCResCommonFuns::unZip(m_dest, m_zip, "package.zip", false));
        QVERIFY(!QFileInfo(m_dest + "/pkg/link").exists());
        // exists() follows a link and is false when the target is missing, so the link itself is
        // asked for separately.
        QVERIFY(!QFileInfo(m_dest + "/pkg/link").isSymLink());
        // The file under the refused link's name is an ordinary file inside the target.
        QCOMPARE(readFile(m_dest + "/pkg/up/escape.txt"), QByteArray("through the link"));
        QVERIFY(!QFileInfo(m_dest + "/pkg/up").isSymLink());
        QCOMPARE(readFile(m_dest + "/pkg/plain.txt"), QByteArray("plain"));
        QCOMPARE(log.count("is a symbolic link, refused", "Zip/UZip"), 2);
    }

    void strictUnpackFailsWhole_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("leaves the folder") << QByteArray("dotdot");
        QTest::newRow("absolute name") << QByteArray("absolute");
        QTest::newRow("symbolic link") << QByteArray("link");
        QTest::newRow("repeated name") << QByteArray("repeat");
        QTest::newRow("plain package") << QByteArray("plain");
    }

    // A strict unpack refuses the whole package for an entry that the lenient one would confine
    // or skip, and leaves the target as it was; a plain package unpacks as usual.
    void strictUnpackFailsWhole()
    {
        QFETCH(QByteArray, kind);
        ZipTestWriter zip;
        // The harmless entry comes first, so a strict unpack that placed files as it read them
        // would already have written it when the bad one turns up.
        zip.file("pkg/plain.txt", "plain");
        // "pkg/../../x.txt" ends one level above the target. "pkg//plain.txt" is the same path as
        // the first entry once the empty part is dropped.
        if (kind == "dotdot")
            zip.file("pkg/../../x.txt", "escape");
        else if (kind == "absolute")
            zip.file("/tmp/x.txt", "escape");
        else if (kind == "link")
            zip.symLink("pkg/up", "../..");
        else if (kind == "repeat")
            zip.file("pkg//plain.txt", "again");
        QVERIFY(zip.write(m_zip));
        QCOMPARE(TVCResCommonFuns::unZip(m_dest, m_zip, "package.zip", false, true), kind == "plain");
        QCOMPARE(QFileInfo::exists(m_dest + "/pkg/plain.txt"), kind == "plain");
        // These are the places where the lenient unpack would put the two escaping names, so this
        // tells a refusal from confinement.
        QVERIFY(!QFileInfo::exists(m_dest + "/x.txt"));
        QVERIFY(!QFileInfo::exists(m_dest + "/tmp/x.txt"));
        QVERIFY(QFileInfo::exists(m_zip));
    }

    void existingLinkInTheTargetIsNotWrittenThrough()
    {
        const QString outside = m_root->filePath("outside");
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QDir().mkpath(m_dest));
        // The link is already in the target and does not come from the archive, so refusing link
        // entries does not help here. The existing folders on the way to an entry must be checked
        // too.
        QVERIFY(QFile::link(outside, m_dest + "/linked"));
        QVERIFY(ZipTestWriter().file("ok.txt", "ok").file("linked/x.txt", "x").write(m_zip));

        // This fails even though strict is not asked for: a link found in the target stops the
        // whole package, whereas a link entry in the archive is just skipped.
        QVERIFY(!TVCResCommonFuns::unZip(m_dest, m_zip, "package.zip", true));
        QVERIFY(QDir(outside).isEmpty());
        // Refused before anything moved: the other entry is not in place either, the zip stays.
        QVERIFY(!QFile::exists(m_dest + "/ok.txt"));
        QVERIFY(QFile::exists(m_zip));
    }

    void clashWithWhatIsThereChangesNothing()
    {
        // The entry pkg/inner/a.txt needs "pkg" as a folder, but a file has that name. The file
        // must not be removed to make room.
        writeFile(m_dest + "/pkg", "a file where a folder goes");
        QVERIFY(ZipTestWriter().file("ok.txt", "ok").file("pkg/inner/a.txt", "a").write(m_zip));
        QVERIFY(!TVCResCommonFuns::unZip(m_dest, m_zip, "package.zip", true));
        // "pkg" without a "/" shows that it is still a file, and the exact list shows that neither
        // ok.txt nor a staging folder was left.
        QCOMPARE(tree(m_dest), QStringList{"pkg"});
        QVERIFY(QFile::exists(m_zip));
    }

    void repeatedNamesDoNotOverwriteEachOther()
    {
        // All three names come down to pkg/a.txt: the leading ".." is dropped and the empty part
        // in "pkg//a.txt" ignored. Repeats must therefore be looked for after the names are
        // cleaned, not in their stored form.
        QVERIFY(ZipTestWriter().file("pkg/a.txt", "first").file("../pkg/a.txt", "second").file("pkg//a.txt", "third")
                    .write(m_zip));
        LogCapture log;
        QVERIFY(TVCResCommonFuns::unZip(m_dest, m_zip, "package.zip", false));
        // The first entry wins and the two later ones are refused, without failing the package.
        QCOMPARE(readFile(m_dest + "/pkg/a.txt"), QByteArray("first"));
        QCOMPARE(log.count("repeats an earlier name, refused", "Zip/UZip"), 2);
    }

    // The file system ends a name at its first NUL byte, so such a name would write over another
    // entry, or be put back under a name that no longer exists.
    void namesWithANulByteAreRefused()
    {
        // The lengths are given because a QByteArray made from a plain literal stops at the first
        // NUL: 5 + 1 + 6 = 12 bytes here. Cut at the NUL, the first name would be x.txt and take
        // the place of the second entry.
        QVERIFY(ZipTestWriter().file(QByteArray("x.txt\0hidden", 12), "one").file("x.txt", "two")
                    .file(QByteArray("\0", 1), "three").write(m_zip));
        LogCapture log;
        QVERIFY(TVCResCommonFuns::unZip(m_dest, m_zip, "package.zip", false));
        QCOMPARE(tree(m_dest), QStringList{"x.txt"});
        QCOMPARE(readFile(m_dest + "/x.txt"), QByteArray("two"));
        QCOMPARE(log.count("has no usable name, refused", "Zip/UZip"), 2);
    }

    void damagedArchivesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("reason"); // logged as well, when set

        ZipTestWriter good;
        good.file("pkg/keep.txt", "new content").file("pkg/other.txt", "other");
        const QByteArray whole = good.bytes();

        ZipTestWriter crc;
        // In these archives a good entry precedes the damaged one, so a failure at the second
        // entry must also keep the first out of the target.
        crc.file("pkg/other.txt", "other").add({"pkg/keep.txt", "new content", ZipTestWriter::File, true, true});
        ZipTestWriter method;
        method.file("pkg/other.txt", "other").add({"pkg/keep.txt", "new content", ZipTestWriter::File, false, false, 12});
        ZipTestWriter encrypted;
        encrypted.file("pkg/other.txt", "other")
            .add({"pkg/keep.txt", "new content", ZipTestWriter::File, false, false, 0xFFFF, 0x0801});
        ZipTestWriter corrupt;
        corrupt.file("pkg/other.txt", "other").add({"pkg/keep.txt", "not deflate data", ZipTestWriter::File, false, false, 8});

        QTest::newRow("CRC mismatch") << crc.bytes() << QString();
        QTest::newRow("unsupported method") << method.bytes() << QString();
        QTest::newRow("encrypted entry") << encrypted.bytes() << QString();
        QTest::newRow("corrupt deflate data") << corrupt.bytes() << QString();
        // A zip is read from the directory at its end, so losing the second half takes away the
        // list of entries.
        QTest::newRow("cut in the middle") << whole.left(whole.size() / 2) << QString();
        // The record that closes a zip is at least 22 bytes long, so dropping the last 10 cuts
        // into it while the entries before it stay whole.
        QTest::newRow("central directory cut off") << whole.left(whole.size() - 10) << QString();
        QTest::newRow("not a zip") << QByteArray("PK but not really a zip file at all") << QString();
        QTest::newRow("empty file") << QByteArray() << QString();

        // What an archive declares is bounded before anything is written.
        ZipTestWriter many;
        // The "<=" makes kMaxEntries + 1 entries, one more than allowed. They are empty, so their
        // size cannot be what stops the unpack.
        for (int i = 0; i <= ZipReader::kMaxEntries; ++i) {
            many.file("pkg/" + QByteArray::number(i), "", false);
        }
        ZipTestWriter large;
        ZipTestWriter::Entry bomb{"pkg/bomb.bin", QByteArray(1024, 'b')};
        // Half the bound plus one, added twice, goes past it although neither entry does alone:
        // with a bound of 100 it would be 51 + 51 = 102. The check must add up the declared sizes;
        // the real bodies have 1024 bytes.
        bomb.declaredSize = qint64(ZipReader::kMaxTotalSize / 2 + 1);
        large.file("pkg/keep.txt", "new content").add(bomb).add(bomb).file("pkg/after.txt", "a");
        // The reason pins the refusal to this bound. Without it the row would also pass if the
        // archive were refused for something else.
        QTest::newRow("too many entries") << many.bytes() << "too many entries";
        QTest::newRow("declared size beyond the bound") << large.bytes() << "declared size beyond";
    }

    void damagedArchivesChangeNothing()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, reason);

        // The target already holds a file that several of the archives also contain, so a partial
        // unpack would show as changed content even where the list of paths stays the same.
        writeFile(m_dest + "/pkg/keep.txt", "old content");
        QFile file(m_zip);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(archive);
        file.close();
        const QStringList before = tree(m_dest);
        LogCapture log;

        // Removal is asked for, but it may happen only after a successful unpack.
        QVERIFY(!TVCResCommonFuns::unZip(m_dest, m_zip, "package.zip", true));
        QCOMPARE(readFile(m_dest + "/pkg/keep.txt"), QByteArray("old content"));
        QCOMPARE(tree(m_dest), before);
        QVERIFY(QFile::exists(m_zip)); // kept for a later try
        QVERIFY(log.contains("zip file name = package.zip uzip error", "Zip/UZip"));
        QVERIFY(reason.isEmpty() || log.contains(reason, "Zip/UZip"));
    }

    // Too little free space for what the archive declares: refused before anything is written.
    void notEnoughFreeSpaceChangesNothing()
    {
        const QByteArray body(256 * 1024, 'x');
        QVERIFY(ZipTestWriter().file("pkg/keep.txt", "new content").file("pkg/big.bin", body).write(m_zip));
        writeFile(m_dest + "/pkg/keep.txt", "old content");
        const QStringList before = tree(m_dest);
        struct statvfs info {};
        // No value is injected yet, so this reads the real block size, which is needed to turn
        // bytes into blocks.
        QVERIFY(::statvfs(QFile::encodeName(m_root->path()).constData(), &info) == 0);
        // Half the size of the big entry: 131,072 bytes, or 32 blocks when f_frsize is 4096. The
        // entry declares 262,144 bytes, so it cannot fit.
        inject::freeBlocks = qint64(body.size() / 2 / info.f_frsize);
        LogCapture log;
        const bool unzipped = TVCResCommonFuns::unZip(m_dest, m_zip, "package.zip", true);
        // Reset before the first check, because a failing QVERIFY returns from the test and would
        // leave the false figure in force for the tests after it.
        inject::freeBlocks = -1;
        QVERIFY(!unzipped);
        QCOMPARE(tree(m_dest), before);
        QCOMPARE(readFile(m_dest + "/pkg/keep.txt"), QByteArray("old content"));
        QVERIFY(QFile::exists(m_zip));
        QVERIFY(log.contains(" are free", "Zip/UZip"));

        // The same zip unpacks once the real figure is back, so the shortage alone was the cause.
        QVERIFY(TVCResCommonFuns::unZip(m_dest, m_zip, "package.zip", true));
        QCOMPARE(readFile(m_dest + "/pkg/big.bin"), body);
    }

    // The last entry cannot be put in place: every earlier one is taken back, replaced files
    // return, new folders go, and nothing of the attempt is left.
    void failedMovePutsEverythingBack()
    {
        writeFile(m_dest + "/a.txt", "old a");
        writeFile(m_dest + "/sub/b.txt", "old b");
        writeFile(m_dest + "/untouched.txt", "u");
        // The entries cover what has to be undone: a replaced file, new nested folders, a replaced
        // file in an existing folder and a new empty folder. sub/z.txt comes last so that the
        // others are in place when it fails.
        QVERIFY(ZipTestWriter()
                    .file("a.txt", "new a")
                    .file("fresh/deep/c.txt", "c")
                    .file("sub/b.txt", "new b")
                    .folder("made/")
                    .file("sub/z.txt", "z")
                    .write(m_zip));
        const QStringList before = tree(m_dest);
        inject::failRenameTo = "/sub/z.txt";
        inject::renameFailures = 0;
        LogCapture log;
        const bool unzipped = TVCResCommonFuns::unZip(m_dest, m_zip, "package.zip", true);
        // Cleared before any check for the same reason as the free block count: a check that fails
        // ends the test early.
        inject::failRenameTo.clear();
        QVERIFY(!unzipped);
        // Exactly one failure shows that the move really goes through rename and that the final
        // path was not tried again.
        QCOMPARE(inject::renameFailures, 1);
        // The snapshot includes hidden paths, so it would also reveal a staging folder or saved
        // originals left by the undo.
        QCOMPARE(tree(m_dest), before);
        QCOMPARE(readFile(m_dest + "/a.txt"), QByteArray("old a"));
        QCOMPARE(readFile(m_dest + "/sub/b.txt"), QByteArray("old b"));
        QVERIFY(QFile::exists(m_zip));
        QVERIFY(log.contains("entry sub/z.txt cannot be put in place", "Zip/UZip"));

        // A second try with the same zip succeeds, so the undone attempt left nothing that stands
        // in its way.
        QVERIFY(TVCResCommonFuns::unZip(m_dest, m_zip, "package.zip", true));
        QCOMPARE(readFile(m_dest + "/a.txt"), QByteArray("new a"));
        QCOMPARE(readFile(m_dest + "/sub/z.txt"), QByteArray("z"));
        QCOMPARE(readFile(m_dest + "/fresh/deep/c.txt"), QByteArray("c"));
        QVERIFY(QFileInfo(m_dest + "/made").isDir());
        for (const QString &path : tree(m_dest)) {
            QVERIFY2(!path.contains(".unzip-"), qPrintable(path));
        }
    }

    void missingZipTouchesNothing()
    {
        LogCapture log;
        QVERIFY(!TVCResCommonFuns::unZip(m_dest, m_zip, "package.zip", true));
        // The target is not even created, so the zip has to be looked for before any folder is
        // made.
        QVERIFY(!QFileInfo::exists(m_dest));
        QVERIFY(log.contains("zip file name = package.zip not exist", "Zip/UZip"));
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, UnzipTest)
#include "tst_unzip.moc"
