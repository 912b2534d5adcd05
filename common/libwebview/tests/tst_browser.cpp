// The browser library on the plug-in's engine, started the library's own way (no host libobs):
// start-up, pages from the loopback fixture, headers, cookies both ways, script and style,
// messages both ways, pop-ups, dialogs and their result codes, late cookie answers, clean-up.

#include "HttpTestServer.h"
#include "LogCapture.h"
#include "ModuleFilter_p.h"
#include "TestEnvironment.h"
#include "WebViewTestSupport.h"

#include "libwebview.h"

#include "live-objects.h"
#include "paths.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <util/bmem.h>

using namespace tvc::browser;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

namespace {

// An upper bound and not a delay: a wait that uses it ends as soon as its condition holds.
const int kLoadTimeoutMs = 15000;

// The parts are inserted as raw markup, which lets callers pass scripts in the body and a style in
// the head. The charset line matters to the Korean text in messagesBothWays.
QByteArray page(const QByteArray &title, const QByteArray &body, const QByteArray &head = QByteArray())
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title>" + head
        + "</head><body>" + body + "</body></html>";
}

HttpTestResponse html(const QByteArray &body)
{
    return HttpTestResponse::ok(body, "text/html; charset=utf-8");
}

// Searches the whole tree below root by exact class name, so the test needs no header for the
// plug-in's own widget classes. A subclass does not match, and null means that no such widget
// exists.
QWidget *childOfClass(QWidget *root, const char *className)
{
    for (QWidget *child : root->findChildren<QWidget *>()) {
        if (qstrcmp(child->metaObject()->className(), className) == 0) {
            return child;
        }
    }
    return nullptr;
}

// The result points into the caller's list and dies with it. With a temporary list it can only be
// tested for null within the same expression. When several hosts have a cookie of that name, the
// first in the list is returned.
const Cookie *findCookie(const QList<Cookie> &cookies, const QString &name)
{
    for (const Cookie &cookie : cookies) {
        if (cookie.name == name) {
            return &cookie;
        }
    }
    return nullptr;
}

// Sorted, so that comparisons do not depend on the order in which the store answers. Duplicates
// stay in, and a second cookie of the same name makes a comparison fail.
QStringList names(const QList<Cookie> &cookies)
{
    QStringList list;
    for (const Cookie &cookie : cookies) {
        list << cookie.name;
    }
    list.sort();
    return list;
}

} // namespace

// Qt Test runs these slots in the order declared, with initTestCase first and cleanupTestCase
// last. They share one engine, one server and the server's request list, which no test clears. A
// test that counts requests therefore uses paths of its own, and one that compares all the names
// in a store gives that store a path of its own.
class tst_browser : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void moduleFilter_data();
    void moduleFilter();
    void secondInitKeepsEngine();

    void requestCarriesHeadersToItsOriginOnly();
    void serverCookiesReadBack();
    void cookiesSetAndDeletedReachServer();
    void widgetParentFromParams();
    void storagePathsShareOrSeparateStores();
    void urlChangeReportsSiteCookiesOnly();
    void lateCookieAnswersAreDropped_data();
    void lateCookieAnswersAreDropped();
    void urlReportToDeletedWidgetIsDropped();

    void scriptAndStyleTakeEffect();
    void messagesBothWays();
    void popupsFollowFlag_data();
    void popupsFollowFlag();
    void backgroundUntilLoadEnded_data();
    void backgroundUntilLoadEnded();
    void titleFollowsAutoSetTitle_data();
    void titleFollowsAutoSetTitle();
    void urlIsTheAddressGiven();

    void dialogResultCodes_data();
    void dialogResultCodes();
    void dialogLeavesNoPointerInParams();
    void screenshotOfDialog();

    void cleanupTestCase();

private:
    BrowserWidget *shownWidget(const Params &params);
    bool waitForLoad(BrowserWidget *widget);
    QList<Cookie> readCookies(Browser *browser, const QString &url = QString());
    int requestsTo(const QByteArray &path) const;

    HttpTestServer m_server;
    // Taken before init changes the process, so that the PATH afterwards can be compared with it.
    tvc::test::ProcessFacts m_before;
};

void tst_browser::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
    m_server.setDefaultResponse(html(page("Plain page", "<h1>Fixture page</h1>")));

    // Must come before init, which extends PATH and changes the current folder.
    m_before = tvc::test::ProcessFacts::now();
    QVERIFY(!obs_initialized());
    // Without an engine, and with no deferred start asked for, the factory gives null rather than
    // a widget that has no page.
    QVERIFY(!newBrowserWidget(Params(), {}));

    QVERIFY(init(QStringLiteral("en-US")));

    // The library started libobs itself, with the locale and the user folder's plug-in configuration.
    const QString appDir = tvc_get_app_dir();
    // init appends the folder after a colon, so "/usr/bin" becomes "/usr/bin:" followed by the
    // plug-in folder. The comparison needs a PATH that did not name the folder before, because
    // init leaves such a PATH as it is.
    QCOMPARE(qgetenv("PATH"), m_before.path + ':' + (appDir + "/talvo-plugins").toLocal8Bit());
    QCOMPARE(QDir::currentPath(), appDir);
    QVERIFY(obs_initialized());
    QCOMPARE(QString::fromUtf8(obs_get_locale()), QStringLiteral("en-US"));
    obs_module_t *module = obs_get_module("obs-browser");
    QVERIFY(module);
    char *configPath = obs_module_get_config_path(module, "");
    // The empty file name leaves a separator at the end of the path, which cleanPath removes
    // before the comparison.
    const QString config = QDir::cleanPath(QString::fromUtf8(configPath));
    // libobs allocated this string, so it goes back through bfree and not through free or delete.
    bfree(configPath);
    QCOMPARE(config, tvc::test::TestEnvironment::userFolder() + "/plugin_config/obs-browser");
    // Only the browser plug-in, neither its neighbour nor the system's modules.
    QCOMPARE(tvc::test::loadedObsModules(), QStringList{"obs-browser.so"});
    // The decoy sets an environment variable when its load function runs, so this check does not
    // depend on the list of modules that libobs reports.
    QVERIFY(!tvc::test::decoyModuleLoaded());
}

