// What one call of each kind writes: level, flag, text, fields, steps and the line context.

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "tracelog.h"
#include "TestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <unistd.h>

using tracelog::testing::Record;
using tvc::test::LogCapture;

namespace {

// Formats through tvc_logva with the arguments (7, "x") whatever the format asks for.
void logVa(int argc, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    tvc_logva(false, TVC_LOG_INFO, "tst/format", __FILE__, __LINE__, argc, format, args);
    va_end(args);
}

QJsonObject parsed(const Record &record)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(record.json), &error);
    return error.error == QJsonParseError::NoError ? doc.object() : QJsonObject();
}

} // namespace

class TestLogLines : public QObject {
    Q_OBJECT

private slots:
    void levels_data();
    void levels();
    void format_data();
    void format();
    void longMessage();
    void fieldsInOrder();
    void textsAreEscaped_data();
    void textsAreEscaped();
    void nullPointers();
    void stepsAndActions();
    void contextOnLaterLines();
    void statsAndReports();
    void statsMaskCredentials();
    void statsUrlQueryOnlyRestricted_data();
    void statsUrlQueryOnlyRestricted();
    void fileIsRelativeToTree();
    void session();
};

void TestLogLines::levels_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("kr");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("word");
    QTest::newRow("error") << 0 << false << 0 << "error";
    QTest::newRow("warn, kr") << 1 << true << 1 << "warn";
    QTest::newRow("info") << 2 << false << 2 << "info";
    QTest::newRow("debug, kr") << 3 << true << 3 << "debug";
    QTest::newRow("tvc_log warn") << 4 << true << 1 << "warn";
    QTest::newRow("tvc_log out of range") << 5 << false << 9 << "unknown";
}

void TestLogLines::levels()
{
    QFETCH(int, which);
    QFETCH(bool, kr);
    QFETCH(int, level);
    QFETCH(QString, word);

    LogCapture capture;
    const int line = __LINE__;
    switch (which) {
    case 0: tvc_error(kr, "tst/levels", "a.cpp", line, 1, "n=%d", 5); break;
    case 1: tvc_warn(kr, "tst/levels", "a.cpp", line, 1, "n=%d", 5); break;
    case 2: tvc_info(kr, "tst/levels", "a.cpp", line, 1, "n=%d", 5); break;
    case 3: tvc_debug(kr, "tst/levels", "a.cpp", line, 1, "n=%d", 5); break;
    case 4: tvc_log(kr, TVC_LOG_WARN, "tst/levels", "a.cpp", line, 1, "n=%d", 5); break;
    default:
        tvc_log(kr, static_cast<tvc_log_level_t>(9), "tst/levels", "a.cpp", line, 1, "n=%d", 5);
    }

    const auto lines = capture.lines();
    QCOMPARE(int(lines.size()), 1);
    const Record &r = lines.front();
    QCOMPARE(r.level, level);
    QCOMPARE(r.kr, kr);
    QCOMPARE(r.module, std::string("tst/levels"));
    QCOMPARE(r.file, std::string("a.cpp"));
    QCOMPARE(r.line, line);
    QCOMPARE(r.message, std::string("n=5"));
    QCOMPARE(r.pid, std::uint32_t(QCoreApplication::applicationPid()));
    QCOMPARE(r.threadId, std::uint32_t(gettid()));

    const QJsonObject json = parsed(r);
    QCOMPARE(json.value("type").toString(), QString("log"));
    QCOMPARE(json.value("kr").toBool(!kr), kr);
    QCOMPARE(json.value("level").toInt(-1), level);
    QCOMPARE(json.value("levelName").toString(), word);
    QCOMPARE(json.value("message").toString(), QString("n=5"));
    QCOMPARE(json.value("line").toInt(), line);
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$")
                .match(json.value("time").toString())
                .hasMatch());
}

