// The Facebook live-info dialog over the platform and the stand-in: the title's byte limit, the
// OK button while no group is chosen, the game search as the user types, OK outside a broadcast
// (the channel card only), the dialog while living (the live read back, OK updates it), and Cancel
// after Facebook refused the page of a go-live.
#include "FacebookTestChannel.h"
#include "ModalAnswerer.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "TVCApp.h"
#include "TVCLiveInfoFacebook.h"
#include "TVCLoadingComboBox.h"
#include "TestWindowWait.h"

#include <QTextEdit>

#include <QPushButton>
#include <QtTest>

using tvc::test::FacebookStandIn;
using tvc::test::waitFor;

namespace {

constexpr const char *kOtherPageId = "30004";
const QString kStarted = QStringLiteral("Started here");

// The store's broadcast state, as the go-live leaves it while living and after the end.
bool setStoreLiving(bool living)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    store->setBroadcastState(living ? ChannelData::StreamStarted : ChannelData::ReadyState);
    return waitFor([store, living]() { return store->isLiving() == living; });
}

} // namespace

class tst_facebook_live_info : public QObject {
    Q_OBJECT

    FacebookStandIn m_facebook;
    QString m_uuid;
    TVCPlatformFacebook *m_platform = nullptr;

private slots:
    void initTestCase()
    {
        m_platform = tvc::test::prepareFacebook(m_facebook, m_uuid);
        QVERIFY(m_platform);
        m_facebook.setGames({{"1", "Chess"}, {"2", "Chess Online"}, {"3", "Checkers"}, {"4", "Cheese Quest"}});
    }

    void init()
    {
        m_facebook.clearScripts();
        m_facebook.server().clear();
        m_platform->setPrepareLiveInfo(m_platform->defaultLiveInfo());
        m_platform->gameList.clear();
        m_platform->pageList = {{FacebookStandIn::kPageId, FacebookStandIn::kPageName, FacebookStandIn::kPageToken},
                                {kOtherPageId, QStringLiteral("Other Page"), FacebookStandIn::kPageToken}};
    }

    void cleanup()
    {
        TVCPlatformApi::instance()->setLiveStatus(TVCPlatformApi::Normal);
        QVERIFY(setStoreLiving(false));
    }

