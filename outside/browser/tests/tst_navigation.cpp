// Where the plug-in's pages may go, with real clicks in real pages of the loaded module: a scheme
// the engine does not load reaches no handler of the desktop (one is registered for it the way the
// desktop dispatches, and writes a marker) by a link, a frame, a new window, a form, a script, a
// redirect or a dropped link; an app link goes to the widget's app-link channel only; a web link a page without
// pop-ups opens goes to the link opener; a refused pop-up leaves no window and no page; pages of
// the network and the user folder open no local file and no data: address, pages of the program's
// data folder open one another; a pop-up window keeps its opener; the program never runs a
// javascript: address in a page.

#include "HttpTestServer.h"
#include "TestEnvironment.h"
#include "TestPaths.h"
#include "UrlCatcher.h"
#include "WebPageScript.h"

#include "browser-panel.h"
#include "paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

namespace {

constexpr int kTimeoutMs = 30000;
const char *const kSecret = "secret-text-of-a-local-file";

HttpTestResponse html(const QByteArray &body)
{
    return HttpTestResponse::ok("<!doctype html><html><head><meta charset=\"utf-8\"><title>page</title>"
                                "<style>a, button { display: block; width: 400px; height: 30px; margin: 2px; }"
                                "</style></head><body>" + body + "</body></html>",
                                "text/html; charset=utf-8");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QWebEngineView *viewOf(QWidget *widget)
{
    return widget ? widget->findChild<QWebEngineView *>() : nullptr;
}

// A real click (the user's gesture for the engine) in the middle of the page's element.
bool clickElement(QWidget *widget, const QString &id)
{
    const QVariantList centre =
        tvc::test::runPageScript(widget, QStringLiteral("(function () { var e = document.getElementById('%1');"
                                                        " if (!e) return null; var r = e.getBoundingClientRect();"
                                                        " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                             .arg(id))
            .toList();
    QWebEngineView *view = viewOf(widget);
    if (centre.size() != 2 || !view || !view->focusProxy())
        return false;
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(centre.at(0).toInt(), centre.at(1).toInt()));
    return true;
}

// A link dragged from elsewhere and dropped onto the page.
void dropLink(QWidget *widget, const QUrl &url)
{
    QWebEngineView *view = viewOf(widget);
    QMimeData data;
    data.setUrls({url});
    const QPoint point(view->width() / 2, view->height() - 10);
    const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
    QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QDropEvent drop(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
}

// The pop-up windows of the plug-in that are on the screen.
QList<QWebEngineView *> popupWindows()
{
    QList<QWebEngineView *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *view = qobject_cast<QWebEngineView *>(widget); view && view->isVisible())
            windows << view;
    }
    return windows;
}

QStringList popupAddresses()
{
    QStringList addresses;
    for (QWebEngineView *window : popupWindows())
        addresses << window->page()->url().path();
    addresses.sort();
    return addresses;
}

void closePopupWindows()
{
    for (QWebEngineView *window : popupWindows())
        window->close();
    QTRY_VERIFY_WITH_TIMEOUT(popupWindows().isEmpty(), kTimeoutMs);
}

} // namespace

class tst_navigation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void unknownSchemesReachNoHandler_data();
    void unknownSchemesReachNoHandler();
    void localFilesAndDataStayClosed_data();
    void localFilesAndDataStayClosed();
    void popupWindowKeepsItsOpener_data();
    void popupWindowKeepsItsOpener();
    void programRunsNoScriptAddress();
    void cleanupTestCase();

private:
    struct Shown {
        std::unique_ptr<QWidget> host;
        QCefWidget *page = nullptr;
    };
    // A shown page widget of the engine object, its first load ended.
    Shown show(const QString &url, bool allowPopups);
    QStringList markerLines() const;
    int requestsTo(const QByteArray &path) const;

    obs_browser_create_qcef_t m_create = nullptr;
    std::unique_ptr<QCef> m_qcef;
    HttpTestServer m_server;
    QString m_marker;
    // A local file no page may show.
    QUrl m_secret;
};

