// The per-user protection and the Secret Service store under it, against gnome-keyring in a
// private D-Bus session: round trips, what a protected text never shows, changed or foreign
// texts refused, the key kept as one item that another process of the user finds, channel items
// in the schema they were written with before the store moved here, and a run without a Secret
// Service (a child of this program without the bus).
#include <libsecret/secret.h>

#include "SecretServiceSession.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"

#include "SecretStore.h"
#include "UserDataProtection.h"

#include <QProcess>

using namespace tvc::platform;

namespace {

// The channel schema as the channel store wrote its items before the store moved.
const SecretSchema *legacyChannelSchema()
{
    static const SecretSchema schema = {"com.talvocast.Channel",
                                        SECRET_SCHEMA_NONE,
                                        {{"channel_uuid", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Runs this program again in a child mode; its exit code.
int runChild(const QString &mode, const QStringList &arguments, bool withBus)
{
    tvc::test::TestChildProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!withBus)
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList{mode} + arguments);
    if (!child.waitForStarted() || !child.waitForFinished(60000))
        return -1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2;
}

// Child modes: the other process of the same user, and the run without a Secret Service.
int childMain(const QString &mode, const QStringList &arguments)
{
    if (mode == QLatin1String("--unprotect")) {
        const std::optional<QByteArray> plain = unprotectForUser(arguments.value(0));
        return plain && *plain == arguments.value(1).toUtf8() ? 0 : 1;
    }
    if (mode == QLatin1String("--no-service")) {
        if (SecretStore::isAvailable() || protectForUser(QByteArray("secret")))
            return 1;
        if (SecretStore::storeChannel(QStringLiteral("{c}"), {{"access_token", "t"}}))
            return 2;
        if (unprotectForUser(QStringLiteral("written before")) != QByteArray("written before"))
            return 3;
        return unprotectForUser(arguments.value(0)) ? 4 : 0;
    }
    return 100;
}

} // namespace

class tst_user_data_protection : public QObject {
    Q_OBJECT

    tvc::test::SecretServiceSession m_secrets;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_secrets.start(), qPrintable(m_secrets.error()));
        m_secrets.useInThisProcess();
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cookie") << QByteArray("KID_SES-value-1234567890");
        QTest::newRow("utf-8") << QString::fromUtf8("쇼핑 토큰 ✓").toUtf8();
        QTest::newRow("binary, 4 KiB") << QByteArray(4096, '\x9c');
    }

    void roundTrip()
    {
        QFETCH(QByteArray, plain);
        const std::optional<QString> text = protectForUser(plain);
        QVERIFY(text);
        QVERIFY(isProtectedText(*text));
        QVERIFY(text->startsWith(QLatin1String("tvcp1:")));
        if (plain.size() > 3)
            QVERIFY(!text->toUtf8().contains(plain) && !QByteArray::fromBase64(text->mid(6).toLatin1()).contains(plain));
        QCOMPARE(unprotectForUser(*text), std::optional<QByteArray>(plain));
        // A fresh nonce each time.
        QVERIFY(*protectForUser(plain) != *text);
    }

    void changedOrPlainTexts()
    {
        const QString text = *protectForUser(QByteArray("the token"));
        QByteArray packed = QByteArray::fromBase64(text.mid(6).toLatin1());
        packed[packed.size() / 2] = char(packed.at(packed.size() / 2) ^ 0x01);
        QVERIFY(!unprotectForUser(QStringLiteral("tvcp1:") + QString::fromLatin1(packed.toBase64())));
        QVERIFY(!unprotectForUser(text.left(text.size() - 4)));
        QVERIFY(!unprotectForUser(QStringLiteral("tvcp1:not base64 at all!")));
        QVERIFY(!unprotectForUser(QStringLiteral("tvcp1:")));
        // Values written before protection read as they are.
        QCOMPARE(unprotectTextForUser(QStringLiteral("plain-cookie")), std::optional<QString>(QStringLiteral("plain-cookie")));
        QCOMPARE(unprotectTextForUser(QString()), std::optional<QString>(QString()));
    }

