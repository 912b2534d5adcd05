/*
 * Turns a live item into a weak scene handle plus an id, and back. resolve() does the lookup and
 * source() builds on it. refersTo() compares without one.
 */
#include "TVCSceneItemRef.h"

TVCSceneItemRef::TVCSceneItemRef(obs_sceneitem_t *item)
{
    obs_scene_t *scene = item ? obs_sceneitem_get_scene(item) : nullptr;
    if (!scene)
        return;
    OBSWeakSourceAutoRelease weak = obs_source_get_weak_source(obs_scene_get_source(scene));
    // m_scene takes its own reference; weak drops the one it was given on return.
    m_scene = weak.Get();
    m_id = obs_sceneitem_get_id(item);
}

OBSSceneItem TVCSceneItemRef::resolve() const
{
    if (!m_scene)
        return nullptr;
    OBSSourceAutoRelease holder = obs_weak_source_get_source(m_scene);
    // holder keeps the scene alive during the lookup, and the returned wrapper adds a reference to
    // the borrowed item.
    obs_scene_t *owner = holder ? obs_group_or_scene_from_source(holder) : nullptr;
    return owner ? OBSSceneItem(obs_scene_find_sceneitem_by_id(owner, m_id)) : OBSSceneItem();
}

OBSSource TVCSceneItemRef::source() const
{
    const OBSSceneItem item = resolve();
    return item ? OBSSource(obs_sceneitem_get_source(item)) : OBSSource();
}

bool TVCSceneItemRef::refersTo(obs_sceneitem_t *item) const
{
    obs_scene_t *owner = item ? obs_sceneitem_get_scene(item) : nullptr;
    return owner && m_scene && obs_weak_source_references_source(m_scene, obs_scene_get_source(owner))
           && obs_sceneitem_get_id(item) == m_id;
}
