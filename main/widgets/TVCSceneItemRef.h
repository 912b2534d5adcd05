#pragma once
// A scene item as windows keep it across events: the scene (or group) that holds it, weakly, and
// the item's id in it. Resolved through the scene at each use, so an item that is gone resolves
// to nothing and an address that libobs gives out again never names another item.

#include <obs.hpp>

#include <QMetaType>

#include <cstdint>

class TVCSceneItemRef {
public:
    TVCSceneItemRef() = default;
    explicit TVCSceneItemRef(obs_sceneitem_t *item);

    // The item while it lives in its scene, else none.
    OBSSceneItem resolve() const;
    // The item's source while the item lives.
    OBSSource source() const;
    bool isNull() const { return !m_scene; }
    // Whether item is the one referred to (same scene, same id), without resolving.
    bool refersTo(obs_sceneitem_t *item) const;
    int64_t id() const { return m_id; }
    bool operator==(const TVCSceneItemRef &other) const
    {
        return m_id == other.m_id && m_scene.Get() == other.m_scene.Get();
    }
    bool operator!=(const TVCSceneItemRef &other) const { return !(*this == other); }

private:
    OBSWeakSource m_scene;
    int64_t m_id = 0;
};
Q_DECLARE_METATYPE(TVCSceneItemRef)
