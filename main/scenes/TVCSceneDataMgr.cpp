#include "TVCSceneDataMgr.h"

TVCSceneDataMgr *TVCSceneDataMgr::instance()
{
    static TVCSceneDataMgr manager;
    return &manager;
}

TVCSceneDataMgr::SceneList TVCSceneDataMgr::getDataList(const QString &collection) const
{
    return m_lists.value(key(collection));
}

void TVCSceneDataMgr::setDataList(const SceneList &list, const QString &collection)
{
    m_lists[key(collection)] = list;
}

int TVCSceneDataMgr::getSceneCount(const QString &collection) const
{
    return int(m_lists.value(key(collection)).size());
}

bool TVCSceneDataMgr::renameData(const QString &previous, const QString &name)
{
    auto it = m_lists.find(m_current);
    if (it == m_lists.end())
        return false;
    for (auto &entry : *it) {
        if (entry.first == previous) {
            entry.first = name;
            return true;
        }
    }
    return false;
}

void TVCSceneDataMgr::deleteAllData()
{
    m_lists.clear();
}

QString TVCSceneDataMgr::getFirstSceneName() const
{
    const SceneList list = m_lists.value(m_current);
    return list.isEmpty() ? QString() : list.first().first;
}
