// The installer's log and the facts it reports: level words, the 1024-byte cut, the update
// session's fields on later lines, the machine key's hash.
#include "CommonFunctions.h"
#include "TestEnvironment.h"
#include "file-helpers.h"
#include "tracelog-testing.h"
#include "tracelog.h"

#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using tracelog::testing::Record;

namespace {

// Captured records can have other types too; the tests count and index log lines, so those are
// filtered out.
std::vector<Record> logLines()
{
    std::vector<Record> lines;
    for (const Record &record : tracelog::testing::captured()) {
        if (record.type == "log")
            lines.push_back(record);
    }
    return lines;
}

// Returns the value of the first field with the key. A missing field and an empty one both give
// empty text; the present flag tells them apart, which updateSession needs.
QString globalField(const Record &record, const std::string &key, bool *present = nullptr)
{
    for (const auto &field : record.globalFields) {
        if (field.key == key) {
            if (present)
                *present = true;
            return QString::fromStdString(field.value);
        }
    }
    if (present)
        *present = false;
    return {};
}

QString sessionFile()
{
    return CommonFunctions::getUserPath("TalvoCast/updates/updateSession.ini");
}

} // namespace

// Each test calls CommonFunctions directly and reads what reached the log through logLines.
// Capture starts and stops around each row of data, but the log's global fields outlive a row,
// which is why the rows of updateSession have a fixed order.
class TstSetupFacts : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. Clearing the records lets a row count on seeing
    // just its own lines.
    void init() { tracelog::testing::startCapture(); tracelog::testing::clearCaptured(); }
    void cleanup() { tracelog::testing::stopCapture(); tvc_log_cleanup(); }
    void levels_data();
    void levels();
    void longTextCut();
    void updateSession_data();
    void updateSession();
    void userId();
    void hashVectors_data();
    void hashVectors();
    void machineFacts();
    void jsonSearches_data();
    void jsonSearches();
    void filesAndTexts();
};

// The rows fix that the case of a level word does not matter and that the word may stand inside
// other text, as in "[info]".
void TstSetupFacts::levels_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<int>("expected"); // -1: debug output only
    QTest::newRow("INFO") << "INFO" << int(TVC_LOG_INFO);
    QTest::newRow("WARN") << "WARN" << int(TVC_LOG_WARN);
    QTest::newRow("warn") << "warn" << int(TVC_LOG_WARN);
    QTest::newRow("Error") << "Error" << int(TVC_LOG_ERROR);
    QTest::newRow("contained") << "[info]" << int(TVC_LOG_INFO);
    QTest::newRow("debug") << "debug" << -1;
}

// Passes a text full of printf directives and expects it back unchanged, so it must never be used
// as a format string.
void TstSetupFacts::levels()
{
    QFETCH(QString, level);
    QFETCH(int, expected);
    // A "%" in a path is text, never a directive.
    CommonFunctions::writeLog(level, "copy 100%s done %n");
    const auto lines = logLines();
    // A debug line must leave no record at all. Returning here also keeps lines[0] below from
    // being read on an empty list.
    if (expected < 0) {
        QVERIFY(lines.empty());
        return;
    }
    QCOMPARE(int(lines.size()), 1);
    QCOMPARE(lines[0].level, expected);
    QCOMPARE(QString::fromStdString(lines[0].message), QString("copy 100%s done %n"));
    QCOMPARE(QString::fromStdString(lines[0].module), QString("TalvoSetup"));
}

// Both characters take three bytes in UTF-8, so the text is 1023 + 6 = 1029 bytes long. A cut at
// 1024 leaves one byte of the first character.
void TstSetupFacts::longTextCut()
{
    // 1023 ASCII bytes, then a three-byte character: the cut falls inside it.
    const QString text = QString(1023, 'a') + QStringLiteral("한국");
    // Qt fails the test if this exact message does not come, so the debug output must carry the
    // whole text although the log record is cut.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(" debug INFO : " + text));
    CommonFunctions::writeLog("INFO", text);
    const auto lines = logLines();
    QCOMPARE(int(lines.size()), 1);
    const std::string &message = lines[0].message;
    // Together with the next check this allows 1023 or 1024 bytes: the whole ASCII part must
    // survive, while what becomes of the split character's first byte is left open.
    QVERIFY2(message.size() <= 1024, std::to_string(message.size()).c_str());
    QCOMPARE(QByteArray::fromStdString(message).left(1023), QByteArray(1023, 'a'));
    QVERIFY(!QString::fromStdString(message).contains(QStringLiteral("한")));
}

