#pragma once
// The text of a log line from its printf-style format, guarded against missing arguments.

#include <cstdarg>
#include <string>

namespace tracelog::detail {

// argc 0: the format is literal text with "%%" read as "%". argc < 0: the count is unknown and
// the format is expanded. A format that needs more than argc arguments, holds %n or a broken
// conversion, or fails to expand, is taken as literal text too. Null reads as empty.
std::string formatMessage(int argc, const char *format, va_list args);
std::string literalText(const char *format);

} // namespace tracelog::detail
