/*
 * Checks the text helpers: JSON to and from strings, container conversions, splitting of
 * name=value text, identifiers, UTF-8 and UTF-16, and raw printing. Conversions are compared with
 * literal results or sent there and back, and the encoding tests spell out the expected bytes.
 * Printing has no return value to compare, so captureOutput swaps the process's output descriptor
 * for a pipe while the call runs and returns the bytes that arrived. Bad input is part of the
 * contract throughout: it yields an empty result or a replacement character.
 */
#include "TestEnvironment.h"

#include "text-helpers.h"

#include "DebugOutput.h"

#include <unistd.h>

#include <cstdio>
#include <functional>

// Lets a std::u16string travel through the QVariant-based test tables; it must stand before the
// first addColumn or QFETCH with that type.
Q_DECLARE_METATYPE(std::u16string)

namespace {

// Runs the call with the output descriptor tvc_printf writes to redirected into a pipe.
QByteArray captureOutput(const std::function<void()> &call)
{
    // tvc_printf picks its stream by the same question, so the answer here decides which
    // descriptor has to be redirected.
    const bool toStderr = tvc::platform::debuggerAttached();
    FILE *stream = toStderr ? stderr : stdout;
    const int fd = fileno(stream);
    // Sends out text that is already buffered, which would otherwise end up in the pipe and in the
    // captured result.
    std::fflush(stream);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return "<no pipe>";
    }
    const int saved = ::dup(fd);
    ::dup2(pipeFds[1], fd);
    ::close(pipeFds[1]);
    // Nothing reads the pipe until the call is over, so its output must fit into the pipe's buffer
    // or the write would block.
    call();
    // Has to happen before the descriptor is restored, or buffered text would go to the real
    // output. Restoring it then closes the last write end of the pipe.
    std::fflush(stream);
    ::dup2(saved, fd);
    ::close(saved);
    QByteArray out;
    char buffer[512];
    ssize_t got;
    // Ends when read reports the end of the data, which it can do only because no write end is
    // open any more; otherwise it would wait forever.
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, int(got));
    }
    ::close(pipeFds[0]);
    return out;
}

} // namespace

class TestTextHelpers : public QObject {
    Q_OBJECT

private slots:
    void jsonConversions();
    void containers();
    void parse_data();
    void parse();
    void uuid();
    void unicodeToUtf8_data();
    void unicodeToUtf8();
    void utf8ToUnicode_data();
    void utf8ToUnicode();
    void printfIsVerbatim();
};

void TestTextHelpers::jsonConversions()
{
    const QJsonObject object{{"k", "v"}, {"n", 1}};
    QCOMPARE(tvc_to_json_object(tvc_to_string(object)), object);
    QCOMPARE(tvc_to_string(object), QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
    // Valid JSON of the wrong kind is treated like broken JSON: both give an empty object, and the
    // array version below does the same with "{}".
    QCOMPARE(tvc_to_json_object("[1]"), QJsonObject());
    QCOMPARE(tvc_to_json_object("{broken"), QJsonObject());
    QCOMPARE(tvc_to_json_object(QStringLiteral("{\"이름\": \"값\"}")).value(QStringLiteral("이름")).toString(),
             QStringLiteral("값"));

    const QJsonArray array{1, "two"};
    QCOMPARE(tvc_to_json_array(tvc_to_string(array)), array);
    QCOMPARE(tvc_to_json_array(QStringLiteral("{}")), QJsonArray());
    QCOMPARE(tvc_to_json_array(QStringList{"a", "b"}), QJsonArray({"a", "b"}));
    // An element that is not a string becomes an empty string and keeps its place, so the
    // positions still match the array.
    QCOMPARE(tvc_to_string_list(QJsonArray{"a", 2, "c"}), QStringList({"a", "", "c"}));
}

void TestTextHelpers::containers()
{
    const QMap<QString, QString> map{{"a", "1"}, {"b", "x"}};
    const QHash<QString, QVariant> hash = tvc_map_to_hash(map);
    QCOMPARE(hash.value("a"), QVariant(QString("1")));
    QCOMPARE(tvc_hash_to_map(hash), map);
    // Values that are not strings are turned into their text form, so the number 5 becomes "5".
    QCOMPARE(tvc_hash_to_map({{"n", 5}, {"t", true}}), (QMap<QString, QString>{{"n", "5"}, {"t", "true"}}));
}

void TestTextHelpers::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QVariantMap>("expected");

    QTest::newRow("blanks kept beside =, parts without a name skipped")
        << "a=1;b = 2;=3;c" << ";" << QVariantMap{{"a", "1"}, {"b ", " 2"}};
    // The blanks at both ends of the whole text are dropped, the pattern takes those after each
    // semicolon, and HttpOnly is skipped because it has no equals sign.
    QTest::newRow("cookie text") << "  sid=abc; path=/; HttpOnly  " << ";\\s*"
                                 << QVariantMap{{"sid", "abc"}, {"path", "/"}};
    // Each part is cut at its first equals sign, so "k=2=3" gives k the value "2=3" and replaces
    // the earlier 1. "e=" is kept with an empty value, while the empty part between the two
    // separators is skipped.
    QTest::newRow("later key wins, value may hold =") << "k=1&k=2=3&&e=" << "&"
                                                      << QVariantMap{{"k", "2=3"}, {"e", ""}};
    QTest::newRow("empty") << "   " << ";" << QVariantMap{};
}

