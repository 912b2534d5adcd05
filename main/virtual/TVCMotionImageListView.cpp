/*
 * Builds and drives a picker of motion and still backgrounds, with recent, catalogue, free and own
 * files on four tabs. The lists show copies of records held by the file manager and the network
 * catalogue, and the picker keeps the chosen record and the shown tab. A choice goes through
 * chooseItem, which marks it in the lists, puts it at the front of the recent records and
 * announces it by signal once its files are usable. Deletions run the other way: the picker drops
 * its tiles, the file manager drops the record, and signals tell the owner. The kind decides which
 * recent list and which saved tab index are used, so the dialog and the source properties stay
 * separate.
 */
#include "TVCMotionImageListView.h"

#include "TVCImageListView.h"
#include "TVCMotionErrorLayer.h"
#include "TVCMotionFileManager.h"
#include "TVCMotionListViews.h"
#include "TVCMotionNetwork.h"

#include "TVCApplication.h"
#include "TVCDpiHelper.h"
#include "frontkit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>

namespace {

// The tab number is at once the button id, the stack page and the case in recordsOfTab and
// imageListOfTab, so a change to the order must be made in all of them.
constexpr int kTabs = 4;
const char *const kButtonNames[kTabs] = {"btn_recent", "btn_talvo", "btn_free", "btn_my"};
const char *const kPageNames[kTabs] = {"page", "page_2", "page_3", "page_4"};

// A page of the stack holding one list, made with the page as its parent so that the list
// knows its picker from the start.
template<typename List> List *addPage(QStackedWidget *stack, int index)
{
    // The page goes to the end of the stack and index only picks its name, so the calls must run
    // in the order 0 to 3 for page and button id to agree.
    auto *p = new QWidget(stack);
    p->setObjectName(QString::fromLatin1(kPageNames[index]));
    auto *layout = new QVBoxLayout(p);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *list = new List(p);
    layout->addWidget(list);
    stack->addWidget(p);
    return list;
}

} // namespace

TVCMotionImageListView::TVCMotionImageListView(QWidget *parent, int kind,
                                               const std::function<void(TVCMotionImageListView *)> &init)
    : QFrame(parent), m_kind(kind)
{
    // init gets a half-built picker: the button group and an empty choice exist, but the stack,
    // the lists and the check box do not, so it must not call anything that reaches them.
    m_buttons = new QButtonGroup(this);
    m_current = MotionData();
    if (init)
        init(this);
    // The error bar it shows has a sheet of its own.
    TVCDpiHelper().setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCMotionImageListView"),
                                                  QByteArrayLiteral("TVCMotionErrorLayer")});
    setCursor(Qt::ArrowCursor);
    setWindowTitle(QStringLiteral("Frame"));

    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *top = new QScrollArea(this);
    top->setObjectName(QStringLiteral("topScrollArea"));
    top->setWidgetResizable(true);
    top->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    top->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    top->setFrameShape(QFrame::NoFrame);
    // The tab row takes its own height; the lists take the rest.
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *contents = new QWidget(top);
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto *tabs = new QGridLayout(contents);
    tabs->setObjectName(QStringLiteral("gridLayout"));
    tabs->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < kTabs; ++i) {
        auto *button = new QPushButton(contents);
        button->setObjectName(QString::fromLatin1(kButtonNames[i]));
        button->setCheckable(true);
        button->setChecked(i == 0);
        tabs->addWidget(button, 0, i);
    }
    // The expanding spacer in column 4 takes the spare width, which keeps the buttons together on
    // the left and the check box at the right edge.
    tabs->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    m_motionOff = new QCheckBox(TVCApplication::LocaleText("virtual.view.image.close.motion"), contents);
    m_motionOff->setObjectName(QStringLiteral("checkBoxMotionOff"));
    tabs->addWidget(m_motionOff, 0, 5);
    top->setWidget(contents);
    grid->addWidget(top, 0, 0);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    grid->addWidget(m_stack, 1, 0);
    m_recent = addPage<TVCRecentListView>(m_stack, 0);
    m_talvo = addPage<TVCTalvoListView>(m_stack, 1);
    m_free = addPage<TVCTalvoListView>(m_stack, 2);
    m_my = addPage<TVCMyMotionListView>(m_stack, 3);

    // Stays disabled until chooseItem meets a motion item from the catalogue.
    m_motionOff->setEnabled(false);
    m_talvo->setPropertiesKind(kind == 1);
    m_free->setPropertiesKind(kind == 1);
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    // Queued, so the tiles are changed from the event loop and not in the middle of the file
    // manager's own check.
    connect(files, &TVCMotionFileManager::checkedRemoved, this, &TVCMotionImageListView::onCheckedRemoved,
            Qt::QueuedConnection);
    // With no size kept while hidden, the check box leaves no gap in the tab row for kind 0.
    QSizePolicy noSpace = m_motionOff->sizePolicy();
    noSpace.setRetainSizeWhenHidden(false);
    m_motionOff->setSizePolicy(noSpace);
    connect(m_motionOff, &QCheckBox::clicked, this, &TVCMotionImageListView::checkState);
    // idClicked comes from user clicks and not from setChecked, so showTab can check a button
    // without running buttonGroupSlot again.
    for (int i = 0; i < kTabs; ++i)
        m_buttons->addButton(contents->findChild<QPushButton *>(QString::fromLatin1(kButtonNames[i])), i);
    connect(m_buttons, &QButtonGroup::idClicked, this, &TVCMotionImageListView::buttonGroupSlot);
    m_currentTab = 0;
    tabs->setAlignment(Qt::AlignTop);
    if (kind == 0) {
        tabs->setHorizontalSpacing(2);
        m_motionOff->hide();
        toggleListHeaders(false);
    } else {
        tabs->setHorizontalSpacing(15);
        toggleListHeaders(true);
    }
    m_talvo->setup(false);
    m_free->setup(true);
    m_recent->setList(files->recentList(recentKey()));
    m_my->setList(files->myList());
    // Opens on tab 1 without emitting clickCategoryIndex, since no user click took place.
    showTab(1);
    // Must be direct: deleteAllResources reads the ids from the file manager's list, which is
    // emptied right after the signal. A queued call would find no ids and removeAllMyResource
    // would not be sent.
    connect(files, &TVCMotionFileManager::deleteMyResources, this, &TVCMotionImageListView::deleteAllResources,
            Qt::DirectConnection);
    if (kind == 0) {
        for (int i = 0; i < kTabs; ++i)
            imageListOfTab(i)->setBottomSpace();
    }
    // The top-level window is looked up here and not once in the constructor, because the picker
    // may not yet sit in its final window. The first window found is kept, and its moves are
    // watched so that the error bar can follow.
    TVCDpiHelper().notifyDpiChanged(this, [this]() {
        if (m_toplevel)
            return;
        m_toplevel = tvc_get_toplevel_view(this);
        if (!m_toplevel)
            m_toplevel = window();
        if (m_toplevel && m_toplevel != this)
            m_toplevel->installEventFilter(this);
    });
    installEventFilter(this);
}

