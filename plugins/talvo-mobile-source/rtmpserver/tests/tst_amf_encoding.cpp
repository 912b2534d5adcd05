// The AMF0 codec: round trips, the property-list rules and the bounds on what a peer can send.
#include "TestEnvironment.h"
#include "AmfEncoding.h"

#include <QtTest>

// Lets QTest carry CAmfValue in a data column and fetch it again.
Q_DECLARE_METATYPE(CAmfValue)

static std::string bytes(std::initializer_list<int> list)
{
    // Filled byte by byte, so zero bytes stay in the text.
    std::string s;
    for (int b : list)
        s.push_back(char(b));
    return s;
}

// A property name as it stands inside an object: a big-endian 16-bit length and the characters,
// without a type marker. "a" becomes 0, 1, 'a'.
static std::string key(const std::string &k)
{
    std::string s;
    s.push_back(char(k.size() >> 8));
    s.push_back(char(k.size() & 0xFF));
    return s + k;
}

// A complete number value, marker included, so it can follow a key directly.
static std::string number(double v)
{
    std::string s;
    CAmfValue::WriteNumber(s, v);
    return s;
}

class TestAmfEncoding : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<CAmfValue>("value");
        QTest::newRow("number") << CAmfValue(-1234.5);
        QTest::newRow("true") << CAmfValue(true);
        QTest::newRow("false") << CAmfValue(false);
        QTest::newRow("string") << CAmfValue("FMS/3,5,7,7009");
        QTest::newRow("empty string") << CAmfValue("");
        QTest::newRow("null") << CAmfValue();
        QTest::newRow("nested object")
            << CAmfValue(AmfObject {{"a", 1.0}, {"b", AmfObject {{"c", "d"}, {"e", CAmfValue()}}}, {"f", true}});
    }
    void roundTrip()
    {
        QFETCH(CAmfValue, value);
        std::string buffer;
        value.Write(buffer);
        size_t pos = 0;
        const auto back = CAmfValue::ReadValue(buffer, pos);
        QVERIFY(back.has_value());
        QVERIFY(*back == value);
        // The reader must stop exactly where the writer ended, or the next value in a message
        // would be read from the wrong place.
        QCOMPARE(pos, buffer.size());
        // Copies are deep.
        CAmfValue copy = value;
        QVERIFY(copy == value);
    }

    void mixedArrayReadsAsObject()
    {
        const AmfObject metadata {{"width", 1280.0}, {"height", 720.0}, {"encoder", "x"}};
        std::string buffer;
        CAmfValue::WriteMixedArray(buffer, metadata);
        // The array has its own marker on the wire, but it reads back as a plain object, so the
        // difference is lost after a round trip.
        QCOMPARE(int(buffer[0]), 0x08);
        size_t pos = 0;
        const auto back = CAmfValue::ReadValue(buffer, pos);
        QVERIFY(back && back->type() == AmfType::OBJECT);
        QVERIFY(back->object() == metadata);
        QCOMPARE(CAmfValue::FindNumber(back->object(), "height").value_or(0), 720.0);
        // A property that exists but is not a number gives no value, just like a missing one.
        QVERIFY(!CAmfValue::FindNumber(back->object(), "encoder"));
    }

    void writesKeysSorted()
    {
        std::string buffer;
        CAmfValue::WriteObject(buffer, AmfObject {{"mode", 1.0}, {"capabilities", 255.0}, {"fmsVer", "f"}});
        const auto c = buffer.find("capabilities"), f = buffer.find("fmsVer"), m = buffer.find("mode");
        // npos is the largest value, so if the three positions rise and the last is not npos, all
        // three keys were found.
        QVERIFY(c < f && f < m && m != std::string::npos);
        // An object closes with an empty name, two zero length bytes, followed by the end marker
        // 9.
        QCOMPARE(buffer.substr(buffer.size() - 3), bytes({0, 0, 9}));
    }

    // Byte forms a peer may send and what they read as.
    void objects_data()
    {
        // The columns are the bytes, whether the reader returns an object, its keys in iteration
        // order, and the number under "a", which is compared only if that key exists.
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<double>("a");
        auto qb = [](const std::string &s) { return QByteArray(s.data(), int(s.size())); };
        const std::string end = bytes({0, 0, 9});
        // The second value is still read past, so the end marker after it is found.
        QTest::newRow("duplicate key: first wins")
            << qb(bytes({3}) + key("a") + number(1) + key("a") + number(2) + end) << true << QStringList {"a"} << 1.0;
        QTest::newRow("no end marker") << qb(bytes({3}) + key("a") + number(1)) << false << QStringList() << 0.0;
        // Undefined is no error inside an object: only its key is left out, and the properties
        // after it are kept.
        QTest::newRow("undefined value drops its key")
            << qb(bytes({3}) + key("u") + bytes({6}) + key("a") + number(3) + end) << true << QStringList {"a"} << 3.0;
        QTest::newRow("undefined value at the end")
            << qb(bytes({3}) + key("u") + bytes({6})) << false << QStringList() << 0.0;
        // The declared count does not limit the reading; the end marker does.
        QTest::newRow("mixed array count 0 holds three")
            << qb(bytes({8, 0, 0, 0, 0}) + key("a") + number(5) + key("b") + number(6) + key("c") + number(7) + end)
            << true << QStringList {"a", "b", "c"} << 5.0;
        // A strict array has no names and no end marker. Its count says how many values follow,
        // and their indexes become the keys "0" and "1".
        QTest::newRow("strict array") << qb(bytes({0x0A, 0, 0, 0, 2}) + number(4) + bytes({5})) << true
                                      << QStringList {"0", "1"} << 0.0;
        QTest::newRow("strict array short") << qb(bytes({0x0A, 0, 0, 0, 3}) + number(4)) << false << QStringList()
                                            << 0.0;
        // The string claims 50 bytes and only one follows.
        QTest::newRow("string past the payload") << qb(bytes({3}) + key("a") + bytes({2, 0, 50, 'x'})) << false
                                                 << QStringList() << 0.0;
        QTest::newRow("number cut short") << qb(bytes({3}) + key("a") + bytes({0, 1, 2})) << false << QStringList()
                                          << 0.0;
    }
    void objects()
    {
        QFETCH(QByteArray, wire);
        QFETCH(bool, ok);
        QFETCH(QStringList, keys);
        QFETCH(double, a);
        const std::string buffer(wire.constData(), size_t(wire.size()));
        size_t pos = 0;
        // Each of the three readers starts on the marker itself, so pos stays 0 and the first byte
        // only selects the reader.
        const int8_t marker = int8_t(buffer[0]);
        std::optional<AmfObject> object;
        if (marker == 3)
            object = CAmfValue::ReadObject(buffer, pos);
        else if (marker == 8)
            object = CAmfValue::ReadMixedArray(buffer, pos);
        else
            object = CAmfValue::ReadStrictArray(buffer, pos);
        QCOMPARE(object.has_value(), ok);
        // A failed read must not leave the position past the end either, since a caller may go on
        // from it.
        QVERIFY(pos <= buffer.size());
        if (!ok)
            return;
        QStringList got;
        for (const auto &[k, v] : *object)
            got << QString::fromStdString(k);
        QCOMPARE(got, keys);
        if (object->count("a"))
            QCOMPARE(object->at("a").number(), a);
        // ReadValue turns a failed object into an empty one but still succeeds.
        pos = 0;
        QVERIFY(CAmfValue::ReadValue(buffer, pos).has_value());
    }

    // Inputs for which ReadValue has no value to give: an empty buffer, undefined on its own, and
    // the marker 0x0C. The last two checks show what a wrong or cut-short type does instead.
    void valueFailures()
    {
        size_t pos = 0;
        QVERIFY(!CAmfValue::ReadValue(std::string(), pos));
        pos = 0;
        QVERIFY(!CAmfValue::ReadValue(bytes({6}), pos));
        pos = 0;
        QVERIFY(!CAmfValue::ReadValue(bytes({0x0C, 0, 0, 0, 1, 'x'}), pos));
        // A mismatched typed read still yields the type's zero value through ReadValue.
        pos = 0;
        const auto zero = CAmfValue::ReadValue(bytes({0, 1, 2}), pos);
        QVERIFY(zero && zero->type() == AmfType::NUMBER && zero->number() == 0);
        pos = 0;
        QVERIFY(!CAmfValue::ReadString(number(1), pos));
        // The mismatch is found from the marker, which has been consumed by then; the number's
        // eight bytes are untouched.
        QCOMPARE(pos, size_t(1));
    }

    void depthBound_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("ok");
        // Exactly 32 levels are accepted and one more is refused. The row with 100000 shows that
        // reading stops at the bound instead of recursing until the stack is used up.
        QTest::newRow("32 objects") << 32 << true;
        QTest::newRow("33 objects") << 33 << false;
        QTest::newRow("100000 objects") << 100000 << false;
    }
    void depthBound()
    {
        QFETCH(int, depth);
        QFETCH(bool, ok);
        std::string buffer;
        // Every level is an object whose only key "o" holds the next level. The innermost value is
        // null, and then one end marker closes each object.
        for (int i = 0; i < depth; ++i)
            buffer += bytes({3}) + key("o");
        buffer += bytes({5});
        for (int i = 0; i < depth; ++i)
            buffer += bytes({0, 0, 9});
        size_t pos = 0;
        // Unlike a malformed object, which ReadValue turns into an empty one, nesting that is too
        // deep makes the whole read fail.
        QCOMPARE(CAmfValue::ReadValue(buffer, pos).has_value(), ok);
        // Strict arrays nest the same way.
        std::string arrays;
        // Each array declares one element, the next array. As arrays have no end marker, nothing
        // follows the null.
        for (int i = 0; i < depth; ++i)
            arrays += bytes({0x0A, 0, 0, 0, 1});
        arrays += bytes({5});
        pos = 0;
        QCOMPARE(CAmfValue::ReadValue(arrays, pos).has_value(), ok);
    }
};

TVC_TEST_GUILESS_MAIN(TestAmfEncoding)
#include "tst_amf_encoding.moc"