void TestTextHelpers::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QVariantMap, expected);

    QMap<QString, QString> wanted;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        wanted.insert(it.key(), it.value().toString());
    }
    QCOMPARE(tvc_parse(text, QRegularExpression(separator)), wanted);
}

void TestTextHelpers::uuid()
{
    const QString first = tvc_gen_uuid();
    // 12 + 1 + 3 + 1 + 15 = 32 lowercase hex digits without dashes or braces. The fixed 4 is the
    // UUID version, and the digit from 8 to b marks the variant.
    QVERIFY2(QRegularExpression("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$").match(first).hasMatch(),
             qPrintable(first));
    QVERIFY(tvc_gen_uuid() != first);
}

void TestTextHelpers::unicodeToUtf8_data()
{
    QTest::addColumn<std::u16string>("text");
    QTest::addColumn<QByteArray>("utf8");

    QTest::newRow("three letters") << std::u16string(u"abc") << QByteArray("abc");
    QTest::newRow("Hangul") << std::u16string(u"한국어") << QByteArray("\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4");
    QTest::newRow("surrogate pair") << std::u16string(u"a\U0001F600") << QByteArray("a\xF0\x9F\x98\x80");
    // Half a pair becomes U+FFFD, the bytes EF BF BD, and the letter after it must not be
    // swallowed.
    QTest::newRow("lone high surrogate") << std::u16string{u'x', char16_t(0xD83D), u'y'}
                                         << QByteArray("x\xEF\xBF\xBDy");
    QTest::newRow("lone low surrogate") << std::u16string{char16_t(0xDE00)} << QByteArray("\xEF\xBF\xBD");
    QTest::newRow("empty") << std::u16string() << QByteArray();
}

void TestTextHelpers::unicodeToUtf8()
{
    QFETCH(std::u16string, text);
    QFETCH(QByteArray, utf8);

    // Only a pointer is passed, so the text ends at its first zero unit; a null pointer counts as
    // empty text.
    const std::string result = tvc_unicode_to_utf8(text.c_str());
    QCOMPARE(QByteArray::fromStdString(result), utf8);
    QVERIFY(tvc_unicode_to_utf8(nullptr).empty());
}

void TestTextHelpers::utf8ToUnicode_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<std::u16string>("text");

    QTest::newRow("ASCII") << QByteArray("abc") << std::u16string(u"abc");
    QTest::newRow("Japanese") << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC") << std::u16string(u"日本");
    QTest::newRow("four-byte sequence") << QByteArray("\xF0\x9F\x98\x80") << std::u16string(u"\U0001F600");
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xFF escape.
    QTest::newRow("invalid byte") << QByteArray("a\xFF" "b") << std::u16string(u"a\uFFFDb");
    QTest::newRow("empty") << QByteArray() << std::u16string();
}

void TestTextHelpers::utf8ToUnicode()
{
    QFETCH(QByteArray, utf8);
    QFETCH(std::u16string, text);

    const std::u16string result = tvc_utf8_to_unicode(utf8.constData());
    QVERIFY(result == text);
    QVERIFY(tvc_utf8_to_unicode(nullptr).empty());
}

void TestTextHelpers::printfIsVerbatim()
{
    // The text must never be used as a format string: there %s, %d and %n would fetch arguments
    // that were not passed.
    QCOMPARE(captureOutput([] { tvc_printf(QStringLiteral("100% %s %d %n é")); }),
             QByteArray("100% %s %d %n \xC3\xA9"));
    // One capture for the other overloads, with a bar marking where a text ends. The null pointer
    // and the empty string add nothing, and both percent signs of the last text survive.
    QCOMPARE(captureOutput([] {
                 tvc_printf(QByteArray("b%s|"));
                 tvc_printf(std::string("s%x|"));
                 tvc_printf(std::u16string(u"u\U0001F600|"));
                 tvc_printf(u"c%%");
                 tvc_printf(static_cast<const char16_t *>(nullptr));
                 tvc_printf(QString());
             }),
             QByteArray("b%s|s%x|u\xF0\x9F\x98\x80|c%%"));
}

TVC_TEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_text_helpers.moc"
