// Requests per second of libnetclient against the loopback fixture, 20 in flight, next to
// libcurl's multi interface with 20 concurrent handles on kept-alive connections.

#include "HttpTestServer.h"
#include "TestEnvironment.h"

#include "application.h"
#include "libnetclient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <utility>
#include <mutex>
#include <vector>

namespace {

constexpr int kRequests = 2000;
constexpr int kInFlight = 20;

tvc::test::HttpTestServer *g_server = nullptr;

// Runs kRequests GETs through libnetclient with `inFlight` outstanding, each result callback
// submitting the next request.
class NetclientRun {
public:
    explicit NetclientRun(int inFlight) : m_inFlight(inFlight) {}

    // Starts the first m_inFlight requests, then sleeps until the callbacks have counted kRequests
    // results. An object serves for one run, since the counters are never reset.
    void run()
    {
        for (int i = 0; i < m_inFlight; ++i) {
            submit();
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_finished == kRequests; });
    }
    int failures() const { return m_failures; }

private:
    void submit()
    {
        // fetch_add returns the old value, so the callers that get 0 to 1999 send a request and
        // later ones return. With 20 in flight the counter ends at 2020: 20 first calls plus one
        // from each of the 2000 results.
        if (m_submitted.fetch_add(1) >= kRequests) {
            return;
        }
        tvc::http::request(tvc::http::Request().url(g_server->url("/hello")).result([this](tvc::http::Reply reply) {
            // The body is "hello", 5 bytes.
            if (!reply.isOk() || reply.data().size() != 5) {
                ++m_failures;
            }
            // Submitting comes before counting. Once m_finished reaches kRequests, run() may
            // return and the object may be destroyed, so no callback may still have a submit()
            // ahead of it.
            submit();
            std::lock_guard<std::mutex> lock(m_mutex);
            if (++m_finished == kRequests) {
                m_done.notify_one();
            }
        }));
    }

    const int m_inFlight;
    std::atomic<int> m_submitted{0};
    // Atomic because callbacks may run on several worker threads at once and this is counted
    // outside the mutex.
    std::atomic<int> m_failures{0};
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_finished = 0;
};

