/*
 * Fills the picker's tabs with a column that shows either a hint page or a list of tiles. Records
 * are checked by the file manager, kept in items and passed to listFrame, so both have to change
 * together. The recent and own lists get their records through setList, while a catalogue group
 * pulls them from the network object and covers its hint page with a loading overlay until the
 * list is finished. Adds and deletes come back as file manager signals: the own list handles a
 * delete directly and informs its picker, the recent list handles it from the event loop.
 */
#include "TVCMotionListViews.h"

#include "TVCImageListView.h"
#include "TVCMotionFileManager.h"
#include "TVCMotionImageListView.h"
#include "TVCMotionNetwork.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCDpiHelper.h"
#include "TVCLoadingEvent.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// The height is fixed and the width is a minimum. The layout that receives the spacer owns it.
QSpacerItem *fixedSpacer(int w, int h)
{
    return new QSpacerItem(w, h, QSizePolicy::Minimum, QSizePolicy::Fixed);
}

// The list and the hint page sit in one column, so a hidden widget that kept its size would leave
// a gap.
void keepNoSpaceWhenHidden(QWidget *widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(false);
    widget->setSizePolicy(policy);
}

QString text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

} // namespace

// ---- what the lists share

TVCMotionListBase::TVCMotionListBase(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    emptyWidget = new QScrollArea(this);
    emptyWidget->setObjectName(QStringLiteral("emptyWidget"));
    emptyWidget->setWidgetResizable(true);
    emptyWidget->setFrameShape(QFrame::NoFrame);
    emptyWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    topWidget = new QWidget(emptyWidget);
    topWidget->setObjectName(QStringLiteral("topWidget"));
    topLayout = new QVBoxLayout(topWidget);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    emptyWidget->setWidget(topWidget);
    layout->addWidget(emptyWidget);
    listFrame = new TVCImageListView(this);
    listFrame->setObjectName(QStringLiteral("listFrame"));
    layout->addWidget(listFrame);
    keepNoSpaceWhenHidden(listFrame);
    keepNoSpaceWhenHidden(emptyWidget);

    // The label and the button row are made here but placed in no layout yet; each derived
    // constructor decides where they go.
    tipLabel = new QLabel(topWidget);
    tipLabel->setObjectName(QStringLiteral("tipLabel"));
    tipLabel->setAlignment(Qt::AlignCenter);
    tipLabel->setWordWrap(true);
    previewBtnWidget = new QWidget(topWidget);
    previewBtnWidget->setObjectName(QStringLiteral("previewBtnWidget"));
    previewBtn = new QPushButton(text("Filters"), previewBtnWidget);
    previewBtn->setObjectName(QStringLiteral("previewBtn"));
    // Signal to signal: the hint page's button reports through the list, so receivers connect to
    // one place for both filter buttons.
    connect(previewBtn, &QPushButton::clicked, listFrame, &TVCImageListView::filterButtonClicked);
}

// Searches the parents on each call, since other widgets may lie between the view and the picker.
// Returns null outside a picker, and callers must check for that.
TVCMotionImageListView *TVCMotionListBase::picker() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *p = qobject_cast<TVCMotionImageListView *>(w))
            return p;
    }
    return nullptr;
}

void TVCMotionListBase::showList(bool list)
{
    emptyWidget->setVisible(!list);
    listFrame->setVisible(list);
}

void TVCMotionListBase::clearSelection()
{
    listFrame->clearSelection();
}

void TVCMotionListBase::setSelectable(bool on)
{
    listFrame->setSelectable(on);
}

bool TVCMotionListBase::selectItem(const QString &itemId)
{
    return listFrame->setSelectedItem(itemId);
}

void TVCMotionListBase::toggleHeader(bool show)
{
    // The filter button exists twice, in the tile list and on the hint page, and both have to
    // follow the header state.
    listFrame->setFilterButtonVisible(show);
    previewBtnWidget->setVisible(show);
}

// Null entries are skipped, so a repeated call with pointers already reset does no harm. A spacer
// found in the layout is deleted, so the caller must reset its own pointer afterwards.
void TVCMotionListBase::dropSpacers(const QList<QSpacerItem *> &spacers)
{
    for (QSpacerItem *spacer : spacers) {
        for (int i = 0; spacer && i < topLayout->count(); ++i) {
            if (topLayout->itemAt(i) == spacer) {
                delete topLayout->takeAt(i);
                break;
            }
        }
    }
}

