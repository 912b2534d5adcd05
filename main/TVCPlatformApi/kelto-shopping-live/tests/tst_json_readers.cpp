/*
 * Pins down how the tvc_json readers convert numbers, text, booleans, null, containers and missing
 * keys, and what counts as present or as a positive amount. Each row of readers_data() names one
 * key of the object built by object() and the five results readers() expects for it. The defaults
 * handed to the readers differ from the results for unreadable text, so a row shows whether a
 * default was used.
 */
#include "TVCKeltoShoppingJson.h"
#include "TestEnvironment.h"

#include <QJsonDocument>
#include <QTest>

class TestJsonReaders : public QObject {
    Q_OBJECT

private slots:
    void readers_data();
    void readers();
    void presenceAndAmounts();
};

namespace {

QJsonObject object()
{
    return QJsonDocument::fromJson(R"({"n": 12.9, "neg": -3.7, "big": 1234567.0, "s": "42", "sx": "4x", "sf": "2.5",
        "t": true, "f": false, "null": null, "obj": {}, "arr": [1]})")
        .object();
}

} // namespace

void TestJsonReaders::readers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<qint64>("asLong");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<QString>("asString");
    // Defaults below: true, -1, -1, -1.5, "d".
    QTest::newRow("number") << "n" << true << 12 << qint64(12) << 12.9 << "12.9";
    // Integers are cut toward zero: -3.7 gives -3, where rounding down would give -4.
    QTest::newRow("negative") << "neg" << true << -3 << qint64(-3) << -3.7 << "-3.7";
    // As text a number keeps six significant digits, so 1234567 becomes 1.23457e+06 while the
    // integer readers keep it whole.
    QTest::newRow("six digits") << "big" << true << 1234567 << qint64(1234567) << 1234567.0 << "1.23457e+06";
    QTest::newRow("text number") << "s" << true << 42 << qint64(42) << 42.0 << "42";
    // Text that does not parse gives false and 0, not the defaults true and -1. Those are kept for
    // null, objects, arrays and missing keys.
    QTest::newRow("text not a number") << "sx" << false << 0 << qint64(0) << 0.0 << "4x";
    // The integer readers do not go through double: "2.5" gives 0, not 2.
    QTest::newRow("text decimal") << "sf" << false << 0 << qint64(0) << 2.5 << "2.5";
    QTest::newRow("true") << "t" << true << 1 << qint64(1) << 1.0 << "true";
    QTest::newRow("false") << "f" << false << 0 << qint64(0) << 0.0 << "false";
    QTest::newRow("null") << "null" << true << -1 << qint64(-1) << -1.5 << "d";
    QTest::newRow("object") << "obj" << true << -1 << qint64(-1) << -1.5 << "d";
    QTest::newRow("array") << "arr" << true << -1 << qint64(-1) << -1.5 << "d";
    QTest::newRow("missing") << "none" << true << -1 << qint64(-1) << -1.5 << "d";
}

void TestJsonReaders::readers()
{
    QFETCH(QString, key);
    const QJsonObject o = object();
    QTEST(tvc_json_bool_value(o, key, true), "asBool");
    QTEST(tvc_json_int_value(o, key, -1), "asInt");
    QTEST(tvc_json_longlong_value(o, key, -1), "asLong");
    QTEST(tvc_json_double_value(o, key, -1.5), "asDouble");
    QTEST(tvc_json_string_value(o, key, "d"), "asString");
}

void TestJsonReaders::presenceAndAmounts()
{
    const QJsonObject o = QJsonDocument::fromJson(R"({"z": 0, "null": null, "cent": 0.01, "less": 0.009,
        "text": "0.5", "bad": "x", "flag": true, "neg": -1})").object();
    QVERIFY(tvc_json_has_value(o, "z"));
    QVERIFY(!tvc_json_has_value(o, "null"));
    QVERIFY(!tvc_json_has_value(o, "none"));

    // The limit lies at a cent: 0.01 passes and 0.009 does not. A boolean true is refused as well,
    // although the double reader turns it into 1.0.
    QVERIFY(tvc_json_is_positive_amount(o, "cent"));
    QVERIFY(tvc_json_is_positive_amount(o, "text"));
    for (const char *key : {"z", "less", "bad", "flag", "neg", "null", "none"})
        QVERIFY2(!tvc_json_is_positive_amount(o, key), key);
}

TVC_TEST_GUILESS_MAIN(TestJsonReaders)
#include "tst_json_readers.moc"
