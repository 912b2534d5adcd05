/*
 * Checks the combo boxes and their popup list through Qt's public widget interface and the
 * properties that the row labels carry. Each row of the popup has a label as its index widget, and
 * most tests read text, tool tip and marks from it. Fixture puts a combo box into a shown dialog
 * view, and its open() must come before checks that depend on the laid-out popup, such as
 * positions and elision. Tests without it work on a bare combo box. The monitor setup and the
 * application's effect flags are shared by the process, so they are reset after use.
 */
#include "TestMonitor.h"
#include "TestEnvironment.h"

#include "TVCComboBox.h"
#include "TVCComboBoxListView.h"
#include "TVCDialogView.h"
#include "TVCEditableComboBox.h"

#include "Monitors.h"
#include "TestWindowWait.h"

#include <QtTest/qtestspontaneevent.h>

#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

namespace {

const QString kEllipsis = QString(QChar(0x2026));

// Gives "Item 0", "Item 1" and so on; a count of 0 gives an empty list, so adding it to other
// texts adds no rows.
QStringList items(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QString("Item %1").arg(i);
    return list;
}

// Null if the row has no index widget or it is not a QLabel. The other helpers use the result
// without a check.
QLabel *rowLabel(QComboBox *combo, int row)
{
    return qobject_cast<QLabel *>(combo->view()->indexWidget(combo->model()->index(row, 0)));
}

// The values the tests expect are 0 for the first visible row, 1 for the last, 2 for a row that is
// both, and 3 for the rest. A missing property would read as 0 as well.
int position(QComboBox *combo, int row)
{
    return rowLabel(combo, row)->property("itemPosition").toInt();
}

// A property that was never set reads as false too, so tests that must tell the two apart look at
// the property's validity instead.
bool mark(QComboBox *combo, int row, const char *name)
{
    return rowLabel(combo, row)->property(name).toBool();
}

// A combo box inside a dialog view that is shown, so the theme's sheets apply.
struct Fixture {
    TVCDialogView view;
    TVCComboBox *combo;

    // Uses the given box or makes a TVCComboBox. The layout hands it to the view's content widget
    // as parent, so it is destroyed with the view and the tests must not delete it.
    explicit Fixture(const QStringList &texts, int width = 300, TVCComboBox *box = nullptr)
    {
        combo = box ? box : new TVCComboBox;
        auto *layout = new QVBoxLayout(view.content());
        layout->addWidget(combo);
        combo->addItems(texts);
        // The combo box has a size hint of width 0, so the width is fixed here to give the elision
        // something definite to work against.
        combo->setFixedWidth(width);
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        // A list popup that keeps maxVisibleItems, as on Windows, whatever the platform style.
        view.setStyleSheet(view.styleSheet() + "QComboBox { combobox-popup: 0; }");
    }

    // Waits until the list is visible, because positions and elided texts are worked out when the
    // popup is laid out.
    void open()
    {
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
    }
};

// Records the text that the combo box hands to the style for its label.
class LabelRecordingStyle : public QProxyStyle {
public:
    QString text;

    // Only the label element is recorded, and a later paint overwrites an earlier one. The cast is
    // needed because drawControl is const. Every element still goes on to the base style, so
    // painting is unchanged.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_ComboBoxLabel)
            const_cast<LabelRecordingStyle *>(this)->text =
                static_cast<const QStyleOptionComboBox *>(option)->currentText;
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

class TestComboBoxes : public QObject {
    Q_OBJECT

private slots:
    // A test that needs another scale calls useMonitorDpi again before it makes its widgets.
    void init() { tvc::test::useMonitorDpi(96); }
    void cleanup() { tvc::platform::setTestMonitors({}); }

    void construction()
    {
        TVCComboBox combo;
        QCOMPARE(combo.view()->objectName(), QString("TVCComboBoxListView"));
        QVERIFY(qobject_cast<TVCComboBoxListView *>(combo.view()));
        QCOMPARE(combo.maxVisibleItems(), 5);

        const QWidget *popup = combo.view()->window();
        QVERIFY(popup != &combo);
        const Qt::WindowFlags flags = popup->windowFlags();
        // Qt::Popup consists of more than one bit, so the masked value must equal the whole flag;
        // a nonzero result would also come from an ordinary window.
        QVERIFY((flags & Qt::Popup) == Qt::Popup);
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(flags.testFlag(Qt::NoDropShadowWindowHint));
        QVERIFY(popup->testAttribute(Qt::WA_TranslucentBackground));

        combo.addItem(QString(80, QLatin1Char('W')));
        QComboBox plain;
        plain.addItem(QString(80, QLatin1Char('W')));
        // The 80 wide letters would make a plain combo box very wide. This one always hints width
        // 0, so a long item cannot stretch a layout, and keeps the plain height.
        QCOMPARE(combo.sizeHint(), QSize(0, plain.sizeHint().height()));
        QCOMPARE(combo.minimumSizeHint(), QSize(0, plain.minimumSizeHint().height()));
    }

