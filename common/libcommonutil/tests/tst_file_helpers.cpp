/*
 * Runs the file helpers against real files: reading and writing, saves that must keep the old
 * content when they fail, copying, renaming, removing, opening with an error text, and the JSON
 * and CBOR forms. Qt Test calls init() before each test function and each data row, so every run
 * starts in a new temporary folder, and path() places names inside it. Files are prepared and
 * checked with writeRaw() and readRaw(), which use QFile directly, so that an error in a helper is
 * not hidden by the same helper reading its own output.
 */
#include "FileSizeLimit.h"
#include "TestEnvironment.h"

#include "file-helpers.h"
#include "TestSkip.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using tvc::test::FileSizeLimit;

namespace {

// Creates or truncates the file but makes no folder, so the parent has to exist. The data may
// still be buffered when the sizes are compared; the QFile destructor writes it out and closes the
// file on return.
bool writeRaw(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Gives a marker text for a file that cannot be opened, so that a missing file does not compare
// equal to an empty one.
QByteArray readRaw(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestFileHelpers : public QObject {
    Q_OBJECT

private slots:
    void init();

    void readAndWriteData();
    void saveFileMakesNoFolder();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void writeBeyondTheFileSizeLimitKeepsTheOldFile();
    void writeProtectedFileIsNotReplaced();
    void safeSaveWriterGivesUp();
    void safeCommitPlacesOnlyWhatReachedTheDisk();
    void safeCopy();

    void removeFile();
    void renameReplacesTheTarget();
    void renameFailureKeepsTheTarget();
    void renameOntoItself();
    void renameAcrossFileSystems();

    void openFile_data();
    void openFile();

    void removeUtf8Bom_data();
    void removeUtf8Bom();
    void readJson();
    void writeJsonIsIndented();

    void cborFileBytes();
    void cborRoundTrip();
    void cborKinds();
    void cborDeclaringMoreThanItHoldsIsRefused_data();
    void cborDeclaringMoreThanItHoldsIsRefused();
    void jsonCborWithATagIsRefused();

private:
    // Only builds the path; nothing is created or checked, so it also serves for names that must
    // not exist.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFileHelpers::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder with all
    // content. Tests therefore need no clean-up and cannot see each other's files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestFileHelpers::readAndWriteData()
{
    const QString file = path("a/b/data.bin");
    // The length is given because the data starts with a zero byte: taken as a C string it would
    // be empty.
    const QByteArray bytes("\x00\x01zz\xff", 5);
    QVERIFY(tvc_write_data(file, bytes)); // makes the folders
    QCOMPARE(readRaw(file), bytes);
    QCOMPARE(tvc_read_data(file), bytes);

    // The old text shows what happens to the output: it is replaced on success and must stay as it
    // was when the read fails.
    QByteArray out("keep");
    QVERIFY(tvc_read_data(out, file));
    QCOMPARE(out, bytes);

    out = "keep";
    QVERIFY(!tvc_read_data(out, path("missing")));
    QCOMPARE(out, QByteArray("keep"));
    // This form has no success flag, so a missing file looks the same as an empty one.
    QVERIFY(tvc_read_data(path("missing")).isEmpty());
    QVERIFY(!tvc_read_data(out, m_dir->path())); // a folder is not a file
    QCOMPARE(out, QByteArray("keep"));

    QVERIFY(tvc_write_data(file, "short")); // replaces, no leftover of the longer content
    QCOMPARE(readRaw(file), QByteArray("short"));
}

void TestFileHelpers::saveFileMakesNoFolder()
{
    // Unlike tvc_write_data(), which makes a/b in readAndWriteData(), this one must fail when the
    // parent folder is missing and must not create any part of it.
    QVERIFY(!tvc_save_file(path("no/folder/file"), "x"));
    QVERIFY(!QFileInfo::exists(path("no")));
    QVERIFY(tvc_save_file(path("file"), "x"));
    QCOMPARE(readRaw(path("file")), QByteArray("x"));
}

void TestFileHelpers::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("saveFile");
    QTest::newRow("tvc_write_data") << false;
    QTest::newRow("tvc_save_file") << true;
}

void TestFileHelpers::failedWriteKeepsTheOldFile()
{
    QFETCH(bool, saveFile);
    // Runs the same checks on both writers; the row chooses which one is called.
    auto write = [&](const QString &target, const QByteArray &data) {
        return saveFile ? tvc_save_file(target, data) : tvc_write_data(target, data);
    };

    // The parent is a file.
    QVERIFY(writeRaw(path("plain"), "old"));
    QVERIFY(!write(path("plain/child"), "new"));
    QCOMPARE(readRaw(path("plain")), QByteArray("old"));

    // The target is a folder with content.
    QVERIFY(QDir().mkpath(path("folder")));
    QVERIFY(writeRaw(path("folder/inside"), "kept"));
    QVERIFY(!write(path("folder"), "new"));
    QCOMPARE(readRaw(path("folder/inside")), QByteArray("kept"));

    // Hidden files are listed too, because a temporary file left behind could have a name starting
    // with a dot. Folders are filtered out, so "folder" does not appear.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plain"}); // no leftovers
}

void TestFileHelpers::writeBeyondTheFileSizeLimitKeepsTheOldFile()
{
    const QByteArray old(100, 'o');
    QVERIFY(writeRaw(path("cache.json"), old));
    // Both start as true, the value that fails the checks below, so the test passes only if each
    // call really reports a failure.
    bool jsonWritten = true;
    bool dataWritten = true;
    {
        // Each payload holds at least 64 * 1024 = 65536 bytes against a limit of 4096. The results
        // are stored and compared after the block, once the limit object is gone, so the checks do
        // not run under it.
        FileSizeLimit limit(4096);
        QVERIFY2(limit.active(), "the file-size limit could not be lowered");
        dataWritten = tvc_write_data(path("cache.json"), QByteArray(64 * 1024, 'n'));
        QJsonObject big{{"text", QString(64 * 1024, 'x')}};
        jsonWritten = tvc_write_json_cbor(path("cache.json"), big);
    }
    QVERIFY(!dataWritten);
    QVERIFY(!jsonWritten);
    QCOMPARE(readRaw(path("cache.json")), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"cache.json"});
}

void TestFileHelpers::writeProtectedFileIsNotReplaced()
{
    // Root writes any file: ctest runs this program as a throw-away user (TVC_TEST_UNPRIVILEGED).
    QVERIFY2(::geteuid() != 0, "runs as root, who writes any file: set TVC_TEST_UNPRIVILEGED=1");
    QVERIFY(writeRaw(path("protected"), "old"));
    // Only the file is read-only; its folder stays writable. Renaming a new file over it needs
    // just the folder's permission and would succeed, so a writer that replaces files has to
    // respect the target's own permission.
    QVERIFY(QFile::setPermissions(path("protected"), QFile::ReadOwner));
    QVERIFY(!tvc_write_data(path("protected"), "new"));
    QCOMPARE(readRaw(path("protected")), QByteArray("old"));
}

void TestFileHelpers::safeSaveWriterGivesUp()
{
    QVERIFY(writeRaw(path("list.json"), "old"));
    QString error;
    // The callback writes some data, sets a reason and returns false. The save must then drop what
    // was written, keep the old file, leave no temporary file and hand the reason on unchanged.
    QVERIFY(!tvc_safe_save(
        path("list.json"),
        [](QIODevice &out, QString &reason) {
            out.write("half of it");
            reason = "source went away";
            return false;
        },
        &error));
    QCOMPARE(error, QString("source went away"));
    QCOMPARE(readRaw(path("list.json")), QByteArray("old"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.json"});

    QVERIFY(!tvc_safe_save(path("no/folder"), QByteArray("x"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(tvc_safe_save(path("list.json"), QByteArray("new"), &error));
    QCOMPARE(readRaw(path("list.json")), QByteArray("new"));
}

// A temporary file named by its format: data still in the write buffer when the disk fills up
// must not take the target's place.
void TestFileHelpers::safeCommitPlacesOnlyWhatReachedTheDisk()
{
    QVERIFY(writeRaw(path("video.bin"), "old"));
    QFile temp(path("video.bin.temp"));
    QVERIFY(temp.open(QIODevice::WriteOnly));
    bool committed = true;
    QString error;
    {
        FileSizeLimit limit(4096);
        QVERIFY2(limit.active(), "the file-size limit could not be lowered");
        QCOMPARE(temp.write(QByteArray(10000, 'n')), qint64(10000)); // buffered, so it succeeds
        // The commit has to flush the buffer before it renames. With 10000 bytes against a limit
        // of 4096 that flush fails, so the target must keep its old content, and the temporary
        // file must be closed even so.
        committed = tvc_safe_commit(temp, path("video.bin"), &error);
    }
    QVERIFY(!committed);
    QVERIFY(!error.isEmpty());
    QVERIFY(!temp.isOpen());
    QCOMPARE(readRaw(path("video.bin")), QByteArray("old"));

    // Starts over on the same temporary name; Truncate drops whatever the failed attempt left in
    // it. This time the commit succeeds, and the temporary file is gone because it has become the
    // target.
    QFile again(path("video.bin.temp"));
    QVERIFY(again.open(QIODevice::WriteOnly | QIODevice::Truncate));
    again.write("new");
    QVERIFY(tvc_safe_commit(again, path("video.bin"), &error));
    QCOMPARE(readRaw(path("video.bin")), QByteArray("new"));
    QVERIFY(!QFileInfo::exists(path("video.bin.temp")));
}

void TestFileHelpers::safeCopy()
{
    QVERIFY(writeRaw(path("source"), QByteArray(200000, 's')));
    // The source can be read by its owner only, and the copy has to take over these permissions
    // rather than get the default ones or keep those of the file it replaces.
    QVERIFY(QFile::setPermissions(path("source"), QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(writeRaw(path("copy"), "old"));
    QVERIFY(tvc_safe_copy(path("source"), path("copy")));
    QCOMPARE(readRaw(path("copy")), QByteArray(200000, 's'));
    // ReadOther is part of the mask so that a copy made with wider permissions, such as 0644,
    // fails: the masked value would then hold one flag too many.
    QCOMPARE(QFileInfo(path("copy")).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther),
             QFile::ReadOwner | QFile::WriteOwner);

    QString error;
    QVERIFY(!tvc_safe_copy(path("missing"), path("copy"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readRaw(path("copy")), QByteArray(200000, 's'));
}

void TestFileHelpers::removeFile()
{
    QString error = "untouched";
    // Removing something that does not exist counts as success and leaves the error text alone, so
    // callers need no check beforehand.
    QVERIFY(tvc_remove_file(path("nothing-here"), &error));
    QCOMPARE(error, QString("untouched"));

    QVERIFY(writeRaw(path("f"), "x"));
    QVERIFY(tvc_remove_file(path("f")));
    QVERIFY(!QFileInfo::exists(path("f")));

    QVERIFY(QDir().mkpath(path("folder")));
    // A folder is refused even when it is empty, and this time the error text must have been
    // replaced.
    QVERIFY(!tvc_remove_file(path("folder"), &error));
    QVERIFY(!error.isEmpty() && error != "untouched");
    QVERIFY(QFileInfo(path("folder")).isDir());
}

void TestFileHelpers::renameReplacesTheTarget()
{
    QVERIFY(writeRaw(path("download.temp"), "new"));
    QVERIFY(writeRaw(path("download"), "old"));
    QString error;
    // QFile::rename() refuses to overwrite an existing file, so the helper must go further: the
    // new content takes the name and the source name disappears.
    QVERIFY(tvc_rename_file(path("download.temp"), path("download"), &error));
    QCOMPARE(readRaw(path("download")), QByteArray("new"));
    QVERIFY(!QFileInfo::exists(path("download.temp")));

    QVERIFY(writeRaw(path("x"), "x"));
    QVERIFY(tvc_rename_file(path("x"), path("y"))); // no target yet, null error pointer
    QCOMPARE(readRaw(path("y")), QByteArray("x"));
}

void TestFileHelpers::renameFailureKeepsTheTarget()
{
    QVERIFY(writeRaw(path("target"), "old"));
    QString error;
    QVERIFY(!tvc_rename_file(path("missing"), path("target"), &error));
    // The error must be the system's own text for ENOENT. It is built with the same Qt function
    // here, so the check does not depend on the language of the messages.
    QCOMPARE(error, qt_error_string(ENOENT));
    QCOMPARE(readRaw(path("target")), QByteArray("old"));

    // A folder in the way is not replaced by a file.
    QVERIFY(writeRaw(path("source"), "s"));
    QVERIFY(QDir().mkpath(path("dir/inner")));
    error.clear();
    // Both sides have to survive: the folder with its content, and the source file under its old
    // name.
    QVERIFY(!tvc_rename_file(path("source"), path("dir"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(path("dir/inner")).isDir());
    QCOMPARE(readRaw(path("source")), QByteArray("s"));
}

void TestFileHelpers::renameOntoItself()
{
    QVERIFY(writeRaw(path("same"), "data"));
    // Source and target are one file. A helper that removed the target first would destroy the
    // only copy, so this has to succeed with the data intact.
    QVERIFY(tvc_rename_file(path("same"), path("same")));
    QCOMPARE(readRaw(path("same")), QByteArray("data"));
}

void TestFileHelpers::renameAcrossFileSystems()
{
    const QString other = "/dev/shm";
    struct stat here{}, there{};
    // A plain rename cannot cross devices, so this case makes the helper move the data another
    // way. The device numbers are compared only after both stat calls succeeded; if they are
    // equal, or /dev/shm is not writable, the test has nothing to show and is skipped.
    if (::stat(QFile::encodeName(m_dir->path()), &here) != 0 || ::stat(QFile::encodeName(other), &there) != 0
        || here.st_dev == there.st_dev || ::access(QFile::encodeName(other), W_OK) != 0) {
        TVC_SKIP_NEEDS_FILE_SYSTEM("a writable /dev/shm on another device than the test's folder");
    }
    // The X characters are replaced by a unique suffix, and the folder is deleted when the object
    // goes out of scope.
    QTemporaryDir shm(other + "/tvc-test-XXXXXX");
    QVERIFY(shm.isValid());
    const QString from = shm.filePath("moved");
    QVERIFY(writeRaw(from, "across"));
    QVERIFY(QFile::setPermissions(from, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(writeRaw(path("target"), "old"));

    // Must behave like a rename within one file system: the old target is replaced, the source is
    // gone, and the owner-only permissions arrive with the content.
    QVERIFY(tvc_rename_file(from, path("target")));
    QCOMPARE(readRaw(path("target")), QByteArray("across"));
    QVERIFY(!QFileInfo::exists(from));
    QCOMPARE(QFileInfo(path("target")).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther),
             QFile::ReadOwner | QFile::WriteOwner);
}

void TestFileHelpers::openFile_data()
{
    QTest::addColumn<QString>("name"); // relative to the test folder; "<empty>" for an empty path
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("errorPattern");

    QTest::newRow("write in a new folder") << "new/folder/f" << int(QIODevice::WriteOnly) << true << "";
    QTest::newRow("empty path") << "<empty>" << int(QIODevice::WriteOnly) << false << "^file path is empty$";
    // Here "plain" is the ordinary file that openFile() creates first, so no folder can be made
    // below it.
    QTest::newRow("folder cannot be made") << "plain/sub/f" << int(QIODevice::WriteOnly) << false
                                           << "^failed to create folder, dir: .*/plain/sub$";
    QTest::newRow("read a missing file") << "read/missing" << int(QIODevice::ReadOnly) << false
                                         << "^fail to open the file, file path: .*/read/missing, reason: .+$";
}

void TestFileHelpers::openFile()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(bool, opened);
    QFETCH(QString, errorPattern);

    QVERIFY(writeRaw(path("plain"), "a file, not a folder"));
    // Needed by the row whose folder cannot be made, and also the file that the optional holds
    // before the call.
    const QString target = name == "<empty>" ? QString() : path(name);

    std::optional<QFile> file;
    // The optional starts with another open file, so the test shows that success replaces it with
    // the target and failure empties it.
    file.emplace(path("plain"));
    QVERIFY(file->open(QIODevice::ReadOnly));
    QString error;
    QCOMPARE(tvc_open_file(file, target, QIODevice::OpenMode(mode), error), opened);
    QCOMPARE(file.has_value(), opened);
    if (opened) {
        QVERIFY(error.isEmpty());
        QCOMPARE(file->fileName(), target);
        QVERIFY(file->isOpen());
        QCOMPARE(file->write("x"), qint64(1));
        // The single byte may still be in the write buffer; destroying the QFile flushes it, so
        // the file can be read back on the next line.
        file.reset(); // closes
        QCOMPARE(readRaw(target), QByteArray("x"));
    } else {
        QVERIFY2(QRegularExpression(errorPattern).match(error).hasMatch(), qPrintable(error));
    }
    if (name == "read/missing") {
        QVERIFY(QFileInfo(path("read")).isDir()); // the folder is made for reading too
    }
    // The form without an error text must give the same answer. The optional is empty by now,
    // either from the reset above or from the failed call.
    QCOMPARE(tvc_open_file(file, target, QIODevice::OpenMode(mode)), opened);
}

void TestFileHelpers::removeUtf8Bom_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");

    // Only the complete three-byte mark at the start is removed: EF BB BF followed by {} shrinks
    // from five bytes to two, while a cut-off mark of two bytes stays as data.
    QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << QByteArray();
    QTest::newRow("two bytes of it") << QByteArray("\xEF\xBB") << QByteArray("\xEF\xBB");
    QTest::newRow("mark and text") << QByteArray("\xEF\xBB\xBF{}") << QByteArray("{}");
    QTest::newRow("no mark") << QByteArray("{}") << QByteArray("{}");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestFileHelpers::removeUtf8Bom()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);
    QCOMPARE(tvc_remove_utf8_bom(data), expected);
}

void TestFileHelpers::readJson()
{
    QVERIFY(writeRaw(path("bom.json"), "\xEF\xBB\xBF{\"k\": \"v\"}"));
    QVERIFY(writeRaw(path("array.json"), "[1, 2]"));
    QVERIFY(writeRaw(path("broken.json"), "{\"k\": "));

    QJsonObject object;
    QVERIFY(tvc_read_json(object, path("bom.json")));
    QCOMPARE(object.value("k").toString(), QString("v"));

    const QJsonObject before{{"before", 1}};
    // Three kinds of failure follow: valid JSON of the wrong kind, broken JSON and a missing file.
    // None of them may change the object that was passed in.
    object = before;
    QVERIFY(!tvc_read_json(object, path("array.json")));
    QVERIFY(!tvc_read_json(object, path("broken.json")));
    QVERIFY(!tvc_read_json(object, path("missing.json")));
    QCOMPARE(object, before);

    QJsonArray array;
    QVERIFY(tvc_read_json(array, path("array.json")));
    QCOMPARE(array, QJsonArray({1, 2}));
    // The kind is checked the other way round too: a file holding an object does not fill an
    // array.
    QVERIFY(!tvc_read_json(array, path("bom.json")));

    QJsonDocument document(before);
    QVERIFY(!tvc_read_json(document, path("broken.json")));
    QVERIFY(document.isNull()); // the document form assigns what the parser gave
}

void TestFileHelpers::writeJsonIsIndented()
{
    const QJsonObject object{{"name", "TalvoCast"}, {"list", QJsonArray{1, "two"}}};
    QVERIFY(tvc_write_json(path("o/object.json"), object));
    QCOMPARE(readRaw(path("o/object.json")), QJsonDocument(object).toJson(QJsonDocument::Indented));
    QVERIFY(tvc_write_json(path("array.json"), QJsonArray{true}));
    // Spells out the layout literally: four spaces of indentation and a newline at the end.
    QCOMPARE(readRaw(path("array.json")), QByteArray("[\n    true\n]\n"));
    QVERIFY(tvc_write_json(path("doc.json"), QJsonDocument(object)));
    QJsonObject back;
    QVERIFY(tvc_read_json(back, path("doc.json")));
    QCOMPARE(back, object);
}

void TestFileHelpers::cborFileBytes()
{
    const QJsonObject object{
        {"i", 500},
        {"neg", -7},
        {"d", 2.5},
        {"s", QStringLiteral("hé")},
        {"b", true},
        {"n", QJsonValue::Null},
        {"a", QJsonArray{1, QJsonArray{2}}},
    };
    QVERIFY(tvc_write_json_cbor(path("user/cache"), object));

    // One definite-length map, keys in the object's (sorted) order; no tag, no header.
    const QByteArray expected = QByteArray::fromHex(
        "a7"
        "6161" "82" "01" "81" "02"             // "a": [1, [2]]
        "6162" "f5"                            // "b": true
        "6164" "fb4004000000000000"            // "d": 2.5 as a 64-bit float
        "6169" "1901f4"                        // "i": 500
        "616e" "f6"                            // "n": null
        "636e6567" "26"                        // "neg": -7
        "6173" "6368c3a9");                    // "s": "hé"
    // Compared as hexadecimal text, so that a mismatch prints readable digits. In the "i" entry,
    // for example, 19 announces a two-byte integer and 01f4 is 1 * 256 + 244 = 500.
    QCOMPARE(readRaw(path("user/cache")).toHex(), expected.toHex());
}

void TestFileHelpers::cborRoundTrip()
{
    const QJsonObject object{{"whole", 3}, {"half", 2.5}, {"text", "x"}, {"list", QJsonArray{false, QJsonValue::Null}}};
    QVERIFY(tvc_write_json_cbor(path("cache"), object));
    QJsonObject back;
    QVERIFY(tvc_read_json_cbor(back, path("cache")));
    QCOMPARE(back, object);
    QCOMPARE(back.value("whole").toDouble(), 3.0);
    QCOMPARE(back.value("whole").toInt(), 3);
    QCOMPARE(back.value("half").toDouble(), 2.5);

    QCborValue value;
    QVERIFY(tvc_read_cbor(value, path("cache")));
    QVERIFY(value.isMap());
    // The file keeps whole numbers as CBOR integers and only fractions as doubles, although JSON
    // itself has a single number type.
    QVERIFY(value.toMap().value("whole").isInteger());
    QVERIFY(value.toMap().value("half").isDouble());
}

void TestFileHelpers::cborDeclaringMoreThanItHoldsIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The oversized declaration sits in different places: at the top, under a tag, in a chunk of
    // an open string, as an item count and inside a map. A check of the outermost length alone
    // would miss some of them.
    QTest::newRow("byte string of 1.5 GB in 8 bytes") << QByteArray::fromHex("5a5a5a5a5a9f02ff");
    QTest::newRow("text string of 2 GB") << QByteArray::fromHex("7a7fffff0041");
    QTest::newRow("tagged byte string") << QByteArray::fromHex("c15a7fffff0000");
    QTest::newRow("chunk of an open string") << QByteArray::fromHex("5f5a7fffff0000ff");
    QTest::newRow("array of 2^32 items") << QByteArray::fromHex("9b000000010000000001");
    QTest::newRow("huge string in a map") << QByteArray::fromHex("a161615a7fffff0000");
}

// A damaged file of a few bytes may declare gigabytes: it is refused without them being allocated
// (here they could not be).
void TestFileHelpers::cborDeclaringMoreThanItHoldsIsRefused()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeRaw(path("damaged"), bytes));
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_AS, &saved), 0);
    QFile status("/proc/self/status");
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QByteArray text = status.readAll();
    const int at = text.indexOf("VmSize:");
    QVERIFY(at >= 0);
    // VmSize is the address space in use, given in kB, and its number starts 7 characters after
    // the start of the label. A line with 204800 kB gives 204800 * 1024 = 209715200 bytes.
    const rlim_t used = rlim_t(text.mid(at + 7, text.indexOf('\n', at) - at - 7).replace("kB", "").trimmed().toLongLong()) * 1024;
    rlimit limit = saved;
    // Leaves 256 MB of headroom above the current use, enough for normal work but not for the
    // declared gigabytes. Only the soft limit is lowered, so the process may raise it again.
    limit.rlim_cur = used + (rlim_t(256) << 20);
    QCOMPARE(::setrlimit(RLIMIT_AS, &limit), 0);
    QCborValue value(7);
    QJsonDocument document;
    // Both results are stored and checked after the limit is restored: QVERIFY returns from the
    // function on failure, which would leave the lowered limit in place for later tests.
    const bool read = tvc_read_cbor(value, path("damaged"));
    const bool readJson = tvc_read_json_cbor(document, path("damaged"));
    ::setrlimit(RLIMIT_AS, &saved);
    QVERIFY(!read);
    QVERIFY(!readJson);
}

// Files of the JSON form hold no tag (the writer never puts one); Qt 5.15 crashed converting a
// URL tag on an empty text to JSON. The plain CBOR reader still takes tags.
void TestFileHelpers::jsonCborWithATagIsRefused()
{
    QVERIFY(writeRaw(path("url"), QByteArray::fromHex("d82060")));
    // The same tagged value inside an array, so looking for a tag at the top level only is not
    // enough.
    QVERIFY(writeRaw(path("in-array"), QByteArray::fromHex("81d82060")));
    QJsonDocument document;
    QJsonArray array;
    QVERIFY(!tvc_read_json_cbor(document, path("url")));
    QVERIFY(!tvc_read_json_cbor(array, path("in-array")));
    QCborValue value;
    QVERIFY(tvc_read_cbor(value, path("in-array")));
    QVERIFY(value.isArray());
}

void TestFileHelpers::cborKinds()
{
    QVERIFY(tvc_write_json_cbor(path("array"), QJsonArray{1, "a"}));
    QVERIFY(tvc_write_json_cbor(path("object"), QJsonDocument(QJsonObject{{"k", 1}})));
    QVERIFY(tvc_write_cbor(path("scalar"), QCborValue(42)));
    QVERIFY(writeRaw(path("garbage"), "\xff\xff"));

    const QJsonObject objectBefore{{"before", 1}};
    QJsonObject object = objectBefore;
    // A file of the wrong kind and one that is not valid CBOR must both leave the output as it
    // was.
    QVERIFY(!tvc_read_json_cbor(object, path("array")));
    QVERIFY(!tvc_read_json_cbor(object, path("garbage")));
    QCOMPARE(object, objectBefore);

    const QJsonArray arrayBefore{"before"};
    QJsonArray array = arrayBefore;
    QVERIFY(!tvc_read_json_cbor(array, path("object")));
    QCOMPARE(array, arrayBefore);
    QVERIFY(tvc_read_json_cbor(array, path("array")));
    QCOMPARE(array, QJsonArray({1, "a"}));

    QJsonDocument document;
    QVERIFY(tvc_read_json_cbor(document, path("object")));
    QCOMPARE(document.object(), QJsonObject({{"k", 1}}));
    QVERIFY(tvc_read_json_cbor(document, path("array")));
    QVERIFY(document.isArray());
    // A QJsonDocument can hold only an object or an array, so a lone number is refused here,
    // although tvc_read_cbor() below reads the same file.
    QVERIFY(!tvc_read_json_cbor(document, path("scalar")));

    // A null document has nothing to store: the call must fail and not leave an empty file behind.
    QVERIFY(!tvc_write_json_cbor(path("none"), QJsonDocument()));
    QVERIFY(!QFileInfo::exists(path("none")));

    QCborValue value;
    QVERIFY(tvc_read_cbor(value, path("scalar")));
    QCOMPARE(value.toInteger(), qint64(42));
    QVERIFY(!tvc_read_cbor(value, path("garbage")));
    QVERIFY(!tvc_read_cbor(value, path("missing")));
}

TVC_TEST_GUILESS_MAIN(TestFileHelpers)
#include "tst_file_helpers.moc"
