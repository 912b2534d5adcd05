/*
 * Converts zero-terminated text between UTF-16 and UTF-8, encoding by hand in one direction and
 * leaving the other to Qt's decoder.
 */
#include "TextConversion.h"

#include <QString>

namespace tvc::platform {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Does not check code: the caller passes no surrogates and nothing above 0x10FFFF. U+20AC takes
// the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::string utf16ToUtf8(const char16_t *text)
{
    std::string out;
    if (!text) {
        return out;
    }
    for (const char16_t *p = text; *p; ++p) {
        const char16_t unit = *p;
        // Reading p[1] stays within the text, since the last unit is followed by the terminating
        // zero, which is no low surrogate.
        if (isHighSurrogate(unit) && isLowSurrogate(p[1])) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // increment consumes the low half.
            const char16_t low = *++p;
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            // This unit alone is replaced; the next one is judged on its own.
            appendUtf8(out, replacementCharacter);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string utf8ToUtf16(const char *text)
{
    if (!text || !*text) {
        return std::u16string();
    }
    // Qt's decoder replaces every ill-formed sequence with U+FFFD.
    return QString::fromUtf8(text).toStdU16String();
}

} // namespace tvc::platform
