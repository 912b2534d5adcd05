#include "MessageFormat_p.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tracelog::detail {

namespace {

struct FormatNeeds {
    bool expandable = true; // false for %n and for conversions printf might misread
    int arguments = 0;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int readNumber(const char *&p)
{
    int value = 0;
    while (isDigit(*p)) {
        value = std::min(value * 10 + (*p - '0'), 100000);
        ++p;
    }
    return value;
}

// A '*' width or precision: one argument, or a numbered one ("*2$").
void readStar(const char *&p, FormatNeeds &needs, int &sequential)
{
    ++p; // '*'
    const char *start = p;
    const int position = readNumber(p);
    if (p != start && *p == '$') {
        ++p;
        needs.arguments = std::max(needs.arguments, position);
    } else {
        p = start;
        ++sequential;
    }
}

// How many arguments the format consumes, counting plain and numbered ("%2$s") conversions.
FormatNeeds scanFormat(const char *format)
{
    FormatNeeds needs;
    int sequential = 0;
    for (const char *p = format; *p; ++p) {
        if (*p != '%') {
            continue;
        }
        ++p;
        if (*p == '%') {
            continue;
        }
        const char *start = p;
        const int position = readNumber(p);
        const bool numbered = p != start && *p == '$' && position > 0;
        if (numbered) {
            ++p;
        } else {
            p = start;
        }
        while (*p && std::strchr("-+ #0'I", *p)) {
            ++p;
        }
        if (*p == '*') {
            readStar(p, needs, sequential);
        } else {
            readNumber(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                readStar(p, needs, sequential);
            } else {
                readNumber(p);
            }
        }
        while (*p && std::strchr("hlLqjzt", *p)) {
            ++p;
        }
        if (!*p) {
            needs.expandable = false; // a conversion cut off by the end
            break;
        }
        if (*p == 'm') {
            continue; // strerror(errno): no argument
        }
        if (!std::strchr("diouxXeEfFgGaAcsSCp", *p)) {
            needs.expandable = false; // %n writes through a pointer; others are unknown
            break;
        }
        if (numbered) {
            needs.arguments = std::max(needs.arguments, position);
        } else {
            ++sequential;
        }
    }
    if (needs.arguments > 0 && sequential > 0) {
        needs.expandable = false; // numbered and plain conversions do not mix
    }
    needs.arguments = std::max(needs.arguments, sequential);
    return needs;
}

} // namespace

std::string literalText(const char *format)
{
    std::string text;
    if (!format) {
        return text;
    }
    for (const char *p = format; *p; ++p) {
        text += *p;
        if (p[0] == '%' && p[1] == '%') {
            ++p;
        }
    }
    return text;
}

std::string formatMessage(int argc, const char *format, va_list args)
{
    if (!format || argc == 0) {
        return literalText(format);
    }
    const FormatNeeds needs = scanFormat(format);
    if (!needs.expandable || (argc > 0 && needs.arguments > argc)) {
        return literalText(format);
    }

    char small[1024];
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0) {
        return literalText(format);
    }
    if (static_cast<size_t>(length) < sizeof small) {
        return std::string(small, static_cast<size_t>(length));
    }
    // Long lines are kept whole: a second pass into a buffer of the measured size.
    std::string text(static_cast<size_t>(length), '\0');
    va_copy(copy, args);
    const int written = std::vsnprintf(text.data(), text.size() + 1, format, copy);
    va_end(copy);
    if (written < 0) {
        return literalText(format);
    }
    text.resize(std::min(text.size(), static_cast<size_t>(written)));
    return text;
}

} // namespace tracelog::detail
