// Signing through the public interface: HMAC-SHA1 vectors, Qt cross-checks, the 255-byte cut,
// the query separator, the "md" encoding, the clock msgpad and the two-call copy protocol.

#include "TestEnvironment.h"

#include <IMACManager.h>

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <memory>

namespace {

// Returns the signer through its own release() instead of delete, so a test that leaves early
// through a failed check still gives the object back.
struct SignerRelease {
    void operator()(IMACManager *signer) const { signer->release(); }
};
using Signer = std::unique_ptr<IMACManager, SignerRelease>;

// The key crosses as a zero-terminated string, so a key with a zero byte inside would be cut
// there. An empty QByteArray still yields a valid pointer to a lone zero, which is how the "empty
// key" row gets through.
Signer makeSigner(const QByteArray &key)
{
    return Signer(getMacManager(key.constData()));
}

// Query, then copy into a buffer of exactly the queried size.
QByteArray sign(IMACManager *signer, const QByteArray &url, const QByteArray *msgpad)
{
    std::uint64_t size = 0;
    // A null buffer makes the call a query: it builds the signed text and reports in size the
    // bytes needed, terminating zero included. A null msgpad selects signUrl, which takes the
    // clock instead.
    const std::int32_t queried = msgpad
        ? signer->signUrlWithMsgpad(url.constData(), nullptr, &size, msgpad->constData())
        : signer->signUrl(url.constData(), nullptr, &size);
    // Failures come back as marker texts because QVERIFY returns without a value and so cannot be
    // used in a function with a result. No expected text equals a marker, so the caller's
    // comparison fails and shows which call went wrong.
    if (queried != 0 || size == 0)
        return QByteArray("<query failed>");
    // The filler is deliberately not zero: in a zeroed buffer the terminator check below would
    // pass even if the copy had written nothing.
    QByteArray buffer(int(size), '\x7f');
    const std::int32_t copied = msgpad
        ? signer->signUrlWithMsgpad(url.constData(), buffer.data(), &size, msgpad->constData())
        : signer->signUrl(url.constData(), buffer.data(), &size);
    if (copied != 0 || buffer.at(buffer.size() - 1) != '\0')
        return QByteArray("<copy failed>");
    // The queried size counts the terminating zero. Dropping it lets callers compare the result
    // with plain texts.
    buffer.chop(1);
    return buffer;
}

// Each call uses a fresh signer, so no text stored by an earlier call can leak into the result.
// The temporary lives until the full expression ends, after sign() has made its own copy.
QByteArray signWithMsgpad(const QByteArray &key, const QByteArray &url, const QByteArray &msgpad)
{
    return sign(makeSigner(key).get(), url, &msgpad);
}

// Searches from the end, because the url part may itself contain "&md=". The offset 4 skips that
// marker, and a text without it gives an empty result.
QByteArray mdOf(const QByteArray &signedUrl)
{
    const int at = signedUrl.lastIndexOf("&md=");
    return at < 0 ? QByteArray() : signedUrl.mid(at + 4);
}

// Takes what lies between the last "msgpad=" (7 bytes) and the last "&md=". For "u?msgpad=12&md=X"
// the positions are 2 and 11, so 11 - 2 - 7 = 2 bytes are read from offset 9, giving "12". A
// missing "&md=" gives -1, which is below the start and yields an empty result.
QByteArray msgpadOf(const QByteArray &signedUrl)
{
    const int at = signedUrl.lastIndexOf("msgpad=");
    const int end = signedUrl.lastIndexOf("&md=");
    return at < 0 || end < at ? QByteArray() : signedUrl.mid(at + 7, end - at - 7);
}

// Base64 has just these three symbols outside letters and digits. The order of the replacements
// does not matter, since no replacement text contains a symbol replaced later.
QByteArray percentEncoded(const QByteArray &base64)
{
    QByteArray text = base64;
    return text.replace("+", "%2B").replace("/", "%2F").replace("=", "%3D");
}

// Computes the reference value with Qt alone. The message is the first 255 bytes of the url
// followed directly by the msgpad value, without the separator or the parameter name; the url's
// cut does not shorten the msgpad.
QByteArray expectedMd(const QByteArray &key, const QByteArray &url, const QByteArray &msgpad)
{
    const QByteArray digest = QMessageAuthenticationCode::hash(url.left(255) + msgpad, key,
                                                               QCryptographicHash::Sha1);
    return percentEncoded(digest.toBase64());
}

// Bytes 1..255 only: the texts cross as zero-terminated strings.
QByteArray randomBytes(QRandomGenerator &random, int length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    // The upper bound of bounded() is exclusive, so 256 gives values up to 255. The loop fills
    // each byte, which is why the array may start uninitialized.
    for (int i = 0; i < length; ++i)
        bytes[i] = char(random.bounded(1, 256));
    return bytes;
}

} // namespace