    // Past 250 UTF-8 bytes the title is cut without splitting a character, with one warning.
    void titleLimit_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("alerts");
        QTest::newRow("250 ASCII") << QString(250, QLatin1Char('a')) << 250 << 0;
        QTest::newRow("251 ASCII") << QString(251, QLatin1Char('a')) << 250 << 1;
        QTest::newRow("84 three-byte") << QString(84, QChar(0xD55C)) << 83 << 1;
    }
    void titleLimit()
    {
        QFETCH(QString, title);
        QFETCH(int, length);
        QFETCH(int, alerts);
        TVCLiveInfoFacebook dialog(m_platform);
        tvc::test::ModalAnswerer answerer;
        dialog.titleEdit()->setText(title);
        QVERIFY(waitFor([&]() { return dialog.titleEdit()->text().size() == length; }));
        QTRY_COMPARE(int(answerer.texts.size()), alerts);
        QVERIFY(dialog.titleEdit()->text().toUtf8().size() <= TVCLiveInfoFacebook::kTitleBytes);
        if (alerts)
            QVERIFY(answerer.said(QStringLiteral("facebook.liveinfo.title.max.length")));
    }

    // A group or page target waits for its choice; the timeline always has a privacy.
    void okNeedsAGroup()
    {
        TVCLiveInfoFacebook dialog(m_platform);
        QVERIFY(dialog.okButtonWidget()->isEnabled());
        dialog.chooseTarget(1);
        QCOMPARE(dialog.secondCombo()->getComboxTitle(), QStringLiteral("facebook.liveinfo.Select.Group"));
        QVERIFY(dialog.secondCombo()->getComboxData().isEmpty());
        QVERIFY(!dialog.okButtonWidget()->isEnabled());
        m_platform->groupList = {{FacebookStandIn::kGroupId, FacebookStandIn::kGroupName, QString()}};
        dialog.chooseSecondObject(0);
        QCOMPARE(dialog.secondCombo()->getComboxData(), QString(FacebookStandIn::kGroupId));
        QVERIFY(dialog.okButtonWidget()->isEnabled());
        dialog.chooseTarget(0);
        QCOMPARE(dialog.secondCombo()->getComboxData(), TVCPlatformFacebook::kPrivacyEveryone);
        QVERIFY(dialog.okButtonWidget()->isEnabled());
        m_platform->groupList.clear();
    }

    // Each keystroke searches anew; the list shows the last search's games, and a click takes one.
    void gameSearch()
    {
        TVCLiveInfoFacebook dialog(m_platform);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(tvc::test::waitForWindowActive(&dialog));
        dialog.gameEdit()->setFocus();
        QVERIFY(waitFor([&]() { return dialog.gameEdit()->hasFocus(); }));
        QTest::keyClicks(dialog.gameEdit(), QStringLiteral("che"));
        QVERIFY(waitFor([&]() {
            return dialog.gameList()->count() == 4 && dialog.gameList()->item(0)->text() == QLatin1String("Chess");
        }));
        QStringList queries;
        for (const auto &request : m_facebook.graphRequests("search"))
            queries << request.queryValue("q");
        // Each keystroke's search aborts the one before: those that had not started are never sent.
        QVERIFY(!queries.isEmpty());
        QCOMPARE(queries.last(), QStringLiteral("che"));
        for (const QString &query : queries)
            QVERIFY(QStringLiteral("che").startsWith(query));
        QVERIFY(dialog.gameList()->isVisible());

        QTest::keyClicks(dialog.gameEdit(), QStringLiteral("xx"));
        QVERIFY(waitFor([&]() { return dialog.gameList()->count() == 1; }));
        QCOMPARE(dialog.gameList()->item(0)->text(), QStringLiteral("facebook.liveinfo.game.empty.list"));
        QVERIFY(!(dialog.gameList()->item(0)->flags() & Qt::ItemIsSelectable));

        dialog.gameEdit()->setText(QStringLiteral("Chess"));
        QVERIFY(waitFor([&]() { return dialog.gameList()->count() == 2; }));
        emit dialog.gameList()->itemClicked(dialog.gameList()->item(1));
        QCOMPARE(dialog.gameEdit()->text(), QStringLiteral("Chess Online"));
        QVERIFY(!dialog.gameList()->isVisible());
        // The search for the chosen name answers, and the popup stays hidden.
        QVERIFY(waitFor([&]() { return m_platform->gameList.size() == 1; }));
        QCOMPARE(m_platform->getGameIdByName(QStringLiteral("Chess Online")), QStringLiteral("2"));
        QVERIFY(!dialog.gameList()->isVisible());
    }

    // OK outside a broadcast checks the permission and refreshes the card; no live video is made.
    void okOutsideABroadcast()
    {
        TVCLiveInfoFacebook dialog(m_platform);
        dialog.titleEdit()->setText(QStringLiteral("Later"));
        const int lives = m_facebook.liveVideos().size();
        dialog.on_okButton_clicked();
        QVERIFY(waitFor([&]() { return dialog.result() == QDialog::Accepted; }, 10000));
        QCOMPARE(m_facebook.graphLines(), (QStringList{"GET me/permissions", "GET me"}));
        QCOMPARE(m_facebook.liveVideos().size(), lives);
        QCOMPARE(m_platform->getPrepareLiveInfo().title, QStringLiteral("Later"));
    }

    // Opened while living, the dialog reads the live back from Facebook (title and description;
    // on the timeline the privacy too) and locks the target; OK updates the live video, and a
    // refused update shows the no-permission alert and keeps the record as it was.
    void whileLiving_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("updateError");
        QTest::newRow("timeline") << 0 << 0;
        QTest::newRow("page") << 2 << 0;
        QTest::newRow("timeline, update refused") << 0 << 100;
    }
    void whileLiving()
    {
        QFETCH(int, target);
        QFETCH(int, updateError);
        if (target == 0)
            tvc::test::prepareLive(m_platform, 0, TVCPlatformFacebook::kPrivacyEveryone,
                                   m_platform->getItemName(TVCPlatformFacebook::kPrivacyEveryone,
                                                           QStringLiteral("FacebookPrivacyItemType")),
                                   kStarted);
        else
            tvc::test::prepareLive(m_platform, 2, FacebookStandIn::kPageId, FacebookStandIn::kPageName, kStarted);
        bool started = false;
        m_platform->startLive([&started](TVCAPIFacebookType result) { started = result == TVCAPIFacebookSuccess; });
        QVERIFY(waitFor([&started]() { return started; }, 10000));
        const QString liveId = m_platform->getPrepareLiveInfo().liveVideoId;
        const int lives = m_facebook.liveVideos().size();
        // Meanwhile the live was renamed on Facebook and made private.
        m_facebook.setBody("GET", liveId.toUtf8(), R"({"title":"Renamed on Facebook","description":"Said there"})");
        m_facebook.setReportedPrivacy(QStringLiteral("SELF"));
        QVERIFY(setStoreLiving(true));
        m_facebook.server().clear();

        TVCLiveInfoFacebook dialog(m_platform);
        tvc::test::ModalAnswerer answerer;
        dialog.show();
        QVERIFY(waitFor([&]() { return dialog.titleEdit()->text() == QLatin1String("Renamed on Facebook"); }, 10000));
        QCOMPARE(dialog.descriptionEdit()->toPlainText(), QStringLiteral("Said there"));
        QVERIFY(!dialog.firstCombo()->isEnabled());
        QCOMPARE(dialog.secondCombo()->isEnabled(), target == 0);
        if (target == 0)
            QVERIFY(waitFor([&]() { return dialog.secondCombo()->getComboxData() == TVCPlatformFacebook::kPrivacySelf; }, 10000));
        QVERIFY(waitFor([&]() { return !dialog.getIsLoading(); }, 10000));
        QCOMPARE(m_facebook.graphRequests(liveId.toUtf8(), "GET").size(), 1);
        QCOMPARE(m_facebook.graphRequests(m_platform->getPrepareLiveInfo().videoId.toUtf8(), "GET").size(), target == 0 ? 1 : 0);
        const FacebookPrepareLiveInfo before = m_platform->getPrepareLiveInfo();
        QCOMPARE(before.title, QStringLiteral("Renamed on Facebook"));

        m_facebook.clearScripts();
        m_facebook.setReportedPrivacy(QStringLiteral("SELF"));
        if (updateError)
            m_facebook.setGraphError("POST", liveId.toUtf8(), updateError);
        dialog.titleEdit()->setText(QStringLiteral("Renamed in the studio"));
        dialog.on_okButton_clicked();
        if (updateError) {
            QVERIFY(waitFor([&]() { return answerer.said(QStringLiteral("facebook.living.no.living.permissions")); }, 10000));
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(dialog.isVisible());
            QCOMPARE(m_platform->getPrepareLiveInfo().title, before.title);
            QCOMPARE(m_platform->getPrepareLiveInfo().secondObjectId, before.secondObjectId);
        } else {
            QVERIFY(waitFor([&]() { return dialog.result() == QDialog::Accepted; }, 10000));
            QVERIFY(answerer.texts.isEmpty());
            QCOMPARE(m_facebook.liveVideos().constLast().title, QStringLiteral("Renamed in the studio"));
        }
        // No second live video: the running one was updated.
        QCOMPARE(m_facebook.liveVideos().size(), lives);
        m_facebook.clearScripts();
        m_facebook.setReportedPrivacy(QStringLiteral("EVERYONE"));
    }

    // Facebook refuses the page of a go-live: the refused-permission alert, the dialog stays with
    // the platform's record as before; Cancel then moves the platform back to the timeline when
    // that record was the refused page, and keeps any other target.
    void cancelAfterRefusedPage_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("backToTimeline");
        const QString page = QString::fromLatin1(FacebookStandIn::kPageId);
        const QString refused = QStringLiteral("facebook.liveinfo.living.permission.refused");
        QTest::newRow("refused page was chosen before") << page << 100 << refused << true << true;
        QTest::newRow("refused with 190") << page << 190 << refused << true << true;
        QTest::newRow("another page before") << QString(kOtherPageId) << 100 << refused << true << false;
        QTest::newRow("failed otherwise") << page << 1 << "LiveInfo.live.error.update.failed" << false << false;
    }
    void cancelAfterRefusedPage()
    {
        QFETCH(QString, before);
        QFETCH(int, code);
        QFETCH(QString, alert);
        QFETCH(bool, refused);
        QFETCH(bool, backToTimeline);
        tvc::test::prepareLive(m_platform, 2, before, m_platform->getItemName(before, QStringLiteral("FacebookPageItemType")),
                               kStarted);
        TVCPlatformApi::instance()->setLiveStatus(TVCPlatformApi::PrepareLive);
        m_facebook.setGraphError("POST", QByteArray(FacebookStandIn::kPageId) + "/live_videos", code);

        TVCLiveInfoFacebook dialog(m_platform);
        tvc::test::ModalAnswerer answerer;
        dialog.chooseSecondObject(0);
        QCOMPARE(dialog.secondCombo()->getComboxData(), QString(FacebookStandIn::kPageId));
        dialog.on_okButton_clicked();
        QVERIFY(waitFor([&]() { return answerer.said(alert); }, 10000));
        QCOMPARE(int(answerer.texts.size()), 1);
        QCOMPARE(dialog.failedIds(), refused ? QStringList{FacebookStandIn::kPageId} : QStringList());
        QCOMPARE(m_platform->getPrepareLiveInfo().secondObjectId, before);

        dialog.on_cancelButton_clicked();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        const FacebookPrepareLiveInfo &after = m_platform->getPrepareLiveInfo();
        if (backToTimeline) {
            QCOMPARE(after.firstObjectName, m_platform->getTargetNames().value(0));
            QCOMPARE(after.secondObjectId, TVCPlatformFacebook::kPrivacyEveryone);
        } else {
            QCOMPARE(after.firstObjectName, m_platform->getTargetNames().value(2));
            QCOMPARE(after.secondObjectId, before);
        }
    }
};

TVC_TEST_MAIN_STUDIO(tst_facebook_live_info)
#include "tst_facebook_live_info.moc"