void TestLogLines::format_data()
{
    QTest::addColumn<int>("argc");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("expected");
    // logVa always passes (7, "x").
    QTest::newRow("argc 0 is literal") << 0 << QByteArray("50%% done: %s %d") << "50% done: %s %d";
    QTest::newRow("argc -1 expands") << -1 << QByteArray("%d-%s 50%%") << "7-x 50%";
    QTest::newRow("argc 2 expands") << 2 << QByteArray("%03d|%-3s|") << "007|x  |";
    QTest::newRow("numbered") << 2 << QByteArray("%2$s%1$d") << "x7";
    QTest::newRow("too few arguments") << 1 << QByteArray("%d %s") << "%d %s";
    QTest::newRow("star width counts") << 1 << QByteArray("%*d") << "%*d";
    QTest::newRow("%n is not expanded") << 2 << QByteArray("%d%n") << "%d%n";
    QTest::newRow("%n with unknown count") << -1 << QByteArray("%n%s") << "%n%s";
    QTest::newRow("cut-off conversion") << -1 << QByteArray("abc %") << "abc %";
    QTest::newRow("more arguments than used") << 2 << QByteArray("%d") << "7";
}

void TestLogLines::format()
{
    QFETCH(int, argc);
    QFETCH(QByteArray, format);
    QFETCH(QString, expected);

    LogCapture capture;
    logVa(argc, format.constData(), 7, "x");
    QCOMPARE(capture.messages("tst/format"), QStringList {expected});
}

void TestLogLines::longMessage()
{
    LogCapture capture;
    const std::string big(100 * 1024, 'q');
    tvc_info(false, "tst/long", __FILE__, __LINE__, 1, "[%s]", big.c_str());
    const auto lines = capture.lines("tst/long");
    QCOMPARE(int(lines.size()), 1);
    QCOMPARE(lines.front().message, "[" + big + "]");
    QCOMPARE(parsed(lines.front()).value("message").toString().size(), int(big.size()) + 2);
}

void TestLogLines::fieldsInOrder()
{
    LogCapture capture;
    const tvc_log_fields_t fields {{"zeta", "1"}, {"alpha", "2"}, {"mid", nullptr}, {"zeta", "3"}};
    tvc_logex(false, TVC_LOG_INFO, "tst/fields", __FILE__, __LINE__, fields, 1, "v%d", 1);
    tvc_ui_stepex(true, "tst/fields", "Button", "Click", __FILE__, __LINE__, {{"flow", "AppInit"}});

    const auto records = capture.records();
    QCOMPARE(int(records.size()), 2);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    QCOMPARE(records[0].fields, (Pairs {{"zeta", "1"}, {"alpha", "2"}, {"mid", ""}, {"zeta", "3"}}));
    QCOMPARE(records[1].fields, (Pairs {{"flow", "AppInit"}}));
    // The object keeps the caller's order; a null value is JSON null.
    const std::string &json = records[0].json;
    QVERIFY(json.find("\"fields\":{\"zeta\":\"1\",\"alpha\":\"2\",\"mid\":null,\"zeta\":\"3\"}")
            != std::string::npos);
}

void TestLogLines::textsAreEscaped_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("quotes and backslash") << QByteArray("say \"hi\" C:\\x") << "say \"hi\" C:\\x";
    QTest::newRow("controls") << QByteArray("a\nb\tc\r\x01") << "a\nb\tc\r\x01";
    QTest::newRow("valid UTF-8") << QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")
                                 << QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    QTest::newRow("stray bytes") << QByteArray("a\xFF" "b\x80") << QString::fromUtf8("a\uFFFDb\uFFFD");
    QTest::newRow("cut sequence") << QByteArray("\xE2\x82" "z") << QString::fromUtf8("\uFFFDz");
    QTest::newRow("overlong and surrogate") << QByteArray("\xC0\xAF\xED\xA0\x80")
                                            << QString::fromUtf8("\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
}