// Removes the first record with this id and can hand a copy to the caller. When nothing matches it
// returns false and leaves *taken as it was.
bool TVCMotionListBase::takeRecord(const QString &itemId, MotionData *taken)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).itemId == itemId) {
            const MotionData md = items.takeAt(i);
            if (taken)
                *taken = md;
            return true;
        }
    }
    return false;
}

void TVCMotionListBase::removeShown(const QString &itemId, bool quiet)
{
    takeRecord(itemId);
    listFrame->removeItem(itemId, quiet);
    // isVisibleTo ignores hidden parents, so the test also holds while this tab is not the current
    // one; isVisible would be false there.
    if (listFrame->itemCount() == 0 && !emptyWidget->isVisibleTo(this))
        showList(false);
}

// Returns the usable records and reports those that dropped out. It compares with items, so
// callers replace items only after this call.
QList<MotionData> TVCMotionListBase::keepValid(const QList<MotionData> &records)
{
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    QList<MotionData> valid;
    QList<MotionData> removed;
    files->checkResources(valid, items, records, &removed);
    // Report each record once: only those not dropped the last time.
    QList<MotionData> fresh;
    QList<MotionData> known = dropped;
    if (TVCMotionFileManager::collectNew(fresh, removed, known))
        files->notifyCheckedRemoved(fresh);
    // Replaced rather than extended. If A was dropped last time and A and B are dropped now, only
    // B is reported; if A is valid in between, its next loss is reported again.
    dropped = removed;
    return valid;
}

void TVCMotionListBase::addTipRow(const char *textKey)
{
    // The row goes to the current end of topLayout, so the place of the call in a constructor
    // decides where the hint appears.
    auto *tipRow = new QHBoxLayout;
    tipRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    tipRow->setContentsMargins(0, 0, 12, 0);
    tipLabel->setText(text(textKey));
    tipRow->addWidget(tipLabel);
    topLayout->addLayout(tipRow);
}

void TVCMotionListBase::addPreviewRow()
{
    auto *previewRow = new QHBoxLayout(previewBtnWidget);
    previewRow->setContentsMargins(0, 30, 0, 30);
    previewRow->addWidget(previewBtn);
    previewRow->addStretch(1);
    topLayout->addWidget(previewBtnWidget);
    // The stretch pushes the content to the top, so this row has to be added last.
    topLayout->addStretch(1);
}

// ---- recent

TVCRecentListView::TVCRecentListView(QWidget *parent) : TVCMotionListBase(parent)
{
    setObjectName(QStringLiteral("recentView"));
    topLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    // The gaps for both header states are added, and toggleHeader removes the set that does not
    // apply: 30 + 8 = 38 stay above the hint with a header, 35 without one.
    spacer30 = fixedSpacer(20, 30);
    spacer8 = fixedSpacer(20, 8);
    spacer35 = fixedSpacer(10, 35);
    topLayout->addItem(spacer30);
    topLayout->addItem(spacer8);
    topLayout->addItem(spacer35);
    addTipRow("virtual.recent.no.data.tip");
    addPreviewRow();

    listFrame->setHoverRefreshEnabled(true);
    listFrame->hide();
    // Queued, so the removal runs from the event loop and not inside the emit, unlike in the own
    // list.
    connect(TVCMotionFileManager::instance(), &TVCMotionFileManager::deleteResourceFinished, this,
            &TVCRecentListView::onResourceDeleted, Qt::QueuedConnection);
}

void TVCRecentListView::setList(const QList<MotionData> &records)
{
    const QList<MotionData> valid = keepValid(records);
    showList(!valid.isEmpty());
    items = valid;
    listFrame->setItems(items);
}

void TVCRecentListView::removeItem(const QString &itemId)
{
    // Quiet, in contrast to the own list, which lets the loss of the selected item be reported.
    removeShown(itemId, true);
}

void TVCRecentListView::onResourceDeleted(QObject *sourceUi, const QString &itemId, bool, bool)
{
    // Runs for a delete started from any place. An id that is not held changes nothing in items,
    // and the page is then chosen from what is left.
    Q_UNUSED(sourceUi)
    takeRecord(itemId);
    listFrame->removeItem(itemId, true);
    showList(!items.isEmpty());
}

// Removed spacers are deleted and not rebuilt, so a view should get one header state: a later call
// with the other value would leave no gap above the hint.
void TVCRecentListView::toggleHeader(bool show)
{
    TVCMotionListBase::toggleHeader(show);
    if (show) {
        dropSpacers({spacer35});
        spacer35 = nullptr;
    } else {
        dropSpacers({spacer30, spacer8});
        spacer30 = spacer8 = nullptr;
    }
}

// ---- a catalogue group