// A blank session counts as none, even with a version beside it. A session without a version still
// adds both fields, the version as empty text.
void TstSetupFacts::updateSession_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<bool>("fields");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("version");
    // Global fields last as long as the process: the rows that add none come first.
    QTest::newRow("empty session") << QByteArray("talvoSession=\nupdateProjectVersion=3.0.2.1\n") << false << "" << "";
    QTest::newRow("no file") << QByteArray() << false << "" << "";
    QTest::newRow("session alone") << QByteArray("talvoSession=s-43\n") << true << "s-43" << "";
    // Comes after "session alone" in the same process, so s-42 must replace s-43: globalField
    // returns the first match, and a second field appended behind it would show the old value.
    QTest::newRow("both keys") << QByteArray("talvoSession=s-42\nupdateProjectVersion=3.0.2.1\n") << true << "s-42" << "3.0.2.1";
}

// Puts the file where initLog looks for it, then checks that the log takes it over: the file is
// used up once, and its fields appear on lines written later.
void TstSetupFacts::updateSession()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, fields);
    QVERIFY(QDir().mkpath(QFileInfo(sessionFile()).absolutePath()));
    // The block closes the file, and so writes it to disk, before initLog reads it.
    if (!file.isEmpty()) {
        QFile ini(sessionFile());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(file);
    }
    CommonFunctions::initLog();
    // initLog deletes the file it has read, so a later start cannot take over an old session.
    QVERIFY(!QFile::exists(sessionFile()));
    CommonFunctions::writeLog("INFO", "a later line");
    CommonFunctions::writeLog("WARN", "and one more");
    const auto lines = logLines();
    // initLog may write lines of its own, so the last two are examined. The check also keeps the
    // unsigned size() - 2 below from wrapping round.
    QVERIFY(lines.size() >= 2);
    for (size_t i = lines.size() - 2; i < lines.size(); ++i) {
        bool hasSession = false;
        bool hasVersion = false;
        // QTEST compares with the current row's column of that name. The flags are checked
        // separately because an empty value alone would not show whether the field exists.
        QTEST(globalField(lines[i], "talvoSession", &hasSession), "session");
        QTEST(globalField(lines[i], "updateProjectVersion", &hasVersion), "version");
        QCOMPARE(hasSession, fields);
        QCOMPARE(hasVersion, fields);
        // The text form of a UUID in braces: 36 lower-case hex digits and hyphens.
        QVERIFY(QRegularExpression("^\\{[0-9a-f-]{36}\\}$").match(globalField(lines[i], "SetupSession")).hasMatch());
        QCOMPARE(globalField(lines[i], "processName"), QString("TalvoSetup"));
        QCOMPARE(globalField(lines[i], "cpuName"), CommonFunctions::getCpuName());
    }
    // The next start carries no session.
    QCOMPARE(CommonFunctions::getUpdateSession(), QString());
}

// Writes the sign-in cache as CBOR, as the reader expects it, and follows the code from there to
// the user id on a log line. With the file gone the code is empty instead of an error or an older
// value.
void TstSetupFacts::userId()
{
    const QString cache = CommonFunctions::getUserPath("TalvoCast/user/cache");
    QVERIFY(QDir().mkpath(QFileInfo(cache).absolutePath()));
    QVERIFY(tvc_write_cbor(cache, QCborValue::fromJsonValue(QJsonObject{{"hashedUserCode", "u-77"}})));
    QCOMPARE(CommonFunctions::getHashedUserCode(), QByteArray("u-77"));
    CommonFunctions::initLog();
    CommonFunctions::writeLog("INFO", "signed in");
    // The id is attached by initLog, so the cache has to be there before that call; the last line
    // is the one written just above.
    QCOMPARE(logLines().back().userIds[0], std::string("u-77"));
    QFile::remove(cache);
    QCOMPARE(CommonFunctions::getHashedUserCode(), QByteArray());
}

