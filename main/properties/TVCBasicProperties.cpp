/*
 * Builds the dialog that edits one source's settings, with a preview drawn through libobs above,
 * the property controls below and OK, Cancel and Defaults under them. The constructor picks one
 * set of functions for the public or the private settings, and the controls, Cancel and Defaults
 * work through that set. The view edits the source's live settings, while oldSettings keeps a copy
 * from the opening that Cancel and Discard write back and SettingsChanged compares with. Signals
 * and draw callbacks may come from other threads, so they post their work to the window or the
 * view. Closing settles unsaved changes first, and the draw callbacks go before the preview scenes
 * are released.
 */
#include "TVCBasicProperties.h"

#include "obs-ext-camera-keys.h"
#include "TVCMotionFileManager.h"
#include "TVCMotionNetwork.h"
#include "WidgetInfo.h"

#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCEventFilter.h"
#include "TVCGetPropertiesThread.h"
#include "TVCLoadingEvent.h"
#include "TVCPrivateCamera.h"
#include "TVCMessageBox.h"
#include "TVCQTDisplay.h"
#include "TextMotionRemoteDataHandler.h"
#include "TVCAction.h"
#include "obs-ext-source-ids.h"

#include "TVCAlertView.h"
#include "TVCDialogButtonBox.h"
#include "frontkit.h"
#include "obs-ext.h"
#include "obs-test-ext.h"
#include "tracelog.h"
#include "tvc-frontend-api.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <graphics/matrix4.h>
#include <nlohmann/json.hpp>
#include <util/bmem.h>

#include <algorithm>
#include <cstring>

namespace {

const char kModule[] = "main/property";
const char kFile[] = "window-basic-properties";

// The one handler slot for the whole process. As a function-local static it is built on first use,
// so setting it does not depend on the order in which other statics start.
TVCBasicProperties::ConfirmedEditHandler &confirmedEditHandler()
{
    static TVCBasicProperties::ConfirmedEditHandler handler;
    return handler;
}

// A null id matches nothing, so callers can pass the result of obs_source_get_id unchecked.
bool isId(const char *id, const char *expected)
{
    return id && std::strcmp(id, expected) == 0;
}

// Both ids get their device list from the properties thread, but size tracking and the virtual
// background calls test for "dshow_input" alone.
bool isCamera(const char *id)
{
    return isId(id, "dshow_input") || isId(id, "dshow_input_obs");
}

// Settings compared by content: the JSON texts of equal settings may order keys differently.
bool sameSettings(obs_data_t *a, obs_data_t *b)
{
    // Parsing runs with exceptions off, so bad text gives a discarded value and the raw strings
    // are compared instead. Parsed objects ignore key order: {"a":1,"b":2} equals {"b":2,"a":1}.
    // Arrays still compare in order, and a null text counts as an empty object.
    const char *ja = obs_data_get_json(a);
    const char *jb = obs_data_get_json(b);
    const auto pa = nlohmann::json::parse(ja ? ja : "{}", nullptr, false);
    const auto pb = nlohmann::json::parse(jb ? jb : "{}", nullptr, false);
    if (pa.is_discarded() || pb.is_discarded())
        return std::strcmp(ja ? ja : "", jb ? jb : "") == 0;
    return pa == pb;
}

// Null when there is no application object, so the caller tests the result before writing.
config_t *globalConfig()
{
    auto *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

} // namespace

// Looks at the lowest bit alone: 1 and 3 give true, 2 gives false. The destructor, in contrast,
// treats every nonzero value as opened after an add.
bool CustomPropertiesView::VirtualBackgroundFlag()
{
    return owner && (owner->openedAfterAdd & 1);
}

// Hands the base class a callback for the content widget. The play button is added before the DPI
// update, so that the update finds it among the children.
void CustomPropertiesView::RefreshProperties()
{
    TVCPropertiesView::RefreshProperties(
        [this](QWidget *content) {
            if (transition && owner)
                owner->AddPlayButton(content);
            TVCDpiHelper::dpiDynamicUpdate(content, true);
        },
        false);
}

// Drops the earlier connection first, so one link holds at most one and a second connect cannot
// leave the old callback registered. Handler, callback and data are kept because libobs needs the
// same values to disconnect.
void TVCBasicProperties::SignalLink::connect(signal_handler_t *h, const char *s, signal_callback_t cb, void *d)
{
    disconnect();
    handler = h;
    signal = s;
    callback = cb;
    data = d;
    signal_handler_connect(handler, signal, callback, data);
}

// Clearing the handler makes a second call do nothing, so the destructor can call this on links
// that were connected in normal mode only.
void TVCBasicProperties::SignalLink::disconnect()
{
    if (handler)
        signal_handler_disconnect(handler, signal, callback, data);
    handler = nullptr;
}

// Private mode wins over normal mode: normalMode ends up true only if it was asked for and
// privateSettingsMode is false. Code that opens or ends an edit, or tracks the camera size, can
// therefore test normalMode alone.
TVCBasicProperties::TVCBasicProperties(QWidget *parent, const OBSSource &source_, int openedAfterAdd_,
                                       bool privateSettingsMode, bool normalMode_, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), source(source_), oldSettings(obs_data_create()),
      openedAfterAdd(openedAfterAdd_), privateMode(privateSettingsMode), normalMode(normalMode_ && !privateSettingsMode)
{
    preview = new TVCQTDisplay(this);
    renameSignal.connect(obs_source_get_signal_handler(source), "rename", SourceRenamed, this);

    // These four functions are where the two modes differ. The view's reload and update callbacks,
    // Cancel, Defaults and the comparison on closing call them, so a new code path should too, or
    // it would touch the wrong settings in private mode.
    if (privateMode) {
        propertiesFn = [](obs_source_t *s) { return obs_source_private_properties(s); };
        updateFn = [](obs_source_t *s, obs_data_t *d) { obs_source_private_update(s, d); };
        readFn = [](obs_source_t *s) { return obs_source_get_private_settings(s); };
        resetFn = [](obs_source_t *s) { obs_source_private_reset(s); };
    } else {
        propertiesFn = [](obs_source_t *s) { return obs_source_properties(s); };
        updateFn = [](obs_source_t *s, obs_data_t *d) { obs_source_update(s, d); };
        readFn = [](obs_source_t *s) { return obs_source_get_settings(s); };
        // Clears the user values in the source's own settings object without telling the source.
        // The caller has to follow with an update where the source must react.
        resetFn = [](obs_source_t *s) {
            OBSDataAutoRelease settings = obs_source_get_settings(s);
            obs_data_clear(settings);
        };
    }

    // The theme's sheet 34 by its name (the enumeration has no key for it), then the dialog's.
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCBasicProperties"), QByteArrayLiteral("TVCDialogView")});
    dpiHelper.setInitSize(this, QSize(720, 710));

    // Opens an edit that has to be ended again: CloseProcedure does so with changedFlag, and
    // Defaults ends it and starts a new one.
    if (normalMode)
        obs_source_properties_edit_start(source);

    const char *id = obs_source_get_id(source);
    if (normalMode && isId(id, "dshow_input")) {
        // A side of 0 becomes 1, so 1 stands for a size not known yet. A camera that has no
        // picture at this point stores 1x1, and DrawPreview later takes the first real size as the
        // starting one.
        const QSize size(std::max<uint32_t>(obs_source_get_width(source), 1),
                         std::max<uint32_t>(obs_source_get_height(source), 1));
        {
            std::lock_guard<std::mutex> lock(cameraSizeMutex);
            firstSize = previousSize = currentSize = size;
        }
        if (size.width() != 1 && size.height() != 1)
            if (TVCMainWindow *main = TVCMainWindow::Get())
                main->updateVirtualBgSource(source, size);
    }

    // The callback receives the preview itself as its data, so this link has to be cut while the
    // preview still exists.
    captureStateSignal.connect(obs_source_get_signal_handler(source), "capture_state",
                               TVCQTDisplay::SourceCaptureState, preview.data());
    preview->UpdateSourceState(source);
    preview->SetShownSource(source);
    preview->setObjectName(QStringLiteral("propertyPreview"));
    preview->setMouseTracking(true);

    // The id can be null, which is why the log line and the property are guarded. The isId tests
    // below cope with null by themselves.
    const obs_source_type type = obs_source_get_type(source);
    if (id) {
        tvc_info(false, kModule, kFile, __LINE__, 1, "Property window for %s is openned", id);
        setProperty("sourceId", QString::fromUtf8(id));
    }
    for (const char *fixed : {"talvo_chat_source", "talvo_text_motion_source", "talvo_audio_visualizer_source",
                              "talvo_background_template_source", "talvo_mobile", "talvo_timer_source"})
        if (isId(id, fixed))
            setWidthResizeEnabled(false);

    const bool phone = isId(id, "talvo_mobile");
    const bool hasVideo = (obs_source_get_output_flags(source) & OBS_SOURCE_VIDEO) != 0;
    const bool inputOrScene = type == OBS_SOURCE_TYPE_INPUT || type == OBS_SOURCE_TYPE_SCENE;
    const bool backgroundTemplate = isId(id, "talvo_background_template_source");
    const bool camera = isCamera(id);
    const int topMargin =
        phone || isId(id, "talvo_chat_source") || isId(id, "talvo_bgm_source") ? 10 : 0;

    buttonBox = new TVCDialogButtonBox(content());
    buttonBox->setMouseTracking(true);
    buttonBox->setContentsMargins(TVCDpiHelper::calculate(this, QMargins(24, 0, 24, 0)));
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                  QDialogButtonBox::RestoreDefaults);
    buttonBox->setProperty("owner", "TVCBasicProperties");
    buttonBox->button(QDialogButtonBox::Ok)->setText(LookupText("OK"));
    buttonBox->button(QDialogButtonBox::Cancel)->setText(LookupText("Cancel"));
    buttonBox->button(QDialogButtonBox::RestoreDefaults)->setText(LookupText("Defaults"));
    connect(buttonBox, &QDialogButtonBox::clicked, this, &TVCBasicProperties::on_buttonBox_clicked);