    void rowLabelsAreCreatedWithTheirMarks()
    {
        TVCComboBox combo;
        combo.addItems({"Display capture", "Window capture"});
        // Inserted between the two rows to check that a label made later lands at its own row and
        // the rest move along.
        combo.insertItem(1, "Camera");
        for (int row = 0; row < combo.count(); ++row) {
            QLabel *label = rowLabel(&combo, row);
            QVERIFY(label);
            QCOMPARE(label->objectName(), QString("itemLabel"));
            QCOMPARE(label->metaObject()->className(), "TVCComboBoxListViewLabel");
            QCOMPARE(label->text(), combo.itemText(row)); // whole until the popup lays it out
            QCOMPARE(label->property("isCurrent"), QVariant(false));
            QCOMPARE(label->property("isHover"), QVariant(false));
            // The mark is absent and not false: it appears only once a row loses all its flags.
            QVERIFY(!label->property("enable").isValid());
            QVERIFY(label->testAttribute(Qt::WA_MouseTracking));
            QVERIFY(label->testAttribute(Qt::WA_AlwaysShowToolTips));
        }
        QCOMPARE(rowLabel(&combo, 1)->text(), QString("Camera"));
    }

    void itemPositions_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("scrollBar");
        QTest::addColumn<QList<int>>("positions"); // of rows 0 to 4 (or fewer)
        QTest::newRow("one row") << 1 << false << QList<int>{2};
        QTest::newRow("three rows") << 3 << false << QList<int>{0, 3, 1};
        // Five rows fit, so row 4 is the last visible one and gets 1, though the list goes on to
        // row 7. Rows 5 to 7 count as middle rows.
        QTest::newRow("eight rows") << 8 << true << QList<int>{0, 3, 3, 3, 1};
    }

    void itemPositions()
    {
        QFETCH(int, count);
        QFETCH(bool, scrollBar);
        QFETCH(QList<int>, positions);
        Fixture f(items(count));
        f.open();
        auto *list = qobject_cast<TVCComboBoxListView *>(f.combo->view());
        QCOMPARE(list->scrollBarShow(), scrollBar);
        QCOMPARE(list->property("scrollBarShow").toBool(), scrollBar);
        for (int row = 0; row < positions.size(); ++row)
            QCOMPARE(position(f.combo, row), positions.at(row));
        for (int row = positions.size(); row < count; ++row)
            QCOMPARE(position(f.combo, row), 3); // below the visible rows
    }

    void scrollingMovesTheEnds()
    {
        Fixture f(items(8));
        f.open();
        QScrollBar *bar = f.combo->view()->verticalScrollBar();
        // At the end of the range rows 3 to 7 are in view, so the top mark moves from row 0 to row
        // 3 and the bottom mark from row 4 to row 7.
        bar->setValue(bar->maximum());
        QCOMPARE(position(f.combo, 0), 3);
        QCOMPARE(position(f.combo, 3), 0);
        QCOMPARE(position(f.combo, 7), 1);
    }

    void rowsAreElidedWithTheirFullTextAsToolTip_data()
    {
        QTest::addColumn<int>("fillers");
        QTest::addColumn<bool>("scrollBar");
        QTest::newRow("two rows") << 0 << false;
        // Two rows and 6 fillers make 8, more than the 5 that fit, so the scroll bar appears and
        // takes its share of the width.
        QTest::newRow("eight rows") << 6 << true;
    }

    void rowsAreElidedWithTheirFullTextAsToolTip()
    {
        QFETCH(int, fillers);
        QFETCH(bool, scrollBar);
        tvc::test::useMonitorDpi(144);
        const QString longText = QString("Audio output capture of the default desktop device ").repeated(3);
        Fixture f(QStringList{"Mic", longText} + items(fillers), 240);
        f.open();
        auto *list = qobject_cast<TVCComboBoxListView *>(f.combo->view());
        QCOMPARE(list->scrollBarShow(), scrollBar);

        QLabel *shortRow = rowLabel(f.combo, 0);
        QCOMPARE(shortRow->text(), QString("Mic"));
        QVERIFY(shortRow->toolTip().isEmpty());

        // The popup's width less the scroll bar and two insets of 13 px, 20 at 1.5.
        QLabel *longRow = rowLabel(f.combo, 1);
        const int available = list->window()->width()
                              - (scrollBar ? list->verticalScrollBar()->width() : 0) - 2 * 20;
        // Elided with the label's own font metrics, so the comparison holds for whatever font the
        // theme gives it.
        QCOMPARE(longRow->text(), longRow->fontMetrics().elidedText(longText, Qt::ElideRight, available));
        QVERIFY(longRow->text().endsWith(kEllipsis));
        QCOMPARE(longRow->toolTip(), longText);
        // The label covers its row across the list.
        QCOMPARE(longRow->geometry().top(), list->visualRect(f.combo->model()->index(1, 0)).top());
        QCOMPARE(longRow->width(), list->contentsRect().width());

        // A changed row text is elided again to the laid-out width.
        f.combo->setItemText(0, longText);
        // Row 0 now has the same text and the same width as row 1, so both must be cut at the same
        // place.
        QCOMPARE(shortRow->text(), longRow->text());
        QCOMPARE(shortRow->toolTip(), longText);
        f.combo->setItemText(0, "Mic");
        // The tool tip has to go when the text fits again, or it would show the old long text.
        QVERIFY(shortRow->toolTip().isEmpty());
    }

