// Mouse events go through the window system interface, as real ones do, so that held buttons,
// implicit grabs and synthesized double clicks behave as on a desktop.
#define QTEST_QPA_MOUSE_HANDLING

#include "TestEnvironment.h"

#include "TVCToplevelView.h"

#include "Monitors.h"
#include "TestWindowWait.h"

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>
#include <QWindow>

namespace {

using tvc::platform::MonitorDesc;

// The frameless template over a plain widget, as the main program uses it for its frame.
class TestView : public TVCToplevelView<QWidget> {
public:
    TestView() : TVCToplevelView<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint)
    {
        setMouseTracking(true);
    }

    QRect titleBarRect() const override { return QRect(0, 0, width(), 40); }
    bool canMaximized() const override { return maximizable; }
    bool canFullScreen() const override { return true; }
    void beginResizeSignal() override { ++begins; }
    void endResizeSignal() override { ++ends; }
    void flushMaxFullScreenStateStyle() override { ++flushes; }

    CursorPosition position() const { return cursorPosition; }
    bool pressed() const { return mousePressed; }
    QPoint grabPoint() const { return pressLocalPos; }
    void freeAreaChanged(const QRect &available) { onScreenAvailableGeometryChanged(available); }

    bool maximizable = true;
    int begins = 0;
    int ends = 0;
    int flushes = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override { mousePress(event); }
    void mouseMoveEvent(QMouseEvent *event) override { mouseMove(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { mouseRelease(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { mouseDbClick(event); }
};

using Pos = TestView::CursorPosition;

// One monitor with a panel at the top.
void setMonitor(int dpi, const QRect &geometry = QRect(0, 0, 1600, 1000), int panel = 30)
{
    MonitorDesc monitor;
    monitor.geometry = geometry;
    monitor.availableGeometry = geometry.adjusted(0, panel, 0, 0);
    monitor.dpi = dpi;
    monitor.primary = true;
    tvc::platform::setTestMonitors({monitor});
}

} // namespace

class TestToplevelView : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestView> view;

    QWindow *window() const { return view->windowHandle(); }
    void press(const QPoint &local) { QTest::mousePress(window(), Qt::LeftButton, {}, local); }
    void moveTo(const QPoint &local) { QTest::mouseMove(window(), local); }
    void release(const QPoint &local) { QTest::mouseRelease(window(), Qt::LeftButton, {}, local); }
    // Positions are given globally so that they stay put while the view moves.
    QPoint local(const QPoint &global) const { return view->mapFromGlobal(global); }

private slots:
    void init()
    {
        setMonitor(96);
        view = std::make_unique<TestView>();
        view->setGeometry(100, 100, 400, 300);
        view->show();
        QVERIFY(tvc::test::waitForWindowExposed(view.get()));
    }

    void cleanup()
    {
        view.reset();
        tvc::platform::setTestMonitors({});
    }

    void hitTest_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("shape");

        const int vert = Qt::SizeVerCursor, hor = Qt::SizeHorCursor;
        const int fdiag = Qt::SizeFDiagCursor, bdiag = Qt::SizeBDiagCursor, arrow = Qt::ArrowCursor;
        // The border is 5 pixels wide at 96 DPI: x <= 5 on the left, x >= width - 6 on the right.
        QTest::newRow("left edge") << QPoint(0, 150) << "" << int(Pos::Left) << hor;
        QTest::newRow("left, 5 inside") << QPoint(5, 150) << "" << int(Pos::Left) << hor;
        QTest::newRow("left, 6 inside") << QPoint(6, 150) << "" << int(Pos::Client) << arrow;
        QTest::newRow("right, 5 inside") << QPoint(394, 150) << "" << int(Pos::Right) << hor;
        QTest::newRow("right, 6 inside") << QPoint(393, 150) << "" << int(Pos::Client) << arrow;
        QTest::newRow("top") << QPoint(200, 5) << "" << int(Pos::Top) << vert;
        QTest::newRow("title under top") << QPoint(200, 6) << "" << int(Pos::Title) << arrow;
        QTest::newRow("bottom") << QPoint(200, 294) << "" << int(Pos::Bottom) << vert;
        QTest::newRow("client over bottom") << QPoint(200, 293) << "" << int(Pos::Client) << arrow;
        QTest::newRow("top-left") << QPoint(5, 5) << "" << int(Pos::TopLeft) << fdiag;
        QTest::newRow("top-right") << QPoint(399, 0) << "" << int(Pos::TopRight) << bdiag;
        QTest::newRow("bottom-left") << QPoint(0, 299) << "" << int(Pos::BottomLeft) << bdiag;
        QTest::newRow("bottom-right") << QPoint(394, 294) << "" << int(Pos::BottomRight) << fdiag;

        QTest::newRow("no width resize: left") << QPoint(2, 150) << "noWidth" << int(Pos::None) << arrow;
        QTest::newRow("no width resize: corner") << QPoint(2, 2) << "noWidth" << int(Pos::TopLeft) << fdiag;
        QTest::newRow("no height resize: top") << QPoint(200, 2) << "noHeight" << int(Pos::None) << arrow;
        QTest::newRow("no height resize: left") << QPoint(2, 150) << "noHeight" << int(Pos::Left) << hor;
        QTest::newRow("maximised: left") << QPoint(2, 150) << "max" << int(Pos::Client) << arrow;
        QTest::newRow("maximised: top") << QPoint(200, 2) << "max" << int(Pos::Title) << arrow;
        QTest::newRow("resize off: corner") << QPoint(399, 299) << "off" << int(Pos::Client) << arrow;
        QTest::newRow("resize off: outside") << QPoint(400, 150) << "off" << int(Pos::None) << arrow;
    }

    void hitTest()
    {
        QFETCH(QPoint, point);
        QFETCH(QString, mode);
        QFETCH(int, expected);
        QFETCH(int, shape);

        view->setWidthResizeEnabled(mode != "noWidth");
        view->setHeightResizeEnabled(mode != "noHeight");
        view->setResizeEnabled(mode != "off");
        view->setMaxState(mode == "max"); // only the flag: the geometry stays
        QCOMPARE(view->geometry(), QRect(100, 100, 400, 300));

        view->checkCursorPosition(view->mapToGlobal(point));
        view->updateCursor();
        QCOMPARE(int(view->position()), expected);
        QCOMPARE(int(view->cursor().shape()), shape);
    }

    void borderFollowsDpi()
    {
        view.reset();
        setMonitor(144);
        view = std::make_unique<TestView>();
        view->setGeometry(100, 100, 400, 300);
        view->show();
        QVERIFY(tvc::test::waitForWindowExposed(view.get()));

        QCOMPARE(view->RESIZE_BORDER_WIDTH(), 8); // 5 x 1.5 rounded
        QCOMPARE(view->BORDER_WIDTH(), 2);        // 1.5 rounds up
        view->checkCursorPosition(view->mapToGlobal(QPoint(8, 150)));
        QCOMPARE(view->position(), Pos::Left);
        view->checkCursorPosition(view->mapToGlobal(QPoint(9, 150)));
        QCOMPARE(view->position(), Pos::Client);
    }

    void leftBorderDrag_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("minimumWidth");
        QTest::addColumn<QRect>("expected");

        QTest::newRow("10 to the right") << 10 << 0 << QRect(110, 100, 390, 300);
        QTest::newRow("50 to the left") << -50 << 0 << QRect(50, 100, 450, 300);
        QTest::newRow("stops at the minimum") << 200 << 300 << QRect(200, 100, 300, 300);
    }

