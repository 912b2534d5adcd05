/*
 * Answers the calls that plug-ins and the program's own code make to the studio: the stock
 * obs_frontend slots and a further tvc set, forwarded to the main window and to the program's
 * singletons. A static registration hands a maker to TVCFrontendApi; Create then publishes the new
 * object as the frontend callbacks, and the object it replaces lives on until its window is
 * destroyed. Some slots run a function on the main thread and wait for its answer, others send a
 * slot name and return at once, and many call the window directly. Stock events arrive in on_event
 * and extension events in tvc_on_event; both walk a snapshot of the registered callbacks, so a
 * callback may change the lists while it runs.
 */
#include "TVCStudioAPI.h"
#include "TVCBeautyPlugin.h"
#include "TVCLaboratory.h"
#include "TVCLaboratoryManage.h"
#include "TVCRemoteChatManage.h"

#include "TVCStickerDataHandler.h"
#include "frontkit-update.h"
#include "TVCBrowserPanels.h"
#include "TVCContactMail.h"
#include "account-urls.h"
#include "TVCNoticeHandler.h"
#include "TVCUpdateCheck.h"

#include "TVCMotionFileManager.h"
#include "TVCMotionImageListView.h"
#include "TextMotionTemplateDataHelper.h"

#include "BasicOutputHandler.h"
#include "BrowserDock.h"
#include "LoginUserInfo.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCBasic.h"
#include "TVCBasicForm.h"
#include "TVCBrowserView.h"
#include "TVCChannelDataAPI.h"
#include "TVCChannelLoginView.h"
#include "TVCKeltoShoppingLIVEAPI.h"
#include "TVCMainView.h"
#include "TVCNetworkMonitor.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKeltoShoppingLIVE.h"
#include "TVCPopupMenu.h"
#include "TVCSceneDataMgr.h"
#include "TVCSceneItemView.h"
#include "TVCSceneListView.h"
#include "TVCVarnoData.h"
#include "VolControl.h"
#include "app-state.h"
#include "browser-panel.h"
#include "get_win_ver.h"
#include "global-config.h"
#include "libnetclient.h"
#include "obs-ext.h"
#include "confined-delete.h"
#include "paths.h"
#include "pixmap-helpers.h"
#include "tracelog.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <util/config-file.h>
#include <util/platform.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

// The sign-out steps below log under this module name.
constexpr const char *kLogoutModule = "logout";

// ---- calls into the main thread that wait for their answer

// Waiting callers: woken when their call ran, when it was dropped unrun (its receiver went) and
// when the application quits.
std::mutex g_waitMutex;
// One condition variable serves all waiting callers, hence notify_all below: each waiter checks
// its own PendingCall again, and waking a single one could pick a caller whose call has not
// finished.
std::condition_variable g_waitDone;
// Guarded by g_waitMutex. Once set it stays set, so from then on callers from other threads get
// false without posting anything.
bool g_quitting = false;

// State shared by the waiting caller and the posted function. The function writes result first and
// done is set afterwards under g_waitMutex, so a waiter that sees done under that mutex also sees
// the final result.
struct PendingCall {
    bool done = false;
    // Stays false when the function is dropped unrun, which makes a dropped call answer false.
    bool result = false;
};

// Marks the call done when the posted function object goes, run or not.
struct PendingFinisher {
    // Held through a shared_ptr, because the posted lambda may be copied on its way. The
    // destructor then runs once, when the last holder lets go.
    explicit PendingFinisher(std::shared_ptr<PendingCall> c) : call(std::move(c)) {}
    // A copy would run the destructor a second time and report the call as done while it may still
    // be waiting in the queue.
    PendingFinisher(const PendingFinisher &) = delete;
    PendingFinisher &operator=(const PendingFinisher &) = delete;
    std::shared_ptr<PendingCall> call;
    ~PendingFinisher()
    {
        // Setting done without the mutex could fall between a waiter's check and its going to
        // sleep; the notification would then be missed.
        std::lock_guard<std::mutex> lock(g_waitMutex);
        call->done = true;
        g_waitDone.notify_all();
    }
};

// Called by each Create but connects just once. Without an application object it leaves the flag
// unset, so that a later Create tries again.
void watchApplicationQuit()
{
    static bool watching = false;
    QCoreApplication *app = QCoreApplication::instance();
    if (watching || !app)
        return;
    watching = true;
    // No context object is needed: the handler touches nothing but the file-level wait state. It
    // wakes the callers still waiting, since after the quit their posted calls may not be run any
    // more.
    QObject::connect(app, &QCoreApplication::aboutToQuit, [] {
        std::lock_guard<std::mutex> lock(g_waitMutex);
        g_quitting = true;
        g_waitDone.notify_all();
    });
}

// Without an application object the answer is yes: there is no other thread's event loop to hand
// the call to, so callers go on directly.
bool onApplicationThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Runs fn on the main window's thread and returns its answer. Directly on the application's
// thread; from another thread the caller waits, but returns false at once when the main window is
// gone, the application exits, or the call is dropped because the window went meanwhile.
bool callOnMainThread(TVCBasic *main, const std::function<bool()> &fn)
{
    // Posting and waiting here would block for good, as the waiting thread is the very one that
    // has to run the posted call.
    if (onApplicationThread())
        return main ? fn() : false;
    // Refused before posting, because a call posted this late might find no event loop left to run
    // it.
    if (!main || tvc_get_app_exiting() || QCoreApplication::closingDown())
        return false;
    {
        std::lock_guard<std::mutex> lock(g_waitMutex);
        // Read under the lock that the quit handler takes. A quit that starts after this check is
        // caught by the predicate of the wait below.
        if (g_quitting)
            return false;
    }
    auto call = std::make_shared<PendingCall>();
    auto finisher = std::make_shared<PendingFinisher>(call);
    // The window may be destroyed between posting and running, so the lambda checks this pointer
    // before it calls fn. That is why callers can capture the plain main pointer in their fn.
    QPointer<TVCBasic> window = main;
    const bool posted = QMetaObject::invokeMethod(
        main,
        [window, fn, call, finisher]() {
            if (window)
                call->result = fn();
        },
        Qt::QueuedConnection);
    // The caller's own reference has to go before the wait. Kept, it would hold the finisher alive
    // until this function returns, so done would not be set and the wait would end only with the
    // quit.
    finisher.reset();
    if (!posted)
        return false;
    std::unique_lock<std::mutex> lock(g_waitMutex);
    // The predicate is checked before the first sleep too, so a call that finished in the meantime
    // costs no wait. When a quit ends the wait, fn may still be in the queue; fn must therefore
    // hold what it uses by value and not refer to the caller's locals.
    g_waitDone.wait(lock, [&] { return call->done || g_quitting; });
    // After a quit done may still be false; result is then left unread and the caller gets false.
    return call->done && call->result;
}

// Sends a slot by its name: at once on the window's thread, queued from another. True means that
// the call was accepted, not that it has run. The name is looked up at run time, so a renamed slot
// still compiles here but is no longer reached.
bool invokeOnMain(TVCBasic *main, const char *slot)
{
    return main && QMetaObject::invokeMethod(main, slot, Qt::AutoConnection);
}

// Registries of (callback, data) pairs keep one entry per pair, in registration order.
template<typename Entry> void addOnce(std::vector<Entry> &entries, const Entry &entry)
{
    // Both parts of the pair count: adding (f, p) twice leaves one entry, while (f, q) becomes a
    // second one.
    if (std::find(entries.begin(), entries.end(), entry) == entries.end())
        entries.push_back(entry);
}

// One removal is enough, since addOnce keeps a pair from being stored twice. A pair that is not
// registered changes nothing.
template<typename Entry> void removeFirst(std::vector<Entry> &entries, const Entry &entry)
{
    const auto it = std::find(entries.begin(), entries.end(), entry);
    if (it != entries.end())
        entries.erase(it);
}

// The copy comes from libobs's allocator, so whoever receives it releases it with bfree. Null
// stays null.
char *copyOrNull(const char *text)
{
    return text ? bstrdup(text) : nullptr;
}

// Null as long as there is no application object; the callers below check for it.
config_t *appGlobalConfig()
{
    auto *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

// The collection and profile names in the order of their menus.
std::vector<std::string> enumSceneCollections()
{
    std::vector<std::string> names;
    TVCBasic::EnumSceneCollections([&names](const char *name, const char *) {
        names.emplace_back(name);
        return true;
    });
    return names;
}

std::vector<std::string> enumProfiles()
{
    std::vector<std::string> names;
    TVCBasic::EnumProfiles([&names](const char *name, const char *) {
        names.emplace_back(name);
        return true;
    });
    return names;
}

} // namespace

// ---- the object and the program's own listeners