TVCTalvoListView::TVCTalvoListView(QWidget *parent) : TVCMotionListBase(parent), loading(new TVCLoadingEvent(this))
{
    topLayout->setObjectName(QStringLiteral("verticalLayout"));
    retryWidget = new QWidget(topWidget);
    retryWidget->setObjectName(QStringLiteral("retryWidget"));
    auto *retryColumn = new QVBoxLayout(retryWidget);
    retryColumn->setObjectName(QStringLiteral("verticalLayout_3"));
    retryColumn->addItem(fixedSpacer(20, 30));
    // Moved into retryWidget so that the loading overlay, which lies over that widget, covers the
    // hint together with the retry button.
    tipLabel->setParent(retryWidget);
    tipLabel->setText(text("virtual.talvo.no.data.tip"));
    retryColumn->addWidget(tipLabel);
    retryColumn->addItem(fixedSpacer(20, 10));
    auto *retryRow = new QHBoxLayout;
    retryRow->addStretch(1);
    retryBtn = new QPushButton(text("Retry"), retryWidget);
    retryBtn->setObjectName(QStringLiteral("retryButton"));
    retryRow->addWidget(retryBtn);
    retryRow->addStretch(1);
    retryColumn->addLayout(retryRow);
    topLayout->addWidget(retryWidget);
    auto *previewRow = new QHBoxLayout(previewBtnWidget);
    previewRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    previewRow->setContentsMargins(0, 15, 0, 30);
    previewRow->addWidget(previewBtn);
    previewRow->addStretch(1);
    topLayout->addWidget(previewBtnWidget);
    topLayout->addStretch(1);

    // The overlay is in no layout; watching this widget's resizes is what keeps it fitted.
    retryWidget->installEventFilter(this);
    emptyWidget->hide();
}

// To be called once after construction, because every call would add another set of connections.
// It picks the group, shows the records already known and then follows the network signals.
void TVCTalvoListView::setup(bool free)
{
    isFree = free;
    setObjectName(free ? QStringLiteral("freeView") : QStringLiteral("talvoView"));
    connect(retryBtn, &QPushButton::clicked, this, &TVCTalvoListView::onRetryClicked);
    TVCMotionNetwork *network = TVCMotionNetwork::instance();
    // An update swaps one record in place; otherwise the whole group is read again.
    auto itemDone = [this](const MotionData &md, bool update) {
        if (update)
            updateItem(md);
        else
            reloadItems();
    };
    if (free)
        connect(network, &TVCMotionNetwork::freeResourceDownloadFinished, this, itemDone);
    else
        connect(network, &TVCMotionNetwork::talvoResourceDownloadFinished, this, itemDone);
    reloadItems();
    connect(network, free ? &TVCMotionNetwork::freeListStartedSignal : &TVCMotionNetwork::talvoListStartedSignal, this,
            &TVCTalvoListView::showLoading);
    connect(network, free ? &TVCMotionNetwork::freeListFinishedSignal : &TVCMotionNetwork::talvoListFinishedSignal, this,
            &TVCTalvoListView::onListFinished);
    // The list may have finished before this view connected, and then no signal would follow, so
    // the present state is handled here.
    if (free ? network->isFreeListFinished() : network->isTalvoListFinished())
        onListFinished();
    else if (listFrame->itemCount() == 0)
        showLoading();
}

void TVCTalvoListView::reloadItems()
{
    TVCMotionNetwork *network = TVCMotionNetwork::instance();
    const QList<MotionData> group = isFree ? network->freeItems() : network->talvoItems();
    QList<MotionData> kept;
    // False leaves the records and tiles as they are.
    if (!TVCMotionFileManager::instance()->checkResourcesWithThumbnail(kept, items, group))
        return;
    if (!kept.isEmpty())
        hideLoading();
    // Has to come after hideLoading, which chooses the page from the old items; in the other order
    // a first load would end on the hint page.
    showList(!kept.isEmpty());
    items = kept;
    listFrame->setItems(items);
    listFrame->reclickSelectedItem();
}

// Changes the stored record and its tile together and keeps the position. An unknown id leaves
// items alone.
void TVCTalvoListView::updateItem(const MotionData &md)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).itemId == md.itemId) {
            items[i] = md;
            break;
        }
    }
    listFrame->updateItem(md);
}

QRect TVCTalvoListView::overlayGeometry() const
{
    // The margins are scaled by the dpi. At a scale of 1 a 300x200 retryWidget gives an overlay of
    // 290x200 on the properties page and 285x185 elsewhere.
    const QMargins margins = propertiesKind ? QMargins(0, 0, 10, 0) : QMargins(0, 0, 15, 15);
    return retryWidget->rect().marginsRemoved(
        TVCDpiHelper::calculate(TVCDpiHelper::getDpi(const_cast<TVCTalvoListView *>(this)), margins));
}

