// The community live-info dialog offscreen against the stand-in: the 500-character limit, OK
// outside and inside a broadcast's preparation with each outcome of the live's create, the
// buttons' order, and the locked form while living.
#include "CirkloStandIn.h"
#include "ModalAnswerer.h"
#include "PlatformTestSetup.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "ChannelCommonFunctions.h"
#include "TVCChannelDataAPI.h"
#include "TVCLiveInfoCirklo.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformCirklo.h"
#include "channel-data.h"
#include "paths.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using tvc::test::CirkloStandIn;
using tvc::test::ModalAnswerer;
using tvc::test::waitFor;

namespace {

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

TVCPlatformApi *api()
{
    return TVCPlatformApi::instance();
}

} // namespace

class tst_cirklo_live_info : public QObject {
    Q_OBJECT

    CirkloStandIn m_cirklo;
    // Key of the shared channel in the store. dialog() looks the channel up by it, and
    // expiredToken() expects it in the signal.
    QString m_uuid;
    // Declared before the dialog built on it, so that member destruction, which runs in reverse
    // order, removes the dialog first.
    std::unique_ptr<TVCPlatformCirklo> m_platform;
    std::unique_ptr<TVCLiveInfoCirklo> m_dialog;

    // Call it once per test, after setting the state the dialog should open in. The platform is
    // replaced before the dialog, so a second call would destroy the old platform while the old
    // dialog still exists.
    TVCLiveInfoCirklo *dialog()
    {
        m_platform = std::make_unique<TVCPlatformCirklo>();
        m_platform->setInitData(store()->getChannelInfo(m_uuid));
        m_dialog = std::make_unique<TVCLiveInfoCirklo>(m_platform.get());
        m_dialog->show();
        return m_dialog.get();
    }

    // Needs an open m_dialog. findChild gives null when the name or the type doesn't match, and
    // the callers use the result unchecked.
    template<typename T> T *child(const char *name) const { return m_dialog->findChild<T *>(QLatin1String(name)); }

