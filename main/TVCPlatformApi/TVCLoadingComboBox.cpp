/*
 * Drops a list under a checkable button and reports the picked row as an index. The button fills
 * its menu with entries, one message or a loading row, and showMenu then blocks in the menu's own
 * event loop until it closes. Each row stores its index, title and type under Qt::UserRole, and
 * the click handler reads that record back to decide whether the click counts. The entry to mark
 * is searched by the title or data last given to the button, so these must be set before the
 * entries are filled in.
 */
#include "TVCLoadingComboBox.h"

#include "TVCDpiHelper.h"
#include "frontkit.h"

#include <QBoxLayout>
#include <QEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QSpacerItem>
#include <QWidgetAction>

#include <algorithm>

namespace {

constexpr int kRowHeight = 40;
constexpr int kVisibleRows = 5;

// The curve is flattened to a polygon in whole pixels, because a widget mask either shows a pixel
// or hides it.
QRegion roundedRegion(const QRect &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

// ---- rows

TVCLoadingMenuItem::TVCLoadingMenuItem(const QString &text_, double dpi_, QWidget *parent)
    : QWidget(parent), text(text_), dpi(dpi_)
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("loadingMenuTitleLabel"));
    titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The label holds the full text until its Show event cuts it; before that, the style sheet can
    // still change the font the cut is measured with.
    titleLabel->installEventFilter(this);
    layout->addWidget(titleLabel);
    titleLabel->setText(text);
}

void TVCLoadingMenuItem::setText(const QString &text_)
{
    text = text_;
    elide();
}

// Cuts from the stored full text, not from the label's, so repeated calls lose nothing. The width
// is fixed and does not follow the button: unscaled it is 272 - 2 * 10 = 252 pixels.
void TVCLoadingMenuItem::elide()
{
    const int width = TVCDpiHelper::calculate(dpi, 272) - 2 * TVCDpiHelper::calculate(dpi, 10);
    titleLabel->setText(titleLabel->fontMetrics().elidedText(text, Qt::ElideRight, width));
}

void TVCLoadingMenuItem::setSelected(bool selected)
{
    // Qt does not restyle a widget when a dynamic property changes, so the styles are flushed
    // after it.
    titleLabel->setProperty("selected", selected);
    tvc_flush_style_recursive(this, -1);
}

bool TVCLoadingMenuItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == titleLabel && event->type() == QEvent::Show)
        elide();
    return QWidget::eventFilter(watched, event);
}

TVCLoadingTitleItem::TVCLoadingTitleItem(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacerItem(new QSpacerItem(12, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    loadingLabel = new QLabel(this);
    loadingLabel->setObjectName(QStringLiteral("loadingLabel"));
    loadingLabel->setFixedSize(24, 24);
    loadingLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(loadingLabel);
    layout->addSpacerItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto *detail = new QLabel(tr("LiveInfo.live.loading.scheduled"), this);
    detail->setObjectName(QStringLiteral("labelDetailTitle"));
    layout->addWidget(detail);
    progressTimer.setInterval(300);
    connect(&progressTimer, &QTimer::timeout, this, &TVCLoadingTitleItem::updateProgress);
    progressTimer.start();
    // Draws the first picture at once; the timer alone would leave the label empty for its first
    // 300 ms.
    updateProgress();
}

TVCLoadingTitleItem::~TVCLoadingTitleItem()
{
    progressTimer.stop();
}

void TVCLoadingTitleItem::updateProgress()
{
    // Static, so a new loading row goes on from the picture the last one reached. The number runs
    // 1 to 8 and wraps (8 % 8 + 1 = 1), one turn in 8 * 300 ms = 2.4 s.
    static int frame = 0;
    frame = frame % 8 + 1;
    loadingLabel->setStyleSheet(QStringLiteral("image: url(\":/images/loading-%1.svg\")").arg(frame));
}

// ---- the menu

TVCLoadingComboxMenu::TVCLoadingComboxMenu(QWidget *parent, TVCDpiHelper dpiHelper) : QMenu(parent)
{
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(79)});
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TVCLoadingComboxMenu"));
    listWidget = new QListWidget(this);
    listWidget->setObjectName(QStringLiteral("loadingListWidget"));
    listWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clicks are passed on unjudged: the button's handler decides whether the row is selectable
    // and closes the menu.
    connect(listWidget, &QListWidget::itemClicked, this, &TVCLoadingComboxMenu::itemDidSelect);
    auto *action = new QWidgetAction(this);
    action->setDefaultWidget(listWidget);
    addAction(action);
    installEventFilter(this);
    setWindowFlag(Qt::NoDropShadowWindowHint);
}

