#pragma once
// The JSON text of a log line: strings escaped and made valid UTF-8, and time stamps.

#include "tracelog.h"

#include <string>
#include <string_view>

namespace tracelog::detail {

// Appends text as a quoted JSON string; bytes that are not valid UTF-8 become U+FFFD.
void appendJsonString(std::string &out, std::string_view text);
// ISO-8601 in UTC with milliseconds, e.g. 2024-05-01T12:34:56.789Z.
std::string isoTime(tvc_time_t time);

} // namespace tracelog::detail