namespace {

// The main window, below this folder, makes its object through the hub.
[[maybe_unused]] const bool makerRegistered = TVCFrontendApi::registerMaker([](TVCMainWindow *main) -> TVCFrontendApi * {
    // The cast is unchecked, so the window handed to the maker has to be a TVCBasic. Static
    // initialisation only registers this lambda; the object is made when the maker is called.
    return TVCStudioAPI::Create(static_cast<TVCBasic *>(main));
});

// The object Create registered last.
TVCStudioAPI *g_registered = nullptr;

} // namespace

// Makes the object, publishes it and retires its predecessor. The new object is in place before
// the old one may be deleted, so the published pointer does not pass through a deleted object.
// Callers do not own the result: Release deletes the current object, and retire sees to a replaced
// one.
TVCStudioAPI *TVCStudioAPI::Create(TVCBasic *main)
{
    auto *api = new TVCStudioAPI;
    api->m_main = main;
    watchApplicationQuit();
    // Taken before g_registered is overwritten; it is needed for retire below.
    TVCStudioAPI *previous = g_registered;
    g_registered = api;
    tvc_frontend_set_callbacks_internal(api);
    if (previous)
        previous->retire();
    return api;
}

// Deletes the object registered last; a second call finds none and does nothing. Objects replaced
// earlier are not reached from here, as they end with their windows.
void TVCStudioAPI::Release()
{
    TVCStudioAPI *api = g_registered;
    if (!api)
        return;
    g_registered = nullptr;
    // Callbacks that somebody else has published since are left in place; only this object's own
    // registration is withdrawn, and that before the object is deleted.
    if (tvc_frontend_get_callbacks() == api)
        tvc_frontend_set_callbacks_internal(nullptr);
    delete api;
}

// Puts off the deletion of a replaced object until its window is destroyed, so that code which
// still holds the old pointer can go on using it for as long as the window lives. Without a window
// the object is deleted on the spot, so the caller must not touch it afterwards.
void TVCStudioAPI::retire()
{
    if (TVCBasic *main = m_main.data())
        QObject::connect(main, &QObject::destroyed, [this] { delete this; });
    else
        delete this;
}

void TVCStudioAPI::setMainWindow(TVCBasic *main)
{
    m_main = main;
}

// Prefers the window this object was given and falls back on the program's current one when that
// is gone. The result may still be null. Slots that read m_main directly do without the fallback.
TVCBasic *TVCStudioAPI::mainWindow() const
{
    return m_main ? m_main.data() : TVCBasic::Get();
}

void TVCStudioAPI::addEventCallback(const EventCallback &callback, void *data, const QList<int> &filter,
                                    EventKind kind)
{
    // An empty function would throw when an event calls it, so it is not stored.
    if (!callback)
        return;
    // Unlike the stock registry, this list takes duplicates. The record's plain callback pointer
    // is left unset, and removeTvcEventCallback looks for exactly that pointer, so it does not
    // find records added here.
    auto record = std::make_shared<TvcEventCallback>();
    record->data = data;
    record->function = callback;
    // An empty filter stands for every event of the chosen kind.
    record->events = filter;
    record->kind = kind;
    tvcEventCallbacks.append(record);
}

// Reaches the records of the Extension kind; those of the Stock kind are served by on_event.
void TVCStudioAPI::dispatchFrontendEvent(int event, const QVariantList &args)
{
    tvc_on_event(event, args);
}

// ---- stock slots

void *TVCStudioAPI::obs_frontend_get_main_window()
{
    // Without the fallback of mainWindow: null once this object's own window is gone.
    return m_main.data();
}

void *TVCStudioAPI::obs_frontend_get_main_window_handle()
{
    TVCBasic *main = mainWindow();
    // Qt creates the native window here if the widget has none yet.
    return main ? reinterpret_cast<void *>(main->winId()) : nullptr;
}

void *TVCStudioAPI::obs_frontend_get_system_tray()
{
    TVCBasic *main = mainWindow();
    return main ? main->GetSystemTray() : nullptr;
}

// Appends the scenes in the order of the scene list's data. Each pushed entry carries a reference
// of its own, which passes to the caller together with the list.
void TVCStudioAPI::obs_frontend_get_scenes(struct obs_frontend_source_list *sources)
{
    for (const auto &entry : TVCSceneDataMgr::instance()->getDataList()) {
        auto *tile = qobject_cast<TVCSceneItemView *>(entry.second);
        OBSSource scene = tile ? tile->GetScene() : OBSSource();
        // obs_source_get_ref gives null for a source that is already being destroyed; such a scene
        // is left out.
        obs_source_t *ref = scene ? obs_source_get_ref(scene) : nullptr;
        if (ref)
            da_push_back(sources->sources, &ref);
    }
}

obs_source_t *TVCStudioAPI::obs_frontend_get_current_scene()
{
    TVCBasic *main = mainWindow();
    if (!main)
        return nullptr;
    // In preview/program mode the current scene is the one on program. The scene being edited is
    // answered by obs_frontend_get_current_preview_scene instead.
    if (main->IsPreviewProgramMode()) {
        OBSSource program = main->ProgramSceneSource();
        return program ? obs_source_get_ref(program) : nullptr;
    }
    return main->GetCurrentScene();
}

void TVCStudioAPI::obs_frontend_set_current_scene(obs_source_t *scene)
{
    TVCBasic *main = mainWindow();
    // Holds a reference until the function has run, whatever the caller does with its own pointer.
    OBSSource source = scene;
    // Waits for the main thread, so a caller from another thread normally finds the change carried
    // out on return. With a null window the function is not run, so main is not dereferenced.
    callOnMainThread(main, [main, source]() {
        // In preview/program mode a new current scene has to reach the program side, which takes a
        // transition; otherwise the scene is selected directly.
        if (main->IsPreviewProgramMode())
            main->TransitionToScene(source);
        else
            main->SetCurrentScene(source, false);
        return true;
    });
}

void TVCStudioAPI::obs_frontend_get_transitions(struct obs_frontend_source_list *sources)
{
    TVCBasic *main = mainWindow();
    QComboBox *box = main ? main->GetTransitionCombobox() : nullptr;
    // The null check sits in the loop condition: without a window or combo box the list stays as
    // it was.
    for (int i = 0; box && i < box->count(); ++i) {
        const QVariant data = box->itemData(i);
        // Box entries that carry no source are passed over, so positions in the result need not
        // match those in the box.
        if (!data.canConvert<OBSSource>())
            continue;
        OBSSource transition = data.value<OBSSource>();
        if (!transition)
            continue;
        obs_source_t *ref = obs_source_get_ref(transition);
        if (ref)
            da_push_back(sources->sources, &ref);
    }
}

obs_source_t *TVCStudioAPI::obs_frontend_get_current_transition()
{
    TVCBasic *main = mainWindow();
    OBSSource transition = main ? main->GetCurrentTransition() : OBSSource();
    return transition ? obs_source_get_ref(transition) : nullptr;
}

