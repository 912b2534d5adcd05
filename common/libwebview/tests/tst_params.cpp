// Browser parameters: defaults, shared and independent records, setters that unset, signed
// addresses; and the factories before the library is initialised.

#include "TestEnvironment.h"

#include "ParamsImpl.h"
#include "libwebview.h"

#include <QtTest>

using namespace tvc::browser;

// Each case builds its own Params and none calls init, so the cases can run in any order and the
// factories are tested in their uninitialised state.
class tst_params : public QObject {
    Q_OBJECT

private slots:
    void freshParamsReadDefaults();
    void copiesShareRecordCopyDoesNot_data();
    void copiesShareRecordCopyDoesNot();
    void emptyValuesUnset();
    void flags();
    void callbacksSetAndUnset();
    void hmacUrl_data();
    void hmacUrl();
    void parentIsForgottenWhenDestroyed();
    void factoriesBeforeInit();
};

// No setter runs before these checks, so each getter has to supply its own fallback. Popups and
// the automatic title default to on, while showing at load end defaults to off.
void tst_params::freshParamsReadDefaults()
{
    const Params params;
    QVERIFY(params.url().isEmpty());
    QCOMPARE(params.initBkgColor(), QColor(Qt::white));
    QCOMPARE(params.size(), QSize(800, 600));
    QVERIFY(params.allowPopups());
    QVERIFY(params.autoSetTitle());
    QVERIFY(!params.showAtLoadEnded());
    QCOMPARE(params.parent(), nullptr);
    QVERIFY(params.script().isEmpty());
    QVERIFY(params.css().isEmpty());
    QVERIFY(params.headers().isEmpty());
    QVERIFY(params.title().isEmpty());
    QVERIFY(params.cookieStoragePath().isEmpty());
    QVERIFY(params.icon().isNull());
}

void tst_params::copiesShareRecordCopyDoesNot_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("shared");
    QTest::newRow("copy constructor") << "construct" << true;
    QTest::newRow("copy assignment") << "assign" << true;
    QTest::newRow("copy()") << "copy" << false;
}

// Setters are callable on const handles because they write to the record behind them. In the
// "assign" row both handles use one record, so second.title("second") also changes first.title();
// in the "copy()" row first keeps "first".
void tst_params::copiesShareRecordCopyDoesNot()
{
    QFETCH(QString, how);
    QFETCH(bool, shared);
    const Params first = Params().title("first").script("s()").headers({{"A", "1"}}).allowPopups(false);
    Params second;
    if (how == "construct") {
        // The temporary is built by the copy constructor and then assigned, so this row passes
        // only if both steps keep the record shared.
        second = Params(first);
    } else if (how == "assign") {
        second = first;
    } else {
        second = first.copy();
        // Every field and set state travels into the new record.
        QCOMPARE(second.title(), QStringLiteral("first"));
        QCOMPARE(second.script(), QStringLiteral("s()"));
        QCOMPARE(second.headers().value("A"), QStringLiteral("1"));
        QVERIFY(!second.allowPopups());
    }
    second.title("second");
    QCOMPARE(first.title(), shared ? QStringLiteral("second") : QStringLiteral("first"));
}

// An empty value has to clear the field, not store an empty one. The getters read empty in either
// case, so the optionals in the record are checked as well.
void tst_params::emptyValuesUnset()
{
    const Params params = Params().css("a {}").script("x()").headers({{"H", "v"}});
    params.css(QString()).script(QString()).headers({});
    QVERIFY(params.css().isEmpty());
    QVERIFY(params.script().isEmpty());
    QVERIFY(params.headers().isEmpty());
    QVERIFY(params.impl()->css == std::nullopt);
    QVERIFY(params.impl()->headers == std::nullopt);
}

void tst_params::flags()
{
    const Params params;
    // The default here is true, so false has to be stored as a value. For showAtLoadEnded false is
    // the default, and setting it clears the optional instead.
    QVERIFY(!params.allowPopups(false).allowPopups());
    QVERIFY(!params.autoSetTitle(false).autoSetTitle());
    QVERIFY(params.showAtLoadEnded(true).showAtLoadEnded());
    QVERIFY(!params.showAtLoadEnded(false).showAtLoadEnded());
    QVERIFY(!params.impl()->showAtLoadEnded.has_value());
    QVERIFY(!Params().showAtLoadEnded(false).showAtLoadEnded());
    // Setters chain on the same handle.
    const Params &same = params.url("http://a.test/x y").size(QSize(10, 20));
    // Comparing addresses shows that a setter returns the very handle it was called on, not a copy
    // that merely shares the record.
    QCOMPARE(&same, &params);
    QCOMPARE(params.url(), QUrl("http://a.test/x%20y"));
    QCOMPARE(params.size(), QSize(10, 20));
}

// A stored callback is called through the optional, so an empty one must leave no value behind:
// has_value() alone then tells whether there is something to call.
void tst_params::callbacksSetAndUnset()
{
    const Params params;
    int calls = 0;
    params.loadEnded([&calls](Browser *) { ++calls; });
    QVERIFY(params.impl()->loadEnded.has_value());
    (*params.impl()->loadEnded)(nullptr);
    QCOMPARE(calls, 1);
    params.loadEnded({});
    QVERIFY(!params.impl()->loadEnded.has_value());
    params.msgReceived([](Browser *, const QString &, const QJsonObject &) {}).msgReceived(MsgReceivedCallback());
    QVERIFY(!params.impl()->msgReceived.has_value());
}

void tst_params::hmacUrl_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("isSigned");
    QTest::newRow("with a key") << QByteArray("secret") << true;
    QTest::newRow("empty key") << QByteArray() << false;
}

void tst_params::hmacUrl()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, isSigned);
    const QString address = "https://api.test/v1/items?a=1";
    const Params params = Params().hmacUrl(address, key);
    const QUrlQuery query(params.url());
    QCOMPARE(query.hasQueryItem("msgpad") && query.hasQueryItem("md"), isSigned);
    // The check above only shows that the two signing items are not both present. Comparing the
    // whole address shows that an empty key adds nothing at all.
    if (!isSigned) {
        QCOMPARE(params.url(), QUrl(address));
    }
    // The QUrl overload gets the same address, whose own a=1 keeps a query in both rows.
    QCOMPARE(Params().hmacUrl(QUrl(address), key).url().hasQuery(), true);
}

// The handle outlives the widget on purpose. The inner block destroys the parent, after which the
// getter must answer null instead of a dangling pointer.
void tst_params::parentIsForgottenWhenDestroyed()
{
    const Params params;
    {
        QWidget parent;
        params.parent(&parent);
        QCOMPARE(params.parent(), &parent);
    }
    QCOMPARE(params.parent(), nullptr);
}

// Callers can rely on these answers without checking for initialisation first: null from the two
// creating factories, -1 from openBrowser, and false for a null browser.
void tst_params::factoriesBeforeInit()
{
    QCOMPARE(newBrowserWidget(Params(), {}), nullptr);
    QCOMPARE(newBrowserDialog(Params()), nullptr);
    QCOMPARE(openBrowser(Params()), -1);
    QVERIFY(!isValidBrowser(nullptr));
}

TVC_TEST_MAIN(tst_params)
#include "tst_params.moc"