// Qt Test pairs each slot with the "_data" slot of the same name and runs it once per row. The
// remaining slots run once. Slots share no members, so they can be run singly or reordered.
class TestSigning : public QObject {
    Q_OBJECT

private slots:
    void rfc2202Vectors_data();
    void rfc2202Vectors();
    void matchesQtHmac_data();
    void matchesQtHmac();
    void onlyFirst255BytesAreSigned_data();
    void onlyFirst255BytesAreSigned();
    void querySeparator_data();
    void querySeparator();
    void mdIsEncodedBase64();
    void signUrlUsesCurrentMilliseconds();
    void copyHandsOverLastQuery();
    void copyNeverWritesPastGivenSize();
    void nullSizeIsRefused();
};

// The published HMAC-SHA1 vectors. Their keys and data hold no zero byte and the longest data is
// 73 bytes, so they cross the string interface whole and stay below the 255-byte cut.
void TestSigning::rfc2202Vectors_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("digest");

    QTest::newRow("1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                       << QByteArray::fromHex("b617318655057264e28bc0b6fb378c8ef146be00");
    QTest::newRow("2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                       << QByteArray::fromHex("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    QTest::newRow("3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                       << QByteArray::fromHex("125d7342b9ac11cd91a39af48aa17b4f63f175d3");
    QTest::newRow("4") << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819")
                       << QByteArray(50, '\xcd')
                       << QByteArray::fromHex("4c9007f4026250c6bc8414f9bf50c86c2d7235da");
    QTest::newRow("5") << QByteArray(20, '\x0c') << QByteArray("Test With Truncation")
                       << QByteArray::fromHex("4c1a03424b55e07fe7f27be1d58bb9324a9a5a04");
    // An 80-byte key exceeds the 64-byte block of SHA-1, so HMAC hashes it to 20 bytes before use.
    // This row and the next cover that path.
    QTest::newRow("6") << QByteArray(80, '\xaa')
                       << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
                       << QByteArray::fromHex("aa4ae5e15272d00e95705637ce8a3b55ed402112");
    QTest::newRow("7")
        << QByteArray(80, '\xaa')
        << QByteArray("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data")
        << QByteArray::fromHex("e8e99d0f45237d786d6bbaa7965c7808bbff1a91");
}

void TestSigning::rfc2202Vectors()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, digest);

    // The vector's data takes the place of the url and the msgpad is empty, so the signed message
    // is exactly the data.
    const QByteArray signedUrl = signWithMsgpad(key, data, QByteArray());
    QVERIFY(signedUrl.startsWith(data));
    QCOMPARE(msgpadOf(signedUrl), QByteArray());
    QCOMPARE(mdOf(signedUrl), percentEncoded(digest.toBase64()));
}