void TVCStudioAPI::obs_frontend_set_current_transition(obs_source_t *transition)
{
    TVCBasic *main = mainWindow();
    // The transition is set through the scene panel, so the request is dropped when the window,
    // its form or the panel is missing.
    if (!main || !main->form() || !main->form()->scenesFrame)
        return;
    QPointer<TVCSceneListView> panel = main->form()->scenesFrame;
    OBSSource source = transition;
    // Direct on the application's thread, queued from another and not waited for. A caller on
    // another thread may thus still read the old transition right afterwards.
    QMetaObject::invokeMethod(
        panel,
        [panel, source]() {
            if (panel)
                panel->SetCurrentTransition(source);
        },
        onApplicationThread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

int TVCStudioAPI::obs_frontend_get_transition_duration()
{
    TVCBasic *main = mainWindow();
    return main ? main->GetTransitionDuration() : 300;
}

void TVCStudioAPI::obs_frontend_set_transition_duration(int duration)
{
    TVCBasic *main = mainWindow();
    if (!main || !main->form() || !main->form()->scenesFrame)
        return;
    QPointer<TVCSceneListView> panel = main->form()->scenesFrame;
    // Waits for the panel, in contrast to the setter of the transition itself. The panel is
    // checked again on the main thread, as it may have gone since.
    callOnMainThread(main, [panel, duration]() {
        if (panel)
            panel->SetTransitionDuration(duration);
        return true;
    });
}

void TVCStudioAPI::obs_frontend_get_scene_collections(std::vector<std::string> &strings)
{
    const std::vector<std::string> names = enumSceneCollections();
    // Appends to what the caller's vector already holds and does not clear it first.
    strings.insert(strings.end(), names.begin(), names.end());
}

char *TVCStudioAPI::obs_frontend_get_current_scene_collection()
{
    // Read from the global configuration, not from the window, so the name is there even without a
    // main window. The caller receives a copy to free.
    config_t *global = appGlobalConfig();
    return copyOrNull(global ? config_get_string(global, "Basic", "SceneCollection") : nullptr);
}

// Switches the collection or the profile by playing the user's click in the menu, so both ways run
// through the same handlers. The name must equal the entry's text, case included; an unknown name
// changes nothing.
void TVCStudioAPI::selectMenuEntry(QWidget *menu, const char *name)
{
    if (!menu || !name)
        return;
    const QString text = QString::fromUtf8(name);
    for (QAction *action : menu->actions()) {
        // Entries for a collection or profile carry the file_name property. It keeps a menu
        // command that happens to bear the same text from being picked.
        if (!action->property("file_name").isValid() || action->text() != text)
            continue;
        QMenu *submenu = action->menu();
        if (!submenu || submenu->actions().isEmpty())
            continue;
        // The first action of the entry's submenu stands for choosing it. Emitting the signal,
        // unlike QAction::trigger, also reaches the handler when the action is disabled.
        emit submenu->actions().first()->triggered(false);
        return;
    }
}

void TVCStudioAPI::obs_frontend_set_current_scene_collection(const char *collection)
{
    TVCBasic *main = mainWindow();
    if (main && main->form())
        selectMenuEntry(main->form()->sceneCollectionMenu, collection);
}

bool TVCStudioAPI::obs_frontend_add_scene_collection(const char *name)
{
    TVCBasic *main = mainWindow();
    // A null name becomes an empty text, which is passed on like any other.
    const QString text = QString::fromUtf8(name ? name : "");
    return callOnMainThread(main, [main, text]() {
        bool result = false;
        // Already on the main thread here, so the direct call fills result before it returns. If
        // the slot cannot be invoked, result keeps its false.
        QMetaObject::invokeMethod(main, "AddSceneCollection", Qt::DirectConnection, Q_RETURN_ARG(bool, result),
                                  Q_ARG(bool, true), Q_ARG(QString, text), Q_ARG(QString, QString()),
                                  Q_ARG(QString, QString()));
        return result;
    });
}

void TVCStudioAPI::obs_frontend_get_profiles(std::vector<std::string> &strings)
{
    const std::vector<std::string> names = enumProfiles();
    strings.insert(strings.end(), names.begin(), names.end());
}

char *TVCStudioAPI::obs_frontend_get_current_profile()
{
    config_t *global = appGlobalConfig();
    return copyOrNull(global ? config_get_string(global, "Basic", "Profile") : nullptr);
}

void TVCStudioAPI::obs_frontend_set_current_profile(const char *profile)
{
    TVCBasic *main = mainWindow();
    if (main && main->form())
        selectMenuEntry(main->form()->profileMenu, profile);
}

void TVCStudioAPI::obs_frontend_streaming_start()
{
    // From another thread this only queues the request, so obs_frontend_streaming_active may still
    // answer false when this returns. The same holds for the recording and replay buffer requests
    // below.
    invokeOnMain(mainWindow(), "StartStreaming");
}

void TVCStudioAPI::obs_frontend_streaming_stop()
{
    invokeOnMain(mainWindow(), "StopStreaming");
}

bool TVCStudioAPI::obs_frontend_streaming_active()
{
    // Reads the flag and does not ask the window, so no call to the main thread is needed.
    return streaming_active.load();
}

void TVCStudioAPI::obs_frontend_recording_start()
{
    invokeOnMain(mainWindow(), "StartRecording");
}

void TVCStudioAPI::obs_frontend_recording_stop()
{
    invokeOnMain(mainWindow(), "StopRecording");
}

bool TVCStudioAPI::obs_frontend_recording_active()
{
    return recording_active.load();
}

void TVCStudioAPI::obs_frontend_recording_pause(bool pause)
{
    invokeOnMain(mainWindow(), pause ? "PauseRecording" : "UnpauseRecording");
}

bool TVCStudioAPI::obs_frontend_recording_paused()
{
    return recording_paused.load();
}

void TVCStudioAPI::obs_frontend_replay_buffer_start()
{
    invokeOnMain(mainWindow(), "StartReplayBuffer");
}

void TVCStudioAPI::obs_frontend_replay_buffer_save()
{
    invokeOnMain(mainWindow(), "ReplayBufferSave");
}

void TVCStudioAPI::obs_frontend_replay_buffer_stop()
{
    invokeOnMain(mainWindow(), "StopReplayBuffer");
}

bool TVCStudioAPI::obs_frontend_replay_buffer_active()
{
    return replaybuf_active.load();
}

// Shared by both tools menu slots. It returns null when the window or its menu is not there.
QAction *TVCStudioAPI::addToolsMenuAction(const char *name)
{
    TVCBasic *main = mainWindow();
    QMenu *tools = main && main->form() ? main->form()->menuTools : nullptr;
    if (!tools)
        return nullptr;
    // The menu is switched on as soon as it gets an entry.
    tools->setEnabled(true);
    QAction *action = tools->addAction(QString::fromUtf8(name ? name : ""));
    if (action && name) {
        // An entry that does not come from one of the program's own modules is recorded with the
        // DLL name of the loading module. The property is set in both cases, true for an external
        // module and false for an own one.
        const bool own = obs_is_internal_loading_module();
        if (!own)
            obs_add_external_module_dll_info(obs_get_external_loading_module_dll_name(), "null", name);
        action->setProperty("isThirdPartyPlugins", !own);
    }
    return action;
}

void *TVCStudioAPI::obs_frontend_add_tools_menu_qaction(const char *name)
{
    return addToolsMenuAction(name);
}

void TVCStudioAPI::obs_frontend_add_tools_menu_item(const char *name, obs_frontend_cb callback, void *private_data)
{
    QAction *action = addToolsMenuAction(name);
    // The connection has no context object and ends with the action. Until then private_data is
    // handed to the callback on each click, so it has to stay valid as long as the menu entry
    // does.
    if (action && callback)
        QObject::connect(action, &QAction::triggered, [callback, private_data]() { callback(private_data); });
}

// Docks are not taken through this slot: whatever is passed, the answer is null.
void *TVCStudioAPI::obs_frontend_add_dock(void *)
{
    return nullptr;
}

void TVCStudioAPI::obs_frontend_add_event_callback(obs_frontend_event_cb callback, void *private_data)
{
    addOnce(eventCallbacks, EventEntry{callback, private_data});
}

void TVCStudioAPI::obs_frontend_remove_event_callback(obs_frontend_event_cb callback, void *private_data)
{
    // Takes the same pair that was added. Called from within a callback it also keeps the removed
    // one from being reached in the round under way, because on_event checks the live list.
    removeFirst(eventCallbacks, EventEntry{callback, private_data});
}

obs_output_t *TVCStudioAPI::obs_frontend_get_streaming_output()
{
    TVCBasic *main = mainWindow();
    BasicOutputHandler *handler = main ? main->GetOutputHandler() : nullptr;
    // The caller gets a reference of its own and has to release it.
    return handler ? obs_output_get_ref(handler->streamOutput) : nullptr;
}

obs_output_t *TVCStudioAPI::obs_frontend_get_recording_output()
{
    TVCBasic *main = mainWindow();
    BasicOutputHandler *handler = main ? main->GetOutputHandler() : nullptr;
    return handler ? obs_output_get_ref(handler->fileOutput) : nullptr;
}

obs_output_t *TVCStudioAPI::obs_frontend_get_replay_buffer_output()
{
    TVCBasic *main = mainWindow();
    BasicOutputHandler *handler = main ? main->GetOutputHandler() : nullptr;
    return handler ? obs_output_get_ref(handler->replayBuffer) : nullptr;
}

config_t *TVCStudioAPI::obs_frontend_get_profile_config()
{
    TVCBasic *main = mainWindow();
    return main ? main->GetProfileConfig() : nullptr;
}

config_t *TVCStudioAPI::obs_frontend_get_global_config()
{
    return appGlobalConfig();
}

void TVCStudioAPI::obs_frontend_save()
{
    // Called directly on the caller's thread, whereas the two defer slots below go through the
    // window's event queue when they come from another thread.
    if (TVCBasic *main = mainWindow())
        main->SaveProject();
}

void TVCStudioAPI::obs_frontend_defer_save_begin()
{
    invokeOnMain(mainWindow(), "DeferSaveBegin");
}

void TVCStudioAPI::obs_frontend_defer_save_end()
{
    invokeOnMain(mainWindow(), "DeferSaveEnd");
}

void TVCStudioAPI::obs_frontend_add_save_callback(obs_frontend_save_cb callback, void *private_data)
{
    addOnce(saveCallbacks, SaveEntry{callback, private_data});
}

void TVCStudioAPI::obs_frontend_remove_save_callback(obs_frontend_save_cb callback, void *private_data)
{
    removeFirst(saveCallbacks, SaveEntry{callback, private_data});
}

void TVCStudioAPI::obs_frontend_add_preload_callback(obs_frontend_save_cb callback, void *private_data)
{
    // Kept apart from the save callbacks: on_preload serves this list, while on_load and on_save
    // share the other. The same pair may stand in both.
    addOnce(preloadCallbacks, SaveEntry{callback, private_data});
}

void TVCStudioAPI::obs_frontend_remove_preload_callback(obs_frontend_save_cb callback, void *private_data)
{
    removeFirst(preloadCallbacks, SaveEntry{callback, private_data});
}

void TVCStudioAPI::obs_frontend_push_ui_translation(obs_frontend_translate_ui_cb translate)
{
    // Hooks form a stack with the newest in front. After pushing A and then B, a pop takes B away
    // and leaves A.
    if (auto *app = TVCApplication::Get())
        app->TranslatorHooks().emplace_front(translate);
}

void TVCStudioAPI::obs_frontend_pop_ui_translation()
{
    auto *app = TVCApplication::Get();
    // pop_front on an empty list is undefined, so a pop without a matching push is ignored.
    if (app && !app->TranslatorHooks().empty())
        app->TranslatorHooks().pop_front();
}

void TVCStudioAPI::obs_frontend_set_streaming_service(obs_service_t *service)
{
    if (TVCBasic *main = mainWindow())
        main->SetService(service);
}

obs_service_t *TVCStudioAPI::obs_frontend_get_streaming_service()
{
    TVCBasic *main = mainWindow();
    return main ? main->GetService() : nullptr;
}

void TVCStudioAPI::obs_frontend_save_streaming_service()
{
    if (TVCBasic *main = mainWindow())
        main->SaveService();
}

bool TVCStudioAPI::obs_frontend_preview_program_mode_active()
{
    TVCBasic *main = mainWindow();
    return main && main->IsPreviewProgramMode();
}

void TVCStudioAPI::obs_frontend_set_preview_program_mode(bool enable)
{
    if (TVCBasic *main = mainWindow())
        main->SetPreviewProgramMode(enable);
}

void TVCStudioAPI::obs_frontend_preview_program_trigger_transition()
{
    invokeOnMain(mainWindow(), "TransitionClicked");
}

bool TVCStudioAPI::obs_frontend_preview_enabled()
{
    TVCBasic *main = mainWindow();
    return main && main->IsPreviewEnabled();
}

void TVCStudioAPI::obs_frontend_set_preview_enabled(bool enable)
{
    TVCBasic *main = mainWindow();
    // Acts on a change only, so that repeating the current state does not touch the display.
    if (main && main->IsPreviewEnabled() != enable)
        main->EnablePreviewDisplay(enable);
}

obs_source_t *TVCStudioAPI::obs_frontend_get_current_preview_scene()
{
    TVCBasic *main = mainWindow();
    // Null outside preview/program mode, where no separate preview scene exists;
    // obs_frontend_get_current_scene gives the scene then.
    return main && main->IsPreviewProgramMode() ? main->GetCurrentScene() : nullptr;
}

void TVCStudioAPI::obs_frontend_set_current_preview_scene(obs_source_t *scene)
{
    TVCBasic *main = mainWindow();
    // Outside preview/program mode the request is dropped: there the same call would change the
    // scene that is on air.
    if (!main || !main->IsPreviewProgramMode())
        return;
    OBSSource source = scene;
    QPointer<TVCBasic> window = main;
    // Queued from another thread without waiting. The source reference and the guarded window
    // pointer travel along, because both may be let go by others before the call runs.
    QMetaObject::invokeMethod(
        main,
        [window, source]() {
            if (window)
                window->SetCurrentScene(source, false);
        },
        onApplicationThread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

// Tells the callbacks of one list about a load, preload or save; saving is true for a save alone.
// The newest registration is called first.
void TVCStudioAPI::runSaveCallbacks(const std::vector<SaveEntry> &entries, obs_data_t *data, bool saving)
{
    // A snapshot, so that a callback that adds or removes callbacks breaks nothing; one removed
    // meanwhile is not called.
    const std::vector<SaveEntry> snapshot = entries;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        // The reference entries is the live list, not the copy. With A, B and C registered, C runs
        // first; if it removes A, B still runs and A is skipped. A callback added meanwhile waits
        // for the next round.
        if (std::find(entries.begin(), entries.end(), *it) != entries.end())
            it->callback(data, saving, it->data);
    }
}

void TVCStudioAPI::on_load(obs_data_t *data)
{
    // The same callbacks serve loading and saving; the flag tells them whether to read from data
    // or write to it.
    runSaveCallbacks(saveCallbacks, data, false);
}

void TVCStudioAPI::on_preload(obs_data_t *data)
{
    runSaveCallbacks(preloadCallbacks, data, false);
}

void TVCStudioAPI::on_save(obs_data_t *data)
{
    runSaveCallbacks(saveCallbacks, data, true);
}

// Hands a stock event first to the obs-style callbacks and then to the records of the Stock kind,
// the newest first in both rounds. While saving is disabled, events are dropped, not kept for
// later; codes 29 and 33 to 35 are let through even then.
void TVCStudioAPI::on_event(int event)
{
    TVCBasic *main = mainWindow();
    // The collection clean-up (29) is raised by the reset, which always runs with saving
    // disabled: held back it would never reach anyone.
    if (main && main->savingDisabled() && event != 29 && (event < 33 || event > 35))
        return;
    const std::vector<EventEntry> snapshot = eventCallbacks;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        // Checked against the live list before each call, so an entry that an earlier callback
        // removed is not called with data its owner may have freed.
        if (std::find(eventCallbacks.begin(), eventCallbacks.end(), *it) != eventCallbacks.end())
            it->callback(static_cast<obs_frontend_event>(event), it->data);
    }
    // The copied list shares the records, so one that is removed during its own call lives on
    // until this round ends.
    const QList<std::shared_ptr<TvcEventCallback>> records = tvcEventCallbacks;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const TvcEventCallback &record = **it;
        // Stock events have no arguments, so these functions get an empty list. The extension's
        // records are in the same list and are passed over by their kind.
        if (record.kind == EventKind::Stock && record.registered
            && (record.events.isEmpty() || record.events.contains(event)))
            record.function(event, {}, record.data);
    }
}

// ---- extension slots: sign-in descriptions

bool TVCStudioAPI::tvc_register_login_info(TVCLoginInfo *info)
{
    // Compared by address: a second object with equal contents is accepted, the same object again
    // is refused with false.
    if (!info || loginInfos.contains(info))
        return false;
    // Stores the pointer alone and never deletes it. The owner has to unregister the description
    // before it destroys it.
    loginInfos.append(info);
    return true;
}

void TVCStudioAPI::tvc_unregister_login_info(TVCLoginInfo *info)
{
    loginInfos.removeOne(info);
}

int TVCStudioAPI::tvc_get_login_info_count()
{
    return loginInfos.size();
}

TVCLoginInfo *TVCStudioAPI::tvc_get_login_info(int index)
{
    // An index out of range gives null. Removing a description moves the later ones down by one,
    // so an index is not a lasting handle.
    return index >= 0 && index < loginInfos.size() ? loginInfos.at(index) : nullptr;
}

// ---- cookies, browser views and docks

namespace {

// The main window owns a dock once it is added and deletes it with itself: the registry then
// lets go of a dock that is already gone, and a later add under its name makes a new one.
struct BrowserDockDeleter {
    QPointer<BrowserDock> dock;
    // The raw pointer is ignored on purpose. If the window has already deleted the dock, the
    // guarded pointer is null and deleting null does nothing; deleting the raw pointer would free
    // the dock twice.
    void operator()(BrowserDock *) const { delete dock.data(); }
};

} // namespace

void TVCStudioAPI::del_pannel_cookies(const QString &pannelName)
{
    ClearPanelCookies(pannelName);
}

void TVCStudioAPI::tvc_del_url_cookies(const QString &url, const QString &cookieName)
{
    tvc_delete_panel_cookies(url, cookieName);
}

QJsonObject TVCStudioAPI::tvc_map_to_json(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

bool TVCStudioAPI::tvc_browser_view(QJsonObject &result, const QUrl &url,
                                    const std::map<std::string, std::string> &headers, const QString &panelName,
                                    const std::string &script, const tvc_browser_result_check_t &check,
                                    QWidget *parent, bool readCookies)
{
    // Without a working browser the answer is false and result is left as it was.
    if (!cef || !cef->initBrowser())
        return false;
    QMap<QString, QString> pageHeaders;
    for (const auto &[name, value] : headers)
        pageHeaders.insert(QString::fromStdString(name), QString::fromStdString(value));
    // The view receives the address of result and may fill it while the dialog runs. Both live
    // until exec returns.
    TVCBrowserView view(readCookies, &result, url, pageHeaders, panelName, QString::fromStdString(script), check,
                        parent);
    // Lives exactly as long as the dialog runs and is destroyed before the view, being declared
    // after it.
    HotKeyLocker locker;
    // Blocks the caller, but events go on being handled in the dialog's own loop, so other slots
    // of this object may be entered meanwhile.
    return view.exec() == QDialog::Accepted;
}

// The same dialog without headers, panel name or script.
bool TVCStudioAPI::tvc_browser_view_simple(QJsonObject &result, const QUrl &url,
                                           const tvc_browser_result_check_t &check, QWidget *parent, bool readCookies)
{
    if (!cef || !cef->initBrowser())
        return false;
    TVCBrowserView view(readCookies, &result, url, check, parent);
    view.update();
    return view.exec() == QDialog::Accepted;
}

void TVCStudioAPI::tvc_add_browser_dock(const QString &name, const std::string &url, const std::string &popupUrl,
                                        const std::string &script)
{
    if (!cef)
        return;
    // Comes before createWidget below, so that the browser panels are set up when a widget is
    // asked for.
    InitBrowserPanelBlocking();
    // Creates an empty entry for a new name. As a reference into the map, it lets the reset below
    // store the new dock in place.
    std::shared_ptr<BrowserDock> &dock = browserDocks[name];
    const auto *deleter = std::get_deleter<BrowserDockDeleter>(dock);
    // Three cases meet here. A new name has an empty pointer and hence no deleter; a dock that
    // went with its window has a deleter whose guarded pointer is null; both get a new dock. A
    // live dock is kept and merely receives a new browser widget and the settings below.
    if (!deleter || deleter->dock.isNull()) {
        auto *made = new BrowserDock;
        dock.reset(made, BrowserDockDeleter{made});
    }
    // Qt identifies docks by object name when it saves and restores a window layout, so the name
    // has to be unique among the docks.
    dock->setObjectName(name);
    dock->setWindowTitle(name);
    dock->resize(300, 600);
    dock->setMinimumSize(200, 300);
    dock->setAllowedAreas(Qt::AllDockWidgetAreas);
    dock->SetBrowserWidget(
        cef->createWidget(nullptr, url, script, dockCookieManager, {}, false, Qt::white, std::string(), false));
    if (!popupUrl.empty())
        cef->addPopupWhitelistUrl(popupUrl, dock.get());
    // Without a main window the dock has no parent and appears as a window of its own.
    if (TVCBasic *main = mainWindow())
        main->addDockWidget(Qt::RightDockWidgetArea, dock.get());
    dock->show();
}

void TVCStudioAPI::tvc_remove_browser_dock(const QString &name)
{
    // Dropping the entry runs the deleter, which removes a dock that still exists. An unknown name
    // changes nothing.
    browserDocks.erase(name);
}

// ---- signed-in user, account and remote configuration

bool TVCStudioAPI::tvc_constant_false()
{
    return false;
}

bool TVCStudioAPI::tvc_channel_login_view(quintptr value, QWidget *parent)
{
    // The integer carries a pointer through the interface and is turned back here.
    TVCChannelLoginView view(reinterpret_cast<void *>(value), parent);
    return view.exec() == QDialog::Accepted;
}

// Removes what the signed-in user left on disk and closes the main view. It runs for a failed
// sign-out request as well as for a successful one, and a file that is missing does not stop the
// later steps.
void TVCStudioAPI::tvc_sign_out_cleanup()
{
    // The sign-in kind comes from the account's record: the file it names goes only when it lies
    // in the user folder.
    const QString authType = LoginUserInfo::instance()->getAuthType();
    const QString userFolder = tvc_get_user_path(QStringLiteral("TalvoCast/user"));
    const QString picture = userFolder + QLatin1Char('/') + authType;
    // With an empty sign-in kind the path would name the user folder itself, not a file in it.
    if (!authType.isEmpty())
        tvc_remove_file_inside(picture, {userFolder});
    // The result is used for the log line alone. A user without a thumbnail gives "failed" there,
    // as QFile::remove answers false for a missing file.
    const bool thumbnail = QFile::remove(tvc_get_user_path(QStringLiteral("TalvoCast/user/talvoThumbnail.png")));
    tvc_info(false, kLogoutModule, __FILE__, __LINE__, 1, "del user thumbnnail file is %s",
             thumbnail ? "success" : "failed");
    QDir stickers(tvc_get_user_path(QStringLiteral("TalvoCast/sticker/")));
    if (stickers.exists())
        stickers.removeRecursively();
    TVCStickerDataHandler::ClearRecentUsed();
    LoginUserInfo::instance()->deleteCacheFile();

    TVCBasic *main = m_main.data();
    // Skipped when the window is already closing, so that the sign-out does not start a second
    // close.
    if (main && !tvc_is_main_window_closing()) {
        if (auto *view = qobject_cast<TVCMainView *>(main->GetMainView()))
            view->close();
        tvc_update_start_on_exit(false);
    }
}

// Signs the user out at the service, waits for the reply and then clears the local traces. The
// function returns after tvc_sign_out_cleanup has run, whatever the service answered.
void TVCStudioAPI::tvc_sign_out_request(const QString &url)
{
    TVCBasic *main = m_main.data();
    if (main) {
        // ---- the studio goes off the screen with its open dialogs
        main->CollectChildDialogs();
        main->SetShowing(false);
    }
    // The shopping-live sign-in ends on the service too.
    if (TVCPlatformApi *api = TVCPlatformApi::instance()) {
        const QList<TVCPlatformKeltoShoppingLIVE *> shopping = api->getPlatformKeltoShoppingLIVEList();
        TVCPlatformKeltoShoppingLIVE *signedIn = nullptr;
        // Chooses one platform among those with a token: the first is taken, and later ones
        // replace it only if active. With A inactive, B active and C inactive, all with tokens, A
        // is taken, B replaces it and C does not, so B's token is deleted.
        for (TVCPlatformKeltoShoppingLIVE *platform : shopping)
            if (!platform->getAccessToken().isEmpty() && (!signedIn || platform->isActive))
                signedIn = platform;
        if (signedIn)
            TVCKeltoShoppingLIVEAPI::deleteToken(signedIn, signedIn->getAccessToken());
    }
    // The motion lists and the own files' thumbnails belong to the user who leaves.
    TVCMotionFileManager::instance()->deleteAllCacheFiles();
    tvc_info(false, kLogoutModule, __FILE__, __LINE__, 0, "clear talvo info success");

    // Makes the asynchronous request look synchronous: exec below keeps handling events until
    // finish has run. The lambda can refer to loop because this frame stays alive for that time.
    QEventLoop loop;
    auto finish = [this, &loop](bool ok) {
        // quit only marks the loop for leaving. The rest of this handler, the clean-up included,
        // is still completed before exec returns.
        loop.quit();
        tvc_info(false, kLogoutModule, __FILE__, __LINE__, 0,
                 ok ? "talvo logout/signout api success" : "talvo logout/signout api failed");
        QFile::remove(tvc_get_user_path(QStringLiteral("TalvoCast/user/talvo-virtualcam.txt")));
        tvc_sign_out_cleanup();
    };
    tvc::http::Request request;
    // The token is read while the request is built, before the clean-up removes the account's
    // cache file. Both result handlers lead to finish, since the loop below is left through it;
    // the handlers are asked for on the main thread, with the loop as their receiver.
    request.method(tvc::http::Method::Post)
        .hmacUrl(QUrl(url), tvc_get_service_setting(QStringLiteral("GatewayKey")).toUtf8())
        .cookie(QStringLiteral("NEO_SES"), LoginUserInfo::instance()->getToken())
        .withLog(QString())
        .jsonContentType()
        .workInMainThread()
        .receiver(&loop)
        .timeout(TALVO_NET_REQUEST_TIMEOUT)
        .okResult([finish](const tvc::http::Reply &) { finish(true); })
        .failResult([finish](const tvc::http::Reply &) { finish(false); });
    tvc::http::request(request);
    loop.exec();
}

QString TVCStudioAPI::tvc_talvo_user_thumbnail_path()
{
    // An account without a thumbnail address gives an empty path. A path that is returned does not
    // prove that the file has been downloaded.
    if (LoginUserInfo::instance()->getProfileThumbnailUrl().isEmpty())
        return QString();
    return tvc_get_user_path(QStringLiteral("TalvoCast/user/talvoThumbnail.png"));
}

CommonInfo TVCStudioAPI::tvc_get_varno_common()
{
    return TVCVarnoData::instance()->getCommon();
}

ZorbiNotice TVCStudioAPI::tvc_get_zorbi_notice()
{
    return TVCVarnoData::instance()->getZorbiReorganizationNotice();
}

QMap<QString, SnsCallbackUrl> TVCStudioAPI::tvc_get_sns_callback_urls()
{
    return TVCVarnoData::instance()->getSnsCallbackUrls();
}

Connection TVCStudioAPI::tvc_get_varno_connection()
{
    return TVCVarnoData::instance()->getConnection();
}

QMap<int, RtmpDestination> TVCStudioAPI::tvc_get_rtmp_destinations()
{
    return TVCVarnoData::instance()->getRtmpDestination();
}

QString TVCStudioAPI::tvc_get_gcc_data()
{
    // The leading colons pick the free function; without them the method would call itself without
    // end.
    return ::tvc_get_gcc_data();
}

QString TVCStudioAPI::tvc_get_talvo_token()
{
    return LoginUserInfo::instance()->getToken();
}

QString TVCStudioAPI::tvc_get_talvo_email()
{
    return LoginUserInfo::instance()->getEmail();
}

QString TVCStudioAPI::tvc_get_talvo_thumbnail_url()
{
    return LoginUserInfo::instance()->getProfileThumbnailUrl();
}

QString TVCStudioAPI::tvc_get_talvo_nickname()
{
    return LoginUserInfo::instance()->getNickname();
}

QString TVCStudioAPI::tvc_get_talvo_usercode()
{
    return LoginUserInfo::instance()->getUserCode();
}

QByteArray TVCStudioAPI::tvc_get_talvo_cookie_value()
{
    return LoginUserInfo::instance()->getNeoSes();
}

int TVCStudioAPI::tvc_check_app_update(bool &forced, QString &version, QString &fileUrl, QString &updateInfoUrl)
{
    // ---- the update check (main/account)
    return tvc_update_check_app_version(forced, version, fileUrl, updateInfoUrl);
}

bool TVCStudioAPI::tvc_check_lastest_version(QString &updateInfoUrl)
{
    // ---- the latest-version page; true when the service named one
    updateInfoUrl.clear();
    // The text was emptied first because it doubles as the success flag: an old address left by
    // the caller would otherwise count as an answer.
    tvc_update_get_latest_info(updateInfoUrl);
    return !updateInfoUrl.isEmpty();
}

tvc_upload_file_result_t TVCStudioAPI::tvc_upload_contactus_files(const QString &email, const QString &question,
                                                                  QList<QFileInfo> files)
{
    return tvc_contactus_send_email(email, question, files);
}

bool TVCStudioAPI::tvc_show_update_info_view(bool a, const QString &version, const QString &fileUrl,
                                             const QString &updateInfoUrl, bool b, QWidget *parent)
{
    // ---- the update view; the caller's first flag is the forced one
    return tvc_update_show_view(b, a, version, fileUrl, updateInfoUrl, parent);
}

void TVCStudioAPI::tvc_get_new_notice_Info(const tvc_notice_callback_t &callback)
{
    // ---- the notice handler; the main frame receives the answer
    const QString url = tvc_account_url("TVC_NOTICE_URL_ACT");
    // In this case the callback is not called at all, so a caller must not wait for it.
    if (url.isEmpty()) {
        tvc_info(false, "main/main-frame", __FILE__, __LINE__, 0, "notice service not configured, no notices");
        return;
    }
    TVCBasic *main = TVCBasic::Get();
    TVCNoticeHandler::instance()->requestNotice(main ? main->GetMainView() : nullptr, url,
                                                TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT(),
                                                [callback](const QVariantMap &notice) {
                                                    // An empty callback is allowed; calling it unchecked
                                                    // would throw.
                                                    if (callback)
                                                        callback(notice);
                                                });
}

int TVCStudioAPI::tvc_get_talvo_live_seq()
{
    // The number comes from a function that another part installs; until then the answer is 0.
    const LiveSeqSource &source = liveService().liveSeq;
    return source ? source() : 0;
}

tvc_blacklist_type TVCStudioAPI::tvc_is_varno_blacklist(QString text, tvc_blacklist_type type)
{
    return blacklistType(TVCVarnoData::instance()->getBlacklistInfo(), text, type);
}

void TVCStudioAPI::tvc_keltoshopping_get_store_login_url(QWidget *receiver,
                                                         const std::function<void(const QString &)> &onUrl,
                                                         const std::function<void()> &onFailed)
{
    TVCKeltoShoppingLIVEAPI::requestStoreLogin(receiver, onUrl, onFailed);
}

// Tells whether text is on the list chosen by type, and answers with that type or with
// TVC_BLACKLIST_NONE. Unknown types count as not listed.
tvc_blacklist_type TVCStudioAPI::blacklistType(const BlacklistInfo &info, const QString &text, tvc_blacklist_type type)
{
    const QStringList *list = nullptr;
    switch (type) {
    case TVC_BLACKLIST_GPU_MODELS:
        list = &info.gpuModels;
        break;
    case TVC_BLACKLIST_GRAPHICS_DRIVERS:
        list = &info.graphicsDrivers;
        break;
    case TVC_BLACKLIST_DEVICE_DRIVERS:
        list = &info.deviceDrivers;
        break;
    case TVC_BLACKLIST_THIRD_PLUGINS:
        list = &info.thirdPlugins;
        break;
    case TVC_BLACKLIST_VST_PLUGINS:
        list = &info.vstPlugins;
        break;
    case TVC_BLACKLIST_THIRD_PROGRAMS:
        list = &info.thirdPrograms;
        break;
    case TVC_BLACKLIST_EXCEPTION_TYPES:
        // Here the question is turned round: the stored types are asked for the text, while the
        // other lists are searched for an entry that occurs within it.
        return info.exceptionTypes.contains(text) ? TVC_BLACKLIST_EXCEPTION_TYPES : TVC_BLACKLIST_NONE;
    default:
        return TVC_BLACKLIST_NONE;
    }
    // The list is set here, as the cases without one have already returned.
    for (const QString &entry : *list) {
        // An entry matches anywhere in the text, case included. With the entry "abc.dll", the text
        // "plugins/abc.dll" returns the given type, while "plugins/ABC.dll" does not match. An
        // empty entry would match every text.
        if (text.contains(entry, Qt::CaseSensitive))
            return type;
    }
    return TVC_BLACKLIST_NONE;
}

// ---- main window, main view and output state

QWidget *TVCStudioAPI::tvc_get_main_view()
{
    TVCBasic *main = m_main.data();
    return main ? main->GetMainView() : nullptr;
}

// Climbs from the widget itself through its parents and returns the first one that can act as a
// window for dialogs. A docked panel is climbed past: a button in it leads to the main view, but
// once the panel floats the panel itself is returned. A null widget or a climb without a match
// gives main.
QWidget *TVCStudioAPI::toplevelView(QWidget *widget, QWidget *main)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        // inherits compares class names from Qt's meta objects and also accepts derived classes.
        // The names are plain text, so renaming one of these classes means changing it here as
        // well.
        if (w->inherits("TVCMainView") || w->inherits("TVCDialogView") || w->inherits("TVCBrowserView"))
            return w;
        auto *dock = qobject_cast<QDockWidget *>(w);
        if (dock && dock->isFloating())
            return dock;
    }
    return main;
}