    {
        // Copies the values into a separate object. A mere reference would change along with every
        // edit and leave nothing to restore or compare.
        OBSDataAutoRelease found = readFn(source);
        obs_data_apply(oldSettings, found);
    }

    if (isId(id, "talvo_chat_source") && obs_frontend_streaming_active()) {
        TVCMainWindow *main = TVCMainWindow::Get();
        if (main && !main->hasChatPlatforms())
            preview->ShowMessageLabel(tr("Chat.Property.ChatSource.NoSupportChannel.InStreaming"));
    }

    // Unlike the snapshot above, this is the source's live object in normal mode, so what the view
    // writes there shows up when the settings are read again.
    OBSDataAutoRelease liveSettings = readFn(source);
    obs_source_t *raw = source;
    // The view gets its properties and sends its updates through these two callbacks, so it
    // follows private mode without knowing about it.
    auto reload = [this](void *obj) { return propertiesFn(static_cast<obs_source_t *>(obj)); };
    auto update = [this](void *obj, obs_data_t *settings) { updateFn(static_cast<obs_source_t *>(obj), settings); };
    view = new CustomPropertiesView(OBSData(liveSettings.Get()), raw, reload, update, 0, -1,
                                    inputOrScene && !backgroundTemplate && normalMode, true, false, false, dpiHelper,
                                    !camera);
    // The owner and the transition flag must be set before the first RefreshProperties below,
    // because that override reads both to decide on the play button.
    view->transition = type == OBS_SOURCE_TYPE_TRANSITION;
    view->owner = this;
    view->trackCameraResolution = true;
    view->marginsFollowScrollBar = !backgroundTemplate;
    view->limitContentWidth = isId(id, "text_gdiplus");
    view->setMouseTracking(true);
    view->setCursor(Qt::ArrowCursor);
    view->verticalScrollBar()->setObjectName(QStringLiteral("PropertiesViewVScrollBar"));

    // Both kinds of slow source start loading from a zero timer, so the overlay is made once the
    // event loop runs, after the constructor has laid out the content it has to cover. Other
    // sources can build their controls at once.
    if (camera) {
        preview->hide();
        QTimer::singleShot(0, this, &TVCBasicProperties::LoadCameraProperties);
    } else if (isId(id, "talvo_text_motion_source")) {
        preview->hide();
        QTimer::singleShot(0, this, &TVCBasicProperties::WaitForTextMotion);
    } else {
        view->RefreshProperties();
    }
    if (backgroundTemplate)
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    connect(view, &TVCPropertiesView::OpenFilters, this, [this]() { emit OpenFilters(source); });
    connect(view, &TVCPropertiesView::OpenStickers, this, [this]() { emit OpenStickers(source); });
    connect(view, &TVCPropertiesView::OpenMusicButtonClicked, this, [this](OBSSource) { emit OpenMusicButtonClicked(); });
    // The view's signal drives the OK button. OkButtonEnableSignal uses the same route by invoking
    // okButtonControl on the view.
    connect(view, &TVCPropertiesView::okButtonControl, this,
            [this](bool enable) { buttonBox->button(QDialogButtonBox::Ok)->setEnabled(enable); });
    connect(view, &TVCPropertiesView::reloadOldSettings, this, &TVCBasicProperties::onReloadOldSettings);
    // Only a transition has a clone to bring up to date when a control changes.
    if (view->transition)
        connect(view, &TVCPropertiesView::Changed, this, &TVCBasicProperties::UpdateTransitionPreview);

