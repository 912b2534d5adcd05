#include "MACManager.h"

#include "gwsign_helpers.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

std::string textOf(const char *text)
{
    return text ? std::string(text) : std::string();
}

bool isKeySpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

std::string currentMsgpad()
{
    using namespace std::chrono;
    const auto millis = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // snprintf rather than std::to_string, whose digit table would be exported as a unique symbol.
    char text[24];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(millis));
    return text;
}

} // namespace

MACManager::MACManager(const char *key) : key(textOf(key)) {}

MACManager::~MACManager() = default;

std::int32_t MACManager::signUrlWithMsgpad(const char *url, char *buffer, std::uint64_t *size,
                                           const char *msgpad)
{
    if (!size)
        return -1;
    if (buffer)
        return handOver(lastSignedUrl, buffer, size);
    signInto(url, textOf(msgpad), size);
    return 0;
}

std::int32_t MACManager::signUrl(const char *url, char *buffer, std::uint64_t *size)
{
    if (!size)
        return -1;
    if (buffer)
        return handOver(lastSignedUrl, buffer, size);
    signInto(url, currentMsgpad(), size);
    return 0;
}

std::int32_t MACManager::loadKeyFile(const char *path, char *buffer, std::uint64_t *size)
{
    if (!size)
        return -1;
    const std::string pathText = textOf(path);
    const auto notFound = [&pathText] {
        gwsign_write_error_log(gwsign_msg_file_not_found_open + pathText
                               + gwsign_msg_file_not_found_close);
        return -1;
    };

    std::FILE *file = path ? std::fopen(path, "r") : nullptr;
    if (!file)
        return notFound();
    // Only the first line counts, so nothing after its line feed is read.
    std::string line;
    int ch;
    while ((ch = std::getc(file)) != EOF && ch != '\n')
        line += static_cast<char>(ch);
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed)
        return notFound();

    const std::size_t assign = line.rfind(gwsign_query_assign);
    if (line.empty() || assign == std::string::npos) {
        gwsign_write_error_log(gwsign_msg_invalid_key_file);
        return -1;
    }
    std::size_t begin = assign + 1;
    while (begin < line.size() && isKeySpace(line[begin]))
        ++begin;
    std::size_t end = begin;
    while (end < line.size() && !isKeySpace(line[end]))
        ++end;
    const std::string fileKey = line.substr(begin, end - begin);

    if (!buffer) {
        *size = fileKey.size() + 1;
        return 0;
    }
    return handOver(fileKey, buffer, size);
}

std::int32_t MACManager::loadDefaultKeyFile(char *buffer, std::uint64_t *size)
{
    return MACManager::loadKeyFile(gwsign_default_key_file, buffer, size);
}

void MACManager::release()
{
    key.clear();
    lastSignedUrl.clear();
    delete this;
}

void MACManager::signInto(const char *url, const std::string &msgpad, std::uint64_t *size)
{
    const std::string urlText = textOf(url);
    const Sha1::Digest digest = gwsign_hmac_sha1(key, gwsign_build_message(urlText, msgpad));
    const std::string md = gwsign_percent_encode(gwsign_base64_encode(digest.data(), digest.size()));
    lastSignedUrl = gwsign_build_signed_url(urlText, msgpad, md);
    *size = lastSignedUrl.size() + 1;
}

std::int32_t MACManager::handOver(const std::string &text, char *buffer, std::uint64_t *size)
{
    const std::uint64_t needed = static_cast<std::uint64_t>(text.size()) + 1;
    if (*size < needed) {
        *size = needed;
        return -1;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

extern "C" LIBGWSIGN_API IMACManager *getMacManager(const char *key)
{
    // The caller may sit across a C boundary, so no exception leaves here.
    try {
        return new MACManager(key);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
