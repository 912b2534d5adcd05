// The AfreecaTV settings-page scraper, the settings form, the category script and path, the
// profile image address and the failure kinds, over page fixtures.
#include "TestEnvironment.h"

#include "TVCAPIAfreecaTV.h"
#include "TVCPlatformAfreecaTV.h"

#include <QtTest>

namespace {

using Form = QList<QPair<QString, QString>>;

// The page as the scraper expects it. Three options are on or off by the class of their label,
// while frmAccess goes by "checked". The hidden option's label has two spaces before "for" and
// must still be found, so the spacing is part of the test. The tags stand in a script variable,
// not in a form field.
const char *kPage = R"(<form name="frmBroad">
<input type="hidden" name="work" value="modify">
<input type="hidden" name="frmCategory" value="00130001">
<input type="hidden" name="is_wait" value="N">
<input type="hidden" name="frmWait" value="Y">
<input type="text" name="frmTitle" id="title" value="Night &amp; day">
<select name="frmWaitTime"><option value="5">5</option><option value="10" selected>10</option></select>
<input type="hidden" name="frmViewer" value="50">
<input type="hidden" name="frmWaterMark" value="N">
<textarea name="frmByeBye" id="bye">See you</textarea>
<input type="text" name="frmStreamKey" value="key&amp;1">
<p class="server" id="ServerUrl">rtmp://ingest.example/app</p>
<input type="checkbox" name="frmTuneOut" id="tuneOpt" value="T"><label for="tuneOpt" class="off">x</label>
<input type="checkbox" name="frmAdult" id="adultOpt" value="A"><label for="adultOpt" class="on">x</label>
<input type="checkbox" name="frmHidden" id="hiddenOpt" value="H"><label  for="hiddenOpt" class="on">x</label>
<input type="checkbox" name="frmAccess" value="P" checked>
<input type="password" name="frmAccessCode" value="a&lt;b">
</form><script>var szTags = 'one,two';</script>)";

// Replaces every occurrence of the text. When the text is not found, the page comes back unchanged
// without a warning, so a row's "from" must match kPage to the letter.
QString page(const QString &from, const QString &to)
{
    return QString::fromUtf8(kPage).replace(from, to);
}

// Fills only the fields that the path lookup needs: the name, the number and the children.
AfreecaTVCategory node(const QString &name, const QString &number, const QList<AfreecaTVCategory> &children = {})
{
    AfreecaTVCategory category;
    category.cateName = name;
    category.cateNo = number;
    category.children = children;
    return category;
}

} // namespace

class tst_afreecatv_scraper : public QObject {
    Q_OBJECT

private slots:
    // Every field of a full page, entities decoded where the page encodes them.
    void fullPage()
    {
        const AfreecaTVSettingsData data = AfreecaTVSettingsData::parse(QString::fromUtf8(kPage));
        QCOMPARE(data.work, QStringLiteral("modify"));
        QCOMPARE(data.category, QStringLiteral("00130001"));
        QCOMPARE(data.isWait, QStringLiteral("N"));
        QVERIFY(data.waitEnabled);
        QCOMPARE(data.title, QStringLiteral("Night & day"));
        // The selected option counts, not the first one, which is 5.
        QCOMPARE(data.waitTime, QStringLiteral("10"));
        QCOMPARE(data.viewer, QStringLiteral("50"));
        QCOMPARE(data.waterMark, QStringLiteral("N"));
        QCOMPARE(data.hashTags, QStringLiteral("one,two"));
        QCOMPARE(data.byeBye, QStringLiteral("See you"));
        // The page has no such field, so this is the value parse() gives by itself.
        QCOMPARE(data.encodeType, QStringLiteral("normal"));
        QCOMPARE(data.streamKey, QStringLiteral("key&1"));
        QCOMPARE(data.serverUrl, QStringLiteral("rtmp://ingest.example/app"));
        // An option that is off still keeps its value: the flag is false while "T" is stored.
        // Whether it is sent is decided later, in updateForm().
        QVERIFY(!data.tuneOutOn);
        QCOMPARE(data.tuneOut, QStringLiteral("T"));
        QVERIFY(data.adultOn);
        QVERIFY(data.hiddenOn);
        QVERIFY(data.accessOn);
        QCOMPARE(data.access, QStringLiteral("P"));
        QCOMPARE(data.accessCode, QStringLiteral("a<b"));
    }

