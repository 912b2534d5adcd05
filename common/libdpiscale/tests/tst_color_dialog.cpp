/*
 * Drives TVCColorDialogView from outside: it finds the dialog and the wells inside the view, sends
 * them Qt events and compares the colours, selections and pixels that result. The helpers look
 * widgets up by class name, object name, property or label text, so a renamed string breaks them.
 * Modal runs block their caller, so a polling timer armed beforehand does the clicking. The custom
 * colour table, the test monitors and the screen colour source belong to the process, not to a
 * view. They are therefore put back around every test, and a test that needs its own values sets
 * them before it makes its view.
 */
#include "TestMonitor.h"
#include "TestEnvironment.h"

#include "TVCColorDialogView.h"

#include "Monitors.h"
#include "ScreenColorPicker.h"

#include <QApplication>
#include <QColorDialog> // Qt Widgets' own, to show that both live in one process
#include <QCursor>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QPair>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// The search is recursive and returns the first QDialog below the content widget, or null when
// there is none. Most tests use the result without a check, since innerDialogIsTheLibrarysOwn
// verifies it.
QDialog *innerDialog(const TVCColorDialogView &view)
{
    return view.content()->findChild<QDialog *>();
}

// Matches the exact class name, so an object of a subclass is passed over. The name is a string
// because the classes looked for are not declared in any header used here. Returns null when there
// are fewer matches than index asks for.
QWidget *childOfClass(const QWidget *parent, const char *className, int index = 0)
{
    for (QWidget *w : parent->findChildren<QWidget *>()) {
        // The && makes index count down only on a class match. With index 1 the first match
        // compares 1 with 0, fails and leaves 0, and the second match is returned.
        if (qstrcmp(w->metaObject()->className(), className) == 0 && index-- == 0)
            return w;
    }
    return nullptr;
}

// The standard well is made first, the custom well (the one that takes drops) second.
QWidget *standardWell(const TVCColorDialogView &view)
{
    return childOfClass(innerDialog(view), "QWellArray", 0);
}

QWidget *customWell(const TVCColorDialogView &view)
{
    return childOfClass(innerDialog(view), "QWellArray", 1);
}

// Goes by the "useFor" property and not by the caption, so the tests hold whatever the buttons
// say. A button without the property gives an empty string and is passed over.
QPushButton *buttonFor(const QWidget *parent, const char *useFor)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>()) {
        if (b->property("useFor").toString() == QLatin1String(useFor))
            return b;
    }
    return nullptr;
}

// Compares the raw text, so the mnemonic ampersand must be part of the argument, as in "A&lpha
// channel:".
QLabel *labelWithText(const QWidget *parent, const QString &text)
{
    for (QLabel *l : parent->findChildren<QLabel *>()) {
        if (l->text() == text)
            return l;
    }
    return nullptr;
}

// Reaches the spin box through the buddy of its label, which also proves that the mnemonic leads
// there. Null if the label is missing or its buddy is no spin box.
QSpinBox *alphaEditor(const TVCColorDialogView &view)
{
    QLabel *label = labelWithText(innerDialog(view), "A&lpha channel:");
    return label ? qobject_cast<QSpinBox *>(label->buddy()) : nullptr;
}

// Works from the size hint and not from the actual size, so the result stays right for a well that
// was resized beyond its cells. The caller passes the row count. At 96 DPI the standard well's
// hint is 224 x 144; with 6 rows a cell is 28 x 24, and row 1, column 2 has its centre at (70,
// 36). Holds for left-to-right layout only.
QPoint cellCentre(const QWidget *well, int row, int column, int rows)
{
    const QSize cells = well->sizeHint();
    const int w = cells.width() / 8;
    const int h = cells.height() / rows;
    return QPoint(column * w + w / 2, row * h + h / 2);
}

