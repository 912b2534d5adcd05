// The video-service live-info dialog offscreen against the stand-in: what a missing profile or
// board disables, the profile and board menus, the board's country texts, the title limit and
// default, "New" giving back what was typed, one save for a double OK, and the locks while living.
#include "ModalAnswerer.h"
#include "ZorbiTestSetup.h"
#include "TestWait.h"
#include "ZorbiStandIn.h"

#include "ChannelCommonFunctions.h"
#include "TVCChannelDataAPI.h"
#include "TVCDateTime.h"
#include "TVCLiveInfoZorbi.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformZorbi.h"
#include "TVCScheduleComboBox.h"
#include "TVCThumbnailButton.h"
#include "channel-data.h"
#include "frontkit.h"
#include "paths.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>

using tvc::test::ModalAnswerer;
using tvc::test::waitFor;
using tvc::test::ZorbiStandIn;

namespace {

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

TVCPlatformApi *api()
{
    return TVCPlatformApi::instance();
}

// Reads each row's item data in row order, so tests can check a menu's content without painting
// it. A combo that has no list widget yet gives an empty list, which lets the waits below poll
// this while a menu is still being filled.
QList<TVCScheComboxItemData> menuEntries(TVCScheduleCombox *combo)
{
    QList<TVCScheComboxItemData> entries;
    QListWidget *list = combo->getMenuListWidget();
    for (int i = 0; list && i < list->count(); ++i)
        entries << list->item(i)->data(Qt::UserRole).value<TVCScheComboxItemData>();
    return entries;
}

ZorbiProfile tester()
{
    ZorbiProfile profile;
    profile.memberId = QString::fromLatin1(ZorbiStandIn::kMemberId);
    profile.nickname = QStringLiteral("Tester");
    return profile;
}

} // namespace

// One channel record serves the whole run, while the platform and the dialog are built anew for
// each test function. Tests set the live status and the stored profile first and call dialog()
// afterwards, since the form's state is checked right after it is built.
class tst_zorbi_live_info : public QObject {
    Q_OBJECT

    ZorbiStandIn m_zorbi;
    QString m_uuid;
    // Declared before the dialog, which is given its raw pointer: members are destroyed in reverse
    // order, so the dialog goes first here too.
    std::unique_ptr<TVCPlatformZorbi> m_platform;
    std::unique_ptr<TVCLiveInfoZorbi> m_dialog;

    // Builds and shows a dialog on the current platform. The fixture keeps ownership, so the
    // returned pointer is good only until the next call or cleanup().
    TVCLiveInfoZorbi *dialog()
    {
        m_dialog = std::make_unique<TVCLiveInfoZorbi>(m_platform.get());
        m_dialog->show();
        return m_dialog.get();
    }

    // Rewrites the channel's record with the tester's profile, or with an empty value that
    // replaces one left by an earlier test. It waits until the store has settled, so what follows
    // reads the new record.
    void storeProfile(bool withProfile)
    {
        QVariantMap record = store()->getChannelInfo(m_uuid);
        record.insert(channel_data::g_zorbiProfileData, withProfile ? QVariant(tester().profileToVariantMap()) : QVariant());
        store()->setChannelInfos(record, false);
        QVERIFY(tvc::test::storeSettled());
    }

    // The tester chosen in the profile menu once the service's list filled it.
    void chooseProfile()
    {
        // The signal stands for the user's press and makes the dialog ask for the list. The answer
        // arrives through the event loop, hence the wait for exactly one entry with the tester's
        // id.
        emit m_dialog->profileCombox->pressed();
        QVERIFY(waitFor([this]() {
            const auto entries = menuEntries(m_dialog->profileCombox);
            return entries.size() == 1 && entries[0].id == QLatin1String(ZorbiStandIn::kMemberId);
        }));
        m_dialog->profileCombox->hideScheduleMenu();
        m_dialog->profileMenuItemClick(QString::fromLatin1(ZorbiStandIn::kMemberId));
        QCOMPARE(m_platform->selectedProfile.memberId, QString(ZorbiStandIn::kMemberId));
    }

