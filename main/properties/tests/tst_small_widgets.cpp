/*
 * Checks small Qt widgets one at a time, by direct calls or by mouse, wheel, hover and focus
 * events made in the test. Each test builds its own widgets and shares nothing with the others.
 * Where the result depends on real focus or on a laid-out viewport, the window is shown first and
 * the test waits for it; elsewhere the widget stays hidden and events are sent straight to it.
 */
#include "ClearListWithItemWidgets.h"
#include "DoubleSlider.h"
#include "FocusList.h"
#include "SliderIgnoreScroll.h"
#include "SpinBoxIgnoreScroll.h"
#include "UrlPushButton.h"
#include "VScrollArea.h"

#include "TestEnvironment.h"
#include "TestWindowWait.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// The private slots are run by Qt Test one after another, and those ending in _data feed rows to
// their namesakes.
class tst_small_widgets : public QObject {
    Q_OBJECT

private slots:
    void doubleSliderPositions_data()
    {
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("highest");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<double>("lastValue");
        // The maximum is the number of whole steps in the range: 1.0 by 0.1 gives 10 positions
        // above the lowest.
        QTest::newRow("tenths") << 0.0 << 1.0 << 0.1 << 10 << 1.0;
        // 1.0 by 0.3 is 3.33 steps, cut to 3. The slider then ends at 0.9, so the upper limit
        // itself cannot be reached.
        QTest::newRow("truncated") << 0.0 << 1.0 << 0.3 << 3 << 0.9;
        QTest::newRow("offset") << -2.0 << 2.0 << 0.5 << 8 << 2.0;
        // Stock floats allow a step of 0: a hundredth of the range.
        QTest::newRow("zero step") << 0.0 << 10.0 << 0.0 << 100 << 10.0;
        // Treated like a step of 0. The range is divided by 100, here into steps of 0.01.
        QTest::newRow("negative step") << 0.0 << 1.0 << -1.0 << 100 << 1.0;
    }

    void doubleSliderPositions()
    {
        QFETCH(double, lowest);
        QFETCH(double, highest);
        QFETCH(double, step);
        QFETCH(int, maximum);
        QFETCH(double, lastValue);
        DoubleSlider slider;
        // Starts at the lowest value, so moving to the maximum below is a real change and emits
        // exactly one signal.
        slider.setDoubleLimits(lowest, highest, step, lowest);
        QCOMPARE(slider.minimum(), 0);
        QCOMPARE(slider.maximum(), maximum);
        QSignalSpy values(&slider, &DoubleSlider::doubleValChanged);
        slider.setValue(slider.maximum());
        QCOMPARE(values.count(), 1);
        // Compared with a margin, as 3 times 0.3 is not exactly 0.9 in binary.
        QVERIFY(qAbs(values.last().at(0).toDouble() - lastValue) < 1e-9);
    }

    void doubleSliderSetsNearestPosition()
    {
        DoubleSlider slider;
        slider.setDoubleLimits(0.0, 1.0, 0.1, 0.0);
        slider.setDoubleVal(0.25); // halfway: away from zero
        QCOMPARE(slider.value(), 3);
        // Values outside the limits stop at the nearest end instead of being refused.
        slider.setDoubleVal(5.0);
        QCOMPARE(slider.value(), 10);
        slider.setDoubleVal(-5.0);
        QCOMPARE(slider.value(), 0);
    }