    splitter = new QSplitter(Qt::Vertical, content());
    splitter->setObjectName(QStringLiteral("propertyWindowSplitter"));
    splitter->setContentsMargins(0, 0, 0, 0);
    splitter->setMouseTracking(true);
    auto *previewContainer = new QWidget;
    previewContainer->setObjectName(QStringLiteral("preview_container"));
    previewContainer->setFocusPolicy(Qt::NoFocus);
    previewContainer->setMouseTracking(true);
    auto *previewLayout = new QVBoxLayout(previewContainer);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    previewLayout->addWidget(preview);
    // A phone source has a QR label in the same container as the preview. updateQRImage shows one
    // and hides the other, so it may run only after both exist.
    if (phone) {
        qrLabel = new QLabel(previewContainer);
        qrLabel->setObjectName(QStringLiteral("qrLabel"));
        dpiHelper.setFixedSize(qrLabel, QSize(720, 250));
        qrLabel->setScaledContents(true);
        previewLayout->addWidget(qrLabel);
        updateQRImage();
    }
    auto *viewContainer = new QWidget;
    viewContainer->setObjectName(QStringLiteral("propertyViewContainer"));
    viewContainer->setFocusPolicy(Qt::NoFocus);
    viewContainer->setMouseTracking(true);
    auto *viewLayout = new QVBoxLayout(viewContainer);
    viewLayout->setContentsMargins(15, topMargin, 6, 0);
    viewLayout->setSpacing(0);
    viewLayout->addWidget(view);
    splitter->addWidget(previewContainer);
    splitter->addWidget(viewContainer);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    // Besides sizing the two panes, this stores the DPI factor for DrawPreview, which runs on the
    // graphics thread and must not query widgets. Relaxed order is enough because no other data
    // depends on the value.
    auto splitterSizes = [this, phone](double dpi) {
        previewDpi.store(dpi, std::memory_order_relaxed);
        splitter->setSizes({TVCDpiHelper::calculate(dpi, phone ? 250 : 211),
                            TVCDpiHelper::calculate(dpi, phone ? 326 : 368)});
    };
    // The first sizes too: without them the view would take the preview's share.
    splitterSizes(TVCDpiHelper::getDpi(this));
    dpiHelper.notifyDpiChanged(this, splitterSizes);
    view->setMinimumHeight(150);
    dpiHelper.setMinimumSize(preview, QSize(20, 150));
    preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto *separator = new QLabel(content());
    separator->setObjectName(QStringLiteral("seperatorLabel"));
    auto *contentLayout = new QVBoxLayout;
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    auto *splitterRow = new QHBoxLayout;
    splitterRow->setContentsMargins(0, 0, 0, 0);
    splitterRow->addWidget(splitter);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(5, 5, 5, 5);
    buttonRow->addWidget(buttonBox, 0, Qt::AlignBottom);
    contentLayout->addLayout(splitterRow);
    contentLayout->addWidget(separator);
    contentLayout->addLayout(buttonRow);
    content()->setLayout(contentLayout);

    installEventFilter(CreateHotkeyEventFilter(this));
    setWindowTitle(LookupText("Basic.PropertiesWindow").arg(QString::fromUtf8(obs_source_get_name(source))));
    // Counts this window as a viewer, so the source keeps running as shown even if no visible
    // scene contains it. The destructor takes the count back.
    obs_source_inc_showing(source);

    // Private mode skips these links, so a source that asks for a reload, a partial update or a
    // change of the OK button reaches only a normal window.
    if (normalMode) {
        signal_handler_t *handler = obs_source_get_signal_handler(source);
        updatePropertiesSignal.connect(handler, "update_properties", UpdateProperties, this);
        updatePartialSignal.connect(handler, "update_partial_property", UpdatePartialPropertySignal, this);
        propertyUpdateNotifySignal.connect(handler, "property_update_notify", PropertyUpdateNotifySignal, this);
        okButtonEnableSignal.connect(handler, "update_properties_ok_button_enable", OkButtonEnableSignal, this);
    }

    // Three cases follow: inputs and scenes with video draw themselves, transitions draw a private
    // clone, and the rest have no preview. The draw callback waits for DisplayCreated because
    // GetDisplay has nothing to draw on earlier.
    if (hasVideo && inputOrScene) {
        // A camera and the text-motion source show it once their list is there.
        if (!camera && !phone && !isId(id, "talvo_text_motion_source"))
            preview->show();
        connect(preview.data(), &TVCQTDisplay::DisplayCreated, this, [this](TVCQTDisplay *display) {
            // A replaced native window brings a new display: draw on it once.
            obs_display_remove_draw_callback(display->GetDisplay(), DrawPreview, this);
            obs_display_add_draw_callback(display->GetDisplay(), DrawPreview, this);
            drawAdded = true;
        });
    } else if (type == OBS_SOURCE_TYPE_TRANSITION) {
        // Builds the clone before the display can call DrawTransitionPreview, which draws nothing
        // while there is no clone.
        CreateTransitionPreview();
        preview->show();
        connect(preview.data(), &TVCQTDisplay::DisplayCreated, this, [this](TVCQTDisplay *display) {
            // A replaced native window brings a new display: draw on it once.
            obs_display_remove_draw_callback(display->GetDisplay(), DrawTransitionPreview, this);
            obs_display_add_draw_callback(display->GetDisplay(), DrawTransitionPreview, this);
            drawAdded = true;
        });
    } else {
        // Hides the whole upper pane and not just the preview, so the controls get its space. They
        // also get a wider top margin, 25 in place of 0 or 10.
        previewContainer->hide();
        preview->setProperty("forceHidden", true);
        preview->hide();
        viewLayout->setContentsMargins(15, 25, 15, 0);
    }

    // Ties the source to the native id of the top-level window. The destructor sets it back to 0,
    // so the id does not outlive the window.
    SetSourceOwnerWindow(obs_source_get_ref(source), window()->winId());
}

// There is one slot, so a later call replaces the earlier handler. The destructor calls it with
// the source, the settings from the opening and the current ones.
void TVCBasicProperties::setConfirmedEditHandler(ConfirmedEditHandler handler)
{
    confirmedEditHandler() = std::move(handler);
}