void TVCTalvoListView::showLoading()
{
    // The overlay itself marks the loading state. A retry shows it first, and a start signal from
    // the network may ask for it again.
    if (loadingOverlay)
        return;
    auto *overlay = new QWidget(retryWidget);
    overlay->setObjectName(QStringLiteral("loadingBG"));
    overlay->setGeometry(overlayGeometry());
    overlay->show();
    // The overlay lives on the hint page, so that page has to be visible even if the list holds
    // tiles.
    showList(false);
    auto *row = new QHBoxLayout(overlay);
    auto *button = new QPushButton(overlay);
    button->setObjectName(QStringLiteral("loadingBtn"));
    row->addWidget(button);
    loadingOverlay = overlay;
    loading->startLoadingTimer(button, 100);
}

void TVCTalvoListView::hideLoading()
{
    if (!loadingOverlay)
        return;
    showList(!items.isEmpty());
    // Stopped before the delete, since the timer was started on a button that belongs to the
    // overlay.
    loading->stopLoadingTimer();
    // The pointer is not reset by hand: this relies on loadingOverlay being a guarded pointer that
    // becomes null with its widget, which showLoading then tests.
    delete loadingOverlay.data();
}

void TVCTalvoListView::onListFinished()
{
    const int n = listFrame->itemCount();
    emptyWidget->setVisible(n == 0);
    listFrame->setVisible(n > 0);
    hideLoading();
    // An empty result raises the warning only after the user pressed Retry; a failed load in the
    // background just shows the hint page.
    if (n == 0 && retryPending)
        TVCAlertView::warning(this, text("Alert.Title"), text("login.check.note.network"),
                              TVCAlertView::Buttons(QDialogButtonBox::Ok));
    retryPending = false;
}

void TVCTalvoListView::onRetryClicked()
{
    emptyWidget->hide();
    listFrame->show();
    // Set before the refresh starts, so it is in place whenever the finish signal arrives.
    // onListFinished clears it, so one press gives at most one warning.
    retryPending = true;
    showLoading();
    if (isFree)
        TVCMotionNetwork::instance()->refreshFreeList(false);
    else
        TVCMotionNetwork::instance()->refreshTalvoList(false);
}

bool TVCTalvoListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == retryWidget && event->type() == QEvent::Resize && loadingOverlay)
        loadingOverlay->setGeometry(overlayGeometry());
    return TVCMotionListBase::eventFilter(watched, event);
}

// ---- the user's own files

TVCMyMotionListView::TVCMyMotionListView(QWidget *parent) : TVCMotionListBase(parent)
{
    setObjectName(QStringLiteral("myView"));
    topLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Gaps for both header states again. With a header 30 stay above the button, 15 below it and
    // 34 under the hint; without one the top gap goes and 12 and 40 stay.
    spacer10x30 = fixedSpacer(10, 30);
    topLayout->addItem(spacer10x30);
    topLayout->addItem(fixedSpacer(10, 0));
    addBtn = new QPushButton(topWidget);
    addBtn->setObjectName(QStringLiteral("addButton"));
    topLayout->addWidget(addBtn, 0, Qt::AlignHCenter);
    spacer20x15 = fixedSpacer(20, 15);
    spacer10x12 = fixedSpacer(10, 12);
    topLayout->addItem(spacer20x15);
    topLayout->addItem(spacer10x12);
    addTipRow("virtual.mylist.no.data.tip");
    topLayout->addItem(fixedSpacer(10, 0));
    spacer10x34 = fixedSpacer(10, 34);
    spacer10x40 = fixedSpacer(10, 40);
    topLayout->addItem(spacer10x34);
    topLayout->addItem(spacer10x40);
    addPreviewRow();

    // The add button of the hint page disappears with that page once there are tiles, so the list
    // needs its own; both open the same dialog.
    listFrame->createAddButton();
    listFrame->setDeleteAllVisible(true);
    listFrame->hide();
    connect(addBtn, &QPushButton::clicked, this, &TVCMyMotionListView::addFiles);
    connect(listFrame, &TVCImageListView::addFileButtonClicked, this, &TVCMyMotionListView::addFiles);
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    connect(files, &TVCMotionFileManager::addResourceFinished, this, &TVCMyMotionListView::onResourceAdded,
            Qt::QueuedConnection);
    connect(files, &TVCMotionFileManager::addResourcesFinished, this, &TVCMyMotionListView::onAddFinished,
            Qt::QueuedConnection);
    // Direct, so the record is gone and the picker informed before the emitter continues. The slot
    // touches widgets, so the signal must be emitted on the main thread.
    connect(files, &TVCMotionFileManager::deleteResourceFinished, this, &TVCMyMotionListView::onResourceDeleted,
            Qt::DirectConnection);
}

