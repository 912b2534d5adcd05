#pragma once
// The process-wide state of tracelog: the line context, handlers, the log file and the test
// capture, and the path of each record from the caller to them.

#include "LogContext_p.h"
#include "LogEntry_p.h"
#include "LogFile_p.h"
#include "tracelog.h"
#include "tracelog-testing.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tracelog::detail {

class LogSession {
public:
    // Never destroyed, so that lines logged from static destructors still find it.
    static LogSession &instance();

    void log(bool kr, int level, const char *module, const char *file, int line,
             const tvc_log_fields_t *fields, const std::string &message);
    void uiStep(bool kr, const char *module, const char *controls, const char *action,
                const char *file, int line, const tvc_log_fields_t *fields);
    void actionLog(bool kr, const char *module, const char *controls, const char *action,
                   const char *file, int line);
    void runtimeStats(int type, std::chrono::steady_clock::time_point time,
                      const std::map<std::string, std::string> &record);
    void subprocessException(const char *process, const char *pid, const char *src);

    // Start-up's pruning of the log folder: the newest files, restricted ones with their own.
    void prune(std::size_t keep);

    void flush();
    void flushFromSignal();

    void init(const char *projectId, const char *secondProjectId, const char *version,
              const char *logType);
    void cleanup();

    void addGlobalField(const char *key, const char *value, int tag);
    void setUserId(const char *id, int tag);
    void setGcc(const char *countryCode);

    void setLogHandler(tvc_log_handler_t handler, void *param);
    void setActionLogHandler(tvc_action_log_handler_t handler, void *param);

    void setCapturing(bool on);
    std::vector<testing::Record> captured();
    void clearCaptured();
    std::string currentLogFilePath();
    std::string currentRestrictedLogFilePath();

private:
    LogSession();

    std::shared_ptr<const LogContext> context();
    template<typename Change>
    void changeContext(Change change);
    // Writes the entry and keeps it when capturing; handlers are the caller's business.
    void submit(const LogEntry &entry);

    std::mutex m_stateMutex; // context, handlers, session flag
    std::shared_ptr<const LogContext> m_context;
    tvc_log_handler_t m_logHandler = nullptr;
    void *m_logHandlerParam = nullptr;
    tvc_action_log_handler_t m_actionHandler = nullptr;
    void *m_actionHandlerParam = nullptr;
    bool m_sessionOpen = false;

    LogFile m_file;
    // Flagged lines (full URLs, response bodies, user data) never go into the shared file.
    LogFile m_restrictedFile {"restricted"};

    std::atomic<bool> m_capturing {false};
    std::mutex m_captureMutex;
    std::vector<testing::Record> m_captured;
};

} // namespace tracelog::detail
