/*
 * Serves one accepted socket as the server side of HTTP/1.x. Incoming bytes go through a state
 * machine that builds one request at a time and hands it to the callback, whose returned response
 * joins a queue. Answers leave that queue strictly in order: each may be held, then delayed, then
 * its head is written and the pump sends the body in pieces. Reading goes on while an answer is
 * pending, so pipelined requests reach the callback early but wait their turn to be answered. One
 * single-shot timer drives every wait, and the object deletes itself once the socket disconnects.
 */
#include "HttpTestConnection.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace tvc::test {

namespace {

// Largest body piece per write. The buffer for generated bodies is longer than its pattern by this
// amount, so the two must stay in step.
constexpr qint64 writeBlock = 256 * 1024;
// Refill the socket only below this, so a streamed body costs a bounded buffer.
constexpr qint64 highWater = 1024 * 1024;
// An unfinished head that grows past this is answered with 431.
constexpr int maxHeadSize = 1024 * 1024;
// How often a held answer asks whether it is released.
constexpr int holdPollMs = 10;

// Compares whole entries of a comma-separated header value, ignoring case and surrounding blanks:
// "Keep-Alive, Close" has the token "close", while "closed" does not.
bool hasToken(const QByteArray &value, const char *token)
{
    for (const QByteArray &part : value.split(',')) {
        if (qstricmp(part.trimmed().constData(), token) == 0) {
            return true;
        }
    }
    return false;
}

// HTTP gives these statuses no body, so begin() sends neither body bytes nor framing headers of
// its own for them.
bool statusHasNoBody(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

} // namespace

HttpTestConnection::HttpTestConnection(qintptr descriptor, const Settings &settings,
                                       RequestCallback callback, QObject *parent)
    : QObject(parent),
      m_socket(new QTcpSocket(this)),
      m_timer(new QTimer(this)),
      m_settings(settings),
      m_callback(std::move(callback))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &HttpTestConnection::onTimer);
    // Without a usable socket no signal is connected, so nothing else would delete the object; it
    // has to schedule that itself.
    if (!m_socket->setSocketDescriptor(descriptor)) {
        m_closed = true;
        deleteLater();
        return;
    }
    // Small answers go out at once instead of waiting for the client's delayed ACK.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpTestConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpTestConnection::pump);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        m_closed = true;
        m_timer->stop();
        deleteLater();
    });
}

// Signals are cut first, because abort() can emit "disconnected" and would run the handler on an
// object already being destroyed.
HttpTestConnection::~HttpTestConnection()
{
    m_socket->disconnect(this);
    m_socket->abort();
}

// ---- reading ----

void HttpTestConnection::onReadyRead()
{
    // The socket is drained even in the Discard state, so bytes after the last wanted request are
    // dropped instead of piling up.
    const QByteArray data = m_socket->readAll();
    if (m_readState == ReadState::Discard) {
        return;
    }
    if (m_in.isEmpty()) {
        m_in = data;
    } else {
        m_in.append(data);
    }
    parse();
    // parse() only moves m_inPos forward; the used bytes are cut off once per read, and an
    // incomplete rest stays for the next one.
    if (m_inPos > 0) {
        m_in.remove(0, m_inPos);
        m_inPos = 0;
    }
}