    // One item holds the key; another process of the user opens what this one protected, and a
    // key of another user (a new key) does not.
    void keyIsOneItemOfTheUser()
    {
        const QString text = *protectForUser(QByteArray("shared between processes"));
        const std::optional<QByteArray> key = SecretStore::lookupItem(QStringLiteral("user-data-key"));
        QVERIFY(key);
        QCOMPARE(key->size(), 32);
        QCOMPARE(runChild(QStringLiteral("--unprotect"), {text, QStringLiteral("shared between processes")}, true), 0);

        QVERIFY(SecretStore::storeItem(QStringLiteral("user-data-key"), QByteArray(32, 'k')));
        QCOMPARE(runChild(QStringLiteral("--unprotect"), {text, QStringLiteral("shared between processes")}, true), 1);
        QVERIFY(SecretStore::storeItem(QStringLiteral("user-data-key"), *key));
    }

    void namedItems()
    {
        QVERIFY(!SecretStore::lookupItem(QStringLiteral("absent")));
        QVERIFY(SecretStore::storeItem(QStringLiteral("item"), QByteArray("\x00\x01raw", 5)));
        QCOMPARE(SecretStore::lookupItem(QStringLiteral("item")), std::optional<QByteArray>(QByteArray("\x00\x01raw", 5)));
        SecretStore::removeItem(QStringLiteral("item"));
        QVERIFY(!SecretStore::lookupItem(QStringLiteral("item")));
        QVERIFY(!SecretStore::storeItem(QString(), QByteArray("x")));
    }

    // Items of the channel store from before the move read, and new ones are what it wrote.
    void channelItemsKeepTheirSchema()
    {
        GError *error = nullptr;
        QVERIFY(secret_password_store_sync(legacyChannelSchema(), SECRET_COLLECTION_DEFAULT, "TalvoCast channel {old}",
                                           "{\"access_token\":\"old-token\",\"stream_key\":\"k\"}", nullptr, &error,
                                           "channel_uuid", "{old}", nullptr));
        QVERIFY(!error);
        bool found = false;
        const QVariantMap old = SecretStore::lookupChannel(QStringLiteral("{old}"), &found);
        QVERIFY(found);
        QCOMPARE(old.value(QStringLiteral("access_token")).toString(), QStringLiteral("old-token"));
        QCOMPARE(old.value(QStringLiteral("stream_key")).toString(), QStringLiteral("k"));

        QVERIFY(SecretStore::storeChannel(QStringLiteral("{new}"), {{QStringLiteral("cookie"), QStringLiteral("c")}}));
        gchar *text = secret_password_lookup_sync(legacyChannelSchema(), nullptr, &error, "channel_uuid", "{new}", nullptr);
        QVERIFY(text);
        QCOMPARE(QByteArray(text), QByteArray("{\"cookie\":\"c\"}"));
        secret_password_free(text);

        // An empty record removes the item.
        QVERIFY(SecretStore::storeChannel(QStringLiteral("{new}"), {}));
        SecretStore::lookupChannel(QStringLiteral("{new}"), &found);
        QVERIFY(!found);
        SecretStore::removeChannel(QStringLiteral("{old}"));
        SecretStore::lookupChannel(QStringLiteral("{old}"), &found);
        QVERIFY(!found);
    }

    // Without a session bus nothing is protected or stored; plain values still read.
    void withoutSecretService()
    {
        const QString text = *protectForUser(QByteArray("x"));
        QCOMPARE(runChild(QStringLiteral("--no-service"), {text}, false), 0);
    }

    void cleanupTestCase() { m_secrets.stop(); }
};

int main(int argc, char *argv[])
{
    const QString mode = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("--unprotect") || mode == QLatin1String("--no-service")) {
        QCoreApplication app(argc, argv);
        return childMain(mode, app.arguments().mid(2));
    }
    tvc::test::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    tst_user_data_protection test;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&test, argc, argv);
}

#include "tst_user_data_protection.moc"