// The order matters. The draw callbacks come off before the clone and its scenes are released,
// since the graphics thread may be drawing them until then. The confirmed-edit handler runs while
// the source and oldSettings are still held.
TVCBasicProperties::~TVCBasicProperties()
{
    HideLoading();
    SetSourceOwnerWindow(obs_source_get_ref(source), 0);
    SaveSizeAndRemoveDraw();
    captureStateSignal.disconnect();
    // Balances the obs_source_inc_active call in CreateTransitionPreview and must come before the
    // clone's reference is dropped below.
    if (sourceClone)
        obs_source_dec_active(sourceClone);
    obs_source_dec_showing(source);
    if (TVCMainWindow *main = TVCMainWindow::Get())
        main->SaveProject();
    if (view)
        view->StoreListSelectedNames();
    if (acceptClicked) {
        OBSDataAutoRelease current = readFn(source);
        tvc_action_audio_capture_edited(source, oldSettings, current, openedAfterAdd != 0);
        if (const ConfirmedEditHandler &handler = confirmedEditHandler())
            handler(source, oldSettings, current);
    }
    tvc_info(false, kModule, kFile, __LINE__, 1, "Property window for %s is closed", SourceId());
    // The clone goes before the two scenes it switches between.
    sourceClone = nullptr;
    sourceB = nullptr;
    sourceA = nullptr;
    renameSignal.disconnect();
    updatePropertiesSignal.disconnect();
    updatePartialSignal.disconnect();
    propertyUpdateNotifySignal.disconnect();
    okButtonEnableSignal.disconnect();
}

// Returns an empty string in place of null, so the result can go straight into a %s format.
const char *TVCBasicProperties::SourceId() const
{
    const char *id = obs_source_get_id(source);
    return id ? id : "";
}

void TVCBasicProperties::ReloadProperties()
{
    if (view)
        view->ReloadProperties();
}

// ---- libobs signals: they only queue work onto the window or the view
void TVCBasicProperties::SourceRenamed(void *data, calldata_t *params)
{
    // The title comes from the new_name in the signal, not from the source. Without an explicit
    // connection type Qt runs the slot at once on the window's own thread and queues it, with a
    // copy of the title, from another one.
    auto *window = static_cast<TVCBasicProperties *>(data);
    const QString title = LookupText("Basic.PropertiesWindow").arg(QString::fromUtf8(calldata_string(params, "new_name")));
    if (window->normalMode)
        QMetaObject::invokeMethod(window, "setWindowTitle", Q_ARG(QString, title));
}

void TVCBasicProperties::UpdateProperties(void *data, calldata_t *)
{
    // Queued even on the same thread, so the controls are not rebuilt while the source is still
    // inside its own signal. Qt drops the call if the view is destroyed first.
    auto *window = static_cast<TVCBasicProperties *>(data);
    QMetaObject::invokeMethod(window->view, "ReloadProperties", Qt::QueuedConnection);
}

void TVCBasicProperties::UpdatePartialPropertySignal(void *data, calldata_t *params)
{
    // A missing name becomes an empty string, which updatePartialProperty ignores, since it reacts
    // to "update_qr_image" only.
    const char *name = calldata_string(params, "name");
    QMetaObject::invokeMethod(static_cast<TVCBasicProperties *>(data), "updatePartialProperty", Qt::QueuedConnection,
                              Q_ARG(QString, QString::fromLocal8Bit(name ? name : "")));
}

void TVCBasicProperties::PropertyUpdateNotifySignal(void *data, calldata_t *params)
{
    const char *name = calldata_string(params, "name");
    QMetaObject::invokeMethod(static_cast<TVCBasicProperties *>(data)->view, "PropertyUpdateNotify",
                              Qt::QueuedConnection, Q_ARG(QString, QString::fromUtf8(name ? name : "")));
}

void TVCBasicProperties::OkButtonEnableSignal(void *data, calldata_t *params)
{
    // A signal without a source pointer is ignored. Otherwise the flag travels as the view's
    // okButtonControl signal to the lambda in the constructor that enables or disables OK.
    if (!calldata_ptr(params, "source"))
        return;
    QMetaObject::invokeMethod(static_cast<TVCBasicProperties *>(data)->view, "okButtonControl",
                              Qt::QueuedConnection, Q_ARG(bool, calldata_bool(params, "enable")));
}

// ---- preview
void TVCBasicProperties::DrawPreview(void *data, uint32_t cx, uint32_t cy)
{
    // Runs on the graphics thread, so it reads only the source, the atomic DPI and the sizes under
    // the mutex. Width and height are raised to at least 1 because they are divisors below.
    auto *window = static_cast<TVCBasicProperties *>(data);
    obs_source_t *source = window->source;
    const uint32_t sw = std::max<uint32_t>(obs_source_get_width(source), 1);
    const uint32_t sh = std::max<uint32_t>(obs_source_get_height(source), 1);
    const char *id = obs_source_get_id(source);

    if (window->normalMode && isId(id, "dshow_input") && sw > 1 && sh > 1) {
        const QSize size(static_cast<int>(sw), static_cast<int>(sh));
        QSize previous, current;
        int action = 0; // 1 first size seen, 2 size changed
        {
            // Example: from 1x1, a first picture of 1280x720 sets all three sizes and gives action
            // 1. A change to 1920x1080 then makes previous 1280x720 and current 1920x1080 and
            // gives action 2. firstSize stays 1280x720 for the comparison on closing. The lock
            // ends before anything is posted.
            std::lock_guard<std::mutex> lock(window->cameraSizeMutex);
            if (window->firstSize.width() <= 1 || window->firstSize.height() <= 1) {
                window->firstSize = window->previousSize = window->currentSize = size;
                action = 1;
            } else if (size != window->currentSize) {
                window->previousSize = window->currentSize;
                window->currentSize = size;
                previous = window->previousSize;
                current = window->currentSize;
                action = 2;
            }
        }
        // The main window is reached on its own thread, never from the graphics thread.
        OBSSource ref(source);
        // The posted lambda holds its own source reference, so the source lives until the call has
        // run. With the window as context, the call is dropped if the window is destroyed before
        // that.
        if (action == 1)
            QMetaObject::invokeMethod(window, [ref, size]() {
                if (TVCMainWindow *main = TVCMainWindow::Get())
                    main->updateVirtualBgSource(ref, size);
            });
        else if (action == 2)
            QMetaObject::invokeMethod(window, [ref, previous, current]() {
                if (TVCMainWindow *main = TVCMainWindow::Get())
                    main->onVirtualBgSourceResolutionChanged(ref, previous, current);
            });
    }

    int x = 0, y = 0, w = 0, h = 0;
    const double dpi = window->previewDpi.load(std::memory_order_relaxed);
    // The chat is scaled to a width of 365 times the DPI factor and aligned to the bottom, so a
    // tall one loses its top. At DPI 1 a 730x1000 source in a 720x211 preview becomes 365x500 at x
    // 178, y -289.
    if (isId(id, "talvo_chat_source")) {
        const float u = static_cast<float>(dpi * 365);
        const int width = static_cast<int>(u);
        const double scale = double(width) / sw;
        w = static_cast<int>(sw * scale);
        h = static_cast<int>(sh * scale);
        x = int(cx) / 2 - width / 2;
        y = int(cy) - static_cast<int>(sh * u / sw);
    } else if (isId(id, "talvo_audio_visualizer_source")) {
        // Drawn at its own size times the DPI factor, with each side capped on its own to leave 40
        // units free. At DPI 1 a 1000x100 source in a 720x211 preview becomes 680x100.
        w = static_cast<int>(sw * dpi);
        h = static_cast<int>(sh * dpi);
        w = std::min(w, static_cast<int>(cx - 40 * dpi));
        h = std::min(h, static_cast<int>(cy - 40 * dpi));
        x = (int(cx) - w) / 2;
        OBSDataAutoRelease settings = tvc_get_source_setting(source);
        // Continuing that example, stereo is centred at y 55, while otherwise the picture sits on
        // the bottom edge at y 111.
        y = obs_data_get_bool(settings, "stereo") ? (int(cy) - h) / 2 : int(cy) - h;
    } else {
        // Fits the whole source inside the preview and keeps its proportions: the side that runs
        // out first sets the scale. A 1920x1080 source in 720x270 has the lower aspect, so the
        // scale is 270/1080 = 0.25 and it is drawn as 480x270 at x 120, y 0.
        const double windowAspect = double(cx) / std::max<uint32_t>(cy, 1);
        const double sourceAspect = double(sw) / sh;
        const double scale = windowAspect > sourceAspect ? double(cy) / sh : double(cx) / sw;
        w = static_cast<int>(sw * scale);
        h = static_cast<int>(sh * scale);
        x = (int(cx) - w) / 2;
        y = (int(cy) - h) / 2;
    }
    // The projection spans the source's own pixels and the viewport does the scaling. Both are
    // pushed here and popped after the render, so the display's state is left as it was.
    gs_viewport_push();
    gs_projection_push();
    gs_ortho(0.0f, float(sw), 0.0f, float(sh), -100.0f, 100.0f);
    gs_set_viewport(x, y, w, h);
    obs_source_video_render(source);
    gs_projection_pop();
    gs_viewport_pop();
}

