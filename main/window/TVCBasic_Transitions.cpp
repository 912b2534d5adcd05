// The main window's scene switching and transitions: which scene the program output shows and
// how it gets there, the default transitions and the transition events.
#include "TVCBasic.h"

#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCBasicMetaTypes.h"
#include "TVCDrawPenView.h"
#include "TVCPreviewTitle.h"
#include "TVCSceneDataMgr.h"
#include "TVCSceneItemView.h"
#include "TVCSceneListView.h"
#include "TVCFrontendApi.h"
#include "obs-ext-mainview.h"
#include "tracelog.h"

#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QWidgetAction>

#include <algorithm>
#include <cstring>

namespace {

const char *kMenuModule = "main/main-menu";

// Null counts as no transition, so callers can pass the result of obs_get_output_source straight
// in, even when nothing is on the output.
bool isTransition(obs_source_t *source)
{
    return source && obs_source_get_type(source) == OBS_SOURCE_TYPE_TRANSITION;
}

} // namespace

// ---- the current scene

obs_source_t *TVCBasic::GetProgramSource() const
{
    // The caller gets a reference of its own and must release it. The result is null once the
    // scene behind the weak reference is gone, or when none was ever set.
    return obs_weak_source_get_source(programScene);
}

void TVCBasic::SetCurrentSceneFromScene(OBSScene scene, bool force)
{
    // obs_scene_get_source adds no reference, so there is nothing to release here; a null scene
    // arrives as a null source.
    SetCurrentScene(obs_scene_get_source(scene), force);
}

// Outside preview/program mode the program switches at once through TransitionToScene; in that
// mode only lastScene moves and the program waits for its own TransitionToScene call. Both ways
// then bring the scene panel, the selection and the drawing into line with the scene.
void TVCBasic::SetCurrentScene(obs_source_t *scene, bool force)
{
    if (!IsPreviewProgramMode()) {
        TransitionToScene(OBSSource(scene), force);
    } else {
        // Only the preview changes; libobs counts the preview scene as showing.
        OBSSourceAutoRelease last = obs_weak_source_get_source(lastScene);
        // The new scene is counted as showing before the old one is let go, so a source used by
        // both does not drop to zero in between. Setting the same scene again must not count it
        // twice.
        if (last.Get() != scene) {
            if (scene)
                obs_source_inc_showing(scene);
            if (last)
                obs_source_dec_showing(last);
            // lastScene is weak and does not keep a deleted scene alive; the lookup above then
            // yields null and the decrement is skipped.
            OBSWeakSourceAutoRelease weak = scene ? obs_source_get_weak_source(scene) : nullptr;
            lastScene = weak.Get();
        }
    }

    OBSSourceAutoRelease current = GetCurrentScene();
    // The panel is searched only when the scene is not current yet. The first tile holding exactly
    // this source wins; entries whose view is no scene tile are passed over.
    if (current.Get() != scene) {
        TVCSceneListView *panel = scenePanel();
        bool found = false;
        for (const auto &entry : TVCSceneDataMgr::instance()->getDataList()) {
            auto *tile = qobject_cast<TVCSceneItemView *>(entry.second);
            if (!tile || tile->GetScene().Get() != scene)
                continue;
            // When no tile is found the flag stays as it is, since the tile of a duplicate may
            // still be queued.
            sceneDuplicating = false;
            if (panel)
                panel->SetCurrentItem(tile);
            if (m_api)
                m_api->on_event(28);
            found = true;
            break;
        }
        // A scene without a tile yet (its tile is queued) is still the current one.
        if (!found)
            SetSceneFromSceneView(obs_scene_from_source(scene));
    } else {
        // The new tile of a duplicate made itself current already.
        sceneDuplicating = false;
    }
    UpdateSceneSelection(OBSSource(scene));

    // The drawing belongs to its scene; a collection being made or loaded starts it afresh.
    if (mainView && mainView->isVisible() && drawPenView)
        drawPenView->UpdateView(OBSScene(obs_scene_from_source(scene)), sceneLoading);

    // The name is read for the log, so a null scene logs nothing. Only a switch that is neither
    // forced nor part of a collection load is put down to the user.
    if (scene)
        tvc_info(false, kMenuModule, __FILE__, __LINE__, 2, "%s to scene '%s'",
                 !force && !loadingCollection ? "User switched" : "Switched", obs_source_get_name(scene));
}

