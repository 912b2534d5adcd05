// The channel settings dialog: the list in display order, the platform filter and its guide
// page, what applying writes into the store, and when the dialog may close.

#include "ChannelItem.h"
#include "ChannelScreenshots.h"
#include "ChannelTestHelpers.h"
#include "ChannelsSettingsWidget.h"
#include "ModalAnswerer.h"
#include "TVCComboBox.h"
#include "TestEnvironment.h"
#include "TestWindowWait.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

#include <memory>

using namespace channel_test;
using namespace ChannelData;

namespace {

// Puts a valid channel into the store and returns the map as it was stored. The map is a copy:
// later changes in the store don't reach it, so the tests use it mainly for its uuid. The nickname
// joins platform and order, for example "Twitch0", which itemText expects as the shown name.
QVariantMap stored(const QString &platform, int dataType, int order, bool displayed = true, int userStatus = 1)
{
    QVariantMap info = record(platform, dataType, Valid, userStatus);
    info[channel_data::g_nickName] = platform + QString::number(order);
    info[channel_data::g_displayOrder] = order;
    info[channel_data::g_displayState] = displayed;
    store()->addChannelInfo(info, false);
    return info;
}

// Holds one settings dialog and finds its parts by object name. The widget has no parent, so the
// unique_ptr is its single owner and closes it with the test. The finders give null when no child
// has the name.
struct Dialog {
    Dialog() : view(std::make_unique<ChannelsSettingsWidget>(nullptr, TVCDpiHelper())) {}
    // Lets the store finish the additions before its records are read, as the dialog works on the
    // map passed here. The index picks the platform filter: 0 is the whole list, 1 is Twitch. The
    // dialog is shown without a nested event loop, so the tests can go on to click in it.
    void open(int index = 0)
    {
        QVERIFY(settle());
        view->setChannelsInfos(store()->getAllChannelInfo(), index);
        view->show();
    }
    QListWidget *list() { return view->findChild<QListWidget *>(QStringLiteral("listWidget")); }
    QStackedWidget *stack() { return view->findChild<QStackedWidget *>(QStringLiteral("CenterStack")); }
    QPushButton *button(const char *name) { return view->findChild<QPushButton *>(QString::fromLatin1(name)); }
    // Finds the row by the record it carries, not by position, because rows are sorted by display
    // order. A uuid without a row gives null, so callers must pass a channel that was stored
    // before the dialog opened.
    QCheckBox *checkBoxOf(const QString &uuid)
    {
        for (int i = 0; i < list()->count(); ++i) {
            QListWidgetItem *item = list()->item(i);
            if (uuidOf(item->data(Qt::UserRole + 1).toMap()) == uuid)
                return list()->itemWidget(item)->findChild<QCheckBox *>(QStringLiteral("checkBox"));
        }
        return nullptr;
    }
    std::unique_ptr<ChannelsSettingsWidget> view;
};

} // namespace

