#include "TVCMotionImageListView.h"

#include "TVCMotionFileManager.h"
#include "TVCMotionNetwork.h"

#include "TVCApplication.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTabs = 4;
const char *const kButtonNames[kTabs] = {"btn_recent", "btn_talvo", "btn_free", "btn_my"};
const char *const kListNames[kTabs] = {"recentView", "talvoView", "freeView", "myView"};
const char *const kTips[kTabs] = {"virtual.recent.no.data.tip", "virtual.talvo.no.data.tip", "virtual.talvo.no.data.tip",
                                  "virtual.mylist.no.data.tip"};

} // namespace

TVCMotionImageListView::TVCMotionImageListView(QWidget *parent, int kind,
                                               const std::function<void(TVCMotionImageListView *)> &init)
    : QFrame(parent), m_kind(kind)
{
    m_buttons = new QButtonGroup(this);
    if (init)
        init(this);
    setWindowTitle(QStringLiteral("Frame"));
    setCursor(Qt::ArrowCursor);

    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *top = new QScrollArea(this);
    top->setObjectName(QStringLiteral("topScrollArea"));
    top->setWidgetResizable(true);
    top->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    top->setFrameShape(QFrame::NoFrame);
    auto *contents = new QWidget(top);
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto *tabs = new QGridLayout(contents);
    tabs->setObjectName(QStringLiteral("gridLayout"));
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setAlignment(Qt::AlignTop);
    tabs->setHorizontalSpacing(kind == 0 ? 2 : 15);
    for (int i = 0; i < kTabs; ++i) {
        auto *button = new QPushButton(contents);
        button->setObjectName(QString::fromLatin1(kButtonNames[i]));
        button->setCheckable(true);
        tabs->addWidget(button, 0, i);
        m_buttons->addButton(button, i);
    }
    tabs->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
    m_motionOff = new QCheckBox(TVCApplication::LocaleText("virtual.view.image.close.motion"), contents);
    m_motionOff->setObjectName(QStringLiteral("checkBoxMotionOff"));
    m_motionOff->setEnabled(false);
    QSizePolicy keep = m_motionOff->sizePolicy();
    keep.setRetainSizeWhenHidden(false);
    m_motionOff->setSizePolicy(keep);
    connect(m_motionOff, &QCheckBox::clicked, this, &TVCMotionImageListView::checkState);
    tabs->addWidget(m_motionOff, 0, 5);
    top->setWidget(contents);
    grid->addWidget(top, 0, 0);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    for (int i = 0; i < kTabs; ++i) {
        auto *page = new QWidget(m_stack);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        Page &p = m_pages[i];
        p.filters = new QPushButton(QStringLiteral("Filters"), page);
        p.filters->setObjectName(QStringLiteral("previewBtn"));
        connect(p.filters, &QPushButton::clicked, this, &TVCMotionImageListView::filterButtonClicked);
        column->addWidget(p.filters, 0, Qt::AlignLeft);
        p.list = new QListWidget(page);
        p.list->setObjectName(QString::fromLatin1(kListNames[i]));
        p.list->setViewMode(QListView::IconMode);
        p.list->setIconSize(QSize(96, 54));
        p.list->setResizeMode(QListView::Adjust);
        p.list->setMovement(QListView::Static);
        p.list->setSelectionMode(QAbstractItemView::SingleSelection);
        p.list->setToolTip(TVCApplication::LocaleText(kTips[i]));
        connect(p.list, &QListWidget::itemClicked, this, [this, i](QListWidgetItem *item) {
            if (!m_selectionEnabled)
                return;
            const int row = m_pages[i].list->row(item);
            if (row >= 0 && row < m_pages[i].items.size())
                chooseItem(m_pages[i].items.at(row), false);
        });
        column->addWidget(p.list, 1);
        m_stack->addWidget(page);
    }
    grid->addWidget(m_stack, 1, 0);

    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    connect(files, &TVCMotionFileManager::checkedRemoved, this, &TVCMotionImageListView::onCheckedRemoved,
            Qt::QueuedConnection);
    connect(m_buttons, &QButtonGroup::idClicked, this, &TVCMotionImageListView::buttonGroupSlot);
    m_currentTab = 0;
    if (kind == 0) {
        m_motionOff->hide();
        toggleListHeaders(false);
    } else {
        toggleListHeaders(true);
    }
    for (int i = 0; i < kTabs; ++i)
        fillTab(i);
    showTab(1);
    connect(files, &TVCMotionFileManager::deleteMyResources, this, &TVCMotionImageListView::deleteAllResources,
            Qt::DirectConnection);
}

