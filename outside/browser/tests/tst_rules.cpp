// The plug-in's rules that need no engine: Chromium switches, cookie domain and path matching,
// the origin that gets extra headers, storage folder names, the pop-up allow list and where a
// page may navigate.

#include "TestEnvironment.h"

#include "CookieRules.h"
#include "EngineEnvironment.h"
#include "NavigationRules.h"
#include "RequestHeaderInterceptor.h"
#include "PopupAllowList.h"
#include "StorageFolder.h"

#include <QtTest>

// Feeds fixed inputs to the plug-in's static functions and small rule objects and compares the
// answers with expected values, without loading a page. QtTest runs a slot ending in _data first
// to fill a table, then calls the slot of the same name once per row, where QFETCH reads the
// columns. Column names and types must therefore agree between the two slots of a pair. The class
// has no fields, and the lists and rule objects under test are built anew inside the slots, so no
// row depends on another. The two slots without a table run once.
class tst_rules : public QObject {
    Q_OBJECT

private slots:
    void chromiumFlags_data();
    void chromiumFlags();
    void domainMatches_data();
    void domainMatches();
    void pathMatches_data();
    void pathMatches();
    void sameOrigin_data();
    void sameOrigin();
    void storageFolderNames_data();
    void storageFolderNames();
    void popupAllowList_data();
    void popupAllowList();
    void popupAllowListOwners();
    void navigations_data();
    void navigations();
    void programLoads();
};

void tst_rules::chromiumFlags_data()
{
    // The flags are byte arrays, so literals in the rows are wrapped in QByteArray: QtTest stores
    // a bare literal as a QString, which does not fit this column.
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray quiet = "--disable-background-networking --disable-component-update "
                             "--disable-domain-reliability --disable-sync --no-first-run";
    QTest::newRow("user, nothing set") << QByteArray() << false << quiet;
    // Chromium does not start as root with its sandbox on, so root gets one switch more, placed
    // after the others.
    QTest::newRow("root, nothing set") << QByteArray() << true << quiet + " --no-sandbox";
    QTest::newRow("existing flags kept first") << QByteArray("--disable-gpu") << false << QByteArray("--disable-gpu ") + quiet;
    // Two of the six switches are already set, so just the missing four are appended, in their
    // usual order. What was set keeps its place at the front, even --no-sandbox, which otherwise
    // comes last.
    QTest::newRow("no switch twice")
        << QByteArray("--no-sandbox --disable-sync") << true
        << QByteArray("--no-sandbox --disable-sync --disable-background-networking --disable-component-update "
                      "--disable-domain-reliability --no-first-run");
}

void tst_rules::chromiumFlags()
{
    QFETCH(QByteArray, existing);
    QFETCH(bool, root);
    QFETCH(QByteArray, expected);
    // Compares the whole string, so the order of the switches and the single blanks between them
    // count too. A switch added to the plug-in needs its place in the table's expected text.
    QCOMPARE(EngineEnvironment::chromiumFlags(existing, root), expected);
}

void tst_rules::domainMatches_data()
{
    // A leading dot marks a cookie for a domain and its sub-domains; without it the cookie belongs
    // to that one host.
    QTest::addColumn<QString>("cookieDomain");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("matches");
    QTest::newRow("host-only, same host") << "a.test" << "a.test" << true;
    QTest::newRow("host-only, sub-domain") << "a.test" << "www.a.test" << false;
    QTest::newRow("domain, itself") << ".a.test" << "a.test" << true;
    QTest::newRow("domain, sub-domain") << ".a.test" << "www.a.test" << true;
    // "evila.test" ends in "a.test" but not in ".a.test": the dot has to take part in the
    // comparison, or a foreign host would get the cookie.
    QTest::newRow("domain, look-alike") << ".a.test" << "evila.test" << false;
    QTest::newRow("letter case") << ".A.Test" << "www.a.TEST" << true;
    QTest::newRow("IP address, same") << "127.0.0.1" << "127.0.0.1" << true;
    QTest::newRow("IP address, parent domain") << ".0.0.1" << "127.0.0.1" << false;
    QTest::newRow("no host") << ".a.test" << "" << false;
}

void tst_rules::domainMatches()
{
    QFETCH(QString, cookieDomain);
    QFETCH(QString, host);
    QFETCH(bool, matches);
    QCOMPARE(CookieRules::domainMatches(cookieDomain, host), matches);
}

