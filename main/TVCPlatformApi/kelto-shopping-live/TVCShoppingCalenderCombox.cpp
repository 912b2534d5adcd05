/*
 * Lets the user pick a date or a time part from a modal popup that hangs off a button. The button
 * first has the popup prepare its calendar or list, which also fixes the popup's size, then places
 * it and runs it until it closes. A pick hides the popup and goes out as a signal with the date or
 * the item's text; the button's own date changes only through its setter. The calendar redoes its
 * rows, size and date limits whenever its page or chosen date changes, and the popup follows that
 * size while the calendar is the part on show.
 */
#include "TVCShoppingCalenderCombox.h"

#include "TVCThemeManager.h"
#include "frontkit-channels.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QTextCharFormat>
#include <QTimer>
#include <QVBoxLayout>

namespace {

bool isKorean()
{
    return tvc_get_current_language().startsWith(QLatin1String("ko"));
}

// There are just two outcomes: any language that does not start with "ko" gets US English day
// names and AM/PM texts.
QLocale pickerLocale()
{
    return isKorean() ? QLocale(QLocale::Korean, QLocale::SouthKorea) : QLocale(QLocale::English, QLocale::UnitedStates);
}

int scaled(QWidget *widget, int value)
{
    return TVCDpiHelper::calculate(widget, value);
}

} // namespace

QString tvc_shopping_month_title(const QDate &first, bool korean)
{
    const QString english = QLocale(QLocale::English).toString(first, QStringLiteral("MMMM yyyy"));
    if (!korean)
        return english;
    // The long form of 3 May 2024 splits at its spaces into a five-character year, a two-character
    // month, the day and the weekday. Cutting the last character off the first two leaves 2024 and
    // 5 in the label's own weight. If the pieces are too few or too short for that cut, the
    // English title is used.
    const QStringList parts = QLocale(QLocale::Korean).toString(first, QLocale::LongFormat).split(QLatin1Char(' '));
    if (parts.size() <= 2 || parts.at(0).size() <= 4 || parts.at(1).size() <= 1)
        return english;
    return QStringLiteral("%1<span style='font-weight:normal;'>%2</span> %3<span style='font-weight:normal;'>%4</span>")
        .arg(parts.at(0).chopped(1), parts.at(0).right(1), parts.at(1).chopped(1), parts.at(1).right(1));
}

// ---- the calendar

TVCShoppingCalenderWidget::TVCShoppingCalenderWidget(QWidget *parent, TVCDpiHelper dpiHelper) : QCalendarWidget(parent)
{
    Q_UNUSED(dpiHelper)
    setObjectName(QStringLiteral("TVCShoppingCalenderWidget"));
    // The limit is taken once, at construction, and both the minimum date and the left button's
    // state are derived from it in refresh().
    earliestDate = QDate::currentDate().addDays(-14);
    setNavigationBarVisible(false);
    setDateEditEnabled(false);
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setFirstDayOfWeek(Qt::Sunday);
    setLocale(pickerLocale());
    QTextCharFormat saturday;
    saturday.setForeground(Qt::white);
    setWeekdayTextFormat(Qt::Saturday, saturday);
    QTextCharFormat sunday;
    sunday.setForeground(QColor(195, 65, 81));
    setWeekdayTextFormat(Qt::Sunday, sunday);

    topWidget = new QWidget(this);
    topWidget->setObjectName(QStringLiteral("CalendarTopWidget"));
    auto *top = new QHBoxLayout(topWidget);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    titleLabel = new QLabel(topWidget);
    titleLabel->setObjectName(QStringLiteral("CalendarDataLabel"));
    titleLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    titleLabel->setTextFormat(Qt::RichText);
    leftButton = new QPushButton(topWidget);
    leftButton->setObjectName(QStringLiteral("CalendarLeftMonthBtn"));
    rightButton = new QPushButton(topWidget);
    rightButton->setObjectName(QStringLiteral("CalendarRightMonthBtn"));
    top->addWidget(titleLabel);
    top->addStretch(1);
    top->addWidget(leftButton);
    top->addSpacing(20);
    top->addWidget(rightButton);
    top->addSpacing(18);
    // The title row goes into the layout QCalendarWidget builds for itself, above the day table,
    // in place of the navigation bar hidden earlier. The cast covers the case that this layout is
    // of another kind.
    if (auto *column = qobject_cast<QVBoxLayout *>(layout())) {
        column->insertWidget(0, topWidget);
        column->setSizeConstraint(QLayout::SetFixedSize);
    }
    // This is the object name Qt gives its internal day table. If no such child is found, the
    // pointer stays null and refresh() skips the row hiding and section sizes.
    tableView = findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    if (auto *table = qobject_cast<QTableView *>(tableView)) {
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    }
    connect(leftButton, &QPushButton::clicked, this, &TVCShoppingCalenderWidget::onbtnClicked);
    connect(rightButton, &QPushButton::clicked, this, &TVCShoppingCalenderWidget::onbtnClicked);
    connect(this, &QCalendarWidget::currentPageChanged, this, [this]() { refresh(); });
    refresh();
}