// ---- transitions of the program

void TVCBasic::TransitionToScene(OBSScene scene, bool force)
{
    TransitionToScene(OBSSource(obs_scene_get_source(scene)), force);
}

// Picks what goes to the program, then hands over to CheckTransitionToScene, which cuts or calls
// StartTransition. The quick and black arguments are only passed through.
void TVCBasic::TransitionToScene(OBSSource scene, bool force, bool quickTransition, int quickDuration, bool black)
{
    // This is null for a missing source and also for a source that is not a scene. Only a null
    // source with force clears the program; the other cases return without a change.
    obs_scene_t *sceneData = obs_scene_from_source(scene);
    if (!sceneData) {
        // No scene at all, forced: the removed last scene does not stay on air.
        if (!scene && force) {
            OBSSourceAutoRelease transition = obs_get_output_source(0);
            if (isTransition(transition))
                obs_transition_set(transition, nullptr);
            else
                obs_set_output_source(0, nullptr);
        }
        return;
    }

    OBSSource target = scene;
    // Declared outside the branch so that the copy lives until the call at the end has handed it
    // to the output or the transition.
    OBSSceneAutoRelease duplicate;
    if (IsPreviewProgramMode()) {
        if (TVCSceneListView *panel = scenePanel())
            panel->OnSceneSwitched(scene);
        // programScene records the user's scene, not the private copy, so GetProgramSource returns
        // a source that the panel knows.
        OBSWeakSourceAutoRelease weak = obs_source_get_weak_source(scene);
        programScene = weak.Get();
        // The program gets a private copy sharing the scene's sources; the transition keeps it
        // alive while it shows it.
        duplicate = obs_scene_duplicate(sceneData, obs_source_get_name(scene), OBS_SCENE_DUP_PRIVATE_REFS);
        target = obs_scene_get_source(duplicate);
    }
    CheckTransitionToScene(target, force, quickTransition, quickDuration, black);
}

// Chooses between three ways: the bare scene on the output, an immediate cut when forced, or an
// animated transition. A forced cut ignores the quick and black arguments.
void TVCBasic::CheckTransitionToScene(OBSSource scene, bool force, bool quickTransition, int quickDuration,
                                      bool black)
{
    OBSSourceAutoRelease transition = obs_get_output_source(0);
    if (!isTransition(transition)) {
        // No transition type is registered: the scene goes to the program as it is.
        obs_set_output_source(0, scene);
        return;
    }
    const float time = obs_transition_get_time(transition);
    // Exactly 0 or 1 means idle. For example, 150 ms into a 300 ms transition the time is 0.5, so
    // it is still running.
    const bool stillTransitioning = time > 0.0f && time < 1.0f;
    if (force) {
        obs_transition_set(transition, scene);
        // Stopping after the set ends a transition that is still running, so the forced scene is
        // not blended with an older one.
        obs_transition_force_stop(transition);
        if (m_api)
            m_api->on_event(8);
        return;
    }
    StartTransition(scene, OBSSource(transition.Get()), stillTransitioning, quickTransition, quickDuration, black);
}