void tst_navigation::initTestCase()
{
    QLibrary module(tvc::test::treePath(TVC_BROWSER_MODULE));
    QVERIFY2(module.load(), qPrintable(module.errorString()));
    m_create = reinterpret_cast<obs_browser_create_qcef_t>(module.resolve("obs_browser_create_qcef"));
    QVERIFY(m_create);
    m_qcef.reset(m_create());
    QVERIFY(m_qcef && m_qcef->initBrowser());
    QVERIFY(m_server.start());

    // The probe scheme's handler, registered as the desktop has it: a desktop entry in the
    // private data folder, made the scheme's default in the private configuration folder.
    const QString root = tvc::test::TestEnvironment::root();
    m_secret = QUrl::fromLocalFile(root + "/secret.txt");
    QVERIFY(writeFile(m_secret.toLocalFile(), kSecret));
    m_marker = root + "/probe-marker";
    const QString handler = root + "/probe-handler";
    QVERIFY(writeFile(handler, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + m_marker.toUtf8() + "'\n"));
    QVERIFY(QFile::setPermissions(handler, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(writeFile(qEnvironmentVariable("XDG_DATA_HOME") + "/applications/tvcprobe.desktop",
                      "[Desktop Entry]\nType=Application\nName=Probe\nNoDisplay=true\nExec=" + handler.toUtf8()
                          + " %u\nMimeType=x-scheme-handler/tvcprobe;\n"));
    QVERIFY2(!QStandardPaths::findExecutable("xdg-mime").isEmpty(), "xdg-utils is missing (scripts/setup.sh installs it)");
    QProcess mime;
    mime.start("xdg-mime", {"default", "tvcprobe.desktop", "x-scheme-handler/tvcprobe"});
    QVERIFY(mime.waitForFinished(kTimeoutMs));
    QCOMPARE(mime.exitCode(), 0);
    // The desktop reaches it: what the pages below must not do.
    QVERIFY(QDesktopServices::openUrl(QUrl("tvcprobe:control")));
    QTRY_COMPARE_WITH_TIMEOUT(markerLines(), QStringList{"tvcprobe:control"}, kTimeoutMs);
}

void tst_navigation::unknownSchemesReachNoHandler_data()
{
    QTest::addColumn<bool>("allowPopups");
    QTest::addColumn<bool>("appLinkChannel");
    QTest::newRow("pop-ups allowed (the laboratory)") << true << false;
    QTest::newRow("no pop-ups (a chat page)") << false << false;
    QTest::newRow("app-link channel (a sign-in)") << true << true;
}

void tst_navigation::unknownSchemesReachNoHandler()
{
    QFETCH(bool, allowPopups);
    QFETCH(bool, appLinkChannel);
    QFile::remove(m_marker);
    const QByteArray secret = m_secret.toEncoded();
    m_server.route("GET", "/to-probe", HttpTestResponse::redirect(302, "tvcprobe:redirect"));
    m_server.route("GET", "/control", html("control"));
    m_server.route("GET", "/unasked", html("unasked"));
    m_server.route("GET", "/probes",
                   html("<a id=\"link\" href=\"tvcprobe:link\">link</a>"
                        "<a id=\"blank\" href=\"tvcprobe:blank\" target=\"_blank\">new window</a>"
                        "<button id=\"open\" onclick=\"window.open('tvcprobe:open')\">window.open</button>"
                        "<form action=\"tvcprobe:form\" target=\"_blank\"><button id=\"form\">form</button></form>"
                        "<button id=\"script\" onclick=\"location.href = 'tvcprobe:script'\">script</button>"
                        "<a id=\"redirect\" href=\"/to-probe\">redirect</a>"
                        "<a id=\"file\" href=\"" + secret + "\">file</a>"
                        "<a id=\"file-blank\" href=\"" + secret + "\" target=\"_blank\">file, new window</a>"
                        "<a id=\"control\" href=\"" + m_server.urlString("/control").toUtf8() + "\" target=\"_blank\">control</a>"
                        "<iframe src=\"tvcprobe:frame\" width=\"300\" height=\"30\"></iframe>"
                        // Without a click: only a page with pop-ups gets this window.
                        "<script>window.open('/unasked');</script>"));
    tvc::test::UrlCatcher linkOpener;
    const int loadsBefore = requestsTo("/control") + requestsTo("/unasked");
    Shown shown = show(m_server.urlString("/probes"), allowPopups);
    QVERIFY(shown.page);
    std::unique_ptr<QSignalSpy> appLinks;
    if (appLinkChannel)
        appLinks = std::make_unique<QSignalSpy>(shown.page, SIGNAL(appLinkRequested(QString)));
    for (const char *id : {"link", "blank", "open", "form", "script", "redirect", "file", "file-blank"})
        QVERIFY2(clickElement(shown.page, id), id);
    dropLink(shown.page, QUrl("tvcprobe:drop"));
    dropLink(shown.page, m_secret);
    QVERIFY(clickElement(shown.page, "control"));

    // The web link that leaves the page, clicked last, arrives: in a window of its own, or in the
    // user's browser. Whatever the page handed to the desktop was started before it, and before
    // the probe's last address, which the test hands to the desktop itself.
    const QUrl control = m_server.url("/control");
    QTRY_VERIFY_WITH_TIMEOUT(popupAddresses().contains("/control") || linkOpener.urls.contains(control), kTimeoutMs);
    QVERIFY(QDesktopServices::openUrl(QUrl("tvcprobe:end")));
    QTRY_VERIFY_WITH_TIMEOUT(markerLines().contains("tvcprobe:end"), kTimeoutMs);
    QCOMPARE(markerLines(), QStringList{"tvcprobe:end"});

    if (allowPopups) {
        QTRY_COMPARE_WITH_TIMEOUT(popupAddresses(), (QStringList{"/control", "/unasked"}), kTimeoutMs);
        QVERIFY(linkOpener.urls.isEmpty());
    } else {
        QCOMPARE(linkOpener.urls, QList<QUrl>{control});
        QCOMPARE(requestsTo("/control") + requestsTo("/unasked"), loadsBefore);
        QVERIFY(popupWindows().isEmpty());
    }
    if (appLinks) {
        QTRY_COMPARE_WITH_TIMEOUT(appLinks->size(), 3, kTimeoutMs);
        QStringList taken;
        for (const QList<QVariant> &arguments : qAsConst(*appLinks))
            taken << arguments.at(0).toString();
        taken.sort();
        QCOMPARE(taken, (QStringList{"tvcprobe:link", "tvcprobe:redirect", "tvcprobe:script"}));
    }
    // The refused pop-ups left no page behind, and the page stayed where it was.
    QTRY_VERIFY_WITH_TIMEOUT(viewOf(shown.page)->page()->findChildren<QWebEnginePage *>().isEmpty(), kTimeoutMs);
    QCOMPARE(viewOf(shown.page)->page()->url(), m_server.url("/probes"));
    QVERIFY(!tvc::test::runPageScript(shown.page, "document.body.innerText").toString().contains(kSecret));
    closePopupWindows();
}

void tst_navigation::localFilesAndDataStayClosed_data()
{
    const QString secret = m_secret.toString();
    QTest::addColumn<QString>("page");   // "network", "user" or "shipped"
    QTest::addColumn<QString>("target"); // where #go leads ("sibling": a page beside a shipped one)
    QTest::addColumn<bool>("followed");
    QTest::newRow("user folder page, local file") << "user" << secret << false;
    QTest::newRow("user folder page, data") << "user" << "data:text/plain," + QString(kSecret) << false;
    QTest::newRow("network page, data") << "network" << "data:text/plain," + QString(kSecret) << false;
    QTest::newRow("network page, redirect to a local file") << "network" << "/to-file" << false;
    QTest::newRow("shipped page, local file") << "shipped" << secret << false;
    QTest::newRow("shipped page, its sibling") << "shipped" << "sibling" << true;
}

void tst_navigation::localFilesAndDataStayClosed()
{
    QFETCH(QString, page);
    QFETCH(QString, target);
    QFETCH(bool, followed);
    m_server.route("GET", "/to-file", HttpTestResponse::redirect(302, m_secret.toEncoded()));
    // The program's data folder, beside the test program as beside the studio.
    QTemporaryDir shippedFolder(tvc_get_app_dir() + "/data/navigation-XXXXXX");
    QVERIFY(shippedFolder.isValid());
    QString href = target;
    if (target == "sibling") {
        href = "sibling.html";
        QVERIFY(writeFile(shippedFolder.filePath("sibling.html"), "<!doctype html><title>sibling</title>sibling"));
    }
    const QByteArray body = "<a id=\"go\" href=\"" + href.toHtmlEscaped().toUtf8() + "\">go</a>";
    QString url = m_server.urlString("/files");
    if (page == "network") {
        m_server.route("GET", "/files", html(body));
    } else {
        const QString file = page == "user" ? tvc::test::TestEnvironment::userFolder() + "/laboratory/detail.html"
                                            : shippedFolder.filePath("page.html");
        QVERIFY(writeFile(file, html(body).body));
        url = QUrl::fromLocalFile(file).toString();
    }
    Shown shown = show(url, true);
    QVERIFY(shown.page);
    // The navigation the link starts ends either way: at its address, or refused.
    QSignalSpy loaded(shown.page, SIGNAL(loadEnded()));
    QVERIFY(clickElement(shown.page, "go"));
    QVERIFY(loaded.wait(kTimeoutMs));
    const QString title = viewOf(shown.page)->page()->title();
    if (followed) {
        QCOMPARE(title, QStringLiteral("sibling"));
        return;
    }
    // The page stays, or shows the engine's error for the redirect it refused.
    const QUrl now = viewOf(shown.page)->page()->url();
    QVERIFY2(now == QUrl(url) || (target == "/to-file" && now == m_server.url(target)), qPrintable(now.toString()));
    QVERIFY(!tvc::test::runPageScript(shown.page, "document.body.innerText").toString().contains(kSecret));
    QVERIFY(popupWindows().isEmpty());
}

void tst_navigation::popupWindowKeepsItsOpener_data()
{
    QTest::addColumn<QByteArray>("opening");
    QTest::newRow("window.open with its address") << QByteArray("window.open('/popup');");
    QTest::newRow("window.open, then its address")
        << QByteArray("var w = window.open(''); setTimeout(function () { w.location = '/popup'; }, 100);");
}

// A sign-in pop-up answers the page that opened it.
void tst_navigation::popupWindowKeepsItsOpener()
{
    QFETCH(QByteArray, opening);
    m_server.route("GET", "/popup", html("<script>window.opener.postMessage('signed in', '*');</script>"));
    m_server.route("GET", "/opener",
                   html("<button id=\"open\" onclick=\"" + opening + "\">open</button><script>"
                        "window.addEventListener('message', function (e) { talvo.send('popup', {text: e.data}); });"
                        "</script>"));
    Shown shown = show(m_server.urlString("/opener"), true);
    QVERIFY(shown.page);
    QSignalSpy messages(shown.page, SIGNAL(msgRecevied(QString, QString)));
    QVERIFY(clickElement(shown.page, "open"));
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), kTimeoutMs);
    QCOMPARE(messages.first().at(0).toString(), QStringLiteral("popup"));
    QVERIFY(messages.first().at(1).toString().contains("signed in"));
    QCOMPARE(popupAddresses(), QStringList{"/popup"});
    closePopupWindows();
}

