// The main window's side of the filters window: opening it for a source.

#include "TVCBasic.h"

#include "TVCBasicFilters.h"
#include "tracelog.h"

void TVCBasic::CreateFiltersWindow(obs_source_t *source)
{
    if (filters && !filters->close()) {
        return;
    }
    OBSSourceAutoRelease currentScene = source ? nullptr : GetCurrentScene();
    OBSSource target = source ? source : currentScene.Get();
    if (!target) {
        tvc_error(false, "main/scene", __FILE__, __LINE__, 0, "no valid source.");
        return;
    }
    filters = new TVCBasicFilters(this, target);
    filters->resize(910, 700);
    filters->show();
    filters->setAttribute(Qt::WA_DeleteOnClose, true);
}

void TVCBasic::OpenSceneFilters()
{
    tvc_ui_step(false, "main/main-frame", "Menu Open Scene Filter", "Click", __FILE__, __LINE__);
    // No source: the window opens on the current scene.
    CreateFiltersWindow(nullptr);
}

void TVCBasic::OpenFiltersWindow(OBSSource source)
{
    CreateFiltersWindow(source);
}

void TVCBasic::CloseFiltersWindowForSource(OBSSource source)
{
    if (filters && filters->GetSource().Get() == source.Get())
        filters->close();
}

TVCBasicFilters *TVCBasic::FiltersWindow() const
{
    return filters;
}