    void leftBorderDrag()
    {
        QFETCH(int, dx);
        QFETCH(int, minimumWidth);
        QFETCH(QRect, expected);
        view->setMinimumWidth(minimumWidth);

        const QPoint start(102, 250);
        press(local(start));
        QVERIFY(view->pressed());
        QCOMPARE(view->position(), Pos::Left);
        moveTo(local(start + QPoint(dx, 0)));
        QCOMPARE(view->geometry(), expected);
        QCOMPARE(view->geometry().right(), 499); // the right edge stays put
        QCOMPARE(view->geometryOfNormal(), expected);
        QCOMPARE(view->begins, 1);
        QCOMPARE(view->ends, 0);

        release(local(start + QPoint(dx, 0)));
        QVERIFY(!view->pressed());
        QCOMPARE(view->ends, 1);
        QCOMPARE(view->geometry(), expected);
    }

    void resizePauseEndsBurst()
    {
        const QPoint start(498, 398); // bottom-right corner
        press(local(start));
        QCOMPARE(view->position(), Pos::BottomRight);
        moveTo(local(start - QPoint(20, 10)));
        QCOMPARE(view->geometry(), QRect(100, 100, 380, 290));
        QCOMPARE(view->begins, 1);

        // Still pressed, but 200 ms without a step end the burst.
        QTRY_COMPARE_WITH_TIMEOUT(view->ends, 1, 30000);
        QVERIFY(view->pressed());

        moveTo(local(start - QPoint(30, 10)));
        QCOMPARE(view->geometry(), QRect(100, 100, 370, 290));
        QCOMPARE(view->begins, 2);
        release(local(start - QPoint(30, 10)));
        QCOMPARE(view->ends, 2);
    }