// Settles the transition source first, then the duration, then the target, and starts. The order
// matters: the black handling must ask the transition that is really on the output.
void TVCBasic::StartTransition(OBSSource source, OBSSource transition, bool stillTransitioning, bool quickTransition,
                               int quickDuration, bool black)
{
    if (stillTransitioning) {
        // A new transition is never refused: the running one lets go of its sources first.
        obs_transition_reset_sources(transition);
        // This also ends a running override and clears its flag; otherwise the check for the new
        // scene's own transition below would refuse it.
        TransitionFullyStopped();
        // The call above may have put another transition on the output, so the one passed in can
        // be out of date and is fetched again.
        OBSSourceAutoRelease now = obs_get_output_source(0);
        transition = now.Get();
    }

    TVCSceneListView *panel = scenePanel();
    int duration = GetTransitionDuration();

    OBSDataAutoRelease own = source ? obs_source_get_private_settings(source) : nullptr;
    const char *name = own ? obs_data_get_string(own, "transition") : nullptr;
    // A scene's own transition applies only if it is named, the switch is not a quick one and no
    // override is active. A name the panel cannot find leaves the current transition and duration
    // in place.
    if (name && *name && !quickTransition && !overridingTransition && panel) {
        if (obs_source_t *chosen = panel->FindTransition(name)) {
            // The default fills in only where nothing is stored: a stored 800 gives 800 ms, a
            // missing value gives 300 ms.
            obs_data_set_default_int(own, "transition_duration", 300);
            duration = static_cast<int>(obs_data_get_int(own, "transition_duration"));
            transition = chosen;
            OverrideTransition(transition);
            // Tells TransitionFullyStopped that the selected transition has to be put back
            // afterwards.
            overridingTransition = true;
        }
    }

    OBSSource target = source;
    // Black works as a toggle. The first call remembers what is shown and fades to nothing; the
    // next one fades back to it, whatever scene was passed. A call without black forgets the
    // remembered source.
    if (black && !fadeToBlackSource) {
        OBSSourceAutoRelease shown = obs_transition_get_active_source(transition);
        fadeToBlackSource = shown.Get();
        target = nullptr;
    } else if (black) {
        target = fadeToBlackSource;
        fadeToBlackSource = nullptr;
    } else {
        fadeToBlackSource = nullptr;
    }

    // Checked last, so a quick transition's duration wins over the general one: with 500 ms set
    // and a quick 200 ms, it runs for 200 ms.
    if (quickTransition)
        duration = quickDuration;

    // Locked before the start, because a failed start unlocks them again straight away.
    EnableTransitionWidgets(false);
    // A start can fail, for instance when the target is already shown. No stop signal would follow
    // then, so the clean-up runs here. The lower bound keeps a negative duration from wrapping: -1
    // would become 4294967295 ms.
    if (!obs_transition_start(transition, OBS_TRANSITION_MODE_AUTO, uint32_t(std::max(duration, 0)), target))
        TransitionFullyStopped();
}

// Puts another transition on the output without changing the picture. It serves both to bring in a
// scene's own transition and to restore the selected one.
void TVCBasic::OverrideTransition(OBSSource transition)
{
    OBSSourceAutoRelease old = obs_get_output_source(0);
    // A transition must not be swapped with itself.
    if (old.Get() == transition.Get())
        return;
    // What the old transition shows is handed to the new one before the output changes, and the
    // old one lets go only afterwards, so the program does not go blank in between.
    obs_transition_swap_begin(transition, old);
    obs_set_output_source(0, transition);
    obs_transition_swap_end(transition, old);
}

// Only reports to the frontend API; the widgets and an override are put back by
// TransitionFullyStopped. The second event is the one a forced cut sends too.
void TVCBasic::TransitionStopped()
{
    if (m_api) {
        m_api->on_event(15);
        m_api->on_event(8);
    }
}

// Restores the idle state. StartTransition also calls it directly, when it interrupts a running
// transition or cannot start one. Without an override it only unlocks the widgets.
void TVCBasic::TransitionFullyStopped()
{
    EnableTransitionWidgets(true);
    if (overridingTransition) {
        // The flag is cleared after the swap, so a further call does not swap again.
        OverrideTransition(GetCurrentTransition());
        overridingTransition = false;
    }
}

