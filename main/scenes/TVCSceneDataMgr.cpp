/*
 * Keeps one ordered scene list per scene collection and reports added, removed and renamed scenes
 * to TVCDrawPenDataMgr. Edits and lookups by scene name work on the current collection, whose key
 * is read afresh from the configuration, while emptying, forgetting a tile and finding the first
 * name walk the lists of all collections. Tiles are plain pointers: deleteData and deleteAllData
 * destroy them, takeAllTiles hands them to its caller, and forgetTile only drops the entries.
 * Nothing here takes a lock.
 */
#include "TVCSceneDataMgr.h"

#include "TVCApplication.h"
#include "TVCDrawPenDataMgr.h"
#include "TVCSceneItemView.h"

#include <util/config-file.h>

namespace {

// Yields the first exact match; callers test for a negative result before they index the list.
int indexOf(const TVCSceneDataMgr::SceneList &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].first == name)
            return i;
    }
    return -1;
}

// Tiles leave rendering before they go: the graphics thread may be drawing them.
void destroyTile(TVCSceneItemView *tile)
{
    if (!tile)
        return;
    tile->SetRenderFlag(false);
    delete tile;
}

} // namespace

TVCSceneDataMgr *TVCSceneDataMgr::instance()
{
    static TVCSceneDataMgr manager;
    return &manager;
}

QString TVCSceneDataMgr::currentCollection()
{
    // Any application may hold the panel (tests of single features run a plain one).
    auto *app = TVCApplication::Get();
    // Without an application, a global config or a stored value, the result falls back to one
    // fixed key instead of passing on a null.
    config_t *global = app ? app->GlobalConfig() : nullptr;
    const char *file = global ? config_get_string(global, "Basic", "SceneCollectionFile") : nullptr;
    return QString::fromUtf8(file ? file : "");
}

void TVCSceneDataMgr::addData(const QString &name, TVCSceneItemView *tile)
{
    TVCDrawPenDataMgr::instance()->AddScene(name);
    // operator[] creates the list when the collection gets its first scene.
    SceneList &list = m_lists[currentCollection()];
    const int index = indexOf(list, name);
    if (index >= 0)
        list[index].second = tile;
    else
        list.append({name, tile});
}

TVCSceneItemView *TVCSceneDataMgr::deleteData(const QString &name)
{
    TVCDrawPenDataMgr::instance()->RemoveScene(name);
    auto it = m_lists.find(currentCollection());
    if (it == m_lists.end())
        return nullptr;
    const int index = indexOf(*it, name);
    if (index < 0)
        return nullptr;
    TVCSceneItemView *tile = it->takeAt(index).second;
    destroyTile(tile);
    if (it->isEmpty())
        return nullptr;
    // After the removal the same index names the follower: deleting B from A, B, C gives C,
    // deleting C gives B.
    return it->value(index < it->size() ? index : it->size() - 1).second;
}

void TVCSceneDataMgr::deleteAllData()
{
    for (TVCSceneItemView *tile : takeAllTiles())
        destroyTile(tile);
}

QList<TVCSceneItemView *> TVCSceneDataMgr::takeAllTiles()
{
    TVCDrawPenDataMgr::instance()->ClearAll();
    // Taken out first: a tile's destruction must not find itself in a list being walked.
    const QMap<QString, SceneList> lists = m_lists;
    m_lists.clear();
    QList<TVCSceneItemView *> tiles;
    for (const SceneList &list : lists) {
        for (const auto &entry : list) {
            // A tile can stand in more than one entry; listing it once keeps deleteAllData from
            // deleting it twice.
            if (entry.second && !tiles.contains(entry.second))
                tiles.append(entry.second);
        }
    }
    return tiles;
}

TVCSceneItemView *TVCSceneDataMgr::findData(const QString &name) const
{
    const auto it = m_lists.constFind(currentCollection());
    if (it == m_lists.cend())
        return nullptr;
    const int index = indexOf(*it, name);
    return index >= 0 ? it->at(index).second : nullptr;
}

