// The side bar's feature buttons and the feature windows reopened at start-up, the draw-pen
// tool bar with its preview lock, the region capture source and the timer source's menu.
#include "TVCBasic.h"

#include "TVCAction.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCBasicPreview.h"
#include "TVCDrawPenView.h"
#include "TVCMainView.h"
#include "TVCPreviewTitle.h"
#include "frontkit-sidebar.h"
#include "invoke-if-present.h"
#include "obs-ext.h"
#include "obs-test-ext.h"
#include "tracelog.h"

#include <QAction>
#include <QDebug>
#include <QMenu>
#include <QTimer>

#include <util/config-file.h>

namespace {

// Turns a side bar feature id into a call on the window that owns the feature and, at start-up,
// brings windows back by the flag saved under the feature's name. Feature windows are reached by
// slot name or through the main view, and these calls run at once on the calling thread. The
// region and timer code works on libobs objects instead: one creates a source, places it in the
// scene, configures it and then opens its properties, in that order; the other asks a source for
// its state and sends menu clicks back as private data.
const char *kSideBarModule = "main/main-frame";

// A feature window's "showMode" in the global configuration.
bool featureShown(int id)
{
    auto *app = TVCApplication::Get();
    const QByteArray section = WindowConfigEnum::featureName(id).toUtf8();
    // An id without a feature name, or a call made while there is no global configuration, counts
    // as not shown.
    if (!app || !app->GlobalConfig() || section.isEmpty())
        return false;
    return config_get_bool(app->GlobalConfig(), section.constData(), "showMode");
}

// The answer of a private-data query of the source.
OBSDataAutoRelease queryPrivate(obs_source_t *source, const char *method)
{
    // One object carries both the request and the answer: the source reads "method" from it and
    // the callers then read the answer's keys from the same object.
    OBSDataAutoRelease data = obs_data_create();
    obs_data_set_string(data, "method", method);
    obs_source_get_private_data(source, data);
    return data;
}

// The one-way counterpart of queryPrivate(): the request is released on return and nothing is read
// back from it.
void sendPrivate(obs_source_t *source, const char *method)
{
    OBSDataAutoRelease data = obs_data_create();
    obs_data_set_string(data, "method", method);
    obs_source_set_private_data(source, data);
}

} // namespace

void TVCBasic::OnSideBarButtonClicked(int id)
{
    if (WindowConfigEnum::featureName(id).isEmpty())
        return;
    // The cast gives null when the main view is absent or of another type, so each case that uses
    // the frame checks it first.
    auto *frame = qobject_cast<TVCMainView *>(mainView);
    auto step = [](const char *text) { tvc_ui_step(false, kSideBarModule, text, "Click", __FILE__, __LINE__); };
    switch (id) {
    case WindowConfigEnum::BeautyConfig:
        step("TVCMainView SideBar Beauty Button");
        tvc_invoke_if_present(this, "OnBeautyClicked()", Qt::DirectConnection);
        break;
    case WindowConfigEnum::GiphyStickersConfig:
        step("TVCMainView SideBar Stickers Button");
        tvc_invoke_if_present(this, "OnStickerClicked()", Qt::DirectConnection);
        break;
    case WindowConfigEnum::BgmConfig:
        step("TVCMainView SideBar Music Playlist Button");
        tvc_invoke_if_present(this, "OnBgmClicked()", Qt::DirectConnection);
        break;
    case WindowConfigEnum::LivingMsgView:
        if (frame)
            frame->on_alert_clicked();
        break;
    case WindowConfigEnum::ChatConfig:
        if (frame)
            frame->on_chat_clicked();
        break;
    case WindowConfigEnum::WifiHelperConfig:
        step("TVCMainView sidebar wifi helper button");
        if (frame)
            frame->wifiHelperclicked();
        break;
    case WindowConfigEnum::VirtualbackgroundConfig:
        step("TVCMainView sidebar virtualbackground button");
        // A click passes false, while the restore in InitSideBarWindowVisible() passes true, so
        // the slot can tell the two apart.
        tvc_invoke_if_present(this, "OnVirtualBgClicked(bool)", Qt::DirectConnection, Q_ARG(bool, false));
        break;
    case WindowConfigEnum::TalvoStickersConfig:
        step("TVCMainView sidebar talvo sticker button");
        tvc_invoke_if_present(this, "OnTalvoStickerClicked()", Qt::DirectConnection);
        break;
    case WindowConfigEnum::VirtualCameraConfig:
        step("TVCMainView SideBar VirtualCamera Button");
        OnVirtualCameraClicked();
        break;
    case WindowConfigEnum::DrawPenConfig:
        step("TVCMainView sidebar Drawpen button");
        OnDrawPenClicked();
        break;
    default:
        break;
    }
}

