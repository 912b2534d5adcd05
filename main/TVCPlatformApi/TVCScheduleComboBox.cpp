/*
 * Shows a button that drops down a list of broadcasts and keeps the countdown texts current in
 * both. Records given to showScheduleMenu go to the menu, which filters them, builds a row widget
 * for each one kept and fixes its own size before it pops up. Clicks and run-out windows travel
 * back as ids through the menu's signals, which the button emits again for its owner. The menu and
 * the button tick on separate one-second timers but take their text from the same function. Rows
 * last only until the menu hides, so the list has to be filled again before it is next opened.
 */
#include "TVCScheduleComboBox.h"

#include "ComplexHeaderIcon.h"
#include "TVCAPIZorbi.h"
#include "TVCDateTime.h"
#include "TVCDpiHelper.h"
#include "frontkit.h"
#include "live-objects.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSpacerItem>
#include <QWidgetAction>

namespace {

// In seconds, and used twice: a start is counted down only when it is nearer than this, and an
// ended broadcast stays listed for this long.
constexpr int64_t kRecentWindow = 600;
// The menu grows with its rows up to this many; beyond it the list scrolls.
constexpr int kVisibleRows = 5;
const char kProfilePlaceholder[] = ":/images/img-zorbi-profile.svg";

// Runs during static initialisation. Registering by name lets these types travel through queued
// connections; the returned 0 only gives the variable a value.
const int g_metaTypes = []() {
    qRegisterMetaType<TVCScheComboxItemData>("TVCScheComboxItemData");
    // Registering the vector also registers its sequential-iterable view.
    qRegisterMetaType<std::vector<QString>>("std::vector<QString>");
    return 0;
}();

// Plain text keeps a title that contains markup from being rendered as rich text. Without text
// interaction the label leaves mouse presses to the widget around it.
QLabel *plainLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

void setRetainSize(QWidget *widget, bool retain)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(retain);
    widget->setSizePolicy(policy);
}

} // namespace

// Minutes do not wrap into hours and both parts are padded to two digits, so 125 gives 02:05.
QString tvc_format_countdown(int64_t seconds)
{
    return QString::asprintf("%02ld:%02ld", long(seconds / 60), long(seconds % 60));
}

// Three cases: a record that does not count returns its fixed detail, one counting to its start
// shows the time left, and one counting from its end shows what remains of the window. Only the
// last can set expired. With endTime 1000 and now 1150 the rest is 1000 + 600 - 1150 = 450, shown
// as 07:30; from 1600 on the record is expired.
QString tvc_schedule_detail_text(const TVCScheComboxItemData &data, bool &expired)
{
    expired = false;
    if (!data.countdown)
        return data.detail;
    const int64_t now = tvc_now_time_t();
    if (data.countdownToStart) {
        const int64_t rest = data.startTime - now;
        // Counts from 599 down to 1. Ten minutes or more ahead, or once the start has come, the
        // fixed detail is shown instead, and the record does not expire.
        return rest >= 1 && rest < kRecentWindow ? tvc_format_countdown(rest) + QStringLiteral(" left") : data.detail;
    }
    const QString text = QObject::tr("LiveInfo.zorbi.schedule.Recently.streamed");
    if (now - data.endTime >= kRecentWindow) {
        expired = true;
        // The text is copied because replace() changes the string it is called on. A translation
        // without %1 comes through unchanged.
        return QString(text).replace(QStringLiteral("%1"), QStringLiteral("00:00"));
    }
    return QString(text).replace(QStringLiteral("%1"), tvc_format_countdown(data.endTime + kRecentWindow - now));
}

// Handed out by reference so that loadImage can add to it. Nothing locks the map, so it has to
// stay on one thread.
QMap<QString, QString> &tvc_schedule_image_cache()
{
    static QMap<QString, QString> cache;
    return cache;
}

// ---- one entry