int TVCLoadingComboxMenu::rowHeight() const
{
    return TVCDpiHelper::calculate(const_cast<TVCLoadingComboxMenu *>(this), kRowHeight);
}

// Clearing the list also disposes of the row widgets, so the pointers to them must be dropped in
// the same step.
void TVCLoadingComboxMenu::clearItems()
{
    listWidget->clear();
    itemWidgets.clear();
}

// Replaces all rows and sizes the menu to the button's width and at most five rows; further ones
// scroll. Unscaled, 3 titles give 3 * 40 = 120, a list 122 high and a menu 124 high; 8 titles give
// 200, 202 and 204.
void TVCLoadingComboxMenu::setItems(TVCLoadingCombox *combo_, int selected, int type, const QStringList &titles)
{
    combo = combo_;
    clearItems();
    const int height = rowHeight();
    const double dpi = TVCDpiHelper::getDpi(this);
    for (int i = 0; i < titles.size(); i++) {
        auto *widget = new TVCLoadingMenuItem(titles[i], dpi, listWidget);
        auto *item = new QListWidgetItem();
        item->setData(Qt::UserRole, QVariant::fromValue(TVCLoadingComboxItemData{i, titles[i], type}));
        item->setSizeHint(QSize(0, height));
        listWidget->addItem(item);
        listWidget->setItemWidget(item, widget);
        itemWidgets.insert(i, widget);
    }
    // A failed indexOf arrives as -1, which clears the current row and marks nothing; -100 skips
    // the selection altogether.
    if (selected != -100) {
        listWidget->setCurrentRow(selected);
        setSelectedIndex(selected);
    }
    const int border = TVCDpiHelper::calculate(this, 1);
    const int width = combo ? combo->width() : this->width();
    const int rows = height * std::min<int>(titles.size(), kVisibleRows);
    listWidget->setFixedSize(width - 2 * border, rows + 2 * border);
    setFixedSize(width, rows + 4 * border);
    // The mask is cut from size(), so it has to follow setFixedSize.
    setMask(roundedRegion(QRect(QPoint(0, 0), size()), TVCDpiHelper::calculate(this, 3.0)));
}

void TVCLoadingComboxMenu::showMessage(TVCLoadingCombox *combo_, const QString &text)
{
    setItems(combo_, -100, 2, {text});
}

// The loading row is not entered in itemWidgets, so setSelectedIndex has no effect while it is
// shown. Its type 1 makes the button ignore clicks on it.
void TVCLoadingComboxMenu::showLoading(TVCLoadingCombox *combo_)
{
    combo = combo_;
    clearItems();
    const int height = rowHeight();
    auto *item = new QListWidgetItem();
    item->setData(Qt::UserRole, QVariant::fromValue(TVCLoadingComboxItemData{0, QString(), 1}));
    item->setSizeHint(QSize(0, height));
    listWidget->addItem(item);
    listWidget->setItemWidget(item, new TVCLoadingTitleItem(listWidget));
    const int border = TVCDpiHelper::calculate(this, 1);
    const int width = combo ? combo->width() : this->width();
    listWidget->setFixedSize(width - 2 * border, height + 2 * border);
    setFixedSize(width, height + 4 * border);
    // A mask left by an earlier setItems was cut for another height and would clip this row.
    clearMask();
}

void TVCLoadingComboxMenu::setSelectedIndex(int index)
{
    if (index < 0 || index >= itemWidgets.size())
        return;
    for (TVCLoadingMenuItem *widget : qAsConst(itemWidgets))
        widget->setSelected(false);
    itemWidgets[index]->setSelected(true);
}

bool TVCLoadingComboxMenu::eventFilter(QObject *watched, QEvent *event)
{
    // An open popup receives the mouse presses made outside it, so a press on the button arrives
    // here. It is consumed and the menu hides 1 ms later from the event loop, which makes the
    // button close its own menu.
    if (watched == this && combo && event->type() == QEvent::MouseButtonPress) {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPos();
        if (QRect(combo->mapToGlobal(QPoint(0, 0)), combo->size()).contains(global)) {
            QTimer::singleShot(1, this, &QMenu::hide);
            return true;
        }
    }
    return QMenu::eventFilter(watched, event);
}

