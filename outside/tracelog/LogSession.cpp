/*
 * Turns each logging call into a LogEntry, renders it to one JSON line with the current context
 * and queues that line for the ordinary or the restricted file. Every kind of line goes through
 * submit(), which works on a snapshot of the context, so a setter on another thread never alters a
 * line halfway. m_stateMutex guards the context pointer, the handlers and the session-open flag;
 * m_captureMutex guards only the captured records. Handlers run on the logging thread, after their
 * line is queued and with neither lock held.
 */
#include "LogSession_p.h"

#include "LogWriter_p.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tracelog::detail {

namespace {

// Set while a handler runs on this thread: its own lines are stored but reach no handler.
thread_local bool t_inHandler = false;

// The destructor clears the flag rather than restoring an earlier value. That is enough because
// log() and actionLog() return before making a scope when the flag is already set, so scopes never
// nest.
class HandlerScope {
public:
    HandlerScope() { t_inHandler = true; }
    ~HandlerScope() { t_inHandler = false; }
    HandlerScope(const HandlerScope &) = delete;
    HandlerScope &operator=(const HandlerScope &) = delete;
};

// setUserId() uses the tag as an index into userIds, so this check has to come before that access.
// Both ends of the range are valid.
bool validTag(int tag)
{
    return tag >= TVC_SET_TAG_GENERAL && tag <= TVC_SET_TAG_SECOND;
}

// The log type names a file: anything that could leave the folder or confuse a shell becomes '_'.
std::string fileSafe(const char *logType)
{
    std::string name = orEmpty(logType);
    if (name.empty()) {
        return "talvo-log";
    }
    for (char &c : name) {
        // Spelled-out ranges keep the result independent of the locale. "a/b c" becomes "a_b_c",
        // and each byte of a multi-byte character becomes its own '_'.
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '.' || c == '_' || c == '-';
        if (!safe) {
            c = '_';
        }
    }
    return name;
}

// Request headers whose values are credentials: runtime statistics lines show them masked.
bool isSecretHeader(const std::string &key)
{
    static const std::string prefix = "header-";
    if (key.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    const std::string name = key.substr(prefix.size());
    // Only the key's letters are lowered before comparing, so names in this list must be written
    // in lower case.
    for (const char *secret : {"authorization", "proxy-authorization", "cookie", "set-cookie"}) {
        const std::string_view expected(secret);
        if (name.size() == expected.size()
            && std::equal(name.begin(), name.end(), expected.begin(), [](char a, char b) {
                   // The cast matters: std::tolower is undefined for a negative char.
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               })) {
            return true;
        }
    }
    return false;
}

// The address with its user information and every query value as "***": the gateway signature
// and a user's data stay out of the ordinary log. Names and the path are kept.
std::string maskedUrl(const std::string &url)
{
    std::string out = url;
    const std::size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const std::size_t hostStart = scheme + 3;
        const std::size_t hostEnd = out.find_first_of("/?#", hostStart);
        // The search runs backwards from the end of the host part, so an '@' in the path or query
        // is not taken for the separator, and one inside the password is masked with the rest.
        const std::size_t at = out.rfind('@', hostEnd == std::string::npos ? out.size() : hostEnd);
        if (at != std::string::npos && at >= hostStart) {
            out.replace(hostStart, at - hostStart, "***");
        }
    }
    // Looked up only now, since the replacement above may have shifted every later position.
    const std::size_t query = out.find('?');
    if (query == std::string::npos) {
        return out;
    }
    const std::size_t fragment = out.find('#', query);
    const std::string tail = fragment == std::string::npos ? std::string() : out.substr(fragment);
    const std::string pairs = out.substr(query + 1, fragment == std::string::npos ? std::string::npos : fragment - query - 1);
    std::string masked;
    std::size_t start = 0;
    // With <= a trailing '&' survives: for "a=1&" the second round starts at 4, the size, and adds
    // an empty pair, giving "a=***&". Empty pairs at the front are kept by the start > 0 test
    // below.
    while (start <= pairs.size()) {
        std::size_t end = pairs.find('&', start);
        if (end == std::string::npos) {
            end = pairs.size();
        }
        const std::string pair = pairs.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (!masked.empty() || start > 0) {
            masked += '&';
        }
        masked += equals == std::string::npos ? pair : pair.substr(0, equals) + "=***";
        start = end + 1;
    }
    return out.substr(0, query + 1) + masked + tail;
}

} // namespace

LogSession &LogSession::instance()
{
    // Never deleted, so code that still logs while static objects are being destroyed finds a live
    // session.
    static LogSession *session = new LogSession;
    return *session;
}

LogSession::LogSession()
    : m_context(std::make_shared<LogContext>())
{
}

std::shared_ptr<const LogContext> LogSession::context()
{
    // The lock covers just the copy of the pointer. The context behind it is not edited once
    // published, so the caller can read it without a lock.
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_context;
}

