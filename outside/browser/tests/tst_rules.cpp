// The plug-in's rules that need no engine: Chromium switches, cookie domain and path matching,
// the origin that gets extra headers, and storage folder names.

#include "TestEnvironment.h"

#include "CookieRules.h"
#include "EngineEnvironment.h"
#include "RequestHeaderInterceptor.h"
#include "PopupAllowList.h"
#include "StorageFolder.h"

#include <QtTest>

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
};

void tst_rules::chromiumFlags_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray quiet = "--disable-background-networking --disable-component-update "
                             "--disable-domain-reliability --disable-sync --no-first-run";
    QTest::newRow("user, nothing set") << QByteArray() << false << quiet;
    QTest::newRow("root, nothing set") << QByteArray() << true << quiet + " --no-sandbox";
    QTest::newRow("existing flags kept first") << QByteArray("--disable-gpu") << false << QByteArray("--disable-gpu ") + quiet;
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
    QCOMPARE(EngineEnvironment::chromiumFlags(existing, root), expected);
}

void tst_rules::domainMatches_data()
{
    QTest::addColumn<QString>("cookieDomain");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("matches");
    QTest::newRow("host-only, same host") << "a.test" << "a.test" << true;
    QTest::newRow("host-only, sub-domain") << "a.test" << "www.a.test" << false;
    QTest::newRow("domain, itself") << ".a.test" << "a.test" << true;
    QTest::newRow("domain, sub-domain") << ".a.test" << "www.a.test" << true;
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
    QTest::newRow("prefix of a name") << "/docs" << "/docsearch" << false;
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
    QVERIFY(RequestHeaderInterceptor::sameOrigin(QUrl("https://a.test/"), QUrl("https://a.test:443/x")));
}

void tst_rules::storageFolderNames_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("folder");
    QTest::newRow("default") << "libwebview/defaults" << "libwebview%2Fdefaults";
    QTest::newRow("parent folder") << ".." << "%2E%2E";
    QTest::newRow("escape") << "libwebview/../../etc" << "libwebview%2F%2E%2E%2F%2E%2E%2Fetc";
    QTest::newRow("absolute") << "/tmp/x" << "%2Ftmp%2Fx";
    QTest::newRow("blanks kept") << "talvo_profile_cookies/   1A2B" << "talvo_profile_cookies%2F   1A2B";
    QTest::newRow("long key") << QString(300, 'k') << QString();
}

void tst_rules::storageFolderNames()
{
    QFETCH(QString, key);
    QFETCH(QString, folder);
    const QString name = StorageFolder::nameOf(key);
    if (folder.isEmpty()) {
        QCOMPARE(name.size(), 40);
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
    QTest::newRow("star: other host") << "https://a.test/*" << "https://a.test.evil.test/" << false;
    QTest::newRow("star inside") << "https://*.a.test/p" << "https://chat.a.test/p" << true;
    QTest::newRow("question mark is literal") << "https://a.test/p?x" << "https://a.test/pyx" << false;
    QTest::newRow("dot is literal") << "https://a.test/" << "https://aXtest/" << false;
}

void tst_rules::popupAllowList()
{
    QFETCH(QString, pattern);
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    PopupAllowList list;
    list.add(pattern, nullptr);
    QCOMPARE(list.allows(QUrl(url)), allowed);
}

void tst_rules::popupAllowListOwners()
{
    PopupAllowList list;
    list.add(QString(), nullptr);
    QVERIFY(list.isEmpty());
    auto *owner = new QObject;
    list.add("https://a.test/*", owner);
    QVERIFY(list.allows(QUrl("https://a.test/x")));
    delete owner;
    QVERIFY(!list.allows(QUrl("https://a.test/x")));
    QVERIFY(list.isEmpty());
}

TVC_TEST_GUILESS_MAIN(tst_rules)
#include "tst_rules.moc"
