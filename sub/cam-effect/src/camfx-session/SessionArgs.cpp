/*
 * Turns the positional command line into a SessionArgs and maps a process's exit status back to a
 * session code. Count and text lengths are checked before anything is stored; numbers are
 * converted last, so a bad number leaves the texts already filled in.
 */
#include "SessionArgs.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Digits only: strtoull alone would skip leading spaces, accept a sign and stop quietly at
// trailing letters.
bool parseUnsigned(const char *text, std::uint64_t max, std::uint64_t &out)
{
    if (!*text || *text == '-' || *text == '+' || *text == ' ')
        return false;
    for (const char *p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    // strtoull reports overflow only through errno and never clears it, so an old ERANGE would
    // look like a failure.
    errno = 0;
    const unsigned long long value = std::strtoull(text, nullptr, 10);
    if (errno == ERANGE || value > max)
        return false;
    out = value;
    return true;
}

bool parseSigned32(const char *text, std::int32_t &out)
{
    // The negative side reaches one further: -2147483648 has magnitude 2147483648, which fits only
    // in the 64-bit value negated below.
    const bool negative = *text == '-';
    std::uint64_t magnitude = 0;
    if (!parseUnsigned(negative ? text + 1 : text, negative ? 2147483648ull : 2147483647ull, magnitude))
        return false;
    out = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude)) : static_cast<std::int32_t>(magnitude);
    return true;
}

} // namespace

int ParseSessionArgs(int argc, const char *const *argv, SessionArgs &out)
{
    if (argc != 17)
        return SESSION_EXIT_BAD_COMMAND_LINE;
    for (int i : {1, 2, 3, 4, 5, 6, 8, 12, 13, 14})
        if (std::strlen(argv[i]) >= kSessionMaxTextArgument)
            return SESSION_EXIT_BAD_COMMAND_LINE;

    out.guid = argv[1];
    out.version = argv[2];
    out.session = argv[3];
    out.userId = argv[4];
    out.resourceFolder = argv[5];
    out.statusFile = argv[6];
    out.sourceName = argv[8];
    out.projectName = argv[12];
    out.logToken = argv[13];
    out.secondUserId = argv[14];

    constexpr std::uint64_t u64Max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t parent = 0, luidLow = 0;
    if (!parseUnsigned(argv[7], u64Max, out.reserved) || !parseUnsigned(argv[9], u64Max, parent)
        || !parseUnsigned(argv[10], u64Max, out.readHandle) || !parseUnsigned(argv[11], u64Max, out.writeHandle)
        || !parseUnsigned(argv[15], 0xFFFFFFFFull, luidLow) || !parseSigned32(argv[16], out.luidHigh))
        return SESSION_EXIT_CRASH;
    out.parentPid = static_cast<std::uint32_t>(parent);
    out.luidLow = static_cast<std::uint32_t>(luidLow);
    return SESSION_EXIT_NORMAL;
}

// 1000 & 0xFF is 232, so status 238 gives 238 - 232 + 1000 = 1006. Statuses outside 232..238 pass
// through unchanged.
int SessionExitCodeFromStatus(int exitStatus)
{
    const int low = SESSION_EXIT_BAD_COMMAND_LINE & 0xFF;
    if (exitStatus >= low && exitStatus <= low + (SESSION_EXIT_CRASH - SESSION_EXIT_BAD_COMMAND_LINE))
        return exitStatus - low + SESSION_EXIT_BAD_COMMAND_LINE;
    return exitStatus;
}