void TestLogLines::textsAreEscaped()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, decoded);

    LogCapture capture;
    tvc_logex(false, TVC_LOG_INFO, "tst/escape", __FILE__, __LINE__, {{raw.constData(), raw.constData()}},
              1, "%s", raw.constData());
    const auto lines = capture.lines("tst/escape");
    QCOMPARE(int(lines.size()), 1);
    // The line itself is valid UTF-8 with no raw control characters.
    const QByteArray json = QByteArray::fromStdString(lines.front().json);
    QCOMPARE(QString::fromUtf8(json).toUtf8(), json);
    for (char c : json) {
        QVERIFY(static_cast<unsigned char>(c) >= 0x20);
    }
    const QJsonObject object = parsed(lines.front());
    QCOMPARE(object.value("message").toString(), decoded);
    QCOMPARE(object.value("fields").toObject().value(decoded).toString(), decoded);
}

void TestLogLines::nullPointers()
{
    LogCapture capture;
    tvc_info(false, nullptr, nullptr, 0, 0, nullptr);
    tvc_logex(false, TVC_LOG_WARN, nullptr, nullptr, 0, {{nullptr, nullptr}}, -1, nullptr);
    tvc_ui_step(false, nullptr, nullptr, nullptr, nullptr, 0);
    tvc_action_log(false, nullptr, nullptr, nullptr, nullptr, 0);
    tvc_add_global_field(nullptr, "v", TVC_SET_TAG_GENERAL);
    tvc_subprocess_exception(nullptr, nullptr, nullptr);

    const auto records = capture.records();
    QCOMPARE(int(records.size()), 5);
    for (const Record &r : records) {
        const QJsonObject json = parsed(r);
        QVERIFY2(!json.isEmpty(), r.json.c_str());
        QCOMPARE(json.value("module").toString(QStringLiteral("?")), QString());
    }
    QVERIFY(records[1].json.find("\"fields\":{\"\":null}") != std::string::npos);
    QVERIFY(records.back().globalFields.empty());
}

void TestLogLines::stepsAndActions()
{
    LogCapture capture;
    tvc_ui_step(false, "main/main-frame", "Edit Scene Name", "Click", "frame.cpp", 12);
    tvc_action_log(true, "main/view", "Preview", "Mouse Enter", "view.cpp", 34);

    const auto records = capture.records();
    QCOMPARE(int(records.size()), 2);
    QCOMPARE(records[0].type, std::string("uiStep"));
    QCOMPARE(records[0].controls, std::string("Edit Scene Name"));
    QCOMPARE(records[0].action, std::string("Click"));
    QCOMPARE(records[0].kr, false);
    QCOMPARE(records[1].type, std::string("action"));
    QCOMPARE(records[1].module, std::string("main/view"));
    QCOMPARE(records[1].controls, std::string("Preview"));
    QCOMPARE(records[1].action, std::string("Mouse Enter"));
    QCOMPARE(records[1].file, std::string("view.cpp"));
    QCOMPARE(records[1].line, 34);
    QCOMPARE(records[1].kr, true);
    const QJsonObject json = parsed(records[1]);
    QCOMPARE(json.value("controls").toString(), QString("Preview"));
    QCOMPARE(json.value("action").toString(), QString("Mouse Enter"));
    QVERIFY(!json.contains("message"));
    QVERIFY(!json.contains("level"));
    QVERIFY(capture.lines().empty());
}

