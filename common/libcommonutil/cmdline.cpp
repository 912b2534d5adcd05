/*
 * Finds the first argument that starts with a prefix and returns the rest of it, as text or as a
 * decimal number. The numeric functions differ in width alone: they share numericArg, which
 * searches through the QStringList overload. An empty optional means that no argument matched.
 */
#include "cmdline.h"

#include <cstring>

std::optional<const char *> tvc_cmdline_get_arg(int argc, const char *const argv[], const char *prefix)
{
    if (!argv) {
        return std::nullopt;
    }
    if (!prefix) {
        // An empty prefix matches the first non-null argument after the program name.
        prefix = "";
    }
    const size_t length = std::strlen(prefix);
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (argument && std::strncmp(argument, prefix, length) == 0) {
            // This points into argv's own string, so it is valid no longer than that string. With
            // "--gcc=" the argument "--gcc=KR" gives "KR", and a bare "--gcc=" gives a present,
            // empty text.
            return argument + length;
        }
    }
    return std::nullopt;
}

std::optional<QString> tvc_cmdline_get_arg(const QStringList &arguments, const QString &prefix)
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(prefix, Qt::CaseSensitive)) {
            return argument.mid(prefix.size());
        }
    }
    return std::nullopt;
}

namespace {

// The converter sets the accepted range, and T must have its width so that the cast loses nothing.
template<typename T, typename Convert>
std::optional<T> numericArg(const QStringList &arguments, const QString &prefix, Convert convert)
{
    const std::optional<QString> text = tvc_cmdline_get_arg(arguments, prefix);
    if (!text) {
        return std::nullopt;
    }
    // Qt's conversions give 0 for text that is not a number of their width.
    return static_cast<T>(convert(*text));
}

} // namespace

std::optional<int16_t> tvc_cmdline_get_int16_arg(const QStringList &arguments, const QString &prefix)
{
    // "32767" is the largest value accepted; "32768" gives a present 0.
    return numericArg<int16_t>(arguments, prefix, [](const QString &t) { return t.toShort(nullptr, 10); });
}

std::optional<int32_t> tvc_cmdline_get_int32_arg(const QStringList &arguments, const QString &prefix)
{
    // Base 10 is fixed, so "010" is 10 and "0x10" gives 0.
    return numericArg<int32_t>(arguments, prefix, [](const QString &t) { return t.toInt(nullptr, 10); });
}

std::optional<int64_t> tvc_cmdline_get_int64_arg(const QStringList &arguments, const QString &prefix)
{
    return numericArg<int64_t>(arguments, prefix, [](const QString &t) { return t.toLongLong(nullptr, 10); });
}

std::optional<uint16_t> tvc_cmdline_get_uint16_arg(const QStringList &arguments, const QString &prefix)
{
    // A negative number such as "-1" is out of range and gives 0 instead of wrapping round.
    return numericArg<uint16_t>(arguments, prefix, [](const QString &t) { return t.toUShort(nullptr, 10); });
}

std::optional<uint32_t> tvc_cmdline_get_uint32_arg(const QStringList &arguments, const QString &prefix)
{
    return numericArg<uint32_t>(arguments, prefix, [](const QString &t) { return t.toUInt(nullptr, 10); });
}

std::optional<uint64_t> tvc_cmdline_get_uint64_arg(const QStringList &arguments, const QString &prefix)
{
    return numericArg<uint64_t>(arguments, prefix, [](const QString &t) { return t.toULongLong(nullptr, 10); });
}