// Fixed FNV-1a results. Empty text gives the start value itself, since no byte is mixed in. The
// address row pins the upper-case letters and the colons: another spelling of the same address
// would give another key.
void TstSetupFacts::hashVectors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hash");
    QTest::newRow("empty") << "" << "cbf29ce484222325";
    QTest::newRow("a") << "a" << "af63dc4c8601ec8c";
    QTest::newRow("foobar") << "foobar" << "85944171f73967e8";
    QTest::newRow("address") << "00:1A:2B:3C:4D:5E" << "7da46ae0969ac947";
}

void TstSetupFacts::hashVectors()
{
    QFETCH(QString, text);
    QTEST(CommonFunctions::fnv1a64Hex(text), "hash");
}

void TstSetupFacts::machineFacts()
{
    // This machine: a key of 16 digits or none, memory in MiB, the version trimmed, eight lines.
    const QString key = CommonFunctions::getHashMac();
    // An empty key is allowed, for a machine without a usable network address.
    QVERIFY2(key.isEmpty() || QRegularExpression("^[0-9a-f]{16}$").match(key).hasMatch(), qPrintable(key));
    // No leading zero, so "0MB" from a failed reading does not pass.
    QVERIFY(QRegularExpression("^[1-9][0-9]*MB$").match(CommonFunctions::getMemorySize()).hasMatch());
    const QString version = CommonFunctions::getCurrentVersion();
    // simplified() trims both ends and also turns runs of white space into one blank, so a stray
    // newline inside the version fails as well.
    QVERIFY(!version.isEmpty() && version == version.simplified());
    // getCurrentVersion logs the version itself. This reads the last line, so nothing that logs
    // may be called between the two.
    QVERIFY(logLines().back().message == "version " + version.toStdString());
    // Eight parts mean seven line breaks; a break at the end would make it nine.
    QCOMPARE(CommonFunctions::getOsInfo().split('\n').size(), 8);
}

// Depth first over sorted keys: a nested object sorted before the top-level key wins.
void TstSetupFacts::jsonSearches_data()
{
    // The four searches differ in how deep they look, and one document shows it. Its keys are
    // visited as a, k, list, m. So "value" for k meets a.k ("nested") before "top", and "map" for
    // m meets {"x":1} inside a, while "object" looks at the top level alone and returns {"y":2}.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("result"); // compact JSON of what was found
    const QByteArray doc = R"({"a":{"k":"nested","m":{"x":1}},"k":"top","list":[{"arr":[1,2]},[{"deep":[3]}]],"m":{"y":2}})";
    QTest::newRow("value: nested before top") << doc << "value" << "k" << true << R"(["nested"])";
    QTest::newRow("value: objects never a result") << doc << "value" << "m" << false << "";
    QTest::newRow("value: arrays not entered") << doc << "value" << "arr" << false << "";
    QTest::newRow("object: top level only") << doc << "object" << "m" << true << R"({"y":2})";
    QTest::newRow("object: not nested") << doc << "object" << "x" << false << "";
    QTest::newRow("array: in an object of an array") << doc << "array" << "arr" << true << "[1,2]";
    QTest::newRow("array: in an array of an array") << doc << "array" << "deep" << true << "[3]";
    // Both elements hold k, so [2] as the result would mean that the search went on after its
    // first hit.
    QTest::newRow("array: the first hit in an array ends the search")
        << QByteArray(R"({"list":[{"k":[1]},{"k":[2]}]})") << "array" << "k" << true << "[1]";
    QTest::newRow("map: nested first") << doc << "map" << "m" << true << R"({"x":1})";
    // Broken or empty input must give false, not a partial result.
    QTest::newRow("invalid") << QByteArray("{\"k\":") << "value" << "k" << false << "";
    QTest::newRow("empty") << QByteArray() << "map" << "m" << false << "";
}

