// The TV live-info dialog offscreen: when Rehearsal shows, the title limit, an unchanged OK
// while living, going back from a scheduled entry to "New", a scheduled entry the service no
// longer has, and a save the service refuses.
#include "HttpTestServer.h"
#include "ModalAnswerer.h"
#include "PlatformTestSetup.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "ChannelCommonFunctions.h"
#include "TVCChannelDataAPI.h"
#include "TVCLiveInfoKeltoTV.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKeltoTV.h"
#include "TVCPlatformKinds.h"
#include "TVCThumbnailButton.h"
#include "channel-data.h"

#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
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

// Returns the uuid that createDefaultChannelInfoMap put into the record, the key by which the
// cases find the channel again in the store. Both channels get the same g_subChannelId, so
// requests for either would go to "/channels/chan-9/..."; uuid and nick tell them apart.
QString addChannel(const QString &nick)
{
    QVariantMap record =
        ChannelData::createDefaultChannelInfoMap(QStringLiteral("KELTO TV"), ChannelData::PlatformChannel);
    record.insert(QStringLiteral("cookie"), QStringLiteral("KID_SES=s"));
    record.insert(channel_data::g_subChannelId, QStringLiteral("chan-9"));
    record.insert(channel_data::g_nickName, nick);
    store()->addChannelInfo(record, false);
    return record.value(channel_data::g_channelUUID).toString();
}

// An entry as the service's list would give it, for cases that put a scheduled choice into the
// platform without asking the server.
TVCPlatformKeltoTV::LiveInfo scheduled(int oliveId, const QString &title)
{
    TVCPlatformKeltoTV::LiveInfo live;
    live.isScheduled = true;
    live.oliveId = oliveId;
    live.title = title;
    live.startDate = 1709600400000;
    return live;
}

} // namespace

// Each case builds the platform first and then the dialog on top of it. Store, TVCPlatformApi and
// the loopback server live through the whole run, so what a case changes there has to be reset in
// init() or by the case itself.
class tst_keltotv_live_info : public QObject {
    Q_OBJECT

    HttpTestServer m_server;
    QString m_first;
    QString m_second;
    std::unique_ptr<TVCPlatformKeltoTV> m_platform;
    std::unique_ptr<TVCLiveInfoKeltoTV> m_dialog;

    // Has to run before dialog(), which dereferences m_platform. The init data is the store's
    // record of the first channel as it stands at this call.
    TVCPlatformKeltoTV *platform()
    {
        m_platform = std::make_unique<TVCPlatformKeltoTV>();
        m_platform->setInitData(store()->getChannelInfo(m_first));
        return m_platform.get();
    }

    // Cases set liveStatus and any saved choice before calling this, so that the dialog is built
    // from that state. It gets a raw pointer to the platform, which therefore has to outlive it.
    TVCLiveInfoKeltoTV *dialog()
    {
        m_dialog = std::make_unique<TVCLiveInfoKeltoTV>(m_platform.get(), m_platform->getInitData());
        return m_dialog.get();
    }

    // Looks a widget up by its object name; findChild answers null if the name or the type does
    // not match, so renaming a widget in the dialog means changing the name here too.
    template<typename T> T *child(const char *name) const { return m_dialog->findChild<T *>(QLatin1String(name)); }