// The paths need not exist, as the filter works on text alone. Cleaning turns
// "talvo-plugins//obs-browser.so" into "talvo-plugins/obs-browser.so", which is why that row is
// accepted, while a file of the same name in another folder is not: the whole path is compared.
void tst_browser::moduleFilter_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    const QString wanted = "/opt/tc/talvo-plugins/obs-browser.so";
    QTest::newRow("the plug-in") << wanted << true;
    QTest::newRow("other letter case") << "/opt/tc/Talvo-Plugins/OBS-Browser.so" << true;
    QTest::newRow("double separator") << "/opt/tc/talvo-plugins//obs-browser.so" << true;
    QTest::newRow("a neighbour") << "/opt/tc/talvo-plugins/decoy-module.so" << false;
    QTest::newRow("same name elsewhere") << "/usr/lib/obs-plugins/obs-browser.so" << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_browser::moduleFilter()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    // The wanted path is the one the data rows are built around; the two literals must stay equal.
    QCOMPARE(ModuleFilter::accepts(path, "/opt/tc/talvo-plugins/obs-browser.so"), accepted);
}

void tst_browser::secondInitKeepsEngine()
{
    // The plug-in allows one engine object at a time: a second one would fail and be logged.
    tvc::test::LogCapture log;
    // Made by the first engine and kept through the second init, so that the rest of the test can
    // show that it still works.
    QScopedPointer<BrowserWidget> before(shownWidget(Params().url(m_server.url("/plain"))));
    QVERIFY(waitForLoad(before.data()));
    // With an engine present, init goes straight to the default cookie store and returns true when
    // there is one.
    QVERIFY(init(QStringLiteral("en-US")));
    // The messages that init logs when the plug-in or its engine cannot be made contain "failed",
    // so an empty result means that no second engine was tried in vain.
    QVERIFY(log.messages("libwebview").filter("failed").isEmpty());

    QSignalSpy loaded(before.data(), &BrowserWidget::loadEnded);
    // The query makes this a different address from the one already loaded, so the page really
    // navigates.
    before->setURL(m_server.urlString("/plain?again"));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
}

void tst_browser::requestCarriesHeadersToItsOriginOnly()
{
    // The image comes from another origin (another host name for the same server).
    const QByteArray other = QByteArray("http://localhost:") + QByteArray::number(m_server.port());
    // The image has no route of its own. That does not matter, since the test looks only at the
    // request the engine sends for it.
    m_server.route("GET", "/headers", html(page("Headers", "<img src=\"" + other + "/pixel.png\">")));

    QScopedPointer<BrowserWidget> widget(shownWidget(Params()
                                                         .url(m_server.url("/headers"))
                                                         .headers({{"X-Talvo-Token", "token 1"}, {"X-Talvo-Lang", "ko"}})));
    QVERIFY(waitForLoad(widget.data()));
    // The checks in the loop below pass over a request that never came, so the image's arrival is
    // made certain first. The last line of the test does the same for the page itself.
    QTRY_VERIFY(requestsTo("/pixel.png") > 0);

    for (const auto &request : m_server.requests()) {
        if (request.path == "/headers") {
            QCOMPARE(request.header("X-Talvo-Token"), QByteArray("token 1"));
            QCOMPARE(request.header("X-Talvo-Lang"), QByteArray("ko"));
        } else if (request.path == "/pixel.png") {
            QVERIFY(!request.hasHeader("X-Talvo-Token"));
        }
    }
    QVERIFY(requestsTo("/headers") > 0);
}

void tst_browser::serverCookiesReadBack()
{
    // One cookie is open to page scripts and one is HttpOnly. Both must come back, because the
    // library reads the store and not the page's view of it.
    m_server.route("GET", "/set-cookie",
                   html(page("Cookies", "set"))
                       .addHeader("Set-Cookie", "visible=one; Path=/")
                       .addHeader("Set-Cookie", "hidden=two; Path=/; HttpOnly"));
    // A store of its own keeps other tests' cookies out of the exact name lists below.
    QScopedPointer<BrowserWidget> widget(
        shownWidget(Params().cookieStoragePath("server-cookies").url(m_server.url("/set-cookie"))));
    QVERIFY(waitForLoad(widget.data()));

    const QList<Cookie> all = readCookies(widget.data());
    QCOMPARE(names(all), QStringList({"hidden", "visible"}));
    // findCookie cannot give null from here on: had a name been missing, the comparison above
    // would have ended the test.
    QCOMPARE(findCookie(all, "visible")->value, QStringLiteral("one"));
    QCOMPARE(findCookie(all, "visible")->domain, QStringLiteral("127.0.0.1"));
    QCOMPARE(findCookie(all, "visible")->path, QStringLiteral("/"));
    QVERIFY(!findCookie(all, "visible")->isOnlyHttp);
    QVERIFY(findCookie(all, "hidden")->isOnlyHttp);

    // The cookies of an address: this host's, none of another's.
    QCOMPARE(names(readCookies(widget.data(), m_server.urlString("/any/page"))), QStringList({"hidden", "visible"}));
    QVERIFY(readCookies(widget.data(), "http://elsewhere.test/").isEmpty());
    QVERIFY(widget->flushCookies());
}

