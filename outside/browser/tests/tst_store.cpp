// The plug-in's engine object and cookie stores, loaded straight from the built module: one engine
// at a time, one store per key kept on disk for the next run, script-visible reads, answers on the
// plug-in's own thread, and page widgets that go before the engine.

#include "HttpTestServer.h"
#include "TestEnvironment.h"

#include "browser-panel.h"
#include "TestPaths.h"

#include <QDeadlineTimer>
#include <QLibrary>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

namespace {

struct Answer {
    QMutex mutex;
    bool answered = false;
    QThread *thread = nullptr;
    QStringList names;

    QCefCookieManager::CookieReadCallback callback()
    {
        return [this](const QCefCookieManager::CookieList &cookies) {
            QMutexLocker lock(&mutex);
            for (const auto &cookie : cookies) {
                names << QString::fromStdString(cookie.name);
            }
            names.sort();
            thread = QThread::currentThread();
            answered = true;
        };
    }
    bool done()
    {
        QMutexLocker lock(&mutex);
        return answered;
    }
};

} // namespace

class tst_store : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void oneEngineAtATime();
    void storesByKey();
    void cookiesKeptForNextRun_data();
    void cookiesKeptForNextRun();
    void scriptVisibleRead();
    void pageWidgetsGoBeforeEngine();
    void ownersAddressWinsOverTheFirst();
    void appLinkReceiversComeAndGo();
    void popupAllowListWhileOwnerLives();

private:
    int requestsTo(const QByteArray &path) const;
    // Opened without libobs, the module keeps its stores beside the user folder.
    static QString storageRoot()
    {
        return tvc::test::TestEnvironment::root() + "/config/TalvoCast/plugin_config/obs-browser/storage";
    }
    QStringList readAll(QCefCookieManager *store, QThread **thread = nullptr);
    bool loadInto(QCef *qcef, QCefCookieManager *store, const QByteArray &path);

    obs_browser_create_qcef_t m_create = nullptr;
    HttpTestServer m_server;
};

void tst_store::initTestCase()
{
    QLibrary module(tvc::test::treePath(TVC_BROWSER_MODULE));
    QVERIFY2(module.load(), qPrintable(module.errorString()));
    m_create = reinterpret_cast<obs_browser_create_qcef_t>(module.resolve("obs_browser_create_qcef"));
    QVERIFY(m_create);
    QVERIFY(m_server.start());
    m_server.setDefaultResponse(HttpTestResponse::ok("<title>store</title>", "text/html"));
    m_server.route("GET", "/set",
                   HttpTestResponse::ok("<title>set</title>", "text/html")
                       .addHeader("Set-Cookie", "lasting=1; Max-Age=3600; Path=/")
                       .addHeader("Set-Cookie", "session=1; Path=/")
                       .addHeader("Set-Cookie", "hidden=1; Path=/; HttpOnly; Max-Age=3600"));
}

void tst_store::oneEngineAtATime()
{
    QScopedPointer<QCef> first(m_create());
    QVERIFY(first);
    QVERIFY(first->initBrowser());
    QVERIFY(first->waitForBrowserInit());
    QCOMPARE(m_create(), nullptr);
    first.reset();
    QScopedPointer<QCef> second(m_create());
    QVERIFY(second);
}

void tst_store::storesByKey()
{
    QScopedPointer<QCef> qcef(m_create());
    QVERIFY(qcef && qcef->initBrowser());
    QCefCookieManager *store = qcef->createCookieManager("libwebview/defaults", false);
    QVERIFY(store);
    QCOMPARE(qcef->createCookieManager("libwebview/defaults", false), store);
    QCefCookieManager *other = qcef->createCookieManager("libwebview/other", false);
    QVERIFY(other && other != store);
    QVERIFY(store->flushStore());
    QCefCookieManager *unwritten = qcef->createCookieManager("", false);
    QVERIFY(unwritten && !unwritten->flushStore());
    QVERIFY(QFileInfo(storageRoot() + "/libwebview%2Fdefaults").isDir());
    QVERIFY(QFileInfo(storageRoot() + "/libwebview%2Fother").isDir());

    // Answers come on the plug-in's thread, never on the caller's.
    QThread *thread = nullptr;
    readAll(store, &thread);
    QVERIFY(thread && thread != QThread::currentThread());
}