void TVCBasic::InitSideBarWindowVisible()
{
    tvc_invoke_if_present(this, "OnSetBeautyVisible(bool)", Qt::DirectConnection,
                          Q_ARG(bool, featureShown(WindowConfigEnum::BeautyConfig)));
    // The two sticker views get no flag from here, unlike the beauty and music windows, which are
    // handed their saved "showMode".
    tvc_invoke_if_present(this, "InitGiphyStickerViewVisible()", Qt::DirectConnection);
    tvc_invoke_if_present(this, "InitTalvoStickerViewVisible()", Qt::DirectConnection);
    tvc_invoke_if_present(this, "OnSetBgmViewVisible(bool)", Qt::DirectConnection,
                          Q_ARG(bool, featureShown(WindowConfigEnum::BgmConfig)));
    auto *frame = qobject_cast<TVCMainView *>(mainView);
    if (frame) {
        frame->setLivingMsgViewVisible(featureShown(WindowConfigEnum::LivingMsgView));
        // Chat is only ever opened here: a saved false leaves it as it is, while the alert and
        // Wi-Fi windows are told either value.
        if (featureShown(WindowConfigEnum::ChatConfig))
            frame->showChatView(false, false, false);
        frame->setWifiHelperVisible(featureShown(WindowConfigEnum::WifiHelperConfig));
    }
    if (featureShown(WindowConfigEnum::VirtualbackgroundConfig))
        tvc_invoke_if_present(this, "OnVirtualBgClicked(bool)", Qt::DirectConnection, Q_ARG(bool, true));
    tvc_info(false, kSideBarModule, __FILE__, __LINE__, 0, "side bar windows restored");
}

// Toggles the pen tool bar and derives the preview lock from the new state, so that the view, the
// title, the preview and the menu's check mark change together.
void TVCBasic::OnDrawPenClicked()
{
    if (!drawPenView)
        return;
    // isHidden() looks at the view's own hidden state. isVisible() would also be false while a
    // parent window is hidden, and the toggle would then go the wrong way.
    const bool show = drawPenView->isHidden();
    drawPenView->setVisible(show);
    ui->previewTitle->SetDrawPenVisible(show, studioMode.load());
    // Drawing needs a locked preview, but the user's own lock must outlive it. With UserLocked()
    // false, opening the pen gives true and closing it gives false; with UserLocked() true, both
    // give true. This holds only while SetLocked() leaves UserLocked() unchanged.
    const bool locked = show || ui->preview->UserLocked();
    ui->preview->SetLocked(locked);
    ui->actionLockPreview->setChecked(locked);
    tvc_ui_step(false, "main/drawpen", show ? "Drawpen mode switched to on" : "Drawpen mode switched to off", "Click",
                __FILE__, __LINE__);
}

