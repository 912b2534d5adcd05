#pragma once
// What every line carries besides its own data: version, global fields, user ids, country code.
// Kept immutable and shared, with its JSON rendered once per change rather than once per line.

#include "tracelog-testing.h"

#include <array>
#include <string>
#include <vector>

namespace tracelog::detail {

struct LogContext {
    std::string version;
    std::vector<testing::GlobalField> globalFields; // in the order they were first set
    std::array<std::string, 3> userIds;              // by tag
    std::string gcc;
    std::string json; // members to append to a line's object, each led by a comma

    void setGlobalField(int tag, const std::string &key, const std::string &value);
    void render();
};

} // namespace tracelog::detail