// A javascript: address given as a page's address would run in the page shown.
void tst_navigation::programRunsNoScriptAddress()
{
    m_server.route("GET", "/kept", html("kept"));
    m_server.route("GET", "/after", html("after"));
    Shown shown = show(m_server.urlString("/kept"), true);
    QVERIFY(shown.page);
    QSignalSpy loaded(shown.page, SIGNAL(loadEnded()));
    QSignalSpy titles(shown.page, SIGNAL(titleChanged(QString)));
    shown.page->setURL("javascript:void(document.title = 'ran')");
    // The next address given loads as ever, and by then the script would have run.
    shown.page->setURL(m_server.urlString("/after").toStdString());
    QVERIFY(loaded.wait(kTimeoutMs));
    QCOMPARE(viewOf(shown.page)->page()->url(), m_server.url("/after"));
    for (const QList<QVariant> &title : qAsConst(titles))
        QVERIFY(title.at(0).toString() != QLatin1String("ran"));
}

void tst_navigation::cleanupTestCase()
{
    m_qcef.reset();
}

tst_navigation::Shown tst_navigation::show(const QString &url, bool allowPopups)
{
    Shown shown;
    shown.host = std::make_unique<QWidget>();
    shown.host->resize(600, 500);
    shown.page = m_qcef->createWidget(shown.host.get(), url.toStdString(), "", nullptr, {}, allowPopups, Qt::white, "",
                                      false);
    if (!shown.page)
        return shown;
    shown.page->resize(shown.host->size());
    QSignalSpy loaded(shown.page, SIGNAL(loadEnded()));
    shown.host->show();
    if (!QTest::qWaitForWindowExposed(shown.host.get()) || !loaded.wait(kTimeoutMs))
        shown.page = nullptr;
    return shown;
}

QStringList tst_navigation::markerLines() const
{
    QFile file(m_marker);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

int tst_navigation::requestsTo(const QByteArray &path) const
{
    int count = 0;
    for (const auto &request : m_server.requests())
        count += request.path == path;
    return count;
}

TVC_TEST_MAIN(tst_navigation)
#include "tst_navigation.moc"