void TVCBasic::AddSelectRegionSource(const char *id, QRect rect)
{
    OBSScene scene = GetSafeCurrentScene();
    // An invalid rectangle is one with no width or no height; nothing is created for it.
    if (!scene || !rect.isValid() || !id)
        return;

    const char *display = obs_source_get_display_name(id);
    const QString base = QString::fromUtf8(display ? display : id);
    QString name = base;
    // Looks for a free name by counting up from 2. If "Region" and "Region 2" are taken, the loop
    // ends with "Region 3". Each source found is released before the next lookup.
    for (int i = 2;; ++i) {
        OBSSourceAutoRelease existing = obs_get_source_by_name(name.toUtf8().constData());
        if (!existing)
            break;
        name = QStringLiteral("%1 %2").arg(base).arg(i);
    }
    OBSSourceAutoRelease source = obs_source_create(id, name.toUtf8().constData(), nullptr, nullptr);
    if (!source)
        return;
    tvc_action_log(id, "addEvent", id);
    tvc_send_action_event(ActionEvent(QStringLiteral("button"), QStringLiteral("source"), QStringLiteral("confirmed"),
                                      tvc_action_source_type(id)));

    // The struct lives on the stack and holds a borrowed pointer. That is enough because the scene
    // update runs its callback before it returns, while the source variable still holds its
    // reference.
    struct AddData {
        obs_source_t *source;
    } add{source.Get()};
    // Holding the graphics context across the update keeps rendering out until the item is in the
    // scene and set visible.
    obs_enter_graphics();
    obs_scene_atomic_update(
        scene,
        [](void *param, obs_scene_t *target) {
            obs_sceneitem_t *item = obs_scene_add(target, static_cast<AddData *>(param)->source);
            obs_sceneitem_set_visible(item, true);
        },
        &add);
    obs_leave_graphics();
    if (obs_source_get_output_flags(source) & OBS_SOURCE_MONITOR_BY_DEFAULT)
        obs_source_set_monitoring_type(source, OBS_MONITORING_TYPE_MONITOR_ONLY);

    // The region is part of the settings the properties window starts from, so that leaving
    // it with Cancel or Discard keeps the region.
    qInfo() << "user selected a new region=" << rect;
    // Size is stored instead of the right and bottom edges, because QRect counts its last pixel
    // in: for left 100 and width 640, right() is 739, not 740.
    OBSDataAutoRelease region = obs_data_create();
    obs_data_set_int(region, "left", rect.left());
    obs_data_set_int(region, "top", rect.top());
    obs_data_set_int(region, "width", rect.width());
    obs_data_set_int(region, "height", rect.height());
    // A separate object: libobs applies it to the source's own settings, which its deferred
    // update reads on the graphics thread.
    OBSDataAutoRelease settings = obs_data_create();
    // The settings object takes its own reference to the region, so both can be released at the
    // end of this method.
    obs_data_set_obj(settings, "region_select", region);
    obs_source_update(source, settings);

    CreatePropertiesWindow(OBSSource(source.Get()), true, this, 0);
    // Focus is asked for on the next pass of the event loop, after the window has been set up. The
    // pointer is tested there because the window may be closed by then.
    QTimer::singleShot(0, this, [this]() {
        if (propertiesWindow) {
            propertiesWindow->activateWindow();
            propertiesWindow->setFocus();
        }
    });
}

void TVCBasic::CreateTimerSourceMenu(QMenu *menu, obs_source_t *source)
{
    if (!menu || !source)
        return;
    OBSDataAutoRelease type = queryPrivate(source, "get_timer_type");
    const bool timer = obs_data_get_bool(type, "is_timer");
    // A source that does not know the query leaves both flags at false, so ordinary sources get no
    // submenu.
    if (!timer && !obs_data_get_bool(type, "is_stopwatch"))
        return;
    QMenu *sub = menu->addMenu(tr(timer ? "Basic.MainMenu.Edit.Timer" : "Basic.MainMenu.Edit.Stopwatch"));
    QAction *start = sub->addAction(tr("timer.btn.start"));
    QAction *cancel = sub->addAction(tr("timer.btn.cancel"));

    OBSDataAutoRelease state = queryPrivate(source, "get_timer_state");
    // Capturing the state by reference is fine only because both calls happen within this method;
    // the click handlers must not use it. The captions given at creation are replaced here by the
    // source's own texts.
    auto apply = [&state](QAction *action, const char *text, const char *enabled, const char *highlight) {
        action->setText(QString::fromUtf8(obs_data_get_string(state, text)));
        action->setEnabled(obs_data_get_bool(state, enabled));
        action->setCheckable(true);
        action->setChecked(obs_data_get_bool(state, highlight));
    };
    apply(start, "start_text", "start_state", "start_highlight");
    apply(cancel, "cancel_text", "cancel_state", "cancel_highlight");

    // The menu may outlive the source. A weak reference neither keeps a deleted source alive nor
    // leaves a dangling pointer, and a click after the deletion finds no target and does nothing.
    OBSWeakSource weak = OBSGetWeakRef(source);
    auto send = [weak](const char *method) {
        OBSSourceAutoRelease target = obs_weak_source_get_source(weak);
        if (target)
            sendPrivate(target, method);
    };
    connect(start, &QAction::triggered, this, [send]() { send("start_clicked"); });
    connect(cancel, &QAction::triggered, this, [send]() { send("cancel_clicked"); });
}