TVCScheduleComboxItem::TVCScheduleComboxItem(const TVCScheComboxItemData &data_, double dpi_, QWidget *parent)
    : QWidget(parent), record(data_), dpi(dpi_)
{
    // The row runs from left to right: picture, then the title line above the detail line, then an
    // optional right-hand image. The middle part has the stretch and takes the spare width.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *bgWidget = new QWidget(this);
    bgWidget->setObjectName(QStringLiteral("bgWidget"));
    outer->addWidget(bgWidget);
    auto *row = new QHBoxLayout(bgWidget);
    row->setSpacing(0);
    row->setContentsMargins(TVCDpiHelper::calculate(dpi, 12), 0, TVCDpiHelper::calculate(dpi, 6), 0);

    auto *leftWidget = new QWidget(bgWidget);
    leftWidget->setObjectName(QStringLiteral("leftWidget"));
    auto *left = new QHBoxLayout(leftWidget);
    left->setContentsMargins(0, 0, TVCDpiHelper::calculate(dpi, 9), 0);
    imgLabel = new ComplexHeaderIcon(leftWidget);
    imgLabel->setObjectName(QStringLiteral("imgLabel"));
    left->addWidget(imgLabel);
    row->addWidget(leftWidget);

    rightWidget = new QWidget(bgWidget);
    rightWidget->setObjectName(QStringLiteral("rightWidget"));
    auto *right = new QVBoxLayout(rightWidget);
    right->setSpacing(4);
    right->setContentsMargins(0, 10, 0, 10);
    right->addStretch(1);
    auto *titleRow = new QHBoxLayout();
    titleRow->setSpacing(4);
    titleLabel = plainLabel(rightWidget, "titleLabel");
    iconLabel = new QLabel(rightWidget);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    titleRow->addWidget(titleLabel);
    titleRow->addWidget(iconLabel);
    titleRow->addStretch(1);
    right->addLayout(titleRow);
    detailLabel = new QLabel(rightWidget);
    detailLabel->setObjectName(QStringLiteral("detailLabel"));
    detailLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    right->addWidget(detailLabel);
    right->addStretch(1);
    row->addWidget(rightWidget, 1);
    rightImageLabel = new QLabel(bgWidget);
    rightImageLabel->setObjectName(QStringLiteral("rightImageLabel"));
    row->addWidget(rightImageLabel);

    // The status property is set on the inner widgets too, so this has to come after they are
    // made. A dynamic property set late shows up in the styling only once the style is flushed.
    if (record.type == TVCScheComboxItemType::Header) {
        bgWidget->setProperty("status", "header");
        for (QWidget *child : bgWidget->findChildren<QWidget *>())
            child->setProperty("status", "header");
        tvc_flush_style_recursive(bgWidget, -1);
    }

    setRetainSize(iconLabel, false);
    iconLabel->setVisible(record.showIcon);

    // A loading row shows its picture area without an image address, because its frames come from
    // the resources.
    if (record.type == TVCScheComboxItemType::Loading || !record.imageUrl.isEmpty()) {
        const int side = TVCDpiHelper::calculate(dpi, record.type == TVCScheComboxItemType::Loading ? 24 : 34);
        imgLabel->setFixedSize(side, side);
        if (record.type == TVCScheComboxItemType::Loading) {
            progressTimer = new QTimer(this);
            progressTimer->setInterval(300);
            connect(progressTimer, &QTimer::timeout, this, &TVCScheduleComboxItem::updateProgress);
            // Draws the first frame now; the timer alone would leave the picture blank for 300 ms.
            updateProgress();
            progressTimer->start();
        } else {
            imgLabel->setPadding(0);
            imgLabel->setActive(true);
            // The placeholder stands until a download ends; with a cached file loadImage replaces
            // it at once.
            imgLabel->setMainPixmap(QString::fromLatin1(kProfilePlaceholder));
            loadImage();
        }
    } else {
        leftWidget->hide();
    }
    rightImageLabel->setVisible(record.showRightImage);

    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // Provisional, as the row has not been laid out yet; resizeEvent elides again with the real
    // width.
    elideTitle();
    detailLabel->setText(record.detail);
    detailLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A row without a second line centres its title vertically. Hiding the detail label also makes
    // later setDetailText calls do nothing for this row.
    if (record.type == TVCScheComboxItemType::Normal || record.detail.isEmpty()) {
        detailLabel->hide();
        titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    const QString selected = record.selected ? QStringLiteral("true") : QStringLiteral("false");
    titleLabel->setProperty("selected", selected);
    detailLabel->setProperty("selected", selected);
    if (record.platform == QLatin1String("keltoshopping"))
        detailLabel->setProperty("expired", record.expired ? QStringLiteral("true") : QStringLiteral("false"));
}

// isHidden() is true only for a label that was hidden on purpose. isVisible() would not do: the
// menu sets this text before the row is on screen, and the text would be lost.
void TVCScheduleComboxItem::setDetailText(const QString &text)
{
    if (detailLabel && !detailLabel->isHidden())
        detailLabel->setText(text);
}

// Steps through frames 1 to 8 and back to 1, since 8 % 8 + 1 is 1. The counter is static, so a new
// loading row carries on from the last frame drawn instead of starting over.
void TVCScheduleComboxItem::updateProgress()
{
    static int frame = 0;
    frame = frame % 8 + 1;
    imgLabel->setStyleSheet(QStringLiteral("image: url(\":/images/loading-%1.svg\")").arg(frame));
    tvc_flush_style(imgLabel);
}

// Takes the file from the cache when the address is known, otherwise starts a download whose
// callback fills in both the label and the cache.
void TVCScheduleComboxItem::loadImage()
{
    // value() gives an empty string for an unknown address without inserting it, which operator[]
    // would do.
    const QString cached = tvc_schedule_image_cache().value(record.imageUrl);
    if (!cached.isEmpty()) {
        imgLabel->setMainPixmap(cached, QSize(34, 34), true);
        imgLabel->update();
        return;
    }
    // The row may be gone when the download ends, since hiding the menu clears the rows. The
    // callback therefore holds a guarded label and its own copy of the address, and does not touch
    // this row.
    const tvc::GuardedPtr<ComplexHeaderIcon> label = tvc_object_guard(imgLabel);
    const QString url = record.imageUrl;
    TVCAPIZorbi::downloadImageAsync(imgLabel, url, [label, url](bool ok, const QString &path) {
        if (!tvc_object_is_valid(label))
            return;
        if (ok && !path.isEmpty()) {
            label->setMainPixmap(path, QSize(34, 34), true);
            tvc_schedule_image_cache().insert(url, path);
        } else {
            // A failure is not cached, so the next row with this address tries the download again.
            label->setMainPixmap(QString::fromLatin1(kProfilePlaceholder), QSize(34, 34), true);
        }
    });
}

// Starts from the full title in the record, not from the label's text; otherwise a title once
// shortened could not grow back in a wider row. The clamp covers a width smaller than the margin.
void TVCScheduleComboxItem::elideTitle()
{
    const int width = rightWidget->width() - TVCDpiHelper::calculate(dpi, 10);
    titleLabel->setText(titleLabel->fontMetrics().elidedText(record.title, Qt::ElideRight, std::max(width, 0)));
}

void TVCScheduleComboxItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    elideTitle();
}