void TVCBasicProperties::DrawTransitionPreview(void *data, uint32_t cx, uint32_t cy)
{
    auto *window = static_cast<TVCBasicProperties *>(data);
    obs_source_t *clone = window->sourceClone;
    // The same callback signature serves a transition window, but it renders the clone, so trying
    // out the effect leaves the edited transition alone. The fit follows the general case in
    // DrawPreview.
    if (!clone)
        return;
    const uint32_t sw = std::max<uint32_t>(obs_source_get_width(clone), 1);
    const uint32_t sh = std::max<uint32_t>(obs_source_get_height(clone), 1);
    const double windowAspect = double(cx) / std::max<uint32_t>(cy, 1);
    const double scale = windowAspect > double(sw) / sh ? double(cy) / sh : double(cx) / sw;
    const int w = static_cast<int>(sw * scale), h = static_cast<int>(sh * scale);
    gs_viewport_push();
    gs_projection_push();
    gs_ortho(0.0f, float(sw), 0.0f, float(sh), -100.0f, 100.0f);
    gs_set_viewport((int(cx) - w) / 2, (int(cy) - h) / 2, w, h);
    obs_source_video_render(clone);
    gs_projection_pop();
    gs_viewport_pop();
}

// Builds two private scenes, each a full-canvas colour with a letter on top, and a private copy of
// the transition to switch between them. Being private, they stay out of the user's source list.
void TVCBasicProperties::CreateTransitionPreview()
{
    obs_video_info ovi{};
    obs_get_video_info(&ovi);
    // The struct starts zeroed, so if libobs has no video settings to give, the size falls back to
    // 1280x720.
    const uint32_t width = ovi.base_width ? ovi.base_width : 1280;
    const uint32_t height = ovi.base_height ? ovi.base_height : 720;
    auto fill = [&](obs_source_t *sceneSource, const char *name, uint32_t color) {
        obs_scene_t *scene = obs_scene_from_source(sceneSource);
        OBSDataAutoRelease colorSettings = obs_data_create();
        obs_data_set_int(colorSettings, "width", width);
        obs_data_set_int(colorSettings, "height", height);
        obs_data_set_int(colorSettings, "color", color);
        OBSSourceAutoRelease background = obs_source_create_private("color_source", "background", colorSettings);
        // The scene item keeps its own reference, so the local one may be released at the end of
        // the lambda.
        obs_scene_add(scene, background);

        OBSDataAutoRelease font = obs_data_create();
        obs_data_set_string(font, "face", "Arial");
        obs_data_set_int(font, "flags", 1);
        // The letter is as tall as the canvas up to 300: a height of 1080 gives 300, a height of
        // 240 gives 240.
        obs_data_set_int(font, "size", std::min<uint32_t>(height, 300));
        OBSDataAutoRelease textSettings = obs_data_create();
        obs_data_set_obj(textSettings, "font", font);
        obs_data_set_string(textSettings, "text", (std::string(" ") + name + " ").c_str());
        obs_data_set_bool(textSettings, "outline", false);
        OBSSourceAutoRelease text = obs_source_create_private(tvc_linux_source_id("text_gdiplus"), name,
                                                              textSettings);
        obs_sceneitem_t *item = obs_scene_add(scene, text);
        vec2 bounds;
        vec2_set(&bounds, float(width), float(height));
        // With these bounds the text item is scaled to fill the canvas as far as its proportions
        // allow, whatever size the font produced.
        obs_sceneitem_set_bounds_type(item, OBS_BOUNDS_SCALE_INNER);
        obs_sceneitem_set_bounds(item, &bounds);
    };
    sourceA = obs_source_create_private("scene", "sourceA", nullptr);
    sourceB = obs_source_create_private("scene", "sourceB", nullptr);
    fill(sourceA, "A", 0xFFB26F52u);
    fill(sourceB, "B", 0xFF6FB252u);
    OBSDataAutoRelease settings = readFn(source);
    sourceClone = obs_source_create_private(obs_source_get_id(source), "clone", settings);
    // An active transition is needed for playback in the preview. The destructor undoes this
    // count.
    obs_source_inc_active(sourceClone);
    // Puts scene A on the clone at rest, so the preview shows a picture before the first click.
    obs_transition_set(sourceClone, sourceA);
}

