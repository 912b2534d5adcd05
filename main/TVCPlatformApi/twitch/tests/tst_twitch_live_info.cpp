// The Twitch live-info dialog offscreen against the Twitch stand-in: what a load fills in, the
// title limit, the OK state, the category search with its late answers and list height, the
// deprecated servers and what OK saves.
#include "ModalAnswerer.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "TwitchStandIn.h"
#include "TwitchTestChannel.h"

#include "ChannelCommonFunctions.h"
#include "TVCApp.h"
#include "TVCChannelDataAPI.h"
#include "TVCComboBox.h"
#include "TVCLiveInfoTwitch.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformTwitch.h"
#include "TVCStudioAPI.h"
#include "channel-data.h"
#include "paths.h"
#include "TestWindowWait.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <util/config-file.h>

#include <memory>

using tvc::test::ModalAnswerer;
using tvc::test::TwitchStandIn;
using tvc::test::waitFor;

namespace {

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

} // namespace

class tst_twitch_live_info : public QObject {
    Q_OBJECT

    TwitchStandIn m_twitch;
    QString m_uuid;
    std::unique_ptr<TVCPlatformTwitch> m_platform;
    std::unique_ptr<TVCLiveInfoTwitch> m_dialog;

    QLineEdit *title() const { return m_dialog->findChild<QLineEdit *>("lineEditTitle"); }
    QLineEdit *category() const { return m_dialog->findChild<QLineEdit *>("lineEditCategory"); }
    TVCComboBox *servers() const { return m_dialog->findChild<TVCComboBox *>("comboBoxServers"); }
    QPushButton *ok() const { return m_dialog->findChild<QPushButton *>("pushButtonOk"); }

    // A new platform and its dialog, shown and loaded, and the answer to the automatic search for
    // the loaded category handled (unless the test holds it): a late one would empty the ids of a
    // search the test makes.
    bool open(bool answered = true)
    {
        m_dialog.reset();
        m_platform = std::make_unique<TVCPlatformTwitch>();
        m_platform->setInitData(store()->getChannelInfo(m_uuid));
        m_dialog = std::make_unique<TVCLiveInfoTwitch>(m_platform.get(), nullptr, TVCDpiHelper());
        QSignalSpy servers(m_platform.get(), &TVCPlatformTwitch::onGetServer);
        QSignalSpy categories(m_platform.get(), &TVCPlatformTwitch::onGetCategory);
        m_dialog->show();
        if (!servers.wait(10000) || !waitFor([this]() { return !m_dialog->getIsLoading(); }))
            return false;
        return !answered || waitFor([&]() {
            for (const QList<QVariant> &args : categories)
                if (args.at(1).toString() == category()->text())
                    return true;
            return false;
        });
    }

