/*
 * Gathers the data of one log line and turns it into a JSON object or a testing record. The
 * constructor stamps time, process and thread; once the other members are filled in, toJson()
 * writes them in a fixed order, leaving out the message, step and stats parts whose flags are
 * unset. The members already rendered in LogContext come last. toRecord() copies the data and
 * takes the finished JSON text as given.
 */
#include "LogEntry_p.h"

#include "JsonText_p.h"

#include <unistd.h>

namespace tracelog::detail {

namespace {

// An unlisted number gives "unknown"; toJson() writes the number beside the name, so it is not
// lost. statsName() works the same way.
const char *levelName(int level)
{
    switch (level) {
    case TVC_LOG_ERROR: return "error";
    case TVC_LOG_WARN: return "warn";
    case TVC_LOG_INFO: return "info";
    case TVC_LOG_DEBUG: return "debug";
    default: return "unknown";
    }
}

const char *statsName(int type)
{
    switch (type) {
    case TVC_RUNTIME_STATS_POST_STATUS: return "postStatus";
    case TVC_RUNTIME_STATS_SESSION_START: return "sessionStart";
    case TVC_RUNTIME_STATS_STREAM_START: return "streamStart";
    case TVC_RUNTIME_STATS_STREAM_STOP: return "streamStop";
    case TVC_RUNTIME_STATS_RECORD_START: return "recordStart";
    case TVC_RUNTIME_STATS_RECORD_STOP: return "recordStop";
    default: return "unknown";
    }
}

// The leading comma means that another member must already stand in the object; toJson() writes
// "time" first for that reason. The name goes out unescaped, so it must need no escaping.
void appendMember(std::string &out, const char *name, std::string_view value)
{
    out += ",\"";
    out += name;
    out += "\":";
    appendJsonString(out, value);
}

void appendMember(std::string &out, const char *name, long long value)
{
    out += ",\"";
    out += name;
    out += "\":";
    out += std::to_string(value);
}

} // namespace

// The thread id is that of the constructing thread, so the entry has to be made on the thread that
// logs.
LogEntry::LogEntry(const char *entryType)
    : type(entryType)
    , time(std::chrono::system_clock::now())
    , pid(static_cast<std::uint32_t>(::getpid()))
    , threadId(static_cast<std::uint32_t>(::gettid()))
{
}

void LogEntry::addFields(const tvc_log_fields_t &list)
{
    fields.reserve(fields.size() + list.size());
    for (const auto &[key, value] : list) {
        addField(orEmpty(key), value);
    }
}

void LogEntry::addField(std::string_view key, const char *value)
{
    // The flag lets toJson() write null for a missing value and "" for an empty one.
    fields.push_back({key, orEmpty(value), value == nullptr});
}

std::string LogEntry::toJson(const LogContext &context) const
{
    std::string out;
    out.reserve(256 + message.size() + context.json.size());
    out += "{\"time\":";
    appendJsonString(out, isoTime(time));
    appendMember(out, "pid", static_cast<long long>(pid));
    appendMember(out, "tid", static_cast<long long>(threadId));
    appendMember(out, "type", type);
    out += kr ? ",\"kr\":true" : ",\"kr\":false";
    // A negative level is written only along with a message.
    if (level >= 0 || hasMessage) {
        appendMember(out, "level", level);
        appendMember(out, "levelName", levelName(level));
    }
    appendMember(out, "module", module);
    appendMember(out, "file", file);
    appendMember(out, "line", line);
    if (hasMessage) {
        appendMember(out, "message", message);
    }
    if (hasStep) {
        appendMember(out, "controls", controls);
        appendMember(out, "action", action);
    }
    if (hasStats) {
        appendMember(out, "statsType", statsType);
        appendMember(out, "statsName", statsName(statsType));
        appendMember(out, "eventTime", isoTime(eventTime));
    }
    // In the caller's order; a repeated key is written as often as it was given.
    out += ",\"fields\":{";
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) {
            out += ',';
        }
        appendJsonString(out, fields[i].key);
        out += ':';
        if (fields[i].isNull) {
            out += "null";
        } else {
            appendJsonString(out, fields[i].value);
        }
    }
    out += '}';
    // Either empty or members that each start with a comma, which fits because "fields" is written
    // even when it has no entries.
    out += context.json;
    out += '}';
    return out;
}

testing::Record LogEntry::toRecord(const LogContext &context, const std::string &json) const
{
    testing::Record record;
    record.type = type;
    record.time = isoTime(time);
    record.pid = pid;
    record.threadId = threadId;
    record.kr = kr;
    record.level = level;
    record.module = module;
    record.file = file;
    record.line = line;
    record.message = message;
    record.controls = controls;
    record.action = action;
    record.statsType = statsType;
    record.fields.reserve(fields.size());
    for (const auto &field : fields) {
        // Only key and value are copied; that a value was null shows in json alone.
        record.fields.emplace_back(field.key, field.value);
    }
    record.globalFields = context.globalFields;
    record.userIds = context.userIds;
    record.gcc = context.gcc;
    record.version = context.version;
    record.json = json;
    return record;
}

} // namespace tracelog::detail
