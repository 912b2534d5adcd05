/*
 * Keeps the panel of scene tiles: it adds, places, selects, renames and removes them, while their
 * order and their names as keys live in TVCSceneDataMgr. RefreshLayout turns that order into
 * positions and decides which tiles render, so it has to follow each change of the list or the
 * view. With a main window around the panel, clicks and new scenes go to it as scene switches;
 * without one, a click marks the tile directly. Tiles handed to KeepTiles are released and bound
 * again by AddSceneItem. The transition calls are passed on to a dialog owned by the panel.
 */
#include "TVCSceneListView.h"

#include "NameDialog.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCDpiHelper.h"
#include "TVCFloatScrollBarScrollArea.h"
#include "TVCMessageBox.h"
#include "TVCSceneDataMgr.h"
#include "TVCSceneItemView.h"
#include "TVCSceneTransitionsView.h"
#include "TVCComboBox.h"
#include "TVCScrollAreaContent.h"
#include "invoke-if-present.h"

#include <tracelog.h>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr const char *kSceneModule = "main/scene";
constexpr int kGridMargin = 19;
// Distance between the left edges of neighbouring tiles: 127 less the tile width of 112 leaves a
// gap of 15. These sizes are unscaled and go through TVCDpiHelper before use.
constexpr int kGridPitch = 127;
constexpr int kTileWidth = 112;
constexpr int kTileHeight = 155;
constexpr int kRowHeight = 40;
// In method 0 only this many tiles from the top of the list are told to render; see RefreshLayout.
constexpr int kLiveTiles = 10;

// The main window that holds the panel in its form; null for a panel on its own.
TVCMainWindow *mainWindowOf(const QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *main = qobject_cast<TVCMainWindow *>(parent))
            return main;
    }
    return nullptr;
}

// Trims the ends and turns each inner run of white space into one space, so "  My   scene "
// becomes "My scene" and a name of blanks becomes empty.
QString simplified(const QString &text)
{
    return text.simplified();
}

// Looks among sources in general and not only scenes, so a new scene name also may not repeat that
// of another source. The lookup returns a reference, which the local variable releases.
bool sourceExists(const QString &name)
{
    OBSSourceAutoRelease source = obs_get_source_by_name(name.toUtf8().constData());
    return source != nullptr;
}

// Falls back to the key, so a missing translation still gives visible text.
QString localeText(const char *key)
{
    const QString text = TVCApplication::LocaleText(key);
    return text.isEmpty() ? QString::fromUtf8(key) : text;
}

// Scene items showing the scene named name, in scene and its groups.
void collectNested(obs_scene_t *scene, const char *name, std::vector<OBSSceneItem> &items)
{
    // The enumeration takes a plain function pointer, which cannot capture, so name and result
    // list travel through the void pointer.
    struct Walk {
        const char *name;
        std::vector<OBSSceneItem> *items;
    } walk{name, &items};
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            auto *w = static_cast<Walk *>(param);
            obs_source_t *source = obs_sceneitem_get_source(item);
            const char *id = obs_source_get_id(source);
            // Groups are searched by recursion, but a nested scene is not entered; the caller
            // covers those by running over the scene of each tile. Matches are only collected,
            // with a reference each, so nothing is removed during the enumeration.
            if (obs_sceneitem_is_group(item))
                collectNested(obs_sceneitem_group_get_scene(item), w->name, *w->items);
            else if (id && strcmp(id, "scene") == 0 && strcmp(obs_source_get_name(source), w->name) == 0)
                w->items->push_back(item);
            return true;
        },
        &walk);
}

} // namespace

