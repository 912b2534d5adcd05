/*
 * Drives the small widgets with synthesized events, direct calls and property reads, then checks
 * their signals, geometry, text and painted pixels. Each test slot builds what it needs, so no
 * widget state passes from one slot to the next. Where a widget answers at once the check is a
 * plain comparison. Where the answer depends on a queued signal or a pending layout, the slot
 * first waits with QTRY_COMPARE or runs the event loop, and that order matters when a count is
 * expected to stay unchanged.
 */
#include "TestEnvironment.h"

#include "CategoryButton.h"
#include "FlowLayout.h"
#include "MediaSlider.h"
#include "TVCCompleter.h"
#include "TVCFloatScrollBarScrollArea.h"
#include "TVCLabel.h"
#include "TVCDpiHelper.h"
#include "TVCLoadingView.h"
#include "TVCLogo.h"
#include "TVCSpinBox.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QWheelEvent>

namespace {

// Delivers the event synchronously and straight to the widget, with no hit test, so x may lie
// outside it, as -30 and 450 do below. The button argument is the one that changed, NoButton for a
// move, while buttons is the set held after the event.
void sendMouse(QWidget *widget, QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(x, 5), widget->mapToGlobal(QPoint(x, 5)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Returns the accepted flag the widget leaves on the event. The angle delta counts eighths of a
// degree, so 120 is a turn of 15 degrees.
bool sendWheel(QWidget *widget)
{
    QWheelEvent event(QPointF(5, 5), QPointF(widget->mapToGlobal(QPoint(5, 5))), QPoint(0, 120), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// Gives -1 when nothing was emitted. No caller expects -1, so a missing signal fails the
// comparison instead of passing by chance.
int lastInt(const QSignalSpy &spy)
{
    return spy.isEmpty() ? -1 : spy.last().at(0).toInt();
}

} // namespace

// Qt Test runs the private slots as the test functions, so a new test only has to be added as
// another slot here.
class TestSmallWidgets : public QObject {
    Q_OBJECT

private slots:
    // The expected values follow minimum + range * x / width. With the range 100 to 1100 and a
    // width of 200, a press at 50 gives 100 + 1000 * 50 / 200 = 350.
    void mediaSliderReportsClampedValues()
    {
        MediaSlider slider;
        slider.setOrientation(Qt::Horizontal);
        slider.setRange(100, 1100);
        slider.resize(200, 20);
        // Has to come before the press: without this flag presses are ignored, as
        // mediaSliderPressRules checks.
        slider.SetHoverFlag(true);
        QSignalSpy clicked(&slider, &MediaSlider::mediaSliderClicked);
        QSignalSpy moved(&slider, &MediaSlider::mediaSliderMoved);
        QSignalSpy released(&slider, &MediaSlider::mediaSliderReleased);
        QSignalSpy hovered(&slider, &MediaSlider::mediaSliderHovered);

        sendMouse(&slider, QEvent::MouseButtonPress, 50, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(lastInt(clicked), 350);
        QCOMPARE(slider.value(), 100); // the owner moves the handle, not the slider

        // Unclamped, -30 would give 100 - 150 = -50, and 450 would give 2350. The reports have to
        // stop at the ends of the range, 100 and 1100.
        sendMouse(&slider, QEvent::MouseMove, -30, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(lastInt(moved), 100);
        sendMouse(&slider, QEvent::MouseMove, 450, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(lastInt(moved), 1100);
        // The same value again is a hover, not a move.
        sendMouse(&slider, QEvent::MouseMove, 500, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(moved.count(), 2);
        QCOMPARE(lastInt(hovered), 1100);

        // The last pixel column is 199, not 200, so a release there gives 100 + 995 = 1095 and
        // stays just below the maximum.
        sendMouse(&slider, QEvent::MouseButtonRelease, 199, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(lastInt(released), 100 + 1000 * 199 / 200);
        // No button is held now, so x = 20 has to arrive as a hover of 100 + 100 = 200 while the
        // count of moves stays at 2.
        sendMouse(&slider, QEvent::MouseMove, 20, Qt::NoButton, Qt::NoButton);
        QCOMPARE(moved.count(), 2);
        QCOMPARE(lastInt(hovered), 200);
    }

    void mediaSliderPressRules()
    {
        MediaSlider slider;
        // A range of 0 to 100 over a width of 100 makes the reported value equal to x, so the
        // numbers below read directly as positions.
        slider.setRange(0, 100);
        slider.resize(100, 20);
        QSignalSpy clicked(&slider, &MediaSlider::mediaSliderClicked);
        QSignalSpy moved(&slider, &MediaSlider::mediaSliderMoved);
        QSignalSpy hovered(&slider, &MediaSlider::mediaSliderHovered);

        // Without the hover flag presses are ignored, moves still report hover values.
        sendMouse(&slider, QEvent::MouseButtonPress, 30, Qt::LeftButton, Qt::LeftButton);
        sendMouse(&slider, QEvent::MouseMove, 40, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(moved.count(), 0);
        QCOMPARE(lastInt(hovered), 40);
        // Ends the first press sequence, so that the right button case starts with no button down.
        sendMouse(&slider, QEvent::MouseButtonRelease, 40, Qt::LeftButton, Qt::NoButton);

        // A right press counts as pressed without a click; a move with the left button up ends it.
        slider.SetHoverFlag(true);
        sendMouse(&slider, QEvent::MouseButtonPress, 30, Qt::RightButton, Qt::RightButton);
        QCOMPARE(clicked.count(), 0);
        sendMouse(&slider, QEvent::MouseMove, 60, Qt::NoButton, Qt::RightButton);
        QCOMPARE(moved.count(), 0);
        QCOMPARE(lastInt(hovered), 60);
        sendMouse(&slider, QEvent::MouseMove, 70, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(moved.count(), 0);
    }

    // A position cannot be scaled by a width of zero. Whatever x is, here 10, the slider has to
    // report its minimum instead of dividing.
    void mediaSliderOfWidthZeroReportsItsMinimum()
    {
        MediaSlider slider;
        slider.setRange(-50, 50);
        slider.SetHoverFlag(true);
        slider.resize(0, 20);
        // Makes sure the resize really took effect. A minimum width would leave the slider wider
        // and the zero case untested.
        QCOMPARE(slider.width(), 0);
        QSignalSpy clicked(&slider, &MediaSlider::mediaSliderClicked);
        QSignalSpy hovered(&slider, &MediaSlider::mediaSliderHovered);
        sendMouse(&slider, QEvent::MouseButtonPress, 10, Qt::LeftButton, Qt::LeftButton);
        sendMouse(&slider, QEvent::MouseMove, 10, Qt::NoButton, Qt::NoButton);
        QCOMPARE(lastInt(clicked), -50);
        QCOMPARE(lastInt(hovered), -50);
    }

    // The "enter" property follows the mouse only while the slider is enabled. The slot goes
    // through enabled, disabled and enabled again, reusing the same two event objects.
    void mediaSliderEnterProperty()
    {
        MediaSlider slider;
        QCOMPARE(slider.property("enter").toBool(), false);
        QCOMPARE(slider.focusPolicy(), Qt::StrongFocus);
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        QApplication::sendEvent(&slider, &enter);
        QCOMPARE(slider.property("enter").toBool(), true);
        QApplication::sendEvent(&slider, &leave);
        QCOMPARE(slider.property("enter").toBool(), false);

        slider.setEnabled(false);
        QApplication::sendEvent(&slider, &enter);
        QCOMPARE(slider.property("enter").toBool(), false);
        // Once enabled and seekable, the handle shows under the resting mouse.
        slider.setEnabled(true);
        // No new Enter event is sent after the slider is enabled again, so these two setters alone
        // have to turn the property true.
        slider.SetHoverFlag(true);
        QCOMPARE(slider.property("enter").toBool(), true);
    }

    void theWheelLeavesTheValueToThePage()
    {
        QWidget page;
        auto *spin = new TVCSpinBox(&page);
        auto *dspin = new TVCDoubleSpinBox(&page);
        auto *slider = new MediaSlider(&page);
        // The values start in the middle of their ranges. At a limit, a wheel step outwards would
        // change nothing and a handled wheel would go unnoticed.
        spin->setRange(0, 100);
        spin->setValue(50);
        dspin->setRange(0, 10);
        dspin->setValue(5.5);
        slider->setRange(0, 100);
        slider->setValue(50);
        page.show();

        // Left unaccepted, the wheel goes on to the page.
        QVERIFY(!sendWheel(spin));
        QVERIFY(!sendWheel(dspin));
        QVERIFY(!sendWheel(slider));
        QCOMPARE(spin->value(), 50);
        QCOMPARE(dspin->value(), 5.5);
        QCOMPARE(slider->value(), 50);
    }

    // Three items of 100 with two gaps of 10 need 320 pixels, yet one row is expected only from
    // 321 on. Two rows are 30 + 10 + 30 = 70 high. A change to the wrap comparison by one pixel
    // shows up here.
    void flowLayoutWrapsAtTheLastPixelColumn()
    {
        QWidget container;
        auto *flow = new FlowLayout(&container, 0, 10, 10);
        // Added widgets are hidden by default, as the next slot checks. Turning that off keeps
        // this slot to geometry alone.
        flow->setHideItemsOnAdd(false);
        for (int i = 0; i < 3; ++i) {
            // Created without a parent: adding it to the layout makes the container its parent,
            // and the container then deletes it.
            auto *item = new QWidget;
            item->setFixedSize(100, 30);
            flow->addWidget(item);
        }
        QCOMPARE(flow->rowCount(321), 1);
        QCOMPARE(flow->heightForWidth(321), 30);
        QCOMPARE(flow->rowCount(320), 2);
        QCOMPARE(flow->heightForWidth(320), 70);
        // An item wider than the row takes a row of its own.
        QCOMPARE(flow->rowCount(50), 3);

        // At a width of 320 the second item starts at 100 + 10 = 110, and the third wraps to x = 0
        // and y = 30 + 10 = 40.
        flow->setGeometry(QRect(0, 0, 320, 100));
        QCOMPARE(flow->itemAt(1)->geometry(), QRect(110, 0, 100, 30));
        QCOMPARE(flow->itemAt(2)->geometry(), QRect(0, 40, 100, 30));
        // Qt walks a layout by calling itemAt() until it returns null, so an index past the end
        // has to give null rather than fail. The negative index is held to the same rule.
        QVERIFY(!flow->itemAt(3));
        QVERIFY(!flow->itemAt(-1));

        // With no items only the margins count: 7 above and 7 below make 14, with no row.
        FlowLayout empty(7);
        QCOMPARE(empty.heightForWidth(100), 14);
        QCOMPARE(empty.rowCount(100), 0);
    }

    void flowLayoutSpacingAndHiddenItems()
    {
        QWidget container;
        auto *flow = new FlowLayout(&container);
        QCOMPARE(flow->horizontalSpacing(),
                 container.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &container));
        // With neither a spacing argument nor a parent there is no style to ask, and the spacing
        // is -1. The layout above takes its value from its container's style.
        FlowLayout orphan;
        QCOMPARE(orphan.verticalSpacing(), -1);

        auto *item = new QWidget;
        flow->addWidget(item);
        QVERIFY(item->isHidden());
        // Retaining the size keeps the room of a hidden item in the layout, so showAllItems() can
        // reveal it without moving its neighbours.
        QVERIFY(item->sizePolicy().retainSizeWhenHidden());
        flow->showAllItems();
        QVERIFY(!item->isHidden());
    }

    void flowLayoutFinishedOnlyAtTheParentsWidth()
    {
        QWidget container;
        // The container's width of 500 is the reference: a height asked for at 321 is only a trial
        // and must not announce a finished layout.
        container.resize(500, 100);
        auto *flow = new FlowLayout(&container, 0, 10, 10);
        QSignalSpy finished(flow, &FlowLayout::LayoutFinished);
        flow->heightForWidth(321);
        // Runs the event loop before checking for zero, because the signal is queued and a wrong
        // one would not have arrived yet.
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
        flow->heightForWidth(500);
        QCOMPARE(finished.count(), 0); // queued to the next turn
        QTRY_COMPARE(finished.count(), 1);
    }

    void floatingBarSignals()
    {
        TVCFloatScrollBarScrollArea area;
        auto *content = new QWidget;
        // At 150 the content is narrower than the area's 200, and at 300 it is taller than its
        // 100, so only vertical scrolling is needed.
        content->setFixedSize(150, 300);
        area.setWidget(content);
        area.resize(200, 100);
        QSignalSpy visible(&area, &TVCFloatScrollBarScrollArea::ScrollBarVisibleChanged);
        QSignalSpy end(&area, &TVCFloatScrollBarScrollArea::ScrolledToEnd);
        QSignalSpy top(&area, &TVCFloatScrollBarScrollArea::ScrolledToTop);
        area.show();
        QTRY_COMPARE(visible.count(), 1);
        QCOMPARE(visible.last().at(0).toBool(), true);
        auto *floatBar = area.findChild<QScrollBar *>(QStringLiteral("flatScrollBar"));
        QVERIFY(floatBar && floatBar->isVisible());
        QTRY_COMPARE(floatBar->maximum(), area.verticalScrollBar()->maximum());

        // A resize that keeps the bar needed says nothing.
        area.resize(200, 120);
        QTRY_COMPARE(floatBar->maximum(), area.verticalScrollBar()->maximum());
        // Lets anything still queued arrive, so that the unchanged count below proves no second
        // signal was sent.
        QCoreApplication::processEvents();
        QCOMPARE(visible.count(), 1);

        // Dragging the floating bar moves the content; arriving at the end says so once.
        floatBar->setValue(floatBar->maximum());
        QCOMPARE(area.verticalScrollBar()->value(), area.verticalScrollBar()->maximum());
        QTRY_COMPARE(end.count(), 1);
        // The bar is already at its maximum, so the value does not change and the end must not be
        // announced again. Only after going to the top does the next arrival count as new.
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QCOMPARE(end.count(), 1);
        area.verticalScrollBar()->setValue(0);
        QTRY_COMPARE(top.count(), 1);
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
        QTRY_COMPARE(end.count(), 2);

        // Content that fits hides the bar.
        content->setFixedSize(150, 50);
        QTRY_COMPARE(visible.count(), 2);
        QCOMPARE(visible.last().at(0).toBool(), false);
        QVERIFY(floatBar->isHidden());
    }

    void scrollingLabelStopsOnceItFits()
    {
        TVCScrollingLabel label;
        label.resize(40, 20);
        label.show();
        label.SetText(QStringLiteral("A song title far too long for the label"));
        // Calls the scroll step directly instead of waiting for a timer, so the number of steps is
        // exact. With 0 steps it only captures the present picture.
        const auto frameAfterSteps = [&label](int steps) {
            for (int i = 0; i < steps; ++i)
                label.handleScorllingText();
            return label.grab().toImage();
        };
        const QImage start = frameAfterSteps(0);
        QVERIFY(frameAfterSteps(5) != start); // scrolling: each step moves the text

        // The text's own width plus 20 pixels of slack is enough for the whole title to fit.
        label.resize(label.fontMetrics().horizontalAdvance(QStringLiteral("A song title far too long for the label")) + 20, 20);
        const QImage centred = frameAfterSteps(0);
        QCOMPARE(frameAfterSteps(5), centred); // it fits: the text stands still

        label.resize(40, 20);
        QCOMPARE(frameAfterSteps(0), start); // narrowed again: from offset 0
    }

    void elidingLabelAndButton()
    {
        const QString text = QStringLiteral("A status text that is much wider than forty pixels");
        TVCLabel label(text, true, nullptr, true);
        label.show();
        // Forty pixels cannot hold the text, so the label shows a shortened form ending in the
        // ellipsis U+2026. The full text stays available through Text() and the tooltip, and
        // widening has to bring it back.
        label.resize(40, 20);
        QTRY_VERIFY(label.text() != text);
        QVERIFY(label.text().endsWith(QChar(0x2026)));
        QCOMPARE(label.toolTip(), text);
        QCOMPARE(label.Text(), text);
        label.resize(2000, 20);
        QTRY_COMPARE(label.text(), text);

        // With false as second argument the label wraps instead of eliding: the whole text is set
        // and no tooltip is needed.
        TVCLabel wrapping(text, false, nullptr, false);
        QVERIFY(wrapping.wordWrap());
        QCOMPARE(wrapping.text(), text);
        QVERIFY(wrapping.toolTip().isEmpty());

        TVCPushButton button(QStringLiteral("Go"));
        // Qt holds back the resize event of a widget that is not shown yet, so the button's text
        // is still empty on the next line.
        button.resize(200, 30);
        QVERIFY(button.text().isEmpty());
        button.show(); // delivers the first resize
        QCOMPARE(button.text(), QStringLiteral("Go"));
    }

    void loadingViewInItsHolder()
    {
        QWidget covered;
        covered.resize(300, 200);
        covered.show();
        // The factory functions take this pointer by reference: they store the new view in it, and
        // deleteLoadingView() sets it back to null.
        TVCLoadingView *holder = nullptr;
        // A QPointer turns null when its object is destroyed, which is how the check below sees
        // that the replaced view is gone at once.
        QPointer<TVCLoadingView> first = TVCLoadingView::newLoadingView(holder, &covered);
        QCOMPARE(holder, first.data());
        QCOMPARE(first->geometry(), QRect(0, 0, 300, 200));
        covered.resize(320, 180);
        QCOMPARE(first->geometry(), QRect(0, 0, 320, 180));

        // A false condition keeps the view; a new one replaces and deletes it.
        QVERIFY(!TVCLoadingView::newLoadingViewIf(holder, false, &covered, 65));
        QCOMPARE(holder, first.data());
        TVCLoadingView *second = TVCLoadingView::newLoadingView(holder, &covered, 65);
        QVERIFY(!first);
        QCOMPARE(holder, second);

        // With an offset of 65 the view is at least 90 high and draws its spinner 65 from the top.
        const double dpi = TVCDpiHelper::getDpi(second);
        // A covered widget of 10 by 10 is smaller than the view's minimum, so the view keeps 24 by
        // 90, each times the scale factor, and extends past it.
        covered.resize(10, 10);
        QCOMPARE(second->size(), QSize(int(24 * dpi), int(90 * dpi)));
        covered.resize(200, 200);
        QImage image(second->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Empty render flags leave out the window background and the children, so only what the
        // view itself paints lands on the transparent image.
        second->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        int firstLit = -1;
        // Finds the topmost row with a clearly painted pixel. The limit of 128 passes over faint
        // antialiased edges. At scale 1 the row has to lie from 65 to 70, and on failure the
        // message prints the row found, or -1 for none.
        for (int y = 0; y < image.height() && firstLit < 0; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 128) {
                    firstLit = y;
                    break;
                }
            }
        }
        QVERIFY2(firstLit >= int(65 * dpi) && firstLit < int(65 * dpi) + 6, QByteArray::number(firstLit));

        // A callback that declines leaves the widget's rectangle; one that fills wins.
        TVCLoadingView::newLoadingView(holder, &covered, [](QRect &, TVCLoadingView *) { return false; });
        QCOMPARE(holder->geometry(), QRect(0, 0, 200, 200));
        TVCLoadingView::newLoadingView(holder, &covered, [](QRect &r, TVCLoadingView *) {
            r = QRect(10, 20, 50, 60);
            return true;
        });
        QCOMPARE(holder->geometry(), QRect(10, 20, 50, 60));
        TVCLoadingView::deleteLoadingView(holder);
        QVERIFY(!holder);
    }

    void loadingFramesAreDrawn()
    {
        for (int k = 1; k <= 8; ++k) {
            // A renderer is invalid when its resource is missing or cannot be parsed, and the
            // message then names the number of the failing frame.
            QSvgRenderer renderer(QStringLiteral(":/images/loading-%1.svg").arg(k));
            QVERIFY2(renderer.isValid(), QByteArray::number(k));
        }
    }

    void loadNextPageOnce()
    {
        QListWidget list;
        for (int i = 0; i < 200; ++i)
            list.addItem(QStringLiteral("row %1").arg(i));
        list.resize(200, 100);
        list.show();
        // The scroll range is known only after the list has been laid out. It has to be long
        // enough for a position short of the trigger zone to exist.
        QTRY_VERIFY(list.verticalScrollBar()->maximum() > 50);
        TVCLoadNextPage *holder = nullptr;
        TVCLoadNextPage::newLoadNextPage(holder, &list);
        QSignalSpy next(holder, &TVCLoadNextPage::loadNextPage);
        QScrollBar *bar = list.verticalScrollBar();
        // One step before the zone: at scale 1 the value is the maximum minus 16, while the zone
        // begins at the maximum minus 15.
        bar->setValue(bar->maximum() - TVCDpiHelper::calculate(&list, 15) - 1);
        QCOMPARE(next.count(), 0);
        bar->setValue(bar->maximum());
        QCOMPARE(next.count(), 1);
        // Leaving the end and coming back must not ask again: one helper object asks for one page.
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QCOMPARE(next.count(), 1);
        TVCLoadNextPage::deleteLoadNextPage(holder);
        QVERIFY(!holder);
    }

    void completerOffersMatchingWords()
    {
        QWidget window;
        auto *edit = new QLineEdit(&window);
        edit->resize(180, 30);
        window.show();
        const QStringList words{"Alpha", "alphabet", "cab", "xyz", "w5", "w6", "w7"};
        TVCCompleter *completer = TVCCompleter::attachLineEdit(&window, edit, words);
        QVERIFY(completer);
        // The line edit is marked by the first attach, so a second one returns null, even with
        // other words.
        QVERIFY(!TVCCompleter::attachLineEdit(&window, edit, {"other"}));
        auto *popup = window.findChild<TVCCompleterPopupList *>();
        QVERIFY(popup);
        // Collects the rows that are not explicitly hidden. isHidden() ignores the state of the
        // parents, so a row scrolled out of view still counts.
        const auto shown = [popup] {
            QStringList texts;
            for (QLabel *label : popup->findChildren<QLabel *>())
                if (!label->isHidden())
                    texts << label->text();
            return texts;
        };

        // Everything for an empty text, five rows high, as wide as the line edit.
        popup->showPopup(QString());
        QVERIFY(popup->isVisible());
        QCOMPARE(shown().size(), words.size());
        QCOMPARE(popup->size(),
                 QSize(180, TVCDpiHelper::calculate(edit, 40) * 5 + TVCDpiHelper::calculate(edit, 5)));

        // Case-sensitive, anywhere in the word.
        popup->showPopup(QStringLiteral("ab"));
        QCOMPARE(shown(), (QStringList{"alphabet", "cab"}));
        QCOMPARE(popup->height(), TVCDpiHelper::calculate(edit, 40) * 2 + TVCDpiHelper::calculate(edit, 5));
        popup->showPopup(QStringLiteral("ALPHA"));
        QVERIFY(!popup->isVisible());

        // A picked word goes into the line edit; picking the same word again says nothing.
        QSignalSpy activated(completer, &TVCCompleter::activated);
        QSignalSpy edited(edit, &QLineEdit::textChanged);
        popup->showPopup(QStringLiteral("ab"));
        QLabel *cab = nullptr;
        for (QLabel *label : popup->findChildren<QLabel *>())
            if (label->text() == QStringLiteral("cab"))
                cab = label;
        QVERIFY(cab);
        QTest::mouseClick(cab, Qt::LeftButton);
        QCOMPARE(edit->text(), QStringLiteral("cab"));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(edited.count(), 0); // the line edit's signals are blocked meanwhile
        QVERIFY(!popup->isVisible());
        popup->showPopup(QStringLiteral("ab"));
        QTest::mouseClick(cab, Qt::LeftButton);
        QCOMPARE(activated.count(), 1);

        // The popup is destroyed during the call, not later, as the search on the next line shows.
        TVCCompleter::detachLineEdit(edit);
        QVERIFY(!window.findChild<TVCCompleterPopupList *>());
        QVERIFY(!TVCCompleter::attachLineEdit(&window, edit, words)); // the mark stays
        TVCCompleter::detachLineEdit(edit); // and a second detach deletes nothing

        // The popup's parent may go before the line edit.
        auto *popupParent = new QWidget;
        auto *other = new QLineEdit;
        QVERIFY(TVCCompleter::attachLineEdit(popupParent, other, words));
        delete popupParent;
        delete other;
    }

    void logoWidensForTheUpdateTip()
    {
        TVCLogo logo;
        logo.show();
        auto *tip = logo.findChild<QLabel *>(QStringLiteral("update_info"));
        QVERIFY(tip);
        const double dpi = TVCDpiHelper::getDpi(&logo);
        // Showing the tip widens the logo from 145 scaled pixels by the width of the tip's text,
        // and hiding it takes that width away again.
        logo.setUpdateTipVisible(true);
        QVERIFY(!tip->isHidden());
        QTRY_COMPARE(logo.width(), int(145 * dpi) + tip->fontMetrics().horizontalAdvance(tip->text()));
        logo.setUpdateTipVisible(false);
        QVERIFY(tip->isHidden());
        QTRY_COMPARE(logo.width(), int(145 * dpi));

        QEvent enter(QEvent::Enter);
        // The Enter event goes to the logo, yet the property is expected on the tip, so the logo
        // has to pass the hover state on to its child.
        QApplication::sendEvent(&logo, &enter);
        QCOMPARE(tip->property("hover").toBool(), true);
    }

    void combinedLabelLeavesRoomForItsChildren()
    {
        CombinedLabel label;
        label.resize(120, 20);
        label.show();
        label.SetText(QStringLiteral("A scene name much too long to fit"));
        label.SetAdditionalText(QStringLiteral("(3)"));
        label.SetAdditionalVisible(true);
        auto *additional = label.findChild<QLabel *>(QStringLiteral("additionalLabel"));
        const int extra = label.fontMetrics().horizontalAdvance(QStringLiteral("(3)"));
        QTRY_COMPARE(additional->width(), additional->fontMetrics().horizontalAdvance(QStringLiteral("(3)")));
        // The qualified call reads the text QLabel really displays, which is the shortened one.
        QVERIFY(label.QLabel::text().endsWith(QChar(0x2026)));
        const int shown = label.fontMetrics().horizontalAdvance(label.QLabel::text());
        // The name may use what is left of 120 after the additional text and a gap of 5 scaled
        // pixels. The additional label then starts right after that gap.
        QVERIFY(shown <= 120 - extra - TVCDpiHelper::calculate(&label, 5));
        QCOMPARE(additional->x(), TVCDpiHelper::calculate(&label, 5) + shown);
    }

    void commonScrollBarTellsItsVisibility()
    {
        QWidget page;
        auto *bar = new TVCCommonScrollBar(&page);
        QSignalSpy shown(bar, &TVCCommonScrollBar::isShowScrollBar);
        // Showing the page shows the bar with it, and the signal comes during that call, so no
        // waiting is needed.
        page.show();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.last().at(0).toBool(), true);
        bar->hide();
        QCOMPARE(shown.count(), 2);
        QCOMPARE(shown.last().at(0).toBool(), false);
    }

    void childLineEditMargins()
    {
        TVCSpinBox spin;
        SetChildLineEditMargins(&spin);
        QCOMPARE(spin.findChild<QLineEdit *>()->contentsMargins(), QMargins(0, 0, 0, 1));
        QWidget plain;
        // Only has to return without touching anything, so there is nothing to compare afterwards.
        SetChildLineEditMargins(&plain); // no line edit: nothing to do
    }

    // A category button is its text's width plus 30 scaled pixels, whatever its text was before.
    void categoryButtonWidthFollowsItsText()
    {
        QWidget parent;
        CategoryButton *button = tvc_create_category_button(&parent);
        QCOMPARE(button->parentWidget(), &parent);
        button->setText(QStringLiteral("Popping"));
        const int text = QFontMetrics(button->font()).boundingRect(QStringLiteral("Popping")).width();
        button->updateWidth(1.0);
        QCOMPARE(button->width(), text + 30);
        // The maximum is set along with the width, so a layout cannot stretch the button beyond
        // its text.
        QCOMPARE(button->maximumWidth(), text + 30);
        // The factor scales only the padding, 30 * 1.5 = 45, and not the measured text. The second
        // call replaces the first width instead of adding to it.
        button->updateWidth(1.5);
        QCOMPARE(button->width(), text + 45);
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc file has to be included after
// it.
TVC_TEST_MAIN(TestSmallWidgets)
#include "tst_small_widgets.moc"
