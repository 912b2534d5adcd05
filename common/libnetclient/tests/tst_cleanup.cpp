// The library's start and clean-up around the application object's life: requests still running
// when the application goes, the wait timeout, the deadline, and submissions outside that life.
// The program makes and destroys several application objects itself, so it has its own main.

#include "HttpTestServer.h"
#include "NetTestSupport.h"
#include "TestEnvironment.h"

#include "application.h"
#include "libnetclient.h"

#include <QElapsedTimer>

#include <cstdio>
#include <memory>

using namespace tvc::http;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::byName;
using tvc::test::Outcomes;
using tvc::test::ReplySnapshot;

namespace {

int g_failures = 0;

void check(bool condition, const char *what)
{
    std::printf("%s: %s\n", condition ? "PASS" : "FAIL", what);
    if (!condition) {
        ++g_failures;
    }
}

using App = tvc::Application<QCoreApplication>;

Request tracked(const QUrl &url, const std::shared_ptr<Outcomes> &outcomes, const QString &name)
{
    return Request().url(url).result([outcomes, name](Reply reply) {
        ReplySnapshot s = ReplySnapshot::of(reply);
        s.contentType = name;
        outcomes->add(s);
    });
}

bool has(const std::shared_ptr<Outcomes> &outcomes, const QString &name)
{
    for (const ReplySnapshot &s : outcomes->snapshots()) {
        if (s.contentType == name) {
            return true;
        }
    }
    return false;
}

// The fixture runs its own thread's event loop, which needs an application object; it is made
// before and stopped after the application so that it keeps answering while the clean-up runs.
std::unique_ptr<HttpTestServer> makeServer()
{
    auto server = std::make_unique<HttpTestServer>();
    if (server->start() == 0) {
        check(false, "the server starts");
        return server;
    }
    server->route("GET", "/ok", HttpTestResponse::ok("ok"));
    server->route("GET", "/silent", HttpTestResponse::noAnswer());
    server->route("GET", "/slow", HttpTestResponse::ok("late").delayed(1200));
    return server;
}

// Before the library starts (a plain application runs no start callbacks): nothing is sent and
// nothing is called back.
void beforeTheStart(int argc, char **argv)
{
    int n = argc;
    QCoreApplication plain(n, argv);
    auto serverOwner = makeServer();
    HttpTestServer &server = *serverOwner;
    auto outcomes = std::make_shared<Outcomes>();
    setDefaultRequestHeadersFactory([] { return QMap<QString, QVariant>{{"X-Early", 1}}; });
    const Request early = tracked(server.url("/ok"), outcomes, "early");
    request(early);
    early.abort(false);
    abortAll(false);
    QThread::msleep(200);
    check(outcomes->count() == 0 && server.requestCount() == 0, "before the application: nothing sent, no callback");
    check(early.request().rawHeader("X-Early").isEmpty(), "before the application: no default headers");
}

// Wait 0: requests that allow it are aborted at once; one that does not, together with a reply
// the caller keeps, would hold the clean-up for ever. The deadline ends it.
void keptReplyAndUnabortableRequest(int argc, char **argv)
{
    std::unique_ptr<HttpTestServer> serverOwner;
    auto outcomes = std::make_shared<Outcomes>();
    auto kept = std::make_shared<std::optional<Reply>>();
    QElapsedTimer clock;
    {
        int n = argc;
        App app(n, argv);
        serverOwner = makeServer();
        HttpTestServer &server = *serverOwner;
        setCleanupWaitTimeout(0);
        request(Request().url(server.url("/ok")).workInNewThread().after([kept](Reply reply) { *kept = reply; }));
        request(tracked(server.url("/silent"), outcomes, "open"));
        request(tracked(server.url("/silent"), outcomes, "guarded").allowAbort(false));
        request(tracked(server.url("/silent"), outcomes, "main").workInMainThread().allowAbort(false));
        check(server.waitForRequests(4), "clean-up deadline: requests reached the server");
        check(tvc::test::waitFor([&] { return kept->has_value(); }), "clean-up deadline: a reply is kept");
        // The application goes here, while three requests run and a reply is held.
        clock.start();
    }
    const qint64 elapsed = clock.elapsed();
    std::printf("clean-up took %lld ms\n", static_cast<long long>(elapsed));
    // The deadline is 5 s, then 2 s of grace for the aborts and the thread's own stop; a loaded
    // machine adds to the last part only.
    check(elapsed >= 4500 && elapsed < 15000, "clean-up deadline: returns after about 5 s + the grace, not never");
    const ReplySnapshot open = byName(outcomes, "open");
    check(open.aborted && open.requestErrors == "destroy http client", "clean-up: an abortable request is aborted");
    const ReplySnapshot guarded = byName(outcomes, "guarded");
    check(guarded.aborted && guarded.requestErrors == "destroy http client",
          "clean-up deadline: a request that refuses aborts is aborted anyway");
    const ReplySnapshot main = byName(outcomes, "main");
    check(main.aborted && main.thread == QThread::currentThread(), "clean-up deadline: a main-thread request ends too");

    // Without an application: requests are dropped, abort does nothing, the kept reply is safe.
    const int before = serverOwner->requestCount();
    request(tracked(serverOwner->url("/ok"), outcomes, "late"));
    (*kept)->abort(false);
    QThread::msleep(200);
    check(!has(outcomes, "late") && serverOwner->requestCount() == before, "after the clean-up: requests are dropped");
    check((*kept)->reply() == nullptr && (*kept)->statusCode() == 0 && (*kept)->isOk(),
          "after the clean-up: a kept reply reads safely");
    kept->reset();
    check(true, "after the clean-up: a kept reply can be dropped");
}

// A negative wait aborts nothing: the clean-up waits for requests to end by themselves.
void negativeWait(int argc, char **argv)
{
    std::unique_ptr<HttpTestServer> serverOwner;
    auto outcomes = std::make_shared<Outcomes>();
    QElapsedTimer clock;
    {
        int n = argc;
        App app(n, argv);
        serverOwner = makeServer();
        HttpTestServer &server = *serverOwner;
        setCleanupWaitTimeout(-1);
        request(tracked(server.url("/silent"), outcomes, "self-ending").timeout(1500));
        request(tracked(server.url("/slow"), outcomes, "slow"));
        check(server.waitForRequests(2), "negative wait: requests reached the server");
        clock.start();
    }
    const qint64 elapsed = clock.elapsed();
    std::printf("clean-up took %lld ms\n", static_cast<long long>(elapsed));
    check(byName(outcomes, "self-ending").timeout, "negative wait: a request ends by its own timer");
    check(byName(outcomes, "slow").ok, "negative wait: a slow request completes");
    // Well before the 5 s deadline, which would mean the end of the last request went unnoticed.
    check(elapsed >= 1000 && elapsed < 4500, "negative wait: returns once the last request ended");
}

// A positive wait lets requests run that long, then aborts those that allow it.
void positiveWait(int argc, char **argv)
{
    std::unique_ptr<HttpTestServer> serverOwner;
    auto outcomes = std::make_shared<Outcomes>();
    QElapsedTimer clock;
    {
        int n = argc;
        App app(n, argv);
        serverOwner = makeServer();
        HttpTestServer &server = *serverOwner;
        setCleanupWaitTimeout(300);
        request(tracked(server.url("/silent"), outcomes, "open"));
        check(server.waitForRequests(1), "positive wait: the request reached the server");
        clock.start();
    }
    const qint64 elapsed = clock.elapsed();
    std::printf("clean-up took %lld ms\n", static_cast<long long>(elapsed));
    const ReplySnapshot open = byName(outcomes, "open");
    check(open.aborted && open.requestErrors == "destroy http client", "positive wait: aborted after the wait");
    // Before the 300 ms + 5 s deadline, which would mean the abort after the wait did not happen.
    check(elapsed >= 290 && elapsed < 4500, "positive wait: returns soon after the wait");
}

void nothingRunning(int argc, char **argv)
{
    QElapsedTimer clock;
    {
        int n = argc;
        App app(n, argv);
        setCleanupWaitTimeout(0);
        clock.start();
    }
    // Well before the 5 s deadline that a clean-up waiting for nothing would run into.
    check(clock.elapsed() < 4000, "nothing running: the clean-up returns at once");
}

} // namespace

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    beforeTheStart(argc, argv);
    keptReplyAndUnabortableRequest(argc, argv);
    negativeWait(argc, argv);
    positiveWait(argc, argv);
    nothingRunning(argc, argv);
    std::printf("%d failure(s)\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