TVCSceneListView::TVCSceneListView(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TVCSceneListView"));
    resize(360, 685);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scrollArea = new TVCFloatScrollBarScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidgetResizable(true);
    m_content = new TVCScrollAreaContent;
    m_content->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    // The content is created without a parent; setWidget gives it to the scroll area, which then
    // owns it and the tiles in it.
    m_scrollArea->setWidget(m_content);
    layout->addWidget(m_scrollArea);

    // The transitions dialog, hidden until the transition button shows it.
    m_transitionsView = new TVCSceneTransitionsView(this);
    m_transitionsView->hide();

    connect(m_scrollArea, &TVCFloatScrollBarScrollArea::ScrollBarVisibleChanged, this,
            &TVCSceneListView::OnScrollBarVisibleChanged);
    connect(m_content, &TVCScrollAreaContent::DragFinished, this, &TVCSceneListView::OnDragFinished);
    connect(m_content, &TVCScrollAreaContent::DragMoving, this, [this](int, int yPos) {
        QScrollBar *bar = m_scrollArea->verticalScrollBar();
        // The scroll bar limits the value to its own range, so a drag past either end needs no
        // check here.
        bar->setValue(bar->value() + yPos);
    });
    connect(m_content, &TVCScrollAreaContent::resizeEventChanged, this,
            [this](bool changed) { RefreshLayout(changed); });
    connect(&m_refreshTimer, &QTimer::timeout, this, &TVCSceneListView::RefreshSceneThumbnail);
    OnLiveStatus(false);
    OnRecordStatus(false);
}

TVCSceneListView::~TVCSceneListView()
{
    m_refreshTimer.stop();
}

// Takes methods 0 to 2 and ignores others as well as the present one. The method is stored even
// when there are no tiles, because AddSceneItem gives it to those that come later.
void TVCSceneListView::SetSceneDisplayMethod(int method)
{
    if (method < 0 || method > 2 || method == m_displayMethod)
        return;
    m_displayMethod = method;
    const TVCSceneDataMgr::SceneList list = TVCSceneDataMgr::instance()->getDataList();
    if (list.isEmpty())
        return;
    // Each tile must have the new method before the thumbnails are refreshed, since
    // RefreshThumbnail goes by the tile's own copy.
    for (const auto &entry : list)
        entry.second->SetDisplayMethod(method);
    if (method == 1) {
        RefreshSceneThumbnail();
        StartRefreshThumbnailTimer();
    } else {
        StopRefreshThumbnailTimer();
        RefreshSceneThumbnail();
    }
    RefreshLayout(true);
}

// The flag is not used: each tile reads the present state itself in RefreshBadge. The record,
// studio mode and scene switch handlers work the same way.
void TVCSceneListView::OnLiveStatus(bool)
{
    AsyncRefreshSceneBadge();
}

void TVCSceneListView::OnRecordStatus(bool)
{
    AsyncRefreshSceneBadge();
}

void TVCSceneListView::OnStudioModeStatus(bool)
{
    AsyncRefreshSceneBadge();
}

void TVCSceneListView::OnSceneSwitched()
{
    AsyncRefreshSceneBadge();
}

void TVCSceneListView::AsyncRefreshSceneBadge()
{
    // Called by name, so RefreshSceneBadge must stay known to the meta-object system under exactly
    // this name; a mismatch shows only at run time. Queuing lets the change that caused the call
    // finish first.
    QMetaObject::invokeMethod(this, "RefreshSceneBadge", Qt::QueuedConnection);
}

void TVCSceneListView::RefreshSceneBadge()
{
    for (const auto &entry : TVCSceneDataMgr::instance()->getDataList())
        entry.second->RefreshBadge();
}

// The transition calls go to the transitions dialog.

OBSSource TVCSceneListView::GetCurrentTransition() const
{
    // Here and in the calls below, a missing dialog gives an empty result, or 300 for the
    // duration, and setters do nothing.
    return m_transitionsView ? m_transitionsView->GetCurrentTransition() : OBSSource();
}

void TVCSceneListView::SetCurrentTransition(obs_source_t *transition)
{
    if (m_transitionsView)
        m_transitionsView->SetCurrentTransition(transition);
}

QComboBox *TVCSceneListView::GetTransitionCombobox() const
{
    return m_transitionsView ? m_transitionsView->GetTransitionCombobox() : nullptr;
}

QSpinBox *TVCSceneListView::GetTransitionDurationSpinBox() const
{
    return m_transitionsView ? m_transitionsView->GetTransitionDurationSpinBox() : nullptr;
}

int TVCSceneListView::GetTransitionDuration() const
{
    return m_transitionsView ? m_transitionsView->GetTransitionDuration() : 300;
}

void TVCSceneListView::SetTransitionDuration(int duration)
{
    if (m_transitionsView)
        m_transitionsView->SetTransitionDuration(duration);
}