// ---- the list

TVCScheduleComboxMenu::TVCScheduleComboxMenu(QWidget *parent, TVCDpiHelper dpiHelper) : QMenu(parent)
{
    Q_UNUSED(dpiHelper)
    listWidget = new QListWidget(this);
    listWidget->setObjectName(QStringLiteral("scheduleListWidget"));
    listWidget->setViewMode(QListView::ListMode);
    // A menu shows actions, not widgets, so the whole list sits in the menu as a single widget
    // action.
    auto *action = new QWidgetAction(this);
    action->setDefaultWidget(listWidget);
    addAction(action);
    // The menu filters its own events, which lets eventFilter take key and mouse presses before
    // QMenu acts on them.
    installEventFilter(this);
    setWindowFlag(Qt::NoDropShadowWindowHint);
    detailTimer = new QTimer(this);
    detailTimer->setInterval(1000);
    connect(detailTimer, &QTimer::timeout, this, &TVCScheduleComboxMenu::updateDetailLabel);
    connect(listWidget, &QListWidget::itemClicked, this, &TVCScheduleComboxMenu::itemClicked);
}

// Rebuilds the list and fixes the size for it. At scale 1, three rows of 70 give 2 + 210 = 212;
// seven such rows give 2 + 350 = 352, and the other two are reached by scrolling. The row pointers
// are dropped together with the list's contents, because clear() disposes of the widgets they
// point to.
void TVCScheduleComboxMenu::setupItems(const std::vector<TVCScheComboxItemData> &records, int width)
{
    detailTimer->stop();
    listWidget->clear();
    itemWidgets.clear();
    int height = TVCDpiHelper::calculate(this, 1) * 2;
    int shown = 0;
    bool counting = false;
    for (const TVCScheComboxItemData &record : records) {
        bool expired = false;
        const QString detail = tvc_schedule_detail_text(record, expired);
        // Run-out records are left out, and Empty ones are held back for the case where nothing
        // else is listed.
        if (expired || record.type == TVCScheComboxItemType::Empty)
            continue;
        const int itemHeight = TVCDpiHelper::calculate(this, record.itemHeight);
        addScheduleItem(detail, record, itemHeight);
        counting = counting || record.countdown;
        if (shown < kVisibleRows)
            height += itemHeight;
        ++shown;
    }
    // Only the first Empty record is used. If there is none either, the menu stays without rows
    // and keeps just the two pixels it started with.
    if (shown == 0) {
        for (const TVCScheComboxItemData &record : records) {
            if (record.type != TVCScheComboxItemType::Empty)
                continue;
            const int itemHeight = TVCDpiHelper::calculate(this, record.itemHeight);
            addScheduleItem(record.detail, record, itemHeight);
            height += itemHeight;
            shown = 1;
            break;
        }
    }
    listWidget->setFixedSize(width, height);
    setFixedSize(width, height);
    const bool scrolls = shown > kVisibleRows;
    listWidget->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    listWidget->verticalScrollBar()->setEnabled(scrolls);
    listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The tick is needed only when at least one listed row counts; the timer was stopped on entry,
    // so a list of fixed rows leaves it off.
    if (counting && !detailTimer->isActive())
        detailTimer->start();
}

