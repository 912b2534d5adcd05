/*
 * Shows a list of MotionData as a grid of tiles and passes the user's choices on to the picker
 * found among its parents. setItems pairs tiles and items by index, so the tile at position i
 * shows the item at position i. Tiles are borrowed from the TVCMotionItemView pool and go back
 * there when the list shrinks, is cleared or is destroyed. The selection is kept as an item id
 * rather than a tile, because a tile can be refilled with another item. Choosing and deleting end
 * in the picker's chooseItem and deleteItem, which in turn decide what happens to the lists.
 */
#include "TVCImageListView.h"

#include "TVCMotionButtons.h"
#include "TVCMotionFileManager.h"
#include "TVCMotionImageListView.h"
#include "TVCMotionItemView.h"
#include "TVCMotionNetwork.h"
#include "TVCVirtualBgManager.h"

#include "FlowLayout.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCDpiHelper.h"
#include "frontkit.h"
#include "tracelog.h"

#include <obs.h>

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Tile sizes of the two kinds before DPI scaling: the property page's and the dialog's.
const QSize kTileSize[2] = {QSize(96, 54), QSize(110, 62)};

} // namespace

// Inside the scroll area the content is stacked as tiles, delete-all row, stretch, filter row.
// Later calls only show, hide or fill these parts; they do not move them.
TVCImageListView::TVCImageListView(QWidget *parent) : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TVCImageListView"));
    resize(506, 363);
    setCursor(Qt::ArrowCursor);
    setLineWidth(0);
    setWindowTitle(QStringLiteral("Frame"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("MotionScrollArea"));
    // The content widget follows the viewport's width (setWidgetResizable below), so the tiles
    // wrap and only vertical scrolling is needed.
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    policy.setHeightForWidth(scrollArea->sizePolicy().hasHeightForWidth());
    scrollArea->setSizePolicy(policy);
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);

    content = new QWidget(scrollArea);
    content->setObjectName(QStringLiteral("widgetContent"));
    content->setMouseTracking(true);
    // Lets eventFilter see the content's resizes, which it needs for the hover refresh.
    content->installEventFilter(this);
    contentLayout = new QVBoxLayout(content);
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(0, 0, 0, 0);

    flowLayout = new FlowLayout(0, hSpacing, vSpacing);
    flowLayout->setContentsMargins(0, 0, 0, 0);
    flowLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    flowLayout->setHideItemsOnAdd(false);
    contentLayout->addLayout(flowLayout);

    deleteAllWidget = new QWidget(content);
    deleteAllWidget->setObjectName(QStringLiteral("deleteAllWidget"));
    auto *deleteRow = new QHBoxLayout(deleteAllWidget);
    deleteRow->setContentsMargins(0, 0, 0, 0);
    deleteRow->setSpacing(0);
    auto *deleteAll = new QPushButton(TVCApplication::LocaleText("virtual.mylist.deleteAll.tip"), deleteAllWidget);
    deleteAll->setObjectName(QStringLiteral("deleteAllBtn"));
    connect(deleteAll, &QPushButton::clicked, this, &TVCImageListView::deleteAllButtonClicked);
    deleteRow->addWidget(deleteAll);
    deleteRow->addStretch(1);
    deleteAllWidget->hide();
    contentLayout->addWidget(deleteAllWidget);
    // The stretch takes the spare height of a short list, which keeps the tiles at the top and
    // pushes the filter row to the bottom.
    contentLayout->addStretch(10);

    filterRow = new QWidget(content);
    filterRow->setObjectName(QStringLiteral("filterRow"));
    auto *filters = new QHBoxLayout(filterRow);
    filters->setContentsMargins(0, 30, 0, 30);
    filters->setSpacing(0);
    auto *preview = new QPushButton(TVCApplication::LocaleText("Filters"), filterRow);
    preview->setObjectName(QStringLiteral("previewBtn"));
    connect(preview, &QPushButton::clicked, this, &TVCImageListView::filterButtonClicked);
    filters->addWidget(preview);
    filters->addStretch(1);
    contentLayout->addWidget(filterRow);

    scrollArea->setWidget(content);
    layout->addWidget(scrollArea);
}

TVCImageListView::~TVCImageListView()
{
    // Tiles belong to the pool: never deleted with the view.
    giveBackAllTiles();
}