    void titleDragStaysOnFreeArea()
    {
        const QPoint start(300, 120); // inside the title bar, 20 below the view's top
        press(local(start));
        QCOMPARE(view->position(), Pos::Title);

        moveTo(local(QPoint(350, 200)));
        QCOMPARE(view->geometry(), QRect(150, 180, 400, 300));

        // Above the panel: the top follows the cursor during the drag, the release corrects it.
        moveTo(local(QPoint(350, 25)));
        QCOMPARE(view->geometry().top(), 5);
        release(local(QPoint(350, 25)));
        QCOMPARE(view->geometry(), QRect(150, 30, 400, 300));
        QCOMPARE(view->geometryOfNormal(), QRect(150, 30, 400, 300));
        QCOMPARE(view->begins, 0); // a move is no resize
    }

    void pressOnClientMovesOnlyWhenAllowed()
    {
        const QPoint start(300, 300);
        press(local(start));
        QVERIFY(!view->pressed());
        release(local(start));

        view->setIsMoveInContent(true);
        press(local(start));
        moveTo(local(start + QPoint(10, 10)));
        release(local(start + QPoint(10, 10)));
        QCOMPARE(view->geometry(), QRect(110, 110, 400, 300));

        // A press that reaches the view from a control (here a disabled button's label) is
        // the control's.
        auto *frame = new QWidget(view.get());
        frame->setGeometry(100, 100, 200, 100);
        auto *button = new QPushButton(frame);
        button->setGeometry(0, 0, 150, 40);
        button->setEnabled(false);
        auto *inner = new QLabel("Go", button);
        inner->setGeometry(5, 5, 60, 30);
        frame->show();
        press(QPoint(110, 110));
        QVERIFY(!view->pressed());
        release(QPoint(110, 110));
        press(QPoint(110, 170)); // the frame itself is free content
        QVERIFY(view->pressed());
        release(QPoint(110, 170));
    }

    void moveWithoutButtonEndsDrag()
    {
        const QPoint start(300, 120);
        press(local(start));
        QVERIFY(view->pressed());
        // The release went to another window: the next move comes without the button.
        QMouseEvent move(QEvent::MouseMove, local(start + QPoint(5, 0)), start + QPoint(5, 0),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        view->mouseMove(&move);
        QVERIFY(!view->pressed());
        QCOMPARE(view->geometry(), QRect(100, 100, 400, 300));
        release(local(start));
    }

    void titleDoubleClick()
    {
        const QRect normal(100, 100, 400, 300);
        const QPoint title(200, 20);
        QTest::mouseDClick(window(), Qt::LeftButton, {}, title);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, title);
        QVERIFY(view->getMaxState());
        QCOMPARE(view->geometry(), QRect(0, 30, 1600, 970)); // the free area
        QCOMPARE(view->geometryOfNormal(), normal);

        // A second double click within 100 ms of the first is the same one seen twice.
        QTest::mouseDClick(window(), Qt::LeftButton, {}, title);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, title);
        QVERIFY(view->getMaxState());

