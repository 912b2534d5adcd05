// The reaction panel against a loopback resource service: the catalogue's categories and pages,
// a click that fetches, unpacks and prepares a package and announces it (then Recent on the next
// show), a second click while loading, the package time-out and a bad package clearing the mark,
// the recent list of 21 and its file at exit (not rewritten once cleared), and a catalogue or
// recent list that does not parse.
#include "CategoryButton.h"
#include "TVCApp.h"
#include "TVCNetworkMonitor.h"
#include "TVCResCommonFuns.h"
#include "TVCTalvoSticker.h"
#include "TVCToastMsgFrame.h"

#include "FrontendStub.h"
#include "HttpTestServer.h"
#include "ReactionPackages.h"
#include "StandInParts.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using tvc::test::HttpTestResponse;
using tvc::test::RecordedRequest;

namespace {
QJsonObject item(const QString &id, const QString &package)
{
    return QJsonObject{{"itemId", id},
                       {"version", 3},
                       {"title", id},
                       {"resourceUrl", package},
                       {"thumbnailUrl", QString()}};
}
} // namespace

class TestReactionPanel : public QObject {
    Q_OBJECT

    tvc::test::HttpTestServer server;
    tvc::test::FrontendStub frontend;
    QTemporaryDir work;
    QByteArray package;
    QByteArray thumbnail;

    QString folder() const { return TVCStickerDataHandler::StickerFolder(); }

