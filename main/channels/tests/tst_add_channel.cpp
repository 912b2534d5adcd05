// The add-channel window and the default platform row: which platforms they offer and how,
// the linked state, the hover buttons, and the click that starts the add flow.

#include "ChannelScreenshots.h"
#include "ChannelTestHelpers.h"
#include "ChannelsAddWin.h"
#include "ComplexButton.h"
#include "DefaultPlatformsAddList.h"
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "TestEnvironment.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QToolButton>

using namespace channel_test;
using namespace ChannelData;

namespace {

// Sends a made-up hover event to the widget, so no real mouse pointer is needed. The old position
// (-1, -1) lies outside the widget and the new one (5, 5) inside it. sendEvent delivers before it
// returns, so callers can check the hover button on the next line.
void hover(QWidget *widget, QEvent::Type type)
{
    QHoverEvent event(type, QPointF(5, 5), QPointF(-1, -1));
    QApplication::sendEvent(widget, &event);
}

// Looks among direct children only, so a button of the same name deeper in the tree is not taken.
// The result is null when there is none, and callers use it without a check.
QToolButton *hoverOf(QWidget *button)
{
    return button->findChild<QToolButton *>(QStringLiteral("hoverBtn"), Qt::FindDirectChildrenOnly);
}

// Searches all records kept so far, not just the newest, so a step logged earlier also counts. The
// texts must match exactly, including case: the window's steps end in "Clicked", the default row's
// in "clicked".
bool uiStepLogged(const tvc::test::LogCapture &log, const std::string &controls, const std::string &action)
{
    for (const auto &record : log.records())
        if (record.type == "uiStep" && record.module == "Channels" && record.controls == controls
            && record.action == action)
            return true;
    return false;
}

} // namespace

// Each test builds its widgets afresh, but all of them share the one store, so what a test stores
// stays there until init() clears it for the next.
class AddChannelTest : public QObject {
    Q_OBJECT

private slots:
    // clearAll() may leave work queued on the store's thread; settle() waits for it, so that it
    // cannot remove a record the coming test adds.
    void init()
    {
        store()->clearAll();
        QVERIFY(settle());
    }

