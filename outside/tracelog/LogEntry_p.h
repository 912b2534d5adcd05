#pragma once
// One record on its way to the file: views of the caller's data, rendered as one JSON line.

#include "LogContext_p.h"
#include "tracelog.h"
#include "tracelog-testing.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tracelog::detail {

struct FieldView {
    std::string_view key;
    std::string_view value;
    bool isNull = false;
};

struct LogEntry {
    const char *type = "log";
    tvc_time_t time;
    std::uint32_t pid = 0;
    std::uint32_t threadId = 0;
    bool kr = false;
    int level = -1; // written for log lines only
    std::string_view module;
    std::string_view file;
    int line = 0;
    bool hasMessage = false;
    std::string_view message;
    bool hasStep = false;
    std::string_view controls;
    std::string_view action;
    bool hasStats = false;
    int statsType = -1;
    tvc_time_t eventTime;
    std::vector<FieldView> fields;

    // Type, time, process and thread filled in for now and the calling thread.
    explicit LogEntry(const char *entryType);

    void addFields(const tvc_log_fields_t &list);
    void addField(std::string_view key, const char *value);

    std::string toJson(const LogContext &context) const;
    testing::Record toRecord(const LogContext &context, const std::string &json) const;
};

// Empty for null, so that no caller's null reaches a string or a handler.
inline const char *orEmpty(const char *text)
{
    return text ? text : "";
}

} // namespace tracelog::detail
