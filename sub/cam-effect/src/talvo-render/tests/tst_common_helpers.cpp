// The renderer's common helpers: text conversion, folders, clock and whole files.

#include "CommonHelpers.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <thread>

#include <unistd.h>

// Checks the free functions of the common helpers against values worked out independently: literal
// bytes for text, Qt's paths for folders, /proc/cpuinfo for the processor name. The tests share no
// objects, but the locale and environment variables belong to the whole process, so a test that
// changes them affects whatever runs after it unless it puts them back.
class TestCommonHelpers : public QObject {
    Q_OBJECT
private slots:
    void textConversion();
    void ansiFollowsTheLocale();
    void folders();
    void cpuName();
    void clock();
    void files();
    void replaceFirst_data();
    void replaceFirst();
};

void TestCommonHelpers::textConversion()
{
    QCOMPARE(Utf8ToWide("\xC3\xA9"), std::u16string(u"\u00E9"));
    QVERIFY(Utf8ToWide(nullptr).empty());
    QVERIFY(WideToUtf8(nullptr).empty());
    // The emoji lies outside the 16-bit range: it is two UTF-16 units on the left and must become
    // one four-byte UTF-8 sequence, not two three-byte ones.
    QCOMPARE(WideToUtf8(u"caf\u00E9 \U0001F600"), std::string("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    QVERIFY(AnsiToWide(nullptr).empty());
}

void TestCommonHelpers::ansiFollowsTheLocale()
{
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    // In the C locale the code set is ASCII: what it cannot hold becomes '?'.
    std::setlocale(LC_CTYPE, "C");
    QCOMPARE(WideToAnsi(u"a\u00E9b"), std::string("a?b"));
    QCOMPARE(AnsiToWide("plain"), std::u16string(u"plain"));
    // This locale is not installed everywhere; setlocale then returns null and the UTF-8 half is
    // skipped.
    if (std::setlocale(LC_CTYPE, "C.UTF-8")) {
        QCOMPARE(Utf8ToAnsi("\xC3\xA9"), std::string("\xC3\xA9"));
        QCOMPARE(AnsiToUtf8("\xC3\xA9"), std::string("\xC3\xA9"));
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

void TestCommonHelpers::folders()
{
    const std::string dir = GetModuleDirectory();
    QCOMPARE(QString::fromStdString(dir), QCoreApplication::applicationDirPath() + "/");
    // The module directory ends in a slash, so the parts can be joined directly.
    QCOMPARE(GetDataDirectory(), dir + "data/talvo-studio");
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg-here");
    QCOMPARE(GetAppDataDirectory(), std::string("/tmp/cfg-here/TalvoCast"));
    // Without the variable the helper falls back to .config in the home folder.
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(GetAppDataDirectory(), qEnvironmentVariable("HOME").toStdString() + "/.config/TalvoCast");
}

void TestCommonHelpers::cpuName()
{
    QFile info("/proc/cpuinfo");
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(info.readAll());
    const QRegularExpression model("^model name\\s*:\\s*(.*)$", QRegularExpression::MultilineOption);
    const auto match = model.match(text);
    // Some processors' cpuinfo has no "model name" line; the helper must then return an empty
    // string.
    QCOMPARE(QString::fromStdString(GetCpuName()), match.hasMatch() ? match.captured(1).trimmed() : QString());
}

void TestCommonHelpers::clock()
{
    const std::uint64_t a = GetTimeMicroseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::uint64_t b = GetTimeMicroseconds();
    // The sleep lasts at least 20 ms but may last longer on a busy machine, so only the lower
    // bound is checked.
    QVERIFY(b - a >= 20000);
}

void TestCommonHelpers::files()
{
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/f.bin").toStdString();
    QVERIFY(ReadFileText(path).empty());
    const char bytes[] = {0x00, 0x41};
    WriteFileText(bytes, 2, path);
    // The first byte is zero, so the length has to be given; a plain C string would compare as
    // empty.
    QCOMPARE(ReadFileText(path), std::string(bytes, 2));
    // The file is replaced whole, never rewritten in place: a second name of the old file (what a
    // reader that opened it sees) keeps the old bytes.
    const std::string before = (dir.path() + "/before.bin").toStdString();
    // A hard link names the same file, so writing in place would change the bytes under both
    // names.
    QCOMPARE(link(path.c_str(), before.c_str()), 0);
    WriteFileText("x", 1, path);
    QCOMPARE(ReadFileText(path), std::string("x"));
    QCOMPARE(ReadFileText(before), std::string(bytes, 2));
    // A folder that does not exist: nothing written, nothing thrown.
    WriteFileText("x", 1, (dir.path() + "/none/f").toStdString());
    QVERIFY(!QFile::exists(dir.path() + "/none/f"));
    QCOMPARE(GetFileSize(nullptr), std::int64_t(0));
}

void TestCommonHelpers::replaceFirst_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    QTest::newRow("first of two") << "a.cso b.cso" << ".cso" << ".frag" << "a.frag b.cso";
    QTest::newRow("absent") << "abc" << "x" << "y" << "abc";
    // An empty search text matches at position 0, so the replacement goes in front.
    QTest::newRow("empty find") << "abc" << "" << ">" << ">abc";
}

void TestCommonHelpers::replaceFirst()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    QCOMPARE(QString::fromStdString(ReplaceFirst(text.toStdString(), find.toStdString(), replacement.toStdString())),
             result);
}

TVC_TEST_GUILESS_MAIN(TestCommonHelpers)
#include "tst_common_helpers.moc"