void tst_browser::cookiesSetAndDeletedReachServer()
{
    m_server.route("GET", "/echo", html(page("Echo", "echo")));
    // No address is given, so the first page this widget is asked for is the one set further down,
    // after the cookie is in the store.
    QScopedPointer<BrowserWidget> widget(shownWidget(Params().cookieStoragePath("client-cookies")));
    Cookie cookie;
    cookie.name = "client";
    // The domain stays empty; the address passed beside the cookie is what ties it to the server.
    cookie.value = "v1";
    cookie.path = "/";
    widget->setCookie(m_server.urlString("/"), cookie);
    // The read comes after the write, in the order asked.
    QCOMPARE(names(readCookies(widget.data())), QStringList{"client"});

    // Created before setURL so that the signal cannot be missed. The same spy serves the second
    // load, since each wait looks for a new emission.
    QSignalSpy loaded(widget.data(), &BrowserWidget::loadEnded);
    widget->setURL(m_server.urlString("/echo"));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QVERIFY(m_server.lastRequest().header("Cookie").contains("client=v1"));

    widget->deleteCookies(m_server.urlString("/"), "client");
    QVERIFY(readCookies(widget.data()).isEmpty());
    // The query tells this request from the earlier one to the same path, and the loop below picks
    // it by its full target.
    widget->setURL(m_server.urlString("/echo?after-delete"));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    for (const auto &request : m_server.requests()) {
        if (request.target == "/echo?after-delete") {
            QVERIFY(!request.header("Cookie").contains("client="));
        }
    }
}

void tst_browser::widgetParentFromParams()
{
    // Declared before the scoped pointers so that it is destroyed after them. In the other order
    // the host would delete its child, and the scoped pointer would then delete it again.
    QWidget host;
    QScopedPointer<BrowserWidget> child(newBrowserWidget(Params().parent(&host), {}));
    QScopedPointer<BrowserWidget> orphan(newBrowserWidget(Params(), {}));
    QCOMPARE(child->parentWidget(), &host);
    QCOMPARE(orphan->parentWidget(), nullptr);
    // The factory only builds the widget; showing it is the caller's step, which shownWidget takes
    // in the other tests.
    QVERIFY(!child->isVisible() && !orphan->isVisible());
}

// The store is chosen by key: an empty path gives "libwebview/defaults", the path "defaults" is
// prefixed to the same key, and "separate" gives "libwebview/separate". The first two widgets
// therefore share one store and the third has another.
void tst_browser::storagePathsShareOrSeparateStores()
{
    QScopedPointer<BrowserWidget> byDefault(shownWidget(Params()));
    QScopedPointer<BrowserWidget> named(shownWidget(Params().cookieStoragePath("defaults")));
    QScopedPointer<BrowserWidget> other(shownWidget(Params().cookieStoragePath("separate")));
    Cookie cookie;
    cookie.name = "shared";
    cookie.value = "1";
    // The host is only a label here: the cookie goes straight into the store and no page is loaded
    // from that address.
    byDefault->setCookie("http://store.test/", cookie);

    QVERIFY(findCookie(readCookies(byDefault.data()), "shared"));
    QVERIFY(findCookie(readCookies(named.data()), "shared"));
    QVERIFY(!findCookie(readCookies(other.data()), "shared"));
    // Deleted through one widget and checked through the other, which also leaves the default
    // store without it for the tests that follow.
    byDefault->deleteCookies("http://store.test/", "shared");
    QVERIFY(!findCookie(readCookies(named.data()), "shared"));
}

