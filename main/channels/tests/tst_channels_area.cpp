// The channel strip against the real store: which presentation shows, the card build one card
// per turn of the event loop, live filtering, the overlay's hold and release, scrolling, the
// refresh question, and the go-live and record buttons' requests.

#include "ChannelAreaTestHelpers.h"
#include "ChannelCard.h"
#include "TVCAddingFrame.h"
#include "ChannelsArea.h"
#include "GoLivePannel.h"
#include "TVCDpiHelper.h"
#include "TestEnvironment.h"
#include "TestWindowWait.h"

#include <QElapsedTimer>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QWheelEvent>

using namespace channel_test;
using namespace ChannelData;

namespace {

// The main window's check slots that the state machines call by name: every check passes.
class MainWindowDouble : public QObject {
    Q_OBJECT

public slots:
    // The names must match the ones the callers use: a call by name is resolved at run time, so
    // renaming a slot here would not show as a compile error. Returning true lets each state
    // change go on.
    bool startStreamingCheck() { return true; }
    bool CheckHevcEncoder() { return true; }
    bool stopStreamingCheck() { return true; }
    bool startRecordCheck() { return true; }
    bool stopRecordCheck() { return true; }
};

// A valid RTMP channel that is switched on and displayed unless told otherwise. The name is also
// the display line, so it is the text by which the cards differ.
QVariantMap rtmpRecord(const QString &name, int userStatus = 1, bool displayed = true)
{
    QVariantMap info = record(name, RtmpChannel, Valid, userStatus);
    info[channel_data::g_displayLine1] = name;
    info[channel_data::g_displayState] = displayed;
    return info;
}

// Asks whether the widget would show if the area did, which leaves out the state of the windows
// above it. A name that matches no widget counts as not visible.
bool visibleIn(QWidget *area, const char *name)
{
    auto *widget = area->findChild<QWidget *>(QLatin1String(name));
    return widget && widget->isVisibleTo(area);
}

} // namespace

class ChannelsAreaTest : public QObject {
    Q_OBJECT

    MainWindowDouble window;
    // Owns the strip: area is its child and is deleted with it, so the two pointers are always
    // cleared together.
    QWidget *host = nullptr;
    TVCChannelsArea *area = nullptr;

    void setLive(bool live)
    {
        store()->setBroadcastState(live ? StreamStarted : ReadyState);
        QVERIFY(settle());
    }

    QScrollBar *scrollBar() const
    {
        return area->findChild<QScrollArea *>(QStringLiteral("ChannelScrollArea"))->horizontalScrollBar();
    }

private slots:
    // The target is a member of the test object, so it stays alive through all the cases.
    void initTestCase() { TVCChannelDataAPI::setMainWindowTarget(&window); }

    void init()
    {
        // The store is shared by all cases, so its records and both states are reset and settled
        // before a new strip is built on it. Otherwise the strip could start from the state of the
        // case before.
        store()->clearAll();
        store()->setBroadcastState(ReadyState);
        store()->setRecordState(RecordReady);
        QVERIFY(settle());
        host = new QWidget;
        host->resize(900, 70);
        area = new TVCChannelsArea(host);
        area->resize(900, 70);
        host->show();
        // Many cases check isVisible(), which is true only when the window itself is shown.
        QVERIFY(tvc::test::waitForWindowExposed(host));
    }

    void cleanup()
    {
        // Deleting a null pointer does nothing, which the case that deletes the host itself relies
        // on.
        delete host;
        host = nullptr;
        area = nullptr;
        // goLiveMirrorsStore turns this on. It has to be off again, or later cases would get the
        // rehearsal text on the button.
        store()->isRehearsal = false;
    }

