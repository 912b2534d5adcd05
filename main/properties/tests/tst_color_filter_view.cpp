// The colour-filter strip of a real colour-lookup filter against the loopback HTTP fixture: the
// built-in looks, the catalogue's looks in index order whatever order they arrive in, a name that
// would leave the folder, a failed catalogue and its retry, the strengths kept in the filter's
// private settings, choosing a look and the reset.

#include "FiltersTestSupport.h"
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"

#include "TVCApp.h"
#include "TVCColorFilterView.h"
#include "TVCResCommonFuns.h"
#include "frontkit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::RecordedRequest;

namespace {

// Each test starts from an empty looks folder and a new clut_filter, because init wipes both the
// folder and the server's routes. A test first registers its own answer for /color.json, then
// builds a view on the filter and waits with QTRY for the looks to appear. The expected state is
// read from three sides: the images the view shows, the filter's settings and private settings,
// and the requests the server recorded. initTestCase has to come first, since it writes the
// category.json that points at this server.
QByteArray png(QColor colour, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Reads the names straight from libobs, not through the view, so it proves what was saved. Before
// anything is saved the array is missing, its count is 0 and the list is empty, which is why
// callers poll it.
QStringList storedNames(obs_source_t *filter)
{
    QStringList names;
    OBSDataAutoRelease privateSettings = obs_source_get_private_settings(filter);
    OBSDataArrayAutoRelease array = obs_data_get_array(privateSettings, "color_filter");
    for (size_t i = 0; i < obs_data_array_count(array); ++i) {
        OBSDataAutoRelease entry = obs_data_array_item(array, i);
        names << QString::fromUtf8(obs_data_get_string(entry, "name"));
    }
    return names;
}

// The order is that of ShownImages, so a look inserted in the wrong place shows up as a wrong
// sequence. An image without the property would read as 0.
QList<int> shownIndices(const TVCColorFilterView &view)
{
    QList<int> indices;
    for (TVCColorFilterImage *image : view.ShownImages()) {
        indices << image->property("color_filter_index").toInt();
    }
    return indices;
}

} // namespace

class ColorFilterViewTest : public QObject {
    Q_OBJECT

    HttpTestServer server;
    QTemporaryDir work;
    OBSSourceAutoRelease filter;
    QString folder;

    // The title is the id in capitals. Both file names go into the URLs as given, so they must
    // match the /lut/ and /thumb/ routes set in init.
    QJsonObject item(const QString &id, const QString &lut, const QString &thumbnail)
    {
        return QJsonObject{{"itemId", id},
                           {"shortTitle", id.toUpper()},
                           {"resourceUrl", server.urlString("/lut/" + lut)},
                           {"thumbnailUrl", server.urlString("/thumb/" + thumbnail)}};
    }

    // Has to be called before a view is built, because init clears the routes and the view asks
    // for the catalogue by itself.
    void serveCatalogue(const QJsonArray &items)
    {
        server.route("GET", "/color.json", HttpTestResponse::json(QJsonDocument(QJsonObject{{"items", items}}).toJson()));
    }