// The record is kept twice: on the list item, where itemClicked reads it, and in the widget, where
// the countdown reads it. The detail passed in replaces the record's own, which the row's
// constructor has just set.
void TVCScheduleComboxMenu::addScheduleItem(const QString &detail, const TVCScheComboxItemData &record, int height)
{
    auto *item = new QListWidgetItem();
    item->setData(Qt::UserRole, QVariant::fromValue(record));
    auto *widget = new TVCScheduleComboxItem(record, TVCDpiHelper::getDpi(this), listWidget);
    widget->setDetailText(detail);
    item->setSizeHint(QSize(0, height));
    // The item must be in the list before setItemWidget, which finds the place for the widget
    // through the item's index.
    listWidget->addItem(item);
    listWidget->setItemWidget(item, widget);
    itemWidgets.append(widget);
}

// Rewrites the counting rows once a second. A run-out row is not removed here: it shows 00:00 and
// is reported again on each tick until the list is refilled or the menu hides.
void TVCScheduleComboxMenu::updateDetailLabel()
{
    std::vector<QString> ids;
    for (TVCScheduleComboxItem *widget : qAsConst(itemWidgets)) {
        if (!widget->data().countdown)
            continue;
        bool expired = false;
        widget->setDetailText(tvc_schedule_detail_text(widget->data(), expired));
        if (expired && !widget->data().id.isEmpty())
            ids.push_back(widget->data().id);
    }
    // Emitted after the loop, because a listener may refill or hide the menu, and both clear the
    // list being walked.
    if (!ids.empty())
        emit scheduleItemExpired(ids);
}

// Reached from a mouse click and from Enter in eventFilter. Headers do not react; an item without
// a record counts as a default one and sends an empty id.
void TVCScheduleComboxMenu::itemClicked(QListWidgetItem *item)
{
    const QVariant value = item ? item->data(Qt::UserRole) : QVariant();
    // Has to be a copy: the button's handler hides the menu, and hideEvent deletes the item while
    // the signal carrying this id is still being delivered.
    const TVCScheComboxItemData record =
        value.canConvert<TVCScheComboxItemData>() ? value.value<TVCScheComboxItemData>() : TVCScheComboxItemData();
    if (record.type != TVCScheComboxItemType::Header)
        emit scheduleItemClicked(record.id);
}

// Takes over the keyboard: key presses are swallowed, Escape and the arrows included, so QMenu's
// own key handling does not run. Enter picks the row under the mouse pointer, or hides the menu
// when there is none.
bool TVCScheduleComboxMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // itemAt expects viewport coordinates, hence the mapping from the global cursor
                // position.
                QListWidgetItem *item = listWidget->itemAt(listWidget->viewport()->mapFromGlobal(QCursor::pos()));
                if (item)
                    itemClicked(item);
                else
                    hide();
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPos();
            QWidget *button = parentWidget();
            // A press on the button that opened the menu closes it. The press is swallowed and the
            // hide put off by 1 ms, so that the menu is not hidden in the middle of handling its
            // own event.
            if (button && QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).contains(global)) {
                QTimer::singleShot(1, this, &QMenu::hide);
                return true;
            }
        }
    }
    return QMenu::eventFilter(watched, event);
}

