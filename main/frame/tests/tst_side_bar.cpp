// The main frame's side bar: buttons from the configuration, clicks by id, the bottom separator,
// the tip bubbles, the fixed buttons and the resolution guide.
#include "FrameTestSetup.h"

#include "LogCapture.h"
#include "ResolutionGuidePage.h"
#include "TVCApp.h"
#include "TVCDpiHelper.h"
#include "TVCMainView.h"
#include "TVCSideBar.h"
#include "TVCToastButton.h"
#include "TVCTranslator.h"
#include "TestPaths.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QTimer>
#include <QSignalSpy>

#include <util/config-file.h>

#include <memory>

namespace {

// Exercises the side bar of one shown main frame: its state read from the configuration, its
// scrolling column, clicks and the signals they raise, tips, the help menu and the resolution
// guide. The configuration, the text hook and the translator are set up before the frame is made,
// because the first cases check what it took from them. All cases share the frame, so those that
// change its size or the application's style sheet put back a state the next ones can work with.
// Clicks are observed with signal spies on the frame, while layout and window changes are polled.
const QList<int> kCreationOrder{5, 4, 9, 1, 7, 10, 8, 2, 3, 6};

} // namespace

class TestSideBar : public QObject {
    Q_OBJECT

    std::unique_ptr<TVCMainView> frame;
    // installTranslator() does not take ownership, so the translator is a member and lives through
    // all the cases.
    TVCTranslator m_translator;

    // Valid only between initTestCase() and cleanupTestCase(), while the frame exists.
    TVCSideBar *bar() const { return frame->sideBar(); }

private slots:
    void initTestCase()
    {
        // Comes first: the settings written below go into this configuration.
        QVERIFY(tvc::test::initGlobalConfig());
        // The tip names the platform by the channel store's display name.
        App()->TranslatorHooks().push_back([](const char *key, const char **out) {
            // A hook returns true when it has set the text and false to leave the key to the
            // normal lookup. It hands out string literals, whose pointers stay valid after it
            // returns.
            if (qstrcmp(key, "Resolution.ButtonTips") == 0)
                *out = "Check the resolution for %1.";
            else if (qstrcmp(key, "Channels.kelto_tv") == 0)
                *out = "Kelto TV (display)";
            else
                return false;
            return true;
        });
        QCoreApplication::installTranslator(&m_translator);
        // A panel that was open at the last exit, and one that was closed.
        config_set_bool(App()->GlobalConfig(), "BgmConfig", "showMode", true);
        config_set_bool(App()->GlobalConfig(), "ChatConfig", "showMode", false);
        // The frame is made after both settings are written; buttonsStartFromConfiguration checks
        // that it started from them.
        frame = tvc::test::shownFrame();
        QVERIFY(frame);
    }

    void cleanupTestCase() { frame.reset(); }

    void buttonsStartFromConfiguration()
    {
        const QList<SideBarItemInfo> items = frame->getSidebarButtonIds();
        QList<int> ids;
        for (const SideBarItemInfo &info : items)
            ids << info.id;
        // The reported list must keep this exact order, as showModeFollowsPanels finds an entry by
        // its position in kCreationOrder.
        QCOMPARE(ids, kCreationOrder);
        for (const SideBarItemInfo &info : items) {
            QAbstractButton *button = bar()->sidebarButton(info.id);
            QVERIFY(button);
            QCOMPARE(button->objectName(), WindowConfigEnum::featureName(info.id));
            // Only BgmConfig was stored as open, and button 3 is the one that shows it; each other
            // button must start as closed.
            QCOMPARE(button->property("showMode").toBool(), info.id == 3);
            QCOMPARE(info.showMode, info.id == 3);
            // The rule selects by object name and by the showMode property, so a button renamed
            // without its sheet would lose its "on" look.
            QVERIFY(button->styleSheet().contains(QStringLiteral("#%1[showMode=\"true\"]").arg(button->objectName())));
        }
        // The alert is the counter's inner button; the counter is found by its name.
        QCOMPARE(bar()->sidebarButton(4)->parentWidget(), frame->alertButton());
        QCOMPARE(frame->alertButton()->objectName(), QStringLiteral("alert"));
        QVERIFY(bar()->sidebarButton(3)->styleSheet().contains(QStringLiteral(":/images/bgm/ic-bgm-on-over.svg")));
    }