void TestLogLines::contextOnLaterLines()
{
    LogCapture capture;
    tvc_info(false, "tst/context", __FILE__, __LINE__, 0, "before");
    tvc_add_global_field("talvoSession", "s-1", TVC_SET_TAG_GENERAL);
    tvc_add_global_field("blockTimeoutS", "5", TVC_SET_TAG_REPORT);
    tvc_add_global_field("cpuName", "cpu", TVC_SET_TAG_GENERAL);
    tvc_add_global_field("talvoSession", "s-2", TVC_SET_TAG_GENERAL); // keeps its place
    tvc_add_global_field("ignored", "x", static_cast<tvc_set_tag_t>(7));
    tvc_set_user_id("user-1", TVC_SET_TAG_REPORT);
    tvc_set_user_id("user-2", TVC_SET_TAG_SECOND);
    tvc_set_gcc("DE");
    tvc_ui_step(false, "tst/context", "Ctl", "Act", __FILE__, __LINE__);
    tvc_set_user_id(nullptr, TVC_SET_TAG_SECOND);
    tvc_info(false, "tst/context", __FILE__, __LINE__, 0, "after");

    const auto records = capture.records();
    QCOMPARE(int(records.size()), 3);
    QVERIFY(records[0].globalFields.empty());
    QCOMPARE(records[0].gcc, std::string());
    QVERIFY(!parsed(records[0]).contains("global"));

    const Record &step = records[1];
    QCOMPARE(int(step.globalFields.size()), 3);
    QCOMPARE(step.globalFields[0].key, std::string("talvoSession"));
    QCOMPARE(step.globalFields[0].value, std::string("s-2"));
    QCOMPARE(step.userIds[1], std::string("user-1"));
    QCOMPARE(step.userIds[2], std::string("user-2"));
    QCOMPARE(step.gcc, std::string("DE"));
    const QJsonObject json = parsed(step);
    const QJsonObject global = json.value("global").toObject();
    QCOMPARE(global.value("general").toObject().value("cpuName").toString(), QString("cpu"));
    QCOMPARE(global.value("general").toObject().value("talvoSession").toString(), QString("s-2"));
    QCOMPARE(global.value("report").toObject().value("blockTimeoutS").toString(), QString("5"));
    QCOMPARE(json.value("userIds").toObject().value("second").toString(), QString("user-2"));
    QCOMPARE(json.value("gcc").toString(), QString("DE"));
    QVERIFY(step.json.find("\"general\":{\"talvoSession\":\"s-2\",\"cpuName\":\"cpu\"}")
            != std::string::npos);

    QCOMPARE(records[2].userIds[2], std::string());
    QCOMPARE(records[2].userIds[1], std::string("user-1"));
}

void TestLogLines::statsAndReports()
{
    LogCapture capture;
    const auto started = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    tvc_runtime_stats(TVC_RUNTIME_STATS_SESSION_START, started,
                      {{"url", "http://h/p"}, {"body-int-unixTime", "1"}});
    tvc_subprocess_exception("obs-ffmpeg-mux", "4242", "crash text");

    const auto records = capture.records();
    QCOMPARE(int(records.size()), 2);
    QCOMPARE(records[0].type, std::string("runtimeStats"));
    QCOMPARE(records[0].statsType, 1);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    QCOMPARE(records[0].fields, (Pairs {{"body-int-unixTime", "1"}, {"url", "http://h/p"}}));
    const QJsonObject stats = parsed(records[0]);
    QCOMPARE(stats.value("statsName").toString(), QString("sessionStart"));
    const QDateTime lineTime = QDateTime::fromString(stats.value("time").toString(), Qt::ISODateWithMs);
    const QDateTime eventTime = QDateTime::fromString(stats.value("eventTime").toString(), Qt::ISODateWithMs);
    QVERIFY(qAbs(eventTime.msecsTo(lineTime) - 10000) < 1000);

    QCOMPARE(records[1].type, std::string("subprocessException"));
    QCOMPARE(records[1].fields, (Pairs {{"process", "obs-ffmpeg-mux"}, {"pid", "4242"}, {"src", "crash text"}}));
    QVERIFY(tvc_get_logger_pids().empty());
}

void TestLogLines::statsMaskCredentials()
{
    LogCapture capture;
    tvc_runtime_stats(TVC_RUNTIME_STATS_POST_STATUS, std::chrono::steady_clock::now(),
                      {{"header-Authorization", "Bearer s3cret"},
                       {"header-cookie", "sid=s3cret"},
                       {"header-SET-COOKIE", "sid=s3cret; HttpOnly"},
                       {"header-Proxy-Authorization", "Basic s3cret"},
                       {"header-X-Cookie-Count", "2"},
                       {"body-string-Cookie", "kept"},
                       {"url", "http://h/p"}});
    const auto records = capture.records();
    QCOMPARE(int(records.size()), 1);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    QCOMPARE(records[0].fields, (Pairs {{"body-string-Cookie", "kept"},
                                        {"header-Authorization", "***"},
                                        {"header-Proxy-Authorization", "***"},
                                        {"header-SET-COOKIE", "***"},
                                        {"header-X-Cookie-Count", "2"},
                                        {"header-cookie", "***"},
                                        {"url", "http://h/p"}}));
    QVERIFY(records[0].json.find("s3cret") == std::string::npos);
}

