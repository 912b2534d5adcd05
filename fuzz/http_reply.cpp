// HTTP replies as libnetclient reads them (status line, headers, plain, sized and chunked bodies),
// from a loopback peer that answers the input's request with the fuzzer's bytes and closes. The
// first byte chooses how the reply is taken: as a JSON answer or as a download to a file.
// Further requests of the same input (a redirect followed, a request sent again after a close)
// get an empty answer: a redirect to itself would otherwise be followed fifty times.
// A request that never ends, to a second peer that never answers, holds the library's worker
// and its network access manager for the whole run, as requests in flight do in the program;
// without it every input would start and stop both threads, most of its time.

#include "FuzzSupport.h"

#include "libnetclient.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QSemaphore>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <limits>
#include <mutex>
#include <thread>

namespace {

int g_listen = -1;
quint16 g_port = 0;
int g_silent = -1;
std::mutex g_mutex;
QByteArray g_answer;
const QByteArray kLaterAnswer = QByteArrayLiteral("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
QString g_downloads;

void setTimeout(int fd, int option, int ms)
{
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// One connection at a time: read the request head, send the answer, close.
void serve()
{
    for (;;) {
        const int client = ::accept(g_listen, nullptr, nullptr);
        if (client < 0)
            continue;
        setTimeout(client, SO_RCVTIMEO, 2000);
        setTimeout(client, SO_SNDTIMEO, 2000);
        QByteArray head;
        char buffer[4096];
        while (!head.contains("\r\n\r\n") && head.size() < 65536) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            head.append(buffer, int(n));
        }
        QByteArray answer;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            answer = g_answer;
            g_answer = kLaterAnswer;
        }
        for (int sent = 0; sent < answer.size();) {
            const ssize_t n = ::send(client, answer.constData() + sent, size_t(answer.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += int(n);
        }
        // The request (a GET) is read whole, so closing now ends the connection without a reset.
        ::close(client);
    }
}

// A listening socket on the loopback; its port.
quint16 listenOnLoopback(int &fd)
{
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        tvc::fuzz::fault("no loopback peer");
    return ntohs(address.sin_port);
}

// The kernel completes the connection without an accept, so the request waits for its answer
// until the process ends.
void holdManager()
{
    const quint16 port = listenOnLoopback(g_silent);
    tvc::http::Request keeper;
    keeper.url(QUrl(QStringLiteral("http://127.0.0.1:%1/hold").arg(port)))
        .timeout(std::numeric_limits<int>::max())
        .result([](tvc::http::Reply) {});
    tvc::http::request(keeper);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    g_downloads = tvc::fuzz::root() + QStringLiteral("/downloads");
    g_port = listenOnLoopback(g_listen);
    std::thread(serve).detach();
    holdManager();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    const bool download = size > 0 && (data[0] & 1);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_answer = size > 0 ? QByteArray(reinterpret_cast<const char *>(data) + 1, int(size - 1)) : QByteArray();
    }
    QDir(g_downloads).removeRecursively();
    QSemaphore done;
    tvc::http::Request request;
    // Every answer ends with the peer closing; a reply that still waits for more (a chunk never
    // finished) ends at the time-out, kept short so that such inputs do not slow the run down.
    request.url(QUrl(QStringLiteral("http://127.0.0.1:%1/fuzz/reply.json").arg(g_port)))
        .rawHeader(QByteArray("Connection"), QByteArray("close"))
        .timeout(250)
        .before([](QNetworkAccessManager *manager, tvc::http::Request) {
            // The manager outlives the input: cookies the last answers set must not reach this one.
            manager->setCookieJar(new QNetworkCookieJar);
        });
    if (download) {
        request.forDownload(true).saveDir(g_downloads).saveFileNamePrefix(QStringLiteral("reply"));
    }
    request.result([&done, download](tvc::http::Reply reply) {
        (void)reply.statusCode();
        (void)reply.contentType();
        (void)reply.rawHeader("Content-Length");
        (void)reply.header(QNetworkRequest::LocationHeader);
        if (download) {
            (void)reply.isDownloadOk();
            (void)reply.downloadFilePath();
            (void)reply.downloadTotalBytes();
        } else {
            (void)reply.object().keys();
        }
        done.release();
    });
    tvc::http::request(request);
    // The request's own time-out ends a stalled reply long before this.
    if (!done.tryAcquire(1, 60000))
        tvc::fuzz::fault("the request never ended");
    return 0;
}
