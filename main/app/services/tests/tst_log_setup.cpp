#include "TestEnvironment.h"

#include "LogCapture.h"
#include "Request.h"
#include "log-setup.h"
#include "tvc-version.h"

#include <util/base.h>

#include <cstdio>

using Fields = QList<QPair<QString, QString>>;
Q_DECLARE_METATYPE(Fields)

namespace {

Fields fieldsOf(const tracelog::testing::Record &record)
{
    Fields out;
    for (const auto &[key, value] : record.fields)
        out << qMakePair(QString::fromStdString(key), QString::fromStdString(value));
    return out;
}

// A runtime statistics record by key.
QMap<QString, QString> mapOf(const tracelog::testing::Record &record)
{
    QMap<QString, QString> out;
    for (const auto &[key, value] : fieldsOf(record))
        out.insert(key, value);
    return out;
}

std::vector<tracelog::testing::Record> ofType(const tvc::test::LogCapture &capture, const char *type)
{
    std::vector<tracelog::testing::Record> out;
    for (const auto &record : capture.records())
        if (record.type == type)
            out.push_back(record);
    return out;
}

void bridge(int level, const std::vector<obs_log_field_t> &fields, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    obs_log_to_tracelog(false, level, format, args, fields.data(), static_cast<int>(fields.size()), nullptr);
    va_end(args);
}

struct SinkLine {
    int level = 0;
    QString module;
    QString text;
    std::uint32_t threadId = 0;
};
QList<SinkLine> g_sinkLines;

void recordingSink(int obsLevel, const tvc_obs_log_record_t &record, va_list args, void *param)
{
    char text[256];
    std::vsnprintf(text, sizeof text, record.format, args);
    g_sinkLines.append({obsLevel, QString::fromUtf8(record.module), QString::fromUtf8(text), record.threadId});
    ++*static_cast<int *>(param);
}

} // namespace

class TestLogSetup : public QObject {
    Q_OBJECT

private slots:
    void videoSeqFields_data();
    void videoSeqFields();
    void forwardersCountArguments();
    void uiStepsCarryFlow();
    void bridgeLevels_data();
    void bridgeLevels();
    void bridgeSubprocessException_data();
    void bridgeSubprocessException();
    void levelToObs_data();
    void levelToObs();
    void echoReachesSink();
    void setupOpensSession();
    void runtimeStatsRecord();
    void runtimeStatsMaskCredentials();
};

void TestLogSetup::videoSeqFields_data()
{
    QTest::addColumn<bool>("abort");
    QTest::addColumn<QByteArray>("videoSeq"); // "<null>": a null pointer
    QTest::addColumn<Fields>("expected");
    const auto flow = qMakePair(QStringLiteral("flow"), QStringLiteral("LiveStatus"));
    const auto seq = qMakePair(QStringLiteral("videoSeq"), QStringLiteral("77"));
    const auto abort = qMakePair(QStringLiteral("liveAbort"), QStringLiteral("net down"));
    QTest::newRow("null") << false << QByteArray("<null>") << Fields {flow};
    QTest::newRow("empty") << false << QByteArray("") << Fields {flow};
    QTest::newRow("set") << false << QByteArray("77") << Fields {flow, seq};
    QTest::newRow("abort, empty") << true << QByteArray("") << Fields {flow, abort};
    QTest::newRow("abort, null") << true << QByteArray("<null>") << Fields {flow, abort};
    QTest::newRow("abort, set") << true << QByteArray("77") << Fields {flow, seq, abort};
}

void TestLogSetup::videoSeqFields()
{
    QFETCH(bool, abort);
    QFETCH(QByteArray, videoSeq);
    QFETCH(Fields, expected);
    const char *seq = videoSeq == "<null>" ? nullptr : videoSeq.constData();

    tvc::test::LogCapture capture;
    if (abort)
        TVC_LOG_FLOW_VIDEO_SEQ_ABORT(TVC_LOG_WARN, "main/live", "LiveStatus", seq, "net down", "stopped %d", 3);
    else
        TVC_LOG_FLOW_VIDEO_SEQ(TVC_LOG_WARN, "main/live", "LiveStatus", seq, "stopped %d", 3);
    const auto lines = capture.lines("main/live");
    QCOMPARE(lines.size(), size_t(1));
    QCOMPARE(fieldsOf(lines[0]), expected);
    QCOMPARE(lines[0].message, std::string("stopped 3"));
    QCOMPARE(lines[0].level, int(TVC_LOG_WARN));
}