QWidget *TVCStudioAPI::tvc_get_toplevel_view(QWidget *widget)
{
    return toplevelView(widget, tvc_get_main_view());
}

namespace {

// Null for a missing window as well as for a main view of another class, so callers need one
// check.
TVCMainView *mainViewOf(TVCBasic *main)
{
    return main ? qobject_cast<TVCMainView *>(main->GetMainView()) : nullptr;
}

// Runs the call on the main window's frame: at once on its thread, queued from another.
void onMainView(TVCBasic *main, std::function<void(TVCMainView *)> call)
{
    if (TVCMainView *view = mainViewOf(main))
        QMetaObject::invokeMethod(view, [view, call = std::move(call)]() { call(view); });
}

} // namespace

void TVCStudioAPI::tvc_toast_message(tvc_toast_info_type type, const QString &message, const QString &url,
                                     const QString &replaceStr, int)
{
    // The frame hides its toasts after its own time.
    onMainView(mainWindow(), [type, message, url, replaceStr](TVCMainView *view) {
        // Without an address the plain toast is shown and replaceStr goes unused.
        if (url.isEmpty())
            view->toastMessage(type, message);
        else
            view->toastMessageWithLink(type, message, url, replaceStr);
    });
}

void TVCStudioAPI::tvc_toast_message(tvc_toast_info_type type, const QString &message, int)
{
    onMainView(mainWindow(), [type, message](TVCMainView *view) { view->toastMessage(type, message); });
}