void tst_store::cookiesKeptForNextRun_data()
{
    QTest::addColumn<bool>("persistSessionCookies");
    QTest::addColumn<QString>("kept");
    QTest::newRow("session cookies dropped") << false << "hidden,lasting";
    QTest::newRow("session cookies kept") << true << "hidden,lasting,session";
}

void tst_store::cookiesKeptForNextRun()
{
    QFETCH(bool, persistSessionCookies);
    QFETCH(QString, kept);
    const QString key = persistSessionCookies ? "keep-sessions" : "keep-lasting";
    QScopedPointer<QCef> qcef(m_create());
    QVERIFY(qcef && qcef->initBrowser());
    QCefCookieManager *store = qcef->createCookieManager(key.toStdString(), persistSessionCookies);
    QVERIFY(loadInto(qcef.data(), store, "/set"));
    QCOMPARE(readAll(store), QStringList({"hidden", "lasting", "session"}));
    QVERIFY(store->flushStore());
    // The engine writes the store out at the latest when the engine object goes.
    qcef.reset();

    // The engine's own thread writes the file after the object has gone: on a loaded machine a
    // first read may come before it, so the read is repeated until the store holds its cookies.
    QString read;
    const QDeadlineTimer deadline(60000);
    for (;;) {
        QProcess reader;
        reader.start(tvc::test::treePath(TVC_STORE_READER),
                     {tvc::test::treePath(TVC_BROWSER_MODULE), key, persistSessionCookies ? "1" : "0"});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        read = QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
        if (!read.isEmpty() || deadline.hasExpired())
            break;
        QTest::qWait(200);
    }
    QCOMPARE(read, kept);
}

void tst_store::scriptVisibleRead()
{
    QScopedPointer<QCef> qcef(m_create());
    QVERIFY(qcef && qcef->initBrowser());
    QCefCookieManager *store = qcef->createCookieManager("script-visible", false);
    QVERIFY(loadInto(qcef.data(), store, "/set"));
    const std::string url = m_server.urlString("/").toStdString();
    Answer all;
    Answer visible;
    store->readCookies(url, all.callback(), false);
    store->readCookies(url, visible.callback(), true);
    QTRY_VERIFY(all.done() && visible.done());
    QCOMPARE(all.names, QStringList({"hidden", "lasting", "session"}));
    QCOMPARE(visible.names, QStringList({"lasting", "session"}));
}

void tst_store::pageWidgetsGoBeforeEngine()
{
    QWidget host;
    QScopedPointer<QCef> qcef(m_create());
    QVERIFY(qcef && qcef->initBrowser());
    QPointer<QCefWidget> page =
        qcef->createWidget(&host, m_server.urlString("/page").toStdString(), "", nullptr, {}, true, Qt::black, "", false);
    QVERIFY(page);
    QCOMPARE(page->parentWidget(), &host);
    QSignalSpy loaded(page.data(), SIGNAL(loadEnded()));
    host.show();
    QVERIFY(loaded.wait(15000));
    qcef.reset();
    QVERIFY(page.isNull());
}

// The address a widget is made with waits for the store's writes; one its owner sets meanwhile
// wins, however long the writes take.
void tst_store::ownersAddressWinsOverTheFirst()
{
    QWidget host;
    QScopedPointer<QCef> qcef(m_create());
    QVERIFY(qcef && qcef->initBrowser());
    QCefCookieManager *store = qcef->createCookieManager("", false);
    QVERIFY(store);
    // A write the engine refuses (a domain not the address's) holds the queue until it expires.
    QVERIFY(store->setCookie(m_server.urlString("/").toStdString(), "held", "1", "elsewhere.example", "/", false,
                             false));
    QCefWidget *page = qcef->createWidget(&host, m_server.urlString("/first").toStdString(), "", store, {}, false,
                                          Qt::white, "", false);
    QVERIFY(page);
    QSignalSpy loaded(page, SIGNAL(loadEnded()));
    page->setURL(m_server.urlString("/second").toStdString());
    host.show();
    QVERIFY(loaded.wait(15000));
    // The store's queue runs in order: once this read is answered, the first address had its turn.
    readAll(store);
    // The control: a widget made now, without a choice of its owner's, loads its first address.
    // Once that page has loaded, a load of the first widget's first address, started before it,
    // would have reached the server too.
    QCefWidget *plain = qcef->createWidget(&host, m_server.urlString("/third").toStdString(), "", store, {}, false,
                                           Qt::white, "", false);
    QVERIFY(plain);
    QSignalSpy plainLoaded(plain, SIGNAL(loadEnded()));
    QVERIFY(plainLoaded.wait(15000));
    QCOMPARE(requestsTo("/third"), 1);
    QCOMPARE(requestsTo("/first"), 0);
    QWidget *view = nullptr;
    for (QWidget *child : page->findChildren<QWidget *>()) {
        if (child->inherits("QWebEngineView")) {
            view = child;
        }
    }
    QVERIFY(view);
    QCOMPARE(view->property("url").toUrl().path(), QStringLiteral("/second"));
}