// Packs the row into x and the column into y, the reverse of a pixel position: QPoint(1, 2) is row
// 1, column 2. QPoint(-1, -1) means that no cell is selected.
QPoint wellSelection(const QWidget *well)
{
    return QPoint(well->property("selectedRow").toInt(), well->property("selectedColumn").toInt());
}

// Drags the colour onto the well and drops it, as the drag manager does: the drop goes to the
// widget that accepted the drag enter. Returns whether the move and the drop were accepted.
QPair<bool, bool> dropColor(QWidget *well, const QPoint &pos, const QColor &color)
{
    QMimeData mime;
    mime.setColorData(color);
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(well, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(well, &move);
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Cleared first, so that an accepted drop in the result can only come from the well's own
    // handler.
    drop.setAccepted(false);
    QApplication::sendEvent(well, &drop);
    // Ends the simulated drag, so that the next call starts again from its own drag enter.
    QDragLeaveEvent leave;
    QApplication::sendEvent(well, &leave);
    return {move.isAccepted(), drop.isAccepted()};
}

// Moves without a held button reach only widgets that track the mouse.
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &globalPos,
               Qt::MouseButtons held = Qt::NoButton)
{
    // A move is caused by no button; one that is held down during it goes into the buttons
    // argument instead.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // The event carries both the local and the global position, so a handler may read either. It
    // goes straight to the widget and the system cursor stays where it is, which the Return case
    // of screenColorPicking relies on.
    QMouseEvent event(type, widget->mapFromGlobal(globalPos), globalPos, button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Runs the action on the first shown colour dialog view once a modal run has started.
void onShownView(const std::function<void(TVCColorDialogView *)> &action)
{
    // Polls, because the view often does not exist yet when this is called: getColor makes it
    // later and then blocks. Call this before the modal run, not after it.
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action]() {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *view = qobject_cast<TVCColorDialogView *>(w);
            if (view && view->isVisible()) {
                timer->deleteLater();
                // Stopped before the action runs, so that an event loop inside the action cannot
                // fire it a second time. The deferred delete waits until this handler has
                // returned, which keeps the captured action alive while it runs.
                timer->stop();
                action(view);
                return;
            }
        }
    });
    timer->start();
}

// Counts the rows of a column that differ from its first pixel (the erased arrow strip).
int arrowRows(const QImage &image, int x)
{
    // Takes the top pixel of the column as background, so the arrow must not reach row 0.
    // sizesFollowTheDpi picks its colour with that in mind.
    const QRgb background = image.pixel(x, 0);
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += image.pixel(x, y) != background;
    return rows;
}

} // namespace