    // Types the text as one change and waits for the search's answer to be handled.
    bool search(const QString &text)
    {
        QSignalSpy answered(m_platform.get(), &TVCPlatformTwitch::onGetCategory);
        category()->setFocus();
        category()->setText(text);
        return answered.wait(10000) && waitFor([&]() {
                   for (const QList<QVariant> &args : answered)
                       if (args.at(1).toString() == text)
                           return true;
                   return false;
               });
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<TVCPlatformApiResult>();
        QVERIFY(m_twitch.start(QStringLiteral("rtmp://127.0.0.1:1935/live")));
        QVERIFY(m_twitch.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini"))));
        QVERIFY(tvc::test::preparePlatformStudio());
        m_uuid = tvc::test::addTwitchChannel();
        QVERIFY(tvc::test::storeSettled());
        QList<TwitchStandIn::Category> categories{{"509658", "Just Chatting"}};
        for (int i = 1; i <= 12; ++i)
            categories.append({QString::number(1000 + i), QStringLiteral("Puzzle Game %1").arg(i)});
        m_twitch.setCategories(categories);
        m_twitch.setChannel(QStringLiteral("Stand-in stream"), QStringLiteral("Just Chatting"));
        m_twitch.setIngests({{1, "Frankfurt"}, {2, "DEPRECATED Paris"}, {3, "Warsaw"}});
    }

    void cleanup()
    {
        m_dialog.reset();
        m_platform.reset();
        m_twitch.clearFailures();
        m_twitch.setChannel(QStringLiteral("Stand-in stream"), QStringLiteral("Just Chatting"));
    }

    // The load fills title, category and servers; the record gets the category; a deprecated
    // server is left out and the box's second item stands for the third server.
    void loadFillsTheForm()
    {
        QVERIFY(open());
        QCOMPARE(title()->text(), QStringLiteral("Stand-in stream"));
        QCOMPARE(category()->text(), QStringLiteral("Just Chatting"));
        QCOMPARE(store()->getChannelInfo(m_uuid).value(channel_data::g_catogry).toString(), QStringLiteral("Just Chatting"));
        QCOMPARE(servers()->count(), 2);
        QCOMPARE(servers()->itemText(1), QStringLiteral("Warsaw"));
        QVERIFY(servers()->isEnabled());
        QVERIFY(ok()->isEnabled());
        servers()->setCurrentIndex(1);
        QSignalSpy updated(m_platform.get(), &TVCPlatformTwitch::onUpdateChannel);
        ok()->click();
        QCOMPARE(updated.count(), 1);
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QCOMPARE(m_platform->getSelectedServerIndex(), 2);
        QCOMPARE(config_get_uint(obs_frontend_get_global_config(), "LiveInfo", "TwitchServer"), uint64_t(3));
        QVERIFY(m_twitch.requestsTo("/helix/channels", "PATCH").isEmpty());
    }

    // 141 characters typed: 140 stay and one alert; a blank title or no server disables OK.
    void titleAndOkState()
    {
        QVERIFY(open());
        ModalAnswerer alerts;
        title()->setText(QString(141, QLatin1Char('x')));
        QVERIFY(waitFor([&]() { return alerts.texts.size() == 1; }));
        QCOMPARE(title()->text().size(), 140);
        QVERIFY(alerts.said(QStringLiteral("LiveInfo.Title.Length.Check.arg")));
        title()->setText(QStringLiteral("   "));
        QVERIFY(waitFor([&]() { return !ok()->isEnabled(); }));
        title()->setText(QStringLiteral("A title"));
        QVERIFY(waitFor([&]() { return ok()->isEnabled(); }));
        servers()->clear();
        QVERIFY(!ok()->isEnabled());
        tvc::test::spin(100);
        QCOMPARE(alerts.texts.size(), 1);
    }

    // Twelve results give a list five rows high; an answer to an older text leaves the list
    // and empties the ids.
    void categorySearch()
    {
        QVERIFY(open());
        QApplication::setActiveWindow(m_dialog.get());
        QVERIFY(tvc::test::waitForWindowActive(m_dialog.get()));
        category()->setFocus();
        QVERIFY(waitFor([&]() { return category()->hasFocus(); }));
        QVERIFY(search(QStringLiteral("Puzzle")));
        TVCLiveInfoTwitchListWidget *list = m_dialog->getCategoryList();
        QCOMPARE(list->count(), 12);
        QCOMPARE(m_dialog->getCategoryIds().size(), 12);
        QVERIFY(waitFor([&]() { return list->isVisible(); }));
        QCOMPARE(list->height(), TVCDpiHelper::calculate(m_dialog.get(), 56) * 5 + TVCDpiHelper::calculate(m_dialog.get(), 3));
        QCOMPARE(list->width(), category()->width());

        // The answer to the older text is held until the newer one was handled.
        m_twitch.holdSearch(QStringLiteral("Puzzle Game 1"));
        QSignalSpy answered(m_platform.get(), &TVCPlatformTwitch::onGetCategory);
        category()->setText(QStringLiteral("Puzzle Game 1"));
        QVERIFY(search(QStringLiteral("Puzzle Game 12")));
        QCOMPARE(list->count(), 1);
        m_twitch.releaseSearch(QStringLiteral("Puzzle Game 1"));
        QVERIFY(waitFor([&]() {
            for (const QList<QVariant> &args : answered)
                if (args.at(1).toString() == QLatin1String("Puzzle Game 1"))
                    return true;
            return false;
        }));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Puzzle Game 12"));
        QVERIFY(m_dialog->getCategoryIds().isEmpty());

        // A pick fills the field and closes the list; its box art replaces the placeholder.
        QVERIFY(search(QStringLiteral("Puzzle Game 3")));
        auto *icon = list->itemWidget(list->item(0))->findChild<QLabel *>("categoryIconLabel");
        // The stand-in paints box art 1003 in its own colour.
        const QColor art = QColor::fromHsv((1003 * 47) % 360, 160, 200);
        QVERIFY(waitFor([&]() {
            const QPixmap shown = icon->pixmap(Qt::ReturnByValue);
            return !shown.isNull() && shown.toImage().pixelColor(5, 5).rgb() == art.rgb();
        }));
        emit list->itemClicked(list->item(0));
        QCOMPARE(category()->text(), QStringLiteral("Puzzle Game 3"));
        QVERIFY(!list->isVisible());
    }

    // OK saves what the field means: a picked category with its id, an emptied one as "0",
    // the loaded one (before any search answered it) or an unknown name as no change of category.
    void okSavesTheCategory_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pick");
        QTest::addColumn<QString>("gameId"); // "-" none sent
        QTest::addColumn<QString>("saved");
        QTest::newRow("picked") << "Puzzle Game 7" << true << "1007" << "Puzzle Game 7";
        QTest::newRow("emptied") << "" << false << "0" << "";
        QTest::newRow("loaded, not answered") << "Just Chatting" << false << "-" << "Just Chatting";
        QTest::newRow("never offered") << "No Such Game" << false << "-" << "Just Chatting";
    }
    void okSavesTheCategory()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pick);
        QFETCH(QString, gameId);
        QFETCH(QString, saved);
        // The automatic search for the loaded category has not answered when OK is pressed (its
        // answer is held until the cleanup).
        if (!pick)
            m_twitch.holdSearch(QStringLiteral("Just Chatting"));
        QVERIFY(open(pick));
        m_twitch.server().clear();
        if (pick)
            QVERIFY(search(typed));
        else if (typed != category()->text())
            category()->setText(typed);
        title()->setText(QStringLiteral("Changed + title"));
        QVERIFY(waitFor([&]() { return ok()->isEnabled(); }));
        QSignalSpy updated(m_platform.get(), &TVCPlatformTwitch::onUpdateChannel);
        ok()->click();
        QVERIFY(updated.count() == 1 || updated.wait(10000));
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        const auto patch = m_twitch.requestsTo("/helix/channels", "PATCH").value(0);
        QString sent = QStringLiteral("-");
        for (const auto &item : patch.formItems())
            if (item.first == QLatin1String("game_id"))
                sent = item.second;
        QCOMPARE(sent, gameId);
        QCOMPARE(store()->getChannelInfo(m_uuid).value(channel_data::g_catogry).toString(), saved);
        QCOMPARE(m_twitch.title(), QStringLiteral("Changed + title"));
    }

    // A refused load outside the go-live flow closes the dialog after the alert.
    void failedLoadCloses()
    {
        m_twitch.setFailure("GET", "/helix/channels", TwitchStandIn::Failure::ServerError);
        ModalAnswerer alerts;
        m_platform = std::make_unique<TVCPlatformTwitch>();
        m_platform->setInitData(store()->getChannelInfo(m_uuid));
        m_dialog = std::make_unique<TVCLiveInfoTwitch>(m_platform.get(), nullptr, TVCDpiHelper());
        QSignalSpy finished(m_dialog.get(), &QDialog::finished);
        m_dialog->show();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
        QCOMPARE(alerts.texts.size(), 1);
    }
};

TVC_TEST_MAIN_STUDIO(tst_twitch_live_info)

#include "tst_twitch_live_info.moc"