TVCMotionImageListView::~TVCMotionImageListView()
{
    if (m_toplevel && m_toplevel != this)
        m_toplevel->removeEventFilter(this);
}

QString TVCMotionImageListView::recentKey() const
{
    return m_kind == 1 ? QStringLiteral("propertyRecentList") : QStringLiteral("virtualRecentList");
}

QString TVCMotionImageListView::categoryKey() const
{
    return m_kind == 1 ? QStringLiteral("propertyCategoryIndex") : QStringLiteral("virtualCategoryIndex");
}

// Returns the records by value, so a caller can go on using them while the file manager's list
// changes.
QList<MotionData> TVCMotionImageListView::recordsOfTab(int tab) const
{
    switch (tab) {
    case 0: return TVCMotionFileManager::instance()->recentList(recentKey());
    case 1: return TVCMotionNetwork::instance()->talvoItems();
    case 2: return TVCMotionNetwork::instance()->freeItems();
    case 3: return TVCMotionFileManager::instance()->myList();
    default: return {};
    }
}

// Only switches button and page. It neither refills a list nor emits a signal; buttonGroupSlot
// does both for a user's click.
void TVCMotionImageListView::showTab(int tab)
{
    m_currentTab = tab;
    if (QAbstractButton *button = m_buttons->button(tab))
        button->setChecked(true);
    m_stack->setCurrentIndex(tab);
}

TVCImageListView *TVCMotionImageListView::imageListOfTab(int tab) const
{
    switch (tab) {
    case 0: return m_recent->imageList();
    case 1: return m_talvo->imageList();
    case 2: return m_free->imageList();
    case 3: return m_my->imageList();
    default: return nullptr;
    }
}

bool TVCMotionImageListView::isRecentImageList(const QWidget *widget) const
{
    return widget && widget == m_recent->imageList();
}

