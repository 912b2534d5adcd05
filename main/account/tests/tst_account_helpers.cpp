#include "TestEnvironment.h"

#include "account-helpers.h"

#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class TestAccountHelpers : public QObject {
    Q_OBJECT

private slots:
    void fileHelpers()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a/b/file.json"));
        QByteArray data("kept");
        QVERIFY(!tvc_read_file_data(data, path));
        QCOMPARE(data, QByteArray("kept"));

        QVERIFY(tvc_write_file_data("first content", path));
        QVERIFY(tvc_write_file_data("second", path));
        QVERIFY(tvc_read_file_data(data, path));
        QCOMPARE(data, QByteArray("second"));

        // A folder in the way of the file.
        QVERIFY(!tvc_write_file_data("x", dir.filePath(QStringLiteral("a"))));

        QJsonObject object = json(R"({"kept":1})");
        QVERIFY(tvc_write_file_data("[]", path));
        QVERIFY(tvc_read_json_object_file(object, path));
        QVERIFY(object.isEmpty());
        QVERIFY(tvc_write_file_data("", path));
        QVERIFY(tvc_read_file_data(data, path));
        QVERIFY(data.isEmpty());
        QVERIFY(!tvc_read_json_object_file(object, path));
    }

    void valueSearch_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("nested object first") << QByteArray(R"({"a":{"k":1},"k":2})") << true << QVariant(1.0);
        QTest::newRow("object under key is searched only") << QByteArray(R"({"k":{"x":1}})") << false << QVariant();
        QTest::newRow("array under key is a hit")
            << QByteArray(R"({"k":[1,"a"]})") << true << QVariant(QVariantList{1.0, QStringLiteral("a")});
        QTest::newRow("arrays are not entered") << QByteArray(R"({"a":[{"k":1}]})") << false << QVariant();
        QTest::newRow("broken text") << QByteArray(R"({"k":1)") << false << QVariant();
        QTest::newRow("empty text") << QByteArray() << false << QVariant();
    }

    void valueSearch()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, found);
        QFETCH(QVariant, value);
        QVariant out(QStringLiteral("untouched"));
        QCOMPARE(tvc_json_bytes_find_value(document, QStringLiteral("k"), out), found);
        QCOMPARE(out, found ? value : QVariant(QStringLiteral("untouched")));
    }

    void listSearch_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QVariantList>("list");
        const QVariantList untouched{QStringLiteral("untouched")};
        // A hit inside an array counts as a hit; later hits in the walk replace the list.
        QTest::newRow("hits inside an array")
            << QByteArray(R"({"list":[{"k":[1]},{"k":[2]}]})") << true << QVariantList{2.0};
        QTest::newRow("nested array element")
            << QByteArray(R"({"list":[[{"k":[3]}]]})") << true << QVariantList{3.0};
        QTest::newRow("array under key") << QByteArray(R"({"k":[1,2]})") << true << QVariantList{1.0, 2.0};
        QTest::newRow("object first") << QByteArray(R"({"a":{"k":[5]},"k":[6]})") << true << QVariantList{5.0};
        QTest::newRow("text under key is ignored") << QByteArray(R"({"k":"x"})") << false << untouched;
        QTest::newRow("top-level array") << QByteArray(R"([{"k":[1]}])") << false << untouched;
    }

    void listSearch()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, found);
        QFETCH(QVariantList, list);
        QVariantList out{QStringLiteral("untouched")};
        QCOMPARE(tvc_json_bytes_find_list(document, QStringLiteral("k"), out), found);
        QCOMPARE(out, list);
    }

    void mapAndObjectSearch()
    {
        QVariantMap map{{QStringLiteral("untouched"), 1}};
        QVERIFY(!tvc_json_find_map(json(R"({"a":[{"k":{"x":1}}]})"), QStringLiteral("k"), map));
        QCOMPARE(map.firstKey(), QStringLiteral("untouched"));
        QVERIFY(tvc_json_find_map(json(R"({"a":{"b":{"k":{"x":1}}},"k":{"y":2}})"), QStringLiteral("k"), map));
        QCOMPARE(map, (QVariantMap{{QStringLiteral("x"), 1.0}}));
        QVERIFY(!tvc_json_find_map(json(R"({"k":1})"), QStringLiteral("k"), map));

        QJsonObject found;
        QVERIFY(!tvc_json_find_object(json(R"({"a":{"k":{}}})"), QStringLiteral("k"), found));
        QVERIFY(tvc_json_bytes_find_object(R"({"k":{"z":true}})", QStringLiteral("k"), found));
        QCOMPARE(found, json(R"({"z":true})"));
        QVERIFY(!tvc_json_bytes_find_map("", QStringLiteral("k"), map));
    }

    void bytesToList()
    {
        QVariantList list{1};
        QVERIFY(tvc_json_bytes_to_list("{}", list));
        QVERIFY(list.isEmpty());
        QVERIFY(tvc_json_bytes_to_list(R"([1,"a"])", list));
        QCOMPARE(list, (QVariantList{1.0, QStringLiteral("a")}));
        QVERIFY(!tvc_json_bytes_to_list("[1,", list));
        QCOMPARE(list.size(), 2);

        QCOMPARE(QJsonDocument::fromJson(tvc_variant_map_to_json({{QStringLiteral("n"), 3}}).toUtf8()).object(),
                 json(R"({"n":3})"));
        QVERIFY(!tvc_is_valid_json(""));
        QVERIFY(tvc_is_valid_json("[]"));
    }

    void textRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("pw letters digit mark") << "password" << "abcdef1!" << true;
        QTest::newRow("pw no digit") << "password" << "abcdefg!" << false;
        QTest::newRow("pw no special") << "password" << "abcdefg1" << false;
        QTest::newRow("pw no letter") << "password" << "1234567!" << false;
        QTest::newRow("pw comma is no letter") << "password" << ",,,,,,1!" << false;
        QTest::newRow("pw comma is special") << "password" << "abcdef1," << true;
        QTest::newRow("pw backslash") << "password" << "abcdef1\\" << true;
        QTest::newRow("pw 7") << "password" << "abcde1!" << false;
        QTest::newRow("pw 20") << "password" << "abcdefghijklmnopq1!x" << true;
        QTest::newRow("pw 21") << "password" << "abcdefghijklmnopqr1!x" << false;
        QTest::newRow("mail 1 letter tld") << "email" << "user@example.c" << false;
        QTest::newRow("mail 2 letters") << "email" << "user@example.co" << true;
        QTest::newRow("mail dotted local") << "email" << "first.last@mail.example.museum" << true;
        QTest::newRow("mail 6 letter tld") << "email" << "a+b@x-y.travel" << true;
        QTest::newRow("mail 7 letters") << "email" << "user@example.abcdefg" << false;
        QTest::newRow("mail local ends with stop") << "email" << "user.@example.com" << false;
        QTest::newRow("mail underscore label") << "email" << "user@ex_ample.com" << false;
        QTest::newRow("mail unicode local") << "email" << QString::fromUtf8("jos\xc3\xa9@example.com") << true;
        QTest::newRow("mail no at") << "email" << "example.com" << false;
        QTest::newRow("name 3") << "name" << "abc" << true;
        QTest::newRow("name stop") << "name" << "a.b" << false;
        QTest::newRow("name empty") << "name" << "" << false;
        QTest::newRow("name 20") << "name" << QString(20, QLatin1Char('n')) << true;
        QTest::newRow("name 21") << "name" << QString(21, QLatin1Char('n')) << false;
    }

    void textRules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const bool result = rule == QLatin1String("password") ? tvc_is_valid_password(text)
                            : rule == QLatin1String("email")  ? tvc_is_valid_email(text)
                                                              : tvc_is_valid_name(text);
        QCOMPARE(result, valid);
    }

    void widgetHelpers()
    {
        QDialog dialog;
        auto *stack = new QStackedWidget(&dialog);
        auto *first = new QLabel(stack);
        auto *second = new QWidget(stack);
        second->setObjectName(QStringLiteral("second"));
        auto *inner = new QLabel(second);
        inner->setObjectName(QStringLiteral("inner"));
        stack->addWidget(first);
        stack->addWidget(second);

        QCOMPARE(tvc_find_child_widget(&dialog, QStringLiteral("inner")), inner);
        QCOMPARE(tvc_find_child_widget(nullptr, QStringLiteral("inner")), nullptr);
        tvc_show_page_by_name(stack, QStringLiteral("missing"));
        QCOMPARE(stack->currentWidget(), first);
        tvc_show_page_by_name(stack, QStringLiteral("second"));
        QCOMPARE(stack->currentWidget(), second);

        // A style rule on a dynamic property takes effect after the refresh.
        inner->setStyleSheet(QStringLiteral("QLabel[status=\"on\"] { color: rgb(255, 0, 0); }"));
        inner->ensurePolished();
        inner->setProperty("status", "on");
        tvc_refresh_style(inner);
        QCOMPARE(inner->palette().color(QPalette::WindowText), QColor(255, 0, 0));

        dialog.open();
        tvc_close_parent_dialog(inner, false);
        QVERIFY(dialog.isVisible());
        tvc_close_parent_dialog(inner, true);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

TVC_TEST_MAIN(TestAccountHelpers)
#include "tst_account_helpers.moc"