// Receivers of a page's app links that go away leave it working: the page rereads who listens
// after Qt has dropped their connections, never from inside the drop, where Qt holds a lock of
// its own (a receiver whose lock was the page's froze the thread).
void tst_store::appLinkReceiversComeAndGo()
{
    QWidget host;
    QScopedPointer<QCef> qcef(m_create());
    QVERIFY(qcef && qcef->initBrowser());
    QCefWidget *page = qcef->createWidget(&host, "", "", nullptr, {}, false, Qt::white, "", false);
    QVERIFY(page);
    // Receivers at many addresses, so that some share the page's lock in Qt's pool of them.
    std::vector<std::unique_ptr<QObject>> receivers;
    for (int i = 0; i < 1000; ++i) {
        receivers.push_back(std::make_unique<QObject>());
        QVERIFY(connect(page, SIGNAL(appLinkRequested(QString)), receivers.back().get(), SLOT(deleteLater())));
    }
    receivers.clear();
    QCoreApplication::processEvents();
    // The page still loads.
    QSignalSpy loaded(page, SIGNAL(loadEnded()));
    page->setURL(m_server.urlString("/after-receivers").toStdString());
    host.show();
    QVERIFY(loaded.wait(15000));
}

// A page that refuses pop-ups opens the listed ones all the same, while the entry's owner lives.
void tst_store::popupAllowListWhileOwnerLives()
{
    const auto opener = [](const QByteArray &first, const QByteArray &second) {
        return HttpTestResponse::ok("<script>window.open('" + first + "'); window.open('" + second + "');</script>",
                                    "text/html");
    };
    m_server.route("GET", "/opener1", opener("/other", "/listed/1"));
    m_server.route("GET", "/opener2", opener("/listed/2", "/kept/1"));
    QWidget host;
    QScopedPointer<QCef> qcef(m_create());
    QVERIFY(qcef && qcef->initBrowser());
    QCefWidget *page = qcef->createWidget(&host, "", "", nullptr, {}, false, Qt::white, "", false);
    QVERIFY(page);
    host.show();

    // Listed after the page was made, as a dock hands its pop-up address over.
    auto *owner = new QObject;
    qcef->addPopupWhitelistUrl(m_server.urlString("/listed/*").toStdString(), owner);
    qcef->addPopupWhitelistUrl(m_server.urlString("/kept/*").toStdString(), nullptr);
    page->setURL(m_server.urlString("/opener1").toStdString());
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/listed/1"), 1, 15000);

    delete owner;
    page->setURL(m_server.urlString("/opener2").toStdString());
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/kept/1"), 1, 15000);
    // Refused ones never load; by now their windows were asked for longer than the allowed ones.
    QTest::qWait(300);
    QCOMPARE(requestsTo("/other"), 0);
    QCOMPARE(requestsTo("/listed/2"), 0);
}

int tst_store::requestsTo(const QByteArray &path) const
{
    int count = 0;
    for (const auto &request : m_server.requests()) {
        count += request.path == path;
    }
    return count;
}

QStringList tst_store::readAll(QCefCookieManager *store, QThread **thread)
{
    Answer answer;
    store->readAllCookies(answer.callback());
    QElapsedTimer timer;
    timer.start();
    while (!answer.done() && timer.elapsed() < 15000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (thread) {
        *thread = answer.thread;
    }
    return answer.names;
}

bool tst_store::loadInto(QCef *qcef, QCefCookieManager *store, const QByteArray &path)
{
    QWidget host;
    QCefWidget *page = qcef->createWidget(&host, m_server.urlString(QString::fromLatin1(path)).toStdString(), "",
                                          store, {}, false, Qt::white, "", false);
    if (!page) {
        return false;
    }
    QSignalSpy loaded(page, SIGNAL(loadEnded()));
    host.show();
    return loaded.wait(15000);
}

TVC_TEST_MAIN(tst_store)
#include "tst_store.moc"