// The timer and the row pointers go first, so nothing refers to the widgets once the list is
// cleared.
void TVCScheduleComboxMenu::hideEvent(QHideEvent *event)
{
    detailTimer->stop();
    itemWidgets.clear();
    listWidget->clear();
    QMenu::hideEvent(event);
}

// ---- the button

TVCScheduleCombox::TVCScheduleCombox(QWidget *parent, TVCDpiHelper dpiHelper) : QPushButton(parent)
{
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(82)});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *leading = new QLabel(this);
    leading->setObjectName(QStringLiteral("scheduleLabel1"));
    titleLabel = plainLabel(this, "scheduletTitleLabel");
    titleLabel->setOpenExternalLinks(false);
    iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("scheduleIconLabel"));
    iconLabel->hide();
    setRetainSize(iconLabel, false);
    detailLabel = new QLabel(this);
    detailLabel->setObjectName(QStringLiteral("scheduletDetailLabel"));
    dropLabel = new QLabel(this);
    dropLabel->setObjectName(QStringLiteral("dropLabel"));
    layout->addWidget(leading);
    layout->addWidget(titleLabel);
    layout->addWidget(iconLabel);
    layout->addStretch(1);
    layout->addWidget(detailLabel);
    layout->addWidget(dropLabel);

    menu = new TVCScheduleComboxMenu(this, dpiHelper);
    menuGuard = tvc_object_guard(menu);
    detailTimer = new QTimer(this);
    detailTimer->setInterval(1000);
    connect(detailTimer, &QTimer::timeout, this, &TVCScheduleCombox::updateDetailLabel);
    // Comes after the labels and the menu are made, since it writes to the button's children and
    // has to recognise the menu among them.
    setButtonState(0);

    // The id goes out before the menu hides, so a listener still finds the rows in place.
    connect(menu, &TVCScheduleComboxMenu::scheduleItemClicked, this, [this](const QString &id) {
        emit menuItemClicked(id);
        hideScheduleMenu();
    });
    // menuItemExpired takes a non-const reference, so the lambda receives the ids by value and
    // passes on its own copy.
    connect(menu, &TVCScheduleComboxMenu::scheduleItemExpired, this,
            [this](std::vector<QString> ids) { emit menuItemExpired(ids); });
    // The look follows the menu's own signals, so it also resets when the menu closes without a
    // choice.
    connect(menu, &QMenu::aboutToShow, this, [this]() { setButtonState(2); });
    connect(menu, &QMenu::aboutToHide, this, [this]() { setButtonState(0); });
}

// The detail is set first because setElidedTitle subtracts its width from the room for the title.
void TVCScheduleCombox::setupButton(const QString &title_, const QString &detail)
{
    detailLabel->setText(detail);
    setElidedTitle(title_);
}

void TVCScheduleCombox::setupButtonWithState(const QString &title_, const QString &detail, int state)
{
    detailLabel->setText(detail);
    iconState = state;
    setElidedTitle(title_);
}

// Stops the previous countdown before storing the new record, as the timer reads itemData at each
// tick. Only a Schedule record that counts starts it again. setupButton by itself leaves the timer
// alone.
void TVCScheduleCombox::setupButtonFromData(const TVCScheComboxItemData &record)
{
    detailTimer->stop();
    itemData = record;
    if (record.type == TVCScheComboxItemType::Schedule && record.countdown) {
        bool expired = false;
        setupButton(record.title, tvc_schedule_detail_text(record, expired));
        if (!detailTimer->isActive())
            detailTimer->start();
    } else {
        setupButton(record.title, record.detail);
    }
}

// Keeps the full text so that a resize can shorten it afresh. At scale 1, a button 400 wide with a
// detail of 60 leaves 400 - 55 - 60 = 285 for the title; with the KeltoShopping icon shown it is
// 400 - 98 - 60 = 242.
void TVCScheduleCombox::setElidedTitle(const QString &text)
{
    title = text;
    int reserved = TVCDpiHelper::calculate(this, 55);
    if (property("platform").toString() == QLatin1String("KeltoShopping")) {
        iconLabel->setVisible(iconState != 0);
        reserved = TVCDpiHelper::calculate(this, iconState != 0 ? 98 : 60);
    }
    int available = width() - reserved;
    if (!detailLabel->text().isEmpty())
        available -= detailLabel->fontMetrics().horizontalAdvance(detailLabel->text());
    titleLabel->setText(titleLabel->fontMetrics().elidedText(text, Qt::ElideRight, std::max(available, 0)));
}