    // The tester, then the board with that id in the board menu.
    void chooseProfileAndBoard(int boardId)
    {
        chooseProfile();
        emit m_dialog->boardCombox->pressed();
        // Three rows are the group header and the two boards; fewer means the list has not arrived
        // yet.
        QVERIFY(waitFor([this]() { return menuEntries(m_dialog->boardCombox).size() == 3; }));
        m_dialog->boardCombox->hideScheduleMenu();
        m_dialog->boardMenuItemClick(QString::number(boardId));
    }

private slots:
    void initTestCase()
    {
        m_uuid = tvc::test::prepareZorbiStudio(m_zorbi);
        QVERIFY(!m_uuid.isEmpty());
    }

    // Brings back the same start for each test: empty request log, no scripted answers, status
    // Normal, no stored profile. The profile has to be cleared before setInitData() reads the
    // record, or the platform would begin with the previous test's profile.
    void init()
    {
        m_zorbi.server().clear();
        m_zorbi.clearScripts();
        api()->liveStatus = TVCPlatformApi::Normal;
        storeProfile(false);
        m_platform = std::make_unique<TVCPlatformZorbi>();
        m_platform->setInitData(store()->getChannelInfo(m_uuid));
        // The start and post read the active video-service platform.
        m_platform->isActive = true;
        api()->setActivePlatforms({m_platform.get()});
    }

    void cleanup()
    {
        m_dialog.reset();
        api()->setActivePlatforms({});
        m_platform.reset();
        QCOMPARE(m_zorbi.refusals(), QStringList());
    }

    // No profile: schedule, board, title, OK and Rehearsal are off; a profile without a board
    // leaves OK off and hides the board details; with a board everything is on.
    void profileAndBoardGateTheForm()
    {
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        dialog();
        QVERIFY(!m_dialog->scheCombox->isEnabled());
        QVERIFY(!m_dialog->boardCombox->isEnabled());
        QVERIFY(!m_dialog->lineEditTitle->isEnabled());
        QVERIFY(!m_dialog->okButton->isEnabled());
        QVERIFY(!m_dialog->rehearsalButton->isEnabled());
        QVERIFY(m_dialog->rehearsalButton->isVisibleTo(m_dialog.get()));

        chooseProfile();
        QVERIFY(m_dialog->scheCombox->isEnabled());
        QVERIFY(m_dialog->boardCombox->isEnabled());
        QVERIFY(m_dialog->lineEditTitle->isEnabled());
        QVERIFY(!m_dialog->okButton->isEnabled());
        // A chosen profile alone must not show the board details; they appear only after the board
        // click at the end.
        QVERIFY(m_dialog->userWidget->isHidden());

        // The board menu: the group header and its two star boards, the paid one marked.
        emit m_dialog->boardCombox->pressed();
        QVERIFY(waitFor([this]() { return menuEntries(m_dialog->boardCombox).size() == 3; }));
        const auto boards = menuEntries(m_dialog->boardCombox);
        QCOMPARE(boards[0].type, int(TVCScheComboxItemType::Header));
        QCOMPARE(boards[1].id, QStringLiteral("11"));
        QCOMPARE(boards[2].id, QStringLiteral("12"));
        m_dialog->boardCombox->hideScheduleMenu();
        m_dialog->boardMenuItemClick(QStringLiteral("11"));
        QVERIFY(m_dialog->okButton->isEnabled());
        QVERIFY(m_dialog->rehearsalButton->isEnabled());
        QVERIFY(!m_dialog->userWidget->isHidden());
    }