// Choosing the current item again does nothing unless force is set. An item whose files are not
// usable is still marked and put in the recent list, but currentResourceChanged is held back.
void TVCMotionImageListView::chooseItem(const MotionData &md, bool force)
{
    if (!force && tvc_motion_same_item(m_current, md))
        return;
    m_current = md;
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    const bool valid = files->isResourceValid(md, false);
    if (!valid && !md.canDelete) {
        // A catalogue item whose files are gone is fetched again and announced once it is back,
        // while it is still the chosen one.
        QPointer<TVCMotionImageListView> self(this);
        // m_current already equals this item, so the second call needs force to get past the
        // repeat test; that call then sends the signal. The QPointer covers a picker destroyed
        // during the download, and the id test drops the result when another item was chosen
        // meanwhile.
        files->downloadCatalogueResource(
            md,
            [self](const MotionData &done) {
                if (self && self->m_current.itemId == done.itemId)
                    self->chooseItem(done, true);
            },
            {});
    }
    selectInLists(md.itemId);
    // Records from a recent list carry that list's own dataType, so choosing one on tab 0 leaves
    // the saved category index as it was.
    if (md.dataType == MotionDataType::Talvo || md.dataType == MotionDataType::Free || md.dataType == MotionDataType::My)
        files->setCategoryIndex(m_currentTab, categoryKey());
    files->addToList(md, recentKey());
    const bool catalogue = TVCMotionNetwork::instance()->isCatalogueItem(md);
    setMotionOffEnabled(md.type == MotionType::Motion && catalogue);
    if (valid)
        emit currentResourceChanged(md.itemId, md.type, md.resourcePath, md.staticImgPath, md.thumbnailPath, catalogue,
                                    md.foregroundPath, md.foregroundStaticImgPath, md.dataType);
}

// Marks an item from outside without touching m_current, the recent records or
// currentResourceChanged. An id in both the free and the recent list opens tab 2; one found only
// in the recent list, or nowhere, opens tab 1.
void TVCMotionImageListView::setSelectedItem(const QString &itemId)
{
    if (!m_selectionEnabled)
        return;
    const bool talvo = m_talvo->selectItem(itemId);
    const bool free = m_free->selectItem(itemId);
    const bool mine = m_my->selectItem(itemId);
    const bool recent = m_recent->selectItem(itemId);
    const int tab = talvo ? 1 : free ? 2 : mine ? 3 : 1;
    if (!talvo && !free && !mine && !recent)
        emit setSelectedItemFailed(itemId);
    if (tab != m_currentTab)
        showTab(tab);
}

void TVCMotionImageListView::selectInLists(const QString &itemId)
{
    if (!m_selectionEnabled)
        return;
    bool found = false;
    // selectItem stands before the || so that it runs on each list even after a match; the other
    // way round, later lists would keep their old mark.
    for (TVCMotionListBase *list : std::initializer_list<TVCMotionListBase *>{m_talvo, m_free, m_my, m_recent})
        found = list->selectItem(itemId) || found;
    if (!found)
        emit setSelectedItemFailed(itemId);
}

void TVCMotionImageListView::clearSelection()
{
    m_current = MotionData();
    for (TVCMotionListBase *list : std::initializer_list<TVCMotionListBase *>{m_recent, m_talvo, m_free, m_my})
        list->clearSelection();
}

// Turning selection off also forgets the choice, so the same item chosen later is not dropped as a
// repeat. While it is off, the marking methods return early and do not report a failure.
void TVCMotionImageListView::setSelectionEnabled(bool enabled)
{
    m_selectionEnabled = enabled;
    for (TVCMotionListBase *list : std::initializer_list<TVCMotionListBase *>{m_recent, m_talvo, m_free, m_my})
        list->setSelectable(enabled);
    if (!enabled)
        m_current = MotionData();
}

void TVCMotionImageListView::setMotionOffChecked(bool checked)
{
    // setChecked does not emit clicked, so checkState is not run by this call.
    m_motionOff->setChecked(checked);
}

void TVCMotionImageListView::setMotionOffEnabled(bool enabled)
{
    m_motionOff->setEnabled(enabled);
}

void TVCMotionImageListView::toggleListHeaders(bool show)
{
    for (TVCMotionListBase *list : std::initializer_list<TVCMotionListBase *>{m_recent, m_talvo, m_free, m_my})
        list->toggleHeader(show);
}

void TVCMotionImageListView::buttonGroupSlot(int buttonId)
{
    if (buttonId == m_currentTab || buttonId < 0 || buttonId >= m_stack->count())
        return;
    m_currentTab = buttonId;
    // The recent and own records can change while their tab is hidden, so those two lists are
    // filled afresh each time the user opens them.
    if (buttonId == 0)
        m_recent->setList(TVCMotionFileManager::instance()->recentList(recentKey()));
    else if (buttonId == 3)
        m_my->setList(TVCMotionFileManager::instance()->myList());
    showTab(buttonId);
    emit clickCategoryIndex(buttonId);
}

