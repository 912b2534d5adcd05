#pragma once
// The logging library: log lines, user-interface steps and action logs written as JSON lines
// into the user's log folder, with global fields, user ids and line handlers.
//
// Every entry point may be called from any thread, before any application object exists, and
// never fails visibly: nothing is thrown, nothing is printed, a line that cannot be stored is
// dropped. Lines go to $XDG_CONFIG_HOME/TalvoCast/tracelog/<logType>-<yyyymmdd>-<pid>.jsonl
// (XDG_CONFIG_HOME defaults to $HOME/.config), one JSON object per line; upload is a no-op.
// Flagged lines (kr true) go only to the file of the same name in tracelog/restricted/, a folder
// kept owner-only. The logs are bounded (see tvc_log_set_caps). Runtime statistics lines show the values of the request headers
// Authorization, Proxy-Authorization, Cookie and Set-Cookie as "***", and their "url" with its
// user information and query values as "***"; the whole address goes to the restricted file.

#include "tracelog_global.h"

#include <chrono>
#include <cstddef>
#include <cstdarg>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

enum tvc_log_level_t {
    TVC_LOG_ERROR = 0,
    TVC_LOG_WARN = 1,
    TVC_LOG_INFO = 2,
    TVC_LOG_DEBUG = 3,
};

// What a global field or user id is for. Values outside these are ignored.
enum tvc_set_tag_t : int {
    TVC_SET_TAG_GENERAL = 0, // every line: session ids, hardware fields
    TVC_SET_TAG_REPORT = 1,  // crash and freeze reports
    TVC_SET_TAG_SECOND = 2,  // the second (regional) user id
};

enum tvc_runtime_stats_type_t {
    TVC_RUNTIME_STATS_POST_STATUS = 0,
    TVC_RUNTIME_STATS_SESSION_START = 1,
    TVC_RUNTIME_STATS_STREAM_START = 2,
    TVC_RUNTIME_STATS_STREAM_STOP = 3,
    TVC_RUNTIME_STATS_RECORD_START = 4,
    TVC_RUNTIME_STATS_RECORD_STOP = 5,
};

// Ordered (key, value) pairs of one call; tracelog copies what it keeps.
using tvc_log_fields_t = std::vector<std::pair<const char *, const char *>>;
using tvc_time_t = std::chrono::system_clock::time_point;

// argc is the number of printf arguments after the format. With argc 0 the format is literal
// text ("%%" reads as "%"); with argc -1 the count is unknown and the format is expanded; a
// format that needs more arguments than argc gives, or holds %n, is written as literal text.
// Null module, file, format and field pointers are written as empty texts (null field values as
// JSON null).
TRACELOG_API void tvc_info(bool kr, const char *module, const char *file, int line, int argc,
                           const char *format, ...) __attribute__((format(printf, 6, 7)));
TRACELOG_API void tvc_warn(bool kr, const char *module, const char *file, int line, int argc,
                           const char *format, ...) __attribute__((format(printf, 6, 7)));
TRACELOG_API void tvc_error(bool kr, const char *module, const char *file, int line, int argc,
                            const char *format, ...) __attribute__((format(printf, 6, 7)));
TRACELOG_API void tvc_debug(bool kr, const char *module, const char *file, int line, int argc,
                            const char *format, ...) __attribute__((format(printf, 6, 7)));

TRACELOG_API void tvc_log(bool kr, tvc_log_level_t level, const char *module, const char *file,
                          int line, int argc, const char *format, ...)
    __attribute__((format(printf, 7, 8)));
TRACELOG_API void tvc_logva(bool kr, tvc_log_level_t level, const char *module, const char *file,
                            int line, int argc, const char *format, va_list args)
    __attribute__((format(printf, 7, 0)));
TRACELOG_API void tvc_logex(bool kr, tvc_log_level_t level, const char *module, const char *file,
                            int line, const tvc_log_fields_t &fields, int argc, const char *format,
                            ...) __attribute__((format(printf, 8, 9)));
TRACELOG_API void tvc_logvaex(bool kr, tvc_log_level_t level, const char *module,
                              const char *file, int line, const tvc_log_fields_t &fields, int argc,
                              const char *format, va_list args)
    __attribute__((format(printf, 8, 0)));