// Each pass does one step of the current state. A step that lacks its line end returns without
// consuming that line, so the next read tries it again with more bytes. Bytes behind a finished
// request are parsed as the next head in the same call.
void HttpTestConnection::parse()
{
    while (m_inPos < m_in.size() && m_readState != ReadState::Discard) {
        const char *data = m_in.constData() + m_inPos;
        const qint64 available = m_in.size() - m_inPos;
        switch (m_readState) {
        case ReadState::Head: {
            // Blank lines in front of a request line are allowed and skipped.
            while (m_inPos < m_in.size() && (m_in[m_inPos] == '\r' || m_in[m_inPos] == '\n')) {
                ++m_inPos;
            }
            if (m_inPos == m_in.size()) {
                return;
            }
            // Bare line feeds are accepted too; look for them only in front of the first CRLF CRLF,
            // so a body behind the head is not scanned.
            const int crlf = m_in.indexOf("\r\n\r\n", m_inPos);
            const int scan = crlf < 0 ? m_in.size() - m_inPos : crlf - m_inPos;
            const int lf = QByteArray::fromRawData(m_in.constData() + m_inPos, scan).indexOf("\n\n");
            int end = -1;
            int endSize = 0;
            // The scan stopped at the CRLF pair, so a bare line feed pair found here comes earlier
            // and marks the true end of the head.
            if (lf >= 0) {
                end = m_inPos + lf;
                endSize = 2;
            } else if (crlf >= 0) {
                end = crlf;
                endSize = 4;
            }
            if (end < 0) {
                if (m_in.size() - m_inPos > maxHeadSize) {
                    rejectRequest(431);
                }
                return;
            }
            // Bytes of its own, not a share of the input buffer: the recorded request goes to the
            // test's thread, and the buffer's later detach here, inside Qt Core, is one that
            // ThreadSanitizer does not see ordered before that thread's release of the last share.
            const QByteArray head(m_in.constData() + m_inPos, end + endSize - m_inPos);
            m_inPos = end + endSize;
            if (!parseHead(head)) {
                return;
            }
            break;
        }
        case ReadState::FixedBody: {
            // Takes no more than the body still needs. With 10 bytes available and 4 missing, 4 go
            // to the body and the other 6 begin the next request.
            const qint64 n = std::min(available, m_bodyLeft);
            appendBody(data, n);
            appendRaw(data, n);
            m_inPos += int(n);
            m_bodyLeft -= n;
            if (m_bodyLeft == 0) {
                completeRequest();
            }
            break;
        }
        // The size is hexadecimal and may carry an extension: "1A;x=y" gives 26 bytes. The whole
        // line goes into the raw record, while the decoded body gets only chunk data. Text that is
        // no number, or one too large for 64 bits, ends in a 400.
        case ReadState::ChunkSize: {
            const int lineEnd = m_in.indexOf('\n', m_inPos);
            if (lineEnd < 0) {
                return;
            }
            const QByteArray line = m_in.mid(m_inPos, lineEnd + 1 - m_inPos);
            appendRaw(line.constData(), line.size());
            m_inPos = lineEnd + 1;
            QByteArray sizeText = line.trimmed();
            const int ext = sizeText.indexOf(';');
            if (ext >= 0) {
                sizeText = sizeText.left(ext).trimmed();
            }
            bool ok = false;
            const qint64 size = sizeText.toLongLong(&ok, 16);
            if (!ok || size < 0) {
                rejectRequest(400);
                return;
            }
            m_bodyLeft = size;
            m_readState = size == 0 ? ReadState::Trailers : ReadState::ChunkData;
            break;
        }
        case ReadState::ChunkData: {
            const qint64 n = std::min(available, m_bodyLeft);
            appendBody(data, n);
            appendRaw(data, n);
            m_inPos += int(n);
            m_bodyLeft -= n;
            if (m_bodyLeft == 0) {
                m_readState = ReadState::ChunkEnd;
            }
            break;
        }
        // Consumes the line break that closes the chunk's data, waiting if it has not arrived yet.
        case ReadState::ChunkEnd: {
            const int lineEnd = m_in.indexOf('\n', m_inPos);
            if (lineEnd < 0) {
                return;
            }
            appendRaw(data, lineEnd + 1 - m_inPos);
            m_inPos = lineEnd + 1;
            m_readState = ReadState::ChunkSize;
            break;
        }
        // Fields after the zero-size chunk join the request's headers; the blank line completes
        // the request, even when there are no fields at all.
        case ReadState::Trailers: {
            const int lineEnd = m_in.indexOf('\n', m_inPos);
            if (lineEnd < 0) {
                return;
            }
            const QByteArray line = m_in.mid(m_inPos, lineEnd + 1 - m_inPos);
            appendRaw(line.constData(), line.size());
            m_inPos = lineEnd + 1;
            const QByteArray field = line.trimmed();
            if (field.isEmpty()) {
                completeRequest();
            } else if (const int colon = field.indexOf(':'); colon > 0) {
                m_current.headers.append({field.left(colon).trimmed(), field.mid(colon + 1).trimmed()});
            }
            break;
        }
        case ReadState::Discard:
            return;
        }
    }
}