void TVCBasic::EnableTransitionWidgets(bool enable)
{
    if (TVCSceneListView *panel = scenePanel())
        panel->EnableTransitionWidgets(enable);
    if (ui && ui->previewTitle)
        ui->previewTitle->transitionButton()->setEnabled(enable);
}

// ---- the default transitions

void TVCBasic::InitDefaultTransitions()
{
    TVCSceneListView *panel = scenePanel();
    QList<OBSSource> transitions;
    const char *id = nullptr;
    for (size_t i = 0; obs_enum_transition_types(i, &id); ++i) {
        // Types with settings are left out, since the sources here are created without any.
        if (obs_is_source_configurable(id))
            continue;
        OBSSourceAutoRelease transition = obs_source_create_private(id, obs_source_get_display_name(id), nullptr);
        if (!transition)
            continue;
        // Each transition is set up singly before the whole list goes to the panel in one call.
        if (panel)
            panel->InitTransition(transition);
        transitions.append(OBSSource(transition.Get()));
        // The cut is remembered apart from the list, even when there is no panel.
        if (strcmp(id, "cut_transition") == 0)
            SetCutTransition(transition);
    }
    if (panel)
        panel->AddTransitions(transitions);
}

// ---- transition events

void TVCBasic::OnTransitionAdded()
{
    // Adding, renaming and removing all send this same event.
    if (m_api)
        m_api->on_event(16);
}

void TVCBasic::OnTransitionRenamed()
{
    if (m_api)
        m_api->on_event(16);
}

void TVCBasic::onTransitionRemoved(OBSSource source)
{
    if (m_api)
        m_api->on_event(16);
    // Forget the cut transition before it goes, so that no later use reaches a removed source.
    if (cutTransition == source.Get())
        cutTransition = nullptr;
    // An open properties window must not go on editing the removed transition.
    ClosePropertiesWindowForSource(source);
}

void TVCBasic::OnTransitionSet()
{
    if (m_api)
        m_api->on_event(14);
}

void TVCBasic::OnTransitionDurationValueChanged(int value)
{
    if (m_api)
        m_api->dispatchFrontendEvent(0, {value});
}

// ---- transition menus

namespace {

// The duration box the two transition menus end with.
QSpinBox *menuDurationBox(QWidget *parent, int value)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QStringLiteral("transitionDuration"));
    // The range comes before the value, so the box clamps it: 30 shows as 50 and 25000 as 20000.
    // Callers connect after this returns, so filling the box stores nothing.
    box->setRange(50, 20000);
    box->setSingleStep(50);
    box->setSuffix(QStringLiteral("ms"));
    box->setValue(value);
    return box;
}

} // namespace