// Copies the context, changes and renders the copy, then publishes it; lines being rendered keep
// the old one. The lock is held from copy to publication, otherwise two changes at once could lose
// one. The change therefore runs under m_stateMutex and must not log or call context(), which
// would lock it again.
template<typename Change>
void LogSession::changeContext(Change change)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    auto next = std::make_shared<LogContext>(*m_context);
    change(*next);
    next->render();
    m_context = std::move(next);
}

// The entry holds views of the caller's data, so it is rendered here, before the caller returns;
// only the finished string travels to the writer. A captured record is made from the line without
// its newline.
void LogSession::submit(const LogEntry &entry)
{
    const auto ctx = context();
    std::string line = entry.toJson(*ctx);
    if (m_capturing.load(std::memory_order_relaxed)) {
        testing::Record record = entry.toRecord(*ctx, line);
        std::lock_guard<std::mutex> lock(m_captureMutex);
        m_captured.push_back(std::move(record));
    }
    line += '\n';
    LogWriter::instance().write(entry.kr ? m_restrictedFile : m_file, std::move(line));
}

void LogSession::log(bool kr, int level, const char *module, const char *file, int line,
                     const tvc_log_fields_t *fields, const std::string &message)
{
    LogEntry entry("log");
    entry.kr = kr;
    entry.level = level;
    entry.module = orEmpty(module);
    entry.file = orEmpty(file);
    entry.line = line;
    entry.hasMessage = true;
    entry.message = message;
    if (fields) {
        entry.addFields(*fields);
    }
    submit(entry);

    if (t_inHandler) {
        return;
    }
    // Handler and parameter are copied together under the lock and called outside it, so a handler
    // may itself log or replace the handler without a deadlock.
    tvc_log_handler_t handler;
    void *param;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        handler = m_logHandler;
        param = m_logHandlerParam;
    }
    if (handler) {
        HandlerScope scope;
        handler(kr, static_cast<tvc_log_level_t>(level), orEmpty(module), entry.time,
                entry.threadId, orEmpty(file), line, message.c_str(), param);
    }
}

// Unlike actionLog(), this stores its line and calls no handler.
void LogSession::uiStep(bool kr, const char *module, const char *controls, const char *action,
                        const char *file, int line, const tvc_log_fields_t *fields)
{
    LogEntry entry("uiStep");
    entry.kr = kr;
    entry.module = orEmpty(module);
    entry.file = orEmpty(file);
    entry.line = line;
    entry.hasStep = true;
    entry.controls = orEmpty(controls);
    entry.action = orEmpty(action);
    if (fields) {
        entry.addFields(*fields);
    }
    submit(entry);
}

void LogSession::actionLog(bool kr, const char *module, const char *controls, const char *action,
                           const char *file, int line)
{
    LogEntry entry("action");
    entry.kr = kr;
    entry.module = orEmpty(module);
    entry.file = orEmpty(file);
    entry.line = line;
    entry.hasStep = true;
    entry.controls = orEmpty(controls);
    entry.action = orEmpty(action);
    submit(entry);

    // The flag is shared with log(), so a line logged from inside an action handler does not reach
    // the log handler either, and the other way round.
    if (t_inHandler) {
        return;
    }
    tvc_action_log_handler_t handler;
    void *param;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        handler = m_actionHandler;
        param = m_actionHandlerParam;
    }
    if (handler) {
        HandlerScope scope;
        handler(kr, orEmpty(module), entry.time, entry.threadId, orEmpty(controls),
                orEmpty(action), orEmpty(file), line, param);
    }
}

void LogSession::runtimeStats(int type, std::chrono::steady_clock::time_point time,
                              const std::map<std::string, std::string> &record)
{
    LogEntry entry("runtimeStats");
    entry.hasStats = true;
    entry.statsType = type;
    // The steady time point, placed on the wall clock by its distance from now.
    const auto ago = std::chrono::steady_clock::now() - time;
    // With a steady clock now at 100 s and a time point of 97 s, the event is placed 3 s before
    // entry.time.
    entry.eventTime = entry.time - std::chrono::duration_cast<tvc_time_t::duration>(ago);
    entry.fields.reserve(record.size());
    // The full address goes only to the restricted log; credentials go to neither.
    std::string url;
    // The fields are views into the record and into url, so both must outlive the last submit().
    // url is assigned at most once, as map keys are unique, and must not change after its view is
    // stored.
    for (const auto &[key, value] : record) {
        if (key == "url") {
            url = maskedUrl(value);
            entry.fields.push_back({key, url, false});
        } else {
            entry.fields.push_back({key, isSecretHeader(key) ? std::string_view("***") : value, false});
        }
    }
    submit(entry);
    const auto full = record.find("url");
    // An address that masking left unchanged is already complete in the ordinary log, so no second
    // line is written.
    if (full != record.end() && full->second != url) {
        // The same entry is sent again, so both lines carry the same time and thread and can be
        // matched. Secret headers stay masked here, as only the url field is swapped.
        entry.kr = true;
        for (FieldView &field : entry.fields) {
            if (field.key == "url") {
                field.value = full->second;
            }
        }
        submit(entry);
    }
}