void tst_browser::urlChangeReportsSiteCookiesOnly()
{
    // Declared before the widget, whose callback writes to it by reference, so it outlives the
    // widget.
    QList<QPair<QString, QList<Cookie>>> reports;
    const Params params = Params().cookieStoragePath("url-report").urlChanged(
        [&reports](Browser *, const QString &url, const QList<Cookie> &cookies) { reports.append({url, cookies}); });
    QScopedPointer<BrowserWidget> widget(shownWidget(params));

    Cookie site;
    site.name = "site";
    site.value = "1";
    widget->setCookie(m_server.urlString("/"), site);
    Cookie guarded;
    guarded.name = "guarded";
    guarded.value = "2";
    guarded.isOnlyHttp = true;
    guarded.isSecure = true;
    // An https address goes with the secure flag. Cookies are not kept apart by scheme, so this
    // one belongs to the same host as the plain http page loaded below.
    widget->setCookie(QString("https://127.0.0.1:%1/").arg(m_server.port()), guarded);
    Cookie foreign;
    foreign.name = "foreign";
    foreign.value = "3";
    widget->setCookie("http://other.test/", foreign);
    // Shows that all three are in the store before the navigation, so that "foreign" missing from
    // the report means it was filtered and not that it was never stored.
    QCOMPARE(names(readCookies(widget.data())), QStringList({"foreign", "guarded", "site"}));

    const QString address = m_server.urlString("/plain");
    widget->setURL(address);
    // Waits for the report of this very address, as an earlier report for another one would carry
    // other cookies.
    QTRY_VERIFY_WITH_TIMEOUT(!reports.isEmpty() && reports.last().first == address, kLoadTimeoutMs);
    const QList<Cookie> cookies = reports.last().second;
    // "guarded" is reported although the page came over http, where the engine would not send it:
    // the report goes by host and not by what a request would carry.
    QCOMPARE(names(cookies), QStringList({"guarded", "site"}));
    const Cookie *both = findCookie(cookies, "guarded");
    // Each flag is checked separately, here and in the Qt form below, since a conversion that
    // treats them as one would lose the other.
    QVERIFY(both->isOnlyHttp);
    QVERIFY(both->isSecure);
    const QNetworkCookie network = toNetworkCookie(*both);
    QVERIFY(network.isHttpOnly());
    QVERIFY(network.isSecure());
}

void tst_browser::lateCookieAnswersAreDropped_data()
{
    QTest::addColumn<bool>("deleteReceiver");
    QTest::newRow("receiver lives") << false;
    QTest::newRow("receiver deleted while the plug-in reads") << true;
}

void tst_browser::lateCookieAnswersAreDropped()
{
    QFETCH(bool, deleteReceiver);
    QScopedPointer<BrowserWidget> widget(shownWidget(Params().cookieStoragePath("late-answers")));
    int calls = 0;
    // A plain pointer, because one row deletes it in mid-flight and the other at the end.
    auto *receiver = new QObject;
    widget->getAllCookies(receiver, [&calls](const QList<Cookie> &) { ++calls; });
    widget->getCookies(m_server.urlString("/"), receiver, [&calls](const QList<Cookie> &) { ++calls; });
    if (deleteReceiver) {
        // Deleted before the test runs the event loop again, so answers that are delivered through
        // the loop find no receiver.
        delete receiver;
    }
    // Both answers have come by the time a later read is answered.
    QObject witness;
    bool witnessed = false;
    widget->getAllCookies(&witness, [&witnessed](const QList<Cookie> &) { witnessed = true; });
    QTRY_VERIFY_WITH_TIMEOUT(witnessed, kLoadTimeoutMs);
    // A little extra time for a call that was queued behind the witness's answer.
    QTest::qWait(50);
    // Two reads were asked for, so a living receiver counts 2 and a deleted one 0.
    QCOMPARE(calls, deleteReceiver ? 0 : 2);
    if (!deleteReceiver) {
        delete receiver;
    }
    // A null receiver gets nothing either.
    widget->getAllCookies(nullptr, [&calls](const QList<Cookie> &) { ++calls; });
    // Nothing signals that a call did not happen, so the test waits a while and then expects the
    // count unchanged.
    QTest::qWait(100);
    QCOMPARE(calls, deleteReceiver ? 0 : 2);
}

void tst_browser::urlReportToDeletedWidgetIsDropped()
{
    int reports = 0;
    // A guarded pointer and not a scoped one: the widget deletes itself during the test, and the
    // pointer turning null is how the test sees it.
    QPointer<BrowserWidget> widget = shownWidget(Params().urlChanged(
        [&reports](Browser *, const QString &, const QList<Cookie> &) { ++reports; }));
    // The page widget is the direct child. Its urlChanged signal is connected by name below, since
    // the pointer is only a QWidget here.
    QWidget *pageWidget = widget->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(pageWidget);
    // Runs after the library asked for the cookies and before their answer can arrive.
    connect(pageWidget, SIGNAL(urlChanged(QString)), widget.data(), SLOT(deleteLater()));
    widget->setURL(m_server.urlString("/plain?deleted"));
    QTRY_VERIFY_WITH_TIMEOUT(widget.isNull(), kLoadTimeoutMs);
    // Leaves time for a cookie answer that is still on its way, which would raise the count if it
    // reached the callback.
    QTest::qWait(300);
    QCOMPARE(reports, 0);
}

void tst_browser::scriptAndStyleTakeEffect()
{
    // The page reads the injected value in an inline script, while it is still being parsed, and
    // reports at its load event, when the styles are in place. An undefined value is sent as null,
    // because JSON leaves undefined members out and the report would lack the key.
    m_server.route("GET", "/probe",
                   html(page("Probe",
                             "<script>var early = window.injectedValue;"
                             "window.addEventListener('load', function () {"
                             "  talvo.send('probe', {early: early === undefined ? null : early,"
                             "    background: getComputedStyle(document.body).backgroundColor});"
                             "});</script>",
                             "<style>body { background-color: rgb(255, 255, 255); }</style>")));
    QList<QJsonObject> probes;
    const Params params = Params()
                              .url(m_server.url("/probe"))
                              .script("window.injectedValue = 42;")
                              .css("body { background-color: rgb(1, 2, 3); }")
                              .msgReceived([&probes](Browser *, const QString &type, const QJsonObject &msg) {
                                  // Other message types are ignored, so that only the page's own
                                  // report can satisfy the wait below.
                                  if (type == "probe") {
                                      probes.append(msg);
                                  }
                              });
    QScopedPointer<BrowserWidget> widget(shownWidget(params));
    QTRY_VERIFY_WITH_TIMEOUT(!probes.isEmpty(), kLoadTimeoutMs);
    // The script ran before the page's own, and the style wins over the page's rule of equal weight.
    QCOMPARE(probes.first().value("early").toInt(), 42);
    // Browsers give computed colours in this rgb() form whatever notation the style used, so the
    // text can be compared directly.
    QCOMPARE(probes.first().value("background").toString(), QStringLiteral("rgb(1, 2, 3)"));
}