void TVCMyMotionListView::setList(const QList<MotionData> &records)
{
    QList<MotionData> valid;
    // A false result keeps the tiles untouched. With no items yet the code goes on, so that the
    // right page is still chosen.
    if (!TVCMotionFileManager::instance()->checkResources(valid, items, records) && !items.isEmpty())
        return;
    // Called just to report dropped records; the result is not needed. It must run while items
    // still holds the old records.
    keepValid(records);
    showList(!valid.isEmpty());
    items = valid;
    listFrame->setItems(items);
}

void TVCMyMotionListView::removeItem(const QString &itemId)
{
    // The own list tells the picker when the selected item goes.
    removeShown(itemId, false);
}

void TVCMyMotionListView::clear()
{
    items.clear();
    listFrame->clearItems();
    showList(false);
}

void TVCMyMotionListView::setSelectable(bool on)
{
    // Remembered here as well, because onResourceAdded must not choose a new file while selection
    // is off.
    selectable = on;
    TVCMotionListBase::setSelectable(on);
}

void TVCMyMotionListView::toggleHeader(bool show)
{
    TVCMotionListBase::toggleHeader(show);
    if (show) {
        dropSpacers({spacer10x12, spacer10x40});
        spacer10x12 = spacer10x40 = nullptr;
    } else {
        dropSpacers({spacer20x15, spacer10x30, spacer10x34});
        spacer20x15 = spacer10x30 = spacer10x34 = nullptr;
    }
}

void TVCMyMotionListView::addFiles()
{
    TVCMotionFileManager *manager = TVCMotionFileManager::instance();
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QString(), manager->lastFolder(),
        QStringLiteral("Background Files(*.bmp *.tga *.png *.jpg *.gif *.jfif *.psd *.mp4 *.ts *.mov *.flv *.mkv "
                       "*.avi *.webm)"));
    // A cancelled dialog gives an empty list and adds nothing. Passing this lets the result slots
    // recognise the view that asked.
    if (!files.isEmpty())
        manager->addMyResources(this, files);
}

void TVCMyMotionListView::onResourceAdded(QObject *sourceUi, const MotionData &md, bool isLast)
{
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    files->addToList(md, QStringLiteral("myFileList"));
    showList(true);
    // An older record with the same id goes first, so adding B to A, B gives B, A and no
    // duplicate.
    takeRecord(md.itemId);
    items.prepend(md);
    listFrame->setItems(items);
    // The cache is written once per batch, and of several added files just the last one is chosen.
    if (isLast) {
        files->saveCacheFile();
        // Other own lists get this signal too and show the file, but only the view that opened the
        // dialog changes its picker's choice.
        if (sourceUi == this && selectable) {
            if (TVCMotionImageListView *p = picker())
                p->chooseItem(md, false);
        }
    }
}

void TVCMyMotionListView::onAddFinished(QObject *sourceUi, int error)
{
    if (sourceUi != this || error == 0)
        return;
    // Bit 0 stands for the exceed message and any other bit for the general one: 1 shows the first
    // alone, 2 the general one alone, and 3 shows both, the general one first.
    if (error != 1)
        TVCAlertView::warning(this, text("Alert.Title"), text("virtual.resource.add.file.other.error.tip"),
                              TVCAlertView::Buttons(QDialogButtonBox::Ok));
    if (error & 1)
        TVCAlertView::warning(this, text("Alert.Title"), text("virtual.resource.add.file.exceed.tip"),
                              TVCAlertView::Buttons(QDialogButtonBox::Ok));
}

void TVCMyMotionListView::onResourceDeleted(QObject *sourceUi, const QString &itemId, bool isVbUsed,
                                            bool isSourceUsed)
{
    MotionData record;
    // A view that does not hold the record stops here, so its picker hears of a delete once at
    // most. The copy is needed below, when items no longer has the record.
    if (!takeRecord(itemId, &record))
        return;
    listFrame->removeItem(itemId, false);
    if (items.isEmpty())
        showList(false);
    TVCMotionImageListView *p = picker();
    // A picker that started the delete itself is not called back.
    if (p && p != sourceUi)
        p->deleteItem(record, isVbUsed, isSourceUsed, false);
}