    void changedTextBeforeTheFirstPopupStaysWhole()
    {
        TVCComboBox combo;
        combo.addItem("Mic");
        const QString longText(300, QLatin1Char('x'));
        combo.setItemText(0, longText);
        // There is no laid-out width before the first popup, so nothing can be elided yet.
        QCOMPARE(rowLabel(&combo, 0)->text(), longText);
    }

    void currentAndHoverMarks()
    {
        Fixture f(items(4));
        f.combo->setCurrentIndex(2);
        f.open();
        for (int row = 0; row < 4; ++row)
            QCOMPARE(mark(f.combo, row, "isCurrent"), row == 2);

        // The mouse moves the view's current row, never the selection.
        QAbstractItemView *list = f.combo->view();
        // Stands in for the mouse moving over the list. The mark follows the combo box's own
        // current item, so row 2 keeps it and row 0 gets none.
        list->setCurrentIndex(f.combo->model()->index(0, 0));
        QCOMPARE(list->selectionModel()->selectedIndexes(), QModelIndexList{f.combo->model()->index(2, 0)});
        QVERIFY(!mark(f.combo, 0, "isCurrent"));

        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(rowLabel(f.combo, 1), &enter);
        QVERIFY(mark(f.combo, 1, "isHover"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(rowLabel(f.combo, 1), &leave);
        QVERIFY(!mark(f.combo, 1, "isHover"));

        // Closed while the mouse was on a row: the next opening shows no hovered row.
        QApplication::sendEvent(rowLabel(f.combo, 3), &enter);
        // The enter event sent just before has no matching leave, as when the popup closes under
        // the mouse. The hover mark must therefore be cleared by the combo box or its list itself.
        f.combo->hidePopup();
        QTRY_VERIFY(!list->isVisible());
        f.combo->setCurrentIndex(1);
        f.open();
        for (int row = 0; row < 4; ++row) {
            QVERIFY(!mark(f.combo, row, "isHover"));
            QCOMPARE(mark(f.combo, row, "isCurrent"), row == 1);
        }
    }

    void rowWithoutFlagsIsMarkedDisabledForGood()
    {
        TVCComboBox combo;
        combo.addItems(items(3));
        // A combo box without a model of its own uses a QStandardItemModel, whose items let the
        // test change the flags of one row.
        auto *model = qobject_cast<QStandardItemModel *>(combo.model());
        QVERIFY(model);
        // Selectable without enabled leaves the row unusable, yet only a completely empty set of
        // flags brings the mark.
        model->item(1)->setFlags(Qt::ItemIsSelectable); // not empty: no mark
        QVERIFY(!rowLabel(&combo, 1)->property("enable").isValid());
        model->item(1)->setFlags(Qt::NoItemFlags);
        QCOMPARE(rowLabel(&combo, 1)->property("enable"), QVariant(false));
        model->item(1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Giving the flags back does not remove the mark.
        QCOMPARE(rowLabel(&combo, 1)->property("enable"), QVariant(false));
        QVERIFY(!rowLabel(&combo, 0)->property("enable").isValid());
    }

    void popupSignalAndAnimationFlag()
    {
        // The combo effect counts only with the general effects on.
        QApplication::setEffectEnabled(Qt::UI_General, true);
        QApplication::setEffectEnabled(Qt::UI_AnimateCombo, true);
        Fixture f(items(3));
        // Switched off only after the combo box was made, so the value it read is true and differs
        // from the current one. Finding the effect on again after the popup closed proves that the
        // value was written back.
        QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
        QSignalSpy shown(f.combo, &TVCComboBox::popupShown);
        f.open();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.at(0).at(0), QVariant(true));
        f.combo->hidePopup();
        QCOMPARE(shown.count(), 2);
        QCOMPARE(shown.at(1).at(0), QVariant(false));
        // The flag read at construction is written back.
        QVERIFY(QApplication::isEffectEnabled(Qt::UI_AnimateCombo));
        // The effects apply to the whole application, so they are switched off again for the tests
        // that follow.
        QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
        QApplication::setEffectEnabled(Qt::UI_General, false);
    }

    void wheelScrollsTheAreaNotTheItem()
    {
        QScrollArea area;
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *combo = new TVCComboBox;
        combo->addItems(items(5));
        combo->setCurrentIndex(2);
        layout->addWidget(combo);
        // Makes the page far taller than the 200 pixel area, so that there is something to scroll.
        layout->addSpacing(2000);
        area.setWidget(page);
        area.resize(300, 200);
        area.show();
        QVERIFY(tvc::test::waitForWindowExposed(&area));
        QSignalSpy changed(combo, QOverload<int>::of(&QComboBox::currentIndexChanged));

        const QPoint at = combo->rect().center();
        // An angle delta of -120 is one notch down, which on a plain combo box would step from
        // item 2 to item 3.
        QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Only a spontaneous wheel event goes on to the parents.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        // Called directly, because sendEvent would clear the spontaneous flag that was just set.
        qApp->notify(combo, &wheel);

        QCOMPARE(combo->currentIndex(), 2);
        QCOMPARE(changed.count(), 0);
        QVERIFY(area.verticalScrollBar()->value() > 0);
    }

    void typingInTheOpenPopupDoesNotJump()
    {
        Fixture f({"Apple", "Banana", "Cherry"});
        f.open();
        QAbstractItemView *list = f.combo->view();
        const QModelIndex before = list->currentIndex();
        // The list's usual keyboard search would jump to Cherry here and to Banana on the next
        // key.
        QTest::keyClick(list, Qt::Key_C);
        QTest::keyClick(list, Qt::Key_B);
        QCOMPARE(list->currentIndex(), before);
        QCOMPARE(f.combo->currentIndex(), 0);
    }

    void editableComboMatchesTheTypedText_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("current");
        // "ABC" differs from the typed "abc" only in case and must not count as a match, so no
        // item is current. In the next row the exact "abc" at index 1 wins over the earlier "ABC".
        QTest::newRow("only another case") << QStringList{"ABC", "Mic"} << -1;
        QTest::newRow("exact item") << QStringList{"ABC", "abc"} << 1;
    }

    void editableComboMatchesTheTypedText()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, current);
        auto *combo = new TVCEditableComboBox;
        combo->setEditable(true);
        Fixture f(texts, 300, combo);
        combo->setCurrentIndex(0);
        // Typing differs from the selected item, so the combo box starts with index 0 and the text
        // "abc"; opening the popup has to bring the two together.
        combo->lineEdit()->setText("abc");

