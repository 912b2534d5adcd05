// CJsonEx in both builds: moves and reads over parsed documents, the build members with the
// encoded text read back by nlohmann-json, the mode rules, deletions and shared copies.

#include "CJsonEx.h"

#include "TestEnvironment.h"

#include <QtTest>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace {

// Runs a space-separated list of moves: root, parent, sub, next, prev, name:<key>, pos:<n>.
void Move(CJsonEx &json, const QString &moves)
{
    // Empty parts are skipped, so an empty list leaves the cursor where it is.
    for (const QString &move : moves.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (move == QLatin1String("root"))
            json.get_root();
        else if (move == QLatin1String("parent"))
            json.get_parent();
        else if (move == QLatin1String("sub"))
            json.get_sub_item();
        else if (move == QLatin1String("next"))
            json.get_next_item();
        else if (move == QLatin1String("prev"))
            json.get_prev_item();
        else if (move.startsWith(QLatin1String("name:")))
            json.get_item_from_name(move.mid(5).toUtf8().constData());
        else if (move.startsWith(QLatin1String("pos:")))
            json.get_array_item_from_pos(move.mid(4).toInt());
        else
            QFAIL(qPrintable(QStringLiteral("unknown move ") + move));
    }
}

// The text read of either build: the item's text, or "<default>" when there is none.
QString Text(CJsonEx &json)
{
#ifdef JSONBRIDGE_LEGACY
    // The copy stays null when the item holds no text. It can be released without a check because
    // json_mem_free accepts null.
    char *copy = nullptr;
    json.get_item_value(copy);
    const QString text = copy ? QString::fromUtf8(copy) : QStringLiteral("<default>");
    json.json_mem_free(copy);
    return text;
#else
    std::string text;
    json.get_item_value(text, "<default>");
    return QString::fromStdString(text);
#endif
}

// Gives a null JSON value when the document has no root. Reading the text back lets the tests
// compare content without depending on spacing or member order.
nlohmann::json Encoded(CJsonEx &json)
{
    // json_mem_free is a member but uses nothing of its object, so a temporary CJsonEx can free
    // the text. The deleter also runs if the parser throws.
    std::unique_ptr<char, void (*)(char *)> text(json.encode(), [](char *p) { CJsonEx().json_mem_free(p); });
    if (!text)
        return nlohmann::json();
    return nlohmann::json::parse(text.get());
}

} // namespace

class tst_jsonbridge : public QObject {
    Q_OBJECT

private slots:
    void movesAndReads_data();
    void movesAndReads();
    void buildAndEncode();
    void modeRules();
    void deletions();
    void copiesShareOneDocument();
};