// The chosen date is kept apart from QCalendarWidget's selection, because the selection is forced
// into the shown month by the date limits while the chosen date must survive paging. An invalid
// date removes the mark.
void TVCShoppingCalenderWidget::setChosenDate(const QDate &date)
{
    chosenDate = date;
    refresh();
    update();
}

void TVCShoppingCalenderWidget::onbtnClicked()
{
    if (sender() == leftButton)
        showPreviousMonth();
    else if (sender() == rightButton)
        showNextMonth();
}

// Call this after any change of page or chosen date: row visibility, the fixed sizes, the title,
// the date limits and the month buttons are all worked out here from the shown page.
void TVCShoppingCalenderWidget::refresh()
{
    const QDate first(yearShown(), monthShown(), 1);
    const QDate last = first.addDays(first.daysInMonth() - 1);
    // Week rows that hold no day of the shown month are hidden. The calendar places the first of
    // the month in its first week row, unless that day falls on the first column: then the week
    // before fills the first row.
    auto *table = qobject_cast<QTableView *>(tableView);
    // Qt counts Monday as 1 and Sunday as 7, so the remainder puts Sunday at 0. May 2024 starts on
    // a Wednesday: first cell 3, last cell 33, five rows shown and the sixth hidden. September
    // 2024 starts on a Sunday: first cell 7, last cell 36, so the first row is hidden and the
    // other five stay.
    int firstCell = first.dayOfWeek() % 7; // Sunday first
    if (firstCell == 0)
        firstCell = 7;
    const int lastCell = firstCell + first.daysInMonth() - 1;
    int rowsShown = 0;
    // Table row 0 holds the weekday names, so the day rows are 1 to 6; the same header row is the
    // extra 1 in the table height.
    for (int row = 1; row <= 6; ++row) {
        const int rowStart = (row - 1) * 7;
        const bool holdsMonth = rowStart <= lastCell && rowStart + 6 >= firstCell;
        rowsShown += holdsMonth ? 1 : 0;
        if (table)
            table->setRowHidden(row, !holdsMonth);
    }
    const int column = scaled(this, 31);
    const int rowHeight = scaled(this, 26);
    const int width = 7 * column + 2 * scaled(this, 9);
    // Before scaling, five week rows give 11 + 6 * 26 = 167 for the table and 210 with the title
    // row; the width is 7 * 31 + 2 * 9 = 235.
    const int tableHeight = scaled(this, 11) + (1 + rowsShown) * rowHeight;
    if (table) {
        const std::pair<QHeaderView *, int> sections[] = {{table->horizontalHeader(), column},
                                                          {table->verticalHeader(), rowHeight}};
        for (const auto &[header, size] : sections) {
            // The maximum is first opened far enough to cover both the old minimum and the new
            // size, then both limits close on the new size. This works whether the sections grow
            // or shrink, for instance after a change of scale.
            header->setMaximumSectionSize(qMax(size, header->minimumSectionSize()));
            header->setMinimumSectionSize(size);
            header->setMaximumSectionSize(size);
            header->setDefaultSectionSize(size);
        }
        table->setFixedSize(width, tableHeight);
    }
    topWidget->setFixedHeight(scaled(this, 43));
    // The month buttons at their picture's size: wider ones would push the calendar past its width.
    for (QPushButton *button : {leftButton, rightButton})
        button->setFixedSize(scaled(this, 16), scaled(this, 16));
    setFixedSize(width, tableHeight + scaled(this, 43));
    // Sent on every refresh, also when the size is the same, so a receiver has to cope with
    // repeats.
    emit sizeChanged(size());

    titleLabel->setText(tvc_shopping_month_title(first, isKorean()));
    // The limits confine selection to the shown month and, in the earliest month, to the days from
    // the earliest date on. Setting them can move Qt's own selection, which is why the chosen date
    // is selected again afterwards if it lies inside.
    setMinimumDate(qMax(first, earliestDate));
    setMaximumDate(last);
    if (chosenDate >= minimumDate() && chosenDate <= maximumDate())
        setSelectedDate(chosenDate);
    // With 20 April as the earliest date, the April page is the last one the left button can
    // reach.
    leftButton->setEnabled(yearShown() != earliestDate.year() || monthShown() != earliestDate.month());
    rightButton->setEnabled(true);
}