    // The grid's eight buttons must follow the order of gDefaultPlatform, with Custom RTMP left
    // out because it has its own button outside the grid. A platform added to that list therefore
    // also changes the counts expected here.
    void windowGridHoldsTwoRowsOfFour()
    {
        ChannelsAddWin window;
        auto *grid = window.findChild<QGridLayout *>(QStringLiteral("ItemGridLayout"));
        QVERIFY(grid);
        QCOMPARE(grid->count(), 8);
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->columnCount(), 4);
        QStringList names;
        // itemAt() goes by the order in which items were added, so this compares the order of
        // creation with the list.
        for (int i = 0; i < grid->count(); ++i)
            names << grid->itemAt(i)->widget()->property("channel_name").toString();
        QStringList expected = channel_data::gDefaultPlatform;
        expected.removeAll(QStringLiteral("Custom RTMP"));
        QCOMPARE(names, expected);
        auto *rtmp = window.findChild<ComplexButton *>(QStringLiteral("AddRTMPBtn"));
        QCOMPARE(rtmp->property("channel_name").toString(), QStringLiteral("Custom RTMP"));
        QVERIFY(!window.findChild<QToolButton *>(QStringLiteral("Custom RTMP")));
    }

    // Only a platform channel (data_type 1) links its platform's button.
    void linkedOnlyForPlatformChannels_data()
    {
        QTest::addColumn<int>("dataType");
        QTest::addColumn<bool>("linked");
        QTest::newRow("platform channel") << int(PlatformChannel) << true;
        QTest::newRow("RTMP channel named Twitch") << int(RtmpChannel) << false;
    }
    void linkedOnlyForPlatformChannels()
    {
        QFETCH(int, dataType);
        QFETCH(bool, linked);
        // The record is stored and settled before the window is built, so the channel is already
        // there when the buttons get their state.
        store()->addChannelInfo(record(QStringLiteral("Twitch"), dataType), false);
        QVERIFY(settle());
        ChannelsAddWin window;
        window.show();
        auto *twitch = window.findChild<QToolButton *>(QStringLiteral("Twitch"));
        QCOMPARE(twitch->isEnabled(), !linked);
        QCOMPARE(twitch->text(), linked ? QStringLiteral("Channels.Linked") : translatePlatformName("Twitch"));
        // A linked platform offers no hover button; the others show theirs while hovered.
        hover(twitch, QEvent::HoverEnter);
        QCOMPARE(hoverOf(twitch)->isVisible(), !linked);
        hover(twitch, QEvent::HoverLeave);
        QVERIFY(!hoverOf(twitch)->isVisible());
        // The stored Twitch record must leave the other platforms alone: YouTube stays enabled
        // under its own name in both rows.
        auto *youtube = window.findChild<QToolButton *>(QStringLiteral("YouTube"));
        QVERIFY(youtube->isEnabled());
        QCOMPARE(youtube->text(), translatePlatformName("YouTube"));
    }

    void clicksStartTheAddFlow()
    {
        // The answerer has to exist before the first click: a modal dialog opened by a click runs
        // its own event loop, and the test would wait in it with nobody to answer.
        tvc::test::ModalAnswerer answerer;
        tvc::test::LogCapture log;
        {
            // The inner block destroys the window before the default list is created, so the two
            // are never open together.
            ChannelsAddWin window;
            window.show();
            auto *youtube = window.findChild<QToolButton *>(QStringLiteral("YouTube"));
            hover(youtube, QEvent::HoverEnter);
            QTest::mouseClick(hoverOf(youtube), Qt::LeftButton);
            // The log entry may come after mouseClick() has returned, so it is polled for instead
            // of being read once.
            QTRY_VERIFY(uiStepLogged(log, "ADD YouTube", "Clicked"));
            auto *rtmp = window.findChild<ComplexButton *>(QStringLiteral("AddRTMPBtn"));
            QTest::mouseClick(rtmp, Qt::LeftButton);
            QTRY_VERIFY(uiStepLogged(log, "ADD Custom RTMP", "Clicked"));
        }
        DefaultPlatformsAddList list;
        list.show();
        auto *zorbi = list.findChild<QToolButton *>(QStringLiteral("ZORBI"));
        hover(zorbi, QEvent::HoverEnter);
        QVERIFY(hoverOf(zorbi)->isVisible());
        QTest::mouseClick(hoverOf(zorbi), Qt::LeftButton);
        QTRY_VERIFY(uiStepLogged(log, "Default PlatformZORBI", "clicked"));
    }

    // The row holds one button for each platform, Custom RTMP included, in list order, then one
    // label that fills the rest; hence size() + 1 items.
    void defaultListOffersAllPlatforms()
    {
        DefaultPlatformsAddList list;
        auto *row = list.findChild<QHBoxLayout *>(QStringLiteral("DefaultPlatformsLayout"));
        QCOMPARE(row->count(), channel_data::gDefaultPlatform.size() + 1);
        for (int i = 0; i < channel_data::gDefaultPlatform.size(); ++i) {
            auto *button = qobject_cast<QToolButton *>(row->itemAt(i)->widget());
            QVERIFY(button);
            QCOMPARE(button->objectName(), channel_data::gDefaultPlatform.at(i));
            // The platform name is read from the hover button, since that is the widget the add
            // flow's click lands on.
            QCOMPARE(hoverOf(button)->property("channel_name").toString(), channel_data::gDefaultPlatform.at(i));
        }
        QCOMPARE(row->itemAt(row->count() - 1)->widget()->objectName(), QStringLiteral("spaceLabel"));
    }

    // The mouse goes to the inner text widget while the state is read from the outer button, which
    // shows that the two pass events and state on to each other.
    void complexButtonStates()
    {
        ComplexButton button;
        button.show();
        auto *text = button.findChild<QWidget *>(QStringLiteral("TextButton"));
        QSignalSpy clicked(&button, &ComplexButton::clicked);
        QTest::mousePress(text, Qt::LeftButton);
        // The cast gives both list entries the same pointer type, which the braced list needs to
        // deduce its own.
        for (QWidget *part : {static_cast<QWidget *>(&button), text})
            QCOMPARE(part->property("state").toString(), QStringLiteral("pressed"));
        QTest::mouseRelease(text, Qt::LeftButton);
        QCOMPARE(button.property("state").toString(), QStringLiteral("normal"));
        // One press and release must give exactly one clicked signal, even though the inner widget
        // took the mouse.
        QCOMPARE(clicked.count(), 1);
        hover(&button, QEvent::HoverEnter);
        QCOMPARE(button.property("state").toString(), QStringLiteral("hover"));
        hover(&button, QEvent::HoverLeave);
        QCOMPARE(button.property("state").toString(), QStringLiteral("normal"));
        // Only the inner widget is disabled here; the outer button has to notice and change its
        // own state.
        text->setEnabled(false);
        QCOMPARE(button.property("state").toString(), QStringLiteral("disbaled"));
    }

    void screenshot()
    {
        // With a Twitch channel stored, the picture shows a linked platform beside the unlinked
        // ones.
        store()->addChannelInfo(record(QStringLiteral("Twitch"), PlatformChannel), false);
        QVERIFY(settle());
        ChannelsAddWin window;
        QVERIFY(saveScreenshot(&window, QStringLiteral("add-channel-window")));
        DefaultPlatformsAddList list;
        list.resize(900, 60);
        QVERIFY(saveScreenshot(&list, QStringLiteral("default-platforms")));
    }
};

TVC_TEST_MAIN(AddChannelTest)
#include "tst_add_channel.moc"
