/*
 * Builds the parts of a log line's JSON that need care: quoted strings and UTC time stamps.
 * appendJsonString() walks the bytes once, escapes ASCII where JSON demands it and hands anything
 * from 0x80 up to validSequence(), which either accepts a whole UTF-8 sequence or says how many
 * bytes one replacement character stands for. Both public functions keep no state between calls.
 */
#include "JsonText_p.h"

#include <cstdio>
#include <ctime>

namespace tracelog::detail {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at text[i], or 0 with `consumed` set to the length of the
// maximal invalid prefix to replace (at least 1).
size_t validSequence(std::string_view text, size_t i, size_t &consumed)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    size_t length = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) {
            lo = 0xA0; // overlong
        } else if (b0 == 0xED) {
            hi = 0x9F; // surrogates
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) {
            lo = 0x90; // overlong
        } else if (b0 == 0xF4) {
            hi = 0x8F; // beyond U+10FFFF
        }
    } else {
        // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF cannot start a sequence, so such a byte is replaced
        // alone.
        consumed = 1;
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        const bool inRange = i + k < text.size()
            && byte(i + k) >= (k == 1 ? lo : 0x80) && byte(i + k) <= (k == 1 ? hi : 0xBF);
        if (!inRange) {
            // E2 82 41 fails at k = 2: the first two bytes become one U+FFFD and 0x41 is read
            // again as "A". A sequence cut off by the end of the text stops here too.
            consumed = k;
            return 0;
        }
    }
    return length;
}

} // namespace

void appendJsonString(std::string &out, std::string_view text)
{
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            size_t consumed = 0;
            const size_t length = validSequence(text, i, consumed);
            if (length) {
                out.append(text.data() + i, length);
                i += length;
            } else {
                out += kReplacement;
                i += consumed;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
}

std::string isoTime(tvc_time_t time)
{
    using namespace std::chrono;
    const auto ms = floor<milliseconds>(time.time_since_epoch()).count();
    auto seconds = static_cast<std::time_t>(ms / 1000);
    int millis = static_cast<int>(ms % 1000);
    // Division rounds toward zero, so times before 1970 need a borrow: -1 ms gives second 0 and
    // millisecond -1, which become second -1 and 999, the last millisecond of 1969.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    std::tm tm {};
    gmtime_r(&seconds, &tm);
    char date[32];
    const size_t length = std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
    std::string text(date, length);
    text += '.';
    text += static_cast<char>('0' + millis / 100);
    text += static_cast<char>('0' + millis / 10 % 10);
    text += static_cast<char>('0' + millis % 10);
    text += 'Z';
    return text;
}

} // namespace tracelog::detail