obs_source_t *TVCSceneListView::FindTransition(const char *name) const
{
    return m_transitionsView ? m_transitionsView->FindTransition(name) : nullptr;
}

OBSSource TVCSceneListView::GetTransition(int index) const
{
    return m_transitionsView ? m_transitionsView->GetTransition(index) : OBSSource();
}

int TVCSceneListView::GetTransitionCount() const
{
    return m_transitionsView ? m_transitionsView->GetTransitionCount() : 0;
}

void TVCSceneListView::InitTransition(obs_source_t *transition)
{
    TVCSceneTransitionsView::InitTransition(transition);
}

void TVCSceneListView::AddTransitions(const QList<OBSSource> &transitions)
{
    if (m_transitionsView)
        m_transitionsView->AddTransitions(transitions);
}

void TVCSceneListView::EnableTransitionWidgets(bool enable)
{
    if (m_transitionsView)
        m_transitionsView->EnableTransitionWidgets(enable);
}

void TVCSceneListView::LoadTransitions(obs_data_array_t *transitions, obs_source_t *cutTransition, int duration,
                                       const QString &currentName)
{
    if (m_transitionsView)
        m_transitionsView->LoadTransitions(transitions, cutTransition, duration, currentName);
}

OBSDataArray TVCSceneListView::GetTransitionSaveArray() const
{
    return m_transitionsView ? m_transitionsView->SaveTransitions() : OBSDataArray();
}

QString TVCSceneListView::GetCurrentTransitionName() const
{
    // Holds a reference while the name is read and copied.
    OBSSource current = GetCurrentTransition();
    return current ? QString::fromUtf8(obs_source_get_name(current)) : QString();
}

void TVCSceneListView::ClearTransitions()
{
    if (m_transitionsView)
        m_transitionsView->ClearTransitions();
}

void TVCSceneListView::AddSceneItem(const QString &name, obs_source_t *scene, bool loading)
{
    AddSceneItem(name, scene, SignalContainer<OBSScene>(), loading);
}

// Takes a tile already listed under the name, else a kept one, else makes a new one. The tile is
// not placed here; it gets its position and is shown in the next RefreshLayout.
void TVCSceneListView::AddSceneItem(const QString &name, obs_source_t *scene,
                                    const SignalContainer<OBSScene> &container, bool loading)
{
    TVCSceneItemView *item = TVCSceneDataMgr::instance()->findData(name);
    if (!item && !m_keptTiles.isEmpty()) {
        // One kept under the same name (a collection loaded again) keeps its texts.
        qsizetype kept = m_keptTiles.size() - 1;
        for (qsizetype i = 0; i < m_keptTiles.size(); ++i) {
            if (m_keptTiles[i]->GetName() == name) {
                kept = i;
                break;
            }
        }
        item = m_keptTiles.takeAt(kept);
        item->Rebind(name, scene, container);
        // A load's tiles get their badges in one pass when they are placed.
        if (loading)
            m_badgesStale = true;
        else
            QMetaObject::invokeMethod(item, &TVCSceneItemView::RefreshBadge, Qt::QueuedConnection);
        // Kept tiles are not in the data list, so a change of the view in the meantime has passed
        // them by.
        if (item->GetDisplayMethod() != m_displayMethod)
            item->SetDisplayMethod(m_displayMethod);
    } else if (!item) {
        item = new TVCSceneItemView(name, scene, m_displayMethod, m_content);
        item->SetSignalContainer(container);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Connected only when a tile is made. A kept tile still has these connections, and
        // repeating them would deliver each click twice.
        connect(item, &TVCSceneItemView::MouseButtonClicked, this, &TVCSceneListView::OnMouseButtonClicked);
        connect(item, &TVCSceneItemView::ModifyButtonClicked, this, &TVCSceneListView::OnModifySceneButtonClicked);
        connect(item, &TVCSceneItemView::DeleteButtonClicked, this, &TVCSceneListView::OnDeleteSceneButtonClicked);
        connect(item, &TVCSceneItemView::FinishingEditName, this, &TVCSceneListView::OnFinishingEditName);
    }
    TVCSceneDataMgr::instance()->addData(name, item);
    // Comes after addData, because SetCurrentItem finds the tile through the data list. While
    // loading, no tile is made current here.
    if (!loading)
        SetCurrentItem(item);
}