// A statistics address keeps its path and names in the ordinary log; its signature, query
// values and user information go only to the restricted one.
void TestLogLines::statsUrlQueryOnlyRestricted_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("masked");
    QTest::newRow("signed") << "http://h:1/talvopc/runtime?msgpad=1700000000000&md=c2lnbmF0dXJl"
                            << "http://h:1/talvopc/runtime?msgpad=***&md=***";
    QTest::newRow("values, a bare name, a fragment") << "https://h/p?a=s3cret&flag&b=&c=x#frag"
                                                      << "https://h/p?a=***&flag&b=***&c=***#frag";
    QTest::newRow("user information") << "http://me:s3cret@h/p?k=s3cret" << "http://***@h/p?k=***";
}

void TestLogLines::statsUrlQueryOnlyRestricted()
{
    QFETCH(QString, url);
    QFETCH(QString, masked);
    LogCapture capture;
    tvc_runtime_stats(TVC_RUNTIME_STATS_POST_STATUS, std::chrono::steady_clock::now(),
                      {{"url", url.toStdString()}, {"header-Cookie", "NEO_SES=s3cret"}});
    const auto records = capture.records();
    QCOMPARE(int(records.size()), 2);
    QVERIFY(!records[0].kr);
    QCOMPARE(QString::fromStdString(records[0].fields.back().second), masked);
    QVERIFY(records[0].json.find("s3cret") == std::string::npos);
    QVERIFY(records[0].json.find("c2lnbmF0dXJl") == std::string::npos);
    QVERIFY(records[1].kr);
    QCOMPARE(QString::fromStdString(records[1].fields.back().second), url);
    QVERIFY(records[1].json.find("NEO_SES") == std::string::npos);
}

// The file of a line is the source path inside the tree, not on the build machine.
void TestLogLines::fileIsRelativeToTree()
{
    LogCapture capture;
    tvc_info(false, "tst/file", __FILE__, __LINE__, 0, "where");
    const auto lines = capture.lines("tst/file");
    QCOMPARE(int(lines.size()), 1);
    const QString file = QString::fromStdString(lines[0].file);
    QVERIFY2(QDir::isRelativePath(file) && !file.startsWith("../"), qPrintable(file));
    QVERIFY2(file.endsWith("/tst_log_lines.cpp"), qPrintable(file));
    QVERIFY2(QFileInfo::exists(QString::fromUtf8(tvc::test::treePathUtf8(TVC_SOURCE_DIR "/")) + file), qPrintable(file));
}

void TestLogLines::session()
{
    LogCapture capture;
    tvc_log_init("proj", "proj-2", "3.0.1.283", "talvo-test");
    tvc_info(false, "tst/session", __FILE__, __LINE__, 0, "inside");
    tvc_log_cleanup();
    tvc_log_cleanup(); // a second close has no session to end

    const auto records = capture.records();
    QCOMPARE(int(records.size()), 3);
    QCOMPARE(records[0].type, std::string("session"));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    QCOMPARE(records[0].fields, (Pairs {{"event", "start"}, {"projectId", "proj"},
                                        {"secondProjectId", "proj-2"}, {"version", "3.0.1.283"},
                                        {"logType", "talvo-test"}}));
    QCOMPARE(records[1].version, std::string("3.0.1.283"));
    QCOMPARE(parsed(records[1]).value("version").toString(), QString("3.0.1.283"));
    QCOMPARE(records[2].type, std::string("session"));
    QCOMPARE(records[2].fields, (Pairs {{"event", "end"}}));
}

TVC_TEST_GUILESS_MAIN(TestLogLines)
#include "tst_log_lines.moc"