// Runs the search named by the row and turns its differently typed result into compact JSON, so
// one text column can hold the expectation for all four.
void TstSetupFacts::jsonSearches()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, search);
    QFETCH(QString, key);
    QFETCH(QString, result);
    QVariant value;
    QJsonObject object;
    QVariantList list;
    QVariantMap map;
    bool found = false;
    QByteArray text;
    if (search == "value") {
        found = CommonFunctions::findValue(json, key, value);
        // A JSON document holds an array or an object at its top, so the single value is wrapped:
        // "nested" becomes ["nested"].
        text = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    } else if (search == "object") {
        found = CommonFunctions::findObject(json, key, object);
        text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    } else if (search == "array") {
        found = CommonFunctions::findArray(json, key, list);
        text = QJsonDocument(QJsonArray::fromVariantList(list)).toJson(QJsonDocument::Compact);
    } else {
        found = CommonFunctions::findMap(json, key, map);
        text = QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact);
    }
    QTEST(found, "found");
    // When nothing is found, the untouched containers print as {} or [], which would not equal the
    // empty text in the row.
    if (found)
        QCOMPARE(QString::fromUtf8(text), result);
    QCOMPARE(CommonFunctions::isValidJson(json), !json.isEmpty() && QTest::currentDataTag() != QByteArray("invalid"));
}

// Small helpers, checked on a round trip through a file, on xor and on the language and folder
// defaults.
void TstSetupFacts::filesAndTexts()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a/b/c.json");
    QByteArray data("untouched");
    // A failed read must leave the caller's buffer as it was.
    QVERIFY(!CommonFunctions::readFile(data, path));
    QCOMPARE(data, QByteArray("untouched"));
    const QVariantMap map{{"name", "Talvo"}, {"count", 2}};
    // The folders a and b do not exist yet, so writeFile has to create them.
    QVERIFY(CommonFunctions::writeFile(CommonFunctions::variantMapToJson(map), path));
    QVERIFY(CommonFunctions::readFile(data, path));
    QCOMPARE(QJsonDocument::fromJson(data).object().toVariantMap(), map);
    QVERIFY(data.contains("\n    \"")); // indented
    // A file the disk refuses: a full disk's writes fail when they reach it.
    if (QFileInfo::exists("/dev/full"))
        QVERIFY(!CommonFunctions::writeFile(QByteArray(1 << 16, 'x'), "/dev/full"));
    // xor with the whole key, repeated; any bytes (not only text) come back whole.
    QCOMPARE(CommonFunctions::xorText("AB", "\x01z"), QByteArray("@8"));
    // The length is given because the literal holds a zero byte, at which a plain C string would
    // end. The line above works out as 0x41 xor 0x01 = 0x40 (@) and 0x42 xor 0x7a = 0x38 (8).
    const QByteArray bytes = QByteArray("\xff\x00\xe2\x82\xac Talvo \xc3", 12) + QString("한국어").toUtf8();
    // One key is a single byte, the other 16 bytes long with a zero in it. The text has 21 bytes,
    // so its last five meet the start of the long key again.
    for (const QByteArray &key : {QByteArray("k"), QByteArray("a longer key\x80\x00!", 16)}) {
        const QByteArray once = CommonFunctions::xorText(bytes, key);
        QVERIFY(once != bytes);
        // Applying the same key twice cancels out, so one function both hides and restores.
        QCOMPARE(CommonFunctions::xorText(once, key), bytes);
    }
    // An empty key leaves the text unchanged; there is no key byte to repeat.
    QCOMPARE(CommonFunctions::xorText(bytes, QByteArray()), bytes);
    // The system's language, English where the locale names none.
    QCOMPARE(CommonFunctions::getDefaultLanguage(QLocale("ko_KR")), QString("ko"));
    QCOMPARE(CommonFunctions::getDefaultLanguage(QLocale("de_DE")), QString("de"));
    // The C locale names no language, which is the case the English default is for.
    QCOMPARE(CommonFunctions::getDefaultLanguage(QLocale::c()), QString("en"));
    QCOMPARE(CommonFunctions::getDefaultLanguage(), CommonFunctions::getDefaultLanguage(QLocale::system()));
    QCOMPARE(CommonFunctions::getColorFilterPath(), QDir::cleanPath(CommonFunctions::getUserConfigDir() + "/color_filter"));
    QCOMPARE(CommonFunctions::getDefaultInstallDir(), CommonFunctions::getLocalDataBase() + "TalvoCast/");
    // Qt's per-application folders contain the application's name. The base must not, or the
    // installation folder would depend on which program asks for it.
    QVERIFY(!CommonFunctions::getLocalDataBase().contains(QCoreApplication::applicationName()));
}

TVC_TEST_MAIN_APP(QCoreApplication, TstSetupFacts)
#include "tst_setup_facts.moc"