// Empties tiles but leaves items alone: afterwards itemCount() is 0 while shownItems() still
// returns the list. A tile leaves both the tiles list and the layout before the pool gets it, so
// neither keeps a pointer to it.
void TVCImageListView::giveBackAllTiles()
{
    while (!tiles.isEmpty()) {
        TVCMotionItemView *tile = tiles.takeLast();
        flowLayout->removeWidget(tile);
        TVCMotionItemView::giveBackToPool(tile);
    }
}

// Searched anew on each call, so the answer stays right when the view is moved to another parent.
TVCMotionImageListView *TVCImageListView::parentMotionListView() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *picker = qobject_cast<TVCMotionImageListView *>(w))
            return picker;
    }
    return nullptr;
}

// The result indexes kTileSize and must stay 0 or 1. A view outside a picker counts as 0.
int TVCImageListView::displayKind() const
{
    TVCMotionImageListView *picker = parentMotionListView();
    return picker && picker->kind() == 1 ? 1 : 0;
}

// Refills a tile already in the grid. The check for an empty selectedItemId matters: without it,
// an item with an empty id would look selected while nothing is.
void TVCImageListView::applyState(TVCMotionItemView *tile, const MotionData &md, bool kind) const
{
    tile->setData(md, kind);
    tile->setBadgeHidden(md.type != MotionType::Motion);
    tile->setSelected(selectable && !selectedItemId.isEmpty() && md.itemId == selectedItemId);
}

void TVCImageListView::sizeTile(TVCMotionItemView *tile) const
{
    tile->setImageSize(TVCDpiHelper::calculate(TVCDpiHelper::getDpi(const_cast<TVCImageListView *>(this)),
                                               kTileSize[displayKind()]));
}

// Reuses the tiles at hand, then returns the surplus or borrows what is missing. With 5 tiles and
// 3 items, tiles 0 to 2 are refilled and two go back; with 3 tiles and 5 items, three are refilled
// and two borrowed. selectedItemId is not changed, so the selected item is marked again wherever
// it now stands.
void TVCImageListView::setItems(const QList<MotionData> &list)
{
    // Nothing to copy when the caller hands in the list this view already shares.
    if (!items.isSharedWith(list))
        items = list;
    const bool kind = displayKind() == 1;
    const int common = std::min(items.size(), tiles.size());
    for (int i = 0; i < common; ++i)
        applyState(tiles.at(i), items.at(i), kind);
    // Only tiles at the end are dropped, which keeps the index pairing of the others.
    while (tiles.size() > items.size()) {
        TVCMotionItemView *tile = tiles.takeLast();
        flowLayout->removeWidget(tile);
        TVCMotionItemView::giveBackToPool(tile);
    }
    for (int i = tiles.size(); i < items.size(); ++i) {
        const MotionData &md = items.at(i);
        TVCMotionItemView *tile = TVCMotionItemView::takeFromPool(md, kind);
        // A pooled tile outlives its stay in this list, so its destruction cannot be relied on to
        // end these connections; the tile is given the handles instead.
        tile->keepConnections(connect(tile, &TVCMotionItemView::clicked, this, &TVCImageListView::movieViewClicked),
                              connect(tile, &TVCMotionItemView::deleteFileButtonClicked, this,
                                      &TVCImageListView::deleteFileButtonClicked));
        tile->setObjectName(QStringLiteral("movieView"));
        tile->setParent(content);
        flowLayout->addWidget(tile);
        sizeTile(tile);
        tile->setBadgeHidden(md.type != MotionType::Motion);
        // Style rules can depend on the object name and the ancestors, so the style is refreshed
        // after both have been set.
        tvc_flush_style_recursive(tile, -1);
        tile->setSelected(selectable && !selectedItemId.isEmpty() && md.itemId == selectedItemId);
        tiles.append(tile);
        // Qt hides a widget when setParent is called on it, hence the explicit show.
        tile->show();
    }
}

// Replaces the first item with the same id and redraws only its tile. An id that is not in the
// list changes nothing.
void TVCImageListView::updateItem(const MotionData &md)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).itemId == md.itemId) {
            // Writing through operator[] detaches the list first, so another holder of the same
            // shared data keeps its old entry.
            items[i] = md;
            // There can be fewer tiles than items after giveBackAllTiles.
            if (i < tiles.size())
                applyState(tiles.at(i), md, displayKind() == 1);
            return;
        }
    }
}