void TestLogSetup::forwardersCountArguments()
{
    tvc::test::LogCapture capture;
    tvc_info_args(false, "m", "a.cpp", 7, "n=%d s=%s b=%d", 3, "x", true);
    // No arguments: argc 0, the format is taken as it stands.
    tvc_warn_args(false, "m", "b.cpp", 8, "100%d literal");
    tvc_error_args(true, "m", "c.cpp", 9, "%lld", static_cast<long long>(1) << 40);
    tvc_debug_args(false, "m", "d.cpp", 10, "%s", "dbg");
    TVC_LOG_FLOW(TVC_LOG_INFO, "m", "AppInit", "flow %s", "line");
    TVC_LOGEX(TVC_LOG_INFO, "m", (tvc_log_fields_t {{"k", "v"}}), "ex %d", 1);

    const auto lines = capture.lines("m");
    QCOMPARE(lines.size(), size_t(6));
    QCOMPARE(lines[0].message, std::string("n=3 s=x b=1"));
    QCOMPARE(lines[0].file, std::string("a.cpp"));
    QCOMPARE(lines[0].line, 7);
    QCOMPARE(lines[0].level, int(TVC_LOG_INFO));
    QCOMPARE(lines[1].message, std::string("100%d literal"));
    QCOMPARE(lines[1].level, int(TVC_LOG_WARN));
    QCOMPARE(lines[2].message, std::string("1099511627776"));
    QVERIFY(lines[2].kr);
    QCOMPARE(lines[2].level, int(TVC_LOG_ERROR));
    QCOMPARE(lines[3].level, int(TVC_LOG_DEBUG));
    QCOMPARE(lines[4].message, std::string("flow line"));
    QCOMPARE(fieldsOf(lines[4]), (Fields {{"flow", "AppInit"}}));
    QVERIFY(QString::fromStdString(lines[4].file).endsWith("/tst_log_setup.cpp"));
    // Relative to the tree: no folder of the build machine in any line.
    QVERIFY2(QDir::isRelativePath(QString::fromStdString(lines[4].file)), lines[4].file.c_str());
    QCOMPARE(fieldsOf(lines[5]), (Fields {{"k", "v"}}));
}

void TestLogSetup::uiStepsCarryFlow()
{
    tvc::test::LogCapture capture;
    TVC_UI_STEP_FLOW("main/main-frame", "AppInit", "Edit Scene Name", "Click");
    TVC_UI_STEP_FLOW_VIDEO_SEQ("main/main-frame", "LiveStatus", "", "Go Live", "Click");
    TVC_UI_STEP_FLOW_VIDEO_SEQ("main/main-frame", "LiveStatus", "9", "Go Live", "Click");
    const auto steps = ofType(capture, "uiStep");
    QCOMPARE(steps.size(), size_t(3));
    QCOMPARE(steps[0].controls, std::string("Edit Scene Name"));
    QCOMPARE(steps[0].action, std::string("Click"));
    QCOMPARE(fieldsOf(steps[0]), (Fields {{"flow", "AppInit"}}));
    QCOMPARE(fieldsOf(steps[1]), (Fields {{"flow", "LiveStatus"}}));
    QCOMPARE(fieldsOf(steps[2]), (Fields {{"flow", "LiveStatus"}, {"videoSeq", "9"}}));
}

void TestLogSetup::bridgeLevels_data()
{
    QTest::addColumn<int>("obsLevel");
    QTest::addColumn<int>("expected"); // -1: dropped
    QTest::newRow("error") << 100 << 0;
    QTest::newRow("warning") << 200 << 1;
    QTest::newRow("info") << 300 << 2;
    QTest::newRow("debug") << 400 << 3;
    QTest::newRow("500") << 500 << -1;
    QTest::newRow("0") << 0 << -1;
}

void TestLogSetup::bridgeLevels()
{
    QFETCH(int, obsLevel);
    QFETCH(int, expected);
    tvc::test::LogCapture capture;
    bridge(obsLevel, {{"a", "1"}, {"b", "2"}}, "obs line %d %s", 5, "x");
    const auto lines = capture.lines("obs");
    if (expected < 0) {
        QVERIFY(capture.records().empty());
        return;
    }
    QCOMPARE(lines.size(), size_t(1));
    QCOMPARE(lines[0].level, expected);
    QCOMPARE(lines[0].message, std::string("obs line 5 x")); // argc -1: expanded
    QCOMPARE(lines[0].file, std::string());
    QCOMPARE(lines[0].line, 0);
    QCOMPARE(fieldsOf(lines[0]), (Fields {{"a", "1"}, {"b", "2"}}));
}

