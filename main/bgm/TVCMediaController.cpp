/*
 * Drives a playback bar with play, seek, time and loop controls for the single selected media
 * source of the current scene. UpdateForSceneItem decides whether an item qualifies and binds it;
 * the bar then keeps the item and its source name, and looks the source up by that name whenever
 * it needs it. Signals from the source are passed to the bar's thread, where they refresh the
 * state display, while a 200 ms timer moves the slider as long as it is shown. The host callbacks
 * have to be set before an item can be followed.
 */
#include "TVCMediaController.h"

#include "MediaSlider.h"
#include "TVCLoadingEvent.h"
#include "TVCMainWindow.h"
#include "TVCNetworkMonitor.h"
#include "frontkit.h"
#include "obs-ext.h"
#include "obs-ext-capture.h"
#include "obs-ext-media.h"
#include "obs-ext-records.h"
#include "tracelog.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {

const char *kModule = "main/media";
// The slider works in fixed steps and not in milliseconds, so its range stays the same for any
// length of media.
constexpr int kSliderMax = 1024;

// A null source gives false, so callers can pass the result of a failed lookup unchecked.
bool isControllableMedia(obs_source_t *source)
{
    return source && (obs_source_get_output_flags(source) & OBS_SOURCE_CONTROLLABLE_MEDIA);
}

// A local file keeps its path under "local_file", any other input under "input". An empty result
// is read as nothing to play.
QString mediaPath(obs_data_t *settings)
{
    const char *path = obs_data_get_bool(settings, "is_local_file") ? obs_data_get_string(settings, "local_file")
                                                                     : obs_data_get_string(settings, "input");
    return QString::fromUtf8(path ? path : "");
}

// The method name is also the key under which the source is to leave its answer in the same
// object. A source that writes nothing there counts as false.
bool askSource(obs_source_t *source, const char *method)
{
    OBSDataAutoRelease query = obs_data_create();
    obs_data_set_string(query, "method", method);
    obs_source_get_private_data(source, query);
    return obs_data_get_bool(query, method);
}

// A missing source or name becomes an empty string, which the queued slots treat as no match.
QString nameOf(obs_source_t *source)
{
    const char *name = source ? obs_source_get_name(source) : nullptr;
    return QString::fromUtf8(name ? name : "");
}

OBSSource currentSceneSource()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!main)
        return nullptr;
    OBSSourceAutoRelease scene = main->GetCurrentScene();
    // The returned OBSSource takes its own reference before the auto-release object drops the
    // first one, so the scene stays alive for the caller.
    return scene.Get();
}

} // namespace

TVCMediaController::TVCMediaController(QWidget *parent, TVCDpiHelper dpiHelper) : QWidget(parent)
{
    setObjectName(QStringLiteral("TVCMediaController"));
    setAttribute(Qt::WA_StyledBackground);
    InitUI();
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCMediaController")});
    setFixedHeight(TVCDpiHelper::calculate(this, 30));

    m_timer = new QTimer(this);
    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, this, &TVCMediaController::UpdateSliderPosition, Qt::QueuedConnection);
    // All three direct: a press and its release taken in one go must reach the bar in that order.
    connect(m_slider, &MediaSlider::mediaSliderClicked, this, &TVCMediaController::SliderClicked);
    connect(m_slider, &MediaSlider::mediaSliderReleased, this, &TVCMediaController::SliderReleased);
    connect(m_slider, &MediaSlider::mediaSliderMoved, this, &TVCMediaController::SliderMoved);
    connect(m_playPauseButton, &QPushButton::clicked, this, &TVCMediaController::on_playPauseButton_clicked);
    connect(m_loopButton, &QPushButton::clicked, this, &TVCMediaController::on_loopButton_clicked);

    // Registers a raw pointer to the bar, which the destructor has to remove again.
    obs_frontend_add_event_callback(&TVCMediaController::FrontendEvent, this);
    m_playPauseButton->installEventFilter(this);
    // The filter on the slider starts and stops the timer; see eventFilter.
    m_slider->installEventFilter(this);
    m_liveLabel->hide();

    // Not part of the row layout: it floats over the controls and is placed by
    // ResizeLoadingButton.
    m_loadingBtn = new QLabel(this);
    m_loadingBtn->setObjectName(QStringLiteral("loadingBtn"));
    m_loadingBtn->setFixedSize(TVCDpiHelper::calculate(this, QSize(24, 24)));
    m_loadingBtn->setAlignment(Qt::AlignCenter);
    m_loadingBtn->hide();
    m_spinner = new TVCLoadingEvent(this);
    hide();

    // The monitor's signal covers later changes only, so the present state is passed on once by
    // hand.
    NotifyNetworkState(TVCNetworkMonitor::Instance()->IsInternetAvailable());
    connect(TVCNetworkMonitor::Instance(), &TVCNetworkMonitor::OnNetWorkStateChanged, this,
            &TVCMediaController::NotifyNetworkState);
}