void TVCSceneListView::DeleteSceneItem(const QString &name)
{
    TVCSceneItemView *next = TVCSceneDataMgr::instance()->deleteData(name);
    TVCMainWindow *main = mainWindowOf(this);
    // No current tile left means that the removed one was current, or that none was. If another is
    // still marked, the selection stays and the returned neighbour is not used.
    if (!GetCurrentItem()) {
        if (next && main)
            main->SetCurrentScene(next->GetScene(), false);
        else if (next)
            SetCurrentItem(next);
        else if (main && TVCSceneDataMgr::instance()->getSceneCount() == 0)
            // The last tile went: the removed scene does not stay on air.
            main->SetCurrentScene(nullptr, true);
    }
    RefreshLayout(true);
    setFocus();
    // Saved last, so the project is written with the new selection.
    if (main)
        main->SaveProject();
}

// Places tiles row by row in list order. Unscaled, a content 360 wide gives (360 - 19) / 127 = 2
// columns, so the tile at index 5 goes to row 2, column 1, at x = 19 + 127 = 146 and y = 2 * 155 =
// 310. In the text view there is one column of rows over the full width.
void TVCSceneListView::RefreshLayout(bool scrollToCurrent)
{
    const bool grid = m_displayMethod != 2;
    const int margin = grid ? TVCDpiHelper::calculate(m_content, kGridMargin) : 0;
    const int pitch = TVCDpiHelper::calculate(m_content, kGridPitch);
    const int tileHeight = TVCDpiHelper::calculate(m_content, grid ? kTileHeight : kRowHeight);
    int tileWidth = TVCDpiHelper::calculate(m_content, kTileWidth);
    int columns = 1;
    if (grid) {
        columns = (m_content->width() - margin) / pitch;
        // A content narrower than margin and pitch together gives 0, which would then be a divisor
        // below.
        if (columns <= 0)
            columns = 1;
    } else {
        tileWidth = m_content->width();
        // The bar floats over the content, so the rows leave room for it.
        // OnScrollBarVisibleChanged runs the layout again when that changes.
        if (m_scrollArea->verticalScrollBar()->isVisible())
            tileWidth -= 10;
    }

    const QRect visible = m_content->visibleRegion().boundingRect();
    const TVCSceneDataMgr::SceneList list = TVCSceneDataMgr::instance()->getDataList();
    int bottom = 0;
    int currentTop = -1;
    bool currentVisible = false;
    for (int i = 0; i < list.size(); ++i) {
        TVCSceneItemView *tile = list[i].second;
        // A null entry still uses up its index, so its cell stays empty.
        if (!tile)
            continue;
        const int row = i / columns;
        const int column = i % columns;
        const QRect geometry(grid ? margin + column * pitch : 0, row * tileHeight, tileWidth, tileHeight);
        tile->setGeometry(geometry);
        tile->setFixedHeight(tileHeight);
        tile->show();
        tile->RestyleAfterRelease();
        // Method 0 renders the first ten tiles, method 1 all of them and method 2 none. The tile
        // at index 12 is therefore passed false in method 0 and true in method 1.
        tile->SetRenderFlag(grid && (i < kLiveTiles || m_displayMethod != 0));
        if (tile->IsCurrent()) {
            tile->OnCurrentItemChanged(true);
            currentTop = geometry.top();
            currentVisible = visible.contains(geometry);
        }
        bottom = geometry.bottom();
    }
    // QRect::bottom is the last row of pixels inside the rectangle, one less than the height
    // needed: a last tile at y = 310 with height 155 has bottom 464 and needs 465.
    m_content->setMinimumHeight(list.isEmpty() ? 1 : bottom + 1);
    // A current tile already in full view does not move the list. Without any current tile the
    // list goes back to the top.
    if (scrollToCurrent && !currentVisible)
        m_scrollArea->verticalScrollBar()->setValue(currentTop < 0 ? 0 : currentTop);
}