    int requestsFor(const QByteArray &path) const
    {
        int count = 0;
        for (const RecordedRequest &request : server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    QString url(const QString &path) const { return server.urlString(path); }

    // Cheer: cheer_1, a mask and MASKED_1; an empty group; RandomTouch's pop_1 on a package that
    // never answers; Broken's bad_1, whose package is no zip.
    QByteArray catalogue() const
    {
        QJsonObject thumb = item("cheer_1", url("/pkg/cheer_1.zip"));
        thumb["thumbnailUrl"] = url("/thumb/cheer_1.png");
        const QJsonArray groups{
            QJsonObject{{"groupId", "Cheer"},
                        {"items", QJsonArray{thumb, item("MASK_2", url("/pkg/mask.zip")),
                                             item("MASKED_1", url("/pkg/cheer_1.zip"))}}},
            QJsonObject{{"groupId", "Empty"}, {"items", QJsonArray{}}},
            QJsonObject{{"groupId", "RandomTouch"}, {"items", QJsonArray{item("pop_1", url("/pkg/silent.zip"))}}},
            QJsonObject{{"groupId", "Broken"}, {"items", QJsonArray{item("bad_1", url("/pkg/bad_1.zip"))}}}};
        return QJsonDocument(QJsonObject{{"group", groups}}).toJson();
    }

    std::unique_ptr<TVCTalvoSticker> openPanel()
    {
        auto panel = std::make_unique<TVCTalvoSticker>();
        panel->show();
        return panel;
    }

    static TVCThumbnailLabel *tile(TVCTalvoSticker &panel, const QString &group, const QString &id)
    {
        for (TVCThumbnailLabel *label : panel.stickersOf(group))
            if (label->property("stickerData").value<StickerData>().id == id)
                return label;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        tvc_frontend_set_callbacks_internal(&frontend);
        // A 2D package: landscape and portrait sequences of ffmpeg-made frames.
        QList<QPair<QByteArray, QByteArray>> entries{
            {"cheer_1/cheer_1.json",
             R"({"items": [{"frameCount": 3, "resourceDirectory": "land", "fps": 10, "orientation": "LANDSCAPE"},
                           {"frameCount": 3, "resourceDirectory": "port", "fps": 10, "orientation": "PORTRAIT"}]})"}};
        entries += pngSequence(work.path(), "cheer_1/land/", 3, "32x16");
        entries += pngSequence(work.path(), "cheer_1/port/", 3, "16x32");
        const QString zip = work.filePath("cheer_1.zip");
        QVERIFY(writeZip(zip, entries));
        QFile file(zip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        package = file.readAll();
        thumbnail = tvc::test::standInPng(64, 64, 120);

        server.route("GET", "/pkg/cheer_1.zip", HttpTestResponse::ok(package, "application/zip"));
        server.route("GET", "/pkg/bad_1.zip", HttpTestResponse::ok("not a zip", "application/zip"));
        server.route("GET", "/pkg/silent.zip", HttpTestResponse::noAnswer());
        server.route("GET", "/thumb/cheer_1.png", HttpTestResponse::ok(thumbnail, "image/png"));
        QVERIFY(server.start());
        server.route("GET", "/reaction.json", HttpTestResponse::json(catalogue()));

        const QString categories = TVCResCommonFuns::getAppLocationPath() + "/resources/category.json";
        QVERIFY(writeFile(categories, QJsonDocument(QJsonArray{QJsonObject{{"categoryId", "reaction"},
                                                                            {"resourceUrl", url("/reaction.json")}}})
                                          .toJson()));
    }

    void init()
    {
        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(true);
        QDir(folder()).removeRecursively();
        server.clear();
    }

    // The catalogue is fetched once when absent; All, Recent and the groups with stickers (masks
    // left out, RandomTouch read "Popping"); the panel opens on All, Recent is an empty page.
    void categoriesAndPages()
    {
        auto panel = openPanel();
        QTRY_VERIFY_WITH_TIMEOUT(panel->isDataReady(), 15000);
        QCOMPARE(requestsFor("/reaction.json"), 1);
        QStringList ids, texts;
        for (const CategoryInfo &info : panel->categoryList())
            ids << info.groupId;
        QCOMPARE(ids, (QStringList{"All", "Recent", "Cheer", "RandomTouch", "Broken"}));
        QTRY_COMPARE(panel->categoryButtons().size(), 5);
        for (CategoryButton *button : panel->categoryButtons())
            texts << button->text();
        QCOMPARE(texts, (QStringList{TVCApplication::LocaleText("All"), TVCApplication::LocaleText("main.talvo.sticker.recent"),
                                      "Cheer", "Popping", "Broken"}));
        QTRY_COMPARE(panel->currentCategory(), QStringLiteral("All"));
        QTRY_COMPARE(panel->stickersOf("All").size(), 4);
        QCOMPARE(panel->categoryList().at(2).endIndex - panel->categoryList().at(2).startIndex, 1);
        QTRY_VERIFY(tile(*panel, "All", "cheer_1")->hasPixmap());

        panel->SwitchCategory("Recent");
        auto *noData = panel->pageOf("Recent")->findChild<QWidget *>("pageNoData");
        QVERIFY(noData && noData->isVisible());
        panel->SwitchCategory("Cheer");
        QTRY_COMPARE(panel->stickersOf("Cheer").size(), 2);
    }

    // Catalogues that list nothing at all: no categories, not even All and Recent.
    void catalogueTable_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<int>("stickers");
        QTest::newRow("no group") << QByteArray(R"({"items": []})") << QStringList() << 0;
        QTest::newRow("group not an array") << QByteArray(R"({"group": {}})") << QStringList() << 0;
        QTest::newRow("only masks") << QByteArray(R"({"group": [{"groupId": "G", "items": [{"itemId": "MASK"}]}]})")
                                    << QStringList{"All", "Recent"} << 0;
        QTest::newRow("no groupId") << QByteArray(R"({"group": [{"items": [{"itemId": "a"}]}]})")
                                    << QStringList{"All", "Recent", ""} << 1;
    }

    void catalogueTable()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, groups);
        QFETCH(int, stickers);
        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(false);
        TVCTalvoSticker panel;
        const QString path = work.filePath("catalogue.json");
        QVERIFY(writeFile(path, text));
        QCOMPARE(panel.ParseReactionJson(path), !groups.isEmpty());
        QStringList ids;
        for (const CategoryInfo &info : panel.categoryList())
            ids << info.groupId;
        QCOMPARE(ids, groups);
        QCOMPARE(panel.allStickerList().size(), stickers);
    }

    // A click fetches the package once, the clips are made and StickerApplied carries them; the
    // next show opens on Recent. A second click while loading prepares nothing; a click on a
    // prepared sticker needs no download and keeps one Recent entry.
    void applyThenRecent()
    {
        auto panel = openPanel();
        QSignalSpy applied(panel.get(), &TVCTalvoSticker::StickerApplied);
        QTRY_COMPARE_WITH_TIMEOUT(panel->stickersOf("All").size(), 4, 15000);
        TVCThumbnailLabel *cheer = tile(*panel, "All", "cheer_1");
        QTest::mouseClick(cheer, Qt::LeftButton);
        QVERIFY(cheer->isLoading());
        QVERIFY(cheer->isSelected());
        QTest::mouseClick(cheer, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 1, 30000);
        QVERIFY(!cheer->isLoading());
        QCOMPARE(requestsFor("/pkg/cheer_1.zip"), 1);
        const auto result = applied.at(0).at(0).value<StickerHandleResult>();
        QVERIFY(result.success);
        QCOMPARE(result.data.id, QStringLiteral("cheer_1"));
        QVERIFY(result.landscapeVideo.endsWith("cheer_1/cheer_1/land.mp4"));
        QVERIFY(result.portraitVideo.endsWith("cheer_1/cheer_1/port.mp4"));
        QVERIFY(QFileInfo::exists(result.landscapeVideo) && QFileInfo::exists(result.portraitVideo));
        QVERIFY(!QFileInfo::exists(folder() + "cheer_1.zip"));

        QTest::mouseClick(cheer, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(applied.count(), 2, 30000);
        QCoreApplication::processEvents();
        QCOMPARE(applied.count(), 2);
        QCOMPARE(requestsFor("/pkg/cheer_1.zip"), 1);
        QCOMPARE(panel->recentStickerList().size(), 1);

        panel->hide();
        panel->show();
        QTRY_COMPARE(panel->currentCategory(), QStringLiteral("Recent"));
        QTRY_COMPARE(panel->stickersOf("Recent").size(), 1);
    }

    // A package that never answers times out: the mark goes, the time-out toast shows. A package
    // that is no zip fails its unpack: the mark goes too, and nothing is applied.
    void failedPackagesClearTheMark()
    {
        auto panel = openPanel();
        panel->setPackageTimeout(500);
        QSignalSpy applied(panel.get(), &TVCTalvoSticker::StickerApplied);
        QTRY_COMPARE_WITH_TIMEOUT(panel->stickersOf("All").size(), 4, 15000);
        TVCThumbnailLabel *pop = tile(*panel, "All", "pop_1");
        QTest::mouseClick(pop, Qt::LeftButton);
        QVERIFY(pop->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!pop->isLoading(), 15000);
        QVERIFY(!pop->isSelected());
        QVERIFY(panel->toastFrame() && panel->toastFrame()->isVisible());
        QCOMPARE(panel->toastFrame()->GetMessage(), TVCApplication::LocaleText("main.giphy.network.request.timeout"));

        TVCThumbnailLabel *bad = tile(*panel, "All", "bad_1");
        QTest::mouseClick(bad, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(requestsFor("/pkg/bad_1.zip"), 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!bad->isLoading(), 15000);
        QCOMPARE(applied.count(), 0);
    }

    // 21 entries, a repeat moves to the front; the list is written at exit and read by the next
    // panel, which opens on Recent. Once cleared, the exit writes nothing.
    void recentListAndExit()
    {
        auto first = new TVCTalvoSticker;
        QPointer<TVCTalvoSticker> guard(first);
        QTRY_VERIFY_WITH_TIMEOUT(first->isDataReady(), 15000);
        for (int n = 0; n < 23; ++n) {
            StickerData data;
            data.id = QStringLiteral("s%1").arg(n);
            data.category = QStringLiteral("Cheer");
            first->AddToRecent(data);
        }
        StickerData repeat;
        repeat.id = QStringLiteral("s5");
        first->AddToRecent(repeat);
        QCOMPARE(first->recentStickerList().size(), 21);
        QCOMPARE(first->recentStickerList().first().id, QStringLiteral("s5"));
        QCOMPARE(first->recentStickerList().last().id, QStringLiteral("s2"));
        frontend.fire(OBS_FRONTEND_EVENT_EXIT);
        QTRY_VERIFY(guard.isNull());

        auto second = openPanel();
        QTRY_VERIFY_WITH_TIMEOUT(second->isDataReady(), 15000);
        QCOMPARE(second->recentStickerList().size(), 21);
        QCOMPARE(second->recentStickerList().at(1).id, QStringLiteral("s22"));
        QTRY_COMPARE(second->currentCategory(), QStringLiteral("Recent"));

        QVERIFY(TVCStickerDataHandler::ClearRecentUsed());
        QPointer<TVCTalvoSticker> secondGuard(second.release());
        frontend.fire(OBS_FRONTEND_EVENT_EXIT);
        QTRY_VERIFY(secondGuard.isNull());
        QVERIFY(!QFileInfo::exists(TVCTalvoSticker::RecentUsedPath()));
    }

    // A catalogue that does not parse is fetched once more; a recent list that does not parse is
    // kept aside and the panel opens without recent stickers.
    void unparsableFiles()
    {
        QVERIFY(writeFile(TVCTalvoSticker::ReactionJsonPath(), "not json"));
        QVERIFY(writeFile(TVCTalvoSticker::RecentUsedPath(), "{ nor this"));
        auto panel = openPanel();
        QTRY_VERIFY_WITH_TIMEOUT(panel->isDataReady(), 15000);
        QCOMPARE(requestsFor("/reaction.json"), 1);
        QCOMPARE(panel->categoryList().size(), 5);
        QVERIFY(panel->recentStickerList().isEmpty());
        QTRY_COMPARE(panel->currentCategory(), QStringLiteral("All"));
        QFile aside(TVCTalvoSticker::RecentUsedPath() + ".bad");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), QByteArray("{ nor this"));
    }

    // Offline: the retry page instead of a request; back online, its retry fetches the catalogue.
    void offlineRetryPage()
    {
        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(false);
        auto panel = openPanel();
        QTRY_VERIFY(panel->retryPageWidget() && panel->retryPageWidget()->isVisible());
        QCOMPARE(requestsFor("/reaction.json"), 0);
        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(true);
        emit panel->retryPageWidget()->retryClicked();
        QTRY_VERIFY_WITH_TIMEOUT(panel->isDataReady(), 15000);
        QVERIFY(!panel->retryPageWidget());
        QCOMPARE(requestsFor("/reaction.json"), 1);
    }

    // Collapsed, one row of buttons makes a 65 px bar; more than two rows show the more button at
    // the end of the second row, which expands the bar.
    void categoryBarRows()
    {
        auto panel = openPanel();
        QTRY_COMPARE_WITH_TIMEOUT(panel->categoryButtons().size(), 5, 15000);
        panel->resize(1200, 600);
        QTRY_COMPARE(panel->categoryBar()->height(), TVCDpiHelper::calculate(panel.get(), 65));
        QVERIFY(!panel->moreBtn()->isVisible());
        panel->resize(200, 600);
        QTRY_COMPARE(panel->categoryBar()->height(), TVCDpiHelper::calculate(panel.get(), 109));
        QTRY_VERIFY(panel->moreBtn()->isVisible());
        const QList<CategoryButton *> buttons = panel->categoryButtons();
        QVERIFY(!buttons.last()->isVisible());
        QTest::mouseClick(panel->moreBtn(), Qt::LeftButton);
        QTRY_VERIFY(buttons.last()->isVisible());
        QVERIFY(!panel->moreBtn()->isVisible());
        QVERIFY(panel->categoryBar()->height() > TVCDpiHelper::calculate(panel.get(), 109));
    }
};

TVC_TEST_MAIN_STUDIO(TestReactionPanel)
#include "tst_reaction_panel.moc"
