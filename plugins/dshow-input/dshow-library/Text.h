#pragma once
// UTF-8 and UTF-16 conversions of the library's wide texts, and the small text rules it uses.

#include "dshow-library_global.h"

#include <string>

namespace DShow {

DSHOW_EXPORT std::u16string FromUtf8(const std::string &text);
DSHOW_EXPORT std::string ToUtf8(const std::u16string &text);
// ASCII letters only, as the device rules compare.
DSHOW_EXPORT std::u16string AsciiUpper(std::u16string text);
DSHOW_EXPORT std::u16string AsciiLower(std::u16string text);
inline bool Contains(const std::u16string &text, const char16_t *part) { return text.find(part) != std::u16string::npos; }

} // namespace DShow
