// The Giphy panel's data rules: the store file (recent cap and order, history, a file that does
// not parse kept aside), the request URL with its language and encoded keyword, the grid and
// page requests, and the search popup's history list.
#include "GiphyStickerStore.h"
#include "TVCGipyStickerView.h"
#include "TVCSearchPopupMenu.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {
// The title, preview URL and size follow from the id, so a stored entry can be checked by its id
// or title alone. The original's URL and size keep their defaults.
GiphyData sticker(const QString &id)
{
    GiphyData data;
    data.id = id;
    data.title = QStringLiteral("title ") + id;
    data.previewUrl = QStringLiteral("https://m/media/%1/200w_d.gif").arg(id);
    data.previewSize = QSize(200, 100);
    return data;
}

QString servicesIni()
{
    return tvc::test::TestEnvironment::userFolder() + QStringLiteral("/services.ini");
}

// The panel code looks the host and key up in this ini, so sync() writes them out before the next
// call reads the file. An empty host stands for a service that is not configured.
void setGiphySettings(const QString &host, const QString &key)
{
    QSettings settings(servicesIni(), QSettings::IniFormat);
    settings.setValue("Services/GiphyApiAddress", host);
    settings.setValue("Services/GiphyApiKey", key);
    settings.sync();
}
} // namespace