    // Each row runs countryTexts() once, with init() and cleanup() around it. An empty "left"
    // means the country line is expected to be hidden.
    void countryTexts_data()
    {
        QTest::addColumn<QStringList>("included");
        QTest::addColumn<QStringList>("excluded");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << QStringList() << QStringList() << QString() << QString();
        QTest::newRow("one excluded") << QStringList() << QStringList{"JP"}
                                      << "LiveInfo.live.title.board.country.unlist" << "Japan";
        // With KR, US and JP only the first country is named: "Korea" is followed directly by the
        // key of the "other" text, which covers the remaining two. The keys themselves are
        // expected, not translations.
        QTest::newRow("three included") << QStringList{"KR", "US", "JP"} << QStringList()
                                        << "LiveInfo.live.title.board.country.list"
                                        << "KoreaLiveInfo.live.title.board.country.other";
    }
    void countryTexts()
    {
        QFETCH(QStringList, included);
        QFETCH(QStringList, excluded);
        QFETCH(QString, left);
        QFETCH(QString, shown);
        ZorbiRegionData::instance().countries = {{"KR", "Korea"}, {"US", "United States"}, {"JP", "Japan"}};
        storeProfile(true);
        ZorbiBoard board;
        board.boardId = 21;
        board.title = QStringLiteral("Board");
        board.includedCountries = QJsonArray::fromStringList(included);
        board.excludedCountries = QJsonArray::fromStringList(excluded);
        // The board goes straight into the platform's list, so the click on id 21 works without
        // opening the menu or asking the service.
        m_platform->boardList = {board};
        dialog();
        m_dialog->boardMenuItemClick(QStringLiteral("21"));
        QCOMPARE(m_dialog->countryLabel->isVisibleTo(m_dialog.get()), !left.isEmpty());
        if (left.isEmpty())
            return;
        QCOMPARE(m_dialog->countryLeftLabel->text(), left);
        QCOMPARE(m_dialog->countryLabel->text(), shown);
    }

    // 100 characters stay without an alert; 101 are cut to 100 with one alert. A blank title
    // saves the default title of the profile.
    void titleLimitAndDefault()
    {
        storeProfile(true);
        dialog();
        // Has to exist before a title goes over the limit, because it collects the texts of the
        // alerts that open.
        ModalAnswerer alerts;
        m_dialog->lineEditTitle->setText(QString(100, QLatin1Char('a')));
        // Gives a late alert time to open; comparing at once could pass too early.
        QTest::qWait(30);
        QCOMPARE(alerts.texts.size(), 0);
        // A different letter from the first title, so the 100 characters left are known to come
        // from this one.
        m_dialog->lineEditTitle->setText(QString(101, QLatin1Char('b')));
        QVERIFY(waitFor([&alerts]() { return alerts.texts.size() == 1; }));
        QCOMPARE(m_dialog->lineEditTitle->text(), QString(100, QLatin1Char('b')));
        QVERIFY(alerts.said(QStringLiteral("LiveInfo.Title.Length.Check.arg")));

        m_platform->selectedBoard.boardId = 11;
        m_dialog->lineEditTitle->setText(QStringLiteral("   "));
        m_dialog->okButtonClicked();
        // Checked without a wait: in status Normal the save is done when okButtonClicked()
        // returns. 1 is QDialog::Accepted.
        QCOMPARE(m_dialog->result(), 1);
        QCOMPARE(m_platform->getLiveData().title, TVCPlatformZorbi::getDefaultTitle(QStringLiteral("Tester")));
        // Keeps the comparison above from passing with two empty titles.
        QVERIFY(!m_platform->getLiveData().title.isEmpty());
    }