// Edits the current scene's private settings, which StartTransition reads at the next switch. The
// handlers look up the current scene when they run, not the one the menu was built for.
QMenu *TVCBasic::CreatePerSceneTransitionMenu()
{
    TVCSceneListView *panel = scenePanel();
    auto *menu = new QMenu(TVCApplication::LocaleText("TransitionOverride"), panel);
    OBSSourceAutoRelease scene = GetCurrentScene();
    // Without a scene an empty data object stands in, so the reads below still give an empty name
    // and the default duration.
    OBSDataAutoRelease own = scene ? obs_source_get_private_settings(scene) : obs_data_create();
    // Must stay equal to the default in StartTransition, or the menu would show another duration
    // than the one used.
    obs_data_set_default_int(own, "transition_duration", 300);
    const QString chosen = QString::fromUtf8(obs_data_get_string(own, "transition"));
    const int duration = int(obs_data_get_int(own, "transition_duration"));

    auto choose = [this]() {
        tvc_ui_step(false, kMenuModule, "Scene Transition Override", "Click", __FILE__, __LINE__);
        // sender() is valid only while a signal is being delivered, so this lambda must not be
        // called directly.
        auto *action = qobject_cast<QAction *>(sender());
        OBSSourceAutoRelease current = GetCurrentScene();
        TVCSceneListView *scenes = scenePanel();
        if (!action || !current)
            return;
        const int index = action->property("transition_index").toInt();
        OBSDataAutoRelease settings = obs_source_get_private_settings(current);
        if (index == -1) {
            // StartTransition takes an empty name as no override.
            obs_data_set_string(settings, "transition", "");
            tvc_info(false, kMenuModule, __FILE__, __LINE__, 0, "Scene Transition Name is empty.");
            return;
        }
        OBSSource transition = scenes ? scenes->GetTransition(index) : OBSSource();
        const char *name = transition ? obs_source_get_name(transition) : nullptr;
        // The name is stored rather than the index, because StartTransition finds the transition
        // by name.
        obs_data_set_string(settings, "transition", name ? name : "");
        tvc_info(false, kMenuModule, __FILE__, __LINE__, 1, "Scene Transition Name is %s.", name ? name : "null");
    };

    const int count = panel ? panel->GetTransitionCount() : 0;
    // Index -1 is the "None" entry: two transitions give -1, 0 and 1. Without a panel the count is
    // 0, so the panel is not touched.
    for (int i = -1; i < count; ++i) {
        OBSSource transition = i >= 0 ? panel->GetTransition(i) : OBSSource();
        const QString name = transition ? QString::fromUtf8(obs_source_get_name(transition)) : QString();
        QAction *action = menu->addAction(name.isEmpty() ? TVCApplication::LocaleText("None") : name);
        action->setProperty("transition_index", i);
        action->setCheckable(true);
        // "None" has an empty name and so is checked when nothing is stored. A stored name missing
        // from the list leaves all entries unchecked.
        action->setChecked(name == chosen);
        connect(action, &QAction::triggered, this, choose);
    }
    menu->addSeparator();
    QSpinBox *box = menuDurationBox(menu, duration);
    connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int value) {
        tvc_ui_step(false, kMenuModule, "Scene Transition Duration", "Edit", __FILE__, __LINE__);
        OBSSourceAutoRelease current = GetCurrentScene();
        if (!current)
            return;
        OBSDataAutoRelease settings = obs_source_get_private_settings(current);
        obs_data_set_int(settings, "transition_duration", value);
        tvc_info(false, kMenuModule, __FILE__, __LINE__, 1, "Scene Transition Duration is %d ms.", value);
    });
    auto *boxAction = new QWidgetAction(menu);
    boxAction->setDefaultWidget(box);
    menu->addAction(boxAction);
    return menu;
}