void tst_browser::messagesBothWays()
{
    // The page registers its listener and then sends two messages, so "hello" and "not-json" are
    // expected ahead of the echo of anything the program sent.
    m_server.route("GET", "/messages",
                   html(page("Messages",
                             "<script>"
                             "talvo.onMessage(function (type, message) {"
                             "  talvo.send('echo', {type: type, got: message});"
                             "});"
                             "talvo.send('hello', {n: 1, text: '한글'});"
                             "talvo.send('not-json', 'plain text');"
                             "</script>")));
    QList<QPair<QString, QJsonObject>> callbacks;
    QList<Browser *> senders;
    // Filled by both the signal and the callback, to show which of the two comes first for a
    // message.
    QStringList order;
    const Params params = Params().url(m_server.url("/messages")).msgReceived(
        [&](Browser *browser, const QString &type, const QJsonObject &msg) {
            callbacks.append({type, msg});
            senders.append(browser);
            order << "callback";
        });
    QScopedPointer<BrowserWidget> widget(shownWidget(params));
    // Connected before the event loop runs again, so that the counts of signals and callbacks can
    // match from the first message on.
    QSignalSpy signalled(widget.data(), &BrowserWidget::msgRecevied);
    connect(widget.data(), &BrowserWidget::msgRecevied, this, [&order] { order << "signal"; });
    // Sent before the page can listen: it waits for the page.
    widget->send("early", QJsonObject{{"k", "v"}});

    // Three messages are due: the page's own two and the echo of "early".
    QTRY_VERIFY_WITH_TIMEOUT(callbacks.size() >= 3, kLoadTimeoutMs);
    QCOMPARE(callbacks.at(0).first, QStringLiteral("hello"));
    QCOMPARE(callbacks.at(0).second, QJsonObject({{"n", 1}, {"text", QStringLiteral("한글")}}));
    QCOMPARE(callbacks.at(1).first, QStringLiteral("not-json"));
    // A message whose content is no JSON object still arrives with its type, but with an empty
    // object.
    QVERIFY(callbacks.at(1).second.isEmpty());
    QCOMPARE(callbacks.at(2).second, QJsonObject({{"type", "early"}, {"got", QJsonObject{{"k", "v"}}}}));
    // The widget is cast to its Browser base first, since with more than one base class the two
    // addresses may differ.
    QCOMPARE(senders.first(), static_cast<Browser *>(widget.data()));
    QCOMPARE(signalled.size(), callbacks.size());
    QCOMPARE(signalled.first().at(0).toString(), QStringLiteral("hello"));
    // The first two entries belong to "hello", so the signal is emitted before the callback is
    // called.
    QCOMPARE(order.mid(0, 2), QStringList({"signal", "callback"}));

    widget->send("ping", QJsonObject{{"x", 2}});
    // An empty object must reach the page as an object and not as a missing value; the last check
    // sees it come back as one.
    widget->send("empty", QJsonObject());
    QTRY_VERIFY_WITH_TIMEOUT(callbacks.size() >= 5, kLoadTimeoutMs);
    QCOMPARE(callbacks.at(3).second, QJsonObject({{"type", "ping"}, {"got", QJsonObject{{"x", 2}}}}));
    QCOMPARE(callbacks.at(4).second, QJsonObject({{"type", "empty"}, {"got", QJsonObject()}}));
}

void tst_browser::popupsFollowFlag_data()
{
    QTest::addColumn<bool>("allow");
    QTest::newRow("allowed") << true;
    QTest::newRow("refused") << false;
}

void tst_browser::popupsFollowFlag()
{
    QFETCH(bool, allow);
    // Each row has its own target and opener, such as "/opener/popup-allowed", so requests from
    // one row are not counted in the other.
    const QByteArray target = allow ? "/popup-allowed" : "/popup-refused";
    m_server.route("GET", "/opener" + target,
                   html(page("Opener", "<script>window.addEventListener('load', function () {"
                                       "  var w = window.open('" + target + "');"
                                       "  talvo.send('opened', {opened: !!w});"
                                       "});</script>")));
    // Even a refusal fills this object, with {"opened": false}, so waiting until it is no longer
    // empty works for both rows. window.open gives null when it is blocked, which "!!" turns into
    // false.
    QJsonObject opened;
    const Params params = Params().url(m_server.url("/opener" + target)).allowPopups(allow).msgReceived(
        [&opened](Browser *, const QString &type, const QJsonObject &msg) {
            if (type == "opened") {
                opened = msg;
            }
        });
    QScopedPointer<BrowserWidget> widget(shownWidget(params));
    QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), kLoadTimeoutMs);
    QCOMPARE(opened.value("opened").toBool(), allow);
    if (allow) {
        // The pop-up loads on its own after the opener has reported, so its request is waited for;
        // exactly one is expected.
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(target), 1, kLoadTimeoutMs);
        // The pop-up is a window of its own and would stay open into later tests. The widget's own
        // view has a parent, so it is not among the top-level widgets and is left alone.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (qstrcmp(window->metaObject()->className(), "QWebEngineView") == 0) {
                window->close();
            }
        }
    } else {
        // A request that must not happen cannot be waited for, so it is given some time to show
        // up.
        QTest::qWait(300);
        QCOMPARE(requestsTo(target), 0);
    }
}