// Qt Test runs each private slot as a test, with init before and cleanup after it. A slot with a
// partner named _data runs once for each row of that table.
class TestColorDialog : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        tvc::test::useMonitorDpi();
        // White in every entry keeps a colour stored by one test from matching a custom cell in
        // the next.
        for (int i = 0; i < TVCColorDialogView::customCount(); ++i)
            TVCColorDialogView::setCustomColor(i, Qt::white);
    }

    void cleanup()
    {
        tvc::platform::setTestMonitors({});
        tvc::platform::setScreenColorSource({});
    }

    void innerDialogIsTheLibrarysOwn()
    {
        TVCColorDialogView view(QColor(10, 20, 30), nullptr, TVCDpiHelper());
        QDialog *inner = innerDialog(view);
        QVERIFY(inner);
        QCOMPARE(static_cast<void *>(view.colorDialog()), static_cast<void *>(inner));
        QCOMPARE(inner->metaObject()->className(), "QColorDialog");
        // Both classes are named QColorDialog, so the name proves nothing here and the meta
        // objects are compared by address. For the same reason the cast to Qt's class has to fail.
        QVERIFY(inner->metaObject() != &QColorDialog::staticMetaObject);
        QVERIFY(!qobject_cast<QColorDialog *>(inner));
        QVERIFY(!inner->isWindow());
        QCOMPARE(view.currentColor(), QColor(10, 20, 30));
        // A selected colour exists only after the dialog was accepted; until then it is invalid,
        // while the current colour is already set.
        QVERIFY(!view.selectedColor().isValid());

        // Qt's own dialog still works beside it.
        QColorDialog qt(QColor(1, 2, 3));
        // Keeps the check on Qt's widget dialog, the one that could clash with the library's, and
        // away from a platform dialog.
        qt.setOption(QColorDialog::DontUseNativeDialog);
        QCOMPARE(qt.currentColor(), QColor(1, 2, 3));

        QCOMPARE(buttonFor(inner, "Ok")->isDefault(), true);
        QVERIFY(buttonFor(inner, "Cancel"));
        QVERIFY(inner->findChild<QPushButton *>("addCusBt"));
        QVERIFY(inner->findChild<QPushButton *>("screenColorPickerButton"));

        // The theme's selector "QColorDialog QColorLuminancePicker" reaches the bar.
        view.show();
        QWidget *bar = childOfClass(inner, "QColorLuminancePicker");
        QVERIFY(bar);
        const QImage image = bar->grab().toImage();
        // The top right pixel lies in the strip beside the gradient, where only the arrow is drawn
        // over the background. The colour's value is 30 of 255, so the arrow is near the bottom
        // and the corner shows the plain background.
        QCOMPARE(QColor(image.pixel(image.width() - 1, 0)), QColor("#2c2c2c"));
    }

    void getColorEndings_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("valid");
        QTest::newRow("Ok") << "ok" << true;
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("Escape in the inner dialog") << "escape" << false;
        QTest::newRow("frame close button") << "close" << false;
    }

    void getColorEndings()
    {
        QFETCH(QString, ending);
        QFETCH(bool, valid);
        QString title;
        // The captured locals may be taken by reference, because getColor below does not return
        // before the dialog has been ended by this action.
        onShownView([&](TVCColorDialogView *view) {
            title = view->windowTitle();
            QDialog *inner = innerDialog(*view);
            if (ending == "ok")
                buttonFor(inner, "Ok")->click();
            else if (ending == "cancel")
                buttonFor(inner, "Cancel")->click();
            else if (ending == "escape")
                QTest::keyClick(inner, Qt::Key_Escape);
            else
                view->findChild<QToolButton *>("close")->click();
        });
        // An invalid colour is how a caller tells a cancelled run from an accepted one, so every
        // ending except Ok must give one.
        const QColor chosen = TVCColorDialogView::getColor(QColor(200, 100, 50), nullptr, QString());
        QCOMPARE(chosen.isValid(), valid);
        if (valid)
            QCOMPARE(chosen, QColor(200, 100, 50));
        QCOMPARE(title, QString("Dialog")); // an empty title leaves the frame's own
    }

    void getColorKeepsTranslucentInitialWithAlpha()
    {
        QString title;
        onShownView([&](TVCColorDialogView *view) {
            title = view->windowTitle();
            // isVisibleTo asks whether the editor is shown within the inner dialog, that is,
            // whether the option has revealed it.
            QVERIFY(alphaEditor(*view)->isVisibleTo(innerDialog(*view)));
            buttonFor(innerDialog(*view), "Ok")->click();
        });
        const QColor chosen = TVCColorDialogView::getColor(QColor(255, 0, 0, 128), nullptr, "Pick",
                                                           TVCColorDialogView::ShowAlphaChannel);
        // The alpha of 128 survives only because ShowAlphaChannel is passed; alphaRuleAndHtmlField
        // shows the opaque result without it.
        QCOMPARE(chosen, QColor(255, 0, 0, 128));
        QCOMPARE(title, QString("Pick"));
    }

    void okThenShowAgain()
    {
        TVCColorDialogView view(QColor(0, 128, 255), nullptr, TVCDpiHelper());
        QSignalSpy selected(&view, &TVCColorDialogView::colorSelected);
        onShownView([](TVCColorDialogView *v) { buttonFor(innerDialog(*v), "Ok")->click(); });
        QCOMPARE(view.exec(), int(QDialog::Accepted));
        QCOMPARE(view.selectedColor(), QColor(0, 128, 255));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).value<QColor>(), QColor(0, 128, 255));
        QVERIFY(innerDialog(view)->isHidden());

        // Accepting hid the inner dialog, so showing the view has to bring it back as well, and it
        // also drops the colour selected in the previous run.
        view.show();
        QVERIFY(innerDialog(view)->isVisible());
        QVERIFY(!view.selectedColor().isValid());
        view.hide();
        QVERIFY(innerDialog(view)->isHidden());
    }

    void setCurrentColorSelectsWellCell_data()
    {
        QTest::addColumn<int>("standardIndex"); // -1: not in the standard table
        QTest::addColumn<int>("customIndex");   // -1: not in the custom table
        QTest::addColumn<QPoint>("standardCell");
        QTest::addColumn<QPoint>("customCell");
        // Both tables run down the columns. The standard well has 6 rows, so index 13 = 2 * 6 + 1
        // is row 1, column 2, and index 40 = 6 * 6 + 4 is row 4, column 6. The custom well has 2
        // rows, so index 5 = 2 * 2 + 1 is row 1, column 2.
        QTest::newRow("standard only") << 13 << -1 << QPoint(1, 2) << QPoint(-1, -1);
        QTest::newRow("custom only") << -1 << 5 << QPoint(-1, -1) << QPoint(1, 2);
        QTest::newRow("in both: standard wins") << 40 << 3 << QPoint(4, 6) << QPoint(-1, -1);
        QTest::newRow("in neither: selection stays") << -1 << -1 << QPoint(1, 0) << QPoint(-1, -1);
    }

    void setCurrentColorSelectsWellCell()
    {
        QFETCH(int, standardIndex);
        QFETCH(int, customIndex);
        QFETCH(QPoint, standardCell);
        QFETCH(QPoint, customCell);
        // When both indexes are given, the standard colour is also written to the custom table,
        // which makes the duplicate for the "in both" row. QColor(1, 2, 3) serves as the colour
        // outside the standard table.
        const QColor color = standardIndex >= 0 ? TVCColorDialogView::standardColor(standardIndex)
                                                : QColor(1, 2, 3);
        if (customIndex >= 0)
            TVCColorDialogView::setCustomColor(customIndex, color);

        // Start from standard cell (1, 0) selected.
        TVCColorDialogView view(TVCColorDialogView::standardColor(1), nullptr, TVCDpiHelper());
        QCOMPARE(wellSelection(standardWell(view)), QPoint(1, 0));
        QSignalSpy changed(&view, &TVCColorDialogView::currentColorChanged);
        view.setCurrentColor(color);
        QCOMPARE(view.currentColor(), color);
        // One change of colour may be reported only once, although the wells are updated along
        // with it.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(wellSelection(standardWell(view)), standardCell);
        QCOMPARE(wellSelection(customWell(view)), customCell);
    }

    void customColorsAreProcessWide()
    {
        TVCColorDialogView first(QColor(9, 99, 199), nullptr, TVCDpiHelper());
        // Made before the table changes, so a match in this view proves that it reads the shared
        // table and not a copy taken at construction.
        TVCColorDialogView second(nullptr);
        QCOMPARE(TVCColorDialogView::customCount(), 16);

        // Add to custom colours in one view: the table, the other view and Qt's dialog see it.
        innerDialog(first)->findChild<QPushButton *>("addCusBt")->click();
        QCOMPARE(TVCColorDialogView::customColor(0), QColor(9, 99, 199));
        QCOMPARE(QColorDialog::customColor(0), QColor(9, 99, 199));
        second.setCurrentColor(QColor(9, 99, 199));
        QCOMPARE(wellSelection(customWell(second)), QPoint(0, 0));

        // A drop on a custom cell replaces that entry; the standard well takes no drops.
        QWidget *custom = customWell(second);
        // Row 1, column 3 of the two-row well is entry 1 + 3 * 2 = 7. The second drag carries an
        // invalid colour, which is refused both at the move and at the drop.
        QCOMPARE(dropColor(custom, cellCentre(custom, 1, 3, 2), QColor(7, 8, 9)), qMakePair(true, true));
        QCOMPARE(dropColor(custom, cellCentre(custom, 0, 3, 2), QColor()), qMakePair(false, false));
        QCOMPARE(TVCColorDialogView::customColor(1 + 3 * 2), QColor(7, 8, 9));
        QVERIFY(custom->acceptDrops());
        QVERIFY(!standardWell(second)->acceptDrops());

        // A translucent colour is stored with its alpha, read back opaque, and never matched.
        TVCColorDialogView::setCustomColor(9, QColor(50, 60, 70, 100));
        QCOMPARE(TVCColorDialogView::customColor(9), QColor(50, 60, 70));
        second.setCurrentColor(QColor(50, 60, 70));
        // Entry 9 = 4 * 2 + 1 is row 1, column 4. It reads back equal to the colour just set, yet
        // must not be selected, since the stored value still has alpha 100.
        QVERIFY(wellSelection(customWell(second)) != QPoint(1, 4));
    }

    void options()
    {
        TVCColorDialogView view(nullptr);
        QDialog *inner = innerDialog(view);
        QDialogButtonBox *box = inner->findChild<QDialogButtonBox *>();
        QSpinBox *alpha = alphaEditor(view);
        QVERIFY(alpha);
        // The view is never shown in this test, so isVisible would be false for everything;
        // isVisibleTo looks only at the state within the inner dialog.
        QVERIFY(!alpha->isVisibleTo(inner));
        QVERIFY(box->isVisibleTo(inner));

        view.setOptions(TVCColorDialogView::ShowAlphaChannel);
        QVERIFY(view.testOption(TVCColorDialogView::ShowAlphaChannel));
        QVERIFY(alpha->isVisibleTo(inner));
        QVERIFY(labelWithText(inner, "A&lpha channel:")->isVisibleTo(inner));

        // setOption adds to the options in force, whereas setOptions replaces the whole set; the
        // comparison below checks that the alpha channel is still on.
        view.setOption(TVCColorDialogView::NoButtons);
        QCOMPARE(view.options(), TVCColorDialogView::ShowAlphaChannel | TVCColorDialogView::NoButtons);
        QVERIFY(!box->isVisibleTo(inner));

        view.setOptions({});
        QVERIFY(!alpha->isVisibleTo(inner));
        QVERIFY(box->isVisibleTo(inner));
    }

    void alphaRuleAndHtmlField()
    {
        TVCColorDialogView view(QColor(10, 20, 30, 40), nullptr, TVCDpiHelper());
        // Without ShowAlphaChannel the alpha editor keeps 40 but the colour is opaque.
        QCOMPARE(alphaEditor(view)->value(), 40);
        QCOMPARE(view.currentColor(), QColor(10, 20, 30));

        view.setOption(TVCColorDialogView::ShowAlphaChannel);
        auto *html = qobject_cast<QLineEdit *>(labelWithText(innerDialog(view), "&HTML:")->buddy());
        QVERIFY(html);
        html->clear();
        // The short form doubles each digit, so #f0a is ff, 00, aa or 255, 0, 170. HTML text has
        // no alpha part, so the 40 in the alpha editor stays.
        QTest::keyClicks(html, "#f0a");
        QCOMPARE(view.currentColor(), QColor(255, 0, 170, 40));

        int pos = 0;
        QString text = "00ff00";
        // The leading # is required. The validator takes its text and position by reference, hence
        // the two variables.
        QCOMPARE(html->validator()->validate(text, pos), QValidator::Invalid);
        text = "#00ff00";
        QCOMPARE(html->validator()->validate(text, pos), QValidator::Acceptable);
    }

    void wellLargerThanItsCells()
    {
        TVCColorDialogView view(TVCColorDialogView::standardColor(7), nullptr, TVCDpiHelper());
        QWidget *standard = standardWell(view);
        QWidget *custom = customWell(view);
        const QColor before = view.currentColor();
        standard->resize(standard->sizeHint() + QSize(120, 90));
        custom->resize(custom->sizeHint() + QSize(120, 90));
        // Half of the added 120 x 90 past the standard well's hint, so the point is inside that
        // widget but outside its cells.
        const QPoint beyond(standard->sizeHint().width() + 60, standard->sizeHint().height() + 45);

        // A click beyond the cells selects nothing and leaves the colour.
        QSignalSpy selected(standard, SIGNAL(selected(int,int)));
        QTest::mouseClick(standard, Qt::LeftButton, {}, beyond);
        QCOMPARE(selected.count(), 0);
        QCOMPARE(wellSelection(standard), QPoint(-1, -1));
        QCOMPARE(view.currentColor(), before);
        // With no cell selected, the keys have nothing to act on: neither Space nor Down may bring
        // up a cell to report.
        QTest::keyClick(standard, Qt::Key_Space);
        QTest::keyClick(standard, Qt::Key_Down);
        QTest::keyClick(standard, Qt::Key_Space);
        QCOMPARE(selected.count(), 0);

        // No drag leaves from beyond the cells, and no drop lands there.
        QTest::mousePress(standard, Qt::LeftButton, {}, beyond);
        // A move of 40 pixels with the button held is well past the usual distance for starting a
        // drag, so a drag would begin here if the press had hit a cell.
        sendMouse(standard, QEvent::MouseMove, standard->mapToGlobal(beyond + QPoint(40, 0)), Qt::LeftButton);
        QTest::mouseRelease(standard, Qt::LeftButton, {}, beyond);
        QCOMPARE(dropColor(custom, beyond, QColor(1, 1, 1)), qMakePair(false, false));
        for (int i = 0; i < TVCColorDialogView::customCount(); ++i)
            QCOMPARE(TVCColorDialogView::customColor(i), QColor(Qt::white));

        // A click beyond the custom cells keeps the next entry to fill inside the table.
        QTest::mouseClick(custom, Qt::LeftButton, {}, cellCentre(custom, 1, 2, 2));
        QTest::mouseClick(custom, Qt::LeftButton, {}, beyond);
        view.setCurrentColor(QColor(3, 4, 5));
        innerDialog(view)->findChild<QPushButton *>("addCusBt")->click();
        // The click on row 1, column 2 made entry 1 + 2 * 2 = 5 the next to fill. The click beyond
        // the cells must not replace that with a position outside the table, so the colour still
        // lands in entry 5.
        QCOMPARE(TVCColorDialogView::customColor(1 + 2 * 2), QColor(3, 4, 5));

        // Painting, right to left too, leaves the extra area empty.
        for (int i = 0; i < TVCColorDialogView::customCount(); ++i)
            TVCColorDialogView::setCustomColor(i, Qt::magenta);
        for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            custom->setLayoutDirection(direction);
            const QImage image = custom->grab().toImage();
            QVERIFY(QColor(image.pixel(beyond)) != QColor(Qt::magenta));
            // Right to left mirrors the cells within the hint's width and not the widget's. The
            // first cell is then the rightmost one, with its centre 14 pixels, half of 28, in from
            // the hint's right edge and 12, half of 24, down.
            const QPoint inCell = direction == Qt::LeftToRight
                                      ? cellCentre(custom, 0, 0, 2)
                                      : QPoint(custom->sizeHint().width() - 14, 12);
            QCOMPARE(QColor(image.pixel(inCell)), QColor(Qt::magenta));
        }
    }

    void sizesFollowTheDpi_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("wellHint");
        QTest::addColumn<int>("barWidth");
        QTest::addColumn<int>("swatchMinimum");
        QTest::addColumn<int>("arrow");
        QTest::newRow("96 DPI") << 96 << QSize(8 * 28, 6 * 24) << 20 << 60 << 5;
        // Every size is the 96 DPI one times 1.5: cells 28 x 24 become 42 x 36, the bar 20 becomes
        // 30 and the swatch 60 becomes 90. The arrow's 7.5 is rounded up to 8.
        QTest::newRow("144 DPI") << 144 << QSize(8 * 42, 6 * 36) << 30 << 90 << 8;
    }

    void sizesFollowTheDpi()
    {
        QFETCH(int, dpi);
        QFETCH(QSize, wellHint);
        QFETCH(int, barWidth);
        QFETCH(int, swatchMinimum);
        QFETCH(int, arrow);
        tvc::platform::MonitorDesc monitor;
        // Large enough for the view at either scale, since 630 x 635 grows to 945 x 953 at 144
        // DPI.
        monitor.geometry = QRect(0, 0, 2400, 1500);
        monitor.dpi = dpi;
        monitor.primary = true;
        tvc::platform::setTestMonitors({monitor});

        // A value of 128 puts the arrow about halfway down the bar, so it is drawn whole and
        // leaves the top pixel to arrowRows as background.
        TVCColorDialogView view(QColor::fromHsv(0, 0, 128), nullptr, TVCDpiHelper());
        view.show();
        QDialog *inner = innerDialog(view);
        QCOMPARE(standardWell(view)->sizeHint(), wellHint);
        QWidget *bar = childOfClass(inner, "QColorLuminancePicker");
        QCOMPARE(bar->width(), barWidth);
        QCOMPARE(childOfClass(inner, "QColorShowLabel")->minimumWidth(), swatchMinimum);
        QCOMPARE(view.size(), QSize(630, 635) * (dpi / 96.0));

        // The arrow at the bar's right edge spans about twice its scaled size.
        const QImage image = bar->grab().toImage();
        // Expects 2 * 5 - 1 = 9 rows at 96 DPI and 2 * 8 - 1 = 15 at 144, give or take 2 for how
        // the edges are drawn.
        QVERIFY2(qAbs(arrowRows(image, image.width() - 1) - (2 * arrow - 1)) <= 2,
                 qPrintable(QString::number(arrowRows(image, image.width() - 1))));
    }

    void luminanceBarTooShortForItsOffsets()
    {
        TVCColorDialogView view(nullptr);
        QWidget *bar = childOfClass(innerDialog(view), "QColorLuminancePicker");
        bar->resize(bar->width(), 2 * 4 + 1); // no room between the offsets
        QSignalSpy newHsv(bar, SIGNAL(newHsv(int,int,int)));
        // Even at this height the click must report a value exactly once, and the grab below must
        // be able to paint the bar.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(2, 1));
        bar->grab();
        QCOMPARE(newHsv.count(), 1);
        // Above the bar the value stays at 255 and is reported on every move.
        bar->resize(bar->width(), 200);
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2, 0));
        for (int i = 0; i < 3; ++i)
            sendMouse(bar, QEvent::MouseMove, bar->mapToGlobal(QPoint(2, -10 - i)), Qt::LeftButton);
        // One report from the click on the short bar, one from the press and three from the moves
        // make 5. The moves count although the value does not change.
        QCOMPARE(newHsv.count(), 5);
        QCOMPARE(newHsv.last().at(2).toInt(), 255);
    }

    void screenColorPicking_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("button release") << "release";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("Return") << "return";
        QTest::newRow("hiding the view") << "hide";
    }

    void screenColorPicking()
    {
        QFETCH(QString, ending);
        // Makes the colour a function of the position, so each expected colour follows from a
        // point: (101, 102) gives 101, 102, 77. The modulo keeps larger screen coordinates within
        // a channel's range.
        tvc::platform::setScreenColorSource([](const QPoint &p) { return QColor(p.x() % 256, p.y() % 256, 77); });
        TVCColorDialogView view(QColor(5, 6, 7, 8), nullptr, TVCDpiHelper());
        view.setOption(TVCColorDialogView::ShowAlphaChannel);
        // Set again with the option on, so that the colour before picking has alpha 8. A cancelled
        // pick must give back that alpha too.
        view.setCurrentColor(QColor(5, 6, 7, 8));
        view.show();
        QDialog *inner = innerDialog(view);
        QPushButton *pick = inner->findChild<QPushButton *>("screenColorPickerButton");
        QPushButton *add = inner->findChild<QPushButton *>("addCusBt");
        QDialogButtonBox *box = inner->findChild<QDialogButtonBox *>();
        // The idle label holds just a line break. It has to be found now, as picking replaces its
        // text.
        QLabel *info = labelWithText(inner, "\n");
        QVERIFY(info);

        QCursor::setPos(QPoint(20, 30));
        // Read back instead of taken as (20, 30), so the checks follow wherever the platform
        // really put the cursor.
        const QPoint start = QCursor::pos();
        pick->click();
        QVERIFY(!pick->isEnabled() && !add->isEnabled() && !box->isEnabled());
        // The inner dialog grabs both devices, so moves and keys reach it while the cursor is over
        // something else.
        QCOMPARE(QWidget::mouseGrabber(), inner);
        QCOMPARE(QWidget::keyboardGrabber(), inner);
        QCOMPARE(info->text(), QString("Cursor at %1, %2\nPress ESC to cancel").arg(start.x()).arg(start.y()));
        QCOMPARE(view.currentColor(), QColor(start.x() % 256, start.y() % 256, 77));

        // A move shows the colour under the cursor and leaves the wells alone.
        const QPoint selectionBefore = wellSelection(standardWell(view));
        sendMouse(inner, QEvent::MouseMove, QPoint(101, 102));
        QCOMPARE(view.currentColor(), QColor(101, 102, 77));
        QCOMPARE(wellSelection(standardWell(view)), selectionBefore);
        QCOMPARE(info->text(), QString("Cursor at 101, 102\nPress ESC to cancel"));
        QTest::keyClick(inner, Qt::Key_A); // consumed, picking goes on
        QVERIFY(!pick->isEnabled());

        QColor expected;
        if (ending == "release") {
            // The release picks at its own position and not at that of the last move, so (140,
            // 150) replaces (101, 102).
            sendMouse(inner, QEvent::MouseButtonRelease, QPoint(140, 150));
            expected = QColor(140, 150, 77);
        } else if (ending == "escape") {
            QTest::keyClick(inner, Qt::Key_Escape);
            expected = QColor(5, 6, 7, 8);
        } else if (ending == "return") {
            // Return takes the colour under the real cursor. The simulated move did not shift it,
            // so the result is the colour at start, not the one at (101, 102).
            QTest::keyClick(inner, Qt::Key_Return);
            expected = QColor(start.x() % 256, start.y() % 256, 77);
        } else {
            view.hide(); // cancels picking: a hidden dialog keeps no grabs
            expected = QColor(5, 6, 7, 8);
        }
        QCOMPARE(view.currentColor(), expected);
        QVERIFY(pick->isEnabled() && add->isEnabled() && box->isEnabled());
        QCOMPARE(info->text(), QString("\n"));
        QVERIFY(!QWidget::mouseGrabber());
        QVERIFY(!QWidget::keyboardGrabber());
        QCOMPARE(view.isVisible(), ending != "hide"); // the keys ended picking, not the dialog

        // After picking, moves no longer pick.
        sendMouse(inner, QEvent::MouseMove, QPoint(60, 60), Qt::LeftButton);
        QCOMPARE(view.currentColor(), expected);
    }
};

// The moc output has to be included after this, because the Q_OBJECT class is defined in a source
// file and not in a header.
TVC_TEST_MAIN(TestColorDialog)
#include "tst_color_dialog.moc"
