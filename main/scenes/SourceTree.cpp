#include "SourceTree.h"

#include "SourceTreeItem.h"

#include "TVCBasic.h"

#include <QSignalBlocker>

#include <algorithm>

namespace {

bool groupExpanded(obs_sceneitem_t *item)
{
    if (!obs_sceneitem_is_group(item))
        return false;
    OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(item);
    return !obs_data_get_bool(settings, "collapsed");
}

// Bottom item first, as libobs enumerates: a group's own items come before the group.
void collectBottomUp(obs_scene_t *scene, std::vector<OBSSceneItem> &items)
{
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            auto *list = static_cast<std::vector<OBSSceneItem> *>(param);
            if (groupExpanded(item))
                collectBottomUp(obs_sceneitem_group_get_scene(item), *list);
            list->emplace_back(item);
            return true;
        },
        &items);
}

} // namespace

SourceTree::SourceTree(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(this, &QListWidget::itemSelectionChanged, this, &SourceTree::onSelectionChanged);
    connect(this, &QListWidget::itemChanged, this, &SourceTree::onRowChanged);
}

std::vector<OBSSceneItem> SourceTree::ListItems(obs_scene_t *scene)
{
    std::vector<OBSSceneItem> items;
    if (!scene)
        return items;
    collectBottomUp(scene, items);
    std::reverse(items.begin(), items.end());
    return items;
}

void SourceTree::insertRow(int row, obs_sceneitem_t *item)
{
    auto *entry = new QListWidgetItem(QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item))));
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    entry->setCheckState(obs_sceneitem_visible(item) ? Qt::Checked : Qt::Unchecked);
    m_items.insert(m_items.begin() + row, OBSSceneItem(item));
    insertItem(row, entry);
    // The row's widget carries its colour choice.
    setItemWidget(entry, new SourceTreeItem(item, this));
    entry->setSelected(obs_sceneitem_selected(item));
}

void SourceTree::watchScene(obs_scene_t *scene)
{
    m_removeSignals.clear();
    m_scene = OBSGetWeakRef(obs_scene_get_source(scene));
    if (!scene)
        return;
    m_removeSignals.emplace_back(obs_source_get_signal_handler(obs_scene_get_source(scene)), "item_remove",
                                 OnSceneItemRemove, this);
    // The items of expanded groups have rows too: their removals come from the group's scene.
    for (const OBSSceneItem &item : m_items) {
        if (obs_sceneitem_is_group(item))
            m_removeSignals.emplace_back(obs_source_get_signal_handler(obs_sceneitem_get_source(item)),
                                         "item_remove", OnSceneItemRemove, this);
    }
}

void SourceTree::ReloadItems(obs_scene_t *scene)
{
    TVCBasic *main = TVCBasic::Get();
    if (!main)
        main = qobject_cast<TVCBasic *>(window());
    if (!scene && main)
        scene = main->currentScene();
    {
        const QSignalBlocker blocker(this);
        clear();
        m_items.clear();
        m_selected.clear();
        const std::vector<OBSSceneItem> items = ListItems(scene);
        for (size_t i = 0; i < items.size(); ++i)
            insertRow(int(i), items[i]);
        for (const OBSSceneItem &item : m_items) {
            if (obs_sceneitem_selected(item))
                m_selected.push_back(item);
        }
    }
    watchScene(scene);
}

void SourceTree::Add(obs_sceneitem_t *item)
{
    if (!item)
        return;
    obs_scene_t *scene = obs_sceneitem_get_scene(item);
    OBSSourceAutoRelease shown = obs_weak_source_get_source(m_scene);
    if (obs_sceneitem_is_group(item) || !shown || obs_scene_get_source(scene) != shown.Get()) {
        ReloadItems(scene);
        return;
    }
    if (RowOf(item) >= 0)
        return;
    const QSignalBlocker blocker(this);
    insertRow(0, item);
    if (obs_sceneitem_selected(item))
        m_selected.push_back(item);
}

void SourceTree::Clear()
{
    const QSignalBlocker blocker(this);
    clear();
    m_items.clear();
    m_selected.clear();
    m_removeSignals.clear();
    m_scene = nullptr;
}