// The tests share no objects, only two files on disk: the sticker store, removed before each test,
// and services.ini, which is not reset. A test that depends on the host or key therefore has to
// set them itself.
class TestGiphyStorePaging : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before each test function and each data row, so no store or set-aside copy
    // carries over. Removing a file that does not exist just returns false, which is fine here.
    void init()
    {
        QFile::remove(GiphyStickerStore::filePath());
        QFile::remove(GiphyStickerStore::filePath() + QStringLiteral(".bad"));
    }

    void recentKeepsTheNewest24()
    {
        GiphyStickerStore store;
        store.LoadStickerJson();
        // One more than the cap: id0 to id24 are added, each at the front, so id0 falls off the
        // end and id1 becomes the last.
        for (int i = 0; i < 25; ++i)
            QVERIFY(store.AddRecent(sticker(QStringLiteral("id%1").arg(i))));
        QList<GiphyData> recent = store.recent();
        QCOMPARE(recent.size(), 24);
        QCOMPARE(recent.first().id, QStringLiteral("id24"));
        QCOMPARE(recent.last().id, QStringLiteral("id1")); // the oldest went
        // id10 is already in the list, so this moves it to the front instead of adding a second
        // entry, and the size stays at 24.
        QVERIFY(store.AddRecent(sticker(QStringLiteral("id10"))));
        recent = store.recent();
        QCOMPARE(recent.size(), 24);
        QCOMPARE(recent.first().id, QStringLiteral("id10"));
        QCOMPARE(std::count_if(recent.begin(), recent.end(), [](const GiphyData &d) { return d.id == "id10"; }), 1);
        QCOMPARE(recent.first().previewSize, QSize(200, 100));
        // Saved and read back as a new run would.
        QVERIFY(store.SaveStickerJson());
        // A second object has nothing in memory, so what it returns must have come through the
        // saved file.
        GiphyStickerStore again;
        again.LoadStickerJson();
        QCOMPARE(again.recent().size(), 24);
        QCOMPARE(again.recent().first().title, QStringLiteral("title id10"));
    }

    void historyMovesRepeatsToTheFront()
    {
        GiphyStickerStore store;
        store.LoadStickerJson();
        // The list goes [cat], [dog, cat], [cat, dog]: the repeated word moves to the front and is
        // not stored twice.
        for (const char *word : {"cat", "dog", "cat"})
            QVERIFY(store.AddHistory(QString::fromLatin1(word), false));
        QCOMPARE(store.history(), QStringList({"cat", "dog"}));
        QVERIFY(store.AddHistory(QStringLiteral("bird"), true)); // not there: nothing changes
        // With true as the second argument the word is removed, not added, which leaves only dog.
        QVERIFY(store.AddHistory(QStringLiteral("cat"), true));
        QCOMPARE(store.history(), QStringList({"dog"}));
    }

    void recentListOfAnotherTypeStaysUnchanged()
    {
        GiphyStickerStore store;
        // document() gives access to the store's own JSON, so the wrong type can be put in place
        // without a file. AddRecent must return false and leave the text alone rather than replace
        // it with an array.
        store.document() = QJsonObject{{"recentList", "text"}, {"historyList", QJsonArray()}};
        QVERIFY(!store.AddRecent(sticker(QStringLiteral("a"))));
        QCOMPARE(store.document().value("recentList").toString(), QStringLiteral("text"));
    }

    // A store that does not parse is kept aside, and the run starts a fresh one that records.
    void unparsableStoreKeptAside()
    {
        // The text ends inside the array, after a comma, so no JSON parser accepts it.
        const QByteArray broken = "{\"historyList\": [{\"content\": \"cat\"}, ";
        // init() removes only files, and opening a file for writing does not create its folder, so
        // the folder has to be made first.
        QDir().mkpath(QFileInfo(GiphyStickerStore::filePath()).absolutePath());
        QFile file(GiphyStickerStore::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(broken);
        file.close();
        GiphyStickerStore store;
        store.LoadStickerJson();
        QFile aside(GiphyStickerStore::filePath() + QStringLiteral(".bad"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // The copy must match byte for byte, so nothing the user had is lost.
        QCOMPARE(aside.readAll(), broken);
        QVERIFY(store.AddHistory(QStringLiteral("dog"), false));
        QVERIFY(store.AddRecent(sticker(QStringLiteral("x"))));
        QVERIFY(store.SaveStickerJson());
        GiphyStickerStore again;
        again.LoadStickerJson();
        // Only dog is there: the cat of the broken file is not salvaged into the new store.
        QCOMPARE(again.history(), QStringList({"dog"}));
    }

    // A file of zero bytes is not valid JSON either, yet loading it must leave all three lists as
    // arrays, because AddRecent refuses a recentList that is not one.
    void emptyFileGetsTheThreeArrays()
    {
        QDir().mkpath(QFileInfo(GiphyStickerStore::filePath()).absolutePath());
        QFile file(GiphyStickerStore::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        GiphyStickerStore store;
        store.LoadStickerJson();
        for (const char *key : {"historyList", "recentList", "recommendList"})
            QVERIFY(store.document().value(QLatin1String(key)).isArray());
    }

    // A locale is normally cut to the part before the dash, but zh-TW and zh-CN keep their region.
    // Locales without a match, such as zh-HK, and an empty one fall back to en.
    void languages_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("ko-KR") << "ko-KR" << "ko";
        QTest::newRow("pt-BR") << "pt-BR" << "pt";
        QTest::newRow("zh-TW") << "zh-TW" << "zh-TW";
        QTest::newRow("zh-CN") << "zh-CN" << "zh-CN";
        QTest::newRow("zh-HK") << "zh-HK" << "en";
        QTest::newRow("sw-KE") << "sw-KE" << "en";
        QTest::newRow("none") << "" << "en";
    }

    void languages()
    {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QCOMPARE(TVCGipyStickerView::GiphyLanguage(locale), language);
    }

    void requestUrl()
    {
        // Only the text of the URL is built and compared, so nothing has to listen at this
        // address.
        setGiphySettings(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("0123456789abcdef0123456789abcdef"));
        QCOMPARE(TVCGipyStickerView::GetRequestUrl(QStringLiteral("trending"), 20, 48, QStringLiteral("ko-KR")),
                 QStringLiteral("http://127.0.0.1:9/v1/stickers/trending?api_key=0123456789abcdef0123456789abcdef"
                                "&limit=20&rating=G&offset=48&lang=ko"));
        // A key without a host gives an empty URL, which callers can take as the sign not to send
        // anything.
        setGiphySettings(QString(), QStringLiteral("key"));
        QVERIFY(TVCGipyStickerView::GetRequestUrl(QStringLiteral("trending"), 20, 0, QString()).isEmpty());
    }

    // Grid and requests: 5x3 cells make one request of 20, 6x4 one of 24 and one of 6.
    void pageRequests_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("requests");
        // columns = (W + 6 - 34) / 84, rows = round((H + 10 - 38) / 88)
        QTest::newRow("5x3") << QSize(448, 292) << 5 << 3 << "20@0";
        // Columns are (532 + 6 - 34) / 84 = 6 and rows (380 + 10 - 38) / 88 = 4. With one extra
        // row that makes 30 cells, split into 24 from offset 0 and 6 from offset 24.
        QTest::newRow("6x4") << QSize(532, 380) << 6 << 4 << "24@0 6@24";
        // Here the rows come to (336 + 10 - 38) / 88 = 3.5, which rounds to 4 and so gives the
        // same requests as the row above.
        QTest::newRow("half row rounds up") << QSize(532, 336) << 6 << 4 << "24@0 6@24";
    }

    void pageRequests()
    {
        QFETCH(QSize, area);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QString, requests);
        // 17 and 19 count twice in the formula, as its 34 and 38.
        const auto grid = TVCGipyStickerView::CalculateGrid(area, 17, 19, 1.0);
        QCOMPARE(grid.first, columns);
        QCOMPARE(grid.second, rows);
        QStringList made;
        // One row more than fits is requested. The second argument is the end position, not a
        // count.
        for (const auto &[limit, offset] : TVCGipyStickerView::PageRequests(0, columns * (rows + 1)))
            made << QStringLiteral("%1@%2").arg(limit).arg(offset);
        QCOMPARE(made.join(QLatin1Char(' ')), requests);
        // Start and end are equal, so there is nothing to fetch; from 24 to 30 a single request is
        // enough.
        QVERIFY(TVCGipyStickerView::PageRequests(30, 30).isEmpty());
        QCOMPARE(TVCGipyStickerView::PageRequests(24, 30).size(), 1);
    }

    void popupHistory()
    {
        TVCSearchPopupMenu popup;
        // The top margin depends on the history: 17 while that list is empty and hidden, 11 once
        // it has entries.
        QCOMPARE(popup.topMargin(), 17);
        QVERIFY(popup.historyList()->isHidden());
        QCOMPARE(popup.recommendList()->wordButtons().size(), 7);
        // The spy is attached before any word is added, so a signal sent for a dropped entry would
        // be counted below.
        QSignalSpy deleted(&popup, &TVCSearchPopupMenu::ItemDelete);
        for (const char *word : {"cat", "dog", "cat"})
            popup.addHistory(QString::fromLatin1(word));
        QCOMPARE(popup.historyList()->texts(), QStringList({"cat", "dog"}));
        QCOMPARE(popup.topMargin(), 11);
        // w0 to w7 go in front of cat and dog, ten words in all. The list holds seven, so w7 to w1
        // stay and w0, cat and dog drop out.
        for (int i = 0; i < 8; ++i)
            popup.addHistory(QStringLiteral("w%1").arg(i));
        QCOMPARE(popup.historyList()->itemCount(), 7);
        QCOMPARE(popup.historyList()->texts().first(), QStringLiteral("w7"));
        QCOMPARE(popup.historyList()->texts().last(), QStringLiteral("w1"));
        QCOMPARE(deleted.size(), 0); // dropped entries are not deletions
        QSignalSpy clicked(&popup, &TVCSearchPopupMenu::ItemClicked);
        // click() emits directly, so the spy already holds the word on the next line without an
        // event loop.
        popup.recommendList()->wordButtons().at(5)->click();
        QCOMPARE(clicked.takeFirst().first().toString(), QStringLiteral("Holidays"));
    }
};

TVC_TEST_MAIN(TestGiphyStorePaging)
#include "tst_giphy_store_paging.moc"