void tst_jsonbridge::movesAndReads_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("moves");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name"); // "<null>" for none
    QTest::addColumn<int>("size");
    // The defaults 7 and -1.5 are not among the document's numbers, so a read that fell back to
    // its default can be told from a real one.
    QTest::addColumn<int>("intValue");       // default 7
    QTest::addColumn<double>("doubleValue"); // default -1.5
    QTest::addColumn<QString>("text");

    // Seven members, which is the size expected wherever a row ends on the root. Together they
    // cover each value type except a nested object.
    const QString object = QStringLiteral(R"({"Alpha":1,"s":"x","list":[1,2,3],"t":true,"f":false,"n":null,"x":2.75})");
    QTest::newRow("key found ignoring case") << object << "name:alpha" << 3 << "Alpha" << 0 << 1 << 1.0 << "<default>";
    QTest::newRow("parent after a name") << object << "name:alpha parent" << 6 << "<null>" << 7 << 7 << -1.5
                                         << "<default>";
    QTest::newRow("missing key") << object << "name:nope" << -1 << "<null>" << 0 << 7 << -1.5 << "<default>";
    // A string gives the integer default 7 but 0.0 as a double: the two reads treat text
    // differently.
    QTest::newRow("string") << object << "name:S" << 4 << "s" << 0 << 7 << 0.0 << "x";
    QTest::newRow("array item") << object << "name:list" << 5 << "list" << 3 << 7 << -1.5 << "<default>";
    QTest::newRow("position past the end") << object << "name:list pos:5" << -1 << "<null>" << 0 << 7 << -1.5
                                           << "<default>";
    // A failed lookup still saves the position it left, so one parent move leads from nothing back
    // to the list.
    QTest::newRow("parent after a failed position") << object << "name:list pos:5 parent" << 5 << "list" << 3 << 7
                                                    << -1.5 << "<default>";
    QTest::newRow("negative position") << object << "name:list pos:-1" << -1 << "<null>" << 0 << 7 << -1.5
                                       << "<default>";
    // Positions start at 0, so pos:2 is the third element, 3.
    QTest::newRow("parsed element has no name") << object << "name:list pos:2" << 3 << "<null>" << 0 << 3 << 3.0
                                                << "<default>";
    // A boolean reads as an integer but as 0.0 through the double read, where the default is not
    // used either.
    QTest::newRow("parsed true") << object << "name:t" << 1 << "t" << 0 << 1 << 0.0 << "<default>";
    QTest::newRow("parsed false") << object << "name:f" << 0 << "f" << 0 << 0 << 0.0 << "<default>";
    QTest::newRow("null") << object << "name:n" << 2 << "n" << 0 << 7 << -1.5 << "<default>";
    QTest::newRow("fraction truncated") << object << "name:x" << 3 << "x" << 0 << 2 << 2.75 << "<default>";
    QTest::newRow("first child") << object << "sub" << 3 << "Alpha" << 0 << 1 << 1.0 << "<default>";
    QTest::newRow("next sibling") << object << "sub next" << 4 << "s" << 0 << 7 << 0.0 << "x";
    // cJSON links the first child back to the last one, here "x"; the row makes sure that this
    // link is not followed.
    QTest::newRow("first child has no previous") << object << "sub prev" << -1 << "<null>" << 0 << 7 << -1.5
                                                 << "<default>";
    // The cursor goes Alpha, s, list and back to s.
    QTest::newRow("previous sibling") << object << "sub next next prev" << 4 << "s" << 0 << 7 << 0.0 << "x";
    QTest::newRow("last child has no next") << object << "name:x next" << -1 << "<null>" << 0 << 7 << -1.5
                                            << "<default>";
    // Once the cursor is null, each further move down or sideways has to leave it null.
    QTest::newRow("no move from nothing") << object << "name:nope sub next name:x" << -1 << "<null>" << 0 << 7
                                          << -1.5 << "<default>";
    QTest::newRow("root after deep moves") << object << "name:list pos:1 root" << 6 << "<null>" << 7 << 7 << -1.5
                                           << "<default>";
    QTest::newRow("parent of the root stays") << object << "parent parent" << 6 << "<null>" << 7 << 7 << -1.5
                                              << "<default>";
    QTest::newRow("empty object has no child") << "{}" << "sub" << -1 << "<null>" << 0 << 7 << -1.5 << "<default>";
    QTest::newRow("top-level array") << "[10,20]" << "pos:1" << 3 << "<null>" << 0 << 20 << 20.0 << "<default>";
}

void tst_jsonbridge::movesAndReads()
{
    QFETCH(QString, document);
    QFETCH(QString, moves);
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(int, intValue);
    QFETCH(double, doubleValue);
    QFETCH(QString, text);

    CJsonEx json;
    QVERIFY(json.parse_stream(document.toUtf8().constData()));
    Move(json, moves);
    QCOMPARE(int(json.get_item_type()), type);
    // Called without an argument, is_valid accepts any type, so it fails only where the row
    // expects nothing under the cursor.
    QCOMPARE(json.is_valid(), type != -1);
    QCOMPARE(json.is_valid(JSON_ITEM_TYPE(type)), type != -1);
    // The remainder gives a type from 0 to 6 that differs from the row's own: a number (3) is
    // asked for as a string (4), an object (6) as false (0), and nothing (-1) as false too.
    QVERIFY(!json.is_valid(JSON_ITEM_TYPE((type + 1) % 7)));
    const char *itemName = json.get_item_name();
    QCOMPARE(itemName ? QString::fromUtf8(itemName) : QStringLiteral("<null>"), name);
    QCOMPARE(json.get_array_size(), size);
    // No row expects -100, so a read that leaves its output untouched is noticed.
    int i = -100;
    json.get_item_value(i, 7);
    QCOMPARE(i, intValue);
    double d = -100;
    json.get_item_value(d, -1.5);
    QCOMPARE(d, doubleValue);
    QCOMPARE(Text(json), text);

    // Starts as a type that get_item_value does not report, so the comparison fails if the output
    // is never written.
    JSON_ITEM_TYPE valueType = JSON_ITEM_OBJECT;
    const uVALUE value = json.get_item_value(&valueType);
    // Null (2), arrays (5) and objects (6) carry no value of their own and are reported as -1; the
    // other types are reported as they are.
    QCOMPARE(int(valueType), type == 2 || type == 5 || type == 6 ? -1 : type);
    if (type == JSON_ITEM_STRING)
        QCOMPARE(QString::fromUtf8(value.string_value), text);
}