void tst_browser::backgroundUntilLoadEnded_data()
{
    QTest::addColumn<bool>("holdUntilLoaded");
    QTest::newRow("shown at load end") << true;
    QTest::newRow("shown at once") << false;
}

void tst_browser::backgroundUntilLoadEnded()
{
    QFETCH(bool, holdUntilLoaded);
    // Separate paths keep the request seen in the first row from satisfying the second row's wait.
    const QByteArray path = holdUntilLoaded ? "/slow-held" : "/slow-shown";
    // Held back long enough that the check below comes before the answer on a loaded machine too.
    m_server.route("GET", path, html(page("Slow", "slow")).delayed(3000));
    const QColor colour(10, 200, 30);
    QScopedPointer<BrowserWidget> widget(shownWidget(
        Params().url(m_server.url(path)).initBkgColor(colour).showAtLoadEnded(holdUntilLoaded)));
    QSignalSpy loaded(widget.data(), &BrowserWidget::loadEnded);
    // The view exists from the start in both rows; only its visibility differs.
    QWidget *view = childOfClass(widget.data(), "QWebEngineView");
    QVERIFY(view);

    // Once the request has reached the server, loading has begun and the delayed answer is still
    // out, which is the state the next checks need.
    QTRY_VERIFY_WITH_TIMEOUT(requestsTo(path) > 0, kLoadTimeoutMs);
    QCOMPARE(view->isVisible(), !holdUntilLoaded);
    if (holdUntilLoaded) {
        const QImage before = widget->grab().toImage();
        // While the view is hidden, the middle of the widget shows the start colour. A visible
        // view would cover it.
        QCOMPARE(before.pixelColor(before.rect().center()), colour);
    }
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    // Visible in both rows: either it was so from the beginning, or the end of the load has shown
    // it.
    QVERIFY(view->isVisible());
}

void tst_browser::titleFollowsAutoSetTitle_data()
{
    QTest::addColumn<bool>("autoSet");
    QTest::newRow("auto title") << true;
    QTest::newRow("fixed title") << false;
}

void tst_browser::titleFollowsAutoSetTitle()
{
    QFETCH(bool, autoSet);
    QScopedPointer<BrowserDialog> dialog(newBrowserDialog(
        Params().url(m_server.url("/plain?title")).title("Start title").autoSetTitle(autoSet)));
    QVERIFY(dialog);
    // The dialog holds a browser widget of its own, and that widget is where the page's title
    // arrives.
    auto *inner = dialog->findChild<BrowserWidget *>();
    QVERIFY(inner);
    QSignalSpy titles(inner, &BrowserWidget::titleChanged);
    QSignalSpy loaded(dialog.data(), &BrowserDialog::loadEnded);
    // Shown only after both spies exist, so neither the title nor the load end can slip past them.
    dialog->show();
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    // The title may come after the load end, so it is waited for on its own. Without this, the row
    // with the fixed title could pass before the title had a chance to change.
    QTRY_VERIFY(!titles.isEmpty() && titles.last().at(0).toString() == "Plain page");
    QCOMPARE(dialog->windowTitle(), autoSet ? QStringLiteral("Plain page") : QStringLiteral("Start title"));
    // With the automatic title off, the inner widget stays untitled: the start title goes to the
    // dialog alone.
    QCOMPARE(inner->windowTitle(), autoSet ? QStringLiteral("Plain page") : QString());
}

void tst_browser::urlIsTheAddressGiven()
{
    // The page replaces its own address as soon as it has loaded, which changes the place the
    // engine is at without any call to setURL.
    m_server.route("GET", "/moves-on",
                   html(page("Moves on", "<script>window.addEventListener('load', function () {"
                                         "  location.replace('/plain?moved');"
                                         "});</script>")));
    QStringList reported;
    const Params params = Params().url(m_server.url("/moves-on")).urlChanged(
        [&reported](Browser *, const QString &url, const QList<Cookie> &) { reported << url; });
    QScopedPointer<BrowserWidget> widget(shownWidget(params));
    QTRY_VERIFY_WITH_TIMEOUT(reported.contains(m_server.urlString("/plain?moved")), kLoadTimeoutMs);
    // url() gives the address last asked for and not the one the page moved to. The callback is
    // the way to learn the latter.
    QCOMPARE(widget->url(), m_server.urlString("/moves-on"));
    QCOMPARE(params.url(), m_server.url("/moves-on"));

    widget->setURL(m_server.urlString("/plain?set"));
    // The new address can be read back at once, without waiting for the load.
    QCOMPARE(widget->url(), m_server.urlString("/plain?set"));
    // The widget writes into the caller's record.
    QCOMPARE(params.url(), m_server.url("/plain?set"));
}