void TVCSceneListView::PlaceTiles(bool scrollToCurrent)
{
    // Set by AddSceneItem during a load. One queued pass then covers all tiles reused in that
    // load, and the mark is cleared so that later placements do not repeat it.
    if (std::exchange(m_badgesStale, false))
        AsyncRefreshSceneBadge();
    RefreshLayout(scrollToCurrent);
    TVCDpiHelper::dpiDynamicUpdate(this, false);
}

void TVCSceneListView::CreateSceneDisplays()
{
    for (const auto &entry : TVCSceneDataMgr::instance()->getDataList())
        entry.second->CreateDisplay();
}

bool TVCSceneListView::HasTile(const QString &name, const obs_source_t *scene) const
{
    for (const auto &entry : TVCSceneDataMgr::instance()->getDataList()) {
        // Both must match: a tile that shows the scene under an older name does not count.
        if (entry.second && entry.second->Shows(scene) && entry.second->GetName() == name)
            return true;
    }
    return false;
}

QList<TVCSceneItemView *> TVCSceneListView::FindItems(const QString &name) const
{
    QList<TVCSceneItemView *> found;
    for (const auto &entry : TVCSceneDataMgr::instance()->getDataList()) {
        if (entry.second && entry.second->GetName() == name)
            found.append(entry.second);
    }
    return found;
}

// The current mark is kept only in the tiles, so it is searched for. Null means that no tile is
// marked.
TVCSceneItemView *TVCSceneListView::GetCurrentItem() const
{
    for (const auto &entry : TVCSceneDataMgr::instance()->getDataList()) {
        if (entry.second && entry.second->IsCurrent())
            return entry.second;
    }
    return nullptr;
}

// Sets the flag on the tile whose list key equals the item's name and clears it on the others.
// Keys and tile names must therefore agree, which ApplySceneName sees to on a rename. The main
// window is given the scene before the tile is marked.
void TVCSceneListView::SetCurrentItem(const TVCSceneItemView *item)
{
    if (!item)
        return;
    TVCMainWindow *main = mainWindowOf(this);
    for (const auto &entry : TVCSceneDataMgr::instance()->getDataList()) {
        TVCSceneItemView *tile = entry.second;
        if (!tile)
            continue;
        const bool current = entry.first == item->GetName();
        if (current && main)
            main->SetSceneFromSceneView(obs_scene_from_source(tile->GetScene()));
        tile->SetCurrentFlag(current);
    }
}

void TVCSceneListView::SetCurrentItem(QString name)
{
    if (TVCSceneItemView *tile = TVCSceneDataMgr::instance()->findData(name))
        SetCurrentItem(tile);
}

void TVCSceneListView::OnAddSceneButtonClicked()
{
    for (;;) {
        tvc_ui_step(false, kSceneModule, "Add Scene", "Click", __FILE__, __LINE__);
        QString pattern = localeText("Basic.Main.DefaultSceneName.Text");
        // Without its number the proposal would never change while a source holds it.
        if (!pattern.contains(QLatin1String("%1")))
            pattern += QStringLiteral(" %1");
        QString proposal;
        // Counting starts at 2 and stops at the first free name: with a pattern of "Scene %1" and
        // "Scene 2" taken, "Scene 3" is proposed.
        for (int i = 2;; ++i) {
            proposal = pattern.arg(i);
            if (!sourceExists(proposal))
                break;
        }
        std::string entered;
        if (!NameDialog::AskForName(this, localeText("Basic.Main.AddSceneDlg.Title"),
                                    localeText("Basic.Main.AddSceneDlg.Text"), entered, proposal, 100))
            return;
        // The checks below run on the cleaned name, the same text the scene is created with. Each
        // refusal shows a warning and asks again with a fresh proposal; only cancelling or success
        // leaves the loop.
        const QString name = simplified(QString::fromStdString(entered));
        if (name.isEmpty()) {
            TVCMessageBox::warning(this, localeText("NoNameEntered.Title"), localeText("NoNameEntered.Text"));
            continue;
        }
        if (sourceExists(name)) {
            TVCMessageBox::warning(this, localeText("NameExists.Title"), localeText("NameExists.Text"));
            continue;
        }
        // The local reference is released on return. No tile is added in this method.
        OBSSceneAutoRelease scene = obs_scene_create(name.toUtf8().constData());
        if (TVCMainWindow *main = mainWindowOf(this))
            main->SetCurrentScene(obs_scene_get_source(scene), false);
        return;
    }
}

