// Reading gateway keys from key properties files, and the error log those reads write.

#include "TestEnvironment.h"

#include <IMACManager.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace {

struct SignerRelease {
    void operator()(IMACManager *signer) const { signer->release(); }
};
using Signer = std::unique_ptr<IMACManager, SignerRelease>;

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

struct Loaded {
    std::int32_t result = -2;
    QByteArray key;
};

// Query then copy; a null path reads the default key file.
Loaded load(IMACManager *signer, const char *path)
{
    Loaded loaded;
    std::uint64_t size = 0;
    loaded.result = path ? signer->loadKeyFile(path, nullptr, &size)
                         : signer->loadDefaultKeyFile(nullptr, &size);
    if (loaded.result != 0)
        return loaded;
    QByteArray buffer(int(size), '\x7f');
    loaded.result = path ? signer->loadKeyFile(path, buffer.data(), &size)
                         : signer->loadDefaultKeyFile(buffer.data(), &size);
    if (loaded.result == 0 && buffer.endsWith('\0')) {
        buffer.chop(1);
        loaded.key = buffer;
    } else {
        loaded.result = -3;
    }
    return loaded;
}

QString errorLogName(const QDate &date)
{
    return QStringLiteral("error_") + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

// Lines of today's error log (or yesterday's, should the test run across midnight).
QList<QByteArray> errorLogLines(QString *name = nullptr)
{
    for (const QDate &date : {QDate::currentDate(), QDate::currentDate().addDays(-1)}) {
        QFile file(errorLogName(date));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (name)
            *name = file.fileName();
        QList<QByteArray> lines = file.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    return {};
}

QByteArray messageOf(const QByteArray &line)
{
    const int at = line.indexOf("] ");
    return at < 0 ? QByteArray() : line.mid(at + 2);
}

} // namespace

class TestKeyFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsKey_data();
    void readsKey();
    void missingOrUnreadableFile_data();
    void missingOrUnreadableFile();
    void defaultKeyFileInCurrentDirectory();
    void readsFileOnEveryCall();
    void copyNeverWritesPastGivenSize();
    void errorLogLineFormat();
    void unwritableErrorLogIsDropped();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
    Signer m_signer;
};

void TestKeyFile::init()
{
    m_previousDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_signer.reset(getMacManager("signer-key"));
    QVERIFY(m_signer);
}

void TestKeyFile::cleanup()
{
    m_signer.reset();
    QDir::setCurrent(m_previousDir);
    m_dir.reset();
}

void TestKeyFile::readsKey_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("logMessage");

    const QByteArray invalid("Invalid Key File");
    QTest::newRow("plain") << QByteArray("gateway.key=abc123\n") << 0 << QByteArray("abc123") << QByteArray();
    QTest::newRow("blanks and a second word")
        << QByteArray("  gateway.key =  \t abc123   second word \nother=line\n") << 0
        << QByteArray("abc123") << QByteArray();
    QTest::newRow("several =") << QByteArray("a=b=c= k3y tail\n") << 0 << QByteArray("k3y") << QByteArray();
    QTest::newRow("ends in =") << QByteArray("gateway.key=\n") << 0 << QByteArray() << QByteArray();
    QTest::newRow("only blanks after =") << QByteArray("gateway.key=  \t \n") << 0 << QByteArray()
                                         << QByteArray();
    QTest::newRow("CRLF") << QByteArray("gateway.key=abc123\r\nnext=1\r\n") << 0 << QByteArray("abc123")
                          << QByteArray();
    QTest::newRow("no line end") << QByteArray("gateway.key=abc123") << 0 << QByteArray("abc123")
                                 << QByteArray();
    QTest::newRow("8-bit bytes kept") << QByteArray("k=\xc3\xa9t\xc3\xa9\n") << 0
                                      << QByteArray("\xc3\xa9t\xc3\xa9") << QByteArray();
    QTest::newRow("no =") << QByteArray("gateway.key abc123\n") << -1 << QByteArray() << invalid;
    QTest::newRow("= only on second line") << QByteArray("gateway.key\nkey=abc\n") << -1 << QByteArray()
                                           << invalid;
    QTest::newRow("empty first line") << QByteArray("\nkey=abc\n") << -1 << QByteArray() << invalid;
    QTest::newRow("empty file") << QByteArray() << -1 << QByteArray() << invalid;
}

void TestKeyFile::readsKey()
{
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, logMessage);

    writeFile(QStringLiteral("gateway.properties"), content);
    const Loaded loaded = load(m_signer.get(), "gateway.properties");
    QCOMPARE(int(loaded.result), result);
    QCOMPARE(loaded.key, key);
    if (result == 0) {
        std::uint64_t size = 0;
        QCOMPARE(m_signer->loadKeyFile("gateway.properties", nullptr, &size), 0);
        QCOMPARE(size, std::uint64_t(key.size() + 1));
    }

    const QList<QByteArray> lines = errorLogLines();
    if (logMessage.isEmpty()) {
        QVERIFY(lines.isEmpty());
    } else {
        QCOMPARE(lines.size(), 1);
        QCOMPARE(messageOf(lines.first()), logMessage);
    }
}

void TestKeyFile::missingOrUnreadableFile_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("makeDirectory");

    QTest::newRow("missing") << QByteArray("missing.properties") << false;
    QTest::newRow("missing folder") << QByteArray("nowhere/gateway.properties") << false;
    QTest::newRow("a directory") << QByteArray("folder.properties") << true;
}