// Gives the clone the new settings and returns it to scene A at rest. Resetting direction keeps
// the play button in step, so the next click runs from A to B.
void TVCBasicProperties::UpdateTransitionPreview()
{
    if (!sourceClone)
        return;
    OBSDataAutoRelease settings = readFn(source);
    updateFn(sourceClone, settings);
    obs_transition_clear(sourceClone);
    obs_transition_set(sourceClone, sourceA);
    obs_transition_force_stop(sourceClone);
    direction = true;
}

// Runs each time the view rebuilds its content, since the old button goes with the old content.
// Without a layout there is nowhere to put it and nothing is added.
void TVCBasicProperties::AddPlayButton(QWidget *contentWidget)
{
    QLayout *layout = contentWidget->layout();
    if (!layout)
        return;
    layout->addItem(new QSpacerItem(1, 15, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto *play = new QPushButton(LookupText("PreviewTransition"));
    play->setObjectName(QStringLiteral("playButton"));
    play->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    play->setFixedHeight(TVCDpiHelper::calculate(this, 40));
    play->setMinimumWidth(TVCDpiHelper::calculate(this, 128));
    layout->addWidget(play);
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Expanding));
    connect(play, &QPushButton::clicked, this, [this]() {
        tvc_ui_step(false, kModule, "PlayButton", "Click", kFile, __LINE__);
        if (!sourceClone)
            return;
        // The first click plays A to B, the next B to A. Setting the starting scene first means a
        // click during a running transition begins again from a full picture.
        obs_source_t *from = direction ? sourceA.Get() : sourceB.Get();
        obs_source_t *to = direction ? sourceB.Get() : sourceA.Get();
        obs_transition_set(sourceClone, from);
        if (TVCMainWindow *main = TVCMainWindow::Get())
            obs_transition_start(sourceClone, OBS_TRANSITION_MODE_AUTO, main->GetTransitionDuration(), to);
        direction = !direction;
    });
}

// ---- camera list and loading overlay
void TVCBasicProperties::ShowLoading()
{
    // Removes an overlay that is still there, so there is never more than one overlay and one
    // timer.
    HideLoading();
    loadingBackground = new QWidget(content());
    loadingBackground->setObjectName(QStringLiteral("loadingBG"));
    loadingBackground->setGeometry(content()->rect());
    auto *layout = new QVBoxLayout(loadingBackground);
    layout->addStretch();
    auto *spinner = new QPushButton(loadingBackground);
    spinner->setObjectName(QStringLiteral("loadingBtn"));
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *tips = new QLabel(loadingBackground);
    tips->setObjectName(QStringLiteral("loadingTipsLabel"));
    tips->setWordWrap(true);
    tips->setAlignment(Qt::AlignCenter);
    tips->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Only the two camera ids have a text. For the text-motion source the label stays empty and
    // the spinner stands alone.
    const char *id = SourceId();
    if (isId(id, "dshow_input_obs"))
        tips->setText(LookupText("main.camera.loading.devicelist"));
    else if (isId(id, "dshow_input"))
        tips->setText(LookupText("main.talvocamera.loading.devicelist"));
    layout->addWidget(tips);
    layout->addStretch();
    loadingBackground->show();
    loadingBackground->raise();
    loadingEvent = new TVCLoadingEvent;
    loadingEvent->startLoadingTimer(spinner, 100);
}

void TVCBasicProperties::HideLoading()
{
    // The loading event animates the spinner, a child of the overlay, so it is stopped and deleted
    // before the overlay. Clearing both pointers lets this run again without effect, as it does
    // when the destructor follows a finished load.
    if (loadingEvent) {
        loadingEvent->stopLoadingTimer();
        delete loadingEvent;
        loadingEvent = nullptr;
    }
    if (loadingBackground) {
        loadingBackground->hide();
        delete loadingBackground;
        loadingBackground = nullptr;
    }
}

// The connection is made before the request, so the answer cannot be missed. The window's address
// serves as request id, and the queued connection brings the answer to the window's thread.
void TVCBasicProperties::LoadCameraProperties()
{
    ShowLoading();
    connect(TVCGetPropertiesThread::Instance(), &TVCGetPropertiesThread::OnProperties, this,
            &TVCBasicProperties::onProperties, Qt::QueuedConnection);
    TVCGetPropertiesThread::Instance()->GetPropertiesBySource(source, reinterpret_cast<quint64>(this));
}

void TVCBasicProperties::onProperties(PropertiesParam_t param)
{
    // The thread object is shared, so this window also hears answers meant for others and keeps
    // only the one with its own id.
    if (param.requestId != reinterpret_cast<quint64>(this) || !param.properties.get())
        return;
    // take() passes ownership of the list to this function. From here it must go either to the
    // view or to obs_properties_destroy, or it would leak.
    obs_properties_t *list = param.properties.take();
    if (!list)
        return;
    HideLoading();
    if (!view) {
        obs_properties_destroy(list);
        return;
    }
    view->ResetProperties(list);
    // The controls are built on the next turn of the event loop, after the overlay is gone. The
    // view and the preview are tested again because either may have been destroyed by then.
    QTimer::singleShot(0, this, [this]() {
        if (view)
            view->RefreshProperties();
        if (preview)
            preview->show();
    });
}

// As with the camera, the connection comes before the check that triggers the answer.
void TVCBasicProperties::WaitForTextMotion()
{
    connect(TextMotionRemoteDataHandler::instance(), &TextMotionRemoteDataHandler::loadedTextmotionRes, this,
            &TVCBasicProperties::onTextMotionLoaded, Qt::QueuedConnection);
    ShowLoading();
    TextMotionRemoteDataHandler::instance()->checkResources();
}

void TVCBasicProperties::onTextMotionLoaded(bool isSuccess)
{
    // The overlay goes whatever the result. Only a successful load builds the controls and shows
    // the preview.
    HideLoading();
    if (!isSuccess)
        return;
    QTimer::singleShot(0, this, [this]() {
        if (view)
            view->RefreshProperties();
        if (preview)
            preview->show();
    });
}

// ---- QR code
void TVCBasicProperties::updatePartialProperty(QString name)
{
    if (name == QLatin1String("update_qr_image"))
        updateQRImage();
}

// Asks the source whether it currently has a code to show and switches between the label and the
// preview. Windows without the label return at once.
void TVCBasicProperties::updateQRImage()
{
    if (!qrLabel)
        return;
    OBSDataAutoRelease query = obs_data_create();
    obs_source_get_private_data(source, query.Get());
    const bool isQRCode = obs_data_get_bool(query, "isQRCode");
    if (isQRCode) {
        uint32_t width = 0, height = 0;
        if (uint8_t *rgba = obs_source_get_qr_image(source, &width, &height)) {
            // This QImage only wraps the buffer, at 4 bytes a pixel, so a 200 pixel row takes 800
            // bytes. The copy made for the pixmap is what allows the buffer to be freed on the
            // next line.
            const QImage image(rgba, int(width), int(height), int(width) * 4, QImage::Format_RGBA8888);
            qrLabel->setPixmap(QPixmap::fromImage(image.copy()));
            bfree(rgba);
        }
    }
    // Label and preview are exclusive. The forceHidden property records that the preview is hidden
    // on purpose while a code is shown.
    qrLabel->setVisible(isQRCode);
    if (preview) {
        preview->setVisible(!isQRCode);
        preview->setProperty("forceHidden", isQRCode);
    }
}

