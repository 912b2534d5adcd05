/*
 * Turns the plain logging functions into calls on the shared LogSession. Printf-style calls meet
 * in logFormatted, which builds the finished text before the session sees it; most other calls
 * pass through guarded, and both swallow exceptions. Repeated lines take another way, through
 * CountedLines, which holds back counts until their second is over, so cleanup and flush must
 * empty those counts before they act on the session. Size caps go to LogBudget instead.
 */
#include "tracelog.h"
#include "tracelog-flush.h"

#include "LogBudget_p.h"
#include "LogSession_p.h"
#include "MessageFormat_p.h"
#include "CountedLines_p.h"

using tracelog::detail::LogSession;

namespace {

// Every entry point ends here or in a guarded call: logging never throws into its caller.
void logFormatted(bool kr, int level, const char *module, const char *file, int line,
                  const tvc_log_fields_t *fields, int argc, const char *format,
                  va_list args) noexcept
{
    // Formatting, fetching the session and storing all sit inside the try: the function is
    // noexcept, so an exception that got past it, such as a failed allocation, would end the
    // process. The line is dropped instead. With argc 2, the format "%d %d" and the arguments 3
    // and 7, the session gets "3 7".
    try {
        const std::string message = tracelog::detail::formatMessage(argc, format, args);
        LogSession::instance().log(kr, level, module, file, line, fields, message);
    } catch (...) {
    }
}

// The session is fetched inside the try as well, so a failure while it is first built is swallowed
// too. The call runs before guarded returns, which is why the lambdas below may capture their
// caller's parameters by reference.
template<typename Call>
void guarded(Call call) noexcept
{
    try {
        call(LogSession::instance());
    } catch (...) {
    }
}

} // namespace

// C++ cannot pass "..." on to another function, so each level needs a body that opens its own
// va_list. As logFormatted is noexcept, va_end is always reached.
#define TVC_LEVEL_FUNCTION(name, level)                                                            \
    void name(bool kr, const char *module, const char *file, int line, int argc,                   \
              const char *format, ...)                                                             \
    {                                                                                              \
        va_list args;                                                                              \
        va_start(args, format);                                                                    \
        logFormatted(kr, level, module, file, line, nullptr, argc, format, args);                  \
        va_end(args);                                                                              \
    }

TVC_LEVEL_FUNCTION(tvc_info, TVC_LOG_INFO)
TVC_LEVEL_FUNCTION(tvc_warn, TVC_LOG_WARN)
TVC_LEVEL_FUNCTION(tvc_error, TVC_LOG_ERROR)
TVC_LEVEL_FUNCTION(tvc_debug, TVC_LOG_DEBUG)

#undef TVC_LEVEL_FUNCTION

void tvc_log(bool kr, tvc_log_level_t level, const char *module, const char *file, int line,
             int argc, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    logFormatted(kr, level, module, file, line, nullptr, argc, format, args);
    va_end(args);
}

void tvc_logva(bool kr, tvc_log_level_t level, const char *module, const char *file, int line,
               int argc, const char *format, va_list args)
{
    // The caller started args and must end it; after this call its value must not be read again
    // without a new va_start.
    logFormatted(kr, level, module, file, line, nullptr, argc, format, args);
}

void tvc_logex(bool kr, tvc_log_level_t level, const char *module, const char *file, int line,
               const tvc_log_fields_t &fields, int argc, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // The fields travel as a pointer so that the calls without fields can share logFormatted by
    // passing null.
    logFormatted(kr, level, module, file, line, &fields, argc, format, args);
    va_end(args);
}

void tvc_logvaex(bool kr, tvc_log_level_t level, const char *module, const char *file, int line,
                 const tvc_log_fields_t &fields, int argc, const char *format, va_list args)
{
    logFormatted(kr, level, module, file, line, &fields, argc, format, args);
}

void tvc_log_counted(const char *module, const char *file, int line, const char *text)
{
    try {
        tracelog::detail::CountedLines::instance().count(module, file, line, text ? text : "");
    } catch (...) {
    }
}