    // The frame with its side bar, saved for a look when TVC_FRAME_GRAB_DIR names a folder.
    void grabbedImage()
    {
        const QImage image = frame->grab().toImage();
        QVERIFY(!image.isNull());
        // Moves the bar's rectangle from its parent's coordinates to the frame's. If the bar is at
        // (5, 40) in a parent placed at (1000, 0), it maps to (1005, 40); the shift is (1000, 0),
        // and the left edge goes from 5 to 1005.
        const QRect area = bar()->geometry().translated(bar()->mapTo(frame.get(), QPoint(0, 0)) - bar()->pos());
        QVERIFY(frame->rect().contains(area));
        const QString dir = qEnvironmentVariable("TVC_FRAME_GRAB_DIR");
        if (!dir.isEmpty())
            image.save(dir + QStringLiteral("/frame-side-bar.png"));
    }

    void showModeFollowsPanels()
    {
        frame->setSidebarButtonShowMode(9, true);
        QCOMPARE(bar()->sidebarButton(9)->property("showMode").toBool(), true);
        // indexOf(9) is 2, so the third reported entry must agree with the button's own property.
        QCOMPARE(frame->getSidebarButtonIds().at(kCreationOrder.indexOf(9)).showMode, true);
        frame->setSidebarButtonShowMode(9, false);
        QCOMPARE(frame->getSidebarButtonIds().at(kCreationOrder.indexOf(9)).showMode, false);
        // An unknown id changes nothing.
        const QList<SideBarItemInfo> before = frame->getSidebarButtonIds();
        frame->setSidebarButtonShowMode(42, true);
        QCOMPARE(frame->getSidebarButtonIds().size(), before.size());
    }

