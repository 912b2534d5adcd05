// Browser docks, the browser panels' cookie stores and the modal browser view on the real browser
// plug-in, with pages from a loopback server, beside a main window over a real libobs.
#include "ObsTestVideo.h"
#include "TestEnvironment.h"

#include "TVCBrowserPanels.h"
#include "BrowserDock.h"
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBrowserView.h"
#include "TVCMainView.h"
#include "TVCStudioAPI.h"
#include "browser-panel.h"
#include "frontkit.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLibrary>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>

#include <util/config-file.h>

#include <memory>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using Docks = QList<QPair<QString, QString>>;

namespace {

// Upper bound for the waits that hang on the browser: page loads, requests reaching the server and
// cookie reads. A cookie read that exceeds it comes back from cookieNames() as an empty list, so a
// timeout looks there like an empty store.
constexpr int kLoadTimeoutMs = 20000;
// Below 2^60: fewer than 16 digits, so "%16llX" pads it with blanks.
const char *kShortCookieId = "   1A2B3C4D5E6F7";

// The body goes in unescaped, which lets callers pass markup and scripts. A cookie has to be a
// complete Set-Cookie value; an empty one adds no header.
HttpTestResponse html(const QByteArray &body, const QByteArray &cookie = QByteArray())
{
    HttpTestResponse response = HttpTestResponse::ok("<!doctype html><html><body>" + body + "</body></html>",
                                                     "text/html");
    if (!cookie.isEmpty())
        response.addHeader("Set-Cookie", cookie);
    return response;
}

// Folder in which the plug-in keeps its cookie stores, one directory for each. dockStore() and
// panelStores() look at the directories themselves to learn how a store's name was turned into a
// path.
QString storageRoot()
{
    return tvc::test::TestEnvironment::root() + "/config/TalvoCast/plugin_config/obs-browser/storage";
}

// The names of a store's cookies, sorted, once the plug-in answered.
QStringList cookieNames(QCefCookieManager *store)
{
    // Shared by the waiting caller and the callback. The callback holds its own shared_ptr, so an
    // answer that comes after the caller has given up still writes to live memory. The mutex
    // allows the callback to run on another thread.
    struct Answer {
        QMutex mutex;
        bool done = false;
        QStringList names;
    };
    auto answer = std::make_shared<Answer>();
    store->readAllCookies([answer](const QCefCookieManager::CookieList &cookies) {
        QMutexLocker lock(&answer->mutex);
        for (const auto &cookie : cookies)
            answer->names << QString::fromStdString(cookie.name);
        // Sorting lets tests compare with a fixed list whatever order the store reports its
        // cookies in.
        answer->names.sort();
        answer->done = true;
    });
    QElapsedTimer timer;
    timer.start();
    // Polls instead of blocking: between two looks this thread handles events for up to 20 ms, so
    // work that needs its event loop can go on during the wait.
    for (;;) {
        {
            // The inner scope frees the mutex before events are processed. Held across
            // processEvents(), it would deadlock if the callback were delivered on this thread, as
            // QMutex is not recursive. The returned list is copied while the lock is still held.
            QMutexLocker lock(&answer->mutex);
            if (answer->done || timer.elapsed() > kLoadTimeoutMs)
                return answer->names;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// The cast is unchecked, so the application object must be a TVCApp. initTestCase() uses this only
// after InitGlobalConfig() has succeeded.
config_t *global()
{
    return static_cast<TVCApp *>(qApp)->GlobalConfig();
}

} // namespace

// The tests share one libobs, one browser object, one main window and one server, and Qt Test runs
// them in the order they are declared. That order matters: cookieId() leaves the stored id that
// dockStore() and panelStores() expect in folder names, and dockStore() must come before anything
// else opens the docks' store. A test that changes the global cef or the docks' store has to put
// it back for those after it.
class tst_browser_docks : public QObject {
    Q_OBJECT

    HttpTestServer server;
    // Deleted in cleanupTestCase(). main gets this window as parent and sits in its content's
    // layout, so it is not deleted separately.
    TVCMainView *frame = nullptr;
    TVCBasic *main = nullptr;

    // Counts over the server's whole record, which the tests do not reset. A test whose path was
    // requested before must therefore compare with a count taken beforehand.
    int requestsTo(const QByteArray &path) const
    {
        int count = 0;
        for (const auto &request : server.requests())
            count += request.path == path;
        return count;
    }

    // The Cookie header of the next request a page of the store makes to the path.
    QByteArray cookieHeaderOfLoad(QCefCookieManager *store, const QByteArray &path)
    {
        // Earlier loads of the same path are still in the record, so only a count above this one
        // shows that the page created here made its request.
        const int before = requestsTo(path);
        QWidget host;
        QCefWidget *page = cef->createWidget(&host, server.urlString(QString::fromLatin1(path)).toStdString(), "",
                                             store, {}, false, Qt::white, "", false);
        // The failure texts take the place of a header: a caller that looks for a cookie in the
        // result then fails and prints the reason.
        if (!page)
            return "no page";
        host.show();
        if (!QTest::qWaitFor([&] { return requestsTo(path) > before; }, kLoadTimeoutMs))
            return "no request";
        QByteArray header;
        // Each match overwrites the one before, so the value left is that of the latest request to
        // the path, the one this load caused.
        for (const auto &request : server.requests())
            if (request.path == path)
                header = request.header("Cookie");
        return header;
    }

private slots:
    // The steps build on each other: the server runs before its address is written to
    // services.ini, the configuration is loaded before libobs starts, and the browser object
    // exists before the windows that use it are made.
    void initTestCase()
    {
        QVERIFY(server.start());
        server.setDefaultResponse(html("<h1>page</h1>"));
        auto *app = static_cast<TVCApp *>(qApp);
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "basic/profiles/Untitled"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        {
            // The block ends the QSettings object's life here: its destructor writes the values to
            // disk, so services.ini is complete before the application's configuration is
            // initialised.
            QSettings services(user + "/services.ini", QSettings::IniFormat);
            services.setValue("Services/GatewayAddress", server.urlString(QString()));
            services.setValue("Services/DevGatewayAddress", server.urlString(QString()));
            // A browser sends a cookie only to a host that matches its domain. The pages come from
            // the loopback server, so the sign-in cookies need this domain for keltoTvCookies() to
            // find them in a request.
            services.setValue("Services/KeltoCookieDomain", "127.0.0.1");
        }
        QVERIFY(app->InitGlobalConfig());
        // Names the profile folder created above under basic/profiles.
        config_set_string(global(), "Basic", "ProfileDir", "Untitled");
        // No warning alert when a dock closes.
        config_set_bool(global(), "General", "WarnedAboutClosingDocks", true);
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));

        // A QLibrary that goes out of scope does not unload its library, so the code behind the
        // browser object stays mapped after this function returns.
        QLibrary module(tvc::test::treePath(TVC_BROWSER_MODULE));
        QVERIFY2(module.load(), qPrintable(module.errorString()));
        auto create = reinterpret_cast<obs_browser_create_qcef_t>(module.resolve("obs_browser_create_qcef"));
        QVERIFY(create);
        // This global is how the studio code reaches the browser, and null stands for a missing
        // plug-in. Several tests set it to null for a moment to take that path.
        cef = create();
        QVERIFY(cef && cef->initBrowser());

        frame = new TVCMainView(nullptr, TVCDpiHelper());
        main = new TVCBasic(frame, TVCDpiHelper());
        auto *layout = new QHBoxLayout(frame->content());
        layout->setContentsMargins(5, 0, 5, 5);
        layout->addWidget(main, 1);
        frame->resize(1100, 700);
        frame->show();
        QVERIFY(tvc::test::waitForWindowExposed(frame));
    }

    void cleanupTestCase()
    {
        // The window goes first, while the browser object still exists. Earlier tests leave the
        // docks' store open, so the check that follows shows that tearing down the window lets go
        // of it. libobs is shut down last, after pages and stores are gone.
        delete frame;
        QVERIFY(!dockCookieManager);
        delete cef;
        cef = nullptr;
        tvc::test::shutdownObs();
    }

    // A missing id is drawn, formatted "%16llX" and saved at once; a stored one stays, blanks too.
    void cookieId()
    {
        // Start-up may already have stored an id; removing it forces the path that draws a new
        // one.
        config_remove_value(global(), "Panels", "CookieId");
        tvc::test::LogCapture log;
        EnsurePanelCookieId();
        const QString id = QString::fromUtf8(config_get_string(global(), "Panels", "CookieId"));
        // The pattern allows blanks only in front of upper-case hex digits and needs at least one
        // digit; the width is checked separately. The id in kShortCookieId fits the same rule:
        // three blanks and 13 digits make 16 characters.
        QVERIFY2(QRegularExpression("^ *[0-9A-F]+$").match(id).hasMatch() && id.size() == 16, qPrintable(id));
        QVERIFY(log.contains("create a new CookieId = " + id, "CookieModule"));
        // Reading the file, not the configuration object, shows that the id reached the disk
        // during the call and was not just held in memory.
        QFile file(tvc::test::TestEnvironment::userFolder() + "/global.ini");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(("CookieId=" + id).toUtf8()));

        // This id stays stored for the rest of the run, and the folder names in dockStore() and
        // panelStores() are checked against it.
        config_set_string(global(), "Panels", "CookieId", kShortCookieId);
        EnsurePanelCookieId();
        QCOMPARE(QString::fromUtf8(config_get_string(global(), "Panels", "CookieId")), QString::fromLatin1(kShortCookieId));
    }

