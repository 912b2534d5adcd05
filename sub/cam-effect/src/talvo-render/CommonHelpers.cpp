/*
 * Converts text between UTF-8, UTF-16 and the locale's code set, finds program folders, reads
 * clocks and handles whole files. Locale conversions run through one iconv loop that replaces what
 * it cannot convert, and the UTF-8 to locale pair is chained through UTF-16. The functions keep no
 * state between calls, but the results depend on the process's locale and environment.
 */
#include "CommonHelpers.h"

#include "ProcessPaths.h"
#include "TextConversion.h"
#include "file-helpers.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iconv.h>
#include <langinfo.h>

namespace {

// The answer follows the LC_CTYPE set by setlocale; an empty name falls back to ASCII.
const char *localeCodeset()
{
    const char *codeset = nl_langinfo(CODESET);
    return codeset && *codeset ? codeset : "ASCII";
}

// One iconv pass; an input byte sequence that the target cannot take is replaced by
// `replacement` (already in the target code set) and skipped by unitSize bytes.
std::string convert(const char *to, const char *from, const char *input, std::size_t inputBytes,
                    std::size_t unitSize, const std::string &replacement)
{
    // An unknown code set name gives an empty result, the same as empty input.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out;
    char buffer[1024];
    char *in = const_cast<char *>(input);
    std::size_t left = inputBytes;
    while (left > 0) {
        char *dst = buffer;
        std::size_t room = sizeof(buffer);
        // iconv advances in and left itself, so each pass goes on where the last one stopped. What
        // it wrote before an error is valid and is appended first.
        const std::size_t rc = iconv(cd, &in, &left, &dst, &room);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (rc != static_cast<std::size_t>(-1))
            break;
        // The buffer was merely full and has been emptied above; the rest of the input follows in
        // the next pass.
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: one unit that does not convert.
        out += replacement;
        // Limited to what is left, since a cut-off last unit would otherwise make the unsigned
        // count wrap.
        const std::size_t skip = unitSize < left ? unitSize : left;
        in += skip;
        left -= skip;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv_close(cd);
    return out;
}

// Counts 16-bit units up to the terminating zero, not characters; a surrogate pair counts as 2.
std::size_t wideLength(const char16_t *text)
{
    std::size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

} // namespace

std::u16string Utf8ToWide(const char *text)
{
    return text ? tvc::platform::utf8ToUtf16(text) : std::u16string();
}

std::string WideToUtf8(const char16_t *text)
{
    return text ? tvc::platform::utf16ToUtf8(text) : std::string();
}

std::u16string AnsiToWide(const char *text)
{
    if (!text)
        return {};
    // Bytes are skipped one at a time, so in a UTF-8 locale "a", a stray 0xFF and "b" become "a",
    // U+FFFD and "b".
    const std::string utf8 = convert("UTF-8", localeCodeset(), text, std::strlen(text), 1, "\xEF\xBF\xBD");
    return tvc::platform::utf8ToUtf16(utf8.c_str());
}

std::string WideToAnsi(const char16_t *text)
{
    if (!text)
        return {};
    // iconv works on bytes, hence twice the unit count. Units are skipped singly, so a surrogate
    // pair the locale cannot hold gives two '?'.
    const std::string utf16 = std::string(reinterpret_cast<const char *>(text), wideLength(text) * 2);
    return convert(localeCodeset(), "UTF-16LE", utf16.data(), utf16.size(), 2, "?");
}

std::string AnsiToUtf8(const char *text)
{
    return WideToUtf8(AnsiToWide(text).c_str());
}

std::string Utf8ToAnsi(const char *text)
{
    return WideToAnsi(Utf8ToWide(text).c_str());
}

std::string GetModuleDirectory()
{
    const std::string exe = tvc::platform::executablePathNative();
    const std::size_t slash = exe.rfind('/');
    // The slash is kept so callers can append a name directly: "/opt/app/studio" gives
    // "/opt/app/".
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::string GetDataDirectory()
{
    // If the program's folder is unknown, this becomes a path relative to the working directory.
    return GetModuleDirectory() + "data/talvo-studio";
}

std::string GetAppDataDirectory()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // An empty variable counts as unset. With no HOME either, the result is "/.config/TalvoCast".
    if (config && *config) {
        base = config;
    } else {
        const char *home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/TalvoCast";
}

std::string GetCpuName()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // "model name" is 10 characters. A line such as "model name : X" gives "X", and the first
        // match ends the search.
        if (line.compare(0, 10, "model name") != 0)
            continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

std::uint64_t GetTimeMicroseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

std::uint32_t MultimediaTimeMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Computed in 64 bits and then cut to 32, so it wraps after about 49.7 days. Unsigned
    // subtraction of two readings stays right across one wrap.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u
                                      + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

std::string ReadFileText(const std::string &path)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    // The size comes from seeking, so a source that cannot seek, such as a pipe, gives an empty
    // string.
    std::string data(static_cast<std::size_t>(GetFileSize(file)), '\0');
    const std::size_t got = data.empty() ? 0 : std::fread(&data[0], 1, data.size(), file);
    // A read that came up short must not leave zero bytes at the end.
    data.resize(got);
    std::fclose(file);
    return data;
}

// Null data counts as zero bytes, whatever the length says.
void WriteFileText(const void *data, std::size_t length, const std::string &path)
{
    // Through a temporary file and a rename: a reader (or a crash half-way) never sees a part.
    tvc_safe_save(QString::fromStdString(path), QByteArray(static_cast<const char *>(data), int(data ? length : 0)));
}

std::int64_t GetFileSize(std::FILE *file)
{
    if (!file)
        return 0;
    // The position is put back afterwards; ReadFileText relies on this to read from the start.
    const long here = std::ftell(file);
    if (std::fseek(file, 0, SEEK_END) != 0)
        return 0;
    const long size = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return size < 0 ? 0 : size;
}

// Later matches stay: replacing "a" by "x" in "a-b-a" gives "x-b-a". Without a match the text
// comes back unchanged.
std::string ReplaceFirst(const std::string &text, const std::string &find, const std::string &replacement)
{
    const std::size_t at = text.find(find);
    if (at == std::string::npos)
        return text;
    std::string result = text;
    result.replace(at, find.size(), replacement);
    return result;
}