const TVCSceneDataMgr::SceneList TVCSceneDataMgr::getDataList(const QString &collection) const
{
    // value() gives an empty list for an unknown collection and does not add one.
    return m_lists.value(collection.isEmpty() ? currentCollection() : collection);
}

int TVCSceneDataMgr::getSceneCount(const QString &collection) const
{
    return int(getDataList(collection).size());
}

QString TVCSceneDataMgr::getFirstSceneName() const
{
    // Looks only at the first entry of each list; if that entry has no tile, the search goes on to
    // the next collection.
    for (const SceneList &list : m_lists) {
        if (!list.isEmpty() && list.first().second)
            return list.first().second->GetName();
    }
    return QString();
}

void TVCSceneDataMgr::renameData(const QString &previous, const QString &name)
{
    auto it = m_lists.find(currentCollection());
    if (it != m_lists.end()) {
        const int index = indexOf(*it, previous);
        if (index >= 0)
            (*it)[index].first = name;
    }
    TVCDrawPenDataMgr::instance()->RenameScene(previous, name);
}

void TVCSceneDataMgr::setDataList(const SceneList &list, const QString &collection)
{
    const QString key = collection.isEmpty() ? currentCollection() : collection;
    // A collection without a list of its own is not created here; the list then replaces that of
    // the current collection.
    m_lists[m_lists.contains(key) ? key : currentCollection()] = list;
}

void TVCSceneDataMgr::renameCollection(const QString &previous, const QString &name)
{
    auto it = m_lists.find(previous);
    if (it == m_lists.end())
        return;
    // Copied before the erase, which ends the iterator; a list already stored under the new name
    // is replaced.
    const SceneList list = *it;
    m_lists.erase(it);
    m_lists[name] = list;
}

void TVCSceneDataMgr::moveData(int from, int to)
{
    auto it = m_lists.find(currentCollection());
    if (it == m_lists.end() || from == to || from < 0 || to < 0 || from >= it->size() || to >= it->size())
        return;
    TVCSceneItemView *tile = it->takeAt(from).second;
    // With one entry taken out, to is at most the list's size, so the insert stays in range.
    // Moving 0 to 2 turns A, B, C into B, C, A.
    it->insert(to, {tile ? tile->GetName() : QString(), tile});
}

void TVCSceneDataMgr::moveGridItem(int srcRow, int srcCol, int dstRow, int dstCol, int columns)
{
    if (srcRow == dstRow && srcCol == dstCol)
        return;
    auto it = m_lists.find(currentCollection());
    if (it == m_lists.end())
        return;
    const int source = srcRow * columns + srcCol;
    if (source < 0 || source >= it->size())
        return;
    TVCSceneItemView *tile = it->takeAt(source).second;
    const int count = it->size();
    const int target = dstRow * columns + dstCol;
    const QPair<QString, TVCSceneItemView *> entry{tile ? tile->GetName() : QString(), tile};
    // The target counts positions before the removal, so a forward move shifts it down by one. In
    // A, B, C, D, E with two columns, moving A to row 1, column 1 gives target 3 and inserts at 2:
    // B, C, A, D, E.
    const bool before = srcRow < dstRow || (srcRow == dstRow && srcCol < dstCol);
    if (target > count)
        it->append(entry);
    else if (target <= 0)
        it->prepend(entry);
    else
        it->insert(before ? target - 1 : target, entry);
}

void TVCSceneDataMgr::forgetTile(const TVCSceneItemView *tile)
{
    for (SceneList &list : m_lists) {
        // Walks backwards so that a removal does not shift entries still to be checked. The tile
        // is only compared, not used, so it may already be in destruction.
        for (int i = list.size() - 1; i >= 0; --i) {
            if (list[i].second == tile)
                list.removeAt(i);
        }
    }
}