void TVCShoppingCalenderWidget::paintCell(QPainter *painter, const QRect &rect, const QDate &date) const
{
    if (date.month() != monthShown() || date.year() != yearShown())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool sunday = date.dayOfWeek() == Qt::Sunday;
    QColor number = sunday ? QColor(0xc3, 0x41, 0x51) : QColor(Qt::white);
    QFont font = painter->font();
    // The chosen day is tested before the limits, so it keeps its circle even when it is older
    // than the earliest date and can no longer be picked.
    if (date == chosenDate) {
        const int diameter = TVCDpiHelper::calculate(const_cast<TVCShoppingCalenderWidget *>(this), 23);
        QRect circle(0, 0, diameter, diameter);
        circle.moveCenter(rect.center());
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0xef, 0xfc, 0x35));
        painter->drawEllipse(circle);
        number = QColor(0x2d, 0x2d, 0x2d);
        font.setWeight(75);
    } else if (date < minimumDate() || date > maximumDate()) {
        number = sunday ? QColor(0x78, 0x37, 0x3f) : QColor(0x66, 0x66, 0x66);
    }
    painter->setFont(font);
    painter->setPen(number);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}

// ---- the popup

TVCShoppingComboxMenu::TVCShoppingComboxMenu(QWidget *parent, TVCDpiHelper dpiHelper) : QDialog(parent)
{
    setObjectName(QStringLiteral("TVCShoppingComboxMenu"));
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    dpiHelper.setCss(this, {TVCThemeManager::TVCShoppingComboxMenu, TVCThemeManager::TVCShoppingCalenderWidget});
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    calendar = new TVCShoppingCalenderWidget(this, dpiHelper);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("listWidget"));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setAutoScroll(false);
    // Both children start hidden and give up their space while hidden, so the one that is shown
    // has the popup to itself.
    for (QWidget *child : {static_cast<QWidget *>(calendar), static_cast<QWidget *>(list)}) {
        QSizePolicy policy = child->sizePolicy();
        policy.setRetainSizeWhenHidden(false);
        child->setSizePolicy(policy);
        child->hide();
        row->addWidget(child);
    }
    const QLocale locale = pickerLocale();
    // Any morning and any afternoon time would do here: only the AM/PM text of the locale is taken
    // from them, morning first.
    apNames << locale.toString(QTime(8, 1), QStringLiteral("A")) << locale.toString(QTime(16, 1), QStringLiteral("A"));
    connect(calendar, &TVCShoppingCalenderWidget::sizeChanged, this, [this](QSize size) {
        const int border = TVCDpiHelper::calculate(this, 1);
        // This asks whether the calendar is hidden within the popup, not whether the popup is on
        // screen. The size is thus already right before the popup opens, and a calendar refresh
        // does not resize a popup that shows a list.
        if (calendar->isVisibleTo(this))
            setFixedSize(size.width() + 2 * border, size.height() + 2 * border);
    });
}

void TVCShoppingComboxMenu::showCalendar(const QDate &date)
{
    list->hide();
    calendar->show();
    if (date.isValid()) {
        // The page is turned first, so that the refresh inside setChosenDate() finds the date in
        // the shown month and selects it. For an invalid date the page stays where it was.
        calendar->setCurrentPage(date.year(), date.month());
        calendar->setChosenDate(date);
    } else {
        calendar->setChosenDate(QDate());
    }
    const int border = TVCDpiHelper::calculate(this, 1);
    setFixedSize(calendar->width() + 2 * border, calendar->height() + 2 * border);
}

void TVCShoppingComboxMenu::fillList(const QStringList &texts, int width)
{
    // The list is filled once and kept for later openings, so one popup serves one kind of list;
    // later calls with other texts change nothing.
    if (list->count() > 0)
        return;
    for (const QString &value : texts) {
        auto *item = new QListWidgetItem(value, list);
        item->setTextAlignment(Qt::AlignCenter);
        item->setSizeHint(QSize(width, TVCDpiHelper::calculate(this, 40)));
        itemTexts << value;
    }
}

