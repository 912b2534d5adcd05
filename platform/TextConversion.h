#pragma once
// Conversion between UTF-8 byte strings and UTF-16 strings (the platform's wide-text form).

#include "tvcplatform_global.h"

#include <string>

namespace tvc::platform {

// Both read up to the terminating zero; a null pointer gives an empty string. Ill-formed input
// (a lone surrogate, an invalid UTF-8 sequence) becomes U+FFFD.
TVCPLATFORM_API std::string utf16ToUtf8(const char16_t *text);
TVCPLATFORM_API std::u16string utf8ToUtf16(const char *text);

} // namespace tvc::platform
