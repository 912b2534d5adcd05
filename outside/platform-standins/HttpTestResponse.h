#pragma once
// The answer a test scripts for one request to the HttpTestServer: status, headers and body,
// how the body is framed and paced, and the ways the server may misbehave instead of answering.

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

namespace tvc::test {

class HttpTestResponse {
public:
    enum class Action {
        Answer, // send the response
        Close,  // close the connection without answering
        Silent, // keep the connection open and never answer again on it
    };
    enum class Framing {
        ContentLength, // "Content-Length" (the default)
        Chunked,       // "Transfer-Encoding: chunked" in chunks of chunkSizes
        UntilClose,    // no length: the body ends when the server closes the connection
    };

    explicit HttpTestResponse(int status = 200, const QByteArray &body = QByteArray());

    static HttpTestResponse ok(const QByteArray &body = QByteArray(),
                               const QByteArray &contentType = QByteArray());
    static HttpTestResponse json(const QByteArray &jsonText, int status = 200);
    static HttpTestResponse notFound();
    // A redirect with an empty body; the location is sent as given.
    static HttpTestResponse redirect(int status, const QByteArray &location);
    // A body of `size` bytes repeating `pattern`, produced while the socket drains and never held
    // whole in memory; the byte at offset i is pattern[i % pattern.size()].
    static HttpTestResponse generated(qint64 size, const QByteArray &pattern = defaultPattern());
    static HttpTestResponse closeWithoutAnswer();
    static HttpTestResponse noAnswer();

    // Replaces every header of that name (case-insensitive); addHeader keeps the others.
    HttpTestResponse &setHeader(const QByteArray &name, const QByteArray &value);
    HttpTestResponse &addHeader(const QByteArray &name, const QByteArray &value);
    // Chunked body in chunks of these sizes, used in turn, the last one repeating; none given: one chunk.
    HttpTestResponse &chunked(const QList<qint64> &sizes = {});
    HttpTestResponse &untilClose();
    // Waits before doing anything for the request (also before closing or going silent).
    HttpTestResponse &delayed(int ms);
    // Holds the answer until `released` returns true (asked on the server thread every 10 ms, so
    // it must not block) or the server stops; a delay counts from the release.
    HttpTestResponse &heldUntil(const std::function<bool()> &released);
    // Sends the body in slices of sliceBytes with a pause after each.
    HttpTestResponse &paced(qint64 sliceBytes, int pauseMs);
    // About bytesPerSecond of body: a slice every 20 ms.
    HttpTestResponse &throttled(qint64 bytesPerSecond);
    // After `bodyBytes` bytes of body the server sends nothing for `ms` (negative: until the server
    // stops), then resumes, or closes the connection when closeAfterwards is set.
    HttpTestResponse &stallAfter(qint64 bodyBytes, int ms = -1, bool closeAfterwards = false);
    // Answers with "Connection: close" and closes the connection afterwards.
    HttpTestResponse &closingConnection();

    qint64 bodySize() const;
    // Bytes [offset, offset + size) of the body, generated or fixed.
    QByteArray bodyBytes(qint64 offset, qint64 size) const;
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;

    static QByteArray defaultPattern();
    static QByteArray generatedBytes(const QByteArray &pattern, qint64 offset, qint64 size);
    static QByteArray defaultReason(int status);

    int status = 200;
    QByteArray reason; // empty: the usual phrase for the status
    // Sent in this order. A Content-Length or Transfer-Encoding given here replaces the server's own,
    // so a test can announce a length that the body does not have.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    qint64 generatedSize = -1; // >= 0: the body is generated from `pattern` and `body` is unused
    QByteArray pattern;

    Action action = Action::Answer;
    Framing framing = Framing::ContentLength;
    QList<qint64> chunkSizes;
    int delayMs = 0;
    std::function<bool()> releasedWhen; // empty: not held
    qint64 sliceSize = 0; // 0: no pacing
    int pauseMs = 0;
    qint64 stallAfterBytes = -1; // negative: no stall
    int stallMs = -1;
    bool closeAfterStall = false;
    bool closeConnection = false;
};

} // namespace tvc::test
