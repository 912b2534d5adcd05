#include "HttpTestResponse.h"

#include <algorithm>

namespace tvc::test {

HttpTestResponse::HttpTestResponse(int status, const QByteArray &body)
    : status(status), body(body)
{
}

HttpTestResponse HttpTestResponse::ok(const QByteArray &body, const QByteArray &contentType)
{
    HttpTestResponse response(200, body);
    if (!contentType.isEmpty()) {
        response.setHeader("Content-Type", contentType);
    }
    return response;
}

HttpTestResponse HttpTestResponse::json(const QByteArray &jsonText, int status)
{
    HttpTestResponse response(status, jsonText);
    response.setHeader("Content-Type", "application/json");
    return response;
}

HttpTestResponse HttpTestResponse::notFound()
{
    return HttpTestResponse(404, "not found");
}

HttpTestResponse HttpTestResponse::redirect(int status, const QByteArray &location)
{
    HttpTestResponse response(status);
    response.setHeader("Location", location);
    return response;
}

HttpTestResponse HttpTestResponse::generated(qint64 size, const QByteArray &pattern)
{
    HttpTestResponse response;
    response.generatedSize = std::max<qint64>(0, size);
    response.pattern = pattern.isEmpty() ? defaultPattern() : pattern;
    response.setHeader("Content-Type", "application/octet-stream");
    return response;
}

HttpTestResponse HttpTestResponse::closeWithoutAnswer()
{
    HttpTestResponse response;
    response.action = Action::Close;
    return response;
}

HttpTestResponse HttpTestResponse::noAnswer()
{
    HttpTestResponse response;
    response.action = Action::Silent;
    return response;
}

HttpTestResponse &HttpTestResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    const QByteArray lower = name.toLower();
    headers.erase(std::remove_if(headers.begin(), headers.end(),
                                 [&](const auto &h) { return h.first.toLower() == lower; }),
                  headers.end());
    headers.append({name, value});
    return *this;
}

HttpTestResponse &HttpTestResponse::addHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

HttpTestResponse &HttpTestResponse::chunked(const QList<qint64> &sizes)
{
    framing = Framing::Chunked;
    chunkSizes = sizes;
    return *this;
}

HttpTestResponse &HttpTestResponse::untilClose()
{
    framing = Framing::UntilClose;
    return *this;
}

HttpTestResponse &HttpTestResponse::delayed(int ms)
{
    delayMs = ms;
    return *this;
}

HttpTestResponse &HttpTestResponse::heldUntil(const std::function<bool()> &released)
{
    releasedWhen = released;
    return *this;
}

HttpTestResponse &HttpTestResponse::paced(qint64 sliceBytes, int pauseMs)
{
    sliceSize = std::max<qint64>(0, sliceBytes);
    this->pauseMs = std::max(0, pauseMs);
    return *this;
}

HttpTestResponse &HttpTestResponse::throttled(qint64 bytesPerSecond)
{
    constexpr int period = 20;
    return paced(std::max<qint64>(1, bytesPerSecond * period / 1000), period);
}

HttpTestResponse &HttpTestResponse::stallAfter(qint64 bodyBytes, int ms, bool closeAfterwards)
{
    stallAfterBytes = std::max<qint64>(0, bodyBytes);
    stallMs = ms;
    closeAfterStall = closeAfterwards;
    return *this;
}

HttpTestResponse &HttpTestResponse::closingConnection()
{
    closeConnection = true;
    return *this;
}

qint64 HttpTestResponse::bodySize() const
{
    return generatedSize >= 0 ? generatedSize : body.size();
}

QByteArray HttpTestResponse::bodyBytes(qint64 offset, qint64 size) const
{
    offset = std::clamp<qint64>(offset, 0, bodySize());
    size = std::clamp<qint64>(size, 0, bodySize() - offset);
    if (generatedSize >= 0) {
        return generatedBytes(pattern, offset, size);
    }
    return body.mid(int(offset), int(size));
}

QByteArray HttpTestResponse::header(const QByteArray &name) const
{
    const QByteArray lower = name.toLower();
    for (const auto &h : headers) {
        if (h.first.toLower() == lower) {
            return h.second;
        }
    }
    return QByteArray();
}

bool HttpTestResponse::hasHeader(const QByteArray &name) const
{
    const QByteArray lower = name.toLower();
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &h) { return h.first.toLower() == lower; });
}

QByteArray HttpTestResponse::defaultPattern()
{
    // 251 is prime, so the pattern does not line up with power-of-two buffer sizes and a
    // misplaced or repeated block shows up in a comparison.
    QByteArray pattern(251, Qt::Uninitialized);
    for (int i = 0; i < pattern.size(); ++i) {
        pattern[i] = char(i);
    }
    return pattern;
}

QByteArray HttpTestResponse::generatedBytes(const QByteArray &pattern, qint64 offset, qint64 size)
{
    QByteArray out;
    if (pattern.isEmpty() || size <= 0) {
        return out;
    }
    out.resize(int(size));
    qint64 at = offset % pattern.size();
    for (qint64 done = 0; done < size;) {
        const qint64 n = std::min<qint64>(pattern.size() - at, size - done);
        std::copy_n(pattern.constData() + at, n, out.data() + done);
        done += n;
        at = 0;
    }
    return out;
}

QByteArray HttpTestResponse::defaultReason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

} // namespace tvc::test