void tst_rules::pathMatches_data()
{
    QTest::addColumn<QString>("cookiePath");
    QTest::addColumn<QString>("requestPath");
    QTest::addColumn<bool>("matches");
    QTest::newRow("root") << "/" << "/any/thing" << true;
    QTest::newRow("same") << "/docs" << "/docs" << true;
    QTest::newRow("below") << "/docs" << "/docs/a" << true;
    // A common beginning is not enough: after "/docs" the request path must end or go on with a
    // slash, and here an "e" follows.
    QTest::newRow("prefix of a name") << "/docs" << "/docsearch" << false;
    // The cookie path already ends in the slash, so the next character, "a", need not be one.
    QTest::newRow("with slash") << "/docs/" << "/docs/a" << true;
    QTest::newRow("other") << "/docs" << "/" << false;
    QTest::newRow("empty request path") << "/" << "" << true;
}

void tst_rules::pathMatches()
{
    QFETCH(QString, cookiePath);
    QFETCH(QString, requestPath);
    QFETCH(bool, matches);
    QCOMPARE(CookieRules::pathMatches(cookiePath, requestPath), matches);
}

void tst_rules::sameOrigin_data()
{
    QTest::addColumn<QUrl>("request");
    QTest::addColumn<bool>("same");
    QTest::newRow("same origin, other path") << QUrl("http://127.0.0.1:8080/img.png") << true;
    QTest::newRow("other host name") << QUrl("http://localhost:8080/") << false;
    QTest::newRow("other port") << QUrl("http://127.0.0.1:8081/") << false;
    QTest::newRow("other scheme") << QUrl("https://127.0.0.1:8080/") << false;
    QTest::newRow("no host") << QUrl("data:text/plain,x") << false;
}

void tst_rules::sameOrigin()
{
    QFETCH(QUrl, request);
    QFETCH(bool, same);
    QCOMPARE(RequestHeaderInterceptor::sameOrigin(request, QUrl("http://127.0.0.1:8080/page")), same);
    // A missing port means the scheme's default: https without a port equals https with 443. QUrl
    // reports -1 for a missing port, so comparing the bare port values would fail here.
    QVERIFY(RequestHeaderInterceptor::sameOrigin(QUrl("https://a.test/"), QUrl("https://a.test:443/x")));
}

void tst_rules::storageFolderNames_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("folder");
    QTest::newRow("default") << "libwebview/defaults" << "libwebview%2Fdefaults";
    // Dots are escaped as well as slashes; left as it is, this key would name the folder above the
    // storage folder.
    QTest::newRow("parent folder") << ".." << "%2E%2E";
    QTest::newRow("escape") << "libwebview/../../etc" << "libwebview%2F%2E%2E%2F%2E%2E%2Fetc";
    QTest::newRow("absolute") << "/tmp/x" << "%2Ftmp%2Fx";
    QTest::newRow("blanks kept") << "talvo_profile_cookies/   1A2B" << "talvo_profile_cookies%2F   1A2B";
    // The empty folder tells the test to check the name's length and uniqueness instead of its
    // text.
    QTest::newRow("long key") << QString(300, 'k') << QString();
}

void tst_rules::storageFolderNames()
{
    QFETCH(QString, key);
    QFETCH(QString, folder);
    const QString name = StorageFolder::nameOf(key);
    if (folder.isEmpty()) {
        QCOMPARE(name.size(), 40);
        // Keys of 300 and 301 letters k have the same first 40 characters, so merely cutting a
        // long key would give both the same folder and mix their storage.
        QVERIFY(name != StorageFolder::nameOf(QString(301, 'k')));
    } else {
        QCOMPARE(name, folder);
    }
    QVERIFY(!name.contains('/'));
}

void tst_rules::popupAllowList_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("exact") << "https://a.test/login" << "https://a.test/login" << true;
    QTest::newRow("exact, longer address") << "https://a.test/login" << "https://a.test/login2" << false;
    QTest::newRow("star: any rest") << "https://a.test/popout/*" << "https://a.test/popout/chat?x=1" << true;
    // The slash before the star ends the host: the address has a dot where the pattern has that
    // slash. A pattern written without the slash would let this host in.
    QTest::newRow("star: other host") << "https://a.test/*" << "https://a.test.evil.test/" << false;
    QTest::newRow("star inside") << "https://*.a.test/p" << "https://chat.a.test/p" << true;
    // Just the star is special. Read as a file wildcard, "p?x" would match "pyx".
    QTest::newRow("question mark is literal") << "https://a.test/p?x" << "https://a.test/pyx" << false;
    QTest::newRow("dot is literal") << "https://a.test/" << "https://aXtest/" << false;
}