TVCMediaController::~TVCMediaController()
{
    // The window that listens to our visibility is going too.
    blockSignals(true);
    // Disconnects the source's signals while the object is still whole; otherwise libobs would go
    // on calling back with a dead pointer.
    ResetAndHide();
    obs_frontend_remove_event_callback(&TVCMediaController::FrontendEvent, this);
    m_spinner->stopLoadingTimer();
}

void TVCMediaController::InitUI()
{
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(20, 0, 20, 0);
    auto *row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(0);
    row->setContentsMargins(0, 5, 0, 0);
    grid->addLayout(row, 0, 0);

    m_playPauseButton = new QPushButton(this);
    m_playPauseButton->setObjectName(QStringLiteral("playPauseButton"));
    m_playPauseButton->setFlat(true);
    m_playPauseButton->setFixedSize(TVCDpiHelper::calculate(this, QSize(24, 24)));
    m_playPauseButton->setIconSize(TVCDpiHelper::calculate(this, QSize(20, 20)));
    m_playPauseButton->setProperty("playing", false);
    row->addWidget(m_playPauseButton);

    m_slider = new MediaSlider(this);
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setOrientation(Qt::Horizontal);
    m_slider->setRange(0, kSliderMax);
    // Without tracking, Qt holds back valueChanged until release. Seeking during a drag relies on
    // the slider's own mediaSliderMoved instead.
    m_slider->setTracking(false);
    row->addWidget(m_slider, 1);

    m_widgetTime = new QWidget(this);
    m_widgetTime->setObjectName(QStringLiteral("widget_time"));
    auto *times = new QHBoxLayout(m_widgetTime);
    times->setObjectName(QStringLiteral("horizontalLayout"));
    times->setContentsMargins(11, 0, 11, 0);
    times->setSpacing(0);
    m_timerLabel = new QLabel(QStringLiteral("00:00:00"), m_widgetTime);
    m_timerLabel->setObjectName(QStringLiteral("timerLabel"));
    auto *slash = new QLabel(QStringLiteral("/"), m_widgetTime);
    slash->setObjectName(QStringLiteral("label"));
    m_durationLabel = new QLabel(QStringLiteral("00:00:00"), m_widgetTime);
    m_durationLabel->setObjectName(QStringLiteral("durationLabel"));
    times->addWidget(m_timerLabel);
    times->addWidget(slash);
    times->addWidget(m_durationLabel);
    row->addWidget(m_widgetTime);

    m_liveLabel = new QLabel(this);
    m_liveLabel->setObjectName(QStringLiteral("label_live"));
    m_liveLabel->setMargin(0);
    row->addWidget(m_liveLabel);

    m_loopButton = new QPushButton(this);
    m_loopButton->setObjectName(QStringLiteral("loopButton"));
    m_loopButton->setProperty("isLoop", false);
    row->addWidget(m_loopButton);
}

void TVCMediaController::SetHost(const TVCMediaControllerHost &host)
{
    // The selection can only be counted once the host is known, so the current item is judged
    // again right away.
    m_host = host;
    UpdateForCurrentItem(currentSceneSource());
}