    // Sets both channels on each call, the one switched off included, so the result does not
    // depend on what an earlier row selected.
    void select(bool first, bool second)
    {
        for (const auto &[uuid, on] : {std::pair{m_first, first}, std::pair{m_second, second}})
            store()->setValueOfChannel(uuid, channel_data::g_channelUserStatus,
                                       on ? ChannelData::Enabled : ChannelData::Disabled);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tvc::test::preparePlatformStudio());
        QVERIFY(m_server.start());
        tvc::test::setServiceSetting(QStringLiteral("TVC_PC_HMAC_KEY_ACT"), QStringLiteral("k"));
        // The %2 in these addresses ends up as the channel's g_subChannelId: with "chan-9" the
        // list is asked at "/channels/chan-9/lives", which is the path the cases route.
        tvc::test::setServiceSetting(QStringLiteral("KeltoTvLivesUrl"),
                                     m_server.urlString(QStringLiteral("/channels/%2/lives")));
        tvc::test::setServiceSetting(QStringLiteral("KeltoTvStreamInfoUrl"),
                                     m_server.urlString(QStringLiteral("/channels/%2/stream")));
        tvc::test::setServiceSetting(QStringLiteral("KeltoTvQuickStartUrl"),
                                     m_server.urlString(QStringLiteral("/channels/%2/quick-start")));
        // Added once for all cases; platform() uses the first, and the second exists to make a
        // selection of two channels possible.
        m_first = addChannel(QStringLiteral("First"));
        m_second = addChannel(QStringLiteral("Second"));
    }

    void init()
    {
        // The request counts the cases compare are absolute (0, 1, 2), so both the routes and the
        // recorded requests of the case before have to go.
        m_server.clearRoutes();
        m_server.clear();
        api()->liveStatus = TVCPlatformApi::Normal;
    }

    void cleanup()
    {
        // The dialog goes first because it was built on a pointer to the platform.
        m_dialog.reset();
        m_platform.reset();
    }

    // The kind of type 5 builds the TV platform.
    void registered()
    {
        const TVCPlatformKind *kind = TVCPlatformKinds::byType(5);
        QVERIFY(kind);
        QCOMPARE(kind->channelName, QStringLiteral("KELTO TV"));
        // build() hands over a raw pointer, and the unique_ptr takes ownership so that the object
        // is deleted at the end of the case.
        std::unique_ptr<TVCPlatformBase> built(kind->build());
        QVERIFY(qobject_cast<TVCPlatformKeltoTV *>(built.get()));
        QCOMPARE(built->getServiceType(), 5);
    }

    // Rehearsal is offered only while preparing a broadcast to this one channel.
    void rehearsalVisibility_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("both");
        QTest::addColumn<bool>("visible");
        QTest::newRow("prepare, one channel") << int(TVCPlatformApi::PrepareLive) << false << true;
        QTest::newRow("prepare, two channels") << int(TVCPlatformApi::PrepareLive) << true << false;
        // One channel, as in the first row, but another status: this row shows that the selection
        // alone does not bring the button up.
        QTest::newRow("not preparing") << int(TVCPlatformApi::Normal) << false << false;
    }
    void rehearsalVisibility()
    {
        QFETCH(int, status);
        QFETCH(bool, both);
        QFETCH(bool, visible);
        select(true, both);
        // The selected count may follow the changed records with a delay, so the dialog is built
        // after it has reached 2 or 1; built earlier, it could see the previous row's selection.
        QVERIFY(waitFor([both]() { return store()->currentSelectedCount() == (both ? 2 : 1); }));
        api()->liveStatus = status;
        platform();
        dialog();
        // The dialog is not shown in this case, so isVisible() would be false for every child.
        // isHidden() tells whether the button itself was hidden.
        QCOMPARE(!child<QPushButton>("rehearsalButton")->isHidden(), visible);
        select(false, false);
    }

    // 75 characters pass silently; the 76th is cut with a warning.
    void titleLimit()
    {
        platform();
        dialog();
        auto *title = child<QLineEdit>("lineEditTitle");
        // Created before the text changes, so that it is there for an alert raised during the
        // change.
        ModalAnswerer alerts;
        title->setText(QString(75, QLatin1Char('a')));
        // Lets a queued warning come up before the check that there is none; without this the
        // check could pass too early.
        QCoreApplication::processEvents();
        QCOMPARE(title->text().size(), 75);
        QVERIFY(alerts.texts.isEmpty());
        // Another letter than before, so the outcome is unambiguous: 76 "b" must become 75 "b",
        // while a change that was refused as a whole would leave the 75 "a".
        title->setText(QString(76, QLatin1Char('b')));
        QVERIFY(waitFor([&alerts]() { return !alerts.texts.isEmpty(); }));
        QCOMPARE(title->text(), QString(75, QLatin1Char('b')));
        QVERIFY(alerts.said(QStringLiteral("LiveInfo.KeltoTV.Title.Length.Check.Alert")));
    }

    // While living, OK with nothing changed closes as rejected and sends nothing.
    void unchangedOkWhileLiving()
    {
        TVCPlatformKeltoTV *tv = platform();
        // Gives the dialog a stored new live (-1, empty list) to compare with. The status is still
        // Normal here, so saving sends nothing and the request count below speaks for the OK
        // alone.
        tv->saveLiveInfo({}, -1, false, QStringLiteral("Running"), QString(), {});
        api()->liveStatus = TVCPlatformApi::Living;
        dialog();
        QVERIFY(!child<QLineEdit>("lineEditTitle")->isEnabled());
        child<QPushButton>("okButton")->click();
        QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
        QCOMPARE(m_server.requestCount(), 0);
    }

    // A scheduled entry chosen from the menu, then "New": the title and picture typed before
    // come back; with nothing typed the new live's default title shows.
    void newRestoresTitleAndThumbnail()
    {
        TVCPlatformKeltoTV *tv = platform();
        m_server.route("POST", "/channels/chan-9/lives",
                       HttpTestResponse::json("{\"meta\":[{\"oliveId\":31,\"title\":\"Planned\",\"startDate\":1709600400000}]}"));
        dialog();
        auto *title = child<QLineEdit>("lineEditTitle");
        auto *thumbnail = child<TVCSelectImageButton>("thumbnailButton");
        title->setText(QStringLiteral("Typed"));
        // The file need not exist, since the case compares the path and not the picture.
        thumbnail->setImagePath(QStringLiteral("/tmp/none-such.png"));
        QCoreApplication::processEvents();
        // Emits the signal directly in place of a mouse press; the dialog answers it by asking the
        // service for the list.
        emit child<TVCScheduleCombox>("scheCombox")->pressed();
        // The menu holds the scheduled entry once the list came: "Planned", without "New".
        QVERIFY(waitFor([this]() {
            // The request is counted before its reply has been worked in, so the wait also looks
            // at the item: oliveId 31 of the reply becomes the id "31".
            auto *combo = child<TVCScheduleCombox>("scheCombox");
            QListWidget *list = combo->getMenuListWidget();
            return m_server.requestCount() == 1 && list && list->count() == 1
                   && list->item(0)->data(Qt::UserRole).value<TVCScheComboxItemData>().id == QLatin1String("31");
        }));
        m_dialog->scheduleItemClick(QStringLiteral("31"));
        QCOMPARE(title->text(), QStringLiteral("Planned"));
        QVERIFY(!title->isEnabled());
        // The label shows the translation key itself here, so the expected string must match the
        // key letter for letter.
        QCOMPARE(child<QLabel>("ktvGuidelabel")->text(), QStringLiteral("LiveInfo.thum.schedule.diabale.edit"));
        // Opened again, the menu offers "New" first and leaves the chosen entry out.
        auto *combo = child<TVCScheduleCombox>("scheCombox");
        combo->hideScheduleMenu();
        emit combo->pressed();
        QVERIFY(waitFor([this, combo]() {
            // The second opening asks the service again, hence two requests. Entry 31 is the
            // current choice and is left out, so the one item is "New", whose id is "-1".
            QListWidget *list = combo->getMenuListWidget();
            return m_server.requestCount() == 2 && list && list->count() == 1
                   && list->item(0)->data(Qt::UserRole).value<TVCScheComboxItemData>().id == QLatin1String("-1");
        }));
        m_dialog->scheduleItemClick(QStringLiteral("-1"));
        QCOMPARE(title->text(), QStringLiteral("Typed"));
        QCOMPARE(thumbnail->getImagePath(), QStringLiteral("/tmp/none-such.png"));
        QVERIFY(title->isEnabled());
        QVERIFY(child<QLabel>("ktvGuidelabel")->text().isEmpty());
        Q_UNUSED(tv)
    }

    // A scheduled choice the service no longer lists falls back to the new live with a warning.
    void scheduledEntryGone()
    {
        TVCPlatformKeltoTV *tv = platform();
        // Stores 44 as the choice while nothing is being prepared, so no request goes out. The
        // reply routed next has an empty list, and 44 is then no longer found.
        tv->saveLiveInfo({scheduled(44, QStringLiteral("Gone"))}, 44, false, QString(), QString(), {});
        m_server.route("POST", "/channels/chan-9/lives", HttpTestResponse::json("{\"meta\":[]}"));
        ModalAnswerer alerts;
        dialog();
        m_dialog->show();
        QVERIFY(waitFor([&alerts]() { return alerts.said(QStringLiteral("broadcast.invalid.schedule")); }));
        auto *title = child<QLineEdit>("lineEditTitle");
        QVERIFY(title->isEnabled());
        // The fallback shows the new live's own title, not "Gone" from the vanished entry.
        QCOMPARE(title->text(), tv->getNewLiveInfo().title);
        QVERIFY(m_dialog->isVisible());
        m_dialog->hide();
    }

    // A refused quick start keeps the dialog open with the start warning; a code the request
    // layer reported already gets no second warning.
    void refusedSave_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("warning");
        QTest::newRow("other code") << QByteArray("{\"code\":10009,\"message\":\"x\"}")
                                    << QStringLiteral("LiveInfo.live.error.start.other");
        QTest::newRow("reported code") << QByteArray("{\"code\":10003,\"message\":\"x\"}")
                                       << QStringLiteral("main.message.error.keltotv.service.10003");
    }
    void refusedSave()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, warning);
        // The stream information has to succeed, otherwise the save would end before the quick
        // start whose refusal is tested.
        m_server.route("GET", "/channels/chan-9/stream",
                       HttpTestResponse::json("{\"streamKey\":\"k\",\"serverUrl\":\"rtmp://127.0.0.1/live\"}"));
        m_server.route("POST", "/channels/chan-9/quick-start", HttpTestResponse::json(answer, 400));
        // In this state OK goes to the service; outside the prepare step a save just stores the
        // choice.
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        platform();
        dialog();
        m_dialog->show();
        ModalAnswerer alerts;
        child<QPushButton>("okButton")->click();
        QVERIFY(waitFor([&alerts]() { return !alerts.texts.isEmpty(); }));
        // A second warning could still follow the first while the save is finishing. The count is
        // compared after loading has ended and the queued events have run.
        QVERIFY(waitFor([this]() { return !m_dialog->getIsLoading(); }));
        QCoreApplication::processEvents();
        QCOMPARE(alerts.texts.size(), 1);
        QVERIFY2(alerts.said(warning), qPrintable(alerts.texts.join(QLatin1Char('|'))));
        QVERIFY(m_dialog->isVisible());
        m_dialog->hide();
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its .moc has to be included after the class.
TVC_TEST_MAIN_STUDIO(tst_keltotv_live_info)

#include "tst_keltotv_live_info.moc"