void TestSigning::matchesQtHmac_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("msgpad");

    // The fixed seed gives the same random bytes on each run, so a failing row can be reproduced.
    // Inserting a row that draws from the generator changes the bytes of the rows after it.
    QRandomGenerator random(2101);
    const QByteArray url("https://gw.example.com/api/v1/live?channel=7&uid=42");
    QTest::newRow("empty key") << QByteArray() << url << QByteArray("1623915303045");
    // The signed message is empty here, and the full result still has the form "?msgpad=&md=" plus
    // the code.
    QTest::newRow("empty url and msgpad") << QByteArray("k") << QByteArray() << QByteArray();
    QTest::newRow("msgpad 0") << QByteArray("key") << url << QByteArray("0");
    // HMAC pads a key of up to 64 bytes with zeros and hashes a longer one first, so 63, 64 and 65
    // straddle the switch between the two.
    for (const int keyLength : {63, 64, 65, 100, 300}) {
        QTest::addRow("key %d bytes", keyLength)
            << randomBytes(random, keyLength) << url << QByteArray("1623915303045");
    }
    // Lengths around the SHA-1 padding boundaries and far past any fixed work buffer.
    for (const int msgpadLength : {55, 56, 64, 119, 3777, 3778, 4032, 4096, 10000}) {
        QTest::addRow("msgpad %d bytes", msgpadLength)
            << QByteArray("gateway-key") << url << randomBytes(random, msgpadLength);
    }
    // Only 255 of the 5000 url bytes are signed, but all 10000 msgpad bytes are, which makes a
    // message of 10255 bytes.
    QTest::newRow("long key, long url, long msgpad")
        << randomBytes(random, 200) << randomBytes(random, 5000) << randomBytes(random, 10000);
}

void TestSigning::matchesQtHmac()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, msgpad);

    // The random url may or may not hold a "?", so the separator is worked out from the whole url
    // rather than fixed per row.
    const QByteArray separator = url.contains('?') ? "&" : "?";
    QCOMPARE(signWithMsgpad(key, url, msgpad),
             url + separator + "msgpad=" + msgpad + "&md=" + expectedMd(key, url, msgpad));
}

void TestSigning::onlyFirst255BytesAreSigned_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("sameMd");

    // The prefix is 25 bytes long, so 230 letters bring the text to exactly 255. It already
    // contains a "?", hence the "&" separator expected in the test.
    const QByteArray base = "https://gw.example.com/p?" + QByteArray(255 - 25, 'a');
    QVERIFY(base.size() == 255);
    QTest::newRow("255 vs 256 bytes") << base << base + "b" << true;
    QTest::newRow("differ after byte 255") << base + "xyz" << base + "uvw123" << true;
    QByteArray changedLast = base;
    // Index 254 is the 255th byte, the last one that is signed. Changing it must change the code,
    // which catches a cut made one byte too early.
    changedLast[254] = 'z';
    QTest::newRow("differ in byte 255") << base << changedLast << false;
    // Dropping the last signed byte shortens the message, so a signer that cut at 254 would
    // wrongly give both texts the same code.
    QTest::newRow("254 vs 255 bytes") << base.left(254) << base << false;
}

void TestSigning::onlyFirst255BytesAreSigned()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, sameMd);

    const QByteArray key("gateway-key");
    const QByteArray msgpad("1623915303045");
    const QByteArray signedFirst = signWithMsgpad(key, first, msgpad);
    const QByteArray signedSecond = signWithMsgpad(key, second, msgpad);

    // The parameters go after the full text, not after the signed part.
    QVERIFY(signedFirst.startsWith(first + "&msgpad=" + msgpad + "&md="));
    QVERIFY(signedSecond.startsWith(second + "&msgpad=" + msgpad + "&md="));
    // Comparing the equality with the flag covers both directions: rows that must agree and rows
    // that must differ.
    QCOMPARE(mdOf(signedFirst) == mdOf(signedSecond), sameMd);
}