// Being Normal, its row hides the detail line; the detail still shows when the record is passed to
// setupButtonFromData.
TVCScheComboxItemData TVCScheduleCombox::newLiveItem(const QString &id, const QString &detail)
{
    TVCScheComboxItemData item;
    item.id = id;
    item.title = QCoreApplication::translate("TVCScheduleCombox", "New");
    item.detail = detail;
    item.type = TVCScheComboxItemType::Normal;
    return item;
}

TVCScheComboxItemData TVCScheduleCombox::noScheduleItem(const QString &id)
{
    TVCScheComboxItemData item;
    item.id = id;
    item.title = QCoreApplication::translate("TVCScheduleCombox", "New");
    item.detail = QCoreApplication::translate("TVCScheduleCombox", "LiveInfo.Youtube.no.scheduled");
    // This type makes setupItems list the entry only when no other record is shown.
    item.type = TVCScheComboxItemType::Empty;
    return item;
}

// The menu is filled before popup() because setupItems sets its size. If it is already open, only
// its rows are exchanged and it stays where it is.
void TVCScheduleCombox::showScheduleMenu(const std::vector<TVCScheComboxItemData> &records)
{
    menu->setupItems(records, width());
    if (menu->isHidden()) {
        const QPoint at = mapToGlobal(QPoint(0, height()));
        setButtonState(2);
        menu->popup(at);
    }
}

void TVCScheduleCombox::setButtonEnabled(bool enabled)
{
    // An unchanged value returns early, so that the hover or open look is not reset to normal.
    if (enabled == isEnabled())
        return;
    setEnabled(enabled);
    setButtonState(enabled ? 0 : 3);
}

void TVCScheduleCombox::hideScheduleMenu()
{
    if (!menu->isHidden())
        menu->hide();
}

bool TVCScheduleCombox::isMenuHidden() const
{
    return menu->isHidden();
}

bool TVCScheduleCombox::isMenuInvalid() const
{
    // Asks the guard, because the plain menu pointer would not show that the menu has been
    // destroyed.
    return !tvc_object_is_valid(menuGuard);
}

QListWidget *TVCScheduleCombox::getMenuListWidget() const
{
    return menu->list();
}

bool TVCScheduleCombox::isDetailTimerActive() const
{
    return detailTimer->isActive();
}

// Once the window has run out the text stays at 00:00 and the timer stops. The button reports
// nothing itself; expired ids come only from the menu's rows.
void TVCScheduleCombox::updateDetailLabel()
{
    if (!itemData.countdown) {
        detailLabel->setText(itemData.detail);
        detailTimer->stop();
        return;
    }
    bool expired = false;
    detailLabel->setText(tvc_schedule_detail_text(itemData, expired));
    if (expired)
        detailTimer->stop();
}

// The states are 0 normal, 1 hover, 2 open and 3 disabled. A disabled button gets the disabled
// look whatever is asked, and a number out of range changes nothing.
void TVCScheduleCombox::setButtonState(int state)
{
    static const char *const names[] = {"Ty_Normal", "Ty_Hover", "Ty_On", "Ty_Disabled"};
    const char *name = nullptr;
    if (!isEnabled())
        name = names[3];
    else if (state >= 0 && state <= 3)
        name = names[state];
    if (!name)
        return;
    setProperty("type", QString::fromLatin1(name));
    // The labels carry the type as well, so they can be styled with the button. The menu is also a
    // direct child and is left out.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != menu)
            child->setProperty("type", QString::fromLatin1(name));
    tvc_flush_style_recursive(this, 1);
}

bool TVCScheduleCombox::event(QEvent *event)
{
    // Hover changes the look only while the menu is hidden, so the open look holds as the pointer
    // moves onto the list. The null test covers events that arrive while the constructor is still
    // running.
    if (menu && menu->isHidden()) {
        if (event->type() == QEvent::Enter)
            setButtonState(1);
        else if (event->type() == QEvent::Leave)
            setButtonState(0);
    }
    return QPushButton::event(event);
}

void TVCScheduleCombox::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // Queued so that the title is elided after the current resize has been handled. With the
    // button as context, the call is dropped if the button is destroyed first.
    QMetaObject::invokeMethod(this, [this]() { setElidedTitle(title); }, Qt::QueuedConnection);
}
