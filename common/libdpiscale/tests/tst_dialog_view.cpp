/*
 * Exercises a frameless dialog view: its caption parts and names, size arithmetic, ways of closing
 * and their vetoes, nested modal loops, and its placement, dragging and maximising. Since exec()
 * blocks, modal cases first queue a callback with whenModal, which acts on the open view and ends
 * its loop; results are compared once exec() returns. Cases that need a real window show it and
 * wait until it is exposed. The main view and the test monitors are shared between cases, so
 * cleanup resets both. The macro below works only if defined before a header brings in Qt Test.
 */
#define QTEST_QPA_MOUSE_HANDLING

#include "TestMonitor.h"
#include "TestEnvironment.h"

#include "LogCapture.h"
#include "TVCDialogView.h"
#include "dpi-modal-views.h"

#include "Monitors.h"
#include "TestWindowWait.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Looks a part up by its object name, so the strings used in the cases must match the names the
// view gives its children. The result is null if no tool button has that name.
QToolButton *captionButton(TVCDialogView *view, const char *name)
{
    return view->findChild<QToolButton *>(QLatin1String(name));
}

QWidget *part(TVCDialogView *view, const char *name)
{
    return view->findChild<QWidget *>(QLatin1String(name));
}

// Runs f once the next modal loop runs, after what its show posted (the centring).
void whenModal(const std::function<void()> &f)
{
    // The timer fires only while an event loop runs, so this is called before exec(). The 10 ms
    // let events posted by the show go first. Callbacks may capture locals by reference because
    // exec() returns before those go out of scope. A check that fails inside f returns from f
    // only, not from the test.
    QTimer::singleShot(10, f);
}

// True if one "uiStep" record, at whatever position, equals all three strings exactly; other
// fields aren't compared.
bool hasStep(const tvc::test::LogCapture &log, const std::string &module,
             const std::string &controls, const std::string &action)
{
    for (const auto &record : log.records()) {
        if (record.type == "uiStep" && record.module == module && record.controls == controls
            && record.action == action)
            return true;
    }
    return false;
}

// A view with a close hook the test can veto.
class HookedView : public TVCDialogView {
public:
    using TVCDialogView::TVCDialogView;
    bool allowClose = true;

protected:
    // Returning false keeps the view open after a click on its close button.
    bool closeButtonHook() override { return allowClose; }
};

} // namespace

