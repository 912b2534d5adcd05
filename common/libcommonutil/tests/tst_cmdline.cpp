/*
 * Checks how an option's text is found in a command line by its prefix and how that text becomes a
 * number. Qt Test runs the slot with _data added to the name first, and the test slot then runs
 * once per row, reading the columns by name with QFETCH. One pair of slots covers the overload
 * taking a C argument vector, one the overload taking a QStringList, and one the six integer
 * readers. An absent option shows as an empty optional, so a value is compared only where the row
 * expects one.
 */
#include "TestEnvironment.h"

#include "cmdline.h"

#include <string>
#include <vector>

class TestCmdline : public QObject {
    Q_OBJECT

private slots:
    void argumentVector_data();
    void argumentVector();
    void argumentVectorPointsIntoTheArgument();
    void list_data();
    void list();
    void numeric_data();
    void numeric();
};

void TestCmdline::argumentVector_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");

    QTest::newRow("first match wins") << QStringList{"app", "--gcc=KR", "--gcc=US"} << "--gcc=" << true << "KR";
    QTest::newRow("program name only") << QStringList{"app"} << "--gcc=" << false << "";
    // The search starts at argv[1]: the program name fits the prefix here and must still not
    // count.
    QTest::newRow("program name never matched") << QStringList{"--gcc=XX", "--other"} << "--gcc=" << false << "";
    QTest::newRow("case-sensitive") << QStringList{"app", "--GCC=KR"} << "--gcc=" << false << "";
    QTest::newRow("empty prefix takes argv[1]") << QStringList{"app", "first", "second"} << "" << true << "first";
    // An option with nothing after the prefix is present with empty text, which differs from an
    // option that is absent.
    QTest::newRow("empty value") << QStringList{"app", "--gcc="} << "--gcc=" << true << "";
    QTest::newRow("no arguments at all") << QStringList{} << "--gcc=" << false << "";
}

void TestCmdline::argumentVector()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, prefix);
    QFETCH(bool, present);
    QFETCH(QString, value);

    std::vector<std::string> storage;
    for (const QString &argument : arguments) {
        storage.push_back(argument.toStdString());
    }
    // The pointers are collected in a second pass, once storage has its final size. Growing the
    // vector moves the strings, and a short string keeps its text inside the object, so pointers
    // taken during the first loop could dangle.
    std::vector<char *> argv;
    for (std::string &argument : storage) {
        argv.push_back(argument.data());
    }
    // Ends the vector with a null pointer, as main() receives it; the count passed below leaves it
    // out, so the row without arguments passes 0.
    argv.push_back(nullptr);

    const std::optional<const char *> result =
        tvc_cmdline_get_arg(int(storage.size()), argv.data(), prefix.toUtf8().constData());
    QCOMPARE(result.has_value(), present);
    if (present) {
        QCOMPARE(QString::fromUtf8(*result), value);
    }
}

void TestCmdline::argumentVectorPointsIntoTheArgument()
{
    const char *argv[] = {"app", "--from-type=launcher", nullptr};
    const std::optional<const char *> result = tvc_cmdline_get_arg(2, argv, "--from-type=");
    QVERIFY(result.has_value());
    // The prefix is 12 characters long, so the value starts at argv[1] + 12. Plain == compares the
    // addresses, where QCOMPARE on two const char pointers would compare the text.
    QVERIFY(*result == argv[1] + 12); // the same storage, not a copy
}

void TestCmdline::list_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");

    // Unlike the argument vector form, the list form has no program name to skip, so element 0 can
    // match.
    QTest::newRow("element 0 is looked at") << QStringList{"--gcc=KR", "--gcc=US"} << "--gcc=" << true << "KR";
    QTest::newRow("first match wins") << QStringList{"app", "--gcc=US", "--gcc=KR"} << "--gcc=" << true << "US";
    QTest::newRow("no match") << QStringList{"app", "--gc=KR"} << "--gcc=" << false << "";
    QTest::newRow("case-sensitive") << QStringList{"app", "--GCC=KR"} << "--gcc=" << false << "";
    QTest::newRow("non-ASCII value") << QStringList{"app", "--name=한국"} << "--name=" << true << "한국";
}

void TestCmdline::list()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, prefix);
    QFETCH(bool, present);
    QFETCH(QString, value);

    const std::optional<QString> result = tvc_cmdline_get_arg(arguments, prefix);
    QCOMPARE(result.has_value(), present);
    if (present) {
        QCOMPARE(*result, value);
    }
}

void TestCmdline::numeric_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");

    // A prefix that is found gives a present result even when its text is no valid number: the
    // value is then 0. Int16 ends at 32767, so 40000 gives 0 and is neither clamped nor wrapped.
    // Only a missing prefix gives an empty optional.
    QTest::newRow("int16") << "int16" << "--n=-123" << true << "-123";
    QTest::newRow("int16 letters") << "int16" << "--n=abc" << true << "0";
    QTest::newRow("int16 out of range") << "int16" << "--n=40000" << true << "0";
    QTest::newRow("int16 empty text") << "int16" << "--n=" << true << "0";
    QTest::newRow("int32 max") << "int32" << "--n=2147483647" << true << "2147483647";
    QTest::newRow("int32 out of range") << "int32" << "--n=2147483648" << true << "0";
    QTest::newRow("int32 trailing letters") << "int32" << "--n=12ab" << true << "0";
    QTest::newRow("int64 min") << "int64" << "--n=-9223372036854775808" << true << "-9223372036854775808";
    QTest::newRow("uint16 max") << "uint16" << "--n=65535" << true << "65535";
    QTest::newRow("uint16 70000") << "uint16" << "--n=70000" << true << "0";
    QTest::newRow("uint32 negative") << "uint32" << "--n=-1" << true << "0";
    QTest::newRow("uint64 max") << "uint64" << "--n=18446744073709551615" << true << "18446744073709551615";
    QTest::newRow("uint64 hexadecimal is not base 10") << "uint64" << "--n=0x10" << true << "0";
    QTest::newRow("missing") << "int32" << "--m=5" << false << "";
}

void TestCmdline::numeric()
{
    QFETCH(QString, width);
    QFETCH(QString, argument);
    QFETCH(bool, present);
    QFETCH(QString, value);

    const QStringList arguments{"app", argument};
    const QString prefix = "--n=";
    // Turns each integer width into text, so that one column can hold both the int64 minimum and
    // the uint64 maximum, which no single built-in integer type of 64 bits can.
    auto text = [](const auto &result) {
        return result ? std::optional<QString>(QString::fromStdString(std::to_string(*result))) : std::nullopt;
    };
    // Stays empty if the row's width matches no branch, so a mistyped width fails the presence
    // check in a row that expects a value.
    std::optional<QString> result;
    if (width == "int16") {
        result = text(tvc_cmdline_get_int16_arg(arguments, prefix));
    } else if (width == "int32") {
        result = text(tvc_cmdline_get_int32_arg(arguments, prefix));
    } else if (width == "int64") {
        result = text(tvc_cmdline_get_int64_arg(arguments, prefix));
    } else if (width == "uint16") {
        result = text(tvc_cmdline_get_uint16_arg(arguments, prefix));
    } else if (width == "uint32") {
        result = text(tvc_cmdline_get_uint32_arg(arguments, prefix));
    } else if (width == "uint64") {
        result = text(tvc_cmdline_get_uint64_arg(arguments, prefix));
    }
    QCOMPARE(result.has_value(), present);
    if (present) {
        QCOMPARE(*result, value);
    }
}

TVC_TEST_GUILESS_MAIN(TestCmdline)
#include "tst_cmdline.moc"