void tst_browser::dialogResultCodes_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("doneCalled");
    QTest::newRow("done through the browser") << "done" << 7 << true;
    QTest::newRow("window closed") << "close" << 0 << false;
    QTest::newRow("escape key") << "escape" << 0 << false;
}

// openBrowser blocks until the dialog ends, so the test must end it from inside. The loadEnded
// callback schedules the ending that the row names, and the checks run after openBrowser has
// returned.
void tst_browser::dialogResultCodes()
{
    QFETCH(QString, ending);
    QFETCH(int, result);
    QFETCH(bool, doneCalled);

    Browser *loadedBrowser = nullptr;
    QList<QPair<Browser *, int>> doneCalls;
    bool validInCallback = false;
    const Params params = Params()
                              .url(m_server.url("/plain?dialog"))
                              .loadEnded([&](Browser *browser) {
                                  // A further load end must not schedule a second ending, perhaps
                                  // for a dialog that is already closing.
                                  if (loadedBrowser) {
                                      return;
                                  }
                                  loadedBrowser = browser;
                                  validInCallback = isValidBrowser(browser);
                                  // While the dialog runs modally it is the active modal widget,
                                  // which gives the test the window that openBrowser keeps to
                                  // itself.
                                  auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                                  // Runs on a later turn of the event loop, so the dialog is not
                                  // ended while its own callback is still on the stack. Values are
                                  // captured by copy, because the callback's locals are gone by
                                  // then.
                                  QTimer::singleShot(0, [browser, dialog, ending] {
                                      if (ending == "done") {
                                          browser->done(7);
                                      } else if (ending == "close") {
                                          dialog->close();
                                      } else {
                                          QTest::keyClick(dialog, Qt::Key_Escape);
                                      }
                                  });
                              })
                              .browserDone([&doneCalls](Browser *browser, int code) { doneCalls.append({browser, code}); });

    QCOMPARE(openBrowser(params), result);
    QVERIFY(loadedBrowser);
    QVERIFY(validInCallback);
    // openBrowser deleted the dialog, and with it the browser its callbacks were given.
    QVERIFY(!isValidBrowser(loadedBrowser));
    // browserDone follows done alone; closing the window or pressing Escape gives 0 and no call.
    QCOMPARE(doneCalls.size(), doneCalled ? 1 : 0);
    if (doneCalled) {
        // The browser is already deleted, so the two pointers are compared only as addresses.
        QCOMPARE(doneCalls.first().first, loadedBrowser);
        QCOMPARE(doneCalls.first().second, 7);
    }
}

void tst_browser::dialogLeavesNoPointerInParams()
{
    // Declared before the dialog and outliving it, so the record can name it again at the end.
    QWidget owner;
    const Params params = Params().url(m_server.url("/plain?owner")).parent(&owner);
    BrowserDialog *dialog = newBrowserDialog(params);
    QVERIFY(dialog);
    // While the dialog lives, the record names it as the parent, although the dialog itself is the
    // child of the caller's widget.
    QCOMPARE(params.parent(), static_cast<QWidget *>(dialog));
    QCOMPARE(dialog->parentWidget(), &owner);
    QVERIFY(params.allowPopups());
    QVERIFY(isValidBrowser(dialog));
    auto *inner = dialog->findChild<BrowserWidget *>();
    QVERIFY(inner && isValidBrowser(inner));
    // The dialog and the widget inside it are two browsers, each of which must be found valid on
    // its own.
    QVERIFY(static_cast<Browser *>(inner) != static_cast<Browser *>(dialog));

    delete dialog;
    // The inner widget went with its dialog. The pointer dangles here, and isValidBrowser only
    // looks its address up.
    QVERIFY(!isValidBrowser(inner));
    // The record names the caller's parent again, not the deleted dialog.
    QCOMPARE(params.parent(), &owner);

    const Params unparented = Params().url(m_server.url("/plain?unparented"));
    // Built and deleted without being shown: the record must be restored even when no page was
    // ever seen.
    delete newBrowserDialog(unparented);
    QCOMPARE(unparented.parent(), nullptr);
}