void TVCStudioAPI::tvc_toast_clear()
{
    onMainView(mainWindow(), [](TVCMainView *view) { view->toastClear(); });
}

void TVCStudioAPI::tvc_set_main_view_side_bar_user_button_icon(const QIcon &icon)
{
    // Called directly on the caller's thread, unlike the toasts, which go through onMainView.
    if (TVCMainView *view = mainViewOf(mainWindow()))
        view->setUserButtonIcon(icon);
}

const char *TVCStudioAPI::tvc_profile_config_get_string(const char *section, const char *name)
{
    config_t *profile = obs_frontend_get_profile_config();
    // The text belongs to the configuration and must not be freed, unlike the copy from
    // obs_frontend_get_current_profile. It may change or go when the configuration does, so keep a
    // copy for longer use.
    return profile ? config_get_string(profile, section, name) : nullptr;
}

int64_t TVCStudioAPI::tvc_profile_config_get_int(const char *section, const char *name)
{
    config_t *profile = obs_frontend_get_profile_config();
    // A missing profile gives 0 here, which cannot be told from a stored 0. The unsigned, bool and
    // double readers below behave alike.
    return profile ? config_get_int(profile, section, name) : 0;
}

uint64_t TVCStudioAPI::tvc_profile_config_get_uint(const char *section, const char *name)
{
    config_t *profile = obs_frontend_get_profile_config();
    return profile ? config_get_uint(profile, section, name) : 0;
}