// The rule under test is plain: a "?" anywhere in the text selects "&", otherwise "?" is used. The
// url is not parsed, so "api?" becomes "api?&msgpad=" and a "?" in a fragment counts too.
void TestSigning::querySeparator_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("separator");

    QTest::newRow("no query") << QByteArray("https://gw.example.com/api") << QByteArray("?");
    QTest::newRow("query") << QByteArray("https://gw.example.com/api?a=1") << QByteArray("&");
    QTest::newRow("empty query") << QByteArray("https://gw.example.com/api?") << QByteArray("&");
    QTest::newRow("? only in fragment") << QByteArray("https://gw.example.com/api#top?x")
                                        << QByteArray("&");
    QTest::newRow("empty url") << QByteArray() << QByteArray("?");
    // The "?" comes after 23 + 300 = 323 bytes, which shows that the separator search covers the
    // whole text and not just the signed part.
    QTest::newRow("? after byte 255")
        << QByteArray("https://gw.example.com/" + QByteArray(300, 'p') + "?a=1") << QByteArray("&");
}

void TestSigning::querySeparator()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, separator);

    const QByteArray signedUrl = signWithMsgpad("key", url, "1623915303045");
    QVERIFY2(signedUrl.startsWith(url + separator + "msgpad=1623915303045&md="), signedUrl);
}

void TestSigning::mdIsEncodedBase64()
{
    const Signer signer = makeSigner("gateway-key");
    const QRegularExpression plain("^[A-Za-z0-9]$");
    bool sawPlus = false;
    bool sawSlash = false;
    // The 300 consecutive values give digests varied enough for both "+" and "/" to turn up. The
    // inputs are fixed, so the outcome is the same on each run.
    for (int i = 0; i < 300; ++i) {
        const QByteArray msgpad = QByteArray::number(1623915303000LL + i);
        const QByteArray md = mdOf(sign(signer.get(), "https://gw.example.com/api", &msgpad));
        QVERIFY2(!md.contains('+') && !md.contains('/') && !md.contains('='), md);
        // A 20-byte digest is six groups of three bytes plus two left over, so its Base64 form has
        // 28 characters and ends in exactly one "=".
        QVERIFY2(md.endsWith("%3D"), md);
        const QByteArray decoded = QByteArray::fromPercentEncoding(md);
        QCOMPARE(decoded.size(), 28);
        QCOMPARE(QByteArray::fromBase64(decoded).size(), 20);
        // Every "%" introduces one of the three encoded Base64 symbols.
        QCOMPARE(md.count('%'), md.count("%2B") + md.count("%2F") + md.count("%3D"));
        sawPlus = sawPlus || md.contains("%2B");
        sawSlash = sawSlash || md.contains("%2F");
    }
    // Without these two checks the loop could pass without having met a symbol that needs
    // encoding.
    QVERIFY(sawPlus);
    QVERIFY(sawSlash);
}

void TestSigning::signUrlUsesCurrentMilliseconds()
{
    const QByteArray key("gateway-key");
    const QByteArray url("https://gw.example.com/api?a=1");
    // The signer reads the clock itself, so the test brackets the call between two readings. Both
    // readings must stay outside sign().
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QByteArray signedUrl = sign(makeSigner(key).get(), url, nullptr);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const QByteArray msgpad = msgpadOf(signedUrl);
    // Thirteen digits without a leading zero are milliseconds; a value in seconds would have ten.
    QVERIFY2(QRegularExpression("^[1-9][0-9]{12}$").match(QString::fromLatin1(msgpad)).hasMatch(),
             msgpad);
    QVERIFY(msgpad.toLongLong() >= before && msgpad.toLongLong() <= after);
    // The msgpad read back from the result is fed into the reference, so the code must cover the
    // very value that was sent.
    QCOMPARE(signedUrl, url + "&msgpad=" + msgpad + "&md=" + expectedMd(key, url, msgpad));
}