QString TVCMotionImageListView::recentKey() const
{
    return m_kind == 1 ? QStringLiteral("propertyRecentList") : QStringLiteral("virtualRecentList");
}

QString TVCMotionImageListView::categoryKey() const
{
    return m_kind == 1 ? QStringLiteral("propertyCategoryIndex") : QStringLiteral("virtualCategoryIndex");
}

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

// A tab shows the records it can use; the catalogue groups also those whose thumbnail is there.
void TVCMotionImageListView::fillTab(int tab)
{
    Page &page = m_pages[tab];
    QList<MotionData> shown;
    for (const MotionData &md : recordsOfTab(tab)) {
        const bool catalogue = tab == 1 || tab == 2;
        if (TVCMotionFileManager::instance()->isResourceValid(md, false)
            || (catalogue && md.thumbnailState == MotionResourceState::Ready))
            shown.append(md);
    }
    page.items = shown;
    page.list->clear();
    for (const MotionData &md : qAsConst(page.items)) {
        auto *item = new QListWidgetItem(QIcon(md.thumbnailPath), md.title, page.list);
        item->setData(Qt::UserRole, md.itemId);
    }
    if (!m_current.itemId.isEmpty())
        selectInTab(tab, m_current.itemId);
}

void TVCMotionImageListView::showTab(int tab)
{
    m_currentTab = tab;
    if (QAbstractButton *button = m_buttons->button(tab))
        button->setChecked(true);
    m_stack->setCurrentIndex(tab);
}