// ---- the button

TVCLoadingCombox::TVCLoadingCombox(QWidget *parent, TVCDpiHelper dpiHelper) : QPushButton(parent)
{
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(78)});
    setDefault(false);
    setAutoDefault(false);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TVCLoadingCombox"));
    setCheckable(true);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacerItem(new QSpacerItem(12, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    layout->addWidget(titleLabel, 1);
    layout->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    arrowLabel = new QLabel(this);
    arrowLabel->setObjectName(QStringLiteral("arrowLabel"));
    arrowLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(arrowLabel);

    menu = new TVCLoadingComboxMenu(this, dpiHelper);
    connect(menu, &QMenu::aboutToShow, this, [this]() { setMenuOpen(true); });
    connect(menu, &QMenu::aboutToHide, this, [this]() { setMenuOpen(false); });
    connect(menu, &TVCLoadingComboxMenu::itemDidSelect, this, [this](QListWidgetItem *item) {
        const QVariant value = item ? item->data(Qt::UserRole) : QVariant();
        const TVCLoadingComboxItemData record = value.canConvert<TVCLoadingComboxItemData>()
                                                    ? value.value<TVCLoadingComboxItemData>()
                                                    : TVCLoadingComboxItemData();
        // Loading rows (1) and message rows (2) ignore the click and the menu stays open.
        if (record.type != 0)
            return;
        // Hidden before the signal, so a listener that opens a dialog or refills the menu finds it
        // closed. After showMenu, the signal still comes before exec returns.
        hideMenu();
        emit clickItemIndex(record.index);
    });
    installEventFilter(this);
    applyLook();
    tvc_flush_style(titleLabel);
}

void TVCLoadingCombox::setComboxTitleData(const QString &title_, const QString &data_)
{
    title = title_;
    data = data_;
    elideTitle();
}

// Measured against the label's present width, so it runs again on each LayoutRequest; the full
// title stays in title.
void TVCLoadingCombox::elideTitle()
{
    titleLabel->setText(titleLabel->fontMetrics().elidedText(title, Qt::ElideRight, titleLabel->width()));
}

void TVCLoadingCombox::showLoading()
{
    menu->showLoading(this);
    showMenu();
}

// Marks the first entry equal to the current title, or none, and returns once the menu has closed.
void TVCLoadingCombox::showItems(const QStringList &titles)
{
    menu->setItems(this, titles.indexOf(title), 0, titles);
    showMenu();
}

// Only fills the menu, so it can replace the loading row of a menu already open. The mark goes by
// data, which tells entries with equal titles apart.
void TVCLoadingCombox::showItemsWithSelection(const QStringList &titles, const QStringList &datas)
{
    if (titles.size() != datas.size())
        return;
    menu->setItems(this, datas.indexOf(data), 0, titles);
}

void TVCLoadingCombox::showItemsWithData(const QStringList &titles, const QStringList &datas)
{
    showItemsWithSelection(titles, datas);
    showMenu();
}

void TVCLoadingCombox::showTitleMessage(const QString &text)
{
    menu->showMessage(this, text);
}

void TVCLoadingCombox::showMenu()
{
    menu->exec(mapToGlobal(QPoint(0, height())));
}

void TVCLoadingCombox::hideMenu()
{
    menu->hide();
}

void TVCLoadingCombox::applyLook()
{
    titleLabel->setStyleSheet(isEnabled() ? QStringLiteral("color:white;") : QStringLiteral("color:#666666;"));
    arrowLabel->setStyleSheet(isEnabled() ? QStringLiteral("image:url(\":/images/txt-dropbox-open-normal.svg\")")
                                          : QStringLiteral("image:url(\":/images/txt-dropbox-open-disable.svg\")"));
}

// Sets the checked state from the menu, overriding the toggle that a click makes by itself.
void TVCLoadingCombox::setMenuOpen(bool open)
{
    setChecked(open);
    applyLook();
    tvc_flush_style(this);
}

bool TVCLoadingCombox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::LayoutRequest)
            elideTitle();
        else if (event->type() == QEvent::EnabledChange)
            applyLook();
    }
    return QPushButton::eventFilter(watched, event);
}