    // Switching to a schedule and back to "New" gives back the typed title and board; the
    // schedule menu leaves the chosen schedule out and offers "New" first while one is chosen.
    void newGivesBackWhatWasTyped()
    {
        storeProfile(true);
        const qint64 now = tvc_now_time_t();
        // The start time is in milliseconds, ten minutes ahead: a clock of 1700000000 s gives
        // 1700000600000. Board 12 differs from the typed board 11, so a switch shows in the board
        // as well as in the title.
        const QJsonArray schedules{QJsonObject{
            {"videoSeq", 31},
            {"title", "Planned"},
            {"onAirStartAt", (now + 600) * 1000},
            {"post", QJsonObject{{"author", QJsonObject{{"memberId", ZorbiStandIn::kMemberId}, {"nickname", "Tester"}}},
                                 {"board", QJsonObject{{"boardId", 12}, {"title", "Members"}}}}}}};
        m_zorbi.script("GET", "/video/v1.0/live/startable", 200, QJsonDocument(schedules).toJson());
        dialog();
        m_platform->selectedBoard.boardId = 11;
        m_dialog->lineEditTitle->setText(QStringLiteral("Typed"));
        QCoreApplication::processEvents();
        emit m_dialog->scheCombox->pressed();
        QVERIFY(waitFor([this]() {
            const auto entries = menuEntries(m_dialog->scheCombox);
            return !entries.isEmpty() && entries.last().id == QLatin1String("31");
        }));
        m_dialog->scheCombox->hideScheduleMenu();
        m_dialog->scheduleItemClick(QStringLiteral("31"));
        QCOMPARE(m_dialog->lineEditTitle->text(), QStringLiteral("Planned"));
        QVERIFY(!m_dialog->lineEditTitle->isEnabled());
        QVERIFY(!m_dialog->boardCombox->isEnabled());
        QCOMPARE(m_platform->selectedBoard.boardId, 12);
        emit m_dialog->scheCombox->pressed();
        // The log was cleared in init(), so two requests mean the menu was fetched again and the
        // rows read next are not those of the first opening.
        QVERIFY(waitFor([this]() { return m_zorbi.requestsTo("/video/v1.0/live/startable").size() == 2; }));
        QVERIFY(waitFor([this]() {
            const auto entries = menuEntries(m_dialog->scheCombox);
            // The only schedule is the chosen one and is left out, so "New" is both the first and
            // the last row.
            return !entries.isEmpty() && entries.last().title == QLatin1String("New");
        }));
        for (const TVCScheComboxItemData &entry : menuEntries(m_dialog->scheCombox))
            QVERIFY(entry.id != QLatin1String("31"));
        m_dialog->scheCombox->hideScheduleMenu();
        m_dialog->scheduleItemClick(QString());
        QCOMPARE(m_dialog->lineEditTitle->text(), QStringLiteral("Typed"));
        QCOMPARE(m_platform->selectedBoard.boardId, 11);
    }

    // A second OK while the first save runs is ignored: one start reaches the service.
    void doubleOkSavesOnce()
    {
        // In this status OK also starts the live and posts it, so the dialog closes only after the
        // service has answered; hence the long wait below.
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        storeProfile(true);
        dialog();
        chooseProfileAndBoard(11);
        m_dialog->okButtonClicked();
        m_dialog->okButtonClicked();
        QVERIFY(waitFor([this]() { return m_dialog->result() == 1; }, 20000));
        QCOMPARE(m_zorbi.requestsTo("/video/v1.0/live", "POST").size(), 1);
        QCOMPARE(m_zorbi.requestsTo("/post/v1.0/board-11/posts", "POST").size(), 1);
        // Ends the live this test started and waits for the end request, so that it does not turn
        // up in the next test's log.
        m_platform->requestStopLive(nullptr);
        QVERIFY(waitFor([this]() { return !m_zorbi.requestLines().filter(QStringLiteral("_end")).isEmpty(); }));
    }

    // The stored profile matters: without one the schedule, board and title are off anyway, and
    // the test would pass without the live status locking anything.
    void livingLocksTheMenusAndTitle()
    {
        storeProfile(true);
        api()->liveStatus = TVCPlatformApi::Living;
        dialog();
        QVERIFY(!m_dialog->profileCombox->isEnabled());
        QVERIFY(!m_dialog->boardCombox->isEnabled());
        QVERIFY(!m_dialog->scheCombox->isEnabled());
        QVERIFY(!m_dialog->lineEditTitle->isEnabled());
        QVERIFY(!m_dialog->rehearsalButton->isVisibleTo(m_dialog.get()));
        // Cancel must be the last item of the row: with three items its index is 2. A button
        // missing from the layout gives -1.
        QCOMPARE(m_dialog->buttonRow->indexOf(m_dialog->cancelButton), m_dialog->buttonRow->count() - 1);
    }
};

TVC_TEST_MAIN_STUDIO(tst_zorbi_live_info)
#include "tst_zorbi_live_info.moc"
