#pragma once
// A blocking HTTP GET or POST over libcurl that collects the whole response body in memory.

#include <cstddef>
#include <string>
#include <vector>

// The most bytes of body one fetch keeps; a longer reply fails and leaves str as it was.
constexpr std::size_t kRemoteFileMaxBytes = std::size_t(8) << 20;

// True when libcurl completed the transfer, whatever the HTTP status; the body is appended to
// str. On failure error receives libcurl's text. responseCode, contentType, postData and
// signature may be null; signature receives the response header "X-Signature". timeoutSec 0 is
// no time limit.
bool FetchRemoteFile(const char *url, std::string &str, std::string &error, long *responseCode = nullptr,
                     const char *contentType = nullptr, const char *postData = nullptr,
                     const std::vector<std::string> &extraHeaders = std::vector<std::string>(),
                     std::string *signature = nullptr, unsigned int timeoutSec = 0);
