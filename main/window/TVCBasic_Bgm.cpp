// The background-music dock of the main window: its creation and showing, and the media signals
// of the background-music sources, forwarded to it.
#include "TVCBasic.h"

#include "TVCBackgroundMusicView.h"
#include "TVCBasicMetaTypes.h"
#include "SourceTree.h"
#include "TVCSceneDataMgr.h"
#include "TVCSceneItemView.h"
#include "TVCBasicProperties.h"
#include "TVCBasicForm.h"

#include <QMetaObject>

#include <cstring>

namespace {

// The source is borrowed from the signal's parameters: no reference is taken, so it is for use
// inside the handler only.
obs_source_t *sourceOf(calldata_t *params)
{
    return static_cast<obs_source_t *>(calldata_ptr(params, "source"));
}

// The dock and the source's name, or null when there is no window, dock or named source.
TVCBackgroundMusicView *dockFor(calldata_t *params, QString &name)
{
    // Each lookup runs only if the one before it gave something, so the single test of the text
    // covers a signal without a source, a missing main window, a dock not yet made and a source
    // without a name.
    obs_source_t *source = sourceOf(params);
    TVCBasic *main = source ? TVCBasic::Get() : nullptr;
    TVCBackgroundMusicView *dock = main ? main->backgroundMusicView() : nullptr;
    const char *text = dock ? obs_source_get_name(source) : nullptr;
    if (!text)
        return nullptr;
    // The name is copied here because the queued call reads it after the handler has returned,
    // when the source may be gone.
    name = QString::fromUtf8(text);
    return dock;
}

// The type id decides, not the name; a null source, or one without an id, counts as no background
// music.
bool isBgmSource(obs_source_t *source)
{
    const char *id = source ? obs_source_get_id(source) : nullptr;
    return id && strcmp(id, kBgmSourceId) == 0;
}

bool isBgmItem(obs_sceneitem_t *item)
{
    return item && isBgmSource(obs_sceneitem_get_source(item));
}

QString sourceNameOf(obs_sceneitem_t *item)
{
    const char *name = obs_source_get_name(obs_sceneitem_get_source(item));
    return QString::fromUtf8(name ? name : "");
}

// Bottom item first; a group's own items before the group; each found item goes to the front,
// so the list runs from the top of the source list down.
bool collectBgmItems(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    // With A at the bottom, then a group holding B and C, then D on top, the list grows as A; B A;
    // C B A; D C B A. The group's scene is walked with the same callback and the same list.
    auto *list = static_cast<BgmSourceVecType *>(param);
    if (obs_sceneitem_is_group(item))
        obs_scene_enum_items(obs_sceneitem_group_get_scene(item), collectBgmItems, param);
    if (isBgmItem(item))
        list->insert(list->begin(), {sourceNameOf(item), item});
    // True keeps the enumeration going; false would end it at this item.
    return true;
}

// A null scene gives an empty list, so callers can pass the result of obs_scene_from_source
// without a test.
BgmSourceVecType bgmItemsOf(obs_scene_t *scene)
{
    BgmSourceVecType list;
    if (scene)
        obs_scene_enum_items(scene, collectBgmItems, &list);
    return list;
}

// The slot is looked up by name when the call is made: a misspelled name or a wrong argument type
// still compiles and fails only at run time. Queued arguments are copied, so their types must be
// known to Qt's meta-type system.
template<typename... Args> void invokeDock(TVCBackgroundMusicView *dock, const char *slot, Args... args)
{
    if (dock)
        QMetaObject::invokeMethod(dock, slot, Qt::QueuedConnection, args...);
}

// The address travels as a plain number and holds no reference, so the item may be gone by the
// time the queued slot runs.
qulonglong addressOf(obs_sceneitem_t *item)
{
    return reinterpret_cast<qulonglong>(item);
}

} // namespace

// libobs runs a signal handler on the thread that raised the signal. The dock is a widget, so this
// handler and the three after it only post a call to the dock's own thread.
void TVCBasic::BgmMediaStateChanged(void *, calldata_t *params)
{
    QString name;
    TVCBackgroundMusicView *dock = dockFor(params, name);
    if (!dock)
        return;
    // The state the change was about: a song's opening may be over when the state is read, and
    // the dock must still see it (it answers each opening).
    long long state = 0;
    // A signal that carries no state parameter falls back to the state the source has now.
    if (!calldata_get_int(params, "state", &state))
        state = obs_source_media_get_state(sourceOf(params));
    QMetaObject::invokeMethod(dock, "OnMediaStateChanged", Qt::QueuedConnection, Q_ARG(QString, name),
                              Q_ARG(obs_media_state, static_cast<obs_media_state>(state)));
}

void TVCBasic::BgmMediaLoad(void *, calldata_t *params)
{
    QString name;
    // calldata_bool gives false for a parameter the signal does not carry, so a missing flag reads
    // as not loading or not open.
    if (TVCBackgroundMusicView *dock = dockFor(params, name))
        QMetaObject::invokeMethod(dock, "UpdateLoadUIState", Qt::QueuedConnection, Q_ARG(QString, name),
                                  Q_ARG(bool, calldata_bool(params, "load")),
                                  Q_ARG(bool, calldata_bool(params, "is_open")));
}

