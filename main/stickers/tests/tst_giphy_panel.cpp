// The Giphy panel end to end against the loopback stand-in: thumbnails sized and played as the
// labels do (6 frames all, 7 frames every second), Trending filled on the first show, a search
// whose keyword stays one query value, a click that hands over the original file and records the
// sticker as recent, a cached original applied without a request, and an unset host.
#include "GiphyDownloader.h"
#include "MovieLabel.h"
#include "NoDataPage.h"
#include "ScrollAreaWithNoDataTip.h"
#include "SearchLineEdit.h"
#include "TVCGipyStickerView.h"

#include "GiphyStandIn.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "TestWindowWait.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

using tvc::test::GiphyStandIn;

namespace {
QString servicesIni()
{
    return tvc::test::TestEnvironment::userFolder() + QStringLiteral("/services.ini");
}

GiphyData standInSticker(GiphyStandIn &giphy, const QString &id)
{
    GiphyData data;
    data.id = id;
    data.previewUrl = giphy.address() + QStringLiteral("/media/%1/200w_d.gif").arg(id);
    data.originalUrl = giphy.address() + QStringLiteral("/media/%1/giphy.gif").arg(id);
    data.previewSize = QSize(200, 100);
    data.originalSize = QSize(480, 240);
    return data;
}
} // namespace

class TestGiphyPanel : public QObject {
    Q_OBJECT

    GiphyStandIn giphy;

private slots:
    void initTestCase()
    {
        QVERIFY(giphy.start());
        QVERIFY(giphy.writeServiceSettings(servicesIni()));
        GiphyDownloader::instance()->Start();
    }

    void displaySizes_data()
    {
        QTest::addColumn<QSize>("thumbnail");
        QTest::addColumn<QSize>("drawn");
        QTest::newRow("200x100") << QSize(200, 100) << QSize(56, 28);
        QTest::newRow("40x30") << QSize(40, 30) << QSize(40, 30);
        QTest::newRow("100x100") << QSize(100, 100) << QSize(56, 56);
        QTest::newRow("100x200") << QSize(100, 200) << QSize(28, 56);
    }

    void displaySizes()
    {
        QFETCH(QSize, thumbnail);
        QFETCH(QSize, drawn);
        QCOMPARE(MovieLabel::displaySizeFor(thumbnail), drawn);
    }