void TVCSceneListView::OnSceneSwitchEffectBtnClicked()
{
    tvc_ui_step(false, kSceneModule, "scene transition", "Click", __FILE__, __LINE__);
    if (!m_transitionsView)
        m_transitionsView = new TVCSceneTransitionsView(this);
    m_transitionsView->show();
    m_transitionsView->raise();
}

void TVCSceneListView::OnDragFinished()
{
    // The tiles are put in their places before the project is saved and the main window is told of
    // the new order.
    RefreshLayout(true);
    if (TVCMainWindow *main = mainWindowOf(this)) {
        main->SaveProject();
        tvc_invoke_if_present(main, "ScenesReordered()", Qt::DirectConnection);
    }
}

void TVCSceneListView::OnDeleteSceneButtonClicked(const TVCSceneItemView *item)
{
    TVCMainWindow *main = mainWindowOf(this);
    // A reference of its own, so that the source outlives its tile should that go during the
    // dialog or the removal.
    const OBSSource source = item ? item->GetScene() : OBSSource();
    if (!source || !main)
        return;
    QWidget *parent = main->GetMainView() ? main->GetMainView() : static_cast<QWidget *>(main);
    if (!main->ConfirmSourceRemoval(source, parent))
        return;

    struct Forget {
        TVCMainWindow *main;
        bool done = false;
    } forget{main};
    // Passes the scene's items to CheckItemRemoved until one call returns true; the false returned
    // by the callback then ends the enumeration.
    obs_scene_enum_items(
        obs_scene_from_source(source),
        [](obs_scene_t *, obs_sceneitem_t *sceneItem, void *param) {
            auto *f = static_cast<Forget *>(param);
            if (!f->done && f->main->CheckItemRemoved(OBSSceneItem(sceneItem)))
                f->done = true;
            return !f->done;
        },
        &forget);

    // A scene nested in other scenes goes from them too.
    std::vector<OBSSceneItem> nested;
    // A copy of the name, independent of the source it was read from.
    const QByteArray name = QByteArray(obs_source_get_name(source));
    for (const auto &entry : TVCSceneDataMgr::instance()->getDataList()) {
        if (obs_scene_t *scene = obs_scene_from_source(entry.second->GetScene()))
            collectNested(scene, name.constData(), nested);
    }
    // Runs after all scenes have been searched, so no item list changes while it is being
    // enumerated. A scene shown in two scenes and in a group of a third gives three items to
    // remove.
    for (const OBSSceneItem &sceneItem : nested)
        obs_sceneitem_remove(sceneItem);
    obs_source_remove(source);
}

void TVCSceneListView::StartRefreshThumbnailTimer()
{
    // Leaves a running timer alone, since starting it again would begin its five seconds anew.
    // Needs m_displayMethod to be 1 already, so SetSceneDisplayMethod stores the method first.
    if (!m_refreshTimer.isActive() && m_displayMethod == 1)
        m_refreshTimer.start(5000);
}

void TVCSceneListView::StopRefreshThumbnailTimer()
{
    if (m_refreshTimer.isActive())
        m_refreshTimer.stop();
}

void TVCSceneListView::RefreshSceneThumbnail()
{
    for (const auto &entry : TVCSceneDataMgr::instance()->getDataList())
        entry.second->RefreshThumbnail();
}

void TVCSceneListView::OnScrollBarVisibleChanged(bool)
{
    // Only the text rows depend on the bar's visibility for their width. The layout is queued
    // until the change is complete, and false keeps the list from jumping to the current tile.
    if (m_displayMethod == 2)
        QMetaObject::invokeMethod(this, [this] { RefreshLayout(false); }, Qt::QueuedConnection);
}