void LogSession::subprocessException(const char *process, const char *pid, const char *src)
{
    LogEntry entry("subprocessException");
    entry.addField("process", process);
    entry.addField("pid", pid);
    entry.addField("src", src);
    submit(entry);
}

// The version goes into the context first, so the start line already carries it. Both files get
// the same type, which gives them matching names; prune() relies on that to pair them. The logged
// logType is the cleaned one used in the file name, not the caller's text.
void LogSession::init(const char *projectId, const char *secondProjectId, const char *version,
                      const char *logType)
{
    const std::string type = fileSafe(logType);
    const std::string versionText = orEmpty(version);
    changeContext([&](LogContext &ctx) { ctx.version = versionText; });
    // Lines queued before belong to the file of the old type.
    LogWriter::instance().flush();
    m_file.setLogType(type);
    m_restrictedFile.setLogType(type);
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_sessionOpen = true;
    }
    LogEntry entry("session");
    entry.addField("event", "start");
    entry.addField("projectId", projectId);
    entry.addField("secondProjectId", secondProjectId);
    entry.addField("version", version);
    entry.addField("logType", type.c_str());
    submit(entry);
}

void LogSession::cleanup()
{
    // Read and cleared in one locked step, so repeated or concurrent calls write a single end
    // line. submit() must wait until the lock is released, because it takes m_stateMutex through
    // context().
    bool wasOpen;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        wasOpen = m_sessionOpen;
        m_sessionOpen = false;
    }
    if (wasOpen) {
        LogEntry entry("session");
        entry.addField("event", "end");
        submit(entry);
    }
    // The end line is still queued at this point; closing before the flush would let it open the
    // file again.
    LogWriter::instance().flush();
    m_file.close();
    m_restrictedFile.close();
}

void LogSession::prune(std::size_t keep)
{
    // The count applies to the ordinary folder; a restricted file of another process goes once its
    // namesake there is gone.
    pruneLogFiles(m_file.directory(), m_restrictedFile.directory(), keep);
}

// A null or empty key or an unknown tag is ignored, while a null value is stored as empty text.
void LogSession::addGlobalField(const char *key, const char *value, int tag)
{
    if (!key || !*key || !validTag(tag)) {
        return;
    }
    const std::string keyText = key;
    const std::string valueText = orEmpty(value);
    changeContext([&](LogContext &ctx) { ctx.setGlobalField(tag, keyText, valueText); });
}

void LogSession::setUserId(const char *id, int tag)
{
    if (!validTag(tag)) {
        return;
    }
    // A null id becomes empty text, which replaces the earlier id of this tag only.
    const std::string idText = orEmpty(id);
    changeContext([&](LogContext &ctx) { ctx.userIds[static_cast<size_t>(tag)] = idText; });
}

void LogSession::setGcc(const char *countryCode)
{
    const std::string code = orEmpty(countryCode);
    changeContext([&](LogContext &ctx) { ctx.gcc = code; });
}

// A thread that copied the old handler just before this call may still run it afterwards, so the
// old param has to stay valid until such calls are over.
void LogSession::setLogHandler(tvc_log_handler_t handler, void *param)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_logHandler = handler;
    m_logHandlerParam = handler ? param : nullptr;
}

void LogSession::setActionLogHandler(tvc_action_log_handler_t handler, void *param)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_actionHandler = handler;
    m_actionHandlerParam = handler ? param : nullptr;
}

// Switching capture off keeps the records made so far; clearCaptured() drops them.
void LogSession::setCapturing(bool on)
{
    m_capturing.store(on);
}

std::vector<testing::Record> LogSession::captured()
{
    std::lock_guard<std::mutex> lock(m_captureMutex);
    return m_captured;
}

void LogSession::clearCaptured()
{
    std::lock_guard<std::mutex> lock(m_captureMutex);
    m_captured.clear();
}

void LogSession::flush()
{
    LogWriter::instance().flush();
}

// Takes none of the session's own locks, since the interrupted thread may be holding one.
void LogSession::flushFromSignal()
{
    LogWriter::instance().flushFromSignal();
}

// A test reads the file next: what was logged before is in it.
std::string LogSession::currentLogFilePath()
{
    flush();
    return m_file.currentPath();
}

std::string LogSession::currentRestrictedLogFilePath()
{
    flush();
    return m_restrictedFile.currentPath();
}

} // namespace tracelog::detail