OBSSceneItem SourceTree::Get(int row) const
{
    if (row < 0 || size_t(row) >= m_items.size())
        return OBSSceneItem();
    return m_items[size_t(row)];
}

QVector<OBSSceneItem> SourceTree::GetItems() const
{
    return QVector<OBSSceneItem>(m_items.begin(), m_items.end());
}

int SourceTree::RowOf(obs_sceneitem_t *item) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i] == item)
            return int(i);
    }
    return -1;
}

void SourceTree::SelectItem(obs_sceneitem_t *item, bool select)
{
    const int row = RowOf(item);
    if (row < 0)
        return;
    this->item(row)->setSelected(select);
    // Kept in step even while signals are blocked, so that the next user change reports only
    // what the user changed.
    auto it = std::find(m_selected.begin(), m_selected.end(), item);
    if (select && it == m_selected.end())
        m_selected.push_back(item);
    else if (!select && it != m_selected.end())
        m_selected.erase(it);
}

void SourceTree::Edit(int row)
{
    if (QListWidgetItem *entry = item(row))
        editItem(entry);
}

void SourceTree::ReorderItems()
{
    OBSSourceAutoRelease shown = obs_weak_source_get_source(m_scene);
    ReloadItems(obs_scene_from_source(shown));
}

void SourceTree::onSelectionChanged()
{
    std::vector<obs_sceneitem_t *> now;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->isSelected())
            now.push_back(m_items[size_t(row)]);
    }
    const std::vector<obs_sceneitem_t *> before = m_selected;
    m_selected = now;
    for (obs_sceneitem_t *item : before) {
        if (std::find(now.begin(), now.end(), item) == now.end()) {
            obs_sceneitem_select(item, false);
            emit SelectItemChanged(OBSSceneItem(item), false);
        }
    }
    for (obs_sceneitem_t *item : now) {
        if (std::find(before.begin(), before.end(), item) == before.end()) {
            obs_sceneitem_select(item, true);
            emit SelectItemChanged(OBSSceneItem(item), true);
        }
    }
}

void SourceTree::onRowChanged(QListWidgetItem *entry)
{
    const int row = this->row(entry);
    if (row < 0 || size_t(row) >= m_items.size())
        return;
    const OBSSceneItem item = m_items[size_t(row)];
    obs_source_t *source = obs_sceneitem_get_source(item);
    const QString current = QString::fromUtf8(obs_source_get_name(source));
    const QString name = entry->text().trimmed();
    if (name != current) {
        // An in-place rename: a blank name or one another source has is refused.
        OBSSourceAutoRelease holder = obs_get_source_by_name(name.toUtf8().constData());
        if (name.isEmpty() || holder) {
            const QSignalBlocker blocker(this);
            entry->setText(current);
        } else {
            obs_source_set_name(source, name.toUtf8().constData());
            const QSignalBlocker blocker(this);
            entry->setText(name);
        }
    }
    const bool visible = entry->checkState() == Qt::Checked;
    if (visible == obs_sceneitem_visible(item))
        return;
    obs_sceneitem_set_visible(item, visible);
    emit VisibleItemChanged(item, visible);
}

void SourceTree::OnSceneItemRemove(void *data, calldata_t *params)
{
    auto *item = static_cast<obs_sceneitem_t *>(calldata_ptr(params, "item"));
    QMetaObject::invokeMethod(static_cast<SourceTree *>(data), "onItemRemoved", Qt::QueuedConnection,
                              Q_ARG(OBSSceneItem, OBSSceneItem(item)));
}

void SourceTree::onItemRemoved(OBSSceneItem item)
{
    const int row = RowOf(item);
    if (row < 0)
        return;
    {
        const QSignalBlocker blocker(this);
        // A group's own rows go with it.
        obs_scene_t *groupScene = obs_sceneitem_is_group(item) ? obs_sceneitem_group_get_scene(item) : nullptr;
        for (int i = count() - 1; i >= 0; --i) {
            obs_sceneitem_t *entry = m_items[size_t(i)];
            if (i == row || (groupScene && obs_sceneitem_get_scene(entry) == groupScene)) {
                delete takeItem(i);
                m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), entry), m_selected.end());
                m_items.erase(m_items.begin() + i);
            }
        }
    }
    emit itemsRemove({item});
}