    void emptyStoreShowsDefaultPlatforms()
    {
        // The strip stays disabled until its first build has ended.
        QVERIFY(!area->isEnabled());
        buildArea(area);
        QVERIFY(area->isEnabled());
        QVERIFY(visibleIn(area, "AddFrame"));
        QVERIFY(visibleIn(area, "DefaultPlatformsAddList"));
        QVERIFY(!visibleIn(area, "NormalDisFrame"));
        QVERIFY(!visibleIn(area, "AddFrameInvisible"));
        QVERIFY(!visibleIn(area, "LeftButton"));
        QVERIFY(!visibleIn(area, "RightButton"));

        // The header menu offers the settings only when channels exist.
        QTimer closer;
        // Closes any open popup every 10 ms, so that the menu opened by a click does not stay up.
        // The timer repeats because the menu is opened twice.
        connect(&closer, &QTimer::timeout, this, []() {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        closer.start(10);
        area->findChild<QToolButton *>(QStringLiteral("MyChannelsIconBtn"))->click();
        QVERIFY(!area->getMenu()->actions().at(0)->isEnabled());
        storeRecord(rtmpRecord(QStringLiteral("one")));
        // The second click is needed because the action's state is checked again after the menu
        // has been opened anew with a channel in the store.
        area->findChild<QToolButton *>(QStringLiteral("MyChannelsIconBtn"))->click();
        QVERIFY(area->getMenu()->actions().at(0)->isEnabled());
    }

    // Each build step makes one card and hands the next step to the event loop.
    void buildsOneCardPerTurn()
    {
        QStringList uuids;
        for (int i = 0; i < 4; ++i) {
            QVariantMap info = rtmpRecord(QStringLiteral("rtmp %1").arg(i));
            // Each record is one second older than the one before. Newest first is then the same
            // as the order of storing, and uuids can serve as the expected order below.
            info[channel_data::g_createTime] = QDateTime::currentDateTime().addSecs(-i);
            uuids << storeRecord(info);
        }
        QList<int> cardsAtStep;
        // The slot runs inside the emit, so it sees the number of cards at that very moment.
        connect(area, &TVCChannelsArea::sigNextInitialize, this, [&]() { cardsAtStep << area->capsuleCount(); });
        buildArea(area);
        // Four cards give four signals, each one sent before its card exists: the first sees 0
        // cards and the last sees 3.
        QCOMPARE(cardsAtStep, QList<int>({0, 1, 2, 3}));
        QVERIFY(visibleIn(area, "NormalDisFrame"));
        QVERIFY(!visibleIn(area, "AddFrame"));
        // The build must give back every hold on the busy counter that it took, or the overlay
        // could not be released later.
        QVERIFY(store()->isIdle());
        // Display order: the newest custom RTMP channel first.
        auto *row = area->findChild<QFrame *>(QStringLiteral("CapsulesFrame"))->layout();
        for (int i = 0; i < uuids.size(); ++i)
            QCOMPARE(qobject_cast<ChannelCapsule *>(row->itemAt(i)->widget())->getChannelID(), uuids.at(i));
    }

    void allHiddenShowsGotoAdd()
    {
        // One channel is on and the other is off, which shows that the display state alone picks
        // this presentation.
        storeRecord(rtmpRecord(QStringLiteral("a"), 1, false));
        storeRecord(rtmpRecord(QStringLiteral("b"), 0, false));
        buildArea(area);
        QTRY_VERIFY(visibleIn(area, "AddFrameInvisible"));
        QVERIFY(visibleIn(area, "GotoAddWinButton"));
        QVERIFY(!visibleIn(area, "NormalDisFrame"));
        QVERIFY(!visibleIn(area, "AddFrame"));
    }

    void livingShowsSwitchedOnCards()
    {
        const QString on = storeRecord(rtmpRecord(QStringLiteral("on"), 1));
        const QString off = storeRecord(rtmpRecord(QStringLiteral("off"), 0));
        buildArea(area);
        // Outside a live session a switched-off channel still shows its card. Going live only
        // hides the card, so it can come back afterwards without a new build.
        QVERIFY(area->getCapsule(off)->isVisible());
        setLive(true);
        QTRY_VERIFY(!area->getCapsule(off)->isVisible());
        QVERIFY(area->getCapsule(on)->isVisible());
        setLive(false);
        QTRY_VERIFY(area->getCapsule(off)->isVisible());
    }

    // A release while the store is busy keeps the overlay; once idle, the overlay goes 300 ms
    // after the last of several releases.
    void overlayFollowsBusyCounter()
    {
        buildArea(area);
        TVCAddingFrame *overlay = area->getLoadingFrame();
        emit store()->holdOnChannelArea(true);
        QTRY_VERIFY(overlay->isVisible());
        QVERIFY(area->isHolding());

        store()->beginBusy();
        emit store()->holdOnChannelArea(false);
        // Longer than the 300 ms delay, so an accepted release would have hidden the overlay by
        // now.
        QTest::qWait(450);
        QVERIFY(overlay->isVisible());
        store()->endBusy();

        QElapsedTimer sinceLast;
        // Two releases about 150 ms apart. If the delay still ran from the first one, the overlay
        // would go some 150 ms after the second; measured from the second, it has to last at least
        // 300 ms.
        emit store()->holdOnChannelArea(false);
        QTest::qWait(150);
        emit store()->holdOnChannelArea(false);
        sinceLast.start();
        QTRY_VERIFY(!overlay->isVisible());
        QVERIFY(sinceLast.elapsed() >= 300);
    }

    void addingHoldSaysAdding()
    {
        buildArea(area);
        emit store()->addingHold(true);
        QTRY_VERIFY(area->getLoadingFrame()->isVisible());
        QCOMPARE(area->getLoadingFrame()->findChild<QLabel *>(QStringLiteral("TextLabel"))->text(),
                 QStringLiteral("Channels.Adding"));
        // The adding form of the overlay has a fixed size of 200 by 54, scaled for the screen that
        // the area is on.
        QCOMPARE(area->getLoadingFrame()->size(), TVCDpiHelper::calculate(area, QSize(200, 54)));
        emit store()->addingHold(false);
        QTRY_VERIFY(!area->getLoadingFrame()->isVisible());
    }

    void addReplaceAndRemove()
    {
        const QString uuid = storeRecord(rtmpRecord(QStringLiteral("one")));
        const QString other = storeRecord(rtmpRecord(QStringLiteral("two")));
        buildArea(area);
        // A QPointer turns null when its card is deleted, which is how the test tells a replaced
        // card from one that was kept.
        QPointer<ChannelCapsule> first = area->getCapsule(uuid);
        // Adding a uuid that already has a card replaces it: the count stays at 2 at once, and the
        // old card is deleted a little later, hence the wait.
        area->addChannel(uuid);
        QCOMPARE(area->capsuleCount(), 2);
        QTRY_VERIFY(!first);
        QVERIFY(area->getCapsule(uuid));

        // A uuid without a record in the store makes no card.
        area->addChannel(QStringLiteral("not stored"));
        QCOMPARE(area->capsuleCount(), 2);

        // Gives the remaining channel an order that is too high for the strip, so that the
        // rewriting after the removal can be seen.
        store()->changeChannelInfo(other, [](QVariantMap &info) { info[channel_data::g_displayOrder] = 7; });
        QPointer<ChannelCapsule> gone = area->getCapsule(uuid);
        area->removeChannel(uuid);
        // The second removal finds no card and changes nothing; the count below is 1, not 0.
        area->removeChannel(uuid);
        QCOMPARE(area->capsuleCount(), 1);
        QTRY_VERIFY(!gone);
        // The orders are rewritten once the removals have settled.
        QTRY_VERIFY(store()->getValueOfChannel<int>(other, channel_data::g_displayOrder, -1) < 2);
    }

    // The strip's end deletes its cards and their panels at once: no event loop may follow it.
    void theStripsEndDeletesItsCards()
    {
        const QString uuid = storeRecord(rtmpRecord(QStringLiteral("one")));
        buildArea(area);
        QPointer<ChannelCapsule> card = area->getCapsule(uuid);
        QVERIFY(card);
        QPointer<ChannelConfigPannel> panel = card->configPannel();
        QVERIFY(panel);
        delete host;
        host = nullptr;
        area = nullptr;
        // Checked directly after the delete, with no event loop in between, so a deletion put off
        // until later would fail here.
        QVERIFY(!card);
        QVERIFY(!panel);
    }

    // Hovering a card shows its panel only while the store is idle; leaving the panel hides it.
    void hoverPanel()
    {
        const QString uuid = storeRecord(rtmpRecord(QStringLiteral("one")));
        buildArea(area);
        ChannelCapsule *card = area->getCapsule(uuid);
        QTRY_VERIFY(card->isVisible());
        // Sends the event straight to the widget, so its effect can be checked on the next line
        // without moving the real pointer.
        auto hover = [](QWidget *target, QEvent::Type type, const QPoint &pos) {
            QHoverEvent event(type, pos, QPoint(-1, -1));
            QApplication::sendEvent(target, &event);
        };
        const QPoint inside = card->rect().center();
        store()->beginBusy();
        hover(card, QEvent::HoverMove, inside);
        QVERIFY(!card->configPannel()->isVisible());
        store()->endBusy();
        hover(card, QEvent::HoverMove, inside);
        QVERIFY(card->configPannel()->isVisible());
        // The leave event has a position that is still inside the card, and the panel stays. It
        // goes only when the panel itself is left, with a position outside it.
        hover(card, QEvent::HoverLeave, inside);
        QVERIFY(card->configPannel()->isVisible());
        hover(card->configPannel(), QEvent::HoverLeave, QPoint(-1, -1));
        QVERIFY(!card->configPannel()->isVisible());
    }

    void scrollSteps()
    {
        // Enough cards to overflow the 900 pixel strip by more than 400, so the positions 150 and
        // 300 used below are both within range.
        for (int i = 0; i < 14; ++i)
            storeRecord(rtmpRecord(QStringLiteral("rtmp %1").arg(i)));
        buildArea(area);
        QScrollBar *bar = scrollBar();
        QTRY_VERIFY(bar->maximum() > 400);
        QVERIFY(visibleIn(area, "RightButton"));
        QTRY_VERIFY(area->findChild<QPushButton *>(QStringLiteral("RightButton"))->isEnabled());

        // One step to the left is at least 150, so the bar stops at its minimum of 0 and the left
        // button has nothing more to scroll to.
        bar->setValue(150);
        area->scrollOneStep(true);
        QCOMPARE(bar->value(), 0);
        QVERIFY(!area->findChild<QPushButton *>(QStringLiteral("LeftButton"))->isEnabled());

        // One wheel event is one step, whatever its size; a small turn is none.
        auto wheel = [this](int delta) {
            // Each try starts from 300, so the returned positions can be compared with each other.
            scrollBar()->setValue(300);
            QWheelEvent event(QPointF(450, 35), QPointF(area->mapToGlobal(QPoint(450, 35))), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(area, &event);
            return scrollBar()->value();
        };
        // A negative turn scrolls to the right. -60 and -1200 end at the same position, 20 is too
        // small to move the bar, and 120 goes back to the left.
        const int oneNotch = wheel(-60);
        QVERIFY(oneNotch > 300);
        QCOMPARE(wheel(-1200), oneNotch);
        QCOMPARE(wheel(20), 300);
        QVERIFY(wheel(120) < 300);
    }

    void refreshAsksOnlyForPlatformsWithLiveData_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("dataType");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("youtube, refresh") << "YouTube" << 1 << int(QDialogButtonBox::Yes) << true << true;
        QTest::newRow("youtube, cancel") << "YouTube" << 1 << int(QDialogButtonBox::Cancel) << true << false;
        QTest::newRow("twitch") << "Twitch" << 1 << int(QDialogButtonBox::Cancel) << false << true;
        // The name alone does not bring up the question: a record with data type 3 is refreshed
        // without asking, even when it is called YouTube.
        QTest::newRow("rtmp named youtube") << "YouTube" << 3 << int(QDialogButtonBox::Cancel) << false << true;
    }
    void refreshAsksOnlyForPlatformsWithLiveData()
    {
        QFETCH(QString, platform);
        QFETCH(int, dataType);
        QFETCH(int, answer);
        storeRecord(record(platform, dataType));
        // Cleared first, because the flag must end up true only when the refresh went ahead. After
        // a cancel it has to be false still.
        store()->refreshByUser = false;
        QSignalSpy refresh(store(), &TVCChannelDataAPI::sigRefreshAllChannels);
        AlertAnswerer answerer(static_cast<QDialogButtonBox::StandardButton>(answer));
        area->refreshChannels();
        QTEST(answerer.said(QStringLiteral("RefreshChannel.DeleteLiveInfo.Alert.Message")), "asked");
        QTEST(refresh.count() == 1, "refreshed");
        QTEST(store()->refreshByUser.load(), "refreshed");
    }

    void liveStateLocksTheRow()
    {
        buildArea(area);
        auto *mid = area->findChild<QFrame *>(QStringLiteral("MidFrame"));
        // Going live needs a channel switched on.
        storeRecord(rtmpRecord(QStringLiteral("Ingest")));
        // The row is locked while the broadcast is on its way and opens again once the stream has
        // started.
        store()->setBroadcastState(BroadcastGo);
        QTRY_VERIFY(!mid->isEnabled());
        QVERIFY(!area->findChild<QToolButton *>(QStringLiteral("MyChannelsIconBtn"))->isEnabled());
        setLive(true);
        QTRY_VERIFY(mid->isEnabled());
    }

    // ---- the go-live and record buttons

    void goLiveRequests_data()
    {
        // requested is the state asked of the store, with -1 for no request. checked and text are
        // compared only in the rows with -1; in the two click rows they are not read.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("click");
        QTest::addColumn<bool>("start");
        QTest::addColumn<int>("requested");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("text");
        QTest::newRow("ready, click") << int(ReadyState) << true << true << int(BroadcastGo) << true << "Channels.GoLive";
        QTest::newRow("live, click") << int(StreamStarted) << true << false << int(StopBroadcastGo) << false
                                     << "Channels.FinishLive";
        // A start while already live asks for nothing and leaves the button checked, with the text
        // for finishing.
        QTest::newRow("live, start again") << int(StreamStarted) << false << true << -1 << true
                                           << "Channels.FinishLive";
        QTest::newRow("going live, start") << int(BroadcastGo) << false << true << -1 << false << "Channels.GoLive";
        QTest::newRow("ready, stop") << int(ReadyState) << false << false << -1 << false << "Channels.GoLive";
    }
    void goLiveRequests()
    {
        QFETCH(int, state);
        QFETCH(bool, click);
        QFETCH(bool, start);
        storeRecord(rtmpRecord(QStringLiteral("Ingest")));
        buildArea(area);
        GoLivePannel *panel = area->getGoLivePannel();
        QPushButton *button = panel->goLiveButton();
        store()->setBroadcastState(static_cast<LiveState>(state));
        QVERIFY(settle());
        QTRY_COMPARE(int(store()->currentBroadcastState()), state);
        // Gives the event loop one more turn, so that the button has followed the store before it
        // is clicked.
        QTest::qWait(0);
        // Set to true so that the reset can be seen: asking to stop the broadcast has to clear it,
        // since then not only the recording is to end.
        store()->stopRecordingOnly = true;
        QSignalSpy requests(store(), &TVCChannelDataAPI::sigTrySetBroadcastState);
        if (click)
            button->click();
        else
            panel->toggleBroadcast(start);
        // Takes the first request out of the spy, so the check for an empty spy below proves that
        // there was no second one.
        const int requested = requests.isEmpty() ? -1 : requests.takeFirst().at(0).toInt();
        QTEST(requested, "requested");
        QVERIFY(requests.isEmpty());
        if (requested == StopBroadcastGo)
            QVERIFY(!store()->stopRecordingOnly);
        if (requested == -1) {
            QTEST(button->isChecked(), "checked");
            QTEST(button->text(), "text");
        }
    }

    void goLiveMirrorsStore()
    {
        storeRecord(rtmpRecord(QStringLiteral("Ingest")));
        buildArea(area);
        QPushButton *button = area->getGoLivePannel()->goLiveButton();
        store()->setBroadcastState(BroadcastGo);
        QTRY_VERIFY(!button->isEnabled());
        // Set before the stream starts, because the button's text is chosen when the new state
        // arrives.
        store()->isRehearsal = true;
        store()->setBroadcastState(StreamStarted);
        QTRY_VERIFY(button->isEnabled());
        QVERIFY(button->isChecked());
        QCOMPARE(button->text(), QStringLiteral("Channels.FinishRehearsal"));
        // StreamEnd by itself does not put the button back: it stays checked and keeps the
        // rehearsal text.
        area->getGoLivePannel()->updateGoliveButton(StreamEnd);
        QVERIFY(button->isChecked());
        QCOMPARE(button->text(), QStringLiteral("Channels.FinishRehearsal"));

        emit store()->holdOnGolive(true);
        QTRY_VERIFY(area->getGoLivePannel()->loadingFrame()->isVisible());
        emit store()->holdOnGolive(false);
        QTRY_VERIFY(!area->getGoLivePannel()->loadingFrame()->isVisible());
    }

    void recordRequests_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("requested");
        QTest::addColumn<QString>("text");
        QTest::newRow("ready") << int(RecordReady) << int(CanRecord) << "Channels.REC";
        QTest::newRow("started") << int(RecordStarted) << int(RecordStopGo) << "Channels.STOP";
        // While a recording is starting, another start asks for nothing and the text is still the
        // one for recording.
        QTest::newRow("starting") << int(RecordStarting) << -1 << "Channels.REC";
    }
    void recordRequests()
    {
        QFETCH(int, state);
        buildArea(area);
        GoLivePannel *panel = area->getGoLivePannel();
        store()->setRecordState(static_cast<RecordState>(state));
        QVERIFY(settle());
        QTest::qWait(0);
        store()->clickToStopRecord = false;
        QSignalSpy requests(store(), &TVCChannelDataAPI::sigTrySetRecordState);
        // The starting row calls the panel directly with a start; the other rows go through the
        // button as a user would.
        if (state == RecordStarting)
            panel->toggleRecord(true);
        else
            panel->recordButton()->click();
        const int requested = requests.isEmpty() ? -1 : requests.takeFirst().at(0).toInt();
        QTEST(requested, "requested");
        // A click that stops the recording sets both flags, so the store can tell that the user
        // asked for it and that only the recording is meant.
        if (requested == RecordStopGo)
            QVERIFY(store()->clickToStopRecord && store()->stopRecordingOnly);
        // Compared in every row, unlike the go-live text. A click only sends a request, so the
        // started row still reads STOP afterwards.
        QTEST(panel->recordButton()->text(), "text");
    }
};

TVC_TEST_MAIN_APP(QApplication, ChannelsAreaTest)
#include "tst_channels_area.moc"