QString TVCMediaController::FormatTime(int64_t ms)
{
    // Negative times count as zero and fractions of a second are cut off. 3725900 ms gives 3725 s
    // and the text 01:02:05. Hours do not wrap after a day.
    const int64_t seconds = ms > 0 ? ms / 1000 : 0;
    return QString::asprintf("%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
}

// ---- following a scene item

void TVCMediaController::UpdateForSceneItem(OBSSceneItem item)
{
    // Follows the item only if it is the single selected one, its source is controllable media and
    // no hidden group around it rules it out. In other cases the bar forgets its item.
    obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
    if (!source) {
        ResetAndHide();
        return;
    }
    OBSSource current = currentSceneSource();
    obs_scene_t *scene = obs_sceneitem_get_scene(item);
    // An item inside a group reports the group's own scene, not the current one. The group is then
    // looked up in the current scene, because the item's own flag says nothing about a hidden
    // group.
    if (scene && scene != obs_scene_from_source(current) && obs_scene_is_group(scene)) {
        obs_sceneitem_t *groupItem =
            obs_scene_find_source_recursive(obs_scene_from_source(current), obs_source_get_name(obs_scene_get_source(scene)));
        if (groupItem && !obs_sceneitem_visible(groupItem)) {
            ResetAndHide();
            return;
        }
    }
    // Without the host callback the count is 0, so nothing is followed.
    const int selected = m_host.countSelectedSourceItems ? m_host.countSelectedSourceItems() : 0;
    if (selected != 1 || !isControllableMedia(source) || !obs_sceneitem_selected(item)) {
        ResetAndHide();
        return;
    }
    // Has to come before the visibility test, which reads the bound item. The binding also stays
    // when the bar is only hidden here, so later signals of the source can show it again.
    BindSource(nameOf(source), item);
    if (obs_source_get_capture_valid(source, nullptr) && FollowedItemVisible())
        RefreshControllerAndShow();
    else
        hide();
}

void TVCMediaController::UpdateForCurrentItem(obs_source_t *scene)
{
    // Without a scene the bar stays as it is. With a scene but no current item, the null item
    // passed on makes the bar reset.
    if (scene)
        UpdateForSceneItem(m_host.currentSceneItem ? m_host.currentSceneItem() : OBSSceneItem());
}

void TVCMediaController::QueueUpdateForSceneItem(OBSSceneItem item)
{
    // The lambda holds its own OBSSceneItem, whose reference keeps the item alive until the queued
    // call has run.
    QMetaObject::invokeMethod(this, [this, item]() { UpdateForSceneItem(item); }, Qt::QueuedConnection);
}

void TVCMediaController::OnSceneItemVisibleChanged(OBSSceneItem item, bool visible)
{
    if (!item)
        return;
    // Starting value for WalkGroup: the new state of the group counts for all its children,
    // whatever their own flags say.
    m_groupVisible = visible;
    if (obs_sceneitem_is_group(item)) {
        WalkGroup(item);
        return;
    }
    // An unselected item cannot be the followed one, so its change of visibility is ignored.
    if (obs_sceneitem_selected(item))
        QueueUpdateForSceneItem(item);
}

void TVCMediaController::WalkGroup(obs_sceneitem_t *group)
{
    // Looks for selected media among the group's children and goes into nested groups by
    // recursion. Each callback returns true so that the enumeration carries on.
    obs_sceneitem_group_enum_items(
        group,
        [](obs_scene_t *, obs_sceneitem_t *child, void *data) {
            auto *bar = static_cast<TVCMediaController *>(data);
            if (obs_sceneitem_is_group(child)) {
                // A group inside a hidden group stays hidden, whatever its own flag says.
                const bool outer = bar->m_groupVisible;
                // Example: if the outer group is hidden and the nested one has its flag on, the
                // result is false for the nested children. The saved value is put back afterwards
                // for the siblings that follow.
                bar->m_groupVisible = outer && obs_sceneitem_visible(child);
                bar->WalkGroup(child);
                bar->m_groupVisible = outer;
                return true;
            }
            // Both outcomes are queued, so the scene is searched again only after the enumeration
            // has ended. A reset here is undone when the group is shown again, as this walk then
            // finds the same selected child.
            if (obs_sceneitem_selected(child) && isControllableMedia(obs_sceneitem_get_source(child))) {
                if (bar->m_groupVisible)
                    bar->QueueUpdateForSceneItem(OBSSceneItem(child));
                else
                    QMetaObject::invokeMethod(bar, &TVCMediaController::ResetAndHide, Qt::QueuedConnection);
            }
            return true;
        },
        this);
}

void TVCMediaController::OnSourceRemoved(OBSSceneItem item)
{
    // Compares with the bound item, so removing another item leaves the bar alone.
    if (item && item == m_item)
        QMetaObject::invokeMethod(this, &TVCMediaController::ResetAndHide, Qt::QueuedConnection);
}

void TVCMediaController::BindSource(const QString &name, OBSSceneItem item)
{
    // Binding the same item twice does nothing and so leaves its signal connections as they are.
    if (item == m_item)
        return;
    {
        // The old source is found through the stored name, so it must be disconnected before the
        // name is replaced.
        OBSSourceAutoRelease old = tvc_get_source_by_name(m_sourceName.toUtf8().constData());
        DisconnectSourceSignals(old);
    }
    m_item = item;
    m_sourceName = name;
    OBSSourceAutoRelease source = tvc_get_source_by_name(name.toUtf8().constData());
    ConnectSourceSignals(source);
}

void TVCMediaController::ConnectSourceSignals(obs_source_t *source)
{
    signal_handler_t *handler = source ? obs_source_get_signal_handler(source) : nullptr;
    if (!handler)
        return;
    // Each pair of signal and callback here needs its counterpart in DisconnectSourceSignals, or
    // the source would keep calling a bar that has moved on.
    signal_handler_connect(handler, "media_properties_changed", OnSourcePropertiesChanged, this);
    signal_handler_connect(handler, "media_ended", OnSourceEof, this);
    signal_handler_connect(handler, "rename", OnSourceRenamed, this);
    signal_handler_connect(handler, "media_state_changed", OnSourceStateChanged, this);
}

void TVCMediaController::DisconnectSourceSignals(obs_source_t *source)
{
    signal_handler_t *handler = source ? obs_source_get_signal_handler(source) : nullptr;
    if (!handler)
        return;
    // libobs matches callback and data pointer together, so other listeners on the source are not
    // affected.
    signal_handler_disconnect(handler, "media_properties_changed", OnSourcePropertiesChanged, this);
    signal_handler_disconnect(handler, "media_ended", OnSourceEof, this);
    signal_handler_disconnect(handler, "rename", OnSourceRenamed, this);
    signal_handler_disconnect(handler, "media_state_changed", OnSourceStateChanged, this);
}

void TVCMediaController::ResetAndHide()
{
    hide();
    // This and the disconnect below both find the source by name, so the name may only be cleared
    // after them.
    SetLoadState(false, FollowedSource());
    OBSSource source = FollowedSource();
    DisconnectSourceSignals(source);
    // With the name empty, end and properties calls still waiting in the queue no longer match and
    // do nothing.
    m_sourceName.clear();
    m_item = nullptr;
}

void TVCMediaController::MediaSourceRenamed(QString name, obs_source_t *)
{
    // The name is the key for every later lookup; with the old one, FollowedSource would find
    // nothing.
    m_sourceName = name;
}

// ---- the followed source's signals (libobs threads)

void TVCMediaController::OnSourcePropertiesChanged(void *data, calldata_t *params)
{
    auto *bar = static_cast<TVCMediaController *>(data);
    // The name is copied while the signal is being handled, when the source surely exists. The
    // queued slot gets only this copy and looks the source up again.
    const QString name = nameOf(static_cast<obs_source_t *>(calldata_ptr(params, "source")));
    QMetaObject::invokeMethod(bar, [bar, name]() { bar->OnPropertiesChanged(name); }, Qt::QueuedConnection);
}

void TVCMediaController::OnSourceEof(void *data, calldata_t *params)
{
    auto *bar = static_cast<TVCMediaController *>(data);
    const QString name = nameOf(static_cast<obs_source_t *>(calldata_ptr(params, "source")));
    QMetaObject::invokeMethod(bar, [bar, name]() { bar->SetEofState(name); }, Qt::QueuedConnection);
}

void TVCMediaController::OnSourceRenamed(void *data, calldata_t *params)
{
    auto *bar = static_cast<TVCMediaController *>(data);
    const char *newName = calldata_string(params, "new_name");
    const QString name = QString::fromUtf8(newName ? newName : "");
    auto *source = static_cast<obs_source_t *>(calldata_ptr(params, "source"));
    // On the bar's own thread the new name is taken at once, so a lookup straight after the rename
    // already works. From other threads it has to wait for the event loop.
    if (QThread::currentThread() == bar->thread())
        bar->MediaSourceRenamed(name, source);
    else
        QMetaObject::invokeMethod(bar, [bar, name, source]() { bar->MediaSourceRenamed(name, source); },
                                  Qt::QueuedConnection);
}

void TVCMediaController::OnSourceStateChanged(void *data, calldata_t *params)
{
    auto *bar = static_cast<TVCMediaController *>(data);
    const QString name = nameOf(static_cast<obs_source_t *>(calldata_ptr(params, "source")));
    QMetaObject::invokeMethod(bar, [bar, name]() { bar->OnMediaStateChanged(name); }, Qt::QueuedConnection);
}

void TVCMediaController::FrontendEvent(enum obs_frontend_event event, void *data)
{
    // These events can change which scene or item is current. The scene is read when the queued
    // call runs, not when the event arrives, so it is the one valid by then.
    switch (event) {
    case OBS_FRONTEND_EVENT_SCENE_CHANGED:
    case OBS_FRONTEND_EVENT_SCENE_ADDED:
    case OBS_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED:
    case OBS_FRONTEND_EVENT_STUDIO_MODE_ENABLED:
    case OBS_FRONTEND_EVENT_STUDIO_MODE_DISABLED:
    case OBS_FRONTEND_EVENT_PREVIEW_SCENE_CHANGED: {
        auto *bar = static_cast<TVCMediaController *>(data);
        QMetaObject::invokeMethod(
            bar, [bar]() { bar->UpdateForCurrentItem(currentSceneSource()); }, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
}

void TVCMediaController::OnMediaStateChanged(QString name)
{
    if (name.isEmpty() || name != m_sourceName) {
        ResetAndHide();
        return;
    }
    UpdateByMediaState();
}

void TVCMediaController::OnPropertiesChanged(QString name)
{
    if (name.isEmpty() || name != m_sourceName)
        return;
    OBSSource source = FollowedSource();
    if (!isControllableMedia(source))
        return;
    // The loop button is brought up to date even if the bar ends up hidden.
    OBSDataAutoRelease settings = obs_source_get_settings(source);
    SetLoopProperty(obs_data_get_bool(settings, "looping"));
    const obs_media_state state = tvc_source_media_get_state(source);
    const bool ended = state == OBS_MEDIA_STATE_STOPPED || state == OBS_MEDIA_STATE_ENDED;
    // All conditions must hold together. For example, a valid and visible file that has ended is
    // still hidden if "clear_on_media_end" is set.
    const bool shown = !mediaPath(settings).isEmpty() && obs_source_get_capture_valid(source, nullptr) &&
                       FollowedItemVisible() && state != OBS_MEDIA_STATE_ERROR &&
                       !(obs_data_get_bool(settings, "clear_on_media_end") && ended);
    setVisible(shown);
}

void TVCMediaController::SetEofState(QString name)
{
    if (name.isEmpty() || name != m_sourceName)
        return;
    // The last timer tick may lie up to about 200 ms before the end, so the slider and the elapsed
    // time are set to the full length by hand.
    m_slider->setValue(m_slider->maximum());
    m_timerLabel->setText(m_durationLabel->text());
    // The end and the state change come from different threads: once the state says ended,
    // the restart display stays whichever of the two arrives last.
    OBSSource source = FollowedSource();
    const obs_media_state state = source ? tvc_source_media_get_state(source) : OBS_MEDIA_STATE_NONE;
    if (state == OBS_MEDIA_STATE_ENDED || state == OBS_MEDIA_STATE_STOPPED)
        SetRestartState();
}

// ---- display

OBSSource TVCMediaController::FollowedSource() const
{
    if (m_sourceName.isEmpty())
        return nullptr;
    OBSSourceAutoRelease source = tvc_get_source_by_name(m_sourceName.toUtf8().constData());
    // The return value takes a reference of its own before the auto-release object gives up the
    // looked-up one.
    return source.Get();
}

bool TVCMediaController::FollowedItemVisible() const
{
    if (!m_item)
        return false;
    // The item is searched by address in the current scene, so one that belongs to another scene,
    // or has been removed, counts as not visible.
    OBSSource current = currentSceneSource();
    obs_scene_t *scene = obs_scene_from_source(current);
    obs_sceneitem_t *found =
        scene ? tvc_get_sceneitem_by_pointer_address(scene, quint64(reinterpret_cast<quintptr>(m_item.Get())))
              : nullptr;
    if (!found)
        return false;
    // Goes outwards from the item through its groups and stops at the first hidden one. A visible
    // item in a visible group within a hidden group gives false.
    bool visible = obs_sceneitem_visible(found);
    // An item inside a hidden group is not seen either.
    for (obs_sceneitem_t *group = obs_sceneitem_get_group(scene, found); visible && group;
         group = obs_sceneitem_get_group(scene, group))
        visible = obs_sceneitem_visible(group);
    // Balances the reference held on the looked-up item, so each path after a successful search
    // has to pass here.
    obs_sceneitem_release(found);
    return visible;
}

bool TVCMediaController::CheckShowable(obs_source_t *source)
{
    const bool valid = obs_source_get_capture_valid(source, nullptr);
    const obs_media_state state = tvc_source_media_get_state(source);
    OBSDataAutoRelease settings = obs_source_get_settings(source);
    // An unusable source hides the bar here and now. An item that is merely not visible only gives
    // false, and hiding is left to others. State NONE with a path set is still accepted.
    if (!valid || state == OBS_MEDIA_STATE_ERROR || (state == OBS_MEDIA_STATE_NONE && mediaPath(settings).isEmpty())) {
        hide();
        return false;
    }
    return FollowedItemVisible();
}

bool TVCMediaController::QueryMediaOpening(obs_source_t *source)
{
    // More than a query: the answer also switches the loading indicator, and with it whether the
    // bar takes input.
    const bool opening = askSource(source, "media_opening");
    SetLoadState(opening, source);
    return opening;
}

bool TVCMediaController::QueryInvalidDuration(obs_source_t *source) const
{
    return askSource(source, "invalid_duration_local_file");
}

void TVCMediaController::RefreshControllerAndShow()
{
    // The bar is made visible inside UpdateByMediaState, so a source in the error state stays
    // hidden in spite of this call.
    UpdateSliderPosition();
    UpdateByMediaState();
}

void TVCMediaController::UpdateByMediaState()
{
    OBSSource source = FollowedSource();
    if (!source)
        return;
    OBSDataAutoRelease settings = obs_source_get_settings(source);
    // Cases that break go on to the common check at the end, which may show the bar. Cases that
    // return skip it and deal with visibility on their own.
    switch (tvc_source_media_get_state(source)) {
    case OBS_MEDIA_STATE_NONE:
        setVisible(!mediaPath(settings).isEmpty());
        SetResetStatus();
        return;
    case OBS_MEDIA_STATE_ERROR:
        hide();
        SetResetStatus();
        return;
    case OBS_MEDIA_STATE_PLAYING:
        SetPlayingState();
        UpdateTimeDisplay(source);
        break;
    case OBS_MEDIA_STATE_OPENING:
        SetResetStatus();
        break;
    case OBS_MEDIA_STATE_PAUSED:
        SetPausedState();
        UpdateTimeDisplay(source);
        break;
    case OBS_MEDIA_STATE_STOPPED:
    case OBS_MEDIA_STATE_ENDED:
        SetRestartState();
        // Read after the restart display is set, so a bar that stays visible is already correct.
        if (obs_data_get_bool(settings, "clear_on_media_end"))
            hide();
        return;
    // Buffering keeps whatever was displayed before.
    case OBS_MEDIA_STATE_BUFFERING:
        break;
    }
    // CheckShowable must come first, because it also has to run for a bar that is visible and may
    // need hiding.
    if (CheckShowable(source) && isHidden())
        show();
}

void TVCMediaController::UpdateTimeDisplay(obs_source_t *source)
{
    OBSDataAutoRelease settings = obs_source_get_settings(source);
    // Stock libobs gives 0, not a negative length, for an input without a duration: both take
    // the live or invalid-duration display.
    const int64_t duration = obs_source_media_get_duration(source);
    // The slider shows the played share: 50000 ms of 200000 ms gives 1024 * 0.25 = 256.
    if (duration > 0) {
        SetLoopProperty(obs_data_get_bool(settings, "looping"));
        const int64_t time = obs_source_media_get_time(source);
        m_slider->setValue(int(float(m_slider->maximum()) * float(time) / float(duration)));
        m_timerLabel->setText(FormatTime(time));
        m_durationLabel->setText(FormatTime(duration));
        m_slider->SetHoverFlag(true);
        m_loopButton->setEnabled(true);
        m_liveLabel->hide();
        m_widgetTime->show();
        return;
    }
    // Only a source that reports an invalid duration for its file takes this path; the rest
    // without a length are displayed as live.
    if (QueryInvalidDuration(source)) {
        UpdateControlsForInvalidDuration();
        return;
    }
    // Changes the button only; the "looping" setting of the source is left untouched.
    SetLoopProperty(false);
    m_liveLabel->setText(QStringLiteral("LIVE"));
    m_slider->setValue(m_slider->maximum());
    m_slider->SetHoverFlag(false);
    m_loopButton->setEnabled(false);
    m_widgetTime->hide();
    m_liveLabel->show();
}

void TVCMediaController::UpdateControlsForInvalidDuration()
{
    OBSSource source = FollowedSource();
    OBSDataAutoRelease settings = source ? obs_source_get_settings(source) : nullptr;
    SetLoopProperty(settings && obs_data_get_bool(settings, "looping"));
    m_slider->SetHoverFlag(false);
    // A full slider with hovering off, as in the live display, but the time labels and the loop
    // button stay available because this is still a file.
    m_slider->setValue(m_slider->maximum());
    m_timerLabel->setText(QStringLiteral("00:00:00"));
    m_durationLabel->setText(QStringLiteral("00:00:00"));
    m_loopButton->setEnabled(true);
    m_liveLabel->hide();
    m_widgetTime->show();
}

void TVCMediaController::SetResetStatus()
{
    OBSSource source = FollowedSource();
    // Without a source there are no settings, and the loop button falls back to off.
    OBSDataAutoRelease settings = source ? obs_source_get_settings(source) : nullptr;
    SetPlayingProperty(false);
    SetLoopProperty(settings && obs_data_get_bool(settings, "looping"));
    m_slider->setValue(0);
    m_timerLabel->setText(QStringLiteral("00:00:00"));
    m_durationLabel->setText(QStringLiteral("00:00:00"));
    m_liveLabel->hide();
    m_widgetTime->show();
}

void TVCMediaController::SetPlayingState()
{
    SetPlayingProperty(true);
}

void TVCMediaController::SetPausedState()
{
    SetPlayingProperty(false);
}

void TVCMediaController::SetRestartState()
{
    // Done before the source lookup, so the button leaves its playing look even if the source is
    // gone.
    SetPausedState();
    OBSSource source = FollowedSource();
    if (!source)
        return;
    if (QueryInvalidDuration(source)) {
        UpdateControlsForInvalidDuration();
        return;
    }
    OBSDataAutoRelease settings = obs_source_get_settings(source);
    // Such a file keeps its length on display and can be sought from the start: 00:00:00 on the
    // left, the full time on the right.
    if (obs_data_get_bool(settings, "is_local_file") && !obs_data_get_bool(settings, "close_when_inactive")) {
        const int64_t duration = obs_source_media_get_duration(source);
        m_durationLabel->setText(duration >= 1 ? FormatTime(duration) : QStringLiteral("00:00:00"));
        m_slider->setValue(0);
        m_timerLabel->setText(QStringLiteral("00:00:00"));
        m_liveLabel->hide();
        m_widgetTime->show();
        m_slider->SetHoverFlag(true);
        SetLoopProperty(obs_data_get_bool(settings, "looping"));
        return;
    }
    // SetResetStatus does not touch the hover flag, so it is cleared here.
    m_slider->SetHoverFlag(false);
    SetResetStatus();
}

void TVCMediaController::SetLoopProperty(bool loop)
{
    // This runs on many state changes, so an unchanged value skips the restyling.
    if (m_loopButton->property("isLoop").toBool() == loop)
        return;
    m_loopButton->setProperty("isLoop", loop);
    // Qt does not apply style sheet rules again when a dynamic property changes, so the style has
    // to be refreshed explicitly.
    tvc_flush_style(m_loopButton);
}

void TVCMediaController::SetPlayingProperty(bool playing)
{
    if (m_playPauseButton->property("playing").toBool() == playing)
        return;
    m_playPauseButton->setProperty("playing", playing);
    tvc_flush_style(m_playPauseButton);
}

// ---- progress and seeking

void TVCMediaController::UpdateSliderPosition()
{
    OBSSource source = FollowedSource();
    // The order matters: an unusable source hides the bar, which also hides the slider and stops
    // this timer. Only a showable one is asked whether it is still opening.
    if (!source || !CheckShowable(source) || QueryMediaOpening(source))
        return;
    const int64_t duration = obs_source_media_get_duration(source);
    const obs_media_state state = tvc_source_media_get_state(source);
    // Outside playing and paused the last display stays, so a tick cannot overwrite the restart or
    // live display.
    if (duration <= 0 || (state != OBS_MEDIA_STATE_PLAYING && state != OBS_MEDIA_STATE_PAUSED) ||
        !obs_source_media_is_update_done(source))
        return;
    const int64_t time = obs_source_media_get_time(source);
    m_timerLabel->setText(FormatTime(time));
    m_durationLabel->setText(FormatTime(duration));
    // The labels go on during a drag, but the handle stays where the user holds it.
    if (!m_dragging)
        m_slider->setValue(int(float(m_slider->maximum()) * float(time) / float(duration)));
}

void TVCMediaController::SliderClicked(int val)
{
    tvc_ui_step(false, kModule, "media control clicked Slider", "Click", __FILE__, __LINE__);
    // Keeps timer ticks off the handle until SliderReleased clears the flag.
    m_dragging = true;
    SeekTo(val);
}

void TVCMediaController::SliderMoved(int val)
{
    tvc_debug(false, kModule, __FILE__, __LINE__, 1, "slider move pos is %d", val);
    // Seeks on every move, so the media follows the handle during the drag.
    SeekTo(val);
}

void TVCMediaController::SliderReleased(int val)
{
    tvc_debug(false, kModule, __FILE__, __LINE__, 1, "slider release pos is .%d", val);
    // No seek is needed here, because the last click or move has already set the position.
    m_dragging = false;
}

void TVCMediaController::SeekTo(int val)
{
    OBSSource source = FollowedSource();
    const int64_t duration = source ? obs_source_media_get_duration(source) : 0;
    // Media without a length, such as a live stream, cannot be sought.
    if (duration <= 0)
        return;
    // The reverse of the display formula: step 256 of 1024 in 200000 ms gives 50000 ms.
    const auto position = int64_t(float(val) / float(m_slider->maximum()) * float(duration));
    const obs_media_state state = tvc_source_media_get_state(source);
    // Running or paused media takes a new time directly; in any other state, such as ended, it has
    // to be restarted at the position.
    if (state == OBS_MEDIA_STATE_PLAYING || state == OBS_MEDIA_STATE_PAUSED)
        obs_source_media_set_time(source, position);
    else
        obs_source_media_restart_to_pos(source, true, position);
    // Shows the target at once instead of waiting for the next tick.
    m_slider->setValue(val);
    m_timerLabel->setText(FormatTime(position));
}

// ---- buttons

void TVCMediaController::on_playPauseButton_clicked()
{
    OBSSource source = FollowedSource();
    if (!source)
        return;
    // The source's real state decides, not the look of the button. While opening, buffering or in
    // error, a click has no effect.
    switch (tvc_source_media_get_state(source)) {
    case OBS_MEDIA_STATE_NONE:
    case OBS_MEDIA_STATE_STOPPED:
    case OBS_MEDIA_STATE_ENDED:
        tvc_ui_step(false, kModule, "media control restart Button", "Click", __FILE__, __LINE__);
        obs_source_media_restart(source);
        break;
    case OBS_MEDIA_STATE_PLAYING:
        tvc_ui_step(false, kModule, "media control pause Button", "Click", __FILE__, __LINE__);
        obs_source_media_play_pause(source, true);
        break;
    case OBS_MEDIA_STATE_PAUSED:
        tvc_ui_step(false, kModule, "media control playing Button", "Click", __FILE__, __LINE__);
        obs_source_media_play_pause(source, false);
        break;
    default:
        break;
    }
}

void TVCMediaController::on_loopButton_clicked()
{
    tvc_ui_step(false, kModule, "loop Button", "Click", __FILE__, __LINE__);
    OBSSource source = FollowedSource();
    if (!source)
        return;
    OBSDataAutoRelease settings = obs_source_get_settings(source);
    // The new value is derived from the settings, not from the button, which may show off for a
    // live source.
    const bool loop = !obs_data_get_bool(settings, "looping");
    // A separate object: libobs applies it to the source's own settings, which its deferred
    // update reads on the graphics thread.
    OBSDataAutoRelease change = obs_data_create();
    obs_data_set_bool(change, "looping", loop);
    obs_source_update(source, change);
    // Sent after the update, so a listener that reads the settings finds the new value.
    emit RefreshSourceProperty(m_sourceName);
    SetLoopProperty(loop);
}

// ---- loading indicator and network

void TVCMediaController::SetLoadState(bool load, obs_source_t *sourcePtr)
{
    // A source that is not the followed one must not lock or unlock the bar.
    if (!sourcePtr || sourcePtr != FollowedSource().Get())
        return;
    // isHidden() reads the label's own flag and not whether it is on screen, so the test also
    // holds while the whole bar is hidden. Repeated calls with the same state do nothing.
    if (load && m_loadingBtn->isHidden()) {
        // Disables the whole bar, so no button or slider can be used while the media opens.
        setEnabled(false);
        ResizeLoadingButton();
        m_loadingBtn->show();
        m_loadingBtn->raise();
        m_spinner->startLoadingTimer(m_loadingBtn, 100);
    } else if (!load && !m_loadingBtn->isHidden()) {
        setEnabled(true);
        m_loadingBtn->hide();
        m_spinner->stopLoadingTimer();
    }
}

void TVCMediaController::ResizeLoadingButton()
{
    if (!m_loadingBtn)
        return;
    const int x = (width() - m_loadingBtn->width()) / 2;
    // The added 5 matches the top margin of the row. Unscaled, a bar 30 high and a label 24 high
    // give (30 + 5 - 24) / 2 = 5.
    const int y = (height() + TVCDpiHelper::calculate(this, 5) - m_loadingBtn->height()) / 2;
    m_loadingBtn->move(x, y);
}

void TVCMediaController::NotifyNetworkState(bool connected)
{
    // Tells every controllable source, not just the followed one. The enumeration ends before this
    // method returns, so passing the address of the parameter is enough.
    obs_enum_sources(
        [](void *data, obs_source_t *source) {
            if (!isControllableMedia(source))
                return true;
            OBSDataAutoRelease settings = obs_source_get_settings(source);
            // The flag is passed inverted: a lost connection sends true.
            if (settings)
                obs_source_network_state_changed(source, !*static_cast<bool *>(data));
            return true;
        },
        &connected);
}

// ---- events

bool TVCMediaController::eventFilter(QObject *watched, QEvent *event)
{
    // Swallows key events so that Space or Enter cannot trigger the button; it reacts to the mouse
    // only.
    if (watched == m_playPauseButton && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        return true;
    if (watched == m_slider) {
        // Hiding the bar hides the slider as well, so no polling goes on while nothing is
        // displayed.
        if (event->type() == QEvent::Show && !m_timer->isActive())
            m_timer->start();
        else if (event->type() == QEvent::Hide)
            m_timer->stop();
    }
    return QWidget::eventFilter(watched, event);
}

void TVCMediaController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The width may have changed while the bar was hidden, so the indicator is centred anew.
    ResizeLoadingButton();
    emit visibleChanged(true);
}

void TVCMediaController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit visibleChanged(false);
}