bool TVCStudioAPI::tvc_profile_config_get_bool(const char *section, const char *name)
{
    config_t *profile = obs_frontend_get_profile_config();
    return profile && config_get_bool(profile, section, name);
}

double TVCStudioAPI::tvc_profile_config_get_double(const char *section, const char *name)
{
    config_t *profile = obs_frontend_get_profile_config();
    return profile ? config_get_double(profile, section, name) : 0.0;
}

QString TVCStudioAPI::tvc_get_windows_version()
{
    const tvc_win_ver_t ver = tvc_get_win_ver();
    return QStringLiteral("Linux %1.%2.%3.%4").arg(ver.major).arg(ver.minor).arg(ver.build).arg(ver.revision);
}

bool TVCStudioAPI::tvc_is_living_or_recording()
{
    TVCChannelDataAPI *channels = TVCChannelDataAPI::getInstance();
    // Asks the channel data, not the flags behind obs_frontend_streaming_active and
    // obs_frontend_recording_active, so the two answers need not change at the same moment.
    return channels->isLiving() || channels->isRecording();
}

bool TVCStudioAPI::tvc_is_output_actived()
{
    TVCBasic *main = m_main.data();
    // State 1 counts as no active output and any other value as active. Without this object's own
    // window the answer is false.
    return main && main->getCurrentOutputState() != 1;
}