// Sizes are applied again at each opening, so they follow the scale in force at that time. The
// current value is matched by its exact text; without a match no item is selected, and the list
// scrolls to its current item only if it has one.
void TVCShoppingComboxMenu::markList(const QString &current, int width, int visibleRows)
{
    calendar->hide();
    list->show();
    const int height = TVCDpiHelper::calculate(this, 40);
    QListWidgetItem *currentItem = nullptr;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        item->setSizeHint(QSize(width, height));
        const bool match = item->text() == current;
        item->setSelected(match);
        if (match)
            currentItem = item;
    }
    if (currentItem)
        list->setCurrentItem(currentItem);
    list->setFixedSize(width, height * visibleRows);
    setFixedSize(width, height * visibleRows);
    if (list->currentItem())
        list->scrollToItem(list->currentItem(), QAbstractItemView::PositionAtCenter);
}

void TVCShoppingComboxMenu::showApList(const QString &current)
{
    const int width = TVCDpiHelper::calculate(this, 52);
    fillList(apNames, width);
    markList(current, width, itemTexts.size());
}

void TVCShoppingComboxMenu::showHourList(const QString &current)
{
    QStringList hours;
    // Hours carry a leading zero, so 7 is listed as "07" and a current value passed as "7" would
    // not be marked.
    for (int hour = 1; hour <= 12; ++hour)
        hours << QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
    const int width = TVCDpiHelper::calculate(this, 46);
    fillList(hours, width);
    // Seven of the twelve hours fit at once, 280 high before scaling; the rest is reached by
    // scrolling, as the scroll bars are off.
    markList(current, width, qMin(itemTexts.size(), 7));
}

void TVCShoppingComboxMenu::showMinuteList(const QString &current)
{
    QStringList minutes;
    for (int minute = 0; minute < 60; ++minute)
        minutes << QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0'));
    const int width = TVCDpiHelper::calculate(this, 46);
    fillList(minutes, width);
    markList(current, width, qMin(itemTexts.size(), 7));
}

void TVCShoppingComboxMenu::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // An application-wide filter sees the events of every object, so it is installed only while
    // the popup is shown and has a parent to watch; hideEvent() takes it off again.
    if (parentWidget())
        qApp->installEventFilter(this);
    emit isShow(true);
}

void TVCShoppingComboxMenu::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
    emit isShow(false);
}

bool TVCShoppingComboxMenu::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the popup's own button closes it; the click must not reopen it.
    if (event->type() == QEvent::MouseButtonPress && watched == parentWidget()) {
        // The hide is put off until this press has been dealt with, and returning true keeps the
        // press from the button, so no click can follow from it.
        QTimer::singleShot(1, this, [this]() { hide(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- the button

TVCShoppingCalenderCombox::TVCShoppingCalenderCombox(QWidget *parent, TVCDpiHelper dpiHelper) : QPushButton(parent)
{
    // Inside a dialog, an auto-default button could be triggered by Enter and open the popup; both
    // settings prevent that.
    setDefault(false);
    setAutoDefault(false);
    menu = new TVCShoppingComboxMenu(this, dpiHelper);
    menu->setModal(true);
    connect(menu, &TVCShoppingComboxMenu::isShow, this, [this](bool shown) {
        // The checked state only mirrors whether the popup is open, so listeners to the button's
        // toggling are not told about it.
        const QSignalBlocker blocker(this);
        setChecked(shown);
    });
    // The signal goes out from within the popup's own event loop, so its receivers have run before
    // showCalendar() returns to its caller. The same holds for clickTime and the lists.
    connect(menu->getCalendar(), &QCalendarWidget::clicked, this, [this](const QDate &picked) {
        menu->hide();
        emit clickDate(picked);
    });
    connect(menu->getListWidget(), &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        menu->hide();
        emit clickTime(item->text());
    });
}

// The popup must already have its final size here, since callers work out the offset from its
// height. The offset counts from the button's top edge and is mapped to the screen because the
// popup is a window of its own.
void TVCShoppingCalenderCombox::run(int top)
{
    menu->move(mapToGlobal(QPoint(0, top)));
    menu->exec();
}

void TVCShoppingCalenderCombox::showCalendar()
{
    menu->showCalendar(date);
    run(height() + TVCDpiHelper::calculate(this, 6));
}

void TVCShoppingCalenderCombox::showApList(const QString &current)
{
    menu->showApList(current);
    run(0);
}

void TVCShoppingCalenderCombox::showHourList(const QString &current)
{
    menu->showHourList(current);
    // Centres the popup on the button: for a button 40 high and a popup 280 high the offset is 20
    // - 140 = -120, so it begins 120 above the button.
    run(height() / 2 - menu->height() / 2);
}

void TVCShoppingCalenderCombox::showMinuteList(const QString &current)
{
    menu->showMinuteList(current);
    run(height() / 2 - menu->height() / 2);
}