    // Variants of the page: the field that changes and what it then holds.
    void pageVariants_data()
    {
        // "field" is a key of the map in pageVariants(), which picks the value that is compared.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // The scraper looks for the value after the name. With the two swapped it finds none and
        // the title is empty.
        QTest::newRow("value before name") << page(R"(name="frmTitle" id="title" value="Night &amp; day")",
                                                   R"(value="Night" name="frmTitle" id="title")")
                                           << "title" << "";
        // Both 5 and 10 are selected here, and the later one gives the wait time.
        QTest::newRow("two selected options, the later") << page(R"(<option value="5">)", R"(<option value="5" selected>)")
                                                         << "waitTime" << "10";
        QTest::newRow("no selected option") << page(R"(<option value="10" selected>)", R"(<option value="10">)")
                                            << "waitTime" << "";
        // parse() returns a record even for a page without a form; the empty title is what sets
        // such a page apart.
        QTest::newRow("no title: maintenance page") << QStringLiteral("<html><p>Under maintenance</p></html>") << "title" << "";
        // The code is still in the page's password field, but it is dropped because the option it
        // belongs to is off.
        QTest::newRow("access not ticked: no code") << page(R"(value="P" checked)", R"(value="P")") << "accessCode" << "";
        QTest::newRow("wait off") << page(R"(name="frmWait" value="Y")", R"(name="frmWait" value="N")") << "waitEnabled"
                                  << "false";
        QTest::newRow("label without on") << page(R"(for="adultOpt" class="on")", R"(for="adultOpt" class="off")")
                                          << "adultOn" << "false";
    }
    void pageVariants()
    {
        QFETCH(QString, page);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const AfreecaTVSettingsData data = AfreecaTVSettingsData::parse(page);
        // Flags are turned into text so that one column can hold every expectation. A field name
        // missing here yields an empty string, which would satisfy a row that expects "", so a new
        // field must be added to this map as well.
        const QMap<QString, QString> fields{{"title", data.title},
                                            {"waitTime", data.waitTime},
                                            {"accessCode", data.accessCode},
                                            {"waitEnabled", data.waitEnabled ? "true" : "false"},
                                            {"adultOn", data.adultOn ? "true" : "false"}};
        QCOMPARE(fields.value(field), expected);
    }

    // Which fields the form holds: waiting values by the wait option and the Living status,
    // options only when on; the title is the caller's.
    void updateForm_data()
    {
        QTest::addColumn<bool>("wait");
        QTest::addColumn<bool>("living");
        QTest::addColumn<bool>("optionsOn");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // These ten names are in every form. The rows add to them: waiting_time makes 11, the two
        // further wait fields make 13, and the five options without waiting make 15.
        const QStringList always{"work", "frmCategory", "is_wait", "frmTitle", "frmViewer", "frmWaterMark",
                                 "frmHashTags", "frmByeBye", "encode_type", "frmStreamKey"};
        const QStringList options{"frmAdult", "frmHidden", "frmTuneOut", "frmAccess", "frmAccessCode"};
        // Living alone adds nothing: without the wait option all three waiting fields stay out.
        QTest::newRow("no wait") << false << true << false << always
                                 << (QStringList{"waiting_time", "frmWait", "frmWaitTime"} + options);
        // The wait option alone adds only waiting_time; frmWait and frmWaitTime also need the
        // Living status.
        QTest::newRow("wait, not living") << true << false << false << (always + QStringList{"waiting_time"})
                                          << QStringList{"frmWait", "frmWaitTime"};
        QTest::newRow("wait, living") << true << true << false
                                      << (always + QStringList{"waiting_time", "frmWait", "frmWaitTime"}) << options;
        QTest::newRow("options on") << false << false << true << (always + options) << QStringList{"waiting_time"};
    }
    void updateForm()
    {
        QFETCH(bool, wait);
        QFETCH(bool, living);
        QFETCH(bool, optionsOn);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        AfreecaTVSettingsData data = AfreecaTVSettingsData::parse(QString::fromUtf8(kPage));
        // Overrides what the page said, so each row controls the flags itself. The values behind
        // them, such as the access code, stay filled, which shows that the flags alone decide what
        // is sent.
        data.waitEnabled = wait;
        data.adultOn = data.hiddenOn = data.tuneOutOn = data.accessOn = optionsOn;
        const Form form = TVCAPIAfreecaTV::updateForm(data, QStringLiteral("New & next"), living);
        QStringList names;
        for (const auto &field : form)
            names << field.first;
        // Each name must occur exactly once; a field sent twice would fail here.
        for (const QString &name : present)
            QVERIFY2(names.count(name) == 1, qPrintable(name));
        for (const QString &name : absent)
            QVERIFY2(!names.contains(name), qPrintable(name));
        // Catches a field that is in neither list, such as frmWait in the last row.
        QCOMPARE(names.size(), present.size());
        QVERIFY(form.contains({QStringLiteral("frmTitle"), QStringLiteral("New & next")}));
        // The new title goes into the form only. The record passed in keeps its own, so a failed
        // save has nothing to undo.
        QCOMPARE(data.title, QStringLiteral("Night & day"));
    }