void TVCBasic::BgmMediaPropertiesChanged(void *, calldata_t *params)
{
    QString name;
    if (TVCBackgroundMusicView *dock = dockFor(params, name))
        QMetaObject::invokeMethod(dock, "OnPropertiesChanged", Qt::QueuedConnection, Q_ARG(QString, name));
}

void TVCBasic::BgmMediaRestart(void *, calldata_t *params)
{
    QString name;
    if (TVCBackgroundMusicView *dock = dockFor(params, name))
        QMetaObject::invokeMethod(dock, "OnMediaRestarted", Qt::QueuedConnection, Q_ARG(QString, name));
}

// Null until createBackgroundMusicView has run; callers must test it.
TVCBackgroundMusicView *TVCBasic::backgroundMusicView() const
{
    return bgmView;
}

void TVCBasic::createBackgroundMusicView()
{
    if (bgmView)
        return;
    TVCBgmHost host;
    // These callbacks hold the main window's pointer, so they must not outlive it; the destroyed
    // handler below replaces them. They are registered before the view is made, which puts them in
    // place from its constructor on.
    host.enumAllBgmSource = [this]() { return EnumAllBgmSource(); };
    host.currentSceneBgmSourceList = [this]() { return GetCurrentSceneBgmSourceList(); };
    host.selectBgmSourceName = [this](QString &name, quint64 &item) { return GetSelectBgmSourceName(name, item); };
    host.disconnectMediaSignals = &TVCBasic::DisconnectBgmMediaSignals;
    TVCBgmHost::Register(host);

    auto *view = new TVCBackgroundMusicView(nullptr, TVCDpiHelper());
    bgmView = view;
    // A window without a parent: it goes with the main window.
    connect(this, &QObject::destroyed, view, [view]() {
        // QObject's destructor emits destroyed, when the TVCBasic part of the window is already
        // gone. Empty callbacks therefore go in first, so that nothing the view does while it is
        // deleted can reach the window through them.
        TVCBgmHost::Register(TVCBgmHost());
        delete view;
    });
    connect(
        view, &TVCBackgroundMusicView::RefreshSourceProperty, this,
        [this](const QString &sourceName, bool) {
            // Only a properties window open on the named source is reloaded; with another source,
            // or no such window, the signal has no effect.
            auto *properties = qobject_cast<TVCBasicProperties *>(propertiesWindow.data());
            if (!properties)
                return;
            // The reference keeps the source alive while its name is compared.
            OBSSource edited = properties->GetSource();
            const char *name = edited ? obs_source_get_name(edited) : nullptr;
            if (name && sourceName == QString::fromUtf8(name))
                properties->ReloadProperties();
        },
        Qt::QueuedConnection);
}

// The first call only runs the creation; later calls flip the visibility.
void TVCBasic::OnBgmClicked()
{
    if (!bgmView)
        createBackgroundMusicView();
    else
        SetBgmViewVisible(!bgmView->isVisible());
}

void TVCBasic::OnSetBgmViewVisible(bool state)
{
    // A request to hide a dock that was never made creates nothing.
    if (bgmView)
        SetBgmViewVisible(state);
    else if (state)
        OnBgmClicked();
}

void TVCBasic::SetBgmViewVisible(bool visible)
{
    if (!bgmView)
        return;
    // Shown first, then raised, so that a dock already open behind other windows comes to the
    // front as well.
    bgmView->setVisible(visible);
    if (visible)
        bgmView->raise();
}

bool TVCBasic::GetBgmViewVisible() const
{
    return bgmView && bgmView->isVisible();
}

void TVCBasic::AddBgmItem(OBSSceneItem item)
{
    if (!bgmView || !item)
        return;
    // A group is no music source itself but may hold some: the dock gets one OnSceneChanged
    // instead of a call for each inner item.
    if (isBgmItem(item))
        invokeDock(bgmView.data(), "AddSourceAndRefresh", Q_ARG(QString, sourceNameOf(item)),
                   Q_ARG(qulonglong, addressOf(item)));
    else if (obs_sceneitem_is_group(item))
        invokeDock(bgmView.data(), "OnSceneChanged");
}

void TVCBasic::RemoveBgmItem(OBSSceneItem item)
{
    if (!bgmView || !item)
        return;
    if (obs_sceneitem_is_group(item)) {
        // The inner items are collected now, while the group still has them, and each is posted as
        // its own removal.
        for (const auto &[name, inner] : bgmItemsOf(obs_sceneitem_group_get_scene(item)))
            invokeDock(bgmView.data(), "RemoveSourceAndRefresh", Q_ARG(QString, name), Q_ARG(qulonglong, addressOf(inner)));
    } else if (isBgmItem(item)) {
        invokeDock(bgmView.data(), "RemoveSourceAndRefresh", Q_ARG(QString, sourceNameOf(item)),
                   Q_ARG(qulonglong, addressOf(item)));
    }
}