void TestLogSetup::bridgeSubprocessException_data()
{
    QTest::addColumn<Fields>("given");
    QTest::addColumn<bool>("reported");
    QTest::newRow("any order") << Fields {{"pid", "12"}, {"src", "dump.dmp"}, {"process", "cam"}} << true;
    QTest::newRow("two fields") << Fields {{"pid", "12"}, {"src", "dump.dmp"}} << false;
    QTest::newRow("four fields") << Fields {{"pid", "12"}, {"src", "s"}, {"process", "cam"}, {"x", "y"}} << false;
    QTest::newRow("three, one missing") << Fields {{"pid", "12"}, {"src", "s"}, {"proc", "cam"}} << false;
    QTest::newRow("a repeated key leaves one missing") << Fields {{"pid", "1"}, {"pid", "12"}, {"src", "dump.dmp"}} << false;
}

void TestLogSetup::bridgeSubprocessException()
{
    QFETCH(Fields, given);
    QFETCH(bool, reported);
    std::vector<QByteArray> texts;
    for (const auto &[key, value] : given)
        texts.push_back(key.toUtf8()), texts.push_back(value.toUtf8());
    std::vector<obs_log_field_t> fields;
    for (size_t i = 0; i < texts.size(); i += 2)
        fields.push_back({texts[i].constData(), texts[i + 1].constData()});

    tvc::test::LogCapture capture;
    bridge(-100, fields, "exception");
    const auto reports = ofType(capture, "subprocessException");
    QVERIFY(capture.lines().empty());
    if (!reported) {
        QVERIFY(reports.empty());
        return;
    }
    QCOMPARE(reports.size(), size_t(1));
    QCOMPARE(fieldsOf(reports[0]), (Fields {{"process", "cam"}, {"pid", "12"}, {"src", "dump.dmp"}}));
}

void TestLogSetup::levelToObs_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("obs");
    QTest::newRow("0") << 0 << 100;
    QTest::newRow("1") << 1 << 200;
    QTest::newRow("2") << 2 << 300;
    QTest::newRow("3") << 3 << 400;
    QTest::newRow("7") << 7 << 400;
    QTest::newRow("-1") << -1 << 400;
}

void TestLogSetup::levelToObs()
{
    QFETCH(int, level);
    QFETCH(int, obs);
    QCOMPARE(tvc_log_level_to_obs(level), obs);
}

void TestLogSetup::echoReachesSink()
{
    int calls = 0;
    g_sinkLines.clear();
    tvc_set_obs_log_forward(recordingSink, &calls);
    // The message is data, not a format.
    tvc_log_echo(false, TVC_LOG_WARN, "mod", tvc_time_t(), 42, "f.cpp", 3, "50% %s done", nullptr);
    QCOMPARE(calls, 1);
    QCOMPARE(g_sinkLines[0].level, 200);
    QCOMPARE(g_sinkLines[0].module, QStringLiteral("mod"));
    QCOMPARE(g_sinkLines[0].text, QStringLiteral("50% %s done"));
    QCOMPARE(g_sinkLines[0].threadId, 42u);

    tvc_set_obs_log_forward(nullptr, nullptr); // back to the empty sink
    tvc_log_echo(false, TVC_LOG_INFO, "mod", tvc_time_t(), 1, nullptr, 0, "x", nullptr);
    QCOMPARE(calls, 1);
}