void tst_jsonbridge::buildAndEncode()
{
    CJsonEx json;
    // A fresh document has no root, so there is nothing to encode.
    QVERIFY(!json.encode());
    json.new_root().set_int32("a", 1).set_string("b", "x");
    std::unique_ptr<char, void (*)(char *)> text(json.encode(), [](char *p) { CJsonEx().json_mem_free(p); });
    QVERIFY(text);
    QVERIFY(std::string(text.get()).find('\n') != std::string::npos); // formatted
    QCOMPARE(nlohmann::json::parse(text.get()), nlohmann::json::parse(R"({"a":1,"b":"x"})"));

    const int ints[] = {1, 2, 3};
    const double doubles[] = {0.5, -2.25};
    const char *const texts[] = {"p", "q"};
    // All of these go to the root, because the set calls do not move the cursor. The null text
    // adds no member, the count of 0 gives an empty array, and 2^40 = 1099511627776 survives its
    // storage as a double.
    json.set_bool("yes", true)
        .set_double("half", 0.5)
        .set_int64("big", int64_t(1) << 40)
        .set_string("skipped", nullptr)
        .set_int_group("ints", ints, 3)
        .set_double_group("doubles", doubles, 2)
        .set_string_group("texts", texts, 2)
        .set_int_group("none", ints, 0);
    // new_object moves into the child and saves the root, so get_parent is needed before the next
    // member can go beside it.
    json.new_object("child").set_int32("inner", 5).get_parent();
    // The first attach_object moves into its row. get_parent returns to the array, without which
    // the second attach_object would stand on an object and do nothing.
    json.new_array("rows").attach_object().set_string("id", "r1").get_parent().attach_object().set_int32("n", 2);
    json.get_root();
    // A second member of one name is added beside the first; a null name or a cursor that cannot
    // hold members adds nothing.
    json.set_int32("a", 9).set_int32(nullptr, 4).get_item_from_name("b").set_int32("lost", 1).get_root();

    const nlohmann::json expected = nlohmann::json::parse(R"({"a":9,"b":"x","yes":true,"half":0.5,
        "big":1099511627776,"ints":[1,2,3],"doubles":[0.5,-2.25],"texts":["p","q"],"none":[],
        "child":{"inner":5},"rows":[{"id":"r1"},{"n":2}]})");
    QCOMPARE(Encoded(json), expected); // nlohmann keeps the last of two equal keys
    // Eleven different names and the second "a" make 12.
    QCOMPARE(json.get_array_size(), 12);
    json.get_item_from_name("a");
    int first = 0;
    json.get_item_value(first, 0);
    // The lookup finds the first "a" with 1, while the comparison above saw the 9 of the second.
    QCOMPARE(first, 1);
    json.get_parent().get_item_from_name("yes");
    QCOMPARE(int(json.get_item_type()), int(JSON_ITEM_TRUE));
}

