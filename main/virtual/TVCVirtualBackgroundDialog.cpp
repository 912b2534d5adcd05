#include "TVCVirtualBackgroundDialog.h"

#include "tvc-frontend-api.h"

#include <cstring>

namespace {

bool isCamera(obs_sceneitem_t *item)
{
    const char *id = obs_source_get_id(obs_sceneitem_get_source(item));
    return id && std::strcmp(id, "dshow_input") == 0;
}

bool collect(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    auto *list = static_cast<std::vector<TVCVirtualBackgroundDialog::Entry> *>(param);
    if (obs_sceneitem_is_group(item))
        obs_sceneitem_group_enum_items(item, collect, param);
    if (isCamera(item))
        list->insert(list->begin(), {QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item))),
                                     OBSSceneItem(item), obs_sceneitem_visible(item)});
    return true;
}

} // namespace

TVCVirtualBackgroundDialog::TVCVirtualBackgroundDialog(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("virtualBackgroundDialog"));
    resize(860, 600);
}

const TVCVirtualBackgroundDialog::Entry *TVCVirtualBackgroundDialog::usable(obs_sceneitem_t *item) const
{
    for (const Entry &entry : m_entries) {
        if (entry.item.Get() == item && entry.visible)
            return &entry;
    }
    return nullptr;
}

void TVCVirtualBackgroundDialog::updateSourceList(OBSSceneItem preferred)
{
    m_entries.clear();
    OBSSourceAutoRelease scene = obs_frontend_get_current_scene();
    if (obs_scene_t *current = obs_scene_from_source(scene))
        obs_scene_enum_items(current, collect, &m_entries);
    if (preferred && usable(preferred)) {
        m_current = preferred;
    } else if (!m_current || !usable(m_current)) {
        m_current = nullptr;
        for (const Entry &entry : m_entries) {
            if (entry.visible) {
                m_current = entry.item;
                break;
            }
        }
    }
}

void TVCVirtualBackgroundDialog::setSourceVisible(const QString &, OBSSceneItem item, bool visible)
{
    for (Entry &entry : m_entries) {
        if (entry.item.Get() == item.Get())
            entry.visible = visible;
    }
}

void TVCVirtualBackgroundDialog::updateCurrentSource(const QString &, OBSSceneItem item)
{
    if (m_entries.empty())
        updateSourceList(item);
    else
        updateSourceList(usable(item) ? item : OBSSceneItem());
}

void TVCVirtualBackgroundDialog::onSourceDeleted(const QString &name)
{
    if (m_current && QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(m_current))) == name)
        m_current = nullptr;
}

void TVCVirtualBackgroundDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    emit virtualViewVisibleChanged(true);
}

void TVCVirtualBackgroundDialog::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit virtualViewVisibleChanged(false);
}

// ---- the current camera's properties changed
void TVCVirtualBackgroundDialog::vrReloadCurrentData(obs_source_t *source)
{
    if (!source || !m_current || obs_sceneitem_get_source(m_current) != source)
        return;
    updateSourceList(m_current);
}