    // Without the folder the next view cannot reuse an earlier test's downloads and has to fetch
    // again.
    void removeCatalogue()
    {
        QDir(folder).removeRecursively();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(filters_test::startObs());
        // The server must be running before category.json is written below, as the file holds a
        // URL of this server.
        QVERIFY(server.start() != 0);
        // The built-in looks come from the program's data folder.
        QVERIFY(filters_test::useProgramData(work.path()));
        const QString categories = TVCResCommonFuns::getAppLocationPath() + "/resources/category.json";
        QVERIFY(QDir().mkpath(QFileInfo(categories).path()));
        QFile file(categories);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonArray{QJsonObject{{"categoryId", "color"},
                                                        {"resourceUrl", server.urlString("/color.json")},
                                                        {"version", 1}}})
                       .toJson());
        folder = tvc_get_color_filter_dir_path();
        // An empty path means the current directory to QDir, so going on with one would let
        // removeCatalogue delete that directory. A failure here keeps the tests and init from
        // running.
        QVERIFY(!folder.isEmpty());
    }

    void cleanupTestCase()
    {
        // The reference has to go while libobs is still up; the member's own destructor would run
        // only after the shutdown.
        filter = nullptr;
        tvc::test::shutdownObs();
    }

    void init()
    {
        server.clear();
        server.clearRoutes();
        removeCatalogue();
        // A new filter for each test starts with empty private settings, so no strengths carry
        // over.
        filter = obs_source_create("clut_filter", "Look", nullptr, nullptr);
        QVERIFY(filter);
        for (const char *name : {"a", "b", "c"}) {
            server.route("GET", QByteArray("/lut/") + name + ".png", HttpTestResponse::ok(png(Qt::gray, 64)));
        }
        // The first thumbnail answers last.
        server.route("GET", "/thumb/a.png", HttpTestResponse::ok(png(Qt::red, 60)).delayed(400));
        server.route("GET", "/thumb/b.png", HttpTestResponse::ok(png(Qt::green, 60)));
        server.route("GET", "/thumb/c.png", HttpTestResponse::ok(png(Qt::blue, 60)));
    }

    void cleanup()
    {
        filter = nullptr;
    }

    // The built-in looks at once, the catalogue's in index order as their thumbnails arrive; the
    // item whose URL names ".." is skipped; every look gets a stored strength, also those that
    // arrive after the strengths were first saved; the catalogue is not fetched again.
    void catalogueLooks()
    {
        serveCatalogue(QJsonArray{item("a", "a.png", "a.png"),
                                  QJsonObject{{"itemId", "bad"},
                                              {"shortTitle", "BAD"},
                                              {"resourceUrl", server.urlString("/lut/%2E%2E")},
                                              {"thumbnailUrl", server.urlString("/thumb/bad.png")}},
                                  item("b", "b.png", "b.png"), item("c", "c.png", "c.png")});
        tvc::test::LogCapture log;
        auto view = std::make_unique<TVCColorFilterView>(OBSSource(filter.Get()));
        view->show();
        // This state lasts only until the first catalogue look arrives, so it is checked before
        // the full list.
        QTRY_COMPARE(shownIndices(*view), (QList<int>{0, 1}));
        // A catalogue item's index is its position plus 3: a is 3, the skipped item still uses up
        // 4, and b and c get 5 and 6. As a's thumbnail comes last, it must be inserted before the
        // other two.
        QTRY_COMPARE_WITH_TIMEOUT(shownIndices(*view), (QList<int>{0, 1, 3, 5, 6}), 15000);
        QVERIFY(log.contains("names no usable file"));
        // Neither URL of the skipped item may be asked for: "bad" matches its thumbnail and "%2E"
        // its image.
        for (const RecordedRequest &request : server.requests()) {
            QVERIFY2(!request.path.contains("bad") && !request.path.contains("%2E"), request.path.constData());
        }
        QVERIFY(!QFileInfo::exists(folder + "bad.png"));
        // Two built-in looks and three from the catalogue; the skipped item gets no entry.
        QTRY_COMPARE(storedNames(filter).size(), 5);
        QVERIFY(storedNames(filter).contains("a.png"));
        QVERIFY(storedNames(filter).contains("c.png"));

        // Counts every request so far, images and thumbnails too, so the comparison below rules
        // out any new download.
        const int catalogueRequests = server.requests().size();
        auto again = std::make_unique<TVCColorFilterView>(OBSSource(filter.Get()));
        QTRY_COMPARE(shownIndices(*again), (QList<int>{0, 1, 3, 5, 6}));
        QCOMPARE(server.requests().size(), catalogueRequests);
    }

    // A catalogue that fails offers a retry; OK asks again and the looks follow.
    void failedCatalogueRetries()
    {
        std::atomic<int> asked{0};
        const QByteArray catalogue =
            QJsonDocument(QJsonObject{{"items", QJsonArray{item("b", "b.png", "b.png")}}}).toJson();
        server.route("GET", "/color.json", [&asked, catalogue](const RecordedRequest &) {
            // The first request makes the counter 1 and gets the 500; the second makes it 2 and
            // gets the catalogue.
            return ++asked == 1 ? HttpTestResponse::json("{}", 500) : HttpTestResponse::json(catalogue);
        });
        // The script must be in place before the view is built, since the failed download raises
        // the alert it answers.
        filters_test::ModalScript script;
        script.alertButton = QDialogButtonBox::Ok;
        auto view = std::make_unique<TVCColorFilterView>(OBSSource(filter.Get()));
        QTRY_COMPARE_WITH_TIMEOUT(shownIndices(*view), (QList<int>{0, 1, 3}), 15000);
        // One failure, one alert and one retry: a second automatic attempt would make this 3.
        QCOMPARE(asked.load(), 2);
        QCOMPARE(script.alerts.size(), 1);
    }

    // Choosing a look writes its image into the filter and reports whether it is the original;
    // strengths are kept per look in the private settings; the reset puts 100 everywhere and the
    // original look back.
    void lookStrengthAndReset()
    {
        // With no catalogue items the list stays at two, so positions 0 and 1 below are the
        // original and N1 throughout.
        serveCatalogue(QJsonArray{});
        auto view = std::make_unique<TVCColorFilterView>(OBSSource(filter.Get()));
        // Both spies are connected before show(), which itself emits OriginalPressed.
        QSignalSpy original(view.get(), &TVCColorFilterView::OriginalPressed);
        QSignalSpy strength(view.get(), &TVCColorFilterView::ColorFilterValueChanged);
        QTRY_COMPARE(shownIndices(*view), (QList<int>{0, 1}));
        QTRY_COMPARE(storedNames(filter), (QStringList{"original.png", "01_N1.png"}));

        // Shown without a chosen look: the original, and nothing written.
        view->show();
        QCOMPARE(original.count(), 1);
        QCOMPARE(original.takeFirst().at(0).toBool(), true);
        OBSDataAutoRelease untouched = obs_source_get_settings(filter);
        // libobs returns an empty string for a key without a value, so this shows that show()
        // wrote no image_path.
        QCOMPARE(QString::fromUtf8(obs_data_get_string(untouched, "image_path")), QString());

        TVCColorFilterImage *n1 = view->ShownImages()[1];
        QTest::mouseClick(n1, Qt::LeftButton);
        QVERIFY(n1->IsClicked());
        QVERIFY(!view->ShownImages()[0]->IsClicked());
        // takeLast reads the latest signal only, so the test does not fix how many a click emits.
        QCOMPARE(original.takeLast().at(0).toBool(), false);
        QCOMPARE(strength.takeLast().at(0).toInt(), 100);
        OBSDataAutoRelease chosen = obs_source_get_settings(filter);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(chosen, "image_path")), view->Folder() + "01_N1.png");

        // The value goes to the clicked look alone: N1 becomes 40 and the original keeps 100. The
        // -1 fallback makes a missing entry fail.
        view->SetCurrentValue(40);
        QCOMPARE(view->LookupValue("01_N1.png").value_or(-1), 40);
        QCOMPARE(view->LookupValue("original.png").value_or(-1), 100);
        // Leaving N1 and coming back shows that 40 is remembered for that look.
        QTest::mouseClick(view->ShownImages()[0], Qt::LeftButton);
        QTest::mouseClick(n1, Qt::LeftButton);
        QCOMPARE(strength.takeLast().at(0).toInt(), 40);

        view->ResetColorFilter();
        QCOMPARE(view->LookupValue("01_N1.png").value_or(-1), 100);
        QVERIFY(view->ShownImages()[0]->IsClicked());
        OBSDataAutoRelease reset = obs_source_get_settings(filter);
        // Unlike the first show(), the reset does write the original's path.
        QCOMPARE(QString::fromUtf8(obs_data_get_string(reset, "image_path")), view->Folder() + "original.png");
        QCOMPARE(original.takeLast().at(0).toBool(), true);
    }

    // The last part of the URL is percent-decoded before it is judged, so %2E%2E is refused as
    // "..". An empty result means there is no usable name.
    void localNamesAndScrollStep()
    {
        QCOMPARE(TVCColorFilterView::LocalFileName("http://h/res/look%20one.png"), QStringLiteral("look one.png"));
        QCOMPARE(TVCColorFilterView::LocalFileName("http://h/res/%2E%2E"), QString());
        QCOMPARE(TVCColorFilterView::LocalFileName("http://h/res/."), QString());
        QCOMPARE(TVCColorFilterView::LocalFileName("http://h/res/"), QString());
        QCOMPARE(TVCColorFilterView::ScrollStep(400, 1.0), 300);
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after it.
TVC_TEST_MAIN_STUDIO(ColorFilterViewTest)
#include "tst_color_filter_view.moc"
