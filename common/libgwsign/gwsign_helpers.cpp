#include "gwsign_helpers.h"

#include <chrono>
#include <cstdio>
#include <ctime>

std::string gwsign_build_message(const std::string &url, const std::string &msgpad)
{
    std::string message(url, 0, gwsign_url_sign_limit);
    message += msgpad;
    return message;
}

Sha1::Digest gwsign_hmac_sha1(const std::string &key, const std::string &message)
{
    unsigned char keyBlock[Sha1::blockSize] = {};
    if (key.size() > Sha1::blockSize) {
        Sha1 keyHash;
        keyHash.update(key.data(), key.size());
        const Sha1::Digest keyDigest = keyHash.finish();
        for (std::size_t i = 0; i < keyDigest.size(); ++i)
            keyBlock[i] = keyDigest[i];
    } else {
        for (std::size_t i = 0; i < key.size(); ++i)
            keyBlock[i] = static_cast<unsigned char>(key[i]);
    }

    unsigned char pad[Sha1::blockSize];
    for (std::size_t i = 0; i < Sha1::blockSize; ++i)
        pad[i] = keyBlock[i] ^ 0x36;
    Sha1 inner;
    inner.update(pad, sizeof pad);
    inner.update(message.data(), message.size());
    const Sha1::Digest innerDigest = inner.finish();

    for (std::size_t i = 0; i < Sha1::blockSize; ++i)
        pad[i] = keyBlock[i] ^ 0x5c;
    Sha1 outer;
    outer.update(pad, sizeof pad);
    outer.update(innerDigest.data(), innerDigest.size());
    return outer.finish();
}

std::string gwsign_base64_encode(const unsigned char *data, std::size_t length)
{
    std::string text;
    text.reserve((length + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned group = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8) | data[i + 2];
        text += gwsign_base64_alphabet[(group >> 18) & 0x3F];
        text += gwsign_base64_alphabet[(group >> 12) & 0x3F];
        text += gwsign_base64_alphabet[(group >> 6) & 0x3F];
        text += gwsign_base64_alphabet[group & 0x3F];
    }
    const std::size_t rest = length - i;
    if (rest > 0) {
        unsigned group = unsigned(data[i]) << 16;
        if (rest == 2)
            group |= unsigned(data[i + 1]) << 8;
        text += gwsign_base64_alphabet[(group >> 18) & 0x3F];
        text += gwsign_base64_alphabet[(group >> 12) & 0x3F];
        text += rest == 2 ? gwsign_base64_alphabet[(group >> 6) & 0x3F] : '=';
        text += '=';
    }
    return text;
}

std::string gwsign_percent_encode(const std::string &text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
                           || (byte >= '0' && byte <= '9');
        if (plain) {
            encoded += ch;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string gwsign_build_signed_url(const std::string &url, const std::string &msgpad,
                                    const std::string &encodedDigest)
{
    std::string signedUrl = url;
    signedUrl += url.find(gwsign_query_start) != std::string::npos ? gwsign_query_separator
                                                                   : gwsign_query_start;
    signedUrl += gwsign_param_msgpad;
    signedUrl += gwsign_query_assign;
    signedUrl += msgpad;
    signedUrl += gwsign_query_separator;
    signedUrl += gwsign_param_md;
    signedUrl += gwsign_query_assign;
    signedUrl += encodedDigest;
    return signedUrl;
}

void gwsign_write_error_log(const std::string &message)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto wholeSeconds = floor<seconds>(now);
    const auto millis = static_cast<int>(duration_cast<milliseconds>(now - wholeSeconds).count());
    const std::time_t time = system_clock::to_time_t(wholeSeconds);
    std::tm local{};
    if (!localtime_r(&time, &local))
        return;

    const int year = local.tm_year + 1900;
    const int month = local.tm_mon + 1;
    char date[32];
    std::snprintf(date, sizeof date, "%d%02d%02d", year, month, local.tm_mday);
    const std::string fileName = std::string(gwsign_error_log_prefix) + date + gwsign_error_log_suffix;

    std::FILE *file = std::fopen(fileName.c_str(), "a");
    if (!file)
        return;
    std::fprintf(file, "[%d-%02d-%02d %02d:%02d:%02d %03d] ", year, month, local.tm_mday,
                 local.tm_hour, local.tm_min, local.tm_sec, millis);
    std::fwrite(message.data(), 1, message.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
}