    // The script's tree in order with grandchildren; a number deep down gives the names from
    // the root; a missing one none.
    void categories()
    {
        // The script is an assignment, not bare JSON: the reader has to strip the variable in
        // front and the two semicolons and the line break behind. "Game" has no "child" key at
        // all, while "Baking" has an empty list; both must read as a node without children.
        const QString script = QStringLiteral(
            "var szBroadCategory = {\"CHANNEL\":{\"BROAD_CATEGORY\":[{\"cate_name\":\"Talk\",\"cate_no\":\"1\","
            "\"ucc_cate\":\"u1\",\"display\":\"1\",\"child\":[{\"cate_name\":\"Cooking\",\"cate_no\":\"11\",\"child\":["
            "{\"cate_name\":\"Baking\",\"cate_no\":\"111\",\"child\":[]}]}]},{\"cate_name\":\"Game\",\"cate_no\":\"2\"}]}};;\n");
        const QList<AfreecaTVCategory> tree = tvc_afreecatv_read_categories(script);
        QCOMPARE(tree.size(), 2);
        QCOMPARE(tree.first().uccCate, QStringLiteral("u1"));
        QCOMPARE(tvc_afreecatv_category_path(tree, QStringLiteral("111")), QStringLiteral("Talk > Cooking > Baking"));
        QCOMPARE(tvc_afreecatv_category_path(tree, QStringLiteral("2")), QStringLiteral("Game"));
        QCOMPARE(tvc_afreecatv_category_path(tree, QStringLiteral("3")), QString());
        // Text that is not JSON gives an empty list, not an error.
        QVERIFY(tvc_afreecatv_read_categories(QStringLiteral("var szBroadCategory = not json;")).isEmpty());
        // The number 1 occurs twice, below A and at the root. The search goes down into A before
        // it looks at C, so the result is "A > B".
        const QList<AfreecaTVCategory> sibling{node("A", "9", {node("B", "1")}), node("C", "1")};
        QCOMPARE(tvc_afreecatv_category_path(sibling, QStringLiteral("1")), QStringLiteral("A > B"));
    }

    // "//" takes the scheme of the reply that carried it, a scheme stays, "?dummy" goes.
    void profileImage_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("expected");
        QTest::newRow("// over https") << "//img.example/a.jpg?dummy=3" << "https" << "https://img.example/a.jpg";
        QTest::newRow("// over http") << "//img.example/a.jpg" << "http" << "http://img.example/a.jpg";
        // The address has its own scheme, so the reply's http does not replace it; only the
        // "?dummy" part is cut.
        QTest::newRow("https kept") << "https://img.example/a.jpg?dummy" << "http" << "https://img.example/a.jpg";
        // Only a query that begins with "dummy" is removed; any other one belongs to the address
        // and stays.
        QTest::newRow("http kept") << "http://img.example/a.jpg?x=1" << "https" << "http://img.example/a.jpg?x=1";
        // An empty address stays empty and does not turn into "https:".
        QTest::newRow("empty") << "" << "https" << "";
    }
    void profileImage()
    {
        QFETCH(QString, image);
        QFETCH(QString, scheme);
        QFETCH(QString, expected);
        QCOMPARE(TVCPlatformAfreecaTV::normalizedImageUrl(image, scheme), expected);
    }

    void failureKinds_data()
    {
        // The kinds are 0 for no failure, 1 for no answer from the network, 3 for an expired login
        // and 2 for any other HTTP error.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("kind");
        QTest::newRow("no error") << 200 << int(QNetworkReply::NoError) << 0;
        QTest::newRow("refused") << 0 << int(QNetworkReply::ConnectionRefusedError) << 1;
        // Qt reports an aborted request with this error, and there is no HTTP status, so a
        // time-out counts as a network failure.
        QTest::newRow("time-out") << 0 << int(QNetworkReply::OperationCanceledError) << 1;
        QTest::newRow("401") << 401 << int(QNetworkReply::AuthenticationRequiredError) << 3;
        // Qt has no error of its own for 515 and reports the general server error, so the kind
        // must be taken from the status.
        QTest::newRow("515") << 515 << int(QNetworkReply::UnknownServerError) << 3;
        QTest::newRow("403") << 403 << int(QNetworkReply::ContentAccessDenied) << 2;
        QTest::newRow("500") << 500 << int(QNetworkReply::InternalServerError) << 2;
    }
    void failureKinds()
    {
        QFETCH(int, status);
        QFETCH(int, error);
        QFETCH(int, kind);
        // The table holds plain integers, so the error is cast back to its enum here.
        QCOMPARE(TVCPlatformAfreecaTV::getApiResult(status, QNetworkReply::NetworkError(error)), kind);
    }
};

TVC_TEST_MAIN(tst_afreecatv_scraper)

#include "tst_afreecatv_scraper.moc"