void TestSigning::copyHandsOverLastQuery()
{
    const Signer signer = makeSigner("gateway-key");

    // Before any query the copy hands over the empty text.
    char empty[1] = {'x'};
    // One byte is just enough for the terminating zero of the empty text.
    std::uint64_t size = 1;
    QCOMPARE(signer->signUrl("https://other/", empty, &size), 0);
    QCOMPARE(empty[0], '\0');

    std::uint64_t queried = 0;
    QCOMPARE(signer->signUrlWithMsgpad("https://gw.example.com/a", nullptr, &queried, "111"), 0);
    const QByteArray expected = "https://gw.example.com/a?msgpad=111&md="
                                + expectedMd("gateway-key", "https://gw.example.com/a", "111");
    QCOMPARE(queried, std::uint64_t(expected.size() + 1));

    QByteArray buffer(int(queried) + 64, '\x7f');
    size = std::uint64_t(buffer.size());
    // The url and msgpad given to a copy call are ignored: the text comes from the last query, so
    // "other" and "222" must not show up. A buffer larger than needed is accepted.
    QCOMPARE(signer->signUrlWithMsgpad("https://gw.example.com/other", buffer.data(), &size, "222"), 0);
    QCOMPARE(QByteArray(buffer.constData()), expected);

    // Slot 1's copy hands over the same stored text.
    buffer.fill('\x7f');
    // A copy does not use up the stored text, and both signing methods share it.
    QCOMPARE(signer->signUrl("https://gw.example.com/third", buffer.data(), &size), 0);
    QCOMPARE(QByteArray(buffer.constData()), expected);
}

void TestSigning::copyNeverWritesPastGivenSize()
{
    const Signer signer = makeSigner("gateway-key");
    std::uint64_t needed = 0;
    QCOMPARE(signer->signUrl("https://gw.example.com/api", nullptr, &needed), 0);
    // Keeps the unsigned needed - 1 below from wrapping round to a huge size.
    QVERIFY(needed > 1);

    for (const std::uint64_t given : {std::uint64_t(0), std::uint64_t(1), needed - 1}) {
        QByteArray buffer(int(needed) + 16, '\x5a');
        std::uint64_t size = given;
        QCOMPARE(signer->signUrl("https://gw.example.com/api", buffer.data(), &size), -1);
        // A refused copy reports the required size, so a caller can enlarge its buffer and try
        // again.
        QCOMPARE(size, needed);
        // Comparing the whole buffer shows that a refusal writes nothing at all, not even a
        // shortened text.
        QCOMPARE(buffer, QByteArray(int(needed) + 16, '\x5a'));
    }

    QByteArray buffer(int(needed) + 16, '\x5a');
    std::uint64_t size = needed;
    QCOMPARE(signer->signUrl("https://gw.example.com/api", buffer.data(), &size), 0);
    QCOMPARE(buffer.at(int(needed) - 1), '\0');
    // qstrlen stops at the first zero, so this length proves that the text has no earlier zero
    // inside it.
    QCOMPARE(qstrlen(buffer.constData()), uint(needed - 1));
    QCOMPARE(buffer.mid(int(needed)), QByteArray(16, '\x5a'));
}

void TestSigning::nullSizeIsRefused()
{
    const Signer signer = makeSigner("gateway-key");
    char buffer[8] = {};
    QCOMPARE(signer->signUrl("https://gw.example.com/api", nullptr, nullptr), -1);
    // The size is required even when a buffer is given, since without it the call could not know
    // how much it may write.
    QCOMPARE(signer->signUrlWithMsgpad("https://gw.example.com/api", buffer, nullptr, "1"), -1);
    QCOMPARE(signer->loadDefaultKeyFile(nullptr, nullptr), -1);
}

// The Q_OBJECT class is declared in this source file, so its moc output has to be included below
// for the slots to be found.
TVC_TEST_GUILESS_MAIN(TestSigning)
#include "tst_signing.moc"
