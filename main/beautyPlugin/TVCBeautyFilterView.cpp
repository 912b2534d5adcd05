#include "TVCBeautyFilterView.h"

#include <QTimer>

#include <algorithm>

TVCBeautyFilterView::TVCBeautyFilterView(const QString &currentName, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_currentName(currentName)
{
    setObjectName(QStringLiteral("beautyFilterView"));
    resize(298, 817);
    QTimer::singleShot(0, this, &TVCBeautyFilterView::DownloadAllResource);
}

TVCBeautyFilterView::Entry *TVCBeautyFilterView::find(obs_sceneitem_t *item)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [item](const Entry &e) { return e.item.Get() == item; });
    return it == m_entries.end() ? nullptr : &*it;
}

void TVCBeautyFilterView::SelectSource(const QString &name, OBSSceneItem item, const DShowSourceVecType &list)
{
    std::vector<Entry> previous = std::move(m_entries);
    m_entries.clear();
    for (const auto &[entryName, entryItem] : list) {
        Entry entry{entryName, entryItem};
        for (const Entry &old : previous) {
            if (old.item.Get() == entryItem.Get()) {
                entry.selected = old.selected;
                entry.visible = old.visible;
            }
        }
        m_entries.push_back(entry);
    }
    if (item && find(item)) {
        m_current = item;
        m_currentName = name;
    } else if (!m_current || !find(m_current)) {
        m_current = m_entries.empty() ? OBSSceneItem() : m_entries.front().item;
        m_currentName = m_entries.empty() ? QString() : m_entries.front().name;
    }
}

void TVCBeautyFilterView::UpdateSourceItems(const QString &name, OBSSceneItem item, const DShowSourceVecType &list)
{
    SelectSource(name, item, list);
}

void TVCBeautyFilterView::InitSourceList(const QString &name, OBSSceneItem item)
{
    if (!item || find(item))
        return;
    m_entries.push_back(Entry{name, item});
    if (!m_current) {
        m_current = item;
        m_currentName = name;
    }
}

void TVCBeautyFilterView::ClearSourceList()
{
    m_entries.clear();
    m_current = nullptr;
    m_currentName.clear();
}

void TVCBeautyFilterView::SetSourceSelect(const QString &name, OBSSceneItem item, bool select)
{
    Entry *entry = find(item);
    if (!entry)
        return;
    entry->selected = select;
    if (select && entry->visible) {
        m_current = item;
        m_currentName = name;
    }
}

void TVCBeautyFilterView::SetSourceVisible(const QString &, OBSSceneItem item, bool visible)
{
    if (Entry *entry = find(item))
        entry->visible = visible;
}

void TVCBeautyFilterView::UpdateItemIcons()
{
    ++m_iconUpdates;
}

void TVCBeautyFilterView::chooseSource(const QString &name, OBSSceneItem item)
{
    m_current = item;
    m_currentName = name;
    emit currentSourceChanged(name, item);
}

void TVCBeautyFilterView::RemoveSourceNameList(bool, DShowSourceVecType list)
{
    for (const auto &entry : list) {
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [&entry](const Entry &e) { return e.item.Get() == entry.second.Get(); }),
                        m_entries.end());
        if (m_current.Get() == entry.second.Get()) {
            m_current = nullptr;
            m_currentName.clear();
        }
    }
}