    // A 6-frame thumbnail plays all frames, a 7-frame one frames 0, 2, 4 and 6.
    void framesOfThumbnails()
    {
        QCOMPARE(MovieLabel::keptFrames(7), QVector<int>({0, 2, 4, 6}));
        QWidget parent;
        parent.resize(200, 100);
        MovieLabel six(&parent), seven(&parent);
        seven.move(100, 0);
        for (MovieLabel *label : {&six, &seven})
            label->resize(78, 78);
        parent.show();
        six.SetData(standInSticker(giphy, QStringLiteral("label6")));
        seven.SetData(standInSticker(giphy, QStringLiteral("seven1")));
        QTRY_COMPARE_WITH_TIMEOUT(six.frameCount(), 6, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(seven.frameCount(), 4, 10000);
        QCOMPARE(six.displaySize(), QSize(56, 28));
        QVERIFY(six.frameDelay() > 0);
        QVERIFY(six.isPlaying());
        QCOMPARE(six.property("useDefaultIcon").toBool(), false);
    }

    // An original in the cache is handed over without a request, and the highlight goes.
    void cachedOriginalAppliedWithoutRequest()
    {
        const GiphyData data = standInSticker(giphy, QStringLiteral("cached1"));
        QDir().mkpath(GiphyDownloader::cacheFolder());
        QFile original(QDir(GiphyDownloader::cacheFolder()).filePath(QStringLiteral("cached1_original.gif")));
        QVERIFY(original.open(QIODevice::WriteOnly));
        original.write(giphy.gif(6));
        original.close();
        MovieLabel label;
        label.resize(78, 78);
        label.show();
        label.SetData(data);
        QSignalSpy applied(&label, &MovieLabel::OriginalDownloaded);
        QTest::mouseClick(&label, Qt::LeftButton);
        QVERIFY(label.isClicked());
        QVERIFY(applied.wait(5000));
        QCOMPARE(applied.first().at(1).toString(), original.fileName());
        QVERIFY(!label.isClicked());
        for (const tvc::test::RecordedRequest &request : giphy.mediaRequests())
            QVERIFY(request.path != "/media/cached1/giphy.gif");
    }

    void searchAndApply()
    {
        TVCGipyStickerView panel;
        panel.resize(330, 700);
        QSignalSpy applied(&panel, &TVCGipyStickerView::StickerApply);
        panel.show();
        QVERIFY(tvc::test::waitForWindowExposed(&panel));
        // The panel's own sheet comes on top of the dialog's.
        QVERIFY(panel.styleSheet().contains(QLatin1String("#lineEdit_search")));
        QVERIFY(panel.styleSheet().contains(QLatin1String("QToolButton#maxres")));
        // The first show fills Trending from offset 0.
        QTRY_VERIFY_WITH_TIMEOUT(panel.trendingList() && panel.labelsOf(panel.trendingList()).size() > 0, 10000);
        const tvc::test::RecordedRequest first = giphy.apiRequests().first();
        QCOMPARE(first.path, QByteArray("/v1/stickers/trending"));
        QCOMPARE(first.queryValue(QStringLiteral("offset")), QStringLiteral("0"));
        QCOMPARE(first.queryValue(QStringLiteral("rating")), QStringLiteral("G"));
        // Labels come one per turn of the event loop until the page is shown whole.
        QTRY_COMPARE_WITH_TIMEOUT(panel.labelsOf(panel.trendingList()).size(), panel.trendingList()->itemCount(), 5000);

        // An answer at an offset already taken is dropped, also for a new panel of this run.
        {
            tvc::test::LogCapture log;
            ResponData seen;
            seen.taskData.target = panel.trendingList();
            seen.offset = 0;
            seen.count = 1;
            seen.data = {standInSticker(giphy, QStringLiteral("late"))};
            const int before = panel.labelsOf(panel.trendingList()).size();
            panel.requestRespon(seen);
            QTest::qWait(50);
            QCOMPARE(panel.labelsOf(panel.trendingList()).size(), before);
            QVERIFY(log.contains(QStringLiteral("trending list error paganation data respon, last offset=")));
        }

        // The keyword is one query value: it cannot lift the rating.
        giphy.server().clear();
        panel.searchField()->setText(QStringLiteral("cat&rating=r"));
        QTest::keyClick(panel.searchField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(panel.searchList() && panel.searchList()->isVisible()
                                     && !panel.labelsOf(panel.searchList()).isEmpty(),
                                 10000);
        const tvc::test::RecordedRequest search = giphy.apiRequests().first();
        QCOMPARE(search.path, QByteArray("/v1/stickers/search"));
        QCOMPARE(search.queryValues(QStringLiteral("rating")), QStringList({"G"}));
        QCOMPARE(search.queryValue(QStringLiteral("q")), QStringLiteral("cat&rating=r"));
        QVERIFY(panel.cancelButton()->isVisible());
        QCOMPARE(panel.store().history().first(), QStringLiteral("cat&rating=r"));

        // A click downloads the original and hands it over; the sticker becomes recent.
        MovieLabel *label = panel.labelsOf(panel.searchList()).first();
        QTest::mouseClick(label, Qt::LeftButton);
        QVERIFY(applied.wait(10000));
        const QString file = applied.first().at(0).toString();
        const GiphyData data = applied.first().at(1).value<GiphyData>();
        QVERIFY(QFile::exists(file));
        QCOMPARE(QFileInfo(file).fileName(), data.id + QStringLiteral("_original.gif"));
        QCOMPARE(applied.first().at(2).toULongLong(), quint64(0));
        QCOMPARE(panel.store().recent().first().id, data.id);

        panel.grab().save(tvc::test::TestEnvironment::root() + QStringLiteral("/giphy-panel.png"));
        if (qEnvironmentVariableIsSet("TVC_GIPHY_SHOT"))
            panel.grab().save(qEnvironmentVariable("TVC_GIPHY_SHOT"));

        // Cancel returns to Trending; hiding while searching cancels too.
        QTest::mouseClick(panel.cancelButton(), Qt::LeftButton);
        QVERIFY(!panel.searchList()->isVisible());
        QVERIFY(panel.trendingList()->isVisible());
        QVERIFY(panel.keyword().isEmpty());
    }

    // Without a Giphy host nothing is requested and the list says why, logged once.
    void unconfiguredHostRequestsNothing()
    {
        tvc::test::LogCapture log;
        QSettings settings(servicesIni(), QSettings::IniFormat);
        settings.remove(QStringLiteral("Services/GiphyApiAddress"));
        settings.sync();
        giphy.server().clear();
        TVCGipyStickerView::resetTrendingOffset();
        TVCGipyStickerView panel;
        panel.resize(330, 700);
        panel.show();
        QTRY_VERIFY_WITH_TIMEOUT(panel.trendingList() && panel.trendingList()->page()->isVisible(), 5000);
        QCOMPARE(panel.trendingList()->page()->pageType(), int(NoDataPage::NetworkError));
        QCOMPARE(panel.trendingList()->page()->noDataTipText(), QStringLiteral("main.giphy.notConfigured"));
        panel.RequestTrending(24, 0);
        QTest::qWait(200);
        QCOMPARE(giphy.apiRequests().size(), 0);
        QVERIFY(log.count(QStringLiteral("Giphy is not configured")) <= 1);
        QVERIFY(giphy.writeServiceSettings(servicesIni()));
    }
};

TVC_TEST_MAIN(TestGiphyPanel)
#include "tst_giphy_panel.moc"