        QTest::qWait(150);
        QTest::mouseDClick(window(), Qt::LeftButton, {}, title);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, title);
        QVERIFY(!view->getMaxState());
        QCOMPARE(view->geometry(), normal);

        // Not on the title bar, or not maximisable: nothing.
        QTest::qWait(150);
        QTest::mouseDClick(window(), Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseRelease(window(), Qt::LeftButton, {}, QPoint(200, 200));
        QVERIFY(!view->getMaxState());
        view->maximizable = false;
        QTest::qWait(150);
        QTest::mouseDClick(window(), Qt::LeftButton, {}, title);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, title);
        QVERIFY(!view->getMaxState());
    }

    void showModes()
    {
        const QRect normal(100, 100, 400, 300);
        view->showMaximized();
        QVERIFY(view->getMaxState());
        QCOMPARE(view->geometry(), QRect(0, 30, 1600, 970));
        QCOMPARE(view->geometryOfNormal(), normal);
        QCOMPARE(view->flushes, 1);
        view->showMaximized(); // already maximised
        QCOMPARE(view->flushes, 1);

        // Full screen over a maximised view covers the monitor and returns to maximised.
        view->showFullScreen();
        QVERIFY(view->getFullScreenState());
        QCOMPARE(view->geometry(), QRect(0, 0, 1600, 1000));
        QCOMPARE(view->geometryOfNormal(), normal);
        view->showNormal();
        QVERIFY(!view->getFullScreenState());
        QVERIFY(view->getMaxState());
        QCOMPARE(view->geometry(), QRect(0, 30, 1600, 970));

        view->showNormal();
        QVERIFY(!view->getMaxState());
        QCOMPARE(view->geometry(), normal);
        const int flushes = view->flushes;
        view->showNormal(); // neither state: nothing
        QCOMPARE(view->flushes, flushes);

        // A maximised view cannot be resized from its borders.
        view->showMaximized();
        press(QPoint(2, 300));
        QVERIFY(!view->pressed());
        release(QPoint(2, 300));
        QCOMPARE(view->geometry(), QRect(0, 30, 1600, 970));
    }

    void titleDragRestoresMaximized()
    {
        view.reset();
        setMonitor(96, QRect(0, 0, 1920, 1080));
        view = std::make_unique<TestView>();
        view->setGeometry(100, 100, 960, 600);
        view->show();
        QVERIFY(tvc::test::waitForWindowExposed(view.get()));
        view->showMaximized();
        QCOMPARE(view->geometry().width(), 1920);

        const QPoint grab(960, 50); // 20 below the top of the free area
        press(local(grab));
        QCOMPARE(view->position(), Pos::Title);
        moveTo(local(grab + QPoint(0, 10)));
        QVERIFY(!view->getMaxState());
        QCOMPARE(view->grabPoint(), QPoint(480, 30));
        QCOMPARE(view->geometry(), QRect(480, 30, 960, 600));
        release(local(grab + QPoint(0, 10)));
        QCOMPARE(view->geometry(), QRect(480, 30, 960, 600));
    }

    void dpiChangeDuringTitleDrag()
    {
        const QPoint start(200, 120); // grab point (100, 20)
        press(local(start));
        moveTo(local(start + QPoint(10, 0)));
        QCOMPARE(view->geometry(), QRect(110, 100, 400, 300));

        tvc::platform::injectDpiChange(view.get(), 144);
        // The cursor keeps its relative place on the larger view.
        QCOMPARE(view->grabPoint(), QPoint(150, 30));
        QCOMPARE(view->geometry(), QRect(QPoint(210, 120) - QPoint(150, 30), QSize(600, 450)));
        QCOMPARE(view->geometryOfNormal(), view->geometry());
        release(local(start + QPoint(10, 0)));
    }

    void freeAreaChangeRefitsView()
    {
        view->setPos(1300, 100); // partly right of the monitor's free area
        view->freeAreaChanged(QRect(0, 30, 1600, 970));
        QCOMPARE(view->geometry(), QRect(1200, 100, 400, 300));
        QCOMPARE(view->geometryOfNormal(), QRect(1200, 100, 400, 300));

        view->showMaximized();
        setMonitor(96, QRect(0, 0, 1600, 1000), 60); // the panel grew
        view->freeAreaChanged(QRect(0, 60, 1600, 940));
        QCOMPARE(view->geometry(), QRect(0, 60, 1600, 940));
        QCOMPARE(view->geometryOfNormal(), QRect(1200, 100, 400, 300));
    }
};

TVC_TEST_MAIN(TestToplevelView)
#include "tst_toplevel_view.moc"
