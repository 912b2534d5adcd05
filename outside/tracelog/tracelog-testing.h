#pragma once
// Read-back of what tracelog logged, for tests: while capture is on, every record is also kept in
// memory as it was written. Capture is off by default and costs nothing then.

#include "tracelog_global.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tracelog::testing {

struct GlobalField {
    int tag = 0;
    std::string key;
    std::string value;
};

struct Record {
    // "log", "uiStep", "action", "runtimeStats", "subprocessException" or "session".
    std::string type;
    std::string time; // ISO-8601 UTC with milliseconds, as written
    std::uint32_t pid = 0;
    std::uint32_t threadId = 0;
    bool kr = false;
    int level = -1; // log lines only
    std::string module;
    std::string file;
    int line = 0;
    std::string message;  // log lines
    std::string controls; // user-interface steps and action logs
    std::string action;
    int statsType = -1; // runtime statistics only
    // In order; a null value reads as an empty text here (JSON null in the file).
    std::vector<std::pair<std::string, std::string>> fields;
    // What was in force when the record was written.
    std::vector<GlobalField> globalFields;
    std::array<std::string, 3> userIds; // by tag
    std::string gcc;
    std::string version;
    std::string json; // the line as written, without its newline
};

TRACELOG_API void startCapture();
TRACELOG_API void stopCapture();
TRACELOG_API std::vector<Record> captured();
TRACELOG_API void clearCaptured();
// The file that holds the current lines, or the one the next line would open.
TRACELOG_API std::string currentLogFilePath();
// The same for flagged lines, which go to a file of the same name in the folder "restricted".
TRACELOG_API std::string currentRestrictedLogFilePath();

} // namespace tracelog::testing