    void pressOk() { child<QPushButton>("okButton")->click(); }

private slots:
    void initTestCase()
    {
        QVERIFY(tvc::test::preparePlatformStudio());
        QVERIFY(m_cirklo.start(QStringLiteral("rtmp://127.0.0.1:1935/live")));
        QVERIFY(m_cirklo.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini"))));
        m_cirklo.setCommunities({{QStringLiteral("One"), QStringLiteral("k-one"), QString()}});
        // Tokens are issued before the record is built because the record takes copies of both.
        m_cirklo.issueTokens();
        QVariantMap record = ChannelData::createDefaultChannelInfoMap(QStringLiteral("CIRKLO"), ChannelData::PlatformChannel);
        record.insert(channel_data::g_subChannelId, QStringLiteral("k-one"));
        record.insert(channel_data::g_refreshToken, m_cirklo.refreshToken());
        record.insert(channel_data::g_accessToken, m_cirklo.accessToken());
        store()->addChannelInfo(record, false);
        m_uuid = record.value(channel_data::g_channelUUID).toString();
    }

    // Qt Test runs this before every test and every data row, so a failure, a create result or a
    // PrepareLive status set by one doesn't reach the next, and request counts start from zero.
    void init()
    {
        m_cirklo.clearFailures();
        m_cirklo.setCreateResult(0);
        m_cirklo.endLiveByHost();
        m_cirklo.server().clear();
        api()->liveStatus = TVCPlatformApi::Normal;
    }

    void cleanup()
    {
        m_dialog.reset();
        m_platform.reset();
    }

    // Pasting 600 characters leaves the first 500, one alert, the cursor at the end.
    void descriptionLimit()
    {
        dialog();
        QPlainTextEdit *edit = child<QPlainTextEdit>("plainTextEdit");
        // Must exist before the text is set: the alert is counted right after setPlainText, with
        // no wait.
        ModalAnswerer alerts;
        // Two letters show which end is cut: the first 500 characters are 300 a's and 200 b's,
        // while the last 500 would be 200 a's and 300 b's.
        const QString text = QString(300, QLatin1Char('a')) + QString(300, QLatin1Char('b'));
        edit->setPlainText(text);
        QCOMPARE(edit->toPlainText(), text.left(500));
        QCOMPARE(alerts.texts.size(), 1);
        QVERIFY(alerts.said(QStringLiteral("Live.Check.Cirklo.Description.Max.Limit")));
        QCOMPARE(edit->textCursor().position(), 500);
        // Exactly 500 characters are still allowed, so the alert count stays at one.
        edit->setPlainText(QString(500, QLatin1Char('c')));
        QCOMPARE(alerts.texts.size(), 1);
    }

    // Outside a preparation OK only keeps the text as the title; the next opening shows it.
    void okOutsidePreparation()
    {
        dialog();
        child<QPlainTextEdit>("plainTextEdit")->setPlainText(QStringLiteral("Evening talk"));
        pressOk();
        QCOMPARE(m_dialog->result(), 1);
        QCOMPARE(QString::fromStdString(m_platform->title), QStringLiteral("Evening talk"));
        QCOMPARE(m_cirklo.server().requestCount(), 0);
        // Built on the same platform rather than through dialog(), which would make a new platform
        // without the saved title.
        m_dialog = std::make_unique<TVCLiveInfoCirklo>(m_platform.get());
        QCOMPARE(child<QPlainTextEdit>("plainTextEdit")->toPlainText(), QStringLiteral("Evening talk"));
    }

    // During a preparation Cancel stands before OK; OK with an empty text still creates the live.
    void okCreatesTheLive()
    {
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        dialog();
        auto *row = m_dialog->findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout_2"));
        QVERIFY(row->indexOf(child<QPushButton>("cancelButton")) < row->indexOf(child<QPushButton>("okButton")));
        pressOk();
        QVERIFY(waitFor([this]() { return !m_dialog->isVisible(); }, 20000));
        QCOMPARE(m_dialog->result(), 1);
        QVERIFY(!m_dialog->getIsLoading());
        const auto sent = m_cirklo.requestsTo("/live/create", "POST");
        QCOMPARE(sent.size(), 1);
        // Presence is checked on its own, since comparing with QString() only shows that the value
        // is empty.
        QVERIFY(sent[0].hasQueryItem(QStringLiteral("description")));
        QCOMPARE(sent[0].queryValue(QStringLiteral("description")), QString());
        QVERIFY(m_platform->liveCreated);
    }

    // A refusal keeps the dialog open without the overlay for another try.
    void refusalKeepsTheDialog()
    {
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        m_cirklo.setCreateResult(60903);
        dialog();
        ModalAnswerer alerts;
        pressOk();
        // Waits for both, because a dialog that isn't loading could also be one whose request
        // hasn't gone out yet.
        QVERIFY(waitFor([this]() { return m_cirklo.requestsTo("/live/create").size() == 1 && !m_dialog->getIsLoading(); },
                        20000));
        QVERIFY(waitFor([&alerts]() { return alerts.said(QStringLiteral("Live.Check.Cirklo.Have.Broardcast")); }));
        QVERIFY(m_dialog->isVisible());
        QVERIFY(!m_platform->liveCreated);
    }

    // A rejected token closes the dialog; only an answered alert reports the channel expired.
    void expiredToken_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("alert answered") << true;
        QTest::newRow("alert closed") << false;
    }
    void expiredToken()
    {
        QFETCH(bool, answered);
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        m_cirklo.setFailure("POST", "/live/create", CirkloStandIn::Failure::Unauthorized);
        dialog();
        // The spy has to be connected before OK is pressed, or it would miss the signal.
        QSignalSpy expired(store(), &TVCChannelDataAPI::channelExpired);
        ModalAnswerer alerts;
        // The "alert closed" row sets closeOnly to true and expects no signal; the "alert
        // answered" row sets it to false and expects one.
        alerts.closeOnly = !answered;
        pressOk();
        QVERIFY(waitFor([this]() { return !m_dialog->isVisible(); }, 20000));
        QCOMPARE(m_dialog->result(), 0);
        QVERIFY(alerts.said(QStringLiteral("Live.Check.LiveInfo.Refresh.Cirklo.Expired")));
        QCOMPARE(expired.count(), answered ? 1 : 0);
        // The spy is empty in the other row, so its first entry may only be read here.
        if (answered) {
            QCOMPARE(expired[0][0].toString(), m_uuid);
            QCOMPARE(expired[0][1].toBool(), false);
        }
    }

    // While living the description is locked.
    void lockedWhileLiving()
    {
        store()->setBroadcastState(ChannelData::StreamStarted);
        QVERIFY(tvc::test::storeSettled());
        dialog();
        // Restored before the checks because a failing QVERIFY leaves the function at once and
        // init() doesn't reset this state. The form must therefore stay locked from the state it
        // was opened in.
        store()->setBroadcastState(ChannelData::ReadyState);
        QVERIFY(tvc::test::storeSettled());
        QVERIFY(!child<QPushButton>("okButton")->isEnabled());
        QVERIFY(!child<QPlainTextEdit>("plainTextEdit")->isEnabled());
        // Property names are case-sensitive, so this is a dynamic property and not Qt's own
        // readOnly.
        QCOMPARE(child<QPlainTextEdit>("plainTextEdit")->property("readonly").toBool(), true);
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
TVC_TEST_MAIN_STUDIO(tst_cirklo_live_info)
#include "tst_cirklo_live_info.moc"