// ---- background template
void TVCBasicProperties::onReloadOldSettings()
{
    // Changes the snapshot, not the live settings: an item that is missing, or found but no longer
    // valid, is cleared from oldSettings. Cancel and Discard then restore a state without it.
    if (!isId(SourceId(), "talvo_background_template_source"))
        return;
    const QString itemId = QString::fromUtf8(obs_data_get_string(oldSettings, "item_id"));
    // Cancel must not bring back a background that is gone from the catalogue and the own list.
    MotionData md;
    // The own list is searched only if the network catalogue lacks the id, and md holds the hit
    // from whichever search succeeded.
    const bool found = !itemId.isEmpty()
                       && (TVCMotionNetwork::instance()->findResource(md, itemId)
                           || TVCMotionFileManager::instance()->findMyResource(md, itemId));
    if (found && TVCMotionFileManager::instance()->isResourceValid(md, true))
        return;
    ClearBackgroundItem(oldSettings);
}

// ---- buttons and closing
void TVCBasicProperties::ApplyDeferredUpdate()
{
    // Without deferral the view has already sent its changes to the source, so there is nothing to
    // hand over.
    if (view && view->DeferUpdate())
        view->HandOverChanges();
}

void TVCBasicProperties::SendUsageEvents()
{
    if (!view)
        return;
    obs_data_t *settings = view->GetSettings();
    const char *id = SourceId();
    if (isId(id, "talvo_text_motion_source")) {
        // The red part sits in the lowest byte and the top byte is ignored: 0x3366CC is split into
        // red CC, green 66, blue 33 and logged as #cc6633.
        const uint32_t color = static_cast<uint32_t>(obs_data_get_int(settings, "text-color"));
        const QString colorName = QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF).name();
        tvc_info(false, kModule, kFile, __LINE__, 3, "text template used: %lld %s %s",
                 obs_data_get_int(settings, "textmotion.template.list"), colorName.toUtf8().constData(),
                 obs_data_get_string(settings, "font-family"));
    } else if (isId(id, "talvo_chat_source")) {
        tvc_info(false, kModule, kFile, __LINE__, 2, "chat widget used: %lld %lld",
                 obs_data_get_int(settings, "ChatSource.Template"), obs_data_get_int(settings, "ChatSource.FontSize"));
    }
}

bool TVCBasicProperties::SettingsChanged()
{
    // Changes the view still holds back are not in the source's settings yet, so they have to be
    // asked for separately.
    if (view && view->HasPendingChanges())
        return true;
    OBSDataAutoRelease current = readFn(source);
    // A camera may update its last resolution by itself, and that alone must not count as an edit.
    // The old settings are copied with the current resolution put in, so a difference in that key
    // cancels out. If only one side has the key, the plain comparison applies and the difference
    // counts.
    if (isId(SourceId(), "dshow_input") && obs_data_has_user_value(current, TVC_CAMERA_LAST_RESOLUTION) &&
        obs_data_has_user_value(oldSettings, TVC_CAMERA_LAST_RESOLUTION) &&
        std::strcmp(obs_data_get_string(current, TVC_CAMERA_LAST_RESOLUTION),
                    obs_data_get_string(oldSettings, TVC_CAMERA_LAST_RESOLUTION)) != 0) {
        OBSDataAutoRelease copy = obs_data_create();
        obs_data_apply(copy, oldSettings);
        obs_data_set_string(copy, TVC_CAMERA_LAST_RESOLUTION, obs_data_get_string(current, TVC_CAMERA_LAST_RESOLUTION));
        return !sameSettings(current, copy);
    }
    return !sameSettings(current, oldSettings);
}

// Tells the main window how the camera edit ended, with the first and the latest size. The sizes
// are copied under the lock and the lock is released before the call, so the graphics thread does
// not wait for it.
void TVCBasicProperties::CameraVirtualBackgroundHook(bool accepted)
{
    if (!normalMode || !isId(SourceId(), "dshow_input"))
        return;
    QSize first, current;
    {
        std::lock_guard<std::mutex> lock(cameraSizeMutex);
        first = firstSize;
        current = currentSize;
    }
    if (TVCMainWindow *main = TVCMainWindow::Get())
        main->onVirtualBgPropertyButtonClicked(source, accepted, first, current);
    // The notice needs an accepted edit and either a changed size or a resolution touched in the
    // view. Opened at 1280x720 and accepted at 1920x1080 qualifies, if the stored select type is 3
    // as well.
    if (accepted && (current != first || (view && view->resolutionEdited))) {
        OBSDataAutoRelease priv = obs_source_get_private_settings(source);
        if (obs_data_get_int(priv, "background_select_type") == 3)
            TVCAlertView::information(this, tr("Alert.Title"), tr("virtual.camera.resolution.change.reset.image"),
                                      QDialogButtonBox::Ok, QDialogButtonBox::NoButton);
    }
}

