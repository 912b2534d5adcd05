#pragma once
// One client connection of the HttpTestServer, living on the server thread: reads HTTP/1.1
// requests (pipelined, chunked or with Content-Length), hands each one over for recording and an
// answer, and plays the scripted answers back in request order.

#include "HttpTestResponse.h"
#include "RecordedRequest.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <atomic>
#include <functional>

class QTcpSocket;
class QTimer;

namespace tvc::test {

class HttpTestConnection : public QObject {
    Q_OBJECT
public:
    // Records the request and returns its answer; called on the server thread.
    using RequestCallback = std::function<HttpTestResponse(const RecordedRequest &)>;

    struct Settings {
        int number = 0;            // connection number given to its requests
        quint16 port = 0;          // for the URL of a request that has no Host header
        // Bytes of body (and of raw body) kept per request; negative: all.
        const std::atomic<qint64> *bodyRecordLimit = nullptr;
        QElapsedTimer clock;       // the server's clock for RecordedRequest::receivedMs
    };

    HttpTestConnection(qintptr descriptor, const Settings &settings, RequestCallback callback,
                       QObject *parent = nullptr);
    ~HttpTestConnection() override; // drops the connection

private:
    enum class ReadState { Head, FixedBody, ChunkSize, ChunkData, ChunkEnd, Trailers, Discard };
    enum class TimerStep { None, Hold, Begin, Resume, StallEnd };

    struct Pending {
        HttpTestResponse response;
        bool head = false;        // a HEAD request: headers only
        bool clientClose = false; // the client asked to close after this answer
        bool http10 = false;
    };

    void onReadyRead();
    void parse();
    bool parseHead(const QByteArray &head);
    void appendBody(const char *data, qint64 size);
    void appendRaw(const char *data, qint64 size);
    void completeRequest();
    void rejectRequest(int status);

    void startNext(bool pumpNow);
    void begin();
    void pump();
    void finishResponse();
    void closeSoon();
    void wait(int ms, TimerStep step);
    // The held answer at the head of the queue is released: its delay, then the answer.
    void afterHold(bool pumpNow);
    void onTimer();
    bool stallDue() const;
    qint64 nextChunkSize();
    void writeBody(qint64 offset, qint64 size);

    QTcpSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    Settings m_settings;
    RequestCallback m_callback;

    // reading
    QByteArray m_in;
    int m_inPos = 0;
    ReadState m_readState = ReadState::Head;
    RecordedRequest m_current;
    qint64 m_bodyLeft = 0;
    qint64 m_rawBodyKept = 0;
    int m_requestIndex = 0;

    // answering
    QList<Pending> m_queue;
    bool m_active = false;  // the first entry of m_queue is being answered
    bool m_waiting = false; // a delay, pause or stall holds the answer
    bool m_silent = false;
    bool m_closing = false; // close once the current answer is out
    bool m_closed = false;
    bool m_noBody = false;
    qint64 m_total = 0;
    qint64 m_sent = 0;
    qint64 m_inSlice = 0;
    qint64 m_chunkLeft = 0;
    int m_chunkIndex = 0;
    bool m_stallDone = false;
    TimerStep m_timerStep = TimerStep::None;
    QByteArray m_pattern; // the generated body's pattern repeated into one block
};

} // namespace tvc::test