// The tests share one store and no dialog: each puts in its channels, opens a dialog of its own,
// clicks, and then reads both the dialog's result and the store.
class ChannelsSettingTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every data row as well, so channels of an earlier row never appear in the next
    // list.
    void init()
    {
        store()->clearAll();
        QVERIFY(settle());
    }

    void listFollowsDisplayOrder()
    {
        // Stored in the reverse of the expected order, so a list that merely kept the order of
        // insertion would fail.
        stored(QStringLiteral("Custom RTMP"), RtmpChannel, 10);
        stored(QStringLiteral("Twitch"), PlatformChannel, 9);
        stored(QStringLiteral("YouTube"), PlatformChannel, 2);
        Dialog dialog;
        dialog.open();
        QCOMPARE(dialog.list()->count(), 3);
        QList<int> orders;
        for (int i = 0; i < dialog.list()->count(); ++i)
            orders << dialog.list()->item(i)->data(Qt::UserRole + 1).toMap().value(channel_data::g_displayOrder).toInt();
        QCOMPARE(orders, (QList<int>{2, 9, 10}));
        // The item text is the order padded to ten digits. Sorted as plain text, "10" would come
        // before "9"; padded, text order and number order agree.
        QCOMPARE(dialog.list()->item(1)->text(), QStringLiteral("0000000009"));
        QCOMPARE(dialog.stack()->currentIndex(), 0);
    }

    // Each row's picture with its platform badge keeps its room beside the name.
    void rowPictureKeepsItsRoom()
    {
        stored(QStringLiteral("Custom RTMP"), RtmpChannel, 0);
        Dialog dialog;
        dialog.open();
        // Sizes are settled by the layout once the window is on screen, so measuring earlier would
        // give meaningless numbers.
        QVERIFY(tvc::test::waitForWindowExposed(dialog.view.get()));
        QWidget *row = dialog.list()->itemWidget(dialog.list()->item(0));
        QVERIFY(row);
        auto *picture = row->findChild<QLabel *>(QStringLiteral("IconLabel"));
        QVERIFY(picture);
        // Polls until layout gives the picture 34 pixels both ways; on failure the message carries
        // the measured size.
        QTRY_VERIFY2(picture->width() >= 34 && picture->height() >= 34,
                     qPrintable(QStringLiteral("%1x%2").arg(picture->width()).arg(picture->height())));
        // A picture wide enough could still be pushed out past the row's left edge.
        QVERIFY(picture->geometry().left() >= 0);
    }

    // A valid channel is named by its display name, any other by its error.
    void itemText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("valid") << int(Valid) << "Twitch0";
        QTest::newRow("expired") << int(Expired) << "Sign in again";
    }
    void itemText()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        // The changes below go into the local map alone; the item reads what setData() gets, not
        // the store. Both rows carry the error text, so the status decides which text is shown.
        QVariantMap info = stored(QStringLiteral("Twitch"), PlatformChannel, 0);
        info[channel_data::g_channelStatus] = status;
        info[channel_data::g_errorString] = QStringLiteral("Sign in again");
        ChannelItem item;
        item.resize(346, 54);
        item.setData(info);
        QCOMPARE(item.findChild<QLabel *>(QStringLiteral("NameLabel"))->text(), text);
        // The record is stored as displayed by default, and that is what ticks the box, whatever
        // the status.
        QVERIFY(item.isChecked());
        QVERIFY(item.findChild<QCheckBox *>(QStringLiteral("checkBox"))->isChecked());
    }

    // Applying writes the display state (and the switch-off an untick brings) into the record
    // as stored now: what a refresh changed while the dialog was open stays.
    void applyWritesOnlyDisplayChanges()
    {
        const QVariantMap twitch = stored(QStringLiteral("Twitch"), PlatformChannel, 0);
        const QVariantMap rtmp = stored(QStringLiteral("Custom RTMP"), RtmpChannel, 1);
        const QVariantMap youtube = stored(QStringLiteral("YouTube"), PlatformChannel, 2);
        Dialog dialog;
        dialog.open();
        // Created after the channels are in the store, so it counts only what applying brings
        // about.
        QSignalSpy active(store(), &TVCChannelDataAPI::channelActiveChanged);
        dialog.checkBoxOf(uuidOf(twitch))->click();
        // Unticked and ticked again: its display state is as it was, so nothing is written.
        dialog.checkBoxOf(uuidOf(rtmp))->click();
        dialog.checkBoxOf(uuidOf(rtmp))->click();
        // Plays the part of a refresh: the store moves on while the dialog still holds the records
        // it was opened with. Writing those back whole would lose the 42 viewers.
        for (const QVariantMap &info : {twitch, rtmp, youtube})
            store()->changeChannelInfo(uuidOf(info), [](QVariantMap &record) {
                record[channel_data::g_viewers] = 42;
            });
        dialog.button("ApplySettingsBtn")->click();
        QCOMPARE(dialog.view->result(), int(QDialog::Accepted));

        const QVariantMap off = store()->getChannelInfo(uuidOf(twitch));
        // The fallback is the opposite of the expected value here and in the checks below, so a
        // key missing from the record fails instead of passing by chance.
        QCOMPARE(getInfo(off, channel_data::g_displayState, true), false);
        QCOMPARE(getInfo(off, channel_data::g_channelUserStatus, -1), int(Disabled));
        QCOMPARE(off.value(channel_data::g_viewers).toInt(), 42);
        const QVariantMap kept = store()->getChannelInfo(uuidOf(rtmp));
        QCOMPARE(getInfo(kept, channel_data::g_displayState, false), true);
        QCOMPARE(getInfo(kept, channel_data::g_channelUserStatus, -1), int(Enabled));
        // One signal for three channels: Twitch was switched off, Custom RTMP ended as it began,
        // and YouTube was not touched.
        QCOMPARE(active.count(), 1);
        QCOMPARE(active.at(0).at(0).toString(), uuidOf(twitch));
        QCOMPARE(active.at(0).at(1).toBool(), false);
    }

    void cancelWritesNothing()
    {
        const QVariantMap twitch = stored(QStringLiteral("Twitch"), PlatformChannel, 0);
        stored(QStringLiteral("YouTube"), PlatformChannel, 1);
        Dialog dialog;
        dialog.open();
        dialog.checkBoxOf(uuidOf(twitch))->click();
        dialog.button("Cancel")->click();
        QCOMPARE(dialog.view->result(), int(QDialog::Rejected));
        // The untick lived in the dialog alone, so the stored channel is still displayed.
        QVERIFY(store()->isChannelDisplayed(uuidOf(twitch)));
    }

    void okNeedsOneDisplayedChannel_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("warning");
        // No translator is installed here, so the warnings appear as their text keys.
        QTest::newRow("OK") << "ApplySettingsBtn" << "Channels.NoChannelSelected";
        QTest::newRow("go to login") << "GotoLoginBtn" << "Channels.AtLeastOneSelected";
    }
    void okNeedsOneDisplayedChannel()
    {
        QFETCH(QString, button);
        QFETCH(QString, warning);
        const QVariantMap twitch = stored(QStringLiteral("Twitch"), PlatformChannel, 0);
        Dialog dialog;
        dialog.open();
        dialog.checkBoxOf(uuidOf(twitch))->click();
        // Must exist before the click: the warning is modal, and click() would not return until
        // something answers it.
        tvc::test::ModalAnswerer answerer;
        // click() also works on a button that is not on the visible page, so the sign-in button
        // can be pressed while the list is in front.
        dialog.view->findChild<QPushButton *>(button)->click();
        QVERIFY(answerer.said(warning));
        QVERIFY(dialog.view->isVisible());
        QVERIFY(store()->isChannelDisplayed(uuidOf(twitch)));
    }

    // A platform without channels shows the guide page for that platform's sign-in, or for the
    // RTMP editor; a name that is no platform opens on the whole list.
    void guidePage_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("guide");
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("comboIndex");
        // Page 1 is the guide and page 0 the list. The last column is the entry the platform box
        // must stand on: Twitch 1, YouTube 2, Custom RTMP 9, and 0 for the whole list.
        QTest::newRow("Twitch without channel") << "Twitch" << 1 << "Channels.GuideInfos" << "Channels.GotoLogin" << 1;
        QTest::newRow("Custom RTMP without channel")
            << "Custom RTMP" << 1 << "Channels.GuideRTM" << "Channels.GotoLoginRTMP" << 9;
        QTest::newRow("YouTube with its channel") << "YouTube" << 0 << QString() << QString() << 2;
        QTest::newRow("no such platform") << "Nowhere" << 0 << QString() << QString() << 0;
    }
    void guidePage()
    {
        QFETCH(QString, platform);
        QFETCH(int, page);
        QFETCH(QString, guide);
        QFETCH(QString, login);
        QFETCH(int, comboIndex);
        stored(QStringLiteral("YouTube"), PlatformChannel, 0);
        QVERIFY(settle());
        Dialog dialog;
        // Uses the overload that takes a platform name, which Dialog::open() can't reach as it
        // passes an index; hence the separate settle() above.
        dialog.view->setChannelsInfos(store()->getAllChannelInfo(), platform);
        dialog.view->show();
        QCOMPARE(dialog.view->findChild<TVCComboBox *>(QStringLiteral("ChannelsListCombox"))->currentIndex(), comboIndex);
        QCOMPARE(dialog.stack()->currentIndex(), page);
        if (page == 1) {
            QCOMPARE(dialog.view->findChild<QLabel *>(QStringLiteral("GuideLabel"))->text(), guide);
            QCOMPARE(dialog.button("GotoLoginBtn")->text(), login);
        } else {
            // The stored YouTube row has to show both under its own filter and under the whole
            // list that an unknown name falls back to.
            QVERIFY(!dialog.list()->item(0)->isHidden());
        }
    }

    void filterHidesOtherPlatforms()
    {
        stored(QStringLiteral("YouTube"), PlatformChannel, 0);
        stored(QStringLiteral("Custom RTMP"), RtmpChannel, 1);
        Dialog dialog;
        dialog.open();
        auto *combo = dialog.view->findChild<TVCComboBox *>(QStringLiteral("ChannelsListCombox"));
        // The last entry is Custom RTMP. Filtering hides rows and doesn't remove them, so items 0
        // and 1 stay the same channels throughout.
        combo->setCurrentIndex(combo->count() - 1);
        QVERIFY(dialog.list()->item(0)->isHidden());
        QVERIFY(!dialog.list()->item(1)->isHidden());
        combo->setCurrentIndex(0);
        QVERIFY(!dialog.list()->item(0)->isHidden());
        QVERIFY(!dialog.list()->item(1)->isHidden());
    }

    // A close that is neither OK nor Cancel applies when a channel stays shown, is refused when
    // every channel is unticked, and always goes when there is no channel.
    void closeRules_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("untickAll");
        QTest::addColumn<bool>("closes");
        // With two channels the first is always unticked; untickAll decides whether the second
        // stays ticked.
        QTest::newRow("one still shown") << 2 << false << true;
        QTest::newRow("none shown") << 2 << true << false;
        QTest::newRow("no channel") << 0 << false << true;
    }
    void closeRules()
    {
        QFETCH(int, channels);
        QFETCH(bool, untickAll);
        QFETCH(bool, closes);
        QList<QVariantMap> infos;
        for (int i = 0; i < channels; ++i)
            infos << stored(QStringLiteral("Custom RTMP"), RtmpChannel, i);
        Dialog dialog;
        dialog.open();
        // Without channels there is no row, and checkBoxOf() would give null.
        if (channels > 0)
            dialog.checkBoxOf(uuidOf(infos.value(0)))->click();
        if (untickAll)
            for (const QVariantMap &info : infos.mid(1))
                dialog.checkBoxOf(uuidOf(info))->click();
        // close() returns false when the dialog refuses the close event, and the dialog then stays
        // visible.
        QCOMPARE(dialog.view->close(), closes);
        QCOMPARE(dialog.view->isVisible(), !closes);
        // A close that goes through saves the untick just as OK does.
        if (closes && channels > 0)
            QVERIFY(!store()->isChannelDisplayed(uuidOf(infos.value(0))));
        // A refused close leaves the store as it was, although the boxes are unticked.
        if (!closes)
            QVERIFY(store()->isChannelDisplayed(uuidOf(infos.value(0))));
    }

    void screenshots()
    {
        stored(QStringLiteral("YouTube"), PlatformChannel, 0);
        stored(QStringLiteral("Custom RTMP"), RtmpChannel, 1);
        // Stored as not displayed, so the picture also has an unticked row.
        stored(QStringLiteral("Custom RTMP"), RtmpChannel, 2, false);
        Dialog list;
        list.open();
        QVERIFY(saveScreenshot(list.view.get(), QStringLiteral("channels-settings-list")));
        Dialog guide;
        // Filter 1 is Twitch, which has no channel here, so the guide page comes up.
        guide.open(1);
        QCOMPARE(guide.stack()->currentIndex(), 1);
        QVERIFY(saveScreenshot(guide.view.get(), QStringLiteral("channels-settings-guide")));
    }
};

TVC_TEST_MAIN(ChannelsSettingTest)
#include "tst_channels_setting.moc"