    void sliderJumpsToClick_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("value");
        // On 100 pixels with ten steps, 96 means 9.6 and becomes 10, while 44 means 4.4 and
        // becomes 4.
        QTest::newRow("horizontal 96") << int(Qt::Horizontal) << QPoint(96, 5) << 10;
        QTest::newRow("horizontal 44") << int(Qt::Horizontal) << QPoint(44, 5) << 4;
        QTest::newRow("left of the edge") << int(Qt::Horizontal) << QPoint(-20, 5) << 0;
        QTest::newRow("right of the edge") << int(Qt::Horizontal) << QPoint(150, 5) << 10;
        // Upright sliders count from the bottom, so a point near the top gives a high value. It is
        // 9 here, not 10: do not expect the exact mirror of the horizontal row.
        QTest::newRow("vertical 4") << int(Qt::Vertical) << QPoint(5, 4) << 9;
        QTest::newRow("above the top") << int(Qt::Vertical) << QPoint(5, -10) << 10;
        QTest::newRow("below the bottom") << int(Qt::Vertical) << QPoint(5, 180) << 0;
    }

    void sliderJumpsToClick()
    {
        QFETCH(int, orientation);
        QFETCH(QPoint, point);
        QFETCH(int, value);
        SliderIgnoreScroll slider(static_cast<Qt::Orientation>(orientation));
        slider.setRange(0, 10);
        // 5 is not the answer in any row, so a press that did nothing would be noticed.
        slider.setValue(5);
        slider.resize(orientation == Qt::Horizontal ? QSize(100, 10) : QSize(10, 100));
        QSignalSpy pressed(&slider, &QSlider::sliderPressed);
        QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, point);
        QCOMPARE(slider.value(), value);
        // The press sets the value without QSlider's own sliderPressed signal. Code that wants to
        // know when the user is done has mouseReleaseSignal instead.
        QCOMPARE(pressed.count(), 0);
        QSignalSpy released(&slider, &SliderIgnoreScroll::mouseReleaseSignal);
        QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, point);
        QCOMPARE(released.count(), 1);
    }

    void wheelChangesNothingUntilFocused()
    {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *slider = new SliderIgnoreScroll(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        auto *spin = new SpinBoxIgnoreScroll;
        spin->setRange(0, 100);
        spin->setValue(50);
        // Something else has to hold the focus at first, or one of the two controls could receive
        // it when the window opens.
        auto *other = new QLabel(QStringLiteral("focus"));
        other->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(other);
        layout->addWidget(slider);
        layout->addWidget(spin);
        page.show();
        page.activateWindow();
        // hasFocus() is true in an active window alone, so being visible is not enough here.
        QVERIFY(tvc::test::waitForWindowActive(&page));
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());

        auto turn = [](QWidget *target) {
            // 120 is one notch of a usual wheel. The event is sent to the widget directly,
            // wherever the pointer is.
            QWheelEvent wheel(QPointF(5, 5), target->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        };
        // Unfocused: the value stays (the wheel is left to the scroll area around).
        turn(slider);
        turn(spin);
        QCOMPARE(slider->value(), 50);
        QCOMPARE(spin->value(), 50);
        slider->setFocus();
        QTRY_VERIFY(slider->hasFocus());
        turn(slider);
        QVERIFY(slider->value() != 50);
        spin->setFocus();
        QTRY_VERIFY(spin->hasFocus());
        turn(spin);
        QVERIFY(spin->value() != 50);
    }

    void enterPropertyFollowsHoverOfEnabledSlider()
    {
        SliderIgnoreScroll slider;
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        QApplication::sendEvent(&slider, &enter);
        QCOMPARE(slider.property("enter").toBool(), true);
        QApplication::sendEvent(&slider, &leave);
        QCOMPARE(slider.property("enter").toBool(), false);
        // Once disabled, the slider must ignore the pointer. The property is still false from the
        // leave event, so a true could come from this last enter alone.
        slider.setEnabled(false);
        QApplication::sendEvent(&slider, &enter);
        QCOMPARE(slider.property("enter").toBool(), false);
    }

    void contentNeverWiderThanTheArea()
    {
        VScrollArea area;
        // Far wider than the 150 pixels of the area, so without a limit the content would have to
        // scroll sideways.
        auto *content = new QLabel(QString(500, QLatin1Char('x')));
        area.setWidget(content);
        area.resize(150, 100);
        area.show();
        QVERIFY(tvc::test::waitForWindowExposed(&area));
        // The resize the area handles is its viewport's.
        QCOMPARE(content->maximumWidth(), area.viewport()->width());
        QCOMPARE(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void urlButtonKeepsTargetAndIgnoresEmpty()
    {
        UrlPushButton button;
        QSignalSpy clicked(&button, &QPushButton::clicked);
        // With no target set the click is swallowed, and listeners are not told of it.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
        button.setTargetUrl(QUrl(QStringLiteral("https://example.invalid/help")));
        QCOMPARE(button.toolTip(), QStringLiteral("https://example.invalid/help"));
        QCOMPARE(button.property("targetUrl").toUrl(), QUrl(QStringLiteral("https://example.invalid/help")));
    }

    void focusListAnnouncesFocus()
    {
        FocusList list;
        QSignalSpy focus(&list, &FocusList::GotFocus);
        // The event is sent by hand, so the list needs neither a window nor the real keyboard
        // focus.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(&list, &in);
        QCOMPARE(focus.count(), 1);
    }

    void clearListDeletesRowWidgets()
    {
        QListWidget list;
        // Follows the label of the last row and turns null when that label is deleted.
        QPointer<QLabel> shown;
        for (int i = 0; i < 3; i++) {
            auto *item = new QListWidgetItem(QStringLiteral("row %1").arg(i), &list);
            auto *label = new QLabel(QStringLiteral("w"));
            list.setItemWidget(item, label);
            shown = label;
        }
        // A current row is set so that clearing is tried with one in place.
        list.setCurrentRow(1);
        ClearListWithItemWidgets(&list);
        QCOMPARE(list.count(), 0);
        // Null right after the call, with no event loop in between: the widgets are deleted at
        // once.
        QVERIFY(shown.isNull());
        // A second call on the empty list must do no harm.
        ClearListWithItemWidgets(&list);
        QCOMPARE(list.currentItem(), nullptr);
    }
};

TVC_TEST_MAIN_APP(QApplication, tst_small_widgets)
#include "tst_small_widgets.moc"
