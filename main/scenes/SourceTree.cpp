#include "SourceTree.h"

#include "SourceTreeItem.h"

#include "TVCBasic.h"

#include <algorithm>

SourceTree::SourceTree(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void SourceTree::ReloadItems(obs_scene_t *scene)
{
    clear();
    m_items.clear();
    TVCBasic *main = TVCBasic::Get();
    if (!scene && main)
        scene = main->currentScene();
    if (!scene)
        return;
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            static_cast<SourceTree *>(param)->m_items.emplace_back(item);
            return true;
        },
        this);
    // libobs lists the bottom item first; the list shows the top one first.
    std::reverse(m_items.begin(), m_items.end());
    for (const OBSSceneItem &item : m_items) {
        addItem(QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item))));
        setItemWidget(this->item(count() - 1), new SourceTreeItem(item, this));
    }
}

OBSSceneItem SourceTree::Get(int row) const
{
    if (row < 0 || size_t(row) >= m_items.size())
        return OBSSceneItem();
    return m_items[size_t(row)];
}