// A negative itemIndex only shows the tab, and one past the end is ignored after the tab is shown.
void TVCMotionImageListView::clickItemWithSendSignal(int groupIndex, int itemIndex)
{
    if (groupIndex < 0 || groupIndex >= kTabs)
        return;
    showTab(groupIndex);
    if (itemIndex < 0)
        return;
    // Holding a copy matters here: chooseItem reorders the recent records, and a reference into
    // the live list could then point at the wrong or a freed record.
    const QList<MotionData> records = recordsOfTab(groupIndex);
    if (itemIndex < records.size())
        chooseItem(records.at(itemIndex), false);
}

// The record's dataType, not the visible tab, decides which list loses it. An own file also leaves
// the file manager's recent records, which the recent tab shows when it is next opened by a click.
// With fromRecent the choice stays and no signal is sent, as only the history entry is gone.
void TVCMotionImageListView::deleteItem(const MotionData &md, bool isVbUsed, bool isSourceUsed, bool fromRecent)
{
    QString key;
    if (md.dataType == MotionDataType::PropertyRecent || md.dataType == MotionDataType::VirtualRecent) {
        m_recent->removeItem(md.itemId);
        key = md.dataType == MotionDataType::PropertyRecent ? QStringLiteral("propertyRecentList")
                                                            : QStringLiteral("virtualRecentList");
    } else if (md.dataType == MotionDataType::My) {
        m_my->removeItem(md.itemId);
        key = QStringLiteral("myFileList");
    }
    TVCMotionFileManager::instance()->deleteResource(this, md.itemId, key, isVbUsed, isSourceUsed);
    if (fromRecent)
        return;
    // Only use on this picker's own side clears the choice: for kind 1, isVbUsed true with
    // isSourceUsed false leaves it alone.
    if ((m_kind == 0 && isVbUsed) || (m_kind == 1 && isSourceUsed))
        clearSelection();
    emit deleteCurrentResource(md.itemId);
}

void TVCMotionImageListView::deleteAllResources()
{
    // The file manager's own list is still full here.
    QStringList ids;
    m_my->clear();
    for (const MotionData &md : TVCMotionFileManager::instance()->myList()) {
        ids << md.itemId;
        m_recent->removeItem(md.itemId);
    }
    if (!ids.isEmpty())
        emit removeAllMyResource(ids);
}

void TVCMotionImageListView::onCheckedRemoved(const MotionData &md, bool isVbUsed, bool isSourceUsed)
{
    emit deleteCurrentResource(md.itemId);
    if ((m_kind == 0 && isVbUsed) || (m_kind == 1 && isSourceUsed)) {
        m_my->removeItem(md.itemId);
        clearSelection();
    }
}

void TVCMotionImageListView::onBackgroundTemplateError()
{
    // The templates must be reset before clearSelection, which blanks m_current and with it the id
    // needed here.
    if (!m_current.itemId.isEmpty())
        TVCMotionFileManager::resetBackgroundTemplateSources({m_current.itemId});
    clearSelection();
    showErrorLayer();
}

void TVCMotionImageListView::showErrorLayer()
{
    if (!m_errorLayer) {
        m_errorLayer = new TVCMotionErrorLayer(this, 5000);
        if (m_kind == 1) {
            m_errorLayer->setText(TVCApplication::LocaleText("virtual.resource.execute.fail.tip.no.newline"));
            m_errorLayer->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    // Shown first, because placeErrorLayer returns at once for a hidden layer.
    m_errorLayer->showLayer();
    placeErrorLayer(size());
}

// Puts the bar along the bottom edge in screen coordinates, so no layout moves it and it must be
// placed again after each move or resize. With a margin of 10 and a height of 50, a 400 by 600
// picker gets a bar 380 wide whose top is at 600 - 10 - 50 = 540.
void TVCMotionImageListView::placeErrorLayer(const QSize &size)
{
    if (!m_errorLayer || m_errorLayer->isHidden())
        return;
    const double dpi = TVCDpiHelper::getDpi(this);
    const int m = TVCDpiHelper::calculate(dpi, 10);
    const int h = TVCDpiHelper::calculate(dpi, 50);
    const QPoint at = mapToGlobal(QPoint(m, size.height() - m - h));
    m_errorLayer->setGeometry(at.x(), at.y(), size.width() - 2 * m, h);
}

// A widget gets no move event of its own when the window around it moves, so the top-level window
// is watched as well. Events are only observed and go on to the base class.
bool TVCMotionImageListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Resize)
        placeErrorLayer(static_cast<QResizeEvent *>(event)->size());
    else if ((watched == this || watched == m_toplevel) && event->type() == QEvent::Move)
        placeErrorLayer(size());
    return QFrame::eventFilter(watched, event);
}