// A line that a stranger can make the program write again and again (a connection, a frame it
// cannot use): text says what happened in the program's own words, never with bytes the stranger
// sent. The first line of a text is logged at once; the next ones within its second are counted
// and logged as one line with their number when the second is over, so that a flood writes a
// line a second.
TRACELOG_API void tvc_log_counted(const char *module, const char *file, int line, const char *text);
// The same for a stranger refused at one of the program's doors: "refused: " and the kind (which
// door, and why).
TRACELOG_API void tvc_log_refusal(const char *module, const char *file, int line, const char *kind);

TRACELOG_API void tvc_ui_step(bool kr, const char *module, const char *controls,
                              const char *action, const char *file, int line);
TRACELOG_API void tvc_ui_stepex(bool kr, const char *module, const char *controls,
                                const char *action, const char *file, int line,
                                const tvc_log_fields_t &fields);
TRACELOG_API void tvc_action_log(bool kr, const char *module, const char *controls,
                                 const char *action, const char *file, int line);

// Opens the log session: later lines go to the file of logType (default "talvo-log"; characters
// other than letters, digits, '.', '_' and '-' become '_') and carry the version.
TRACELOG_API void tvc_log_init(const char *projectId, const char *secondProjectId,
                               const char *version, const char *logType);
// Ends the session and closes the file; a later line opens it again.
TRACELOG_API void tvc_log_cleanup();
// Size caps of the logs, in bytes. A file that reaches its cap keeps its newest lines, about half
// the cap, behind one line that says how much was dropped; when all the files this process wrote
// (restricted ones among them) reach the session's cap, its oldest closed files are removed. The
// defaults hold a day-long live with debug lines and keep a flood from filling the disk.
constexpr std::size_t TVC_LOG_DEFAULT_FILE_CAP = std::size_t(64) << 20;
constexpr std::size_t TVC_LOG_DEFAULT_SESSION_CAP = std::size_t(256) << 20;
// 0 takes the default; a file's cap is at least 16 KiB and at most half the session's.
TRACELOG_API void tvc_log_set_caps(std::size_t fileBytes, std::size_t sessionBytes);

// Removes the oldest log files so that at most maxLogs remain (this process's own are always
// kept); a restricted file goes with the log file of its name.
TRACELOG_API void tvc_log_prune(std::size_t maxLogs);

// A field of every later line; a key set again keeps its place and takes the new value.
TRACELOG_API void tvc_add_global_field(const char *key, const char *value, tvc_set_tag_t tag);
// An empty or null id clears the id of that tag.
TRACELOG_API void tvc_set_user_id(const char *id, tvc_set_tag_t tag);
TRACELOG_API void tvc_set_gcc(const char *countryCode);

// The line handler sees every log line (not user-interface steps or action logs); the action
// handler sees every tvc_action_log (not user-interface steps). Both run on the logging thread
// after the line was stored; a line logged from inside a handler is stored but reaches no
// handler. A null handler is the same as a reset. A line already on its way on another thread may
// still reach the old handler just after a reset returns.
using tvc_log_handler_t = void (*)(bool kr, tvc_log_level_t level, const char *module,
                                   const tvc_time_t &time, std::uint32_t threadId,
                                   const char *file, int line, const char *message, void *param);
using tvc_action_log_handler_t = void (*)(bool kr, const char *module, const tvc_time_t &time,
                                          std::uint32_t threadId, const char *controls,
                                          const char *action, const char *file, int line,
                                          void *param);
TRACELOG_API void tvc_set_log_handler(tvc_log_handler_t handler, void *param);
TRACELOG_API void tvc_reset_log_handler();
TRACELOG_API void tvc_set_action_log_handler(tvc_action_log_handler_t handler, void *param);
TRACELOG_API void tvc_reset_action_log_handler();

TRACELOG_API void tvc_runtime_stats(tvc_runtime_stats_type_t type,
                                    std::chrono::steady_clock::time_point time,
                                    const std::map<std::string, std::string> &record);
TRACELOG_API void tvc_subprocess_exception(const char *process, const char *pid, const char *src);

// Lines are written in-process, so there are no logger processes: the list is empty.
TRACELOG_API std::vector<std::uint32_t> tvc_get_logger_pids();