void tvc_log_refusal(const char *module, const char *file, int line, const char *kind)
{
    try {
        // The prefix becomes part of the counted text, so each kind is counted apart. Ten refusals
        // of "wrong key" within one second, then a flush, give "refused: wrong key" and "refused:
        // wrong key (9 more in the last second)". A null kind must become an empty text first, as
        // appending a null pointer to a std::string is undefined.
        tracelog::detail::CountedLines::instance().count(module, file, line, std::string("refused: ") + (kind ? kind : ""));
    } catch (...) {
    }
}

void tvc_ui_step(bool kr, const char *module, const char *controls, const char *action,
                 const char *file, int line)
{
    guarded([&](LogSession &s) { s.uiStep(kr, module, controls, action, file, line, nullptr); });
}

void tvc_ui_stepex(bool kr, const char *module, const char *controls, const char *action,
                   const char *file, int line, const tvc_log_fields_t &fields)
{
    guarded([&](LogSession &s) { s.uiStep(kr, module, controls, action, file, line, &fields); });
}

void tvc_action_log(bool kr, const char *module, const char *controls, const char *action,
                    const char *file, int line)
{
    guarded([&](LogSession &s) { s.actionLog(kr, module, controls, action, file, line); });
}

void tvc_log_init(const char *projectId, const char *secondProjectId, const char *version,
                  const char *logType)
{
    guarded([&](LogSession &s) { s.init(projectId, secondProjectId, version, logType); });
}

void tvc_log_cleanup()
{
    // Counts first: they turn into log lines of their own, and a line logged after the cleanup
    // would open the file again.
    guarded([](LogSession &s) {
        tracelog::detail::CountedLines::instance().flushCounts();
        s.cleanup();
    });
}

void tvc_log_flush()
{
    // The waiting counts have to become lines before the flush, or it would return without them in
    // the file.
    guarded([](LogSession &s) {
        tracelog::detail::CountedLines::instance().flushCounts();
        s.flush();
    });
}

void tvc_log_flush_on_crash()
{
    // Unlike tvc_log_flush, this does not turn waiting counts into lines; it only deals with what
    // the session already holds.
    LogSession::instance().flushFromSignal();
}

void tvc_log_prune(std::size_t maxLogs)
{
    guarded([&](LogSession &s) { s.prune(maxLogs); });
}

void tvc_log_set_caps(std::size_t fileBytes, std::size_t sessionBytes)
{
    tracelog::detail::LogBudget::instance().setCaps(fileBytes, sessionBytes);
}

void tvc_add_global_field(const char *key, const char *value, tvc_set_tag_t tag)
{
    guarded([&](LogSession &s) { s.addGlobalField(key, value, tag); });
}

void tvc_set_user_id(const char *id, tvc_set_tag_t tag)
{
    guarded([&](LogSession &s) { s.setUserId(id, tag); });
}

void tvc_set_gcc(const char *countryCode)
{
    guarded([&](LogSession &s) { s.setGcc(countryCode); });
}

void tvc_set_log_handler(tvc_log_handler_t handler, void *param)
{
    guarded([&](LogSession &s) { s.setLogHandler(handler, param); });
}

void tvc_reset_log_handler()
{
    // Handler and param are cleared together through the setter, so a reset and a null handler
    // take the same path.
    guarded([](LogSession &s) { s.setLogHandler(nullptr, nullptr); });
}

void tvc_set_action_log_handler(tvc_action_log_handler_t handler, void *param)
{
    guarded([&](LogSession &s) { s.setActionLogHandler(handler, param); });
}

void tvc_reset_action_log_handler()
{
    guarded([](LogSession &s) { s.setActionLogHandler(nullptr, nullptr); });
}

void tvc_runtime_stats(tvc_runtime_stats_type_t type, std::chrono::steady_clock::time_point time,
                       const std::map<std::string, std::string> &record)
{
    guarded([&](LogSession &s) { s.runtimeStats(type, time, record); });
}

void tvc_subprocess_exception(const char *process, const char *pid, const char *src)
{
    guarded([&](LogSession &s) { s.subprocessException(process, pid, src); });
}

std::vector<std::uint32_t> tvc_get_logger_pids()
{
    return {};
}