void TVCBasic::RemoveBgmList(obs_scene_t *scene)
{
    if (!bgmView || !scene)
        return;
    // The whole list goes in one queued call, so BgmSourceVecType itself must be a registered
    // meta-type.
    invokeDock(bgmView.data(), "RemoveBgmSourceList", Q_ARG(BgmSourceVecType, bgmItemsOf(scene)));
}

void TVCBasic::SetBgmItemSelected(OBSSceneItem item, bool isSelected)
{
    if (!item || !bgmView || !isBgmItem(item))
        return;
    // Finds the topmost selected music item of the current scene. If nothing is selected and the
    // call is about a deselection, the dock is not told.
    obs_sceneitem_t *selectedItem = nullptr;
    for (const auto &[name, each] : GetCurrentSceneBgmSourceList()) {
        if (obs_sceneitem_selected(each)) {
            selectedItem = each;
            break;
        }
    }
    if (!isSelected && !selectedItem)
        return;
    // The given item is reported unless the selected one plays a different source. Two items of
    // the same source therefore keep the item the caller named.
    obs_sceneitem_t *target = item.Get();
    if (selectedItem && obs_sceneitem_get_source(selectedItem) != obs_sceneitem_get_source(item))
        target = selectedItem;
    invokeDock(bgmView.data(), "SetSourceSelect", Q_ARG(QString, sourceNameOf(target)),
               Q_ARG(qulonglong, addressOf(target)), Q_ARG(bool, isSelected));
}

void TVCBasic::SetBgmItemVisible(OBSSceneItem item, bool isVisible)
{
    // isBgmItem also turns away a null item, so no separate test is needed.
    if (!bgmView || !isBgmItem(item))
        return;
    invokeDock(bgmView.data(), "SetSourceVisible", Q_ARG(QString, sourceNameOf(item)),
               Q_ARG(qulonglong, addressOf(item)), Q_ARG(bool, isVisible));
}

void TVCBasic::RenameBgmSourceName(obs_sceneitem_t *sceneItem, QString newName, QString prevName)
{
    // A direct call, not a queued one: the dock has handled the new name before this returns. The
    // item serves only as a null test.
    if (bgmView && sceneItem)
        bgmView->RenameSourceName(newName, prevName);
}

void TVCBasic::ReorderBgmSourceList()
{
    if (bgmView)
        bgmView->OnSceneChanged();
}

void TVCBasic::StopAllBgmSources()
{
    if (bgmView)
        bgmView->StopAllBgmSources();
}

BgmSourceVecType TVCBasic::EnumAllBgmSource() const
{
    BgmSourceVecType all;
    // Each scene's items go in front of those gathered so far. Scenes holding a, b and then c give
    // c, a, b: the scenes come out reversed, the order inside each is kept. A source used in two
    // scenes appears twice.
    for (const auto &entry : TVCSceneDataMgr::instance()->getDataList(QString())) {
        if (!entry.second)
            continue;
        OBSSource sceneSource = entry.second->GetScene();
        BgmSourceVecType items = bgmItemsOf(obs_scene_from_source(sceneSource));
        all.insert(all.begin(), items.begin(), items.end());
    }
    return all;
}

BgmSourceVecType TVCBasic::GetCurrentSceneBgmSourceList() const
{
    return bgmItemsOf(currentScene());
}

obs_sceneitem_t *TVCBasic::GetCurrentSceneItemBySourceName(QString name) const
{
    // The first match from the top wins when the scene shows the same source more than once.
    for (const auto &[itemName, item] : GetCurrentSceneBgmSourceList())
        if (itemName == name)
            return item;
    return nullptr;
}

obs_sceneitem_t *TVCBasic::GetSceneItemBySourceName(QString name) const
{
    // Scenes are searched in the order of the data list, and the first one with a match wins,
    // whichever scene is current.
    for (const auto &entry : TVCSceneDataMgr::instance()->getDataList(QString())) {
        if (!entry.second)
            continue;
        OBSSource sceneSource = entry.second->GetScene();
        for (const auto &[itemName, item] : bgmItemsOf(obs_scene_from_source(sceneSource)))
            if (itemName == name)
                return item;
    }
    return nullptr;
}

bool TVCBasic::GetSelectBgmSourceName(QString &selectSourceName, quint64 &item) const
{
    if (!ui || !ui->sources)
        return false;
    // Reads the rows of the source list and takes the first music item that is both selected and
    // visible. When there is none, both output arguments stay as the caller set them.
    for (int row = 0; row < ui->sources->Count(); ++row) {
        OBSSceneItem each = ui->sources->Get(row);
        if (isBgmItem(each) && obs_sceneitem_selected(each) && obs_sceneitem_visible(each)) {
            selectSourceName = sourceNameOf(each);
            item = addressOf(each);
            return true;
        }
    }
    return false;
}