        // The spies are made after the setup, so they count only what opening the popup emits. The
        // index changes without a signal, and the checks at the end make sure that signals are not
        // left blocked.
        QSignalSpy indexChanged(combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
        QSignalSpy textChanged(combo, &QComboBox::currentTextChanged);
        QSignalSpy editChanged(combo->lineEdit(), &QLineEdit::textChanged);
        f.open();
        QCOMPARE(combo->currentIndex(), current);
        QCOMPARE(combo->lineEdit()->text(), QString("abc"));
        QCOMPARE(indexChanged.count(), 0);
        QCOMPARE(textChanged.count(), 0);
        QCOMPARE(editChanged.count(), 0);
        QVERIFY(!combo->signalsBlocked());
        QVERIFY(!combo->lineEdit()->signalsBlocked());
    }

    void paintElidesOnlyANonEditableText_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::newRow("not editable") << false;
        QTest::newRow("editable") << true;
    }

    void paintElidesOnlyANonEditableText()
    {
        QFETCH(bool, editable);
        const QString text = QString("Scene collection of the weekly stream ").repeated(2);
        // Declared before the combo box so that it outlives it; setStyle does not take ownership.
        LabelRecordingStyle style;
        TVCComboBox combo;
        combo.setStyle(&style);
        combo.setEditable(editable);
        combo.addItem(text);
        combo.resize(120, 30);
        // Paints the combo box without showing it, which makes the style record the text.
        combo.grab();
        if (editable) {
            QCOMPARE(style.text, text);
        } else {
            QVERIFY(style.text.endsWith(kEllipsis));
            QStyleOptionComboBox option;
            option.initFrom(&combo);
            option.editable = false;
            const QRect field = style.subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, &combo);
            // Asks the same style for the edit field of a combo box of this size; the elided text
            // has to fit into that field and not just into the whole width.
            QVERIFY(combo.fontMetrics().horizontalAdvance(style.text) <= field.width());
        }
        combo.setStyle(nullptr);
    }
};

TVC_TEST_MAIN(TestComboBoxes)
#include "tst_combo_boxes.moc"