void TestKeyFile::missingOrUnreadableFile()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, makeDirectory);
    if (makeDirectory)
        QVERIFY(QDir().mkdir(QString::fromUtf8(path)));

    char buffer[16];
    std::memset(buffer, 0x5a, sizeof buffer);
    std::uint64_t size = sizeof buffer;
    QCOMPARE(m_signer->loadKeyFile(path.constData(), nullptr, &size), -1);
    QCOMPARE(m_signer->loadKeyFile(path.constData(), buffer, &size), -1);
    QCOMPARE(QByteArray(buffer, sizeof buffer), QByteArray(sizeof buffer, '\x5a'));

    const QList<QByteArray> lines = errorLogLines();
    QCOMPARE(lines.size(), 2);
    for (const QByteArray &line : lines)
        QCOMPARE(messageOf(line), "File Not Found [" + path + "]");
}

void TestKeyFile::defaultKeyFileInCurrentDirectory()
{
    QCOMPARE(int(load(m_signer.get(), nullptr).result), -1);
    QCOMPARE(messageOf(errorLogLines().value(0)), QByteArray("File Not Found [ORBAAPIGatewayKey.properties]"));

    writeFile(QStringLiteral("ORBAAPIGatewayKey.properties"), "ORBAAPIGatewayKey = fileKey\n");
    const Loaded loaded = load(m_signer.get(), nullptr);
    QCOMPARE(int(loaded.result), 0);
    QCOMPARE(loaded.key, QByteArray("fileKey"));

    // The key read is only handed over; the signer still signs with its own key.
    std::uint64_t size = 0;
    QCOMPARE(m_signer->signUrlWithMsgpad("https://gw.example.com/", nullptr, &size, "1"), 0);
    QByteArray buffer(int(size), '\0');
    QCOMPARE(m_signer->signUrlWithMsgpad("https://gw.example.com/", buffer.data(), &size, "1"), 0);
    const QByteArray digest = QMessageAuthenticationCode::hash("https://gw.example.com/1", "signer-key",
                                                               QCryptographicHash::Sha1);
    QVERIFY(QByteArray(buffer.constData()).endsWith(
        "&md=" + QByteArray(digest.toBase64()).replace("+", "%2B").replace("/", "%2F").replace("=", "%3D")));
}

void TestKeyFile::readsFileOnEveryCall()
{
    writeFile(QStringLiteral("gateway.properties"), "key=abc\n");
    std::uint64_t size = 0;
    QCOMPARE(m_signer->loadKeyFile("gateway.properties", nullptr, &size), 0);
    QCOMPARE(size, std::uint64_t(4));

    writeFile(QStringLiteral("gateway.properties"), "key=xyz\n");
    char buffer[4] = {};
    QCOMPARE(m_signer->loadKeyFile("gateway.properties", buffer, &size), 0);
    QCOMPARE(QByteArray(buffer), QByteArray("xyz"));
}

void TestKeyFile::copyNeverWritesPastGivenSize()
{
    // The file may change between the two calls; a longer key must not overrun the buffer.
    writeFile(QStringLiteral("gateway.properties"), "key=a-much-longer-key-than-before\n");
    const std::uint64_t needed = sizeof "a-much-longer-key-than-before";
    for (const std::uint64_t given : {std::uint64_t(0), std::uint64_t(4), needed - 1}) {
        QByteArray buffer(int(needed) + 8, '\x5a');
        std::uint64_t size = given;
        QCOMPARE(m_signer->loadKeyFile("gateway.properties", buffer.data(), &size), -1);
        QCOMPARE(size, needed);
        QCOMPARE(buffer, QByteArray(int(needed) + 8, '\x5a'));
    }
    QVERIFY(errorLogLines().isEmpty());
}

void TestKeyFile::errorLogLineFormat()
{
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    std::uint64_t size = 0;
    QCOMPARE(m_signer->loadKeyFile("first.properties", nullptr, &size), -1);
    writeFile(QStringLiteral("second.properties"), "no key here\n");
    QCOMPARE(m_signer->loadKeyFile("second.properties", nullptr, &size), -1);
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1000);

    QString name;
    const QList<QByteArray> lines = errorLogLines(&name);
    QVERIFY(QRegularExpression("^error_\\d{8}\\.log$").match(name).hasMatch());
    QCOMPARE(lines.size(), 2);
    QCOMPARE(messageOf(lines.at(0)), QByteArray("File Not Found [first.properties]"));
    QCOMPARE(messageOf(lines.at(1)), QByteArray("Invalid Key File"));

    const QRegularExpression format(
        "^\\[(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}) (\\d{3})\\] ");
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch match = format.match(QString::fromUtf8(line));
        QVERIFY2(match.hasMatch(), line);
        QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(stamp.isValid());
        stamp = stamp.addMSecs(match.captured(2).toInt());
        QVERIFY2(stamp >= before && stamp <= after, line);
        // The file is named after the date of the line it holds.
        QCOMPARE(name, errorLogName(stamp.date()));
    }
}

void TestKeyFile::unwritableErrorLogIsDropped()
{
    // A folder in the log's place makes it impossible to open; the reader still just fails.
    for (const QDate &date : {QDate::currentDate(), QDate::currentDate().addDays(1)})
        QVERIFY(QDir().mkdir(errorLogName(date)));
    std::uint64_t size = 0;
    QCOMPARE(m_signer->loadKeyFile("missing.properties", nullptr, &size), -1);
    QVERIFY(QFileInfo(errorLogName(QDate::currentDate())).isDir());
}

TVC_TEST_GUILESS_MAIN(TestKeyFile)
#include "tst_keyfile.moc"