    // The docks' store sits in a folder named after the id, blanks kept; flushing and forgetting
    // it leaves the store to the browser object, which hands the same one out again.
    void dockStore()
    {
        // Holds only as long as no earlier test has opened the docks' store.
        QVERIFY(!dockCookieManager);
        InitBrowserPanelBlocking();
        QCefCookieManager *store = dockCookieManager;
        QVERIFY(store);
        // The slash between the prefix and the id appears as the three characters %2F, so the
        // store is one directory right under the root and not a nested pair.
        QVERIFY(QFileInfo(storageRoot() + "/talvo_profile_cookies%2F" + kShortCookieId).isDir());
        // The empty panel name shares the docks' store: one folder, one store.
        QCOMPARE(GetPanelCookieManager(QString()), store);

        QVERIFY(store->setCookie(server.urlString("/").toStdString(), "dock", "1", "", "/", false, false));
        QCOMPARE(cookieNames(store), QStringList({"dock"}));
        DeletePanelCookieManager();
        QVERIFY(!dockCookieManager);
        InitBrowserPanelBlocking();
        QCOMPARE(dockCookieManager, store);
        QCOMPARE(cookieNames(dockCookieManager), QStringList({"dock"}));
        // Also leaves the store empty for cookieSlots() and modalViewResults(), which compare its
        // whole content.
        ClearDockCookies();
        QCOMPARE(cookieNames(dockCookieManager), QStringList());
    }

