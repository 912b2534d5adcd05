/*
 * Performs one blocking libcurl transfer and appends the body to the caller's string, up to a
 * fixed cap. appendBody receives the body in chunks and enforces the cap, while collectHeader
 * gathers header lines when the caller wants the signature. After the transfer FetchRemoteFile
 * turns the outcome into an error text or picks out the signature, then frees the header list and
 * the handle.
 */
#include "remote-text.h"

#include "TVCApplication.h"

#include <curl/curl.h>

#include <cstring>

namespace {

struct Body {
    std::string *text;
    std::size_t start; // what the caller's text held before
    // Set so that a transfer ended by the cap can be told from other write errors.
    bool tooLarge = false;
};

size_t appendBody(char *data, size_t size, size_t count, void *userdata)
{
    auto *body = static_cast<Body *>(userdata);
    // Only bytes of this fetch count. With 100 bytes already in the string, it may grow to 100 +
    // 8,388,608; a body of exactly the cap still passes.
    if (body->text->size() - body->start + size * count > kRemoteFileMaxBytes) {
        body->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    body->text->append(data, size * count);
    return size * count;
}

size_t collectHeader(char *data, size_t size, size_t count, void *userdata)
{
    std::string line(data, size * count);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    static_cast<std::vector<std::string> *>(userdata)->push_back(std::move(line));
    // libcurl takes any other count as a failure, so this is the full length and not that of the
    // trimmed line.
    return size * count;
}

} // namespace

bool FetchRemoteFile(const char *url, std::string &str, std::string &error, long *responseCode,
                     const char *contentType, const char *postData,
                     const std::vector<std::string> &extraHeaders, std::string *signature,
                     unsigned int timeoutSec)
{
    const std::string userAgent = "User-Agent: obs-basic " + TVCApplication::GetVersionString();
    const std::string contentTypeLine = contentType ? std::string("Content-Type: ") + contentType
                                                    : std::string();

    CURL *curl = curl_easy_init();
    if (!curl)
        return false;

    curl_slist *header = curl_slist_append(nullptr, userAgent.c_str());
    if (contentType)
        header = curl_slist_append(header, contentTypeLine.c_str());
    for (const std::string &line : extraHeaders)
        header = curl_slist_append(header, line.c_str());

    // libcurl writes here during the transfer, so the buffer must outlive it. It starts zeroed so
    // that an empty text can be recognised afterwards.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::vector<std::string> headerLines;

    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, header);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    Body body {&str, str.size()};
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // An announced length past the cap is refused before the body comes.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kRemoteFileMaxBytes));
    if (signature) {
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headerLines);
    }
    if (timeoutSec)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeoutSec));
    // HTTP/2 over TLS is agreed through ALPN, so without it the connection stays on HTTP/1.x.
    curl_easy_setopt(curl, CURLOPT_SSL_ENABLE_ALPN, 0L);
    // Setting the fields makes the request a POST. libcurl does not copy them and takes the length
    // from the terminating zero, so postData must be a C string that lives until the transfer
    // ends.
    if (postData)
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postData);

    const CURLcode code = curl_easy_perform(curl);
    if (responseCode)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, responseCode);

    if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        // Cuts off what this fetch appended. The other failures do not do this, so after them str
        // may hold part of a body.
        str.resize(body.start);
        error = "the reply is larger than " + std::to_string(kRemoteFileMaxBytes) + " bytes";
    } else if (code != CURLE_OK) {
        // Some failures leave the buffer empty; libcurl's text for the code stands in then.
        error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    } else if (signature) {
        static const char kSignature[] = "X-Signature: ";
        // sizeof counts the terminating zero: 14 - 1 = 13 characters to compare and to skip. The
        // first matching line wins, and without one the signature stays untouched.
        const size_t prefix = sizeof(kSignature) - 1;
        for (const std::string &line : headerLines) {
            if (line.compare(0, prefix, kSignature) == 0) {
                *signature = line.substr(prefix);
                break;
            }
        }
    }

    // The handle refers to this list without copying it, so it can be freed only after the
    // transfer.
    curl_slist_free_all(header);
    curl_easy_cleanup(curl);
    return code == CURLE_OK;
}