bool TVCMotionImageListView::selectInTab(int tab, const QString &itemId)
{
    Page &page = m_pages[tab];
    for (int row = 0; row < page.items.size(); ++row) {
        if (page.items.at(row).itemId == itemId) {
            page.list->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

QListWidget *TVCMotionImageListView::imageListOfTab(int tab) const
{
    return tab >= 0 && tab < kTabs ? m_pages[tab].list : nullptr;
}

void TVCMotionImageListView::chooseItem(const MotionData &md, bool force)
{
    if (!force && tvc_motion_same_item(m_current, md))
        return;
    m_current = md;
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    const bool valid = files->isResourceValid(md, false);
    selectInLists(md.itemId);
    if (md.dataType == MotionDataType::Talvo || md.dataType == MotionDataType::Free || md.dataType == MotionDataType::My)
        files->setCategoryIndex(m_currentTab, categoryKey());
    files->addToList(md, recentKey());
    const bool catalogue = TVCMotionNetwork::instance()->isCatalogueItem(md);
    setMotionOffEnabled(md.type == MotionType::Motion && catalogue);
    // A catalogue item whose files are not in place is announced once they are; they cannot be
    // fetched from here.
    if (valid)
        emit currentResourceChanged(md.itemId, md.type, md.resourcePath, md.staticImgPath, md.thumbnailPath, catalogue,
                                    md.foregroundPath, md.foregroundStaticImgPath, md.dataType);
}

void TVCMotionImageListView::setSelectedItem(const QString &itemId)
{
    if (!m_selectionEnabled)
        return;
    const bool talvo = selectInTab(1, itemId);
    const bool free = selectInTab(2, itemId);
    const bool mine = selectInTab(3, itemId);
    const bool recent = selectInTab(0, itemId);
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
    for (int tab : {1, 2, 3, 0})
        found = selectInTab(tab, itemId) || found;
    if (!found)
        emit setSelectedItemFailed(itemId);
}

void TVCMotionImageListView::clearSelection()
{
    m_current = MotionData();
    for (Page &page : m_pages)
        page.list->clearSelection();
    setMotionOffEnabled(false);
}

void TVCMotionImageListView::setSelectionEnabled(bool enabled)
{
    m_selectionEnabled = enabled;
    for (Page &page : m_pages)
        page.list->setSelectionMode(enabled ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
    if (!enabled)
        m_current = MotionData();
}

void TVCMotionImageListView::setMotionOffChecked(bool checked)
{
    m_motionOff->setChecked(checked);
}

void TVCMotionImageListView::setMotionOffEnabled(bool enabled)
{
    m_motionOff->setEnabled(enabled);
}

void TVCMotionImageListView::toggleListHeaders(bool show)
{
    for (Page &page : m_pages)
        page.filters->setVisible(show);
}

void TVCMotionImageListView::buttonGroupSlot(int buttonId)
{
    if (buttonId == m_currentTab || buttonId < 0 || buttonId >= kTabs)
        return;
    if (buttonId == 0 || buttonId == 3)
        fillTab(buttonId);
    showTab(buttonId);
    emit clickCategoryIndex(buttonId);
}

void TVCMotionImageListView::clickItemWithSendSignal(int groupIndex, int itemIndex)
{
    if (groupIndex < 0 || groupIndex >= kTabs)
        return;
    showTab(groupIndex);
    if (itemIndex < 0)
        return;
    const QList<MotionData> records = recordsOfTab(groupIndex);
    if (itemIndex < records.size())
        chooseItem(records.at(itemIndex), false);
}

void TVCMotionImageListView::deleteItem(const MotionData &md, bool isVbUsed, bool isSourceUsed, bool fromRecent)
{
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    QList<MotionData> *list = nullptr;
    if (md.dataType == MotionDataType::PropertyRecent || md.dataType == MotionDataType::VirtualRecent)
        list = &files->recentList(md.dataType == MotionDataType::PropertyRecent ? QStringLiteral("propertyRecentList")
                                                                                : QStringLiteral("virtualRecentList"));
    else if (md.dataType == MotionDataType::My)
        list = &files->myList();
    if (list) {
        for (int i = 0; i < list->size(); ++i) {
            if (list->at(i).itemId == md.itemId) {
                list->removeAt(i);
                break;
            }
        }
        files->saveCacheFile();
        fillTab(md.dataType == MotionDataType::My ? 3 : 0);
    }
    if (fromRecent)
        return;
    if ((m_kind == 0 && isVbUsed) || (m_kind == 1 && isSourceUsed))
        clearSelection();
    emit deleteCurrentResource(md.itemId);
}

void TVCMotionImageListView::deleteAllResources()
{
    // The file manager's own list is still full here.
    QStringList ids;
    for (const MotionData &md : TVCMotionFileManager::instance()->myList())
        ids << md.itemId;
    m_pages[3].items.clear();
    m_pages[3].list->clear();
    QList<MotionData> recent = m_pages[0].items;
    for (int i = recent.size() - 1; i >= 0; --i) {
        if (ids.contains(recent.at(i).itemId)) {
            m_pages[0].items.removeAt(i);
            delete m_pages[0].list->takeItem(i);
        }
    }
    if (!ids.isEmpty())
        emit removeAllMyResource(ids);
}

void TVCMotionImageListView::onCheckedRemoved(const MotionData &md, bool isVbUsed, bool isSourceUsed)
{
    emit deleteCurrentResource(md.itemId);
    if ((m_kind == 0 && isVbUsed) || (m_kind == 1 && isSourceUsed)) {
        selectInTab(3, QString());
        clearSelection();
    }
}