    // The last three names would lead out of the storage folder if they were used as paths
    // unescaped. Each name must be new to the run, because panelStores() expects a store that does
    // not exist yet.
    void panelStores_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Twitch";
        QTest::newRow("parent folder") << "..";
        QTest::newRow("escape") << "/../../escape";
        QTest::newRow("absolute") << "/tmp/panel";
    }

    // One store per name, made once; no name reaches outside the storage folder.
    void panelStores()
    {
        QFETCH(QString, name);
        // Snapshot of the folder above the storage folder, compared again at the end to show that
        // nothing was created beside it.
        const QStringList outside = QDir(storageRoot() + "/..").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QStringList before = QDir(storageRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        tvc::test::LogCapture log;
        QCefCookieManager *store = GetPanelCookieManager(name);
        QVERIFY(store);
        QVERIFY(store != dockCookieManager);
        QCOMPARE(GetPanelCookieManager(name), store);
        // The first call logs a creation and the second a reuse, so each line appears once. The
        // texts have to match the program's output letter for letter, odd spellings included.
        QCOMPARE(log.count("the cookie manager is new create, the pannel name is " + name, "Cookie Manager Module"), 1);
        QCOMPARE(log.count("the cookie manager has been exit, the pannel name is " + name, "Cookie Manager Module"), 1);

        const QStringList after = QDir(storageRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Exactly one directory is added. Had an earlier test already asked for the name, its
        // folder would be in the first listing and the count would not grow.
        QCOMPARE(after.size(), before.size() + 1);
        for (const QString &folder : after)
            if (!before.contains(folder))
                QVERIFY2(folder.startsWith(QStringLiteral("talvo_profile_cookies%2F") + kShortCookieId), qPrintable(folder));
        QCOMPARE(QDir(storageRoot() + "/..").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outside);
        QVERIFY(!QFileInfo::exists("/tmp/panel") && !QFileInfo::exists(tvc::test::TestEnvironment::root() + "/escape"));
    }

    // Every cookie of a panel goes; without the browser plug-in only the log line is written.
    void clearPanelCookies()
    {
        QCefCookieManager *store = GetPanelCookieManager("Clearing");
        QVERIFY(store->setCookie(server.urlString("/").toStdString(), "c", "1", "", "/", false, false));
        QCOMPARE(cookieNames(store), QStringList({"c"}));
        tvc::test::LogCapture log;
        ClearPanelCookies("Clearing");
        QCOMPARE(cookieNames(store), QStringList());
        // The browser object is only set aside, not destroyed: later tests and the final clean-up
        // still need the pointer, so it goes back right after the null case.
        QCef *engine = cef;
        cef = nullptr;
        ClearPanelCookies("Clearing");
        QVERIFY(!GetPanelCookieManager("Clearing"));
        cef = engine;
        // One line comes from the call with the browser and one from the call without it. The
        // blank at the end belongs to the message.
        QCOMPARE(log.count("delete pannel cookie: paltform/channel name is Clearing ", "Cookie Manager Module"), 2);
    }

    // The TV service's sign-in (in the global configuration) reaches its panel's next request,
    // for every letter case of the name, and goes again once the configuration has none. Values
    // written before protection read as they are; a protected one that cannot be opened (no
    // Secret Service here) is left out.
    void keltoTvCookies()
    {
        config_t *cookies = global();
        config_set_string(cookies, "keltoCookie", "KID_SES", "ses1");
        config_set_string(cookies, "keltoCookie", "KID_AUT", "aut1");
        config_set_string(cookies, "keltoCookie", "kid_inf", "inf1");

        // The two spellings give two separate stores, so letter case counts for the store but not
        // for deciding whether the panel gets the sign-in.
        QCefCookieManager *upper = GetPanelCookieManager("KELTO TV");
        QCefCookieManager *lower = GetPanelCookieManager("kelto tv");
        QVERIFY(upper && lower && upper != lower);
        for (QCefCookieManager *store : {upper, lower}) {
            // The check reads what the server received, which covers the cookies' domain and path
            // as well as their presence in the store.
            const QByteArray header = cookieHeaderOfLoad(store, "/kelto");
            for (const char *cookie : {"KID_SES=ses1", "KID_AUT=aut1", "kid_inf=inf1"})
                QVERIFY2(header.contains(cookie), header.constData());
        }
        // A new sign-in copies again over the old cookies.
        config_set_string(cookies, "keltoCookie", "KID_SES", "ses2");
        // Plays the protected value that cannot be opened. Its cookie must disappear, not keep the
        // inf1 copied earlier, while the unchanged KID_AUT shows that one unreadable value does
        // not stop the others.
        config_set_string(cookies, "keltoCookie", "kid_inf", "tvcp1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
        InjectKeltoTvLoginCookies();
        QByteArray again = cookieHeaderOfLoad(upper, "/kelto");
        for (const char *cookie : {"KID_SES=ses2", "KID_AUT=aut1"})
            QVERIFY2(again.contains(cookie), again.constData());
        QVERIFY2(!again.contains("kid_inf"), again.constData());

        config_remove_value(cookies, "keltoCookie", "KID_SES");
        config_remove_value(cookies, "keltoCookie", "KID_AUT");
        config_remove_value(cookies, "keltoCookie", "kid_inf");
        // With nothing configured, the copy has to delete the cookies it set before; otherwise the
        // panel would go on sending the old sign-in.
        InjectKeltoTvLoginCookies();
        const QByteArray header = cookieHeaderOfLoad(upper, "/kelto");
        QVERIFY2(!header.contains("KID_") && !header.contains("kid_inf"), header.constData());
    }

    // One dock keeps one page: a second page replaces the first; closing only hides the dock,
    // and showing it again shows the same page without a new load.
    void dockBesideMainFrame()
    {
        server.route("GET", "/dock1", html("<h1>first</h1>"));
        server.route("GET", "/dock2",
                     html("<div style='background:#2a7;color:white;font:32px sans-serif;height:100vh'>"
                          "Dock page</div>"));
        InitBrowserPanelBlocking();
        // This pointer owns the dock even though addDockWidget() makes the main window its parent.
        // Resetting it at the end deletes the dock and, as the last check shows, its page too.
        auto dock = std::make_shared<BrowserDock>();
        dock->setObjectName("Test dock");
        dock->setWindowTitle("Test dock");
        dock->resize(300, 600);
        dock->setMinimumSize(200, 300);
        dock->setAllowedAreas(Qt::AllDockWidgetAreas);

        // A QPointer turns null when its widget is deleted, which is how the test sees the page
        // go.
        QPointer<QCefWidget> first = cef->createWidget(nullptr, server.urlString("/dock1").toStdString(), "",
                                                       dockCookieManager, {}, false, Qt::white, "", false);
        dock->SetBrowserWidget(first);
        QPointer<QCefWidget> second = cef->createWidget(nullptr, server.urlString("/dock2").toStdString(), "",
                                                        dockCookieManager, {}, false, Qt::white, "", false);
        // The spy is attached before the page is put into the dock, so an early end of loading is
        // not missed. The string form looks the signal up at run time and needs no linked symbol
        // from the plug-in.
        QSignalSpy loaded(second.data(), SIGNAL(loadEnded()));
        dock->SetBrowserWidget(second);
        // No events are processed in between, so the old page must be deleted within
        // SetBrowserWidget() and not by a deferred delete.
        QVERIFY(first.isNull());
        QCOMPARE(dock->BrowserWidget(), second.data());
        QCOMPARE(dock->getHostedWidget(), second.data());
        QCOMPARE(dock->windowTitle(), QStringLiteral("Test dock"));

        main->addDockWidget(Qt::RightDockWidgetArea, dock.get());
        dock->show();
        QVERIFY(loaded.wait(kLoadTimeoutMs));
        QTRY_VERIFY(dock->isVisible() && second->isVisible());

        // Reference for the hide and show that follows: afterwards neither this count nor the
        // spy's count of one may have grown.
        const int loads = requestsTo("/dock2");
        dock->close();
        QVERIFY(!dock->isVisible());
        QCOMPARE(dock->BrowserWidget(), second.data());
        dock->show();
        QTRY_VERIFY(second->isVisible());
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(requestsTo("/dock2"), loads);

        main->removeDockWidget(dock.get());
        dock.reset();
        QVERIFY(second.isNull());
    }

    // A plug-in's dock through the registered object: one dock per name on the main window's
    // right, the second page replacing the first and listing its pop-ups; removing the name
    // ends the dock and its page.
    void pluginDockAddAndRemove()
    {
        // Builds a page that opens a pop-up as it loads. Whether the pop-up was let through shows
        // in the server's record; the paths end in 0 and 1 to tell the first page's from the
        // second's.
        const auto opener = [](const QByteArray &popup) {
            return html("<script>window.open('" + popup + "');</script>");
        };
        server.route("GET", "/plugin1", opener("/plugin-popup/0"));
        server.route("GET", "/plugin2", opener("/plugin-popup/1"));
        tvc_frontend_callbacks *api = tvc_frontend_get_callbacks();
        // The registered table is the main window's own object, so the calls below act on the
        // window made in initTestCase().
        QCOMPARE(api, static_cast<tvc_frontend_callbacks *>(main->api()));

        // The third argument lists the addresses whose pop-ups may open. It is empty here, so
        // /plugin-popup/0 must not be requested.
        api->tvc_add_browser_dock("Plugin dock", server.urlString("/plugin1").toStdString(), "", "");
        QPointer<BrowserDock> dock = main->findChild<BrowserDock *>("Plugin dock");
        QVERIFY(dock);
        QPointer<QCefWidget> first = dock->BrowserWidget();
        QVERIFY(first);
        // The first page has to be fetched before it is replaced, or the later count of zero for
        // its pop-up would say nothing.
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/plugin1"), 1, kLoadTimeoutMs);
        QCOMPARE(main->dockWidgetArea(dock), Qt::RightDockWidgetArea);
        QVERIFY(dock->isVisible());
        QCOMPARE(dock->windowTitle(), QStringLiteral("Plugin dock"));
        QCOMPARE(dock->minimumSize(), QSize(200, 300));
        QCOMPARE(dock->allowedAreas(), Qt::AllDockWidgetAreas);

        // The same name again, now with a list: the pattern's star covers the last part of the
        // path, so /plugin-popup/1 matches and may open.
        api->tvc_add_browser_dock("Plugin dock", server.urlString("/plugin2").toStdString(),
                                  server.urlString("/plugin-popup/*").toStdString(), "");
        QCOMPARE(main->findChildren<BrowserDock *>("Plugin dock").size(), 1);
        // The dock pointer is still set while the first page is gone: the existing dock was kept
        // and only its content exchanged.
        QVERIFY(dock && first.isNull());
        QPointer<QCefWidget> second = dock->BrowserWidget();
        QVERIFY(second);
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/plugin-popup/1"), 1, kLoadTimeoutMs);
        // The first page's pop-up was not listed while it ran.
        QCOMPARE(requestsTo("/plugin-popup/0"), 0);

        api->tvc_remove_browser_dock("Plugin dock");
        QVERIFY(dock.isNull() && second.isNull());
        QVERIFY(main->findChildren<BrowserDock *>("Plugin dock").isEmpty());
        // Removing a name that is no longer there has to be harmless; getting past this call is
        // the check.
        api->tvc_remove_browser_dock("Plugin dock");
    }

    // A check result of 0 makes the slot answer true and 2 makes it answer false. A result of 1
    // keeps the view open and is left to modalViewResults().
    void modalViewThroughTheSlots_data()
    {
        QTest::addColumn<bool>("simple");
        QTest::addColumn<int>("checkResult");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("long form, 0 accepts") << false << 0 << true;
        QTest::newRow("long form, 2 rejects") << false << 2 << false;
        QTest::newRow("short form, 0 accepts") << true << 0 << true;
    }

    // The slots run the modal view to the check's end: the long form with the caller's headers
    // and the hotkeys locked meanwhile; without the browser plug-in both answer false unshown.
    void modalViewThroughTheSlots()
    {
        QFETCH(bool, simple);
        QFETCH(int, checkResult);
        QFETCH(bool, accepted);
        tvc_frontend_callbacks *api = tvc_frontend_get_callbacks();
        QJsonObject result;
        int checks = 0;
        bool locked = false;
        const tvc_browser_result_check_t check = [&](QJsonObject &out, const QString &url,
                                                     const QMap<QString, QString> &) {
            ++checks;
            // Read inside the check because the view is running only then; the same question is
            // asked again after the slot has returned.
            locked = HotKeyLocker::isHotKeyLocked();
            out["seen"] = url;
            return TVCResultCheckingResult(checkResult);
        };
        const auto run = [&]() {
            return simple ? api->tvc_browser_view_simple(result, server.url("/api-modal"), check, main, false)
                          : api->tvc_browser_view(result, server.url("/api-modal"), {{"X-Plugin", "yes"}}, "api",
                                                  std::string(), check, main, false);
        };
        // The rows share one path and the server's record keeps growing. The second row, for
        // example, starts at 1 and must end at 2.
        const int before = requestsTo("/api-modal");
        QCOMPARE(run(), accepted);
        QCOMPARE(checks, 1);
        // Only the long form locks the hotkeys, hence the opposite of simple.
        QCOMPARE(locked, !simple);
        QVERIFY(!HotKeyLocker::isHotKeyLocked());
        QCOMPARE(QUrl(result.value("seen").toString()).path(), QStringLiteral("/api-modal"));
        QCOMPARE(requestsTo("/api-modal"), before + 1);
        QByteArray header;
        for (const auto &request : server.requests())
            if (request.path == "/api-modal")
                header = request.header("X-Plugin");
        QCOMPARE(header, simple ? QByteArray() : QByteArray("yes"));

        QCef *engine = cef;
        cef = nullptr;
        QVERIFY(!run());
        cef = engine;
        // Still one: the attempt without the browser answered false and did not run the check.
        QCOMPARE(checks, 1);
    }

    // The cookie slots: one URL's named cookie from the docks' store, every cookie of a panel.
    void cookieSlots()
    {
        tvc_frontend_callbacks *api = tvc_frontend_get_callbacks();
        InitBrowserPanelBlocking();
        const std::string origin = server.urlString("/").toStdString();
        QVERIFY(dockCookieManager->setCookie(origin, "gone", "1", "", "/", false, false));
        QVERIFY(dockCookieManager->setCookie(origin, "kept", "1", "", "/", false, false));
        // Both cookies belong to the same address, so the one left over shows that the name is
        // respected.
        api->tvc_del_url_cookies(QString::fromStdString(origin), "gone");
        QCOMPARE(cookieNames(dockCookieManager), QStringList({"kept"}));
        // Takes "kept" out again, because modalViewResults() expects to find only its own cookie
        // in this store.
        ClearDockCookies();

        QCefCookieManager *panel = GetPanelCookieManager("Slot panel");
        QVERIFY(panel->setCookie(origin, "a", "1", "", "/", false, false));
        QVERIFY(panel->setCookie(origin, "b", "1", "", "/", false, false));
        api->del_pannel_cookies("Slot panel");
        QCOMPARE(cookieNames(panel), QStringList());
    }

    // The JSON is compared as text, not parsed, so these rows also fix the layout: a blank after
    // each colon and comma, and title before url.
    void extraDocksJson_data()
    {
        QTest::addColumn<Docks>("docks");
        QTest::addColumn<QString>("json");
        QTest::newRow("empty") << Docks() << "[]";
        QTest::newRow("one") << Docks{{"a", "b"}} << "[{\"title\": \"a\", \"url\": \"b\"}]";
        // The entry with z comes first and stays first, so the order of the list is kept and not
        // sorted. Slashes and the ampersand pass through unchanged.
        QTest::newRow("two, in order") << Docks{{"z", "http://z/"}, {"a", "http://a/?x=1&y"}}
                                       << "[{\"title\": \"z\", \"url\": \"http://z/\"}, {\"title\": \"a\", \"url\": \"http://a/?x=1&y\"}]";
        QTest::newRow("escapes") << Docks{{"q\"b\\s/", "n\nt\tr\rc\x01"}}
                                 << "[{\"title\": \"q\\\"b\\\\s/\", \"url\": \"n\\nt\\tr\\rc\\u0001\"}]";
        // The bytes e2 80 a8 and e2 80 a9 are U+2028 and U+2029, the line and paragraph
        // separators. JSON permits them raw, yet they are expected as escapes here, while the
        // accented letter stays raw.
        QTest::newRow("non-ASCII raw, separators escaped")
            << Docks{{QString::fromUtf8("Caf\xc3\xa9 \xe2\x80\xa8"), QString::fromUtf8("\xe2\x80\xa9")}}
            << QString::fromUtf8("[{\"title\": \"Caf" "\xc3\xa9" " \\u2028\", \"url\": \"\\u2029\"}]");
    }

    void extraDocksJson()
    {
        QFETCH(Docks, docks);
        QFETCH(QString, json);
        QCOMPARE(ExtraBrowserDocksJson(docks), json);
    }

    // Nothing fills the registry, so every close stores "[]" over an earlier value.
    void extraDocksSavedEmpty()
    {
        config_set_string(global(), "BasicWindow", "ExtraBrowserDocks", "[{\"title\": \"old\", \"url\": \"x\"}]");
        main->SaveExtraBrowserDocks();
        QCOMPARE(QString::fromUtf8(config_get_string(global(), "BasicWindow", "ExtraBrowserDocks")), QStringLiteral("[]"));
    }

    // execResult is what exec() returns: 1 for accepted, 0 for rejected. In the last row the 0
    // comes from closing the view, not from the check's own answer.
    void modalViewResults_data()
    {
        QTest::addColumn<int>("checkResult");
        QTest::addColumn<int>("execResult");
        QTest::newRow("0 accepts") << 0 << 1;
        QTest::newRow("2 rejects") << 2 << 0;
        QTest::newRow("1 stays open until closed") << 1 << 0;
    }

    // Without cookie reading the check gets no cookies, whatever the store holds.
    void modalViewResults()
    {
        QFETCH(int, checkResult);
        QFETCH(int, execResult);
        // The empty name gives the docks' store.
        QCefCookieManager *store = GetPanelCookieManager(QString());
        QVERIFY(store->setCookie(server.urlString("/").toStdString(), "held", "1", "", "/", false, false));
        // Reading the cookie back first makes sure it is really stored, so an empty map in the
        // check cannot be blamed on a write still under way.
        QCOMPARE(cookieNames(store), QStringList({"held"}));

        QJsonObject result;
        QStringList urls;
        bool cookiesSeen = false;
        // The callback is passed to the view's constructor, before there is a finished view to
        // name. It captures this pointer by reference, and the pointer is set before exec() runs.
        TVCBrowserView *viewPointer = nullptr;
        TVCBrowserView view(false, &result, server.url("/modal"),
                            [&](QJsonObject &out, const QString &url, const QMap<QString, QString> &cookies) {
                                urls << QUrl(url).path();
                                cookiesSeen = cookiesSeen || !cookies.isEmpty();
                                out["seen"] = url;
                                // With result 1 nothing else would end exec(). The close is posted
                                // through a zero timer, so the check returns before the view is
                                // closed.
                                if (checkResult == 1)
                                    QTimer::singleShot(0, viewPointer, &QWidget::close);
                                return TVCResultCheckingResult(checkResult);
                            });
        viewPointer = &view;
        QVERIFY(view.browserWidget());
        QCOMPARE(view.exec(), execResult);
        QCOMPARE(urls, QStringList({"/modal"}));
        QVERIFY(!cookiesSeen);
        QCOMPARE(QUrl(result.value("seen").toString()).path(), QStringLiteral("/modal"));
        ClearDockCookies();
    }

    // Addresses a server only redirects through reach the check: here the second of two
    // redirects ends the view, before the page it leads to loads.
    void modalViewSeesRedirects()
    {
        server.route("GET", "/hop-start", HttpTestResponse::redirect(302, "/hop-middle"));
        server.route("GET", "/hop-middle", HttpTestResponse::redirect(302, "/hop-end?granted=1"));
        server.route("GET", "/hop-end", html("<h1>landed</h1>"));
        QJsonObject result;
        QStringList paths;
        TVCBrowserView *viewPointer = nullptr;
        TVCBrowserView view(false, &result, server.url("/hop-start"),
                            [&](QJsonObject &, const QString &url, const QMap<QString, QString> &) {
                                // Only the path is compared, so /hop-end?granted=1 counts as
                                // /hop-end.
                                const QUrl address(url);
                                paths << address.path();
                                // A positive control: the landing page closes a view that missed the redirects.
                                if (address.path() == QLatin1String("/hop-end") && !paths.contains("/hop-middle"))
                                    QTimer::singleShot(0, viewPointer, &QWidget::close);
                                // Only /hop-middle can accept the view. If it were missed, the
                                // control above would close the view and exec() would return 0
                                // instead of 1, so the test fails rather than hangs.
                                return address.path() == QLatin1String("/hop-middle") ? TVC_RESULT_CHECKING_DONE
                                                                                      : TVC_RESULT_CHECKING_CONTINUE;
                            });
        viewPointer = &view;
        QCOMPARE(view.exec(), 1);
        QVERIFY2(paths.contains("/hop-middle"), qPrintable(paths.join(',')));
    }

    // A second address change during a cookie read ends that read (code 4) and runs again from
    // the event queue: its check sees the cookies of the second read; the first is never checked.
    void modalViewQuickRedirects()
    {
        QCefCookieManager *store = GetPanelCookieManager("modal");
        const std::string origin = server.urlString("/").toStdString();
        QVERIFY(store->setCookie(origin, "a", "1", "", "/", false, false));
        // Waits until the cookie is readable, since the check for /start must see exactly this
        // one.
        QCOMPARE(cookieNames(store), QStringList({"a"}));

        tvc::test::LogCapture log;
        QJsonObject result;
        QList<QPair<QString, QStringList>> checks;
        TVCBrowserView *viewPointer = nullptr;
        const QString firstUrl = server.urlString("/first");
        const QString secondUrl = server.urlString("/second");
        // The leading true turns cookie reading on, and "modal" names the panel store to read, the
        // same one that was filled above.
        TVCBrowserView view(true, &result, server.url("/start"), {}, "modal", QString(),
                            [&](QJsonObject &, const QString &url, const QMap<QString, QString> &cookies) {
                                const QString path = QUrl(url).path();
                                checks.append({path, cookies.keys()});
                                if (path == "/start") {
                                    // The zero timer lets the check for /start return before the
                                    // next address change begins, so the reads below do not start
                                    // inside it.
                                    QTimer::singleShot(0, viewPointer, [&, store, origin]() {
                                        // Queued before the first read starts, so both run inside it.
                                        QMetaObject::invokeMethod(
                                            viewPointer,
                                            [store, origin]() { store->setCookie(origin, "b", "2", "", "/", false, false); },
                                            Qt::QueuedConnection);
                                        QMetaObject::invokeMethod(viewPointer, "urlChanged", Qt::QueuedConnection,
                                                                  Q_ARG(QString, secondUrl));
                                        // Starts the read for /first and processes events while it
                                        // waits. The two queued calls run in that wait in the
                                        // order they were posted: cookie b is set, then /second
                                        // arrives and ends this read.
                                        viewPointer->urlChanged(firstUrl);
                                    });
                                }
                                return path == "/second" ? TVC_RESULT_CHECKING_DONE : TVC_RESULT_CHECKING_CONTINUE;
                            });
        viewPointer = &view;
        QCOMPARE(view.exec(), 1);
        // A check for /first would show up here as a third entry.
        QCOMPARE(checks.size(), 2);
        QCOMPARE(checks.at(0), qMakePair(QStringLiteral("/start"), QStringList({"a"})));
        QCOMPARE(checks.at(1), qMakePair(QStringLiteral("/second"), QStringList({"a", "b"})));
        // Reads begin for /start, /first and /second. The one for /first is cancelled and the
        // other two complete, which gives the counts 3, 1 and 2.
        QCOMPARE(log.count("begin read browser cookies", "TVCBrowserView"), 3);
        // The expression is anchored at both ends because the messages for a close or done signal
        // begin with the same words and must not be counted.
        QCOMPARE(log.messages("TVCBrowserView").filter(QRegularExpression("^cancel read browser cookies$")).size(), 1);
        QCOMPARE(log.count("complete read browser cookies", "TVCBrowserView"), 2);
    }

    // Destroying the view is expected to log the same text as closing it; only the done signal has
    // its own.
    void modalViewEndsDuringRead_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("logged");
        QTest::newRow("closed") << "close" << "cancel read browser cookies by close signal";
        QTest::newRow("destroyed") << "destroy" << "cancel read browser cookies by close signal";
        QTest::newRow("done") << "done" << "cancel read browser cookies by done signal";
    }

    // A view that ends, or is destroyed, while a cookie read waits never runs the check for it.
    void modalViewEndsDuringRead()
    {
        QFETCH(QString, end);
        QFETCH(QString, logged);
        tvc::test::LogCapture log;
        QJsonObject result;
        QStringList checked;
        // Allocated on the heap because one row deletes the view in the middle of the test.
        auto *view = new TVCBrowserView(true, &result, server.url("/modal-end"), {}, "modal", QString(),
                                        [&](QJsonObject &, const QString &url, const QMap<QString, QString> &) {
                                            checked << QUrl(url).path();
                                            return TVC_RESULT_CHECKING_CONTINUE;
                                        });
        QPointer<TVCBrowserView> guard(view);
        view->show();
        // The first read and check must be over before the next one is started. The check answers
        // "continue", so the view stays open for it.
        QTRY_COMPARE_WITH_TIMEOUT(checked, QStringList({"/modal-end"}), kLoadTimeoutMs);
        // Queued before the read starts, so it runs while the read waits.
        QMetaObject::invokeMethod(
            qApp,
            [view, end]() {
                // The application, not the view, receives this call, so the "destroy" row does not
                // delete the object whose event is being delivered.
                if (end == "destroy")
                    delete view;
                else if (end == "close")
                    view->close();
                else
                    emit view->doneSignal(1);
            },
            Qt::QueuedConnection);
        // Waits for the cookies inside the call, and the queued function ends the view during that
        // wait. In the "destroy" row the object is gone when this returns, so from here on the
        // view may be reached only through guard.
        view->urlChanged(server.urlString("/during"));
        QCOMPARE(guard.isNull(), end == "destroy");
        QCOMPARE(log.count(logged, "TVCBrowserView"), 1);
        // Gives anything the cancelled read might still have queued a chance to run, so that a
        // late check would be noticed.
        QCoreApplication::processEvents();
        QCOMPARE(checked, QStringList({"/modal-end"}));
        if (guard)
            QTRY_VERIFY(!guard->isVisible());
        // In the "destroy" row this is null, and deleting null does nothing.
        delete guard.data();
    }

    // Without the browser plug-in the view has no page and ends at once, rejected.
    void modalViewWithoutBrowser()
    {
        QCef *engine = cef;
        cef = nullptr;
        QJsonObject result;
        bool checked = false;
        TVCBrowserView view(false, &result, server.url("/none"),
                            [&](QJsonObject &, const QString &, const QMap<QString, QString> &) {
                                checked = true;
                                return TVC_RESULT_CHECKING_DONE;
                            });
        // The browser is missing only while the view is constructed. It is back before exec(), so
        // what ends the view is having no page of its own.
        cef = engine;
        QVERIFY(!view.browserWidget());
        QCOMPARE(view.exec(), 0);
        QVERIFY(!view.isVisible() && !checked);
    }
};

// The tests cast qApp to TVCApp without a check, so the application this main creates has to be
// one. The moc include after it is needed because the Q_OBJECT class is declared in a source file.
TVC_TEST_MAIN_STUDIO(tst_browser_docks)
#include "tst_browser_docks.moc"