void TestLogSetup::setupOpensSession()
{
    tvc::test::LogCapture capture;
    int calls = 0;
    g_sinkLines.clear();
    tvc_set_obs_log_forward(recordingSink, &calls);
    const auto start = std::chrono::steady_clock::now();
    QVERIFY(tvc_log_setup("sess-1", "sub-1", "p1", "p2", start));
    QCOMPARE(QString::fromUtf8(tvc_log_session_id()), QStringLiteral("sess-1"));

    const auto stats = ofType(capture, "runtimeStats");
    QCOMPARE(stats.size(), size_t(1));
    QCOMPARE(stats[0].statsType, 1);
    QVERIFY(stats[0].fields.empty());

    // libobs's own lines now reach tracelog under "obs", and every line is echoed to the sink.
    blog(LOG_WARNING, "from libobs %d", 9);
    TVC_INFO("main/test", "after setup");
    QTRY_COMPARE(calls, 2);
    const auto obsLines = capture.lines("obs");
    QCOMPARE(obsLines.size(), size_t(1));
    QCOMPARE(obsLines[0].message, std::string("from libobs 9"));
    QCOMPARE(obsLines[0].level, int(TVC_LOG_WARN));
    const auto lines = capture.lines("main/test");
    QCOMPARE(lines.size(), size_t(1));
    std::vector<std::pair<std::string, std::string>> globals;
    for (const auto &g : lines[0].globalFields)
        globals.emplace_back(g.key, g.value);
    QVERIFY(std::find(globals.begin(), globals.end(), std::make_pair(std::string("talvoSession"), std::string("sess-1"))) != globals.end());
    QVERIFY(std::find(globals.begin(), globals.end(), std::make_pair(std::string("talvoSubSession"), std::string("sub-1"))) != globals.end());
    QCOMPARE(lines[0].version, std::string(tvc_version_text()));

    tvc_log_teardown();
    base_set_log_handler_ex(nullptr, nullptr);
    tvc_set_obs_log_forward(nullptr, nullptr);
    TVC_INFO("main/test", "after teardown");
    QTest::qWait(50);
    QCOMPARE(calls, 2);
}

void TestLogSetup::runtimeStatsRecord()
{
    tvc::http::Request request;
    request.url(QUrl("http://127.0.0.1:9/talvopc/runtime?q=a b"));
    request.rawHeader(QByteArray("X-One"), QByteArray("1"));
    request.rawHeader(QByteArray("X-Two"), QByteArray("2"));

    tvc::test::LogCapture capture;
    const auto time = std::chrono::steady_clock::now();
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    tvc_fill_runtime_stats_request(TVC_RUNTIME_STATS_STREAM_START, time, request);
    const auto stats = ofType(capture, "runtimeStats");
    // The ordinary line shows the address without its query values; the restricted one whole.
    QCOMPARE(stats.size(), size_t(2));
    QVERIFY(!stats[0].kr && stats[1].kr);
    QCOMPARE(mapOf(stats[1]).value("url"), QStringLiteral("http://127.0.0.1:9/talvopc/runtime?q=a%20b"));
    QCOMPARE(stats[0].statsType, 2);
    const QMap<QString, QString> record = mapOf(stats[0]);
    QCOMPARE(record.value("url"), QStringLiteral("http://127.0.0.1:9/talvopc/runtime?q=***"));
    QCOMPARE(record.value("header-X-One"), QStringLiteral("1"));
    QCOMPARE(record.value("header-X-Two"), QStringLiteral("2"));
    int headers = 0;
    for (const QString &key : record.keys())
        headers += key.startsWith("header-");
    QCOMPARE(headers, 2);
    // The common fields (their strings; unixTime is replaced below) and the two fixed keys.
    QVERIFY(record.contains("body-string-ver"));
    QVERIFY(record.contains("body-string-hashMac"));
    QCOMPARE(record.value("body-string-sessionId"), QString::fromUtf8(tvc_log_session_id()));
    QVERIFY(record.value("body-int-unixTime").toLongLong() >= before);
}

// The request's credentials never reach the statistics line, whatever their letter case.
void TestLogSetup::runtimeStatsMaskCredentials()
{
    tvc::http::Request request;
    request.url(QUrl("http://127.0.0.1:9/talvopc/runtime"));
    request.cookie(QStringLiteral("sid"), QStringLiteral("cookie-s3cret"));
    request.rawHeader(QByteArray("authorization"), QByteArray("Bearer auth-s3cret"));
    request.rawHeader(QByteArray("Set-Cookie"), QByteArray("sid=set-s3cret"));
    request.rawHeader(QByteArray("X-One"), QByteArray("1"));

    tvc::test::LogCapture capture;
    tvc_fill_runtime_stats_request(TVC_RUNTIME_STATS_POST_STATUS, std::chrono::steady_clock::now(), request);
    const auto stats = ofType(capture, "runtimeStats");
    QCOMPARE(stats.size(), size_t(1));
    const QMap<QString, QString> record = mapOf(stats[0]);
    QCOMPARE(record.value("header-Cookie"), QStringLiteral("***"));
    QCOMPARE(record.value("header-authorization"), QStringLiteral("***"));
    QCOMPARE(record.value("header-Set-Cookie"), QStringLiteral("***"));
    QCOMPARE(record.value("header-X-One"), QStringLiteral("1"));
    QVERIFY2(stats[0].json.find("s3cret") == std::string::npos, stats[0].json.c_str());
}

TVC_TEST_MAIN(TestLogSetup)
#include "tst_log_setup.moc"
