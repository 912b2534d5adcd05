// The live-info dialogs' drop-down buttons under the offscreen platform: the schedule combo's
// countdowns, expiry reports, list heights and clicks, its profile images downloaded once per
// address from the loopback fixture; the loading combo's rows, selection and inert rows.
#include "HttpTestServer.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "application.h"

#include "TVCDateTime.h"
#include "TVCDpiHelper.h"
#include "TVCLoadingComboBox.h"
#include "TVCScheduleComboBox.h"

#include <QBuffer>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTranslator>
#include <QtTest>

namespace {

// Answers a single key and gives a null string for the rest, which makes Qt go on to the next
// translator and finally to the source text. The %1 in the answer receives the countdown, so the
// tests can read it back as in "Ended, 00:00 to go".
class RecentText : public QTranslator {
public:
    QString translate(const char *, const char *source, const char *, int) const override
    {
        return qstrcmp(source, "LiveInfo.zorbi.schedule.Recently.streamed") == 0 ? QStringLiteral("Ended, %1 to go")
                                                                                 : QString();
    }
};

// Title and detail are derived from the id, so a test can tell from the text which entry it sees.
// The countdown fields and the image address keep their defaults; tests that need them set them
// afterwards.
TVCScheComboxItemData entry(const QString &id, int type = TVCScheComboxItemType::Schedule)
{
    TVCScheComboxItemData data;
    data.id = id;
    data.title = QStringLiteral("Broadcast ") + id;
    data.detail = QStringLiteral("detail ") + id;
    data.type = type;
    return data;
}

// An entry counting down the ten minutes that follow its end. The time left is 600 minus
// secondsAgo: 598 leaves about two seconds before it expires, while 601 or 700 is expired from the
// start.
TVCScheComboxItemData recentlyEnded(const QString &id, int64_t secondsAgo)
{
    TVCScheComboxItemData data = entry(id);
    data.countdown = true;
    data.countdownToStart = false;
    data.endTime = tvc_now_time_t() - secondsAgo;
    return data;
}

// visualItemRect gives viewport coordinates, so the click has to go to the viewport and not to the
// list itself. The row must be scrolled into view, or its centre lies outside the viewport.
void clickRow(QListWidget *list, int row)
{
    QListWidgetItem *item = list->item(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
}

// A real encoded image rather than arbitrary bytes, so that whatever loads the download can decode
// it.
QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class tst_info_combos : public QObject {
    Q_OBJECT

    RecentText translator;

private slots:
    void initTestCase() { QCoreApplication::installTranslator(&translator); }

    // Minutes are padded to two digits and never folded into hours: 599 s is 9 * 60 + 59, "09:59",
    // and 6000 s is 100 full minutes, "100:00".
    void countdownText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("600") << qint64(600) << "10:00";
        QTest::newRow("599") << qint64(599) << "09:59";
        QTest::newRow("0") << qint64(0) << "00:00";
        QTest::newRow("6000") << qint64(6000) << "100:00";
    }
    void countdownText()
    {
        QFETCH(qint64, seconds);
        QTEST(tvc_format_countdown(seconds), "text");
    }

    // The second line against the clock; a second may tick between building and reading.
    void detailText_data()
    {
        // The offset is in seconds from now, negative for the past. Only a count from the end can
        // expire; a start that has been reached just falls back to the plain detail.
        QTest::addColumn<bool>("toStart");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("expired");
        // 601 rather than 600 leaves a second to spare: after one tick 600 s remain, still not
        // under ten minutes.
        QTest::newRow("start 10 minutes away") << true << qint64(601) << "^detail x$" << false;
        QTest::newRow("start 599 s away") << true << qint64(599) << "^09:5[89] left$" << false;
        QTest::newRow("started") << true << qint64(0) << "^detail x$" << false;
        // 600 - 300 leaves 300 s, read as 05:00, or as 04:59 if a second has ticked. The character
        // classes accept both.
        QTest::newRow("ended 5 minutes ago") << false << qint64(-300) << "^Ended, 0[45]:[05][09] to go$" << false;
        QTest::newRow("ended 10 minutes ago") << false << qint64(-600) << "^Ended, 00:00 to go$" << true;
    }
    void detailText()
    {
        QFETCH(bool, toStart);
        QFETCH(qint64, offset);
        QFETCH(QString, pattern);
        TVCScheComboxItemData data = entry(QStringLiteral("x"));
        data.countdown = true;
        data.countdownToStart = toStart;
        // Both times get the same offset, so one data column serves both directions and
        // countdownToStart alone decides which of them counts.
        data.startTime = tvc_now_time_t() + offset;
        data.endTime = tvc_now_time_t() + offset;
        // Starts as true so that the rows expecting false fail if the function leaves the flag
        // untouched.
        bool expired = true;
        const QString text = tvc_schedule_detail_text(data, expired);
        QVERIFY2(QRegularExpression(pattern).match(text).hasMatch(), qPrintable(text));
        QTEST(expired, "expired");
        // With the countdown off the times no longer matter. After the row that ended 10 minutes
        // ago the flag is still true here, so this call also has to clear it.
        data.countdown = false;
        QCOMPARE(tvc_schedule_detail_text(data, expired), QStringLiteral("detail x"));
        QVERIFY(!expired);
    }

    void menuHeightsAndTheEmptyEntry()
    {
        TVCScheduleCombox combo(nullptr, TVCDpiHelper());
        combo.resize(300, 40);
        combo.show();
        QListWidget *list = combo.getMenuListWidget();
        // Scaled through the same helper and widget as the expected heights below, so the sums
        // hold at other display scales too.
        const int border = TVCDpiHelper::calculate(&combo, 1);

        // Only expired entries and an Empty one: the Empty one alone, with its own detail.
        TVCScheComboxItemData empty = entry(QStringLiteral("none"), TVCScheComboxItemType::Empty);
        // An Empty entry brings its own row height, unlike the ordinary rows, which are expected
        // at 70 further down.
        empty.itemHeight = 40;
        // 700 s and 601 s are both past the ten minutes, so these two are dropped before the list
        // is built and the Empty entry is the only one left to show.
        combo.showScheduleMenu({recentlyEnded(QStringLiteral("a"), 700), empty, recentlyEnded(QStringLiteral("b"), 601)});
        QVERIFY(!combo.isMenuHidden());
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->data(Qt::UserRole).value<TVCScheComboxItemData>().id, QStringLiteral("none"));
        QCOMPARE(combo.getMenu()->height(), TVCDpiHelper::calculate(&combo, 40) + 2 * border);

        // Nothing to show at all: the two border pixels.
        combo.showScheduleMenu({recentlyEnded(QStringLiteral("a"), 700)});
        QCOMPARE(list->count(), 0);
        QCOMPARE(combo.getMenu()->height(), 2 * border);

        // Seven entries: five rows high, scrolling; the Empty entry is left out.
        std::vector<TVCScheComboxItemData> seven;
        for (int i = 0; i < 7; i++)
            seven.push_back(entry(QString::number(i)));
        // The vector now holds eight entries, but the Empty one only stands in when there is
        // nothing else, so seven rows are expected. Unscaled, seven rows would take 490; the menu
        // stops at 5 * 70 + 2 = 352 and scrolls.
        seven.push_back(empty);
        combo.showScheduleMenu(seven);
        QCOMPARE(list->count(), 7);
        QCOMPARE(combo.getMenu()->height(), 5 * TVCDpiHelper::calculate(&combo, 70) + 2 * border);
        QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        // The same menu is filled again with two rows, which fit. The scroll policy left by the
        // seven rows has to be taken back, and the bar disabled as well.
        combo.showScheduleMenu({entry(QStringLiteral("1")), entry(QStringLiteral("2"))});
        QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!list->verticalScrollBar()->isEnabled());
    }

    void expiredEntriesAreReportedAndClicksChoose()
    {
        TVCScheduleCombox combo(nullptr, TVCDpiHelper());
        combo.resize(300, 40);
        combo.show();
        QList<std::vector<QString>> expired;
        // The signal hands over its ids by reference, so they are copied into the list here to be
        // read after the emission.
        connect(&combo, &TVCScheduleCombox::menuItemExpired, this, [&](std::vector<QString> &ids) { expired << ids; });
        QSignalSpy clicked(&combo, &TVCScheduleCombox::menuItemClicked);
        // Row 0 is a header, row 1 has about two seconds left, and row 2 is an ordinary entry. The
        // expiry therefore happens in real time while the menu is open, and the wait below has to
        // last longer than that.
        combo.showScheduleMenu({entry(QStringLiteral("head"), TVCScheComboxItemType::Header),
                                recentlyEnded(QStringLiteral("late"), 598), entry(QStringLiteral("next"))});
        QListWidget *list = combo.getMenuListWidget();
        QCOMPARE(list->count(), 3);
        QVERIFY(tvc::test::waitFor([&]() { return !expired.isEmpty(); }));
        QCOMPARE(expired.constFirst(), std::vector<QString>{QStringLiteral("late")});
        // The list leaves the entry to the dialog.
        QCOMPARE(list->count(), 3);

        // A header is no choice: clicking it emits nothing and leaves the menu open. The click on
        // row 2 then has to emit that entry's id and close the menu.
        clickRow(list, 0);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!combo.isMenuHidden());
        clickRow(list, 2);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.constFirst().constFirst().toString(), QStringLiteral("next"));
        QVERIFY(combo.isMenuHidden());
    }

    void buttonShowsTheCountdownOfItsEntry()
    {
        TVCScheduleCombox combo(nullptr, TVCDpiHelper());
        combo.resize(400, 40);
        // countdownToStart is not set here, so the expected "left" text also depends on its
        // default being a count to the start. 300 s ahead reads 05:00, or 04:59 after a tick.
        TVCScheComboxItemData soon = entry(QStringLiteral("s"));
        soon.countdown = true;
        soon.startTime = tvc_now_time_t() + 300;
        combo.setupButtonFromData(soon);
        QVERIFY(QRegularExpression(QStringLiteral("^0[45]:[05][09] left$")).match(combo.getDetailLabel()->text()).hasMatch());
        QVERIFY(combo.isDetailTimerActive());
        // An entry without a countdown has to stop the timer of the previous one, or its next tick
        // could overwrite the plain detail.
        combo.setupButtonFromData(entry(QStringLiteral("plain")));
        QVERIFY(!combo.isDetailTimerActive());
        QCOMPARE(combo.getDetailLabel()->text(), QStringLiteral("detail plain"));

        combo.setButtonEnabled(false);
        QCOMPARE(combo.property("type").toString(), QStringLiteral("Ty_Disabled"));
        // The enter event is sent by hand to imitate hovering. A disabled button must not take a
        // hover look, so its type has to stay as it was until the button is enabled again.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&combo, &enter);
        QCOMPARE(combo.property("type").toString(), QStringLiteral("Ty_Disabled"));
        combo.setButtonEnabled(true);
        QCOMPARE(combo.property("type").toString(), QStringLiteral("Ty_Normal"));
    }

    void profileImageIsDownloadedOnce()
    {
        tvc::test::HttpTestServer server;
        QVERIFY(server.start());
        server.route("GET", "/face.png", tvc::test::HttpTestResponse::ok(pngBytes(), "image/png"));
        TVCScheComboxItemData withImage = entry(QStringLiteral("i"));
        withImage.imageUrl = server.urlString(QStringLiteral("/face.png"));

        TVCScheduleCombox combo(nullptr, TVCDpiHelper());
        combo.resize(300, 40);
        combo.show();
        combo.showScheduleMenu({withImage});
        // The cache maps an image address to the path of the downloaded file. Its entry marks the
        // end of the download, so the test waits for it before counting requests.
        QVERIFY(tvc::test::waitFor([&]() { return !tvc_schedule_image_cache().value(withImage.imageUrl).isEmpty(); }));
        QCOMPARE(server.requestCount(), 1);
        QVERIFY(QFileInfo::exists(tvc_schedule_image_cache().value(withImage.imageUrl)));
        combo.hideScheduleMenu();
        // Two rows with the same address, shown after the first download has ended; both have to
        // be served from the cache. The 300 ms wait that follows is expected to run out, as no
        // second request may arrive.
        combo.showScheduleMenu({withImage, withImage});
        QCOMPARE(combo.getMenuListWidget()->count(), 2);
        QVERIFY(!server.waitForRequests(2, 300));
        QCOMPARE(server.requestCount(), 1);
    }

    void loadingComboRows()
    {
        TVCLoadingCombox combo(nullptr, TVCDpiHelper());
        combo.resize(300, 40);
        combo.show();
        // The id stored here, not the title, decides which row is marked when the items arrive:
        // "g3" is the third id, hence row 2 below.
        combo.setComboxTitleData(QStringLiteral("Group 3"), QStringLiteral("g3"));
        QSignalSpy chosen(&combo, &TVCLoadingCombox::clickItemIndex);
        TVCLoadingComboxMenu *menu = combo.getMenu();
        QListWidget *list = menu->list();
        const QStringList titles = {QStringLiteral("Group 1"), QStringLiteral("Group 2"), QStringLiteral("Group 3"),
                                    QStringLiteral("Group 4"), QStringLiteral("Group 5"), QStringLiteral("Group 6")};

        // Loading, then the server's answer fills the open menu; the loading row is inert.
        bool checked = false;
        // showLoading returns only once the menu is closed, so the steps are queued beforehand and
        // run inside its event loop. The checked state is taken there too, because it lasts only
        // while the menu is open.
        QTimer::singleShot(0, &combo, [&]() {
            QVERIFY(menu->isVisible());
            checked = combo.isChecked();
            QCOMPARE(list->count(), 1);
            clickRow(list, 0);
            QVERIFY(menu->isVisible());
            // Six titles with a single id do not pair up, so the list must not be filled and stays
            // at one row.
            combo.showItemsWithSelection(titles, {QStringLiteral("g1")});
            QCOMPARE(list->count(), 1);
            combo.showItemsWithSelection(titles, {QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g3"),
                                                  QStringLiteral("g4"), QStringLiteral("g5"), QStringLiteral("g6")});
            QCOMPARE(list->count(), 6);
            QCOMPARE(list->currentRow(), 2);
            const int row = TVCDpiHelper::calculate(&combo, 40);
            const int border = TVCDpiHelper::calculate(&combo, 1);
            // Six rows are capped at five. Unscaled, the list is 5 * 40 + 2 = 202 high and the
            // menu around it 5 * 40 + 4 = 204.
            QCOMPARE(menu->height(), 5 * row + 4 * border);
            QCOMPARE(list->height(), 5 * row + 2 * border);
            // Choosing a row closes the menu, which lets showLoading return; the spy then holds
            // index 1.
            clickRow(list, 1);
        });
        combo.showLoading();
        QVERIFY(checked);
        QVERIFY(!combo.isChecked());
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.constFirst().constFirst().toInt(), 1);

        // A message row is inert too; titles without the stored one mark nothing.
        QTimer::singleShot(0, &combo, [&]() {
            combo.showTitleMessage(QStringLiteral("No groups"));
            clickRow(list, 0);
            QVERIFY(menu->isVisible());
            // The inert row cannot close the menu, so it is closed by hand; otherwise showItems
            // would not return. The spy keeps its one earlier entry, which is why the count stays
            // at 1.
            combo.hideMenu();
        });
        combo.showItems(titles);
        QCOMPARE(chosen.count(), 1);
        QTimer::singleShot(0, &combo, [&]() {
            // The stored title is still "Group 3" and the only row is "Other", so no row label may
            // carry the selected mark.
            for (auto *label : list->findChildren<QLabel *>(QStringLiteral("loadingMenuTitleLabel")))
                QVERIFY(!label->property("selected").toBool());
            combo.hideMenu();
        });
        combo.showItems({QStringLiteral("Other")});
        QCOMPARE(chosen.count(), 1);
    }

    // The combo is never shown here: the colour and the arrow picture have to change with
    // setEnabled itself, not with a later paint or hover.
    void loadingComboLooksFollowTheEnabledState()
    {
        TVCLoadingCombox combo(nullptr, TVCDpiHelper());
        combo.setEnabled(false);
        QCOMPARE(combo.getTitleLabel()->styleSheet(), QStringLiteral("color:#666666;"));
        QVERIFY(combo.getArrowLabel()->styleSheet().contains(QStringLiteral("txt-dropbox-open-disable.svg")));
        combo.setEnabled(true);
        QCOMPARE(combo.getTitleLabel()->styleSheet(), QStringLiteral("color:white;"));
        QVERIFY(combo.getArrowLabel()->styleSheet().contains(QStringLiteral("txt-dropbox-open-normal.svg")));
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, tst_info_combos)

#include "tst_info_combos.moc"
