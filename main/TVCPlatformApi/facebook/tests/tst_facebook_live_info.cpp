// The Facebook live-info dialog over the platform and the stand-in: the title's byte limit, the
// OK button while no group is chosen, the game search as the user types, and OK outside a
// broadcast (the channel card only).
#include "FacebookTestChannel.h"
#include "ModalAnswerer.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "TVCApp.h"
#include "TVCLiveInfoFacebook.h"
#include "TVCLoadingComboBox.h"

#include <QPushButton>
#include <QtTest>

using tvc::test::FacebookStandIn;
using tvc::test::waitFor;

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
        m_facebook.server().clear();
        m_platform->setPrepareLiveInfo(m_platform->defaultLiveInfo());
        m_platform->gameList.clear();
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
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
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
};

TVC_TEST_MAIN_STUDIO(tst_facebook_live_info)
#include "tst_facebook_live_info.moc"