class TestDialogView : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so every case starts from
    // the same DPI setup.
    void init()
    {
        tvc::test::useMonitorDpi();
    }

    // Runs after each case, failed ones included. Main views are locals of the test functions and
    // gone by now, so the pointer must not carry over to the next case.
    void cleanup()
    {
        tvc::platform::setTestMonitors({});
        tvc::setMainView(nullptr);
    }

    void formAndNames()
    {
        TVCDialogView view;
        QCOMPARE(view.objectName(), QString("TVCDialogView"));
        // 0x803 is Qt::Dialog (0x3) with Qt::FramelessWindowHint (0x800); the mask leaves higher
        // flag bits out of the comparison.
        QCOMPARE(view.windowFlags() & 0xfff, Qt::WindowFlags(0x803));
        for (const char *name : {"titleBar", "titleLabel", "min", "maxres", "close", "hline",
                                 "contentBorder"})
            QVERIFY2(part(&view, name), name);
        QCOMPARE(view.content()->objectName(), QString()); // named by the form set up on it
        QCOMPARE(view.getViewName(), std::string("TVCDialogView"));
        QCOMPARE(view.getModuleName(), "libdpiscale");

        // A form set up on the content names the view; the content keeps its selector name.
        view.content()->setObjectName("SettingsView");
        QCOMPARE(view.objectName(), QString("SettingsView"));
        QCOMPARE(view.content()->objectName(), QString("content"));

        // The title takes the same way as the name: from the content to the window, and on to the
        // caption's label.
        view.content()->setWindowTitle("From the form");
        QCOMPARE(view.windowTitle(), QString("From the form"));
        QCOMPARE(qobject_cast<QLabel *>(part(&view, "titleLabel"))->text(), QString("From the form"));
    }

    void captionParts()
    {
        TVCDialogView view;
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        QVERIFY(captionButton(&view, "close")->isVisible());
        QVERIFY(!captionButton(&view, "min")->isVisible());
        QVERIFY(!captionButton(&view, "maxres")->isVisible());

        // Dropping the caption also empties titleBarRect() and rules out maximising, not just
        // hides the bar.
        view.setHasCaption(false);
        QVERIFY(!part(&view, "titleBar")->isVisible());
        QVERIFY(view.titleBarRect().isNull());
        QVERIFY(!view.canMaximized());

        // The caption brings the close button back, the minimise button only when wanted.
        view.setHasCloseButton(false);
        view.setHasCaption(true);
        QVERIFY(part(&view, "titleBar")->isVisible());
        QVERIFY(captionButton(&view, "close")->isVisible());
        QVERIFY(!captionButton(&view, "min")->isVisible());
        // Asking for the caption a second time must keep the minimise button that is now wanted.
        view.setHasMinButton(true);
        view.setHasCaption(true);
        QVERIFY(captionButton(&view, "min")->isVisible());

        view.setHasHLine(false);
        QVERIFY(!part(&view, "hline")->isVisible());
        view.setHasMaxResButton(true);
        QVERIFY(view.canMaximized());
    }

    void captionHeightAndSizeToContent()
    {
        TVCDialogView view;
        view.setCaptionHeight(40);
        QCOMPARE(view.getCaptionHeight(), 39); // the border's line is part of it
        QCOMPARE(part(&view, "titleBar")->height(), 39);

        auto *layout = new QVBoxLayout(view.content());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *inner = new QWidget(view.content());
        inner->setMinimumSize(300, 200);
        layout->addWidget(inner);
        view.sizeToContent();
        // The layout needs 300 x 200. The width gains 2 for the border; the height gains 42, which
        // is the caption's 39, the border's 2 and one pixel more.
        QCOMPARE(view.size(), QSize(302, 242));
        // The normal geometry has to follow, so that a later restore doesn't bring back the old
        // size.
        QCOMPARE(view.geometryOfNormal().size(), QSize(302, 242));

        // Each axis takes the larger of the requested size and the layout's minimum: 500 beats
        // 300, but 100 loses to 200, giving 500 + 2 by 200 + 42.
        view.sizeToContent(QSize(500, 100));
        QCOMPARE(view.size(), QSize(502, 242));

        // With neither caption nor border nothing is added, and the view is exactly as large as
        // its content.
        view.setHasCaption(false);
        view.setHasBorder(false);
        view.sizeToContent();
        QCOMPARE(view.size(), QSize(300, 200));
    }

    void sizeToContentWithoutLayout()
    {
        TVCDialogView view;
        view.setCaptionHeight(40);
        // With no layout to set a minimum, the requested size counts alone: 100 + 2 by 50 + 42.
        view.sizeToContent(QSize(100, 50));
        QCOMPARE(view.size(), QSize(102, 92));
    }

    void heightForFixedWidth_data()
    {
        QTest::addColumn<bool>("wrappedLabel");
        QTest::newRow("no height for width") << false;
        QTest::newRow("word-wrapped label") << true;
    }

    void heightForFixedWidth()
    {
        QFETCH(bool, wrappedLabel);
        TVCDialogView view;
        view.setHasCaption(false);
        view.setHasHLine(false);
        auto *layout = new QVBoxLayout(view.content());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *box = new QWidget(view.content());
        box->setMinimumHeight(120);
        layout->addWidget(box);
        QLabel *label = nullptr;
        if (wrappedLabel) {
            label = new QLabel(QString("word ").repeated(60), view.content());
            label->setWordWrap(true);
            layout->addWidget(label);
        }
        view.setFixedWidth(300);
        // The width must be fixed first, because the height of wrapped text follows from it. Equal
        // minimum and maximum afterwards show that the height is fixed too.
        view.setHeightForFixedWidth();
        QCOMPARE(view.minimumHeight(), view.maximumHeight());
        // Without height-for-width items the layout's plain minimum holds, not -1.
        if (label)
            QVERIFY(view.height() > 120 + 2 * label->fontMetrics().height());
        else
            QCOMPARE(view.height(), 120);
    }

    void closeButtonRejectsAndLogs()
    {
        tvc::test::LogCapture log;
        HookedView view;
        int result = -1;
        // The first click is refused by the hook, the second closes the view; that one ends exec()
        // with Rejected.
        whenModal([&]() {
            view.allowClose = false;
            captionButton(&view, "close")->click(); // the hook keeps it open
            QVERIFY(view.isVisible());
            view.allowClose = true;
            captionButton(&view, "close")->click();
        });
        result = view.exec();
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(hasStep(log, "libdpiscale", "TVCDialogView's Close Button", "Click"));
        // Once exec() has returned, the view must no longer count as an open modal dialog.
        QVERIFY(!tvc::hasDialogModalView());
    }

    void escape_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("closing by Escape") << true;
        QTest::newRow("Escape not allowed") << false;
    }

    void escape()
    {
        QFETCH(bool, enabled);
        TVCDialogView view;
        view.setEscapeCloseEnabled(enabled);
        bool stillOpen = false;
        whenModal([&]() {
            // The event is built and sent by hand so that its accepted flag can be read
            // afterwards, which QTest::keyClick doesn't offer.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&view, &press);
            QCOMPARE(press.isAccepted(), enabled); // not accepted: it goes to the parent
            stillOpen = view.isVisible();
            // If Escape was ignored, the callback has to end the loop itself. The 7 can't be
            // mistaken for Rejected (0) or Accepted (1), so the result shows which path closed the
            // view.
            if (stillOpen)
                view.done(7);
        });
        const int result = view.exec();
        QCOMPARE(stillOpen, !enabled);
        QCOMPARE(result, enabled ? 0 : 7);
    }

    void closeCallback()
    {
        TVCDialogView view;
        int calls = 0;
        bool veto = true;
        // The callback decides on the close: false keeps the view open, true lets it go on. When
        // it agrees, it also runs the base class's handling itself.
        view.setCloseEventCallback([&](QCloseEvent *event) {
            ++calls;
            if (!veto)
                view.callBaseCloseEvent(event);
            return !veto;
        });
        // Needed for the key press below to reach the close path at all.
        view.setEscapeCloseEnabled(true);

        int result = -1;
        whenModal([&]() {
            view.accept();
            captionButton(&view, "close")->click();
            QTest::keyClick(&view, Qt::Key_Escape); // the window close path honours the veto too
            QVERIFY(view.isVisible());
            // accept(), the close button and Escape each asked the callback once, and each was
            // refused.
            QCOMPARE(calls, 3);
            veto = false;
            view.accept();
        });
        result = view.exec();
        QCOMPARE(result, int(QDialog::Accepted));
    }

    void emptyCloseCallbackIsDefault()
    {
        TVCDialogView view;
        view.setCloseEventCallback([](QCloseEvent *) { return false; });
        // An empty function must remove the veto set just before. If the veto stayed, reject()
        // would be refused and exec() wouldn't return.
        view.setCloseEventCallback(TVCDialogView::CloseEventCallback());
        whenModal([&]() { view.reject(); });
        QCOMPARE(view.exec(), int(QDialog::Rejected));

        // The window close path too.
        view.setEscapeCloseEnabled(true);
        whenModal([&]() { QTest::keyClick(&view, Qt::Key_Escape); });
        QCOMPARE(view.exec(), int(QDialog::Rejected));
    }

    void closeAllClosesInnerFirst()
    {
        tvc::test::LogCapture log;
        // Both views live on the heap: the inner one is created in the outer one's loop and
        // checked after both loops have ended.
        auto *outer = new TVCDialogView;
        QPointer<TVCDialogView> inner;
        QStringList closed;
        outer->setCloseEventCallback([&](QCloseEvent *) {
            closed << "outer";
            return true;
        });
        int innerResult = -1;
        whenModal([&]() {
            inner = new TVCDialogView(outer);
            inner->setCloseEventCallback([&](QCloseEvent *) {
                closed << "inner";
                return true;
            });
            // Queued from within the outer loop but fired in the inner one, so both views are
            // modal when the close request goes out.
            whenModal([&]() {
                QCOMPARE(tvc::getLastDialogModalView().data(), static_cast<QDialog *>(inner));
                tvc::notifyCloseModalViews();
            });
            // Returns only after the inner loop ends; until then the outer callback is still on
            // the stack, so the outer exec() can't return first.
            innerResult = inner->exec();
        });
        const int outerResult = outer->exec();
        QCOMPARE(innerResult, 0);
        QCOMPARE(outerResult, 0);
        QCOMPARE(closed, QStringList({"inner", "outer"}));
        QVERIFY(inner);
        QVERIFY(!inner->parentWidget()); // unparented so that its loop survives its parent
        QVERIFY(hasStep(log, "TVCDialogView", "auto close dialog without button clicked", ""));
        // Having lost its parent, the inner view isn't deleted with the outer one and needs its
        // own delete.
        delete inner;
        delete outer;
    }

    void execParentsToTopmostModal()
    {
        QWidget mainView;
        mainView.setGeometry(100, 100, 800, 600);
        mainView.show();
        tvc::setMainView(&mainView);

        TVCDialogView outer(&mainView);
        QWidget *innerParent = nullptr;
        QWidget *noParentParent = nullptr;
        whenModal([&]() {
            // Although built with the main view, this one must be moved under outer at exec(), as
            // outer is the topmost modal dialog then.
            TVCDialogView inner(&mainView); // built with the main view
            whenModal([&]() { inner.done(3); });
            QCOMPARE(inner.exec(), 3);
            // The parent is noted while inner still exists; the comparison waits until outer has
            // finished.
            innerParent = inner.parentWidget();

            // Gets outer as its parent as well, which also shows that inner is no longer taken for
            // the topmost dialog after closing.
            TVCDialogView orphan;
            whenModal([&]() { orphan.done(4); });
            QCOMPARE(orphan.exec(), 4);
            noParentParent = orphan.parentWidget();

            TVCDialogView kept(&mainView);
            // Opts out of the move, so the parent given at construction survives exec().
            kept.setisUseOriginalParent(true);
            whenModal([&]() { kept.done(5); });
            QCOMPARE(kept.exec(), 5);
            QCOMPARE(kept.parentWidget(), &mainView);
            outer.done(1);
        });
        QCOMPARE(outer.exec(), 1);
        QCOMPARE(innerParent, &outer);
        QCOMPARE(noParentParent, &outer);
        QCOMPARE(outer.parentWidget(), &mainView);

        // Without a modal dialog a view without parent goes to the main view.
        TVCDialogView alone;
        whenModal([&]() { alone.done(2); });
        QCOMPARE(alone.exec(), 2);
        QCOMPARE(alone.parentWidget(), &mainView);
    }

    void execOfTheMainViewItself()
    {
        TVCDialogView view;
        // exec() would give a parentless view the main view as parent; here that is the view
        // itself, so it must stay without one.
        tvc::setMainView(&view);
        whenModal([&]() { view.done(6); });
        QCOMPARE(view.exec(), 6);
        QVERIFY(!view.parentWidget());
    }

    void modalViewIsCentred()
    {
        TVCDialogView parent;
        parent.setGeometry(200, 100, 800, 600);
        parent.show();
        QVERIFY(tvc::test::waitForWindowExposed(&parent));

        QPoint centred, login;
        whenModal([&]() {
            TVCDialogView child(&parent);
            // The odd width makes the rounding visible: 800 - 301 leaves 499 to share, while 600 -
            // 200 leaves an even 400.
            child.resize(301, 200);
            whenModal([&]() {
                centred = child.pos();
                child.done(0);
            });
            child.exec();

            TVCDialogView loginView(&parent);
            // This object name exempts a view from centring, so it stays at the position set next.
            loginView.setObjectName("MyTVCLoginView");
            loginView.setGeometry(10, 10, 300, 200);
            whenModal([&]() {
                login = loginView.pos();
                loginView.done(0);
            });
            loginView.exec();
            parent.done(0);
        });
        parent.exec();
        QCOMPARE(centred, QPoint(200 + 250, 100 + 200)); // 499 / 2 rounds to 250
        QCOMPARE(login, QPoint(10, 10));
    }

    void titleBarDragMovesView()
    {
        TVCDialogView view;
        // Makes the caption tall enough for the grab point at y = 20 to lie inside it.
        view.setCaptionHeight(40);
        view.setGeometry(100, 100, 400, 300);
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        QWindow *window = view.windowHandle();

        // The press lands on the title label; the view's filters turn it into a move.
        const QPoint grab(100, 20);
        QTest::mousePress(window, Qt::LeftButton, {}, grab);
        QTest::mouseMove(window, grab + QPoint(30, 40));
        QCOMPARE(view.pos(), QPoint(130, 140));
        // Positions are relative to the window, which has moved by now. Global (230, 160) maps
        // back to (100, 20), the point first grabbed, so the release adds no further move.
        QTest::mouseRelease(window, Qt::LeftButton, {}, view.mapFromGlobal(QPoint(230, 160)));
        QCOMPARE(view.geometry(), QRect(130, 140, 400, 300));
        QCOMPARE(view.geometryOfNormal(), QRect(130, 140, 400, 300));
    }

    void maximiseButtonAndDoubleClick()
    {
        tvc::test::LogCapture log;
        TVCDialogView view;
        view.setCaptionHeight(40);
        view.setGeometry(100, 100, 400, 300);
        view.setHasMaxResButton(true);
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));

        // Attached after the show, so the spy must count just the one hide() at the end;
        // maximising and restoring don't emit the signal.
        QSignalSpy spy(&view, &TVCDialogView::visibleSignal);
        captionButton(&view, "maxres")->click();
        QVERIFY(view.getMaxState());
        QCOMPARE(view.geometry(), QRect(0, 0, 1600, 1000));
        QVERIFY(hasStep(log, "libdpiscale", "TVCDialogView's Maximized Button", "Click"));

        // A double click on the caption undoes what the button did and brings back the geometry
        // from before. The release completes the click.
        QTest::mouseDClick(view.windowHandle(), Qt::LeftButton, {}, QPoint(100, 20));
        QTest::mouseRelease(view.windowHandle(), Qt::LeftButton, {}, QPoint(100, 20));
        QVERIFY(!view.getMaxState());
        QCOMPARE(view.geometry(), QRect(100, 100, 400, 300));

        view.hide();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), false);
    }

    void offScreenViewComesBackOnActivation()
    {
        tvc::platform::MonitorDesc monitor; // the one offscreen screen
        // The described monitor matches the real test screen, so the view starts out visible and
        // (5000, 5000) is off it.
        monitor.geometry = QGuiApplication::primaryScreen()->geometry();
        monitor.primary = true;
        tvc::platform::setTestMonitors({monitor});

        TVCDialogView view;
        view.setGeometry(100, 100, 300, 200);
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        view.setPos(5000, 5000); // a monitor that went away
        QVERIFY(!tvc::isVisibleInSomeScreen(view.geometry()));
        // Activation is what triggers the check, so the event is sent directly. The view must come
        // back with its size unchanged.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&view, &activate);
        QVERIFY(tvc::isVisibleInSomeScreen(view.geometry()));
        QCOMPARE(view.size(), QSize(300, 200));
    }

    void captionButtonsIgnoreKeys()
    {
        TVCDialogView view;
        QSignalSpy clicked(captionButton(&view, "close"), &QToolButton::clicked);
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        // Space normally clicks a Qt button, so a count of zero shows that the caption button
        // ignores the key.
        QTest::keyClick(captionButton(&view, "close"), Qt::Key_Space);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(view.isVisible());
    }

    // A side window placed from the window it belongs to: beside it where the screen has room,
    // else against the anchor inside it, else against the screen's edge; centred without beside.
    void initialGeometryFromItsAnchor_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<QPoint>("expected");
        QTest::addColumn<int>("anchorWidth");
        // Rows are offset from the available area, so they hold wherever it starts. QRect::right()
        // and bottom() are the last pixel inside, hence the + 1 where an edge is meant.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The anchor is the window's last pixels (50, or the whole window); the dialog is 200 x 300.
        QTest::newRow("room on the right") << QRect(screen.left() + 50, screen.top() + 40, 300, 400) << true
                                           << QPoint(screen.left() + 350, screen.top() + 40) << 50;
        // The window ends 49 pixels short of right(), too little for a width of 200. The anchor
        // starts 250 into the window, so the dialog starts 200 before that, at 50 into it.
        QTest::newRow("no room: left of the anchor")
            << QRect(screen.right() - 349, screen.top() + 40, 300, 400) << true
            << QPoint(screen.right() - 349 + 250 - 200, screen.top() + 40) << 50;
        // A window that fills its screen: against the screen's right edge, never off it or at
        // its top left corner.
        QTest::newRow("no room on either side")
            << QRect(screen.left(), screen.top(), screen.width(), screen.height()) << true
            << QPoint(screen.right() + 1 - 200, screen.top()) << screen.width();
        // The window's top is 100 pixels above the bottom edge, but the dialog is 300 high, so it
        // moves up by 200 until its last row is the screen's.
        QTest::newRow("kept above the screen's bottom")
            << QRect(screen.left() + 50, screen.bottom() - 99, 300, 100) << true
            << QPoint(screen.left() + 350, screen.bottom() + 1 - 300) << 50;
        // Half the difference in size on each axis: (300 - 200) / 2 and (400 - 300) / 2 are both
        // 50.
        QTest::newRow("centred") << QRect(screen.left() + 50, screen.top() + 40, 300, 400) << false
                                 << QPoint(screen.left() + 50 + 50, screen.top() + 40 + 50) << 50;
    }

    void initialGeometryFromItsAnchor()
    {
        QFETCH(QRect, window);
        QFETCH(bool, beside);
        QFETCH(QPoint, expected);
        QFETCH(int, anchorWidth);
        QWidget frame;
        // Without a window frame, the geometry set here is the outer rectangle the expected
        // positions are worked out from.
        frame.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        frame.setGeometry(window);
        auto *anchor = new QWidget(&frame);
        anchor->setGeometry(window.width() - anchorWidth, 0, anchorWidth, window.height());
        frame.show();
        QVERIFY(tvc::test::waitForWindowExposed(&frame));

        TVCDialogView view;
        view.resize(200, 300);
        view.move(3, 4);
        // With no anchor there is nothing to place the view by, so it must stay at (3, 4).
        view.InitGeometry(beside, nullptr);
        QCOMPARE(view.pos(), QPoint(3, 4));
        view.InitGeometry(beside, anchor);
        QCOMPARE(view.frameGeometry().topLeft(), expected);
        QCOMPARE(view.size(), QSize(200, 300));
    }
};

TVC_TEST_MAIN(TestDialogView)
#include "tst_dialog_view.moc"