void TVCStudioAPI::tvc_add_tools_menu_separator()
{
    TVCBasic *main = mainWindow();
    QMenu *tools = main && main->form() ? main->form()->menuTools : nullptr;
    // An empty menu gets no separator, so none stands at its top.
    if (tools && !tools->actions().isEmpty())
        tools->addSeparator();
}

void TVCStudioAPI::tvc_toggle_broadcast(bool start)
{
    TVCChannelDataAPI *channels = TVCChannelDataAPI::getInstance();
    // Despite its name the method does not flip a state: start decides which request is emitted.
    // The signal is the whole effect here, and nothing tells the caller whether the broadcast
    // began.
    if (start)
        emit channels->toStartBroadcast();
    else
        emit channels->toStopBroadcast();
}

void TVCStudioAPI::tvc_toggle_record(bool start)
{
    TVCChannelDataAPI *channels = TVCChannelDataAPI::getInstance();
    if (start)
        emit channels->toStartRecord();
    else
        emit channels->toStopRecord();
}

ITextMotionTemplateHelper *TVCStudioAPI::tvc_get_text_motion_template_helper_instance()
{
    return TextMotionTemplateDataHelper::instance();
}

QString TVCStudioAPI::tvc_get_current_language()
{
    auto *app = TVCApplication::Get();
    return app ? QString::fromUtf8(app->GetLocale()) : QString();
}

int TVCStudioAPI::tvc_get_actived_chat_channel_count()
{
    TVCBasic *main = mainWindow();
    return main ? main->getChatPlatformCount() : 0;
}

bool TVCStudioAPI::tvc_is_create_souce_in_loading()
{
    TVCBasic *main = m_main.data();
    return main && main->IsFirstLoading();
}

void TVCStudioAPI::tvc_add_network_state_callback(const std::function<void(bool)> &callback)
{
    TVCNetworkMonitor *monitor = TVCNetworkMonitor::Instance();
    TVCBasic *main = m_main.data();
    if (!monitor || !callback)
        return;
    // The callback's code lives in a plug-in: with the main window as context the connection ends
    // when the window goes, before libobs unloads the plug-ins.
    QObject *context = main ? static_cast<QObject *>(main) : monitor;
    // Each call makes a new connection, so a callback passed twice is called twice per change. It
    // lasts until the context object is destroyed.
    QObject::connect(monitor, &TVCNetworkMonitor::OnNetWorkStateChanged, context, [callback](bool connected) {
        callback(connected);
    });
}

bool TVCStudioAPI::tvc_get_network_state()
{
    TVCNetworkMonitor *monitor = TVCNetworkMonitor::Instance();
    return monitor && monitor->IsInternetAvailable();
}

void TVCStudioAPI::tvc_show_virtual_background()
{
    if (TVCBasic *main = mainWindow())
        QMetaObject::invokeMethod(main, [main]() { main->OnVirtualBgClicked(true); }, Qt::QueuedConnection);
}

QWidget *TVCStudioAPI::tvc_create_motion_resource_list(QWidget *parent, const tvc_motion_select_cb &callback, bool mode,
                                                       const QString &selectedId, bool motionOff)
{
    // mode decides three things: the view's kind, whether the list headers show, and whether
    // template errors are connected below.
    auto *view = new TVCMotionImageListView(parent, mode ? 1 : 0, [callback](TVCMotionImageListView *picker) {
        if (callback)
            callback(picker);
    });
    if (!selectedId.isEmpty())
        view->setSelectedItem(selectedId);
    view->setMotionOffChecked(motionOff);
    view->toggleListHeaders(mode);
    // The property page's picker shows the error bar when a template source fails.
    if (TVCBasic *main = mode ? mainWindow() : nullptr)
        QObject::connect(main, &TVCBasic::backgroundTemplateSourceError, view,
                         &TVCMotionImageListView::onBackgroundTemplateError, Qt::QueuedConnection);
    return view;
}

QPixmap TVCStudioAPI::tvc_load_svg(const QString &path, const QSize &size)
{
    return tvc_shared_paint_svg(path, size);
}

void TVCStudioAPI::tvc_show_mobile_source_help()
{
    TVCBasic *main = mainWindow();
    if (auto *view = main ? qobject_cast<TVCMainView *>(main->GetMainView()) : nullptr)
        view->wifiHelperclicked();
}

void TVCStudioAPI::tvc_alert_third_party_plugins(QString pluginName, QWidget *parent)
{
    if (TVCBasic *main = mainWindow())
        QMetaObject::invokeMethod(main, "OnUsingThirdPartyPlugins", Q_ARG(QString, pluginName),
                                  Q_ARG(QWidget *, parent));
}

void TVCStudioAPI::tvc_click_side_bar_button(int id, bool flag)
{
    if (TVCMainView *view = mainViewOf(mainWindow()))
        view->clickSidebarButton(id, flag);
}

void TVCStudioAPI::tvc_mute_all_audio(bool mute)
{
    TVCBasic *main = mainWindow();
    if (!main)
        return;
    if (mute)
        main->MuteAllAudio();
    else
        main->UnmuteAllAudio();
}

bool TVCStudioAPI::tvc_is_all_muted()
{
    TVCBasic *main = mainWindow();
    return main && main->IsAllMuted();
}

QList<int> TVCStudioAPI::tvc_get_side_bar_button_ids()
{
    QList<int> ids;
    if (TVCMainView *view = mainViewOf(mainWindow()))
        for (const SideBarItemInfo &item : view->getSidebarButtonIds())
            ids.append(item.id);
    return ids;
}

int TVCStudioAPI::tvc_get_toast_count()
{
    TVCMainView *view = mainViewOf(mainWindow());
    return view ? view->getToastCount() : 0;
}

QString TVCStudioAPI::tvc_get_stream_state()
{
    TVCBasic *main = mainWindow();
    return main ? main->getStreamState() : QString();
}

QString TVCStudioAPI::tvc_get_record_state()
{
    TVCBasic *main = mainWindow();
    return main ? main->getRecordState() : QString();
}

bool TVCStudioAPI::tvc_get_app_start_flag()
{
    return true;
}

