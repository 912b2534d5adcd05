#include "TestEnvironment.h"
#include "LogCapture.h"

#include "LoginUserInfo.h"
#include "file-helpers.h"
#include "paths.h"

#include <QFile>
#include <QJsonArray>
#include <QNetworkCookie>

namespace {

QString cachePath()
{
    return tvc_get_talvo_subpath(QStringLiteral("user/cache"));
}

QJsonObject readCache()
{
    QJsonObject object;
    tvc_read_json_cbor(object, cachePath());
    return object;
}

QVariant cookies(const QList<QByteArray> &raw)
{
    QList<QNetworkCookie> list;
    for (const QByteArray &text : raw)
        list += QNetworkCookie::parseCookies(text);
    return QVariant::fromValue(list);
}

} // namespace

class TestUserRecord : public QObject {
    Q_OBJECT

    tvc::test::LogCapture m_log;
    const QJsonObject m_cache{
        {"email", "ann@example.test"}, {"nickname", "Ann"}, {"userCode", "u-1"},
        {"profileThumbnailUrl", "http://127.0.0.1:9/p.png"}, {"authType", "email"}, {"token", "tok-1"},
        {"authStatusCode", 200}, {"hashedUserCode", "h-1"}, {"NEO_SES", "ses-at-start"}, {"NEO_CHK", "chk-1"},
        {"sticker", QJsonObject{{"kept", true}}}};

private slots:
    void initTestCase()
    {
        // Written before the record's first use, which reads it.
        QVERIFY(tvc_write_json_cbor(cachePath(), m_cache));
    }

    void readsTheCacheOnce()
    {
        LoginUserInfo *info = LoginUserInfo::instance();
        QVERIFY(m_log.contains(QStringLiteral("get user info is success."), "UserInfo"));
        QCOMPARE(info->getEmail(), QStringLiteral("ann@example.test"));
        QCOMPARE(info->getNickname(), QStringLiteral("Ann"));
        QCOMPARE(info->getUserCode(), QStringLiteral("u-1"));
        QCOMPARE(info->getProfileThumbnailUrl(), QStringLiteral("http://127.0.0.1:9/p.png"));
        QCOMPARE(info->getAuthType(), QStringLiteral("email"));
        QCOMPARE(info->getToken(), QStringLiteral("tok-1"));
        QCOMPARE(info->getHashedUserCode(), QStringLiteral("h-1"));
        QCOMPARE(info->getNeoSes(), QByteArray("ses-at-start"));
        QCOMPARE(info->getNeoChk(), QByteArray("chk-1"));
        // Not a text in the cache.
        QVERIFY(info->getAuthStatusCode().isEmpty());
        QVERIFY(info->cacheFileExists());

        // A later file is not seen.
        QJsonObject other = m_cache;
        other.insert("token", "tok-2");
        QVERIFY(tvc_write_json_cbor(cachePath(), other));
        QCOMPARE(info->getToken(), QStringLiteral("tok-1"));
        QVERIFY(tvc_write_json_cbor(cachePath(), m_cache));
    }

    void sessionCookieIsStored_data()
    {
        QTest::addColumn<QList<QByteArray>>("setCookies");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("first of two") << QList<QByteArray>{"other=1", "NEO_SES=new-1; Path=/; HttpOnly", "NEO_SES=new-2"}
                                      << QByteArray("NEO_SES=new-1");
        QTest::newRow("none keeps the last") << QList<QByteArray>{"NEO_CHK=x"} << QByteArray("NEO_SES=new-1");
    }

    void sessionCookieIsStored()
    {
        QFETCH(QList<QByteArray>, setCookies);
        QFETCH(QByteArray, stored);
        LoginUserInfo *info = LoginUserInfo::instance();
        // The file is rewritten also without a session cookie in the reply.
        QVERIFY(QFile::remove(cachePath()));
        info->saveSessionCookie(cookies(setCookies));
        QCOMPARE(info->getNeoSes(), stored);
        const QJsonObject cache = readCache();
        QCOMPARE(cache.value("NEO_SES").toString().toUtf8(), stored);
        // Keys the record does not know survive, and the values read at start stay.
        QCOMPARE(cache.value("sticker").toObject(), (QJsonObject{{"kept", true}}));
        QCOMPARE(cache.value("authStatusCode").toInt(), 200);
        QCOMPARE(info->getToken(), QStringLiteral("tok-1"));
    }

    void otherContentIsNoCookieList()
    {
        LoginUserInfo::instance()->saveSessionCookie(QVariant(QStringLiteral("NEO_SES=text")));
        QCOMPARE(readCache().value("NEO_SES").toString(), QStringLiteral("NEO_SES=new-1"));
    }

    void deleteAndReload()
    {
        LoginUserInfo *info = LoginUserInfo::instance();
        m_log.clear();
        info->deleteCacheFile();
        QVERIFY(m_log.contains(QStringLiteral("delete user cache file is success"), "logout"));
        QVERIFY(!info->cacheFileExists());
        QVERIFY(info->getToken().isEmpty());
        QVERIFY(info->getNeoSes().isEmpty());
        info->deleteCacheFile();
        QVERIFY(m_log.contains(QStringLiteral("delete user cache file is failed"), "logout"));

        // A missing or damaged cache reads as nobody signed in.
        QVERIFY(tvc_write_json_cbor(cachePath(), QJsonArray{1}));
        m_log.clear();
        info->load();
        QVERIFY(m_log.contains(QStringLiteral("get user info is failed."), "UserInfo"));
        QVERIFY(info->getEmail().isEmpty());
        QVERIFY(info->getNeoChk().isEmpty());
    }
};

TVC_TEST_MAIN(TestUserRecord)
#include "tst_user_record.moc"