void tst_rules::popupAllowList()
{
    QFETCH(QString, pattern);
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    PopupAllowList list;
    // An entry added without an owner counts too; its lifetime is not tied to an object.
    list.add(pattern, nullptr);
    QCOMPARE(list.allows(QUrl(url)), allowed);
}

void tst_rules::popupAllowListOwners()
{
    PopupAllowList list;
    // An empty pattern adds no entry, so callers may pass on an unset value.
    list.add(QString(), nullptr);
    QVERIFY(list.isEmpty());
    auto *owner = new QObject;
    list.add("https://a.test/*", owner);
    QVERIFY(list.allows(QUrl("https://a.test/x")));
    // The entry goes with its owner: once the object is deleted the address is refused again and
    // the list is empty, with no call to remove it.
    delete owner;
    QVERIFY(!list.allows(QUrl("https://a.test/x")));
    QVERIFY(list.isEmpty());
}

// QtTest keeps the table's values in meta types, so both enums must be declared at global scope,
// before the functions below use them as column types.
Q_DECLARE_METATYPE(QWebEnginePage::NavigationType)
Q_DECLARE_METATYPE(NavigationRules::Verdict)

void tst_rules::navigations_data()
{
    using Page = QWebEnginePage;
    QTest::addColumn<QString>("target");
    QTest::addColumn<Page::NavigationType>("type");
    QTest::addColumn<bool>("mainFrame");
    QTest::addColumn<QString>("current");
    QTest::addColumn<NavigationRules::Verdict>("verdict");
    const QString web = "http://127.0.0.1:8080/page";
    const QString user = "file:///home/u/.config/TalvoCast/laboratory/detail.html";
    const QString shipped = "file:///opt/talvo/data/talvo-studio/chat/all.html";
    const auto follow = NavigationRules::Follow;
    const auto refuse = NavigationRules::Refuse;
    const auto appLink = NavigationRules::AppLink;

    // The program's own loads, and history and reloads of what was followed.
    QTest::newRow("program: a local file") << user << Page::NavigationTypeTyped << true << "" << follow;
    QTest::newRow("program: data") << "data:text/html,x" << Page::NavigationTypeTyped << true << web << follow;
    // Refused although the program asks for it: such an address is no page of its own but a script
    // that would run in the page shown, here one of the user folder.
    QTest::newRow("program: javascript") << "javascript:alert(1)" << Page::NavigationTypeTyped << true << user << refuse;
    // History counts as already judged. The same kind of target is refused when a web page links
    // to it.
    QTest::newRow("back to a local file") << user << Page::NavigationTypeBackForward << true << web << follow;
    QTest::newRow("reload of a local file") << user << Page::NavigationTypeReload << true << user << follow;

    // What a page reaches by itself.
    QTest::newRow("web link") << "https://a.test/x" << Page::NavigationTypeLinkClicked << true << user << follow;
    QTest::newRow("web frame") << "http://a.test/f" << Page::NavigationTypeOther << false << web << follow;
    QTest::newRow("web form") << "https://a.test/f" << Page::NavigationTypeFormSubmitted << true << web << follow;
    QTest::newRow("web redirect") << "https://a.test/r" << Page::NavigationTypeRedirect << true << web << follow;
    QTest::newRow("blob") << "blob:http://127.0.0.1:8080/1-2" << Page::NavigationTypeLinkClicked << true << web << follow;
    QTest::newRow("blank frame") << "about:blank" << Page::NavigationTypeOther << false << web << follow;
    QTest::newRow("srcdoc frame") << "about:srcdoc" << Page::NavigationTypeOther << false << web << follow;
    QTest::newRow("other about page") << "about:gpu" << Page::NavigationTypeLinkClicked << true << web << refuse;
    QTest::newRow("file from a web page") << "file:///etc/passwd" << Page::NavigationTypeLinkClicked << true << web << refuse;
    QTest::newRow("file from the user folder") << "file:///etc/passwd" << Page::NavigationTypeLinkClicked << true << user << refuse;
    // The current page being a local file gives no right to open others; both ends must lie in the
    // folder given to the rules, and the user folder is outside it.
    QTest::newRow("user folder to itself") << user << Page::NavigationTypeLinkClicked << true << user << refuse;
    QTest::newRow("file frame") << "file:///etc/passwd" << Page::NavigationTypeOther << false << user << refuse;
    QTest::newRow("file redirect") << "file:///etc/passwd" << Page::NavigationTypeRedirect << true << web << refuse;
    QTest::newRow("shipped page to shipped page")
        << "file:///opt/talvo/data/talvo-studio/chat/mqtt.html" << Page::NavigationTypeLinkClicked << true << shipped << follow;
    QTest::newRow("shipped page, frame") << "file:///opt/talvo/data/x/f.html" << Page::NavigationTypeOther << false << shipped << follow;
    // The text begins with the permitted folder, but three steps up from /opt/talvo/data lead to
    // the root, so the target is /etc/passwd. The steps must be resolved before the folder is
    // compared.
    QTest::newRow("shipped page out of its folder")
        << "file:///opt/talvo/data/../../../etc/passwd" << Page::NavigationTypeLinkClicked << true << shipped << refuse;
    // "/opt/talvo/data" is also the beginning of "/opt/talvo/data-user"; the closing slash has to
    // be part of the comparison.
    QTest::newRow("shipped page to a look-alike folder")
        << "file:///opt/talvo/data-user/x.html" << Page::NavigationTypeLinkClicked << true << shipped << refuse;
    // The path alone lies in the folder, but the host in the address names another machine, so the
    // host must be checked too.
    QTest::newRow("shipped page to a file with a host")
        << "file://server/opt/talvo/data/x.html" << Page::NavigationTypeLinkClicked << true << shipped << refuse;
    QTest::newRow("web page to a shipped page")
        << "file:///opt/talvo/data/talvo-studio/chat/all.html" << Page::NavigationTypeLinkClicked << true << web << refuse;
    QTest::newRow("data link") << "data:text/html,x" << Page::NavigationTypeLinkClicked << true << web << refuse;
    QTest::newRow("data frame") << "data:text/html,x" << Page::NavigationTypeOther << false << web << refuse;
    QTest::newRow("data from a shipped page") << "data:text/html,x" << Page::NavigationTypeLinkClicked << true << shipped << refuse;
    QTest::newRow("javascript link") << "javascript:alert(1)" << Page::NavigationTypeLinkClicked << true << web << refuse;
    QTest::newRow("resource of the plug-in") << "qrc:/obs-browser/bridge.js" << Page::NavigationTypeLinkClicked << true << web << refuse;
    QTest::newRow("view-source") << "view-source:http://a.test/" << Page::NavigationTypeLinkClicked << true << web << refuse;
    QTest::newRow("engine page") << "chrome://gpu" << Page::NavigationTypeLinkClicked << true << web << refuse;

    // Schemes the engine does not load: app links of the main frame at most.
    QTest::newRow("app link") << "tvcprobe:x" << Page::NavigationTypeLinkClicked << true << web << appLink;
    QTest::newRow("app link in capitals") << "TVCPROBE://x" << Page::NavigationTypeLinkClicked << true << web << appLink;
    QTest::newRow("app link by redirect") << "talvo://broadcastlogin?token=t" << Page::NavigationTypeRedirect << true << web << appLink;
    // A typed address is not followed in every case: the scheme still decides, and this one
    // becomes an app link.
    QTest::newRow("app link typed") << "tvcprobe:x" << Page::NavigationTypeTyped << true << web << appLink;
    QTest::newRow("app link in a frame") << "tvcprobe:x" << Page::NavigationTypeOther << false << web << refuse;
    QTest::newRow("mailto") << "mailto:a@b.test" << Page::NavigationTypeLinkClicked << true << web << appLink;
}