int TVCStudioAPI::tvc_alert_warning(const char *title, const char *message)
{
    // Title and message are keys for the program's translations; null is looked up as an empty
    // key. The result is the dialog's answer.
    return TVCAlertView::warning(TVCBasic::Get(), TVCApplication::LocaleText(title ? title : ""),
                                 TVCApplication::LocaleText(message ? message : ""), QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

void TVCStudioAPI::tvc_singleton_wakeup()
{
    if (TVCBasic *main = TVCBasic::Get())
        main->singletonWakeup();
}

unsigned int TVCStudioAPI::tvc_get_live_start_time()
{
    TVCBasic *main = mainWindow();
    return main ? main->getStartTimeStamp() : 0;
}

TVCAudioMeterWrapper *TVCStudioAPI::tvc_create_audio_meter(QWidget *parent, obs_source_t *source)
{
    // A plug-in's row: no menu button, laid out horizontally, under the caller's widget.
    auto *row = new VolControl(OBSSource(source), false, false, TVCDpiHelper());
    // A parent takes ownership of the row as Qt does for child widgets; with a null parent the row
    // is left to the caller.
    row->setParent(parent);
    return row;
}

void TVCStudioAPI::tvc_send_usage_by_type(int type, const QMap<QString, QVariant> &fields)
{
    // Usage is dropped silently while no sender is installed.
    if (const UsageSender &usage = liveService().usage)
        usage(type, fields);
}

void TVCStudioAPI::tvc_get_scene_source_count(int &scenes, int &sources)
{
    scenes = TVCSceneDataMgr::instance()->getSceneCount();
    // The enumeration only adds to the number, so it has to start from zero whatever the caller
    // passed in.
    sources = 0;
    obs_enum_sources(
        [](void *param, obs_source_t *source) {
            ++*static_cast<int *>(param);
            tvc_debug(false, "main/frontkit", __FILE__, __LINE__, 1, "enumerating sources: %s",
                      obs_source_get_name(source));
            // Returning true keeps libobs enumerating; false would stop after the first source.
            return true;
        },
        &sources);
}

namespace {

// The face maker switched off from the laboratory, which asks its question over the laboratory.
void closeFaceMaker()
{
    // When no laboratory is found, a null pointer is passed on in its place.
    TVCMainWindow *main = TVCMainWindow::Get();
    TVCLaboratory *laboratory = main ? main->findChild<TVCLaboratory *>(QStringLiteral("TVCLaboratory")) : nullptr;
    TVCBeautyPlugin::closeBeautyPlugin(laboratory);
}

} // namespace

// Opening and closing are not mirror images. For the beauty effect, open just records the use
// state and close shuts the plug-in; for the remote chat, only close does anything. The opening
// itself comes from the detail page's event below. Other ids are ignored.
void TVCStudioAPI::tvc_laboratory_click_open_button(const QString &id, bool open)
{
    if (id == TVCNetUrlValues::LABORATORY_NEW_BEAUTY_EFFECT_ID_ACT) {
        if (open)
            tvc_laboratory_update_open_button(id, true);
        else
            closeFaceMaker();
    } else if (id == TVCNetUrlValues::LABORATORY_REMOTECHAT_ID_ACT && !open) {
        TVCRemoteChatManage::instance()->closeRemoteChat();
    }
}

void TVCStudioAPI::tvc_laboratory_update_open_button(const QString &id, bool inUse)
{
    // The open laboratory shows the change (and stores it for its current lab); otherwise the
    // use state is stored here.
    TVCMainWindow *main = TVCMainWindow::Get();
    TVCLaboratory *laboratory = main ? main->findChild<TVCLaboratory *>(QStringLiteral("TVCLaboratory")) : nullptr;
    // Either the view or the store is told, not both. A laboratory that is open on another lab
    // does not count, so the state then goes to the store directly.
    if (laboratory && laboratory->currentLabId() == id)
        laboratory->updateOpenButtonState(id, inUse);
    else
        TVCLaboratoryManage::instance()->saveLabUseState(id, inUse);
}

void TVCStudioAPI::tvc_laboratory_detail_page_js_event(const QString &page, const QString &action, const QString &param)
{
    // Other page actions are ignored. For clickButton, "remoteChat" needs the parameter
    // "openRemoteChat" as well, while "faceMaker" opens whatever the parameter says.
    if (action != QLatin1String("clickButton"))
        return;
    if (page == QLatin1String("remoteChat") && param == QLatin1String("openRemoteChat"))
        TVCRemoteChatManage::instance()->openRemoteChat();
    else if (page == QLatin1String("faceMaker"))
        TVCBeautyPlugin::showBeautyPlugin();
}

bool TVCStudioAPI::tvc_get_laboratory_use_state(const QString &id)
{
    return TVCLaboratoryManage::instance()->getLabUseState(id);
}

// ---- extension events

void TVCStudioAPI::addTvcEventCallback(const QList<int> &events, tvc_frontend_event_cb callback, void *data)
{
    if (!callback)
        return;
    // No check for duplicates: the same callback registered twice is called twice and needs two
    // removals, unlike the stock callbacks, where addOnce keeps one.
    auto record = std::make_shared<TvcEventCallback>();
    record->data = data;
    // The plain pointer is kept beside the wrapper because a std::function cannot be compared with
    // another; removal recognises the record by this pointer.
    record->callback = callback;
    record->function = [callback](int event, const QVariantList &params, void *privateData) {
        callback(event, params, privateData);
    };
    record->events = events;
    tvcEventCallbacks.append(record);
}

void TVCStudioAPI::removeTvcEventCallback(const QList<int> &events, tvc_frontend_event_cb callback, void *data)
{
    for (int i = 0; i < tvcEventCallbacks.size(); ++i) {
        TvcEventCallback &record = *tvcEventCallbacks.at(i);
        // Events, callback and data must all equal those of the registration, the events in the
        // same order. A callback added for {5, 6} is removed neither by {5} nor by {6, 5}. The
        // first match is removed and the rest stay.
        if (record.callback && record.callback == callback && record.data == data && record.events == events) {
            // Set before the record leaves the list: an event round under way walks its own copy
            // and learns of the removal from this flag. After removeAt the reference may be
            // dangling.
            record.registered = false;
            tvcEventCallbacks.removeAt(i);
            return;
        }
    }
}

void TVCStudioAPI::tvc_frontend_add_event_callback(QList<int> events, tvc_frontend_event_cb callback, void *private_data)
{
    addTvcEventCallback(events, callback, private_data);
}

void TVCStudioAPI::tvc_frontend_add_event_callback(tvc_frontend_event event, tvc_frontend_event_cb callback,
                                                   void *private_data)
{
    // Stored as a list of one event, so it is removed by the single-event overload or by an equal
    // list, not by the overload without events.
    addTvcEventCallback({event}, callback, private_data);
}

void TVCStudioAPI::tvc_frontend_add_event_callback(tvc_frontend_event_cb callback, void *private_data)
{
    // The empty list stands for every extension event. To remove the callback, the empty list has
    // to be given again.
    addTvcEventCallback({}, callback, private_data);
}

void TVCStudioAPI::tvc_frontend_remove_event_callback(QList<int> events, tvc_frontend_event_cb callback,
                                                      void *private_data)
{
    removeTvcEventCallback(events, callback, private_data);
}

void TVCStudioAPI::tvc_frontend_remove_event_callback(tvc_frontend_event event, tvc_frontend_event_cb callback,
                                                      void *private_data)
{
    removeTvcEventCallback({event}, callback, private_data);
}

void TVCStudioAPI::tvc_frontend_remove_event_callback(tvc_frontend_event_cb callback, void *private_data)
{
    removeTvcEventCallback({}, callback, private_data);
}

// Calls the matching records on the caller's thread in the order of registration, the reverse of
// on_event, and returns when the last one has. Disabled saving does not hold these events back.
void TVCStudioAPI::tvc_on_event(tvc_frontend_event event, const QList<QVariant> &params)
{
    // A snapshot of shared records: a callback may add or remove any record, itself too; one
    // removed meanwhile is skipped.
    const QList<std::shared_ptr<TvcEventCallback>> records = tvcEventCallbacks;
    for (const std::shared_ptr<TvcEventCallback> &record : records) {
        if (record->kind == EventKind::Extension && record->registered
            && (record->events.isEmpty() || record->events.contains(event)))
            record->function(event, params, record->data);
    }
}

QString TVCStudioAPI::tvc_get_theme_dir()
{
    // A relative path, resolved against the working directory. The closing slash lets callers
    // append a file name directly.
    return QStringLiteral("data/talvo-studio/themes/Dark/");
}

QString TVCStudioAPI::tvc_get_color_filter_dir_path()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/color_filter/"));
}