// Builds the menu for the show or hide transition of the current scene item, as chosen by visible.
// The item is looked up again on each click, so a handler does nothing once no item is selected.
QMenu *TVCBasic::CreateVisibilityTransitionMenu(bool visible, QWidget *parent)
{
    auto *menu = new QMenu(TVCApplication::LocaleText(visible ? "ShowTransition" : "HideTransition"), parent);
    OBSSceneItem item = GetCurrentSceneItem();
    // The item keeps ownership of this transition, so it is not released here.
    obs_source_t *current = item ? obs_sceneitem_get_transition(item, visible) : nullptr;
    const char *currentId = current ? obs_source_get_id(current) : nullptr;
    int duration = item ? int(obs_sceneitem_get_transition_duration(item, visible)) : 0;
    // A stored 0 means no duration was set: with a general duration of 500 ms, the box then shows
    // 500.
    if (duration < 1)
        duration = GetTransitionDuration();

    // The duration is used for the log only and is the value from when the menu was built.
    auto choose = [this, visible](const QString &id, int shownDuration) {
        const QByteArray step = QStringLiteral("User selected transition : %1 %2 ; duration : %3ms ")
                                    .arg(visible ? QStringLiteral("show") : QStringLiteral("hide"), id)
                                    .arg(shownDuration)
                                    .toUtf8();
        tvc_ui_step(false, kMenuModule, step.constData(), "Click", __FILE__, __LINE__);
        OBSSceneItem target = GetCurrentSceneItem();
        if (!target)
            return;
        if (id.isEmpty()) {
            obs_sceneitem_set_transition(target, visible, nullptr);
            return;
        }
        obs_source_t *transition = obs_sceneitem_get_transition(target, visible);
        const QByteArray type = id.toUtf8();
        // Picking the type already in use keeps the existing source with its settings and just
        // opens its properties.
        if (!transition || strcmp(obs_source_get_id(transition), type.constData()) != 0) {
            const QString name = QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(target))) +
                                 QLatin1Char(' ') +
                                 TVCApplication::LocaleText(visible ? "ShowTransition" : "HideTransition");
            OBSSourceAutoRelease created = obs_source_create_private(type.constData(), name.toUtf8().constData(), nullptr);
            obs_sceneitem_set_transition(target, visible, created);
            // A duration that is already set survives a change of type.
            if (obs_sceneitem_get_transition_duration(target, visible) < 1)
                obs_sceneitem_set_transition_duration(target, visible, uint32_t(GetTransitionDuration()));
            // Read back from the item, which now holds the transition. If creation failed this is
            // null and no window opens.
            transition = obs_sceneitem_get_transition(target, visible);
        }
        if (transition && obs_source_configurable(transition))
            CreatePropertiesWindow(OBSSource(transition), false, nullptr, 0);
    };

    QAction *none = menu->addAction(TVCApplication::LocaleText("None"));
    none->setProperty("transition_id", QString());
    none->setCheckable(true);
    none->setChecked(!current);
    const char *id = nullptr;
    // Types with settings are offered here too, unlike in InitDefaultTransitions, since their
    // properties can be edited per item.
    for (size_t i = 0; obs_enum_transition_types(i, &id); ++i) {
        QAction *action = menu->addAction(QString::fromUtf8(obs_source_get_display_name(id)));
        action->setProperty("transition_id", QString::fromUtf8(id));
        action->setCheckable(true);
        action->setChecked(currentId && strcmp(currentId, id) == 0);
    }
    // Connected before the entries below are added. "Properties" carries no transition_id, so
    // hooked up here it would read as empty and remove the transition.
    for (QAction *action : menu->actions())
        connect(action, &QAction::triggered, this, [choose, action, duration]() {
            choose(action->property("transition_id").toString(), duration);
        });

    menu->addSeparator();
    QSpinBox *box = menuDurationBox(menu, duration);
    connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, visible](int value) {
        if (OBSSceneItem target = GetCurrentSceneItem())
            obs_sceneitem_set_transition_duration(target, visible, uint32_t(value));
    });
    auto *boxAction = new QWidgetAction(menu);
    boxAction->setDefaultWidget(box);
    menu->addAction(boxAction);

    // Offered only if the transition set when the menu is built has settings.
    if (current && obs_source_configurable(current)) {
        menu->addSeparator();
        menu->addAction(TVCApplication::LocaleText("Properties"), this,
                        visible ? &TVCBasic::on_actionShowTransitionProperties_triggered
                                : &TVCBasic::on_actionHideTransitionProperties_triggered);
    }
    return menu;
}

void TVCBasic::on_actionShowTransitionProperties_triggered()
{
    OBSSceneItem item = GetCurrentSceneItem();
    // The item may have lost its transition, or the selection may be gone, since the menu was
    // built; then nothing opens.
    if (obs_source_t *transition = item ? obs_sceneitem_get_transition(item, true) : nullptr)
        CreatePropertiesWindow(OBSSource(transition), false, nullptr, 0);
}

void TVCBasic::on_actionHideTransitionProperties_triggered()
{
    OBSSceneItem item = GetCurrentSceneItem();
    // False selects the hide transition, matching the flag the menu was built with.
    if (obs_source_t *transition = item ? obs_sceneitem_get_transition(item, false) : nullptr)
        CreatePropertiesWindow(OBSSource(transition), false, nullptr, 0);
}