void tst_jsonbridge::modeRules()
{
    {
        CJsonEx json;
        QVERIFY(json.parse_stream(R"({"k":1})"));
        QVERIFY(!json.parse_stream(R"({"other":2})"));
        // The three calls are ignored in a parsed document and leave the cursor on the root, so
        // the member added next lands there.
        json.new_root().new_array("arr").new_object("o");
        QCOMPARE(Encoded(json), nlohmann::json::parse(R"({"k":1})"));
        json.set_int32("added", 2); // adding works in a parsed document
        QCOMPARE(Encoded(json), nlohmann::json::parse(R"({"k":1,"added":2})"));
    }
    {
        CJsonEx json;
        QVERIFY(!json.parse_stream(nullptr));
        // The failed parse has used the document up, so new_root creates nothing and encode still
        // has no root.
        json.new_root();
        QVERIFY(!json.encode());
        CJsonEx broken;
        QVERIFY(!broken.parse_stream("{\"a\":"));
        broken.new_array("x");
        QVERIFY(!broken.encode());
    }
    {
        CJsonEx json;
        json.new_root();
        // Building has begun, so even a valid text is refused, and the tree under construction is
        // kept.
        QVERIFY(!json.parse_stream("{}"));
        json.new_object("child").get_root();
        QCOMPARE(json.get_array_size(), 1);
    }
    {
        // An array made without a cursor item becomes the root; the object root before it is
        // freed with the document.
        CJsonEx json;
        // The first array has no parent to be named in, so "ignored" is dropped. The number's name
        // is not printed either, as it is an element of an array: the result is [1].
        json.new_array("ignored").set_int32("n", 1);
        QCOMPARE(Encoded(json), nlohmann::json::parse("[1]"));
        // new_root does nothing here, since building has begun. The failed lookup then clears the
        // cursor, which makes "again" a new, empty root.
        json.new_root().get_item_from_name("missing").new_array("again");
        QCOMPARE(Encoded(json), nlohmann::json::array());
    }
}

void tst_jsonbridge::deletions()
{
    CJsonEx json;
    QVERIFY(json.parse_stream(R"({"list":[1,2,3],"Key":1,"other":2})"));
    json.get_item_from_name("list");
    // The valid positions are 0 to 2, so 3 removes nothing.
    json.delete_item_from_array(3);
    QCOMPARE(json.get_array_size(), 3);
    json.delete_item_from_array(-4); // below 0: the first
    // The call before it turned [1,2,3] into [2,3]; position 1 is now the 3, and [2] remains.
    json.delete_item_from_array(1);
    json.get_root();
    QCOMPARE(Encoded(json), nlohmann::json::parse(R"({"list":[2],"Key":1,"other":2})"));
    json.delete_item_from_array(0); // the root is no array
    json.delete_item_from_object(nullptr);
    // Deleting ignores case like the lookup, so "KEY" removes "Key". The null and absent names
    // around it change nothing.
    json.delete_item_from_object("KEY");
    json.delete_item_from_object("absent");
    QCOMPARE(Encoded(json), nlohmann::json::parse(R"({"list":[2],"other":2})"));
    // Deleting by name does nothing on an array. The first -1 then removes the 2, and the second
    // meets an empty array and has no effect.
    json.get_item_from_name("list").delete_item_from_object("0").delete_item_from_array(-1).delete_item_from_array(-1);
    QCOMPARE(json.get_array_size(), 0);
}

void tst_jsonbridge::copiesShareOneDocument()
{
    auto original = std::make_unique<CJsonEx>();
    QVERIFY(original->parse_stream(R"({"a":{"b":"deep"}})"));
    {
        CJsonEx copy(*original);
        copy.get_item_from_name("a").get_item_from_name("b");
    }
    // The copy moved the one cursor and is gone; the document lives on.
    QCOMPARE(Text(*original), QStringLiteral("deep"));

    CJsonEx assigned;
    // Gives the object a document of its own, which the assignment below has to release.
    assigned.new_root().set_int32("own", 1);
    assigned = *original;
    assigned = assigned;
    // From here on assigned is the only owner left, and the document must still be readable.
    original.reset();
    // The stack is shared too: it was filled by the copy destroyed above, and its last entry is
    // "a".
    assigned.get_parent();
    QCOMPARE(QString::fromUtf8(assigned.get_item_name()), QStringLiteral("a"));
    QCOMPARE(Encoded(assigned), nlohmann::json::parse(R"({"a":{"b":"deep"}})"));
}

TVC_TEST_GUILESS_MAIN(tst_jsonbridge)
#include "tst_jsonbridge.moc"