void TVCBasicProperties::on_buttonBox_clicked(QAbstractButton *button)
{
    // Qt gives OK the accept role, Cancel the reject role and Restore Defaults the reset role, so
    // the branches do not depend on the translated texts.
    const QDialogButtonBox::ButtonRole role = buttonBox->buttonRole(button);
    if (role == QDialogButtonBox::AcceptRole) {
        CameraVirtualBackgroundHook(true);
        // Must be set before close(), because closeEvent reads it to skip the question about
        // unsaved changes.
        acceptClicked = true;
        changedFlag = true;
        // A deferred update reaches the source before its edit ends.
        ApplyDeferredUpdate();
        SendUsageEvents();
        close();
    } else if (role == QDialogButtonBox::RejectRole) {
        changedFlag = false;
        // An unchanged camera is closed without a reset and update. SettingsChanged leaves out the
        // last resolution, so a difference in that key alone is kept.
        if (isId(SourceId(), "dshow_input") && !SettingsChanged()) {
            close();
            return;
        }
        // Updating only adds and overwrites keys. If the old settings are {a:1} and the edit added
        // b, leaving out the reset in normal mode would keep b, and closeEvent would then see a
        // change and ask.
        resetFn(source);
        // With deferral the old values are written straight into the settings, with no update call
        // to the source. Otherwise the update both restores them and makes the source react.
        if (view && view->DeferUpdate()) {
            OBSDataAutoRelease settings = readFn(source);
            obs_data_apply(settings, oldSettings);
        } else {
            updateFn(source, oldSettings);
        }
        close();
    } else if (role == QDialogButtonBox::ResetRole) {
        const char *id = SourceId();
        if (isId(id, "talvo_sticker_source"))
            return;
        if (isId(id, "ffmpeg_source")) {
            // Asks the media source about its load state and ignores Defaults while media_load is
            // reported as true.
            OBSDataAutoRelease query = obs_data_create();
            obs_data_set_string(query, "method", "media_load");
            obs_source_get_private_data(source, query.Get());
            if (obs_data_get_bool(query, "media_load"))
                return;
        }
        // The ck_capture choice survives Defaults for a private camera, so it is read before the
        // reset and written back after it.
        if (privateMode && isId(id, "dshow_input")) {
            const bool capture = view && obs_data_get_bool(view->GetSettings(), "ck_capture");
            resetFn(source);
            OBSDataAutoRelease priv = obs_source_get_private_settings(source);
            obs_data_set_bool(priv, "ck_capture", capture);
        } else {
            resetFn(source);
        }
        if (isId(id, "talvo_audio_visualizer_source") || isId(id, "talvo_timer_source")) {
            OBSDataAutoRelease command = obs_data_create();
            obs_data_set_string(command, "method", "default_properties");
            obs_source_set_private_data(source, command);
        }
        // Edits the view still holds were made before the reset. Dropping them keeps a later OK
        // from bringing the old values back over the defaults.
        if (view)
            view->ForgetPendingChanges();
        // In normal mode a null settings argument merges nothing and just makes the source read
        // its cleared settings again, which now yield the defaults.
        if (view && !view->DeferUpdate())
            updateFn(source, nullptr);
        if (normalMode && !isId(id, "talvo_timer_source")) {
            // The open edit ends before the next begins, so edits never pile up.
            obs_source_properties_edit_end(source, true);
            obs_source_properties_edit_start(source);
        }
        // Comes last so that the controls are rebuilt from the values after the reset.
        if (view)
            view->ReloadProperties();
    }
}

// Reports through stayOpen whether the window must remain. Save does the work of OK and Discard
// that of Cancel, but neither calls close(), because both callers are already closing. Any other
// answer, such as Cancel, keeps the window open.
void TVCBasicProperties::ConfirmClose(bool &stayOpen)
{
    stayOpen = false;
    const QDialogButtonBox::StandardButton answer =
        TVCMessageBox::question(this, LookupText("Basic.PropertiesWindow.ConfirmTitle"),
                                LookupText("Basic.PropertiesWindow.Confirm"),
                                QDialogButtonBox::Save | QDialogButtonBox::Discard | QDialogButtonBox::Cancel);
    if (answer == QDialogButtonBox::Save) {
        acceptClicked = true;
        changedFlag = true;
        ApplyDeferredUpdate();
        CameraVirtualBackgroundHook(true);
        SendUsageEvents();
    } else if (answer == QDialogButtonBox::Discard) {
        // Here the flag means that the question has been answered, so CloseProcedure does not ask
        // a second time. changedFlag is what tells the end of the edit that nothing was kept.
        acceptClicked = true;
        changedFlag = false;
        resetFn(source);
        updateFn(source, oldSettings);
        CameraVirtualBackgroundHook(false);
    } else {
        stayOpen = true;
    }
}

// The common end for accept and reject. It asks if changes are still open, then ends the edit,
// removes the drawing and announces the close. If the user stays, closing is still false, so a
// later attempt runs in full.
void TVCBasicProperties::CloseProcedure()
{
    if (closing)
        return;
    tvc_info(false, kModule, kFile, __LINE__, 0, "Property window will close to send notifications");
    if (!acceptClicked) {
        if (SettingsChanged()) {
            bool stayOpen = false;
            ConfirmClose(stayOpen);
            if (stayOpen)
                return;
        } else {
            CameraVirtualBackgroundHook(false);
        }
    }
    // Set before the steps below, so that a second entry caused by them returns at once and the
    // edit ends only once.
    closing = true;
    if (normalMode)
        obs_source_properties_edit_end(source, changedFlag);
    SaveSizeAndRemoveDraw();
    emit AboutToClose();
    // The result code is 0 for OK as well as Cancel, so a caller cannot tell them apart by it.
    done(0);
}

// Does not count as OK by itself: acceptClicked stays as it was, so open changes still lead to the
// question.
void TVCBasicProperties::accept()
{
    CloseProcedure();
}

void TVCBasicProperties::reject()
{
    CloseProcedure();
}

void TVCBasicProperties::closeEvent(QCloseEvent *event)
{
    // Nothing needs asking when the close is under way, the question has been answered or the
    // settings match. After Cancel the settings have been restored, so they match as well.
    if (closing || acceptClicked || !SettingsChanged()) {
        TVCDialogView::closeEvent(event);
        if (event->isAccepted())
            SaveSizeAndRemoveDraw();
        return;
    }
    bool stayOpen = false;
    ConfirmClose(stayOpen);
    if (stayOpen) {
        // Ignoring the event is what keeps the window open in Qt. No size is saved and the preview
        // goes on drawing.
        event->ignore();
        return;
    }
    TVCDialogView::closeEvent(event);
    if (event->isAccepted())
        SaveSizeAndRemoveDraw();
}

// May run several times for one close, from CloseProcedure, closeEvent and the destructor. The
// size is stored again each time, while drawAdded lets only the first call remove the callbacks.
void TVCBasicProperties::SaveSizeAndRemoveDraw()
{
    if (config_t *config = globalConfig()) {
        config_set_int(config, "PropertiesWindow", "cx", width());
        config_set_int(config, "PropertiesWindow", "cy", height());
    }
    if (preview && drawAdded && preview->GetDisplay()) {
        // Only one of the two was added, depending on the source type. Removing a callback that is
        // not registered has no effect in libobs, so the type need not be checked here.
        obs_display_remove_draw_callback(preview->GetDisplay(), DrawPreview, this);
        obs_display_remove_draw_callback(preview->GetDisplay(), DrawTransitionPreview, this);
    }
    drawAdded = false;
}

bool TVCBasicProperties::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps the base class's filter from handling children added to the content, such as the
    // loading overlay. Returning false still lets the event reach the content widget.
    if (watched == content() && event->type() == QEvent::ChildAdded)
        return false;
    return TVCDialogView::eventFilter(watched, event);
}

void TVCBasicProperties::showEvent(QShowEvent *event)
{
    TVCDialogView::showEvent(event);
    // Comes after the base class has handled the show, since only a visible window can become the
    // active one.
    activateWindow();
}