// Fills m_current from a complete head and picks the state that reads the body. False means the
// request was already rejected, so the caller must stop parsing.
bool HttpTestConnection::parseHead(const QByteArray &head)
{
    m_current = RecordedRequest();
    m_rawBodyKept = 0;
    m_current.raw = head;
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    // Exactly three parts are required, so a doubled space between them is rejected too.
    const QList<QByteArray> requestLine = lines.value(0).split(' ');
    if (requestLine.size() != 3 || requestLine[0].isEmpty() || requestLine[1].isEmpty()
        || !requestLine[2].startsWith("HTTP/")) {
        rejectRequest(400);
        return false;
    }
    m_current.method = requestLine[0];
    m_current.target = requestLine[1];
    m_current.httpVersion = requestLine[2];
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // Splitting the head at its closing line breaks leaves empty entries at the end.
        if (line.isEmpty()) {
            continue;
        }
        const int colon = line.indexOf(':');
        if (colon <= 0) {
            rejectRequest(400);
            return false;
        }
        m_current.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    const QByteArray transferEncoding = m_current.header("Transfer-Encoding");
    const QByteArray contentLength = m_current.header("Content-Length");
    bool expectsBody = false;
    // Chunked coding wins over a Content-Length sent with it, as HTTP demands.
    if (hasToken(transferEncoding, "chunked")) {
        m_current.chunked = true;
        m_readState = ReadState::ChunkSize;
        expectsBody = true;
    } else if (!contentLength.isEmpty()) {
        bool ok = false;
        m_bodyLeft = contentLength.toLongLong(&ok);
        if (!ok || m_bodyLeft < 0) {
            rejectRequest(400);
            return false;
        }
        expectsBody = m_bodyLeft > 0;
        m_readState = ReadState::FixedBody;
    }
    // A request without a body, "Content-Length: 0" included, must complete here: parse() loops
    // only while input is left and would otherwise wait for a byte that may never come.
    if (!expectsBody) {
        completeRequest();
        return true;
    }
    // A client waiting for "100 Continue" would otherwise hold its body back for a while.
    if (hasToken(m_current.header("Expect"), "100-continue") && m_queue.isEmpty()) {
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    return true;
}

// bodySize counts every byte, while the kept copy stops at the limit; a negative or absent limit
// keeps all. With a limit of 100, 90 bytes kept and 30 arriving, 10 are appended and bodySize
// becomes 120.
void HttpTestConnection::appendBody(const char *data, qint64 size)
{
    m_current.bodySize += size;
    const qint64 limit = m_settings.bodyRecordLimit ? m_settings.bodyRecordLimit->load() : -1;
    const qint64 keep = limit < 0 ? size : std::clamp<qint64>(limit - m_current.body.size(), 0, size);
    if (keep > 0) {
        m_current.body.append(data, int(keep));
    }
}

// Counts its kept bytes separately because raw already starts with the head, which is always
// recorded in full and does not use up the limit. Chunk framing does count here.
void HttpTestConnection::appendRaw(const char *data, qint64 size)
{
    const qint64 limit = m_settings.bodyRecordLimit ? m_settings.bodyRecordLimit->load() : -1;
    const qint64 keep = limit < 0 ? size : std::clamp<qint64>(limit - m_rawBodyKept, 0, size);
    if (keep > 0) {
        m_current.raw.append(data, int(keep));
        m_rawBodyKept += keep;
    }
}

// Derives the remaining fields, passes the request to the callback and queues the answer. The next
// read state is set before the callback, so a Close answer can still override it with Discard.
void HttpTestConnection::completeRequest()
{
    RecordedRequest &r = m_current;
    const int question = r.target.indexOf('?');
    r.path = question < 0 ? r.target : r.target.left(question);
    r.query = question < 0 ? QByteArray() : r.target.mid(question + 1);
    r.queryItems = RecordedRequest::decodeItems(r.query);
    if (r.target.startsWith("http://") || r.target.startsWith("https://")) {
        r.url = r.target;
    } else {
        QByteArray host = r.header("Host");
        if (host.isEmpty()) {
            host = "127.0.0.1:" + QByteArray::number(m_settings.port);
        }
        r.url = "http://" + host + r.target;
    }
    r.connection = m_settings.number;
    r.indexInConnection = m_requestIndex++;
    r.received = QDateTime::currentDateTime();
    r.receivedMs = m_settings.clock.elapsed();

    Pending pending;
    pending.head = r.method == "HEAD";
    pending.http10 = r.httpVersion == "HTTP/1.0";
    const QByteArray connectionHeader = r.header("Connection");
    // HTTP/1.0 closes unless "keep-alive" is asked for; later versions stay open unless "close"
    // is.
    pending.clientClose = hasToken(connectionHeader, "close")
                          || (pending.http10 && !hasToken(connectionHeader, "keep-alive"));
    m_readState = pending.clientClose ? ReadState::Discard : ReadState::Head;

    pending.response = m_callback(r);
    if (pending.response.action == HttpTestResponse::Action::Close) {
        m_readState = ReadState::Discard;
    }
    m_current = RecordedRequest();
    // After a silent answer, requests are still handed to the callback but get no reply.
    if (!m_silent) {
        m_queue.append(pending);
        startNext(true);
    }
}

// Answers a malformed request without calling the callback. Reading ends for good, as the start of
// a next request can no longer be told; the error still waits behind earlier answers, and the
// connection closes after it.
void HttpTestConnection::rejectRequest(int status)
{
    m_readState = ReadState::Discard;
    Pending pending;
    pending.clientClose = true;
    pending.response = HttpTestResponse(status, HttpTestResponse::defaultReason(status).toLower());
    if (!m_silent) {
        m_queue.append(pending);
        startNext(true);
    }
}

// ---- answering ----

void HttpTestConnection::startNext(bool pumpNow)
{
    // One answer at a time: m_active is set before any hold or delay, so a request completing
    // meanwhile only joins the queue.
    if (m_active || m_closed || m_queue.isEmpty()) {
        return;
    }
    m_active = true;
    const std::function<bool()> &released = m_queue.first().response.releasedWhen;
    if (released && !released()) {
        wait(holdPollMs, TimerStep::Hold);
        return;
    }
    afterHold(pumpNow);
}

// The delay starts when the answer's turn has come and its hold is released, not when the request
// arrived.
void HttpTestConnection::afterHold(bool pumpNow)
{
    const int delay = m_queue.first().response.delayMs;
    if (delay > 0) {
        wait(delay, TimerStep::Begin);
        return;
    }
    begin();
    if (pumpNow) {
        pump();
    }
}

// Resets the counters of the previous answer and writes the head. Body bytes and the end of the
// answer are left to pump(), which has to run afterwards even for an empty body.
void HttpTestConnection::begin()
{
    const Pending &pending = m_queue.first();
    const HttpTestResponse &r = pending.response;
    switch (r.action) {
    case HttpTestResponse::Action::Close:
        m_queue.clear();
        closeSoon();
        return;
    case HttpTestResponse::Action::Silent:
        // An answer that never ends: m_active and m_waiting stay set, later requests are dropped.
        m_silent = true;
        m_waiting = true;
        m_queue.clear();
        return;
    case HttpTestResponse::Action::Answer:
        break;
    }

    const bool chunked = r.framing == HttpTestResponse::Framing::Chunked;
    const bool untilClose = r.framing == HttpTestResponse::Framing::UntilClose;
    const bool statusWithoutBody = statusHasNoBody(r.status);
    // With no body to send the total is zero, so pump() goes straight to finishing the answer.
    m_noBody = pending.head || statusWithoutBody;
    m_total = m_noBody ? 0 : r.bodySize();
    m_sent = 0;
    m_inSlice = 0;
    m_chunkLeft = 0;
    m_chunkIndex = 0;
    m_stallDone = false;
    // A body framed by UntilClose can only be ended by closing, so it forces that whatever the
    // client asked for.
    m_closing = r.closeConnection || pending.clientClose || untilClose
                || hasToken(r.header("Connection"), "close");
    // The pattern is repeated for one extra block so that a write may start anywhere in it and
    // stay contiguous. A 1,000-byte pattern gives 263,144 bytes.
    if (r.generatedSize >= 0 && !m_noBody) {
        const QByteArray pattern = r.pattern.isEmpty() ? HttpTestResponse::defaultPattern() : r.pattern;
        m_pattern = HttpTestResponse::generatedBytes(pattern, 0, pattern.size() + writeBlock);
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' '
                      + (r.reason.isEmpty() ? HttpTestResponse::defaultReason(r.status) : r.reason)
                      + "\r\n";
    for (const auto &h : r.headers) {
        head += h.first + ": " + h.second + "\r\n";
    }
    // Framing headers set by the test go out unchanged and suppress the automatic ones, even if
    // they do not match the body.
    const bool framedByTest = r.hasHeader("Content-Length") || r.hasHeader("Transfer-Encoding");
    if (!statusWithoutBody && !framedByTest) {
        if (chunked) {
            head += "Transfer-Encoding: chunked\r\n";
        } else if (!untilClose) {
            // Uses the response's own size rather than m_total, so a HEAD answer states the length
            // that GET would have.
            head += "Content-Length: " + QByteArray::number(r.bodySize()) + "\r\n";
        }
    }
    if (!r.hasHeader("Connection")) {
        if (m_closing) {
            head += "Connection: close\r\n";
        } else if (pending.http10) {
            // An HTTP/1.0 client would otherwise expect the connection to close.
            head += "Connection: keep-alive\r\n";
        }
    }
    head += "\r\n";
    m_socket->write(head);
}

// True once the set number of body bytes is out, until m_stallDone marks the stall as over. Zero
// stalls right after the head; a negative value means no stall.
bool HttpTestConnection::stallDue() const
{
    const HttpTestResponse &r = m_queue.first().response;
    return r.stallAfterBytes >= 0 && !m_stallDone && m_sent >= r.stallAfterBytes;
}

// The last listed size repeats: sizes 10 and 20 with a 60-byte body give chunks of 10, 20, 20 and,
// capped by the caller, 10. An empty list makes the body one chunk. The minimum of 1 matters
// because a zero-size chunk would end the body.
qint64 HttpTestConnection::nextChunkSize()
{
    const QList<qint64> &sizes = m_queue.first().response.chunkSizes;
    if (sizes.isEmpty()) {
        return m_total;
    }
    const qint64 size = sizes[std::min(m_chunkIndex, int(sizes.size()) - 1)];
    ++m_chunkIndex;
    return std::max<qint64>(1, size);
}

void HttpTestConnection::writeBody(qint64 offset, qint64 size)
{
    const HttpTestResponse &r = m_queue.first().response;
    if (r.generatedSize >= 0) {
        // Undoes the extra block from begin() to get the pattern length back. For a length of
        // 1,000, offset 2,500 starts at byte 500. The size must not exceed writeBlock, or the
        // write would run past the buffer.
        const qint64 period = m_pattern.size() - writeBlock;
        m_socket->write(m_pattern.constData() + offset % period, size);
    } else {
        m_socket->write(r.body.constData() + offset, size);
    }
}

// Writes until the socket buffer is full, a wait begins or no answer is active. The loop condition
// makes surplus calls harmless, which matters because every bytesWritten signal lands here.
void HttpTestConnection::pump()
{
    while (m_active && !m_waiting && !m_closed) {
        if (m_socket->bytesToWrite() > highWater) {
            return; // bytesWritten calls again
        }
        const HttpTestResponse &r = m_queue.first().response;
        const bool chunked = r.framing == HttpTestResponse::Framing::Chunked && !m_noBody;
        if (m_sent >= m_total) {
            // A stall set at the full body size is caught here, holding back the final chunk or
            // the end of the answer although all data is out.
            if (stallDue() && !m_noBody) {
                wait(r.stallMs, TimerStep::StallEnd);
                return;
            }
            if (chunked) {
                m_socket->write("0\r\n\r\n");
            }
            // Removes the answer that r refers to, so r must not be used after this; the next pass
            // fetches the new first entry.
            finishResponse();
            continue;
        }
        if (stallDue()) {
            wait(r.stallMs, TimerStep::StallEnd);
            return;
        }
        // The piece is cut to the nearest boundary. With slices of 1,000 and a stall after 2,500,
        // an unchunked body goes out as 1,000, 1,000 and 500, stalls, then sends the 500 still
        // missing from that slice.
        qint64 n = std::min(writeBlock, m_total - m_sent);
        if (r.sliceSize > 0) {
            n = std::min(n, r.sliceSize - m_inSlice);
        }
        if (r.stallAfterBytes >= 0 && !m_stallDone) {
            n = std::min(n, r.stallAfterBytes - m_sent);
        }
        if (chunked) {
            // The size line is written once per chunk, though slices, stalls or the block size may
            // spread its data over several passes; m_chunkLeft carries the rest across waits.
            if (m_chunkLeft == 0) {
                m_chunkLeft = std::min(nextChunkSize(), m_total - m_sent);
                m_socket->write(QByteArray::number(m_chunkLeft, 16) + "\r\n");
            }
            n = std::min(n, m_chunkLeft);
        }
        writeBody(m_sent, n);
        m_sent += n;
        m_inSlice += n;
        if (chunked) {
            m_chunkLeft -= n;
            if (m_chunkLeft == 0) {
                m_socket->write("\r\n");
            }
        }
        if (r.sliceSize > 0 && m_inSlice >= r.sliceSize) {
            m_inSlice = 0;
            // No pause follows the last byte, so the answer finishes at once.
            if (r.pauseMs > 0 && m_sent < m_total) {
                wait(r.pauseMs, TimerStep::Resume);
                return;
            }
        }
    }
}

void HttpTestConnection::finishResponse()
{
    m_active = false;
    m_pattern.clear();
    m_queue.removeFirst();
    // Answers queued behind a closing one are dropped.
    if (m_closing) {
        m_queue.clear();
        closeSoon();
        return;
    }
    startNext(false); // the pump loop that called us carries on with it
}

// The flags are set before disconnecting, so signals raised on the way out find reading and
// pumping already stopped.
void HttpTestConnection::closeSoon()
{
    m_readState = ReadState::Discard;
    m_active = false;
    m_closed = true;
    m_timer->stop();
    // Flushes what is queued, then closes; "disconnected" deletes this object.
    m_socket->disconnectFromHost();
}

// While m_waiting is set, pump() does nothing, even when bytesWritten fires. The timer and its
// step are shared, so only one wait can be pending.
void HttpTestConnection::wait(int ms, TimerStep step)
{
    m_waiting = true;
    m_timerStep = step;
    if (ms >= 0) {
        m_timer->start(ms);
    } // a negative time waits until the server stops
}

void HttpTestConnection::onTimer()
{
    // Step and flag are cleared first, because the actions below may call wait() again and set
    // them anew.
    const TimerStep step = m_timerStep;
    m_timerStep = TimerStep::None;
    m_waiting = false;
    if (m_closed) {
        return;
    }
    switch (step) {
    case TimerStep::Hold:
        // The held answer is still first in the queue, since nothing is removed while it waits.
        if (m_queue.first().response.releasedWhen()) {
            afterHold(true);
        } else {
            wait(holdPollMs, TimerStep::Hold);
        }
        break;
    case TimerStep::Begin:
        begin();
        // If begin() closed the connection or went silent, pump() returns at once.
        pump();
        break;
    case TimerStep::Resume:
        pump();
        break;
    case TimerStep::StallEnd:
        // Must be set before pumping again, or stallDue() would still hold and start the same
        // stall over.
        m_stallDone = true;
        if (m_queue.first().response.closeAfterStall) {
            // Cuts the answer off where it stalled, without a final chunk, and drops the ones
            // behind it.
            m_queue.clear();
            closeSoon();
        } else {
            pump();
        }
        break;
    case TimerStep::None:
        break;
    }
}

} // namespace tvc::test
