// The cookie record: its JSON form, its list form and its Qt network form.

#include "TestEnvironment.h"

#include "Cookie.h"

#include <QtTest>

using tvc::browser::Cookie;

Q_DECLARE_METATYPE(tvc::browser::Cookie)

class tst_cookie : public QObject {
    Q_OBJECT

private slots:
    void fromJson_data();
    void fromJson();
    void roundTrip();
    void arrays();
    void networkForm_data();
    void networkForm();
};

void tst_cookie::fromJson_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<Cookie>("expected");
    QTest::newRow("empty object") << QJsonObject() << Cookie();

    Cookie full;
    full.name = "n";
    full.value = "v";
    full.domain = ".a.test";
    full.path = "/p";
    full.isOnlyHttp = true;
    full.isSecure = true;
    QTest::newRow("every key") << QJsonObject{{"name", "n"}, {"value", "v"}, {"domain", ".a.test"}, {"path", "/p"},
                                              {"isOnlyHttp", true}, {"isSecure", true}, {"other", 1}}
                               << full;

    Cookie named;
    named.name = "n";
    QTest::newRow("wrong types give defaults")
        << QJsonObject{{"name", "n"}, {"value", 5}, {"domain", QJsonArray()}, {"isOnlyHttp", "true"}, {"isSecure", 1}}
        << named;
}

void tst_cookie::fromJson()
{
    QFETCH(QJsonObject, json);
    QFETCH(Cookie, expected);
    QCOMPARE(Cookie(json), expected);
}

void tst_cookie::roundTrip()
{
    Cookie cookie;
    cookie.name = "session";
    cookie.value = "값";
    cookie.domain = "127.0.0.1";
    cookie.path = "/";
    cookie.isOnlyHttp = true;
    const QJsonObject json = cookie.toJsonObject();
    QCOMPARE(json.keys(), QStringList({"domain", "isOnlyHttp", "isSecure", "name", "path", "value"}));
    QCOMPARE(Cookie(json), cookie);
    QCOMPARE(Cookie().toJsonObject().size(), 6);
}

void tst_cookie::arrays()
{
    const QList<Cookie> cookies = tvc::browser::fromJsonArray(QJsonArray{5, QJsonObject{{"name", "only"}}});
    QCOMPARE(cookies.size(), 2);
    QCOMPARE(cookies.at(0), Cookie());
    QCOMPARE(cookies.at(1).name, QStringLiteral("only"));
    QCOMPARE(tvc::browser::fromJsonArray(tvc::browser::toJsonArray(cookies)), cookies);
}

void tst_cookie::networkForm_data()
{
    QTest::addColumn<bool>("httpOnly");
    QTest::addColumn<bool>("secure");
    QTest::newRow("plain") << false << false;
    QTest::newRow("http-only") << true << false;
    QTest::newRow("secure") << false << true;
    QTest::newRow("http-only and secure") << true << true;
}

void tst_cookie::networkForm()
{
    QFETCH(bool, httpOnly);
    QFETCH(bool, secure);
    Cookie cookie;
    cookie.name = "이름";
    cookie.value = "v=1";
    cookie.domain = ".a.test";
    cookie.path = "/x";
    cookie.isOnlyHttp = httpOnly;
    cookie.isSecure = secure;
    const QNetworkCookie network = tvc::browser::toNetworkCookie(cookie);
    QCOMPARE(network.name(), QString("이름").toUtf8());
    QCOMPARE(network.value(), QByteArray("v=1"));
    QCOMPARE(network.domain(), QStringLiteral(".a.test"));
    QCOMPARE(network.path(), QStringLiteral("/x"));
    QCOMPARE(network.isHttpOnly(), httpOnly);
    QCOMPARE(network.isSecure(), secure);
    QVERIFY(network.isSessionCookie());
    QCOMPARE(tvc::browser::toNetworkCookieList({cookie, cookie}).size(), 2);
}

TVC_TEST_MAIN(tst_cookie)
#include "tst_cookie.moc"