void tst_browser::screenshotOfDialog()
{
    // The page answers from an animation frame after it has changed its text, so "shown" does not
    // arrive before the new text is in the document.
    m_server.route("GET", "/screenshot",
                   html(page("TalvoCast browser dialog",
                             "<h1>Browser dialog</h1><p>A page served by the loopback fixture, "
                             "styled by the caller and talking through <code>window.talvo</code>.</p>"
                             "<p id=\"bridge\">bridge: waiting</p>"
                             "<script>talvo.onMessage(function (type, message) {"
                             "  document.getElementById('bridge').textContent = 'bridge: ' + type + ' '"
                             "    + JSON.stringify(message);"
                             "  requestAnimationFrame(function () { talvo.send('shown', {}); });"
                             "});</script>")));
    // The page's colour differs from the one the dialog shows before the page, so a shot of the
    // dialog's own background does not pass for the page.
    const QColor before(17, 17, 17);
    // Must match the background in the style below: #203040 is 0x20, 0x30, 0x40.
    const QColor pageColour(0x20, 0x30, 0x40);
    bool shown = false;
    // The view stays hidden until the load ends, which lets the first colour check below see the
    // dialog's own background.
    BrowserDialog *raw = newBrowserDialog(
        Params()
            .url(m_server.url("/screenshot"))
            .size(QSize(720, 420))
            .initBkgColor(before)
            .css("html, body { background-color: #203040; color: #e8e8e8; font-family: sans-serif; margin: 24px; }"
                 " h1 { color: #37c2a8; }")
            .showAtLoadEnded(true)
            .msgReceived([&shown](Browser *, const QString &type, const QJsonObject &) { shown = shown || type == "shown"; }));
    QScopedPointer<BrowserDialog> dialog(raw);
    QSignalSpy loaded(dialog.data(), &BrowserDialog::loadEnded);
    dialog->show();
    // Taken before the event loop has run again, so no page can have been loaded. The point (5, 5)
    // lies inside the 24-pixel margin, clear of any text, both here and in the later check.
    QCOMPARE(dialog->grab().toImage().pixelColor(5, 5), before);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    dialog->send("greeting", QJsonObject{{"from", "program"}});
    QTRY_VERIFY_WITH_TIMEOUT(shown, kLoadTimeoutMs);
    // Tried repeatedly, because the drawn frame may reach the widget later than the page's
    // message.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->grab().toImage().pixelColor(5, 5), pageColour, kLoadTimeoutMs);

    const QImage shot = dialog->grab().toImage();
    QVERIFY(shot.save(tvc::test::TestEnvironment::root() + "/dialog.png"));
    // The automatic title is on by default, so the dialog has taken the page's title.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("TalvoCast browser dialog"));
}

void tst_browser::cleanupTestCase()
{
    // Kept alive on purpose while the engine goes, since a program may still hold widgets when its
    // application object is destroyed.
    QScopedPointer<BrowserWidget> survivor(shownWidget(Params().url(m_server.url("/plain?survivor"))));
    QVERIFY(waitForLoad(survivor.data()));
    QVERIFY(childOfClass(survivor.data(), "QCefWidgetImpl"));

    // What the application object's destruction runs: the pages go before the engine, libobs last.
    tvc_qapp_deconstruct();
    // The page widget has been taken out of the survivor, while the survivor itself lives on and
    // is still registered as a browser.
    QVERIFY(!childOfClass(survivor.data(), "QCefWidgetImpl"));
    QVERIFY(isValidBrowser(survivor.data()));
    // Calls on a widget without a page must return without doing harm. No load is waited for, as
    // there is no engine to perform one.
    survivor->send("after", QJsonObject());
    survivor->setURL(m_server.urlString("/plain?after"));
    // The clean-up leaves no engine and no deferred start, so the factory gives null as it did
    // before init, and openBrowser gives -1.
    QVERIFY(!newBrowserWidget(Params(), {}));
    QCOMPARE(openBrowser(Params()), -1);
    // The library shuts libobs down only when it started it, which initTestCase made sure of.
    QVERIFY(!obs_initialized());
}

// The caller owns the widget. It is null when there is no engine, and that null is passed on. The
// widget is given a size and shown, which the factory does not do.
BrowserWidget *tst_browser::shownWidget(const Params &params)
{
    BrowserWidget *widget = newBrowserWidget(params, {});
    if (widget) {
        widget->resize(480, 320);
        widget->show();
    }
    return widget;
}

// Counts only a load that ends after this call, so it must follow the creation of the widget
// before any events are processed. It returns false when the time runs out.
bool tst_browser::waitForLoad(BrowserWidget *widget)
{
    QSignalSpy loaded(widget, &BrowserWidget::loadEnded);
    return loaded.wait(kLoadTimeoutMs);
}

// Turns the library's asynchronous answer into a return value by running the event loop until the
// answer comes. An empty address asks for the whole store, any other for the cookies of that
// address.
QList<Cookie> tst_browser::readCookies(Browser *browser, const QString &url)
{
    // Also a guard for the time-out: it is destroyed when the function returns, and an answer to a
    // destroyed receiver is dropped. Otherwise a late one would write into locals that no longer
    // exist, since the lambda captures them by reference.
    QObject receiver;
    QList<Cookie> result;
    bool answered = false;
    auto take = [&](const QList<Cookie> &cookies) {
        result = cookies;
        answered = true;
    };
    if (url.isEmpty()) {
        browser->getAllCookies(&receiver, take);
    } else {
        browser->getCookies(url, &receiver, take);
    }
    QElapsedTimer timer;
    timer.start();
    while (!answered && timer.elapsed() < kLoadTimeoutMs) {
        // Each round handles events for at most 20 ms, so the time limit is looked at regularly.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // A time-out returns the same empty list as an empty store, and this warning tells the two
    // apart in the test output.
    if (!answered) {
        qWarning("no cookie answer");
    }
    return result;
}

// Counts over the server's whole list, requests from earlier tests included, and gives 0 for a
// path nobody asked for.
int tst_browser::requestsTo(const QByteArray &path) const
{
    int count = 0;
    for (const auto &request : m_server.requests()) {
        count += request.path == path ? 1 : 0;
    }
    return count;
}

// Runs the tests under the program's application class, whose destruction triggers the library's
// clean-up. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
TVC_TEST_MAIN_APP(tvc::test::WebViewTestApp, tst_browser)
#include "tst_browser.moc"