    // A click is expected only when the wanted state differs from the present one and the id is
    // known. In "shown, hide" the button is on and off is wanted, so one signal carries id 3; in
    // "shown, show" nothing is left to do.
    void clickSidebarButton_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("showMode");
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("clicked");
        QTest::newRow("shown, show") << 3 << true << true << false;
        QTest::newRow("shown, hide") << 3 << true << false << true;
        QTest::newRow("hidden, show") << 1 << false << true << true;
        QTest::newRow("hidden, hide") << 1 << false << false << false;
        QTest::newRow("alert, show") << 4 << false << true << true;
        QTest::newRow("unknown id") << 42 << false << true << false;
    }

    void clickSidebarButton()
    {
        QFETCH(int, id);
        QFETCH(bool, showMode);
        QFETCH(bool, show);
        QFETCH(bool, clicked);
        frame->setSidebarButtonShowMode(id, showMode);
        // Made after the start state is set, so that it counts only what clickSidebarButton()
        // raises.
        QSignalSpy spy(frame.get(), &TVCMainView::sideBarButtonClicked);
        frame->clickSidebarButton(id, show);
        QCOMPARE(spy.count(), clicked ? 1 : 0);
        if (clicked)
            QCOMPARE(spy.at(0).at(0).toInt(), id);
    }

    void buttonClickReportsItsId()
    {
        QSignalSpy spy(frame.get(), &TVCMainView::sideBarButtonClicked);
        QTest::mouseClick(bar()->sidebarButton(5), Qt::LeftButton);
        QTest::mouseClick(bar()->sidebarButton(4), Qt::LeftButton);
        QTest::mouseClick(bar()->sidebarButton(6), Qt::LeftButton);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(0).at(0).toInt(), 5);
        QCOMPARE(spy.at(1).at(0).toInt(), 4);
        QCOMPARE(spy.at(2).at(0).toInt(), 6);
    }

    // In the program's theme every feature button keeps the size its sheet fixes, and at the
    // frame's first size (its DPI-scaled 1310 x 817) the column holds them all, the last (phone
    // help) included.
    void columnHoldsEveryButtonAtTheFirstSize()
    {
        QFile theme(tvc::test::treePath(TVC_THEME_SHEET));
        QVERIFY(theme.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(theme.readAll()));
        const QSize first = TVCDpiHelper::calculate(frame.get(), QSize(1310, 817));
        frame->resize(first);
        QTRY_COMPARE(frame->size(), first);
        // A scroll bar maximum of 0 means the whole column fits. It is polled because the layout
        // settles only after the resize has been processed.
        QTRY_COMPARE(bar()->scrollArea()->verticalScrollBar()->maximum(), 0);
        QTRY_VERIFY(!bar()->bottomSeparator()->isVisible());
        QVERIFY(bar()->isSidebarButtonVisible(6));
        QAbstractButton *last = bar()->sidebarButton(6);
        // Maps the button into the scroll area's coordinates and asks for all of it to lie inside,
        // so a button cut off at the edge fails.
        QVERIFY(bar()->scrollArea()->rect().contains(
            QRect(last->mapTo(bar()->scrollArea(), QPoint(0, 0)), last->size())));
        // The ids are kCreationOrder without its first two, 5 and 4, which are not held to this
        // size.
        for (int id : {9, 1, 7, 10, 8, 2, 3, 6})
            QCOMPARE(bar()->sidebarButton(id)->size(), TVCDpiHelper::calculate(frame.get(), QSize(26, 25)));
        // The cases after this one start without the theme.
        qApp->setStyleSheet(QString());
    }

    void separatorShowsWhileColumnOverflows()
    {
        frame->resize(1000, 400);
        // At a height of 400 the column must overflow; a maximum above 0 confirms it before the
        // separator is judged.
        QTRY_VERIFY(bar()->scrollArea()->verticalScrollBar()->maximum() > 0);
        QTRY_VERIFY(bar()->bottomSeparator()->isVisible());
        // Scrolled out of sight, a button is not visible; the first one is.
        QVERIFY(bar()->isSidebarButtonVisible(9));
        QVERIFY(!bar()->isSidebarButtonVisible(6));
        frame->resize(1000, 1400);
        QTRY_COMPARE(bar()->scrollArea()->verticalScrollBar()->maximum(), 0);
        QTRY_VERIFY(!bar()->bottomSeparator()->isVisible());
        QVERIFY(bar()->isSidebarButtonVisible(6));
    }

    void resolutionTipClosesAfterFiveSeconds()
    {
        frame->showResolutionTips(QStringLiteral("KELTO TV"));
        // QPointer turns null once the tip is deleted, so the later checks wait for its
        // destruction and not merely for it to hide.
        QPointer<QWidget> first = bar()->resolutionTip();
        QVERIFY(first);
        QCOMPARE(first->objectName(), QStringLiteral("ResolutionTipsLabel"));
        QVERIFY(first->isVisible());
        // The hook gives "Kelto TV (display)" for the channel key, and that name fills the %1 in
        // the tip. The "KELTO TV" passed in must not appear itself.
        QCOMPARE(first->findChild<QLabel *>()->text(), QStringLiteral("Check the resolution for Kelto TV (display)."));
        // A new tip replaces the old one at once.
        QElapsedTimer clock;
        // Started before the second tip opens, so the measured time covers at least that tip's
        // whole life.
        clock.start();
        frame->showResolutionTips(QStringLiteral("Custom RTMP"));
        QPointer<QWidget> second = bar()->resolutionTip();
        QTRY_VERIFY(!first);
        QVERIFY(second);
        QCOMPARE(second->findChild<QLabel *>()->text(), TVCApp::LocaleText("Resolution.CustomRTMPTips"));
        QTRY_VERIFY_WITH_TIMEOUT(!second, 15000);
        // The bound sits 10 ms below five seconds to allow for timer rounding. The 15-second limit
        // above only leaves room for a slow machine.
        QVERIFY(clock.elapsed() >= 4990);
    }

    void scrollingClosesVirtualCameraTip()
    {
        // Makes the column overflow; without a scroll range, setting the bar's value further down
        // would move nothing and the tip would stay.
        frame->resize(1000, 400);
        QTRY_VERIFY(bar()->scrollArea()->verticalScrollBar()->maximum() > 0);
        frame->showVirtualCameraTips(QStringLiteral("Virtual camera is on"));
        QPointer<QWidget> tip = bar()->virtualCameraTip();
        QVERIFY(tip);
        QCOMPARE(tip->objectName(), QStringLiteral("VirtualCameraTipsLabel"));
        // Under the theme's sheet its close button is the small cross, not an empty grey button.
        {
            QFile theme(tvc::test::treePath(TVC_THEME_SHEET));
            QVERIFY(theme.open(QIODevice::ReadOnly));
            const QString themed = qApp->styleSheet();
            qApp->setStyleSheet(QString::fromUtf8(theme.readAll()));
            // Puts the former sheet back at the end of the block, also when a failed check returns
            // early.
            const auto restore = qScopeGuard([&themed]() { qApp->setStyleSheet(themed); });
            auto *close = tip->findChild<QPushButton *>(QStringLiteral("CloseBtn"));
            QVERIFY(close);
            // Applies the sheet's rules to the button now; its maximum size could otherwise still
            // be the one from before the theme.
            close->ensurePolished();
            QCOMPARE(close->maximumSize(), QSize(12, 12));
            QVERIFY(close->text().isEmpty());
            // The text lies on the bubble, not in a dark box of its own.
            auto *text = tip->findChild<QLabel *>(QStringLiteral("ContentLabel"));
            QVERIFY(text);
            text->ensurePolished();
            const QImage shot = tip->grab().toImage();
            // A spot 3 pixels in from the label's bottom right corner, where the bubble's colour
            // is expected rather than a letter.
            const QPoint empty = text->geometry().bottomRight() - QPoint(3, 3);
            // 0x66 is 102, so grey values from 94 to 110 pass. On failure the message names the
            // colour found.
            QVERIFY2(qAbs(qGray(shot.pixel(empty)) - 0x66) <= 8,
                     qPrintable(QColor(shot.pixel(empty)).name()));
        }
        // The tip goes with the frame and comes back a little after it.
        frame->hide();
        QTRY_VERIFY(!tip->isVisible());
        frame->show();
        QTRY_VERIFY(tip->isVisible());
        bar()->scrollArea()->verticalScrollBar()->setValue(bar()->scrollArea()->verticalScrollBar()->maximum());
        QTRY_VERIFY(!tip);
        // Makes the frame tall again, so that the cases after this one find the column without
        // overflow.
        frame->resize(1000, 1400);
    }

    void fixedButtons()
    {
        QSignalSpy settings(frame.get(), &TVCMainView::popupSettingView);
        QSignalSpy studio(frame.get(), &TVCMainView::studioModeChanged);
        QTest::mouseClick(bar()->button("settings"), Qt::LeftButton);
        QCOMPARE(settings.count(), 1);
        QCOMPARE(settings.at(0).at(0).toString(), QStringLiteral("General"));
        QCOMPARE(settings.at(0).at(1).toString(), QString());
        // The settings button must not stay checked after its click.
        QVERIFY(!bar()->button("settings")->isChecked());
        QTest::mouseClick(bar()->button("user"), Qt::LeftButton);
        QCOMPARE(settings.count(), 2);
        QCOMPARE(settings.at(1).at(1).toString(), QStringLiteral("user"));
        // During the go-live preparation the settings are disabled, and the user button with them.
        bar()->button("settings")->setEnabled(false);
        QTest::mouseClick(bar()->button("user"), Qt::LeftButton);
        QCOMPARE(settings.count(), 2);
        bar()->button("settings")->setEnabled(true);
        QTest::mouseClick(bar()->button("studioMode"), Qt::LeftButton);
        QCOMPARE(studio.count(), 1);
    }

    void helpMenuEntries()
    {
        QListWidget *list = bar()->helpList();
        QCOMPARE(list->count(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(list->item(i)->data(Qt::UserRole).toInt(), 100 + i);
        // The menu opens at the cursor and waits; an entry click closes it and unchecks help.
        QTimer::singleShot(0, this, [this]() { bar()->helpMenu()->hide(); });
        // This click returns only once the menu has closed. The timer queued before it fires while
        // the menu is open and hides it; without that the case would wait forever.
        QTest::mouseClick(bar()->button("help"), Qt::LeftButton);
        QVERIFY(!bar()->button("help")->isChecked());
    }

    void resolutionButtonOpensGuide()
    {
        QPushButton *button = bar()->button("ResolutionBtn");
        QTest::mouseClick(button, Qt::LeftButton);
        // The page is looked up anew through the frame each time, as find() gives null while no
        // guide is open.
        QTRY_VERIFY(ResolutionGuidePage::find(frame.get()));
        QVERIFY(ResolutionGuidePage::find(frame.get())->isVisible());
        QTRY_VERIFY(button->isChecked());
        // The page's own close button unchecks the side-bar button.
        QTest::mouseClick(ResolutionGuidePage::find(frame.get())->findChild<QPushButton *>(QStringLiteral("CloseBtn")),
                          Qt::LeftButton);
        // The page must be gone as soon as the click returns, while the side bar button may follow
        // a little later and is polled.
        QVERIFY(!ResolutionGuidePage::find(frame.get()));
        QTRY_VERIFY(!button->isChecked());
    }
};

TVC_TEST_MAIN_STUDIO(TestSideBar)
#include "tst_side_bar.moc"