void tst_rules::navigations()
{
    QFETCH(QString, target);
    QFETCH(QWebEnginePage::NavigationType, type);
    QFETCH(bool, mainFrame);
    QFETCH(QString, current);
    QFETCH(NavigationRules::Verdict, verdict);
    const NavigationRules rules("/opt/talvo/data/");
    QCOMPARE(rules.judge(QUrl(target), type, mainFrame, QUrl(current)), verdict);
    // Without a local folder no page opens a local file.
    if (QUrl(target).isLocalFile() && type != QWebEnginePage::NavigationTypeTyped
        && type != QWebEnginePage::NavigationTypeBackForward && type != QWebEnginePage::NavigationTypeReload)
        QCOMPARE(NavigationRules().judge(QUrl(target), type, mainFrame, QUrl(current)), NavigationRules::Refuse);
}

void tst_rules::programLoads()
{
    QVERIFY(!NavigationRules::programMayLoad(QUrl("javascript:alert(1)")));
    // Schemes ignore letter case, so the mixed spelling must be refused like the plain one.
    QVERIFY(!NavigationRules::programMayLoad(QUrl("JavaScript:alert(1)")));
    QVERIFY(NavigationRules::programMayLoad(QUrl("file:///opt/talvo/data/page.html")));
    QVERIFY(NavigationRules::programMayLoad(QUrl("about:blank")));
}

TVC_TEST_GUILESS_MAIN(tst_rules)
#include "tst_rules.moc"
