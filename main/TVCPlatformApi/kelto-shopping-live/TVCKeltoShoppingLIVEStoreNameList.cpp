/*
 * Shows the stores in a popup under an anchor widget and reports the one that is clicked. popup()
 * builds the list, restyles it, works out its size from the names and the number of stores, and
 * shows it. A click on a row passes through the list's own signal to the callback, after which the
 * list closes and deletes itself. The static toggled flag outlives each list, and popup() and the
 * destructor use it together so that a click on the anchor can close an open list without opening
 * a new one.
 */
#include "TVCKeltoShoppingLIVEStoreNameList.h"

#include "TVCDpiHelper.h"
#include "VScrollArea.h"
#include "frontkit-interface.h"
#include "frontkit.h"

#include <QCursor>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

// One flag for all lists: popup() sets it when it opens one, and either the destructor or the next
// popup() call clears it.
bool TVCKeltoShoppingLIVEStoreNameList::toggled = false;

TVCKeltoShoppingLIVEStalloLabel::TVCKeltoShoppingLIVEStalloLabel(double dpi_, const QString &storeId_,
                                                                 const QString &storeName_, bool selected,
                                                                 QWidget *parent)
    : QLabel(storeName_, parent), dpi(dpi_), storeId(storeId_), storeName(storeName_)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setObjectName(QStringLiteral("stalloLabel"));
    setProperty("selected", selected);
    setMinimumWidth(1);
}

bool TVCKeltoShoppingLIVEStalloLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // Sends the whole name, not the shortened text. The list closes during this signal, but
        // delete-on-close only schedules the deletion, so the row still exists for the
        // QLabel::event() call below.
        emit storeSelected(storeId, storeName);
        break;
    case QEvent::Resize:
        // The name may use the row's new width less a margin on both sides: with a width of 180
        // and a scaled margin of 16, 148 is left.
        setText(fontMetrics().elidedText(storeName, Qt::ElideRight,
                                         static_cast<QResizeEvent *>(event)->size().width()
                                             - 2 * TVCDpiHelper::calculate(dpi, 16)));
        break;
    case QEvent::HoverEnter:
        tvc_flush_style(this, "hovered", true);
        break;
    case QEvent::HoverLeave:
        tvc_flush_style(this, "hovered", false);
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

TVCKeltoShoppingLIVEStoreNameList::TVCKeltoShoppingLIVEStoreNameList(double dpi, QWidget *anchor_, const Stores &stores,
                                                                     const QString &currentStoreId, QWidget *dialog)
    : QFrame(dialog, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), anchor(anchor_)
{
    setObjectName(QStringLiteral("TVCKeltoShoppingLIVEStoreNameList"));
    // Closing, by a chosen row or by a click outside the popup, also destroys the list, and its
    // destructor then settles the toggled flag.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(this);
    const int margin = TVCDpiHelper::calculate(dpi, 8);
    column->setContentsMargins(0, margin, 0, margin);
    column->setSpacing(0);
    area = new VScrollArea(this);
    area->setObjectName(QStringLiteral("scrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto *content = new QWidget(area);
    content->setObjectName(QStringLiteral("scrollAreaContent"));
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const auto &[id, name] : stores) {
        auto *row = new TVCKeltoShoppingLIVEStalloLabel(dpi, id, name, id == currentStoreId, content);
        row->setFixedHeight(TVCDpiHelper::calculate(dpi, 40));
        rows->addWidget(row);
        lastRow = row;
        // If no store has the current id, selected stays null and resizeEvent() scrolls nowhere.
        // If several have it, the last one wins.
        if (id == currentStoreId)
            selected = row;
        connect(row, &TVCKeltoShoppingLIVEStalloLabel::storeSelected, this,
                [this](const QString &storeId, const QString &storeName) {
                    // The signal goes out before close(), so the callback runs while the list is
                    // still open.
                    emit storeSelected(storeId, storeName);
                    close();
                });
    }
    rows->addStretch(1);
    area->setWidget(content);
    column->addWidget(area);
    bar = area->verticalScrollBar();
    bar->installEventFilter(this);
}

// The anchor is held by a QPointer, which turns null if the anchor is destroyed first; the flag is
// then cleared without asking for its position.
TVCKeltoShoppingLIVEStoreNameList::~TVCKeltoShoppingLIVEStoreNameList()
{
    // A close by a click on the anchor leaves the flag set, so that click's handler only clears it.
    if (!anchor || !QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()).contains(QCursor::pos()))
        toggled = false;
}

TVCKeltoShoppingLIVEStoreNameList *
TVCKeltoShoppingLIVEStoreNameList::popup(QWidget *anchor, QWidget *dialog, const Stores &stores,
                                         const QString &currentStoreId,
                                         const std::function<void(const QString &, const QString &)> &callback)
{
    // With the flag still set, this call only clears it and returns null, so callers must expect
    // null. The next call opens a list again.
    if (toggled) {
        toggled = false;
        return nullptr;
    }
    toggled = true;
    const double dpi = TVCDpiHelper::getDpi(dialog);
    auto *list = new TVCKeltoShoppingLIVEStoreNameList(dpi, anchor, stores, currentStoreId, dialog);
    // With the dialog as context, the callback is no longer called once the dialog is gone.
    connect(list, &TVCKeltoShoppingLIVEStoreNameList::storeSelected, dialog, callback);
    // The rows are restyled before the font of one of them is read for the width below.
    tvc_flush_style_recursive(list);
    const QPoint position = anchor->mapToGlobal(QPoint(0, anchor->height() + TVCDpiHelper::calculate(dpi, 10)));
    int width = 1;
    // With no stores there is no row to take a font from; the width stays 1 and the lower bound
    // below raises it.
    if (list->lastRow) {
        const QFontMetrics metrics(list->lastRow->font());
        for (const auto &store : stores)
            width = qMax(width, metrics.horizontalAdvance(store.second) + 2 * TVCDpiHelper::calculate(dpi, 20));
    }
    // At unscaled values, a longest name of 100 needs 100 + 2 * 20 = 140 and gets 180, while one
    // of 400 needs 440 and gets 380, where the row shortens it.
    width = qBound(TVCDpiHelper::calculate(dpi, 180), width, TVCDpiHelper::calculate(dpi, 380));
    // Row height and margins must match those set in the constructor. Unscaled, 3 stores give 3 *
    // 40 + 2 * 8 = 136, and 8 stores count as 5 and give 216.
    const int height =
        int(qMin(stores.size(), 5)) * TVCDpiHelper::calculate(dpi, 40) + 2 * TVCDpiHelper::calculate(dpi, 8);
    list->setFixedSize(width, height);
    list->move(position);
    list->show();
    return list;
}

bool TVCKeltoShoppingLIVEStoreNameList::eventFilter(QObject *watched, QEvent *event)
{
    // The list grows by the width of the scroll bar when it appears, so the bar takes no room from
    // the names.
    if (watched == bar && event->type() == QEvent::Show)
        setFixedWidth(width() + bar->width());
    return QFrame::eventFilter(watched, event);
}

void TVCKeltoShoppingLIVEStoreNameList::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Scrolling waits for a resize because the list gets its final size only after the rows are
    // built.
    if (selected)
        area->ensureWidgetVisible(selected, 50, 50);
}
