// The line and action handlers: what they receive, reset, and a handler that logs itself.

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "tracelog.h"

#include <string>
#include <unistd.h>
#include <vector>

using tvc::test::LogCapture;

namespace {

struct Seen {
    bool kr = false;
    int level = -1;
    std::string module;
    std::uint32_t threadId = 0;
    std::string file;
    int line = 0;
    std::string text; // message, or controls + "/" + action
    void *param = nullptr;
    tvc_time_t time;
};

std::vector<Seen> g_lines;
std::vector<Seen> g_actions;

void lineHandler(bool kr, tvc_log_level_t level, const char *module, const tvc_time_t &time,
                 std::uint32_t threadId, const char *file, int line, const char *message, void *param)
{
    g_lines.push_back({kr, level, module, threadId, file, line, message, param, time});
}

void actionHandler(bool kr, const char *module, const tvc_time_t &time, std::uint32_t threadId,
                   const char *controls, const char *action, const char *file, int line, void *param)
{
    g_actions.push_back({kr, -1, module, threadId, file, line,
                         std::string(controls) + "/" + action, param, time});
}

// Logs from inside the handler: once through the line path, once through the action path.
void loggingHandler(bool, tvc_log_level_t, const char *, const tvc_time_t &, std::uint32_t,
                    const char *, int, const char *message, void *param)
{
    ++*static_cast<int *>(param);
    tvc_warn(false, "tst/nested", __FILE__, __LINE__, 1, "echo of %s", message);
    tvc_action_log(false, "tst/nested", "Echo", "Run", __FILE__, __LINE__);
}

} // namespace

class TestLogHandlers : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void lineHandlerSeesEveryLine();
    void actionHandlerSeesActionLogs();
    void handlerThatLogsDoesNotRecurse();
};

void TestLogHandlers::cleanup()
{
    tvc_reset_log_handler();
    tvc_reset_action_log_handler();
    g_lines.clear();
    g_actions.clear();
}

void TestLogHandlers::lineHandlerSeesEveryLine()
{
    int marker = 0;
    tvc_set_log_handler(lineHandler, &marker);
    const auto before = std::chrono::system_clock::now();
    tvc_error(true, "tst/handler", "h.cpp", 11, 1, "code %d", 3);
    tvc_logex(false, TVC_LOG_DEBUG, nullptr, nullptr, 0, {{"k", "v"}}, 0, "100%%");
    tvc_ui_step(false, "tst/handler", "Ctl", "Click", "h.cpp", 12);
    tvc_action_log(false, "tst/handler", "Ctl", "Hover", "h.cpp", 13);

    QCOMPARE(int(g_lines.size()), 2);
    const Seen &first = g_lines[0];
    QCOMPARE(first.kr, true);
    QCOMPARE(first.level, int(TVC_LOG_ERROR));
    QCOMPARE(first.module, std::string("tst/handler"));
    QCOMPARE(first.file, std::string("h.cpp"));
    QCOMPARE(first.line, 11);
    QCOMPARE(first.text, std::string("code 3"));
    QCOMPARE(first.param, static_cast<void *>(&marker));
    QCOMPARE(first.threadId, std::uint32_t(gettid()));
    QVERIFY(first.time >= before && first.time <= std::chrono::system_clock::now());
    // Nulls reach the handler as empty texts.
    QCOMPARE(g_lines[1].module, std::string());
    QCOMPARE(g_lines[1].text, std::string("100%"));
    QCOMPARE(g_lines[1].level, int(TVC_LOG_DEBUG));

    tvc_reset_log_handler();
    tvc_info(false, "tst/handler", "h.cpp", 14, 0, "after reset");
    QCOMPARE(int(g_lines.size()), 2);
    tvc_set_log_handler(lineHandler, nullptr);
    tvc_set_log_handler(nullptr, &marker); // same as a reset
    tvc_info(false, "tst/handler", "h.cpp", 15, 0, "after null");
    QCOMPARE(int(g_lines.size()), 2);
}

void TestLogHandlers::actionHandlerSeesActionLogs()
{
    int marker = 0;
    tvc_set_action_log_handler(actionHandler, &marker);
    tvc_action_log(true, "main/view", "Preview", "Mouse Enter", "v.cpp", 21);
    tvc_ui_step(false, "main/view", "Preview", "Click", "v.cpp", 22);
    tvc_info(false, "main/view", "v.cpp", 23, 0, "line");

    QCOMPARE(int(g_actions.size()), 1);
    QCOMPARE(g_actions[0].kr, true);
    QCOMPARE(g_actions[0].module, std::string("main/view"));
    QCOMPARE(g_actions[0].text, std::string("Preview/Mouse Enter"));
    QCOMPARE(g_actions[0].file, std::string("v.cpp"));
    QCOMPARE(g_actions[0].line, 21);
    QCOMPARE(g_actions[0].param, static_cast<void *>(&marker));

    tvc_reset_action_log_handler();
    tvc_action_log(false, "main/view", "Preview", "Mouse Leave", "v.cpp", 24);
    QCOMPARE(int(g_actions.size()), 1);
}

void TestLogHandlers::handlerThatLogsDoesNotRecurse()
{
    LogCapture capture;
    int calls = 0;
    tvc_set_log_handler(loggingHandler, &calls);
    tvc_set_action_log_handler(actionHandler, nullptr);
    tvc_info(false, "tst/outer", __FILE__, __LINE__, 0, "outer");

    QCOMPARE(calls, 1);
    QVERIFY(g_actions.empty());
    // The nested lines are still stored.
    QCOMPARE(capture.messages(), (QStringList {"outer", "echo of outer"}));
    QCOMPARE(int(capture.records().size()), 3);

    // The guard is per call: the next line reaches the handler again.
    tvc_info(false, "tst/outer", __FILE__, __LINE__, 0, "second");
    QCOMPARE(calls, 2);
}

TVC_TEST_GUILESS_MAIN(TestLogHandlers)
#include "tst_log_handlers.moc"