// Removes the entry from a copy and lets setItems shift the rest. With A, B, C and B removed, the
// second tile is refilled with C and the third goes back to the pool.
void TVCImageListView::removeItem(const QString &itemId, bool quiet)
{
    tvc_debug(false, "ss", __FILE__, __LINE__, 1, "delete item: %s", itemId.toUtf8().constData());
    QList<MotionData> rest = items;
    for (int i = 0; i < rest.size(); ++i) {
        if (rest.at(i).itemId == itemId) {
            rest.removeAt(i);
            break;
        }
    }
    setItems(rest);
    // setItems leaves selectedItemId as it was, so the comparison still works after the removal. A
    // quiet removal does not tell the picker that its selected item is gone.
    if (!quiet && itemId == selectedItemId) {
        if (TVCMotionImageListView *picker = parentMotionListView())
            emit picker->setSelectedItemFailed(itemId);
    }
}

// The selected id survives, so a later setItems that brings the item back marks it again.
void TVCImageListView::clearItems()
{
    items.clear();
    giveBackAllTiles();
}

TVCMotionItemView *TVCImageListView::tileOf(const QString &itemId) const
{
    // An empty id stands for no selection and must not match a tile.
    if (itemId.isEmpty())
        return nullptr;
    for (TVCMotionItemView *tile : tiles) {
        if (tile->data().itemId == itemId)
            return tile;
    }
    return nullptr;
}

// Returns true only when the item has a tile here. The id is stored even without one, so setItems
// can mark the item when it arrives. The old tile has to be looked up before selectedItemId is
// overwritten.
bool TVCImageListView::setSelectedItem(const QString &itemId)
{
    if (!selectable)
        return false;
    if (TVCMotionItemView *old = tileOf(selectedItemId))
        old->setSelected(false);
    selectedItemId = itemId;
    TVCMotionItemView *tile = tileOf(itemId);
    if (!tile)
        return false;
    tile->setSelected(true);
    // The picker's motion-off control is enabled only for moving items that belong to the
    // catalogue.
    if (TVCMotionImageListView *picker = parentMotionListView())
        picker->setMotionOffEnabled(tile->data().type == MotionType::Motion
                                    && TVCMotionNetwork::instance()->isCatalogueItem(tile->data()));
    return true;
}

void TVCImageListView::clearSelection()
{
    // A list that does not show the selected item leaves the picker's motion-off control
    // untouched.
    if (TVCMotionItemView *tile = tileOf(selectedItemId)) {
        tile->setSelected(false);
        if (TVCMotionImageListView *picker = parentMotionListView())
            picker->setMotionOffEnabled(false);
    }
    selectedItemId.clear();
}

// Switching selection off also forgets the selected id; switching it on again does not restore it.
void TVCImageListView::setSelectable(bool on)
{
    selectable = on;
    if (!on)
        clearSelection();
}

// Calls chooseItem directly because movieViewClicked ignores a tile that is already selected.
void TVCImageListView::reclickSelectedItem()
{
    TVCMotionItemView *tile = tileOf(selectedItemId);
    if (!tile || !tile->isSelected())
        return;
    if (TVCMotionImageListView *picker = parentMotionListView())
        picker->chooseItem(tile->data(), false);
}

// The button joins the flow layout but not tiles, so itemCount() does not count it and setItems
// neither refills nor returns it. A second call does nothing while the button exists.
void TVCImageListView::createAddButton()
{
    if (addButtonView)
        return;
    addButtonView = new TVCMotionAddButton(content);
    addButtonView->setFixedSize(TVCDpiHelper::calculate(TVCDpiHelper::getDpi(this), kTileSize[displayKind()]));
    connect(addButtonView, &QPushButton::pressed, this, &TVCImageListView::addFileButtonClicked);
    flowLayout->addWidget(addButtonView);
}

void TVCImageListView::setDeleteAllVisible(bool visible)
{
    deleteAllWidget->setVisible(visible);
}