// 20 in flight sits exactly at a shared worker's share count: while a finished request's reply
// still holds its manager, the request it submits counts as the 21st owner and goes to a new
// worker, which ends again once idle. 19 in flight shows the library without that churn.
void BM_Netclient(benchmark::State &state)
{
    const int inFlight = int(state.range(0));
    int failures = 0;
    for (auto _ : state) {
        NetclientRun run(inFlight);
        run.run();
        failures += run.failures();
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    state.counters["failures"] = failures;
}

// The same load on one QNetworkAccessManager on a thread of its own, without libnetclient: what
// Qt Network itself gives.
void BM_QtNetworkDirect(benchmark::State &state)
{
    QThread thread;
    thread.start();
    auto *manager = new QNetworkAccessManager;
    // The manager has to live on the thread whose event loop drives it; replies and their signals
    // are then handled there.
    manager->moveToThread(&thread);
    const QUrl url = g_server->url("/hello");
    int failures = 0;
    for (auto _ : state) {
        std::atomic<int> submitted{0};
        std::mutex mutex;
        std::condition_variable cv;
        int finished = 0;
        // A std::function, so that the lambda can call itself by name from the finished handler.
        std::function<void()> submit = [&] {
            if (submitted.fetch_add(1) >= kRequests) {
                return;
            }
            QNetworkReply *reply = manager->get(QNetworkRequest(url));
            // With manager as the context object the handler runs on the manager's thread. That is
            // why failures can be a plain int: it is changed only there and read after the wait.
            QObject::connect(reply, &QNetworkReply::finished, manager, [&, reply] {
                if (reply->error() != QNetworkReply::NoError || reply->readAll().size() != 5) {
                    ++failures;
                }
                // The reply is still emitting finished here, so it must not be deleted directly.
                reply->deleteLater();
                // As in NetclientRun, submitting before counting makes sure the locals captured by
                // reference are no longer needed by submit when the wait ends.
                submit();
                std::lock_guard<std::mutex> lock(mutex);
                if (++finished == kRequests) {
                    cv.notify_one();
                }
            });
        };
        // get() must be called on the manager's thread. As that is not this thread, the call is
        // queued and this thread goes on to the wait.
        QMetaObject::invokeMethod(manager, [&] {
            for (int i = 0; i < kInFlight; ++i) {
                submit();
            }
        });
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return finished == kRequests; });
    }
    // Deletes the manager on its own thread and blocks until that is done, which needs the event
    // loop and so must come before quit().
    QMetaObject::invokeMethod(manager, [manager] { delete manager; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    state.SetItemsProcessed(state.iterations() * kRequests);
    state.counters["failures"] = failures;
}

// Counts the body bytes and drops them. It has to return the full size, because libcurl treats any
// other result as a write error and fails the transfer.
size_t discard(char *, size_t size, size_t count, void *userData)
{
    *static_cast<size_t *>(userData) += size * count;
    return size * count;
}

// Drives all transfers from this one thread. The multi handle and its easy handles are created in
// each iteration, so their setup and the first connections are part of the measured time.
void BM_CurlMulti(benchmark::State &state)
{
    const std::string url = g_server->urlString("/hello").toStdString();
    int failures = 0;
    for (auto _ : state) {
        CURLM *multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, long(kInFlight));
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(kInFlight));
        std::vector<CURL *> handles(kInFlight);
        // Sized once and never grown, because each handle keeps a pointer to its element.
        std::vector<size_t> received(kInFlight, 0);
        int submitted = 0;
        int finished = 0;
        // Used for first starts and restarts alike: the byte count is cleared so that each
        // response is checked on its own, and submitted counts both.
        auto start = [&](int i) {
            received[i] = 0;
            curl_multi_add_handle(multi, handles[i]);
            ++submitted;
        };
        for (int i = 0; i < kInFlight; ++i) {
            handles[i] = curl_easy_init();
            curl_easy_setopt(handles[i], CURLOPT_URL, url.c_str());
            curl_easy_setopt(handles[i], CURLOPT_WRITEFUNCTION, discard);
            curl_easy_setopt(handles[i], CURLOPT_WRITEDATA, &received[i]);
            curl_easy_setopt(handles[i], CURLOPT_TCP_KEEPALIVE, 1L);
            // Stores the slot index in the pointer itself, so a finished handle leads back to its
            // entry in received.
            curl_easy_setopt(handles[i], CURLOPT_PRIVATE, reinterpret_cast<void *>(static_cast<intptr_t>(i)));
            start(i);
        }
        while (finished < kRequests) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg *message = curl_multi_info_read(multi, &queued)) {
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                void *privateData = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &privateData);
                const int i = int(reinterpret_cast<intptr_t>(privateData));
                long status = 0;
                curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
                // Must be read before the handle is removed below, since removal invalidates the
                // message.
                if (message->data.result != CURLE_OK || status != 200 || received[i] != 5) {
                    ++failures;
                }
                curl_multi_remove_handle(multi, message->easy_handle);
                ++finished;
                // The first 20 starts plus 1980 restarts make 2000. After that slots stay empty
                // while the last transfers run out.
                if (submitted < kRequests) {
                    start(i);
                }
            }
            if (finished < kRequests) {
                // Sleeps until a socket is active or 100 ms have passed, instead of spinning on
                // curl_multi_perform.
                curl_multi_poll(multi, nullptr, 0, 100, nullptr);
            }
        }
        // Each transfer was removed from the multi handle when it finished, so the easy handles
        // can be freed first and the multi handle after them.
        for (CURL *handle : handles) {
            curl_easy_cleanup(handle);
        }
        curl_multi_cleanup(multi);
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    state.counters["failures"] = failures;
}

// Real time is used because the requests are handled on other threads, whose work this thread's
// CPU time would not show. The two arguments give runs with 20 and 19 in flight; five iterations
// make 10,000 requests per run.
BENCHMARK(BM_Netclient)->ArgName("inFlight")->Arg(kInFlight)->Arg(kInFlight - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_QtNetworkDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlMulti)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    tvc::test::TestEnvironment environment;
    int appArgc = 1;
    tvc::Application<QCoreApplication> app(appArgc, argv);
    // Done once for the process, before the benchmarks create their first curl handle.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    tvc::test::HttpTestServer server;
    if (server.start() == 0) {
        return 1;
    }
    server.route("GET", "/hello", tvc::test::HttpTestResponse::ok("hello", "text/plain"));
    // The benchmarks build their URLs from this pointer, so it is set before they run; the server
    // lives until main returns.
    g_server = &server;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