// Without a main window the tile is marked directly. With one, the switch is left to the main
// window and this method marks nothing itself; a click on the scene already current does nothing.
void TVCSceneListView::OnMouseButtonClicked(const TVCSceneItemView *item)
{
    TVCMainWindow *main = mainWindowOf(this);
    if (!item)
        return;
    if (!main) {
        SetCurrentItem(item);
        return;
    }
    obs_scene_t *current = main->currentScene();
    if (current && obs_scene_get_source(current) == item->GetScene().Get())
        return;
    main->SetCurrentScene(item->GetScene(), false);
    main->OnScenesCurrentItemChanged();
}

// The tile has opened its own editor before it emits this signal, so nothing remains to be done.
void TVCSceneListView::OnModifySceneButtonClicked(const TVCSceneItemView *) {}

void TVCSceneListView::OnFinishingEditName(QString text, TVCSceneItemView *item)
{
    if (item)
        ApplySceneName(item, item->GetScene(), text);
}

// Returns true only when the scene was really renamed. Unchanged text ends quietly; an empty or
// taken name gives a warning, and the tile shows the scene's present name again.
bool TVCSceneListView::ApplySceneName(TVCSceneItemView *item, obs_source_t *scene, const QString &text)
{
    if (!item || !scene)
        return false;
    const QString current = QString::fromUtf8(obs_source_get_name(scene));
    if (text == current)
        return false;
    const QString name = simplified(text);
    const bool exists = sourceExists(name);
    if (exists || name.isEmpty()) {
        item->SetName(current);
        QWidget *parent = mainWindowOf(this) ? static_cast<QWidget *>(mainWindowOf(this)) : this;
        if (exists)
            TVCMessageBox::warning(parent, localeText("NameExists.Title"), localeText("NameExists.Text"));
        else
            TVCMessageBox::warning(parent, localeText("NoNameEntered.Title"), localeText("NoNameEntered.Text"));
        return false;
    }
    // The tile takes the name first, because obs_source_set_name signals the rename to its
    // listeners before it returns. The list key follows, so that lookups by name find the tile
    // again.
    item->SetName(name);
    obs_source_set_name(scene, name.toUtf8().constData());
    TVCSceneDataMgr::instance()->renameData(current, name);
    emit SceneRenameFinished();
    return true;
}

// Takes over the tiles passed in: each is either released and kept or deleted. Of 70 idle tiles,
// with none kept so far, the first 64 stay and the last 6 are deleted.
void TVCSceneListView::KeepTiles(const QList<TVCSceneItemView *> &tiles)
{
    constexpr int kMaxKept = 64;
    for (TVCSceneItemView *tile : tiles) {
        // A tile being renamed or held by another parent is not reused.
        if (!m_keepTiles || m_keptTiles.size() >= kMaxKept || tile->IsEditing() || tile->parentWidget() != m_content) {
            tile->SetRenderFlag(false);
            delete tile;
            continue;
        }
        tile->Release();
        m_keptTiles.append(tile);
    }
}

void TVCSceneListView::DropKeptTiles()
{
    // From here on KeepTiles deletes what it is given. The member list is emptied before the tiles
    // go, so it never holds pointers to deleted ones.
    m_keepTiles = false;
    const QList<TVCSceneItemView *> tiles = m_keptTiles;
    m_keptTiles.clear();
    qDeleteAll(tiles);
}

void TVCSceneListView::ClearSceneItems()
{
    const TVCSceneDataMgr::SceneList list = TVCSceneDataMgr::instance()->getDataList();
    // The manager's list is emptied before the deletions, because each tile's destructor calls
    // back into the manager. The loop runs over the local copy.
    TVCSceneDataMgr::instance()->setDataList({});
    for (const auto &entry : list) {
        entry.second->SetRenderFlag(false);
        delete entry.second;
    }
}

void TVCSceneListView::contextMenuEvent(QContextMenuEvent *event)
{
    TVCMainWindow *main = mainWindowOf(this);
    if (main) {
        // The menu is for the current tile, not for the one under the mouse. With no current tile
        // the main window is not asked for one.
        if (TVCSceneItemView *current = GetCurrentItem())
            main->OnScenesCustomContextMenuRequested(current);
    }
    QFrame::contextMenuEvent(event);
}

void TVCSceneListView::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Gives the content the size of the scroll area, since RefreshLayout works out its columns and
    // row widths from the content's width.
    m_content->resize(m_scrollArea->width(), m_scrollArea->height());
}