void TVCImageListView::setFilterButtonVisible(bool visible)
{
    filterRow->setVisible(visible);
}

void TVCImageListView::setBottomSpace()
{
    contentLayout->setContentsMargins(0, 0, 0, 20);
}

// The layout keeps its own copy of the spacing, so both are set, and invalidate drops the geometry
// it has cached.
void TVCImageListView::setFlowLayoutHSpacing(int spacing)
{
    hSpacing = spacing;
    flowLayout->setHorizontalSpacing(spacing);
    flowLayout->invalidate();
}

void TVCImageListView::setFlowLayoutVSpacing(int spacing)
{
    vSpacing = spacing;
    flowLayout->setVerticalSpacing(spacing);
    flowLayout->invalidate();
}

// Turns a click into a choice, except on a null or selected tile or in a list that is not
// selectable. This view does not mark the tile itself; that happens through setSelectedItem.
void TVCImageListView::movieViewClicked(const TVCMotionItemView *movieView)
{
    if (!movieView || movieView->isSelected() || !selectable)
        return;
    TVCMotionImageListView *picker = parentMotionListView();
    if (!picker)
        return;
    const MotionData md = movieView->data();
    // Items that cannot be deleted go to the picker even when their files are absent. A deletable
    // item, say an own video that was moved away, fails the check and gets the warning instead,
    // and the selection stays as it was.
    if (TVCMotionFileManager::instance()->isResourceValid(md, false) || !md.canDelete) {
        picker->chooseItem(md, false);
        return;
    }
    TVCAlertView::warning(this, TVCApplication::LocaleText("Alert.Title"),
                          TVCApplication::LocaleText("virtual.resource.localfile.disappear.tip"),
                          TVCAlertView::Buttons(QDialogButtonBox::Ok));
}

// The data comes by value, so it stays intact while the warning is open and the tile may be
// refilled.
void TVCImageListView::deleteFileButtonClicked(MotionData data)
{
    TVCMotionImageListView *picker = parentMotionListView();
    if (!picker)
        return;
    bool isVbUsed = false;
    bool isSourceUsed = false;
    // Sources exist only once libobs runs.
    if (obs_initialized())
        TVCVirtualBgManager::isResourceUsed(data.itemId, isVbUsed, isSourceUsed);
    // Removal from a recent list is not confirmed. Elsewhere the user is asked, with a different
    // text when the virtual background or a source uses the item, and any answer but Yes ends
    // here.
    const bool fromRecent = picker->isRecentImageList(this);
    if (!fromRecent) {
        const char *text = isVbUsed || isSourceUsed ? "virtual.resource.file.using.delete.tip"
                                                    : "virtual.resource.file.delete.tip";
        const auto answer = TVCAlertView::warning(this, TVCApplication::LocaleText("Alert.Title"),
                                                  TVCApplication::LocaleText(text),
                                                  TVCAlertView::Buttons(QDialogButtonBox::Yes | QDialogButtonBox::No));
        if (answer != QDialogButtonBox::Yes)
            return;
    }
    picker->deleteItem(data, isVbUsed, isSourceUsed, fromRecent);
}

void TVCImageListView::deleteAllButtonClicked()
{
    const auto answer = TVCAlertView::question(this, TVCApplication::LocaleText("Alert.Title"),
                                               TVCApplication::LocaleText("virtual.mylist.deleteAll.popup"),
                                               TVCAlertView::Buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
    // The picker goes along as the interface that asked; it is null when the view has no picker.
    if (answer == QDialogButtonBox::Ok)
        TVCMotionFileManager::instance()->deleteAllMyResources(parentMotionListView());
}

void TVCImageListView::filterButtonClicked()
{
    if (TVCMotionImageListView *picker = parentMotionListView())
        emit picker->filterButtonClicked();
}

bool TVCImageListView::eventFilter(QObject *watched, QEvent *event)
{
    // A resize can move tiles under a cursor that stands still, so each tile is checked against
    // the cursor's current global position. The event is still passed on.
    if (watched == content && event->type() == QEvent::Resize && hoverRefresh) {
        const QPoint cursor = QCursor::pos();
        for (TVCMotionItemView *tile : qAsConst(tiles))
            tile->refreshHover(cursor);
    }
    return QFrame::eventFilter(watched, event);
}
