#pragma once
// The studio's main window: its form with the preview, the scene, source and mixer docks and the
// menus, the studio's timers and wiring, libobs start-up and shutdown, scene collections and
// outputs; beside them the test module entry of test mode, tray balloons and the source notice queue.

#include "TVCDpiHelper.h"
#include "TVCMainWindow.h"
#include "TVCPopupMenu.h"
#include "TVCBasicMetaTypes.h"
#include "TVCBgmSources.h"

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVector>

#include <obs.hpp>
#include <util/util.hpp>

#include <atomic>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace CollectionFileReader {
class StreamedRead;
}
class BrowserDock;
class QAction;
class QCloseEvent;
class QPushButton;
class QTimer;
class QComboBox;
class QDockWidget;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QShowEvent;
class TVCAlertView;
class TVCBackgroundMusicView;
class TVCBasicForm;
class TVCDialogView;
class TVCDrawPenView;
class TVCMediaController;
class TVCMenu;
class QObject;
class TVCBasicTransform;
class TVCBasicFilters;
class TVCRemux;
class TVCFrontendApi;
class Auth;
class BasicOutputHandler;
class TVCSceneListView;
class TVCSceneItemView;
class QFileDialog;
class QFileInfo;
class QStringList;
class QCef;
class QMenu;
class VolControl;
class AudioMeter;
class OutputMeter;
class TVCBasicAdvAudio;
class QWidgetAction;
class ColorSelect;
class TVCQTDisplay;
class TVCSceneItemView;
class TVCRegionCapture;
class TVCDock;
class TVCMainView;
class TVCProjector;
class QJsonObject;
class QMainWindow;
class QDialog;
// ---- the sticker panels and their records (main/stickers)
class TVCGipyStickerView;
class TVCTalvoSticker;
class TVCBeautyFilterView;
class TVCVirtualBackgroundDialog;
struct GiphyData;
struct TaskResponData;
struct StickerHandleResult;
// The toast kinds of frontkit (frontkit-callbacks.h).
enum tvc_toast_info_type : int;

// A source-type icon property: its reader and setter.
#define TVC_ICON_PROPERTY(name, getter, setter)                                                    \
public:                                                                                            \
    QIcon getter() const { return m_icons.value(QStringLiteral(#name)); }                          \
                                                                                                   \
public slots:                                                                                      \
    void setter(QIcon icon) { m_icons.insert(QStringLiteral(#name), icon); }                       \
                                                                                                   \
private:

class TVCBasic : public TVCMainWindow {
    Q_OBJECT
    Q_PROPERTY(QIcon imageIcon READ GetImageIcon WRITE SetImageIcon DESIGNABLE true)
    Q_PROPERTY(QIcon colorIcon READ GetColorIcon WRITE SetColorIcon DESIGNABLE true)
    Q_PROPERTY(QIcon slideshowIcon READ GetSlideshowIcon WRITE SetSlideshowIcon DESIGNABLE true)
    Q_PROPERTY(QIcon audioInputIcon READ GetAudioInputIcon WRITE SetAudioInputIcon DESIGNABLE true)
    Q_PROPERTY(QIcon audioOutputIcon READ GetAudioOutputIcon WRITE SetAudioOutputIcon DESIGNABLE true)
    Q_PROPERTY(QIcon desktopCapIcon READ GetDesktopCapIcon WRITE SetDesktopCapIcon DESIGNABLE true)
    Q_PROPERTY(QIcon windowCapIcon READ GetWindowCapIcon WRITE SetWindowCapIcon DESIGNABLE true)
    Q_PROPERTY(QIcon gameCapIcon READ GetGameCapIcon WRITE SetGameCapIcon DESIGNABLE true)
    Q_PROPERTY(QIcon cameraIcon READ GetCameraIcon WRITE SetCameraIcon DESIGNABLE true)
    Q_PROPERTY(QIcon textIcon READ GetTextIcon WRITE SetTextIcon DESIGNABLE true)
    Q_PROPERTY(QIcon mediaIcon READ GetMediaIcon WRITE SetMediaIcon DESIGNABLE true)
    Q_PROPERTY(QIcon browserIcon READ GetBrowserIcon WRITE SetBrowserIcon DESIGNABLE true)
    Q_PROPERTY(QIcon groupIcon READ GetGroupIcon WRITE SetGroupIcon DESIGNABLE true)
    Q_PROPERTY(QIcon sceneIcon READ GetSceneIcon WRITE SetSceneIcon DESIGNABLE true)
    Q_PROPERTY(QIcon defaultIcon READ GetDefaultIcon WRITE SetDefaultIcon DESIGNABLE true)
    Q_PROPERTY(QIcon bgmIcon READ GetBgmIcon WRITE SetBgmIcon DESIGNABLE true)
    Q_PROPERTY(QIcon stickerIcon READ GetStickerIcon WRITE SetStickerIcon DESIGNABLE true)
    Q_PROPERTY(QIcon textMotionIcon READ GetTextMotionIcon WRITE SetTextMotionIcon DESIGNABLE true)
    Q_PROPERTY(QIcon chatIcon READ GetChatIcon WRITE SetChatIcon DESIGNABLE true)
    Q_PROPERTY(QIcon timerIcon READ GetTimerIcon WRITE SetTimerIcon DESIGNABLE true)
    Q_PROPERTY(QIcon audiovIcon READ GetAudiovIcon WRITE SetAudiovIcon DESIGNABLE true)
    Q_PROPERTY(QIcon virtualBackgroundIcon READ GetVirtualBackgroundIcon WRITE SetVirtualBackgroundIcon DESIGNABLE true)
    Q_PROPERTY(QIcon ndiIcon READ GetNdiIcon WRITE SetNdiIcon DESIGNABLE true)
    Q_PROPERTY(QIcon talvoMobileIcon READ GetTalvoMobileIcon WRITE SetTalvoMobileIcon DESIGNABLE true)
    Q_PROPERTY(QIcon appAudioIcon READ GetAppAudioIcon WRITE SetAppAudioIcon DESIGNABLE true)

    TVC_ICON_PROPERTY(imageIcon, GetImageIcon, SetImageIcon)
    TVC_ICON_PROPERTY(colorIcon, GetColorIcon, SetColorIcon)
    TVC_ICON_PROPERTY(slideshowIcon, GetSlideshowIcon, SetSlideshowIcon)
    TVC_ICON_PROPERTY(audioInputIcon, GetAudioInputIcon, SetAudioInputIcon)
    TVC_ICON_PROPERTY(audioOutputIcon, GetAudioOutputIcon, SetAudioOutputIcon)
    TVC_ICON_PROPERTY(desktopCapIcon, GetDesktopCapIcon, SetDesktopCapIcon)
    TVC_ICON_PROPERTY(windowCapIcon, GetWindowCapIcon, SetWindowCapIcon)
    TVC_ICON_PROPERTY(gameCapIcon, GetGameCapIcon, SetGameCapIcon)
    TVC_ICON_PROPERTY(cameraIcon, GetCameraIcon, SetCameraIcon)
    TVC_ICON_PROPERTY(textIcon, GetTextIcon, SetTextIcon)
    TVC_ICON_PROPERTY(mediaIcon, GetMediaIcon, SetMediaIcon)
    TVC_ICON_PROPERTY(browserIcon, GetBrowserIcon, SetBrowserIcon)
    TVC_ICON_PROPERTY(groupIcon, GetGroupIcon, SetGroupIcon)
    TVC_ICON_PROPERTY(sceneIcon, GetSceneIcon, SetSceneIcon)
    TVC_ICON_PROPERTY(defaultIcon, GetDefaultIcon, SetDefaultIcon)
    TVC_ICON_PROPERTY(bgmIcon, GetBgmIcon, SetBgmIcon)
    TVC_ICON_PROPERTY(stickerIcon, GetStickerIcon, SetStickerIcon)
    TVC_ICON_PROPERTY(textMotionIcon, GetTextMotionIcon, SetTextMotionIcon)
    TVC_ICON_PROPERTY(chatIcon, GetChatIcon, SetChatIcon)
    TVC_ICON_PROPERTY(timerIcon, GetTimerIcon, SetTimerIcon)
    TVC_ICON_PROPERTY(audiovIcon, GetAudiovIcon, SetAudiovIcon)
    TVC_ICON_PROPERTY(virtualBackgroundIcon, GetVirtualBackgroundIcon, SetVirtualBackgroundIcon)
    TVC_ICON_PROPERTY(ndiIcon, GetNdiIcon, SetNdiIcon)
    TVC_ICON_PROPERTY(talvoMobileIcon, GetTalvoMobileIcon, SetTalvoMobileIcon)
    TVC_ICON_PROPERTY(appAudioIcon, GetAppAudioIcon, SetAppAudioIcon)
    // The reaction stickers' icon has no property: nothing in the style sheet sets it.
    TVC_ICON_PROPERTY(talvoStickerIcon, GetTalvoStickerIcon, SetTalvoStickerIcon)

public:
    // mainView is the main frame that holds the window; without one (tests of single features)
    // the steps that wire the frame are skipped.
    explicit TVCBasic(QWidget *mainView = nullptr, TVCDpiHelper dpi = TVCDpiHelper());
    // Made straight inside host, the widget of mainView it is laid out in: moved there once
    // built, its whole styled tree would be styled again.
    TVCBasic(QWidget *mainView, QWidget *host, TVCDpiHelper dpi = TVCDpiHelper());
    ~TVCBasic() override;

    // The application's main window; null once it is gone.
    static TVCBasic *Get();

    // Loads the libobs modules, resets audio and video and makes the first scene. Throws an
    // init_exception_code or the text "Failed to create device".
    bool TVCInit() override;

    void mainViewClose(QCloseEvent *event);
    // A termination signal's order to end: the close asks nothing and ends every output in order
    // (a broadcast as END LIVE ends it, a recording with its file finished). True when it
    // answered a close question that was open, whose close then goes on; false when the caller
    // closes the main frame.
    bool OrderExit();
    void CreateHotkeys();
    void initMainMenu();
    void InitSideBarWindowVisible();

    TVCPopupMenu *mainMenu() const { return m_mainMenu; }
    void setMainMenu(TVCPopupMenu *menu);
    TVCFrontendApi *api() const override { return m_api; }

    // The tray balloon titled "Talvo Cast" for 10 s, with the product logo when logo is set;
    // without a tray icon (or tray messages) the text is only logged.
    void SysTrayNotify(const QString &text, QSystemTrayIcon::MessageIcon type, bool logo) override;
    void setTrayIcon(QSystemTrayIcon *trayIcon) { m_trayIcon = trayIcon; }
    // Queues a notice on the alert queue unless the same pair waits there already, and restarts
    // the alert timer: the notices of a burst show together a second after the last one.
    void EnqueueSourceNotice(const QString &source, const QString &message);
    // The alerts waiting for the alert timer, in queue order.
    QList<QPair<QString, QString>> sourceNotices() const;

    // The one-shot test switch "CreateDeviceFailPop" of test mode: true when "TestMode" and it are
    // both "true"; it is removed then, so that only the next start fails.
    static bool TakeCreateDeviceFailPop();

    // Opens the profile's basic.ini and resets libobs's audio and video from it on a worker, so
    // that the engine starts while the main window is made; TVCInit takes the result. Started
    // once, after obs_startup; a basic.ini that cannot be opened is reported here and TVCInit
    // fails on it; a test's device failure leaves the reset to TVCInit.
    static void StartEngineAhead();
    // Waits for a reset begun by StartEngineAhead that TVCInit did not take.
    static void FinishEngineAhead();
    // The same reset begun before the application object exists, from the basic.ini of the
    // profile the global configuration given names, only when that file holds the canvas's sizes
    // itself: startup (libobs's start) runs once the settings are read, and the reset follows if
    // it succeeds; false when no reset was begun. Without a global configuration (a user's first
    // start) the reset takes the defaults a new profile gets, for the X screen's size. TVCInit
    // takes the reset only where the settings it reads then are the same.
    static bool StartEngineBeforeApp(config_t *global, const std::function<bool()> &startup);

    // The developer test module sits above the main window; it registers here how its dialog
    // opens from the Help menu's item.
    using TestModuleOpener = void (*)(TVCBasic *main);
    static void setTestModuleOpener(TestModuleOpener opener);

    // The remux window while it is open; null otherwise.
    TVCRemux *remuxWindow() const;
    // The current profile's recording folder: "AdvOut" "RecFilePath" in the advanced output
    // mode, "SimpleOutput" "FilePath" otherwise; empty without a readable profile.
    static std::string ProfileRecordingFolder();

    // ---- construction and small services (TVCBasic.cpp)
    QWidget *GetMainView() override { return mainView; }

    TVCBasicForm *form() const { return ui.get(); }
    QWidget *previewWidget() const override;
    // The program image's place and scale inside the preview, in device pixels.
    int previewPosX() const override { return previewX; }
    int previewPosY() const override { return previewY; }
    float previewScaleValue() const override { return previewScale; }
    // Fits a canvas of cx by cy into the preview (or places it at the fixed zoom) with the
    // 25-pixel edge around it.
    void ResizePreview(uint32_t cx, uint32_t cy);
    void UpdatePreviewBottomMargin();
    void GetAudioPeaks(std::vector<AudioPeak> &peaks) override;
    int GetSelectedSourceCount() const;
    // The scene panel's transition, its selector and duration, for the frontend API.
    OBSSource GetCurrentTransition() const override;
    QComboBox *GetTransitionCombobox() const override;
    int GetTransitionDuration() const override;
    void SetSceneDisplayMethod(int method) override;
    void SetPreviewTabletActive(bool active);
    void CreatePreviewBars();
    QAction *AddDockWidget(QDockWidget *dock);
    // Whether the profile's encoder suits the active platforms; false after queuing its alert.
    bool CheckHevcEncoderSupport();
    bool ShowUpdateView(QObject *parent) override;
    bool IsOutputActive() const override;
    // Bits of what runs: 2 streaming (or a platform live), 4 recording, 8 replay buffer,
    // 16 virtual camera; 1 when nothing runs.
    int getCurrentOutputState() const override;
    // The count of sources per type id, logged 2 s after its last change.
    QMap<QString, int> sourceTypeCounts() const { return sourceCounts; }
    // A source a collection load creates on the main thread is counted by type when the load
    // ends; false (not counted) for any other source, thread or time.
    bool CountLoadedSource(obs_source_t *source);
    TVCDialogView *statsWindow() const override;
    TVCMediaController *mediaBar() const;
    TVCDrawPenView *drawPenBar() const override;
    // Queues an alert for HandleAlertMsg, which runs after alertTimer.
    void QueueAlert(const QString &title, const QString &message);

signals:
    void propertiesChaned(OBSSource source);
    void mainMenuPopupSubmenu(TVCMenu *submenu);
    void statusBarDataChanged();
    void bgmViewVisibleChanged(bool visible);
    void RefreshSourceProperty(QString name, bool disable);
    void RefreshSourceProperty(QString name);
    void virtualViewVisibleChanged(bool visible);
    void backgroundTemplateSourceError(int msg, int code);

public:
    // ---- start-up: profile, audio and video, modules, service (TVCBasic_Init.cpp)
    // Opens the profile's basic.ini (creating it) and applies its defaults; false after an error box.
    bool InitBasicConfig();
    // InitBasicConfig's opening and defaults, into basic.
    static bool OpenBasicConfig(ConfigFile &basic);
    // InitBasicConfigDefaults for basic.
    static bool ApplyScreenDefaults(config_t *basic);
    // GetProfilePath, which needs no window.
    static int ProfileFilePath(char *buf, size_t size, const char *file);
    // The same for the profile the global configuration given names.
    static int ProfileFilePathIn(config_t *global, char *buf, size_t size, const char *file);
    // The migrations and defaults of basic.ini for the primary screen; false when there is none.
    bool InitBasicConfigDefaults() override;
    // The simple output mode's default stream and record encoders.
    void InitBasicConfigEncoderDefaults();
    // The path of file (or, for an empty one, of the folder) of the current profile: the number of
    // characters written; -1 without a profile folder, a null buf or a path that does not fit; the
    // configuration path's result when that fails.
    int GetProfilePath(char *buf, size_t size, const char *file) override;
    config_t *GetProfileConfig() override { return basicConfig; }
    bool ResetAudio();
    static obs_audio_info AudioInfoOf(config_t *basic);
    // The video settings of basic; writes the sizes it lacks.
    static obs_video_info VideoInfoOf(config_t *basic);
    static obs_video_info VideoInfoOf(config_t *basic, config_t *global);
    // What follows a video reset of ovi with libobs's result ret.
    void AfterVideoReset(const obs_video_info &ovi, int ret);
    // Waits for and takes the reset begun by StartEngineAhead; false when none was begun or when
    // it read other settings than basic's.
    static bool TakeEngineAhead(config_t *basic, bool &audioReset, int &videoReset, obs_video_info &video);
    // libobs's result: 0 on success, -4 (OBS_VIDEO_CURRENTLY_ACTIVE) while an output runs. Throws
    // the text "Failed to create device" while the device-failure test switch is set.
    int ResetVideo() override;
    void ResetOutputs() override;
    // Deletes the profile's service.json and its .bak and creates "default_service" afresh.
    bool InitService();
    // The streaming service, made on first use.
    obs_service_t *GetService() override;
    // Keeps service (a null one is ignored) in place of the current one.
    void SetService(obs_service_t *newService) override;
    void GetConfigFPS(uint32_t &num, uint32_t &den) const override;
    static void ConfigFPSOf(config_t *basic, uint32_t &num, uint32_t &den);
    void AddExtraModulePaths();
    // libobs's module-load filter: the laboratory manager decides; the start's load holds the
    // sign-in plug-ins back until the first show.
    static bool ModuleLoadFilter(const char *bin_path);
    // Reports one module from outside the product to the action log.
    static void ExternalModuleReport(void *param, const char *first, const char *second);
    void InitPrimitives();
    void UpdateMultiviewProjectorMenu();
    void OnFinishedLoading();
    // The remote configuration's request, the module loading, the browser panel, the outputs and
    // the streaming service; throws 4097 when the service cannot be made.
    void LoadModulesAndServices();
    void CheckGraphicsCard();
    void CheckHevcAllowed();
    static bool isCreateDeviceFailTestMode();
    // The start-up exception of a libobs video reset code (0 for success); -5 logs its line.
    static int VideoResetExceptionCode(int resetCode);
    // The output size registered as the default for a screen of cx by cy.
    static void GetScaledSize(uint32_t cx, uint32_t cy, uint32_t &scaledX, uint32_t &scaledY);
    // The defaults step of InitBasicConfigDefaults for a primary screen of cx by cy.
    static void ApplyBasicConfigDefaults(config_t *basic, config_t *global, uint32_t cx, uint32_t cy);
    bool IsPreviewProgramMode() const override { return studioMode.load(); }
    // Studio mode on or off: the program display, its title and the scene panel follow
    // (TVCBasic_StudioMode.cpp).
    void SetPreviewProgramMode(bool enabled);

    // ---- libobs signal handlers (TVCBasic_Signals.cpp)
    // Connects the twelve global libobs signals of source life and engine events to the slots
    // below (and those of the construction file); each connection lives in signalHandlers.
    void InitTVCCallbacks();
    // The connections alone, made again after DisconnectTVCCallbacks; that one ends them (at
    // shutdown).
    void ConnectTVCCallbacks();
    void DisconnectTVCCallbacks();

    // ---- the preview and item transforms (TVCBasic_Preview.cpp)
    // The preview display's draw callback (graphics thread); data is the main window.
    static void DrawPreview(void *data, uint32_t cx, uint32_t cy);
    // The main texture as obs_render_main_texture_src_color_only draws it, without the display's
    // sRGB writes; false (nothing drawn) where this form does not apply. Graphics thread.
    bool DrawMainTexturePlain();
    void DrawCanvasBackdrop(float cx, float cy);
    // Preview direction of the studio-mode layout: top-to-bottom for "StudioPortraitLayout".
    void ApplyPreviewLayoutDirection();
    void SyncScalingMenuChecks();
    // distance in canvas pixels; direction 0 up, 1 down, 2 left, 3 right.
    void MoveSelectedItems(int distance, int direction);
    PreviewGeometry previewGeometrySnapshot() const override;
    int previewCanvasCX() const override { return previewCX.load(); }
    int previewCanvasCY() const override { return previewCY.load(); }

    // ---- scene items (TVCBasic_SceneItems.cpp)
    // libobs's per-scene item signals (data: the main window), connected when a scene is added.
    static void OnItemAddSignal(void *data, calldata_t *params);
    static void OnItemRemoveSignal(void *data, calldata_t *params);
    static void OnItemSelectSignal(void *data, calldata_t *params);
    static void OnItemDeselectSignal(void *data, calldata_t *params);
    static void OnReorderSignal(void *data, calldata_t *params);
    // Whether a scene other than sceneCurrent shows the item's source, in the rows the source
    // list would give it.
    bool ExistSameSource(const OBSSceneItem &item, const OBSScene &sceneCurrent);
    // The row of the first selected entry of the source list; -1 when nothing is selected.
    int FirstSelectedSourceRow() const;
    // The item of that row; empty without one.
    OBSSceneItem GetCurrentSceneItem() const;
    // The camera items of the current scene (dshowList), and the top selected row's camera.
    void GetSelectDshowSourceAndList(QString &selectSourceName, OBSSceneItem &item, DShowSourceVecType &dshowList) override;
    // Closes the browser interaction of the removed item; false when another item holds it.
    bool CheckItemRemoved(const OBSSceneItem &item) override;
    // Sends a "browser_source" its show or hide interaction command; other sources are skipped.
    void SendBrowserInteract(obs_source_t *source, bool show);
    void OnRemoveSourceTreeItem(const OBSSceneItem &item);
    void OpenSourceFilters(const OBSSource &source);
    bool isDshowSourceItem(obs_sceneitem_t *item) const;
    // The mixer row of the source shows its mute state (TVCBasic_Mixer.cpp).
    void RefreshVolumeMuteDisplay(obs_source_t *source);

    // ---- filters (TVCBasic_Filters.cpp)
public:
    // Closes an open filters window first (stops when it refuses); without a source the current
    // scene's. The window deletes itself on close.
    void CreateFiltersWindow(obs_source_t *source);
    TVCBasicFilters *FiltersWindow() const;
    // Closes the filters window when it edits this source (the source list calls it by name
    // when the source's item leaves the scene).
    Q_INVOKABLE void CloseFiltersWindowForSource(OBSSource source);

public slots:
    // The source list's and the mixer rows' Filters entry.
    void OpenFiltersWindow(OBSSource source);

public:
    // ---- mixer (TVCBasic_Mixer.cpp)
    // Raises the open advanced audio window, or opens one (deleted on close).
    Q_SLOT void on_actionAdvAudioProperties_triggered();
    Q_SLOT void on_advAudioProps_clicked();
    Q_SLOT void on_advAudioProps_destroyed();
    TVCBasicAdvAudio *advAudioWindow() const;

    // ---- account (TVCBasic_Account.cpp)
    // The last update check: 0 none or failed, 1 an update exists, 2 up to date.
    int getCheckUpdateResult() const override;

    // ---- properties (TVCBasic_Properties.cpp)
    // Closes an open properties window of the same mode first (and stops when it stays open),
    // then opens the window for the source; mode 1 edits the private settings.
    Q_INVOKABLE void CreatePropertiesWindow(OBSSource source, bool newSource, QWidget *parent, int mode) override;
    // Closes the open properties window when it edits that source.
    void ClosePropertiesWindowForSource(obs_source_t *source) override;
    // The camera's size as its properties window opens (the background's resolution baseline)
    // and the window's end.
    void updateVirtualBgSource(OBSSource source, QSize size) override;
    void onVirtualBgSourceResolutionChanged(OBSSource source, QSize previous, QSize current) override;
    void onVirtualBgPropertyButtonClicked(OBSSource source, bool accepted, QSize first, QSize current) override;
    // Whether an active platform of the broadcast shows chat.
    bool hasChatPlatforms() const override;

public slots:
    void AddSceneItem(OBSSceneItem item);
    void RemoveSceneItem(OBSSceneItem item);
    void SelectSceneItem(OBSScene scene, OBSSceneItem item, bool select);
    void ReorderSources(OBSScene scene);
    void OnSelectItemChanged(OBSSceneItem item, bool selected);
    void OnVisibleItemChanged(OBSSceneItem item, bool visible) override;
    void SceneItemSetVisible(OBSSceneItem item, bool isVisible);
    void OnSourceItemsRemove(QVector<OBSSceneItem> items);
    void RemoveSelectedSceneItem();
    void EditSceneItemName();
    void OpenFilters();
    void on_actionInteract_triggered();

public:
    // ---- adding sources (TVCBasic_AddSource.cpp)
    // The add-source menu for parent; null when libobs offers no input type. The caller deletes it.
    QMenu *BuildAddSourceMenu(QWidget *parent);
    // The monitor-region submenu of the offered keys of typeMap; false when none is offered.
    bool BuildMonitorRegionMenu(QMenu *menu, const QMap<QString, int> &typeMap);
    void AddSourceTypeAction(QMenu *menu, const QString &id, const QString &text);
    void WireSourceTypeAction(QWidgetAction *action, const char *id);
    // The text of an add-source entry: the locale's scene text for "scene", else libobs's
    // display name of the id (and found is set).
    QString SourceTypeMenuText(const char *id, bool &found) const;
    // Adds a source of the type to the current scene, through the route the type takes.
    void AddSource(const char *id) override;
    // The usage-statistics name of a source type.
    static QString GetSourceStatType(const char *id);
    // Shows the add-source menu at point, or the help box without a current scene.
    void AddSourcePopup(const QPoint &point, QWidget *parent);

public slots:
    void AddSourceFromAction();
    void OpenRegionCapture();

public:
public slots:
    void EnablePreviewDisplay(bool enable);
    void EnablePreview();
    void DisablePreview();
    void TogglePreview();
    void NudgeUp();
    void NudgeDown();
    void NudgeLeft();
    void NudgeRight();
    void on_scalingMenu_aboutToShow();
    void on_actionFitToScreen_triggered();
    void on_actionStretchToScreen_triggered();
    void on_actionCenterToScreen_triggered();
    void on_actionVerticalCenter_triggered();
    void on_actionHorizontalCenter_triggered();
    void on_actionRotate90CW_triggered();
    void on_actionRotate90CCW_triggered();
    void on_actionRotate180_triggered();
    void on_actionFlipHorizontal_triggered();
    void on_actionFlipVertical_triggered();
    void on_actionCopyTransform_triggered();
    void on_actionPasteTransform_triggered();
    // Makes canvas and output the size of the current item's source, after asking; a failed video
    // reset puts the previous sizes back.
    void ResizeOutputSizeOfSource();

public:
    // ---- context menus (TVCBasic_ContextMenus.cpp)
    // index: the source list row, -1 for none; preview: the menu of the preview (with its own
    // submenu). Runs the menu at the cursor.
    void BuildSourceContextMenu(int index, bool preview, QWidget *parent);
    // One entry per screen, in Qt's order: "Display i: WxH @ x,y", property "monitor" i, bound to
    // target's slot.
    static void FillMonitorMenu(QMenu *menu, QObject *target, const char *slot);
    QMenu *BuildColorMenu(QMenu *menu, QWidgetAction *widgetAction, ColorSelect *select, obs_sceneitem_t *item);
    QMenu *BuildDeinterlaceMenu(QMenu *menu, obs_source_t *source);
    QMenu *BuildScaleFilterMenu(QMenu *menu, obs_sceneitem_t *item);
    // flags: the source's output flags as obs-ext gives them (the program's own 0x8000).
    void AddDeinterlaceEntry(QMenu *menu, uint32_t flags, QWidget *parent, obs_source_t *source);
    void AddGroupEntries(QMenu *menu);
    // The style sheet of the colour menu: one background rule per "bgColor" 1 to 8.
    static QString ColorMenuStyleSheet();
    // Runs on each context menu just before it is shown (tests look at it and close it).
    void setContextMenuHook(std::function<void(QMenu *)> hook) { contextMenuHook = std::move(hook); }

public slots:
    void OnScenesCustomContextMenuRequested(TVCSceneItemView *item) override;
    void PreviewDisabledMenu(const QPoint &pos);
    void ColorChange();
    void SetDeinterlacingMode();
    void SetDeinterlacingOrder();
    void SetScaleFilter();
    void on_preview_customContextMenuRequested(const QPoint &pos);
    void on_sources_customContextMenuRequested(const QPoint &pos);

public:
    // ---- scene data reset, default scene, export, scenes (TVCBasic_Scenes.cpp)
    // The current scene, borrowed for the main thread: the scene panel's tile keeps it alive.
    obs_scene_t *currentScene() const override;
    // A new reference to the current scene's source; null without one.
    obs_source_t *GetCurrentScene() const override;
    // The current scene with its own reference, read under sceneMutex (any thread).
    OBSScene GetSafeCurrentScene() const override;
    // Makes the scene current (its tile too) and puts it on air.
    void SetCurrentScene(obs_source_t *scene, bool force = false) override;
    // The panel's tile became current: the weak current-scene reference follows it.
    void SetSceneFromSceneView(obs_scene_t *scene) override;
    // Removes every source and everything that shows them; saving stays disabled meanwhile.
    void ClearSceneData();
    void CloseChildWindows();
    // Hides the interaction window of every browser source but spared.
    void HideBrowserInteractions(obs_source_t *spared = nullptr);
    // A new collection with one empty scene; on a first start with the default audio devices.
    void CreateDefaultScene(bool firstStart);
    void AddDefaultAudioDevices();
    using ExprotCallback = void (*)();
    // Saves at once and opens the save-file dialog; its end reaches OnSelectExportFile.
    void ExportSceneCollection(bool import_scene, ExprotCallback callback);
    void ImportSceneCollection(const QString &file);
    QString lastExportFolder() const { return m_lastExportFolder; }
    TVCSceneItemView *GetCurrentSceneItemView() const;
    OBSSource ProgramSceneSource() const override;
    // The scene tile's menu reaches these and the filter entries below by name.
    Q_INVOKABLE void DuplicateSelectedScene();
    Q_INVOKABLE void EditSceneName();
    Q_INVOKABLE void RemoveSelectedScene();
    // Asks before a scene or item is deleted; the last scene of a collection is only emptied.
    bool ConfirmSourceRemoval(obs_source_t *source, QWidget *parent) override;
    void OnScenesItemDoubleClicked() override;
    Q_INVOKABLE void OpenSceneFilters();
    Q_INVOKABLE void SceneCopyFilters();
    Q_INVOKABLE void ScenePasteFilters();
    void OnMultiviewShowTriggered(bool checked);
    void OnMultiviewHideTriggered(bool checked);
    void UpdateSceneSelection(OBSSource source);
    bool isSceneDuplicating() const { return sceneDuplicating; }

public slots:
    void AddScene(OBSSource source);
    void RemoveScene(OBSSource source);
    void RenameSources(OBSSource source, QString newName, QString prevName);
    void UpdateTitleBar();
    void OnSelectExportFile(QFileDialog *dialog, QString path, QString currentFile, ExprotCallback callback,
                            bool import_scene);
    void TalvoLogout();
    void OnScenesCurrentItemChanged() override;

public slots:
    // The engine's reports (TVCBasic_Reports.cpp) and the sources' action records
    // (TVCBasic_SourceNotify.cpp).
    void UpdateAdapater(QString adapter_name, QString dx_version);
    void OnSourceActionNotify(QString name, int msg, QString event1, QString event2, QString event3,
                              QString target);
    void EngineNotifyMessage(int code);

public:

    // ---- teardown and the exit watchdog (TVCBasic_Teardown.cpp)

    // ---- the scene-collection file (TVCBasic_Collection.cpp)

    // Loads the collection file folder + file + ".json"; saving is let through for the load's
    // own span (the reader raises and lowers the counter itself).
    void Load(const char *folder, const char *file);
    // Rebuilds the studio from the collection file at the path; a missing or damaged file falls
    // back to its ".bak", and without sources the default collection is made and saved. Refused
    // while another load runs (events processed during a load cannot start a second one).
    void LoadSceneCollectionData(const char *file);
    // Writes the collection to the file (the previous file stays as file + ".bak"); false when
    // it could not be written.
    bool Save(const char *file) override;
    // Saves at once unless saving is disabled.
    void SaveProjectImmediately();
    // The start actions of the command line, once per run.
    void RunCommandLineStarts();
    // Stores every preset record that has a "default" object with the beauty data manager.
    void LoadBeautyPresets(obs_data_array_t *presets);
    void ReadProjectorData(obs_data_array_t *projectors);
    // Opens the projectors of the saved-projector list, windows where they were, and empties it.
    void ReopenProjectors();
    // One record per open projector, the full-screen ones first: kind, monitor, the window's
    // geometry and, for a source or scene, its name.
    void SaveProjectors(obs_data_array_t *projectors) const;
    // Deletes every projector window and empties the slots.
    void DeleteProjectors();
    bool savingDisabled() const override { return __atomic_load_n(&disableSaving, __ATOMIC_SEQ_CST) != 0; }
    bool isLoadingCollection() const { return loadingCollection; }

    // ---- streaming and recording (TVCBasic_Outputs.cpp)
    // The go-live coordinator asks it before a broadcast.
    bool CheckStreamEncoder() override;
    // The recording folder of the profile's output mode.
    std::string GetCurrentOutputPath() override;
    bool IsDirectoryExist();
    // Less than 50 MiB free in the recording folder.
    bool LowDiskSpace();
    bool CheckOutputFolder();
    void ReportRecordNoSpace();
    bool NoSourcesConfirmation();
    void OnOutputsActivated();
    void OnOutputsDeactivated();
    void UpdatePauseControl(bool activate);
    void ShowTrayBalloon(const QString &text, QSystemTrayIcon::MessageIcon icon, bool useLogo);
    void SysTrayMessage(const QString &text, const QString &iconPath);
    void CreateVirtualCameraMenu();
    // which: 0 live, 1 record.
    void ShowOutputStateInPreview(int which, bool on);
    BasicOutputHandler *GetOutputHandler() const override { return outputHandler.get(); }
    // While not 0, streaming, recording and the replay buffer refuse to start.
    void IncrementOutputsDisabled() override { ++outputsDisabledCount; }
    void DecrementOutputsDisabled() override
    {
        if (outputsDisabledCount > 0)
            --outputsDisabledCount;
    }

public slots:
    // ---- streaming and recording slots (TVCBasic_Outputs.cpp)
    bool StartStreaming();
    void StopStreaming();
    void ForceStopStreaming();
    void StreamDelayStarting(int sec);
    void StreamDelayStopping(int sec);
    void StreamingStart();
    void StreamStopping();
    void StreamingStop(int errorcode, QString last_error);
    bool StartRecording();
    bool StopRecording();
    void RecordingStart();
    void RecordStopping();
    void RecordingStop(int code, QString last_error);
    void PauseRecording();
    void UnpauseRecording();
    void PauseToggled();
    void StartVirtualCam();
    void StopVirtualCam() override;
    void OnVirtualCamStart();
    void OnVirtualCamStop(int code);
    void OnVirtualCameraClicked();
    void CheckOutputState();
    void CheckDiskSpaceRemaining();
    void OnLiveStateChanged(int state);
    void OnRecordStateChanged(int state);
    bool StreamingActive() override;
    bool RecordingActive() override;
    bool VirtualCamActive() override;

public:
    // ---- replay buffer (TVCBasic_Replay.cpp)
    // The start that goes with a stream start: silent where StartReplayBuffer asks or tells.
    void StartReplayBufferOutput();
    // The libobs private data's "vcamEnabled", read at start-up.
    bool IsVcamEnabled() const override { return vcamEnabled; }

public slots:
    void StartReplayBuffer();
    void StopReplayBuffer() override;
    void ReplayBufferSave();
    void ReplayBufferStart();
    void ReplayBufferStopping();
    void ReplayBufferStop(int code);
    void ReplayBufferSaved(int code, QString errorStr);
    void ShowReplayBufferPauseWarning();
    bool ReplayBufferActive();

public:
    // ---- audio sources and the mixer (TVCBasic_Audio.cpp)
    // The mixer dock's master mute button, the context menus of both mixer pages and the
    // orientation kept in the global configuration.
    void InitMixerControls();
    void ShowVolumeControlMenu();
    // Sets the mute-all state, shows it on the master button and tells the plug-ins (event 8).
    void UpdateMuteAllState(bool state);
    // The audio sources counted by mute-all: the devices of type microphone or desktop audio, and
    // every visible audio item of every scene (inside expanded groups too). The left-out sources
    // are skipped; the answer is the count and whether every counted one is muted.
    QPair<int, bool> CountMutedAudio(obs_source_t *sceneLeftOut, obs_source_t *deviceLeftOut) const;
    // As above over "previous_muted".
    QPair<int, bool> CountPreviousMuted() const;
    bool IsAllMuted() const { return muteAllState.value_or(false); }
    static bool SourceMixerHidden(obs_source_t *source);
    void ClearVolumeControls();
    void ApplyMixerOrientation(bool vertical);
    void SwitchMixerOrientation();
    void ApplyMeterDecayRate() override;
    void ApplyPeakMeterType() override;
    // Fills, empties or re-points an output channel's device; deviceId "disabled" means off.
    void SetChannelDevice(const char *sourceType, const char *deviceId, const char *name, int channel) override;
    const std::vector<VolControl *> &mixerControls() const { return volumeControls; }
    QString copiedFilters() const { return copiedFiltersName; }
    // The source queries of the menus: any monitored audio, any source hidden from the mixer, a
    // chat source present.
    static bool HasMonitoredAudio();
    static bool HasMixerHiddenSource();
    static bool HasChatSource();

    // ---- browser docks (main/studio-api/TVCBasic_BrowserDocks.cpp)
    // The extra docks' registry as "BasicWindow"/"ExtraBrowserDocks" of the global configuration
    // (not written to disk here); then emptied, which deletes the docks nobody else holds.
    void SaveExtraBrowserDocks();
    void ClearExtraBrowserDocks();

public slots:
    void ActivateAudioSource(OBSSource source);
    void DeactivateAudioSource(OBSSource source);
    void RemoveAudioControl(OBSSource source);
    void HideAudioControl();
    void UnhideAllAudioControls();
    void ToggleHideMixer();
    void MixerRenameSource();
    void AudioMixerCopyFilters();
    void AudioMixerPasteFilters();
    void MuteAllAudio();
    void UnmuteAllAudio();
    void VolumeMuted(QString sourceName, bool muted);
    void StackedMixerAreaContextMenuRequested();
    void on_hMixerScrollArea_customContextMenuRequested();
    void on_vMixerScrollArea_customContextMenuRequested();
    void InitOutputAudioMeter();
    void UnInitOutputAudioMeter();
    int GetOutputPeak() override;

public:
    // ---- statistics (TVCBasic_Stats.cpp)
    // Shows the statistics popup above pos (global; its top-left corner 184 scaled pixels
    // higher), creating it when it is gone; or hides it.
    void popupStats(bool show, const QPoint &pos) override;
    // ---- the frontend API's questions (TVCBasic_Frontend.cpp)
    // The tray icon; null before one is set (no tray under a bare X server).
    QSystemTrayIcon *GetSystemTray() const;
    bool IsPreviewEnabled() const;
    // True from construction until TVCInit has loaded the first collection's scenes and sources.
    bool IsFirstLoading() const;
    // A new collection (create_new) or a copy of dupName/dupFile; name empty: the user is asked.
    // Defined with the collections (TVCBasic_SceneCollections.cpp).
    Q_INVOKABLE bool AddSceneCollection(bool create_new, const QString &name, const QString &dupName,
                                        const QString &dupFile);

    // ---- item actions (TVCBasic_ItemActions.cpp, TVCBasic_Clipboard.cpp, TVCBasic_ViewActions.cpp,
    // TVCBasic_Notices.cpp)
public:
    // Adds the source of that name (or a duplicate under a free "name N") to the current scene.
    void AddExistingSource(const QString &name, bool visible, bool duplicate);
    // The preview's scaling level nearest to an amount: ln amount / ln 1.125, halves away from 0.
    static int ScaleToOutputLevel(float amount);
    bool RestoreDockLayout(const QByteArray &state);
    void SetFloatingDocksVisible(const QList<QDockWidget *> &docks, bool visible);
    // First placement of the main frame: the saved geometry, centred when it lies on no screen.
    void RestoreMainViewGeometry(TVCDpiHelper &dpi);
    // The docks that browser panels and plug-ins add; dead entries are dropped when it is walked.
    QList<QPointer<QDockWidget>> &extraDockList() { return extraDocks; }
    // The camera-effect notice text of a camera source's (msg, code); empty for other messages.
    static QString CameraNoticeText(int msg, int code);
    void UpdateChatSourceParams(obs_source_t *source, int type);
    void SendChatLiveEndEvent();
    bool InitSideBarUserThumbnail();
    QString GetSourceTypeDisplayName(const char *id, bool &found) const;
    // libobs's per-source callback while a collection loads: runs pending events but user input.
    static bool PumpEventsWhileLoading();
    // Takes over the reference to source.
    void SetVisualizerDefaultAudioSource(obs_source_t *source, bool apply);
    // The main menu's logout entry, kept by the main menu's code.
    void setLogoutAction(QAction *action) { logoutAction = action; }
    // The clipboard's source record.
    QString copiedSource() const { return copiedSourceName; }

public slots:
    void on_actionMoveUp_triggered();
    void on_actionMoveDown_triggered();
    void on_actionMoveToTop_triggered();
    void on_actionMoveToBottom_triggered();
    void on_actionSourceUp_triggered();
    void on_actionSourceDown_triggered();
    void on_actionAddSource_triggered();
    void on_actionRemoveSource_triggered();
    void on_actionRemoveScene_triggered();
    void on_actionSourceProperties_triggered();
    void on_actionCopySource_triggered();
    void on_actionPasteRef_triggered();
    void on_actionPasteDup_triggered();
    void on_actionCopyFilters_triggered();
    void on_actionPasteFilters_triggered();
    void on_actionFullscreenInterface_triggered();
    void on_actionStudioMode_triggered();
    void on_actionLockPreview_triggered();
    void on_actionScaleWindow_triggered();
    void on_actionScaleCanvas_triggered();
    void on_actionScaleOutput_triggered();
    void on_toggleListboxToolbars_toggled(bool visible);
    void on_toggleStatusBar_toggled(bool visible);
    void on_lockUI_toggled(bool lock);
    void on_resetUI_triggered();
    void on_program_customContextMenuRequested(const QPoint &pos);
    void setStatusBarVideoInfo() override;
    void updateOutputTips();
    void updateVirtualCameraRelatedTips();
    // Whether a delayed start waits; true when one was dropped.
    bool cancelWaitingVirtualCamStart();
    void toastClear();
    void toastMessage(tvc_toast_info_type type, const QString &message, int autoClose);
    void toastMessage(tvc_toast_info_type type, const QString &message, const QString &url,
                      const QString &replaceStr, int autoClose);
    void sourceNotifyAsyncDShowSource(OBSSource source, QString name, int msg, int code);
public:
    // ---- channels area (TVCBasic_Channels.cpp)
    // The main frame's widget that hosts the channel strip; null without a main frame.
    QWidget *getChannelsContainer() const override;
    // ---- stream buttons and actions (TVCBasic_StreamButtons.cpp, TVCBasic_Actions.cpp, TVCBasic_SettingsRestart.cpp)
public:
    // Set before the program closes itself for a restart or a sign-out, so that the close step
    // does not ask for confirmation.
    bool isRestartPending() const { return m_restartPending; }
    bool isLogoutPending() const { return m_logoutPending; }
    // The update check, one at a time; its result is getCheckUpdateResult.
    void CheckAppUpdate();
    void startForceUpdate();
    void setAboutUpdateMark(bool show);
    // The address of a help page, or empty after telling the user that it is not configured.
    QString helpPageUrl(const char *settingKey, const QString &path);

public slots:
    // Stream and record toggles and the checks the channel store invokes by name; a check asks
    // what its toggle asks and answers whether the caller may go on.
    void on_streamButton_clicked();
    void on_recordButton_clicked();
    bool startStreamingCheck();
    bool stopStreamingCheck();
    bool startRecordCheck();
    bool stopRecordCheck();
    bool CheckHevcEncoder();

    // Help, folder and tool actions.
    void on_actionShowAbout_triggered();
    void on_actionContactUs_triggered();
    void on_actionOpenSourceLicense_triggered();
    void on_actionLaboratory_triggered();
    void on_autoConfigure_triggered();
    void on_actionAudioMasterControl_triggered();
    void on_actionChat_triggered();
    void onUpdateChatActionText(bool shown);
    void on_actionAlwaysOnTop_triggered();
    void on_actionExit_triggered();
    void on_actionLogout_triggered();
    void on_actionShowVideosFolder_triggered();
    void on_actionShowSettingsFolder_triggered();
    void on_actionShowProfileFolder_triggered();
    void on_actionTalvoFAQ_triggered();
    void on_actionTalvoWebsite_triggered();
    void on_actionTalvoBlog_triggered();
    void on_actionObsFAQPortal_triggered();

    // Settings, restart and update.
    void on_action_Settings_triggered();
    void on_settingsButton_clicked();
    void showSettingVideo();
    // The dialog's result code, or -1 when it did not run.
    int showSettingView(const QString &tab, const QString &group);
    void restartTalvoApp(bool isUpdated = false);
    void on_actionCheckUpdate_triggered();

private:
    void connectMenuActions();

    // ---- collections and profiles (TVCBasic_SceneCollections.cpp, TVCBasic_Profiles.cpp, TVCBasic_DropFiles.cpp)
public:
    using CollectionEnumCallback = std::function<bool(const char *name, const char *path)>;
    // Every collection file of the scenes folder, oldest first, until the callback answers false.
    static void EnumSceneCollections(const CollectionEnumCallback &callback);
    // A free file name (no folder, no ".json") in the scenes folder for the display name.
    static bool PickSceneCollectionFile(std::string &name, std::string &file);
    // Switches to the collection of the action's entry.
    void ApplySceneCollection(QAction *action);
    // Every profile folder holding a "basic.ini", oldest first, until the callback answers false.
    static void EnumProfiles(const CollectionEnumCallback &callback);
    void RefreshProfiles();
    bool addProfileMenu(int &count, const char *name, const char *path);
    static int CountProfileFolders();
    static bool ProfileNameTaken(const char *name);
    static bool PromptProfileName(QWidget *parent, std::string &name, std::string &dir, const char *title,
                                  const char *text, const char *init_text = nullptr);
    bool AskAndCreateProfile(bool create_new, const char *title, const char *text, const char *copyFromDir);
    bool CreateProfileFolder(bool create_new, const char *name, const char *dir, const char *copyFromDir);
    static bool CopyProfileFiles(const char *fromDir, const char *toPath);
    void RemoveProfileFolder(const char *name, const char *dir);
    bool RenameProfileFolder(const char *title, const char *text, const char *oldName, const char *oldDir);
    void ApplyProfileSettings();
    // Hardware encoder choices of the simple mode that no registered encoder serves become "x264".
    void CheckSimpleEncoders();
    // kind: 0 dropped text, 1 text file, 2 picture, 3 audio or video, 4 web page.
    void CreateDroppedSource(const char *data, int kind);
    bool MatchDropExtension(const QString &file, const QString &extension, const QStringList &list, int kind);
    QString UniqueDroppedSourceName(const char *name) const;

public slots:
    bool SceneCollectionExists(const char *findName);
    bool GetSceneCollectionName(QWidget *parent, std::string &name, std::string &file,
                                const char *oldName = nullptr);
    void RefreshSceneCollections();
    // canDelete: the menu lists another collection to go to.
    void addCollection(bool canDelete, const char *cur_name, const char *cur_file, const char *name,
                       const char *path);
    // The "Apply" handler: the sender's collection.
    void ApplySceneCollection();
    void on_actionNewSceneCollection_triggered();
    void on_actionDupSceneCollection_triggered();
    void on_actionRenameSceneCollection_triggered();
    void on_actionRemoveSceneCollection_triggered();
    bool CheckSceneCollection(QString importFile);
    void on_actionExportSceneCollection_triggered();
    void on_actionImportSceneCollection_triggered();
    // The "Apply" handler: the sender's profile.
    void ApplyProfile();
    void on_actionNewProfile_triggered();
    void on_actionDupProfile_triggered();
    void on_actionRenameProfile_triggered();
    void on_actionRemoveProfile_triggered();
    bool ExportProfile(QString &exportDir);
    void ImportProfile(QString importDir);
    void on_actionExportProfile_triggered();
    void on_actionImportProfile_triggered();

private:
    // Connects the fixed rows of the collection and profile menus.
    void connectCollectionMenus();
    // Logged refusal of a change of the profile configuration while an output runs.
    bool profileChangeRefused(const char *operation);
    void rearmPreviews();
    // The opened configuration becomes the current profile's; video, service, outputs and hotkeys
    // follow it.
    void replaceProfileConfig(ConfigFile &config, const char *name, const char *dir);

    // ---- transitions and studio mode (TVCBasic_Transitions.cpp, TVCBasic_StudioMode.cpp)
public:
    // The program scene (a new reference) in studio mode; null outside it.
    obs_source_t *GetProgramSource() const override;
    void SetCurrentSceneFromScene(OBSScene scene, bool force = false);
    // One private transition of every type without properties, into the transitions dialog; the
    // first becomes current.
    void InitDefaultTransitions();
    // Fits the canvas into the program display with an edge of 25 device pixels.
    void ResizeProgram(uint32_t cx, uint32_t cy);
    QRect programRect() const { return QRect(programX, programY, programCX, programCY); }
    float programScaleValue() const { return programScale; }
    // The program display's draw callback: the program's picture in the program rectangle.
    static void RenderProgram(void *data, uint32_t cx, uint32_t cy);
    TVCQTDisplay *programDisplay() const;
    obs_source_t *GetCutTransition() const { return cutTransition; }
    // The scene's own transition and duration, and a scene item's show or hide transition.
    QMenu *CreatePerSceneTransitionMenu();
    QMenu *CreateVisibilityTransitionMenu(bool visible, QWidget *parent);

public slots:
    void TransitionToScene(OBSScene scene, bool force = false) override;
    void TransitionToScene(OBSSource scene, bool force = false, bool quickTransition = false, int quickDuration = 0,
                           bool black = false) override;
    void CheckTransitionToScene(OBSSource scene, bool force = false, bool quickTransition = false,
                                int quickDuration = 0, bool black = false);
    void StartTransition(OBSSource source, OBSSource transition, bool stillTransitioning, bool quickTransition,
                         int quickDuration, bool black);
    void OverrideTransition(OBSSource transition);
    void TransitionStopped();
    void TransitionFullyStopped();
    void EnableTransitionWidgets(bool enable) override;
    void SetCutTransition(obs_source_t *transition) { cutTransition = transition; }
    void OnTransitionAdded() override;
    void OnTransitionRenamed() override;
    void onTransitionRemoved(OBSSource source) override;
    void OnTransitionSet() override;
    void OnTransitionDurationValueChanged(int value) override;
    void TransitionClicked();
    void on_actionShowTransitionProperties_triggered();
    void on_actionHideTransitionProperties_triggered();

private:
    void CreateProgramDisplay();
    void OnProgramDisplayCreated();
    // ---- exit (TVCBasic_Teardown.cpp, TVCBasic_Icons.cpp, TVCBasic_Queries.cpp,
    // TVCBasic_Events.cpp, TVCBasic_Docks.cpp, TVCBasic_SmallOps.cpp)
public:
    // The icon of a source type, from the icon type it declares to libobs.
    QIcon GetSourceIcon(const char *id) const;
    // Removes the sticker cache's ".gif" files that no sticker source uses.
    void CleanStickerCache();
    // Set when the sign-in session has expired: the close then asks nothing.
    void setSessionExpired(bool expired) { m_sessionExpired = expired; }
    // Set by a close attempt until the window stays open: stops are forced meanwhile.
    bool isClosing() const { return closing; }
    // The channel store's live and record states as their names; empty for unknown values.
    static QString liveStateText(int state);
    static QString recordStateText(int state);
    bool isOnlySelectedItem(obs_sceneitem_t *item) const;
    // The launcher's update results (update.ini); also marks the about entry.
    void readLauncherUpdateData();
    // libobs's and frontkit's frontend event callbacks; data is the main window.
    static void dispatchChatEvent(int event, void *data);
    static void onTalvoFrontendEvent(int event, const QList<QVariant> &args, void *data);
    void registerFrontendEvents();
    void unregisterFrontendEvents();
    QStringList getChatPlatforms() const;
    int getChatPlatformCount() const;
    bool hasChatSource() const;
    bool hasMonitoredAudioSource() const;
    void checkHiddenAudioSources(bool streaming);
    // A newly floated dock within 20 px of corner in both directions goes to corner + (20, 20)
    // and gives 0; otherwise the first distance of 20 or more (vertical first).
    static int OffsetFloatingDock(QMainWindow *main, QDockWidget *dock, const QPoint &corner);
    void RestoreDocks();
    void RestoreWindowState(bool firstShow);
    void setupDockViewMenuEntry(TVCDock *dock, QAction *action, const QString &name);
    QAction *dockDetachAction(const TVCDock *dock) const;
    static bool isOnlyShoppingLiveSelected();
    // Scene enumerations: param is a std::list<std::pair<std::string, OBSSceneItem>> for the
    // cameras, a std::list<OBSSceneItem> for the items.
    static bool collectCameraItems(obs_scene_t *scene, obs_sceneitem_t *item, void *param);
    static bool collectSceneItems(obs_scene_t *scene, obs_sceneitem_t *item, void *param);
    static QString GetDeviceExceptionText(const char *id);
    void CreateProjectorHost(TVCDialogView *&host, TVCProjector *&projector, obs_source_t *source, int monitor,
                             const QString &name, int type);
    OBSSceneItem getVirtualBgCameraItem() const;
    OBSSceneItem getSelectedVirtualBgCameraItem() const;

public slots:
    QString getStreamState() const;
    QString getRecordState() const;
    uint getStartTimeStamp() const;
    void delayStartVirtualCam();
    // The programs that opened the camera have left: a start that only they asked for and that
    // still waits is dropped.
    void cancelAutoVirtualCamStart();
    // Paste entries of the source menu for the copied source.
    void UpdatePasteActions();
    void changeDockState(TVCDock *dock, QAction *action);
    void handleDockDoubleClicked(const TVCDock *dock);
    void onDockDoubleClicked();
    void onMixerDockLocationChanged();
    void onMixerDockSeperateBtnClicked();

private:
    bool closeConfirmed(QWidget *frame);
    void runExitSequence(TVCMainView *frame);
    void hideForExit(TVCMainView *frame);
    void sendChatEvent(const QJsonObject &message);
    void chatPlatformCheck();
    // ---- side bar, tray and projectors (TVCBasic_SideBar.cpp, TVCBasic_Tray.cpp, TVCBasic_Projectors.cpp,
    // TVCBasic_DockDetach.cpp, TVCBasic_Hotkeys.cpp)
public:
    // Region capture: a source of the type over rect in the current scene, then its properties.
    Q_INVOKABLE void AddSelectRegionSource(const char *id, QRect rect);
    // The start and cancel entries of a timer or stopwatch source, asked through its private data.
    void CreateTimerSourceMenu(QMenu *menu, obs_source_t *source);
    // Projector kind as OpenProjectorKind: 0 source, 1 scene, 2 preview, 3 program, 4 multiview;
    // monitor -1 opens a window. Null for a monitor that does not exist.
    QWidget *OpenProjector(obs_source_t *source, int monitor, const QString &title, int kind);
    struct ProjectorSlot {
        QPointer<QWidget> window;
        QWidget *projector = nullptr;
    };
    const ProjectorSlot &fullscreenProjector(int monitor) const { return fullscreenProjectors[size_t(monitor)]; }
    const std::vector<ProjectorSlot> &windowedProjectorSlots() const { return windowedProjectors; }
    void RebuildMultiviewProjectors() override;
    void CreateTrayIcon();
    void SystemTray(bool firstStarted);
    void CollectChildDialogs();
    // The main frame, or the window itself without one.
    QWidget *showingView() const;
    // The last show or hide asked for, applied 250 ms later; cancelled by the next request.
    QTimer &showHideTimer() { return m_showHideTimer; }
    void UpdateDockActionText(QAction *action, bool floating);
    void InitHotkeys();
    // The hotkeys registered by CreateHotkeys, unregistered before the next registration.
    void ClearHotkeys();

public slots:
    void OnDrawPenClicked();
    void OpenSourceProjector();
    void OpenSourceWindow();
    void OpenSceneProjector();
    void OpenSceneWindow();
    void OpenPreviewProjector();
    void OpenPreviewWindow();
    void OpenStudioProgramProjector();
    void OpenStudioProgramWindow();
    void OpenMultiviewProjector();
    void OpenMultiviewWindow();
    void DeferredSysTrayLoad(int requeueCount);
    void IconActivated(QSystemTrayIcon::ActivationReason reason);
    void ToggleShowHide();
    void SetShowing(bool showing);
    void ToggleAlwaysOnTop();
    bool GetSceneDockSeperated();
    bool GetSourceDockSeperated();
    void SetSceneDockSeperated(bool state);
    void SetSourceDockSeperated(bool state);
    void OnSceneDockSeperatedBtnClicked();
    void OnSourceDockSeperatedBtnClicked();
    void OnSceneDockTopLevelChanged();
    void OnSourceDockTopLevelChanged();
    void SetDocksMovePolicy(TVCDock *dock);
    void ProcessHotkey(obs_hotkey_id id, bool pressed);
    void ResetStatsHotkey();
    // ---- beauty, stickers and notices (TVCBasic_SourceNotify.cpp, TVCBasic_Reports.cpp, TVCBasic_Stickers.cpp,
    // TVCBasic_Beauty.cpp)
public:
    // The row numbers of the source list's selected rows, in selection order.
    QList<int> GetSelectedSourceRows() const;
    TVCBeautyFilterView *beautyPanel() const;
    TVCVirtualBackgroundDialog *virtualBackgroundPanel() const;
    // Per-source libobs signals; they reach the main window through the application.
    static void SourceNotify(void *data, calldata_t *params);
    static void SourceImageStatusChanged(void *data, calldata_t *params);
    // The global "source_create" and "source_destroy" steps of the per-source signals.
    static void SourceCreated(void *data, calldata_t *params);
    static void SourceDestroyed(void *data, calldata_t *params);
    // Direct on the main thread, blocking queued elsewhere.
    static Qt::ConnectionType MainThreadConnectionType();
    static QString GetCameraEffectErrorText(int code, int subCode);
    void InitSourceMuteState(obs_source_t *source);
    // The machine's target of action records: a salted hash of its hardware address, the salt
    // kept in the global configuration.
    static QString MachineTargetId();
    // Start-up reports of the graphics adapter and the machine.
    void UpdateAdapterInfo();
    void ReportGraphicsInfo();
    void CheckAppUpdateFinished();
    void CheckLatestVersion();
    bool isUpdateCheckRunning() const { return updateCheckRunning; }
    // A new source of the type named after its display name, numbered when taken; null after
    // telling the user when no free name is found.
    OBSSource CreateUniqueSource(const char *id, obs_data_t *settings);
    static void SetStickerData(obs_source_t *source, const QString &file, const GiphyData &data);
    static GiphyData GetStickerData(obs_source_t *source);
    void AddStickerSource(const QString &file, const GiphyData &data);
    void AddTalvoStickerReaction(const StickerHandleResult &result);
    void DownloadSticker(obs_source_t *source);
    // Deletes the cached Giphy files that no sticker source and no collection file names.
    void ClearUnusedStickerCache();
    static QString StickerCacheFolder();
    int pendingStickerDownloads() const { return int(stickerDownloads.size()); }

public slots:
    void CreateBeautyView();
    void InitBeautyView();
    void CreateWindowInstance();
    void OnBeautyClicked();
    void OnSetBeautyVisible(bool state);
    void SetBeautyViewVisible(bool visible);
    void AddBeautyItem(OBSSceneItem item, bool existConfig, bool isCurrent);
    bool LoadBeautyConfigFromSource(OBSSceneItem item, bool &isCurrent);
    void CleanBeautySourceConfig(obs_scene_t *scene);
    void ReorderBeautySourceList();
    void SelectSceneItemForBeauty(OBSScene scene, OBSSceneItem item, bool select);
    void UpdateBeautySourceStatus(const obs_source_t *source, OBSSceneItem item, bool status);
    void OnBeautySourceStatusChanged(QString sourceName, bool status);
    void OnBeautyCurrentSourceChanged(QString name, OBSSceneItem item);
    void OnBeautySourceDownloadFinished();
    void OnDshowSourceStatusChanged(QString name, OBSSceneItem item, bool valid);
    void AddVirtualBgItem(OBSSceneItem item);
    void SceneItemVirtualBgSetVisible(OBSSceneItem item, bool isVisible);
    void OnVirtualBgClicked(bool forceShow);
    void OnVirtualBgClicked();
    void reorderVirtualSourceList();
    // The selected camera the virtual background accepts becomes the dialog's current one.
    void updateVirtualBgCurrentSource();
    void UpdateVirtualBgSelection();
    void OnSourceNotifyAsync(QString name, int msg, int code);
    void OnUsingThirdPartyPlugins(QString pluginName, QWidget *parent);
    void OnUsingThirdPartyPlugins(QString pluginName);
    void InitEngineActionNotify(int code);
    void CreateStickerDownloader(OBSSource source);
    void OnStickerDownloadCallback(const TaskResponData &responData);
    void OnStickerApply(QString fileName, const GiphyData &taskData, QVariant extra);
    void OnTALVOStickerApplied(const StickerHandleResult &stickerData);
    void CreateGiphyStickerView();
    void CreateTalvoStickerView();
    void InitGiphyStickerViewVisible();
    void InitTalvoStickerViewVisible();
    void OnStickerClicked();
    void OnTalvoStickerClicked();
    void OpenSourceStickers(OBSSource source);
    void OnPropertiesWindowClose();

    // ---- help (TVCBasic_Help.cpp)
public:
    // The stored update offer of the last check.
    QString getUpdateFileUrl() const override;
    QString getUpdateVersion() const override;
    // The main frame's logo button: the update check, then the update view or the about view.
    void logoCheckUpdate() override;

    // ---- settings services (TVCBasic_SettingsServices.cpp)
public:
    // Re-lays out the studio-mode panes from [BasicWindow] "StudioPortraitLayout".
    void ResetUI() override;
    // The service lives in memory only: a broadcast writes its own.
    void SaveService() override;
    // Settings dialogs and wizards alive now; no second settings dialog opens while one exists.
    void RaiseSettingsDialogCount() override;
    // Never below 0.
    void LowerSettingsDialogCount() override;
    int SettingsDialogCount() const { return settingsDialogCount; }
    void showResolutionGuide(QWidget *parent, const std::function<void()> &applied,
                             const ResolutionConfirm &confirm) override;
    bool confirmApplyResolution(const QString &platformName, const QString &resolution) override;
    // ---- background music (TVCBasic_Bgm.cpp)
public:
    // The media signals of a background-music source, on the libobs thread that raises them:
    // each reaches the dock queued, when the main window and its dock exist.
    static void BgmMediaStateChanged(void *data, calldata_t *params);
    static void BgmMediaLoad(void *data, calldata_t *params);
    static void BgmMediaPropertiesChanged(void *data, calldata_t *params);
    static void BgmMediaRestart(void *data, calldata_t *params);
    TVCBackgroundMusicView *backgroundMusicView() const;

public slots:
    // Creates the dock, hidden, once; it lives as long as the main window.
    void createBackgroundMusicView();
    // The side bar's music button: creates the dock, or shows or hides it.
    void OnBgmClicked();
    void OnSetBgmViewVisible(bool state);
    void SetBgmViewVisible(bool visible);
    bool GetBgmViewVisible() const;
    // Scene items of background-music sources reach the dock queued (the item as its address).
    void AddBgmItem(OBSSceneItem item);
    void RemoveBgmItem(OBSSceneItem item);
    void RemoveBgmList(obs_scene_t *scene);
    void SetBgmItemSelected(OBSSceneItem item, bool isSelected);
    void SetBgmItemVisible(OBSSceneItem item, bool isVisible);
    void RenameBgmSourceName(obs_sceneitem_t *sceneItem, QString newName, QString prevName);
    void ReorderBgmSourceList();
    // Every background-music source is given the empty song; the teardown calls it.
    void StopAllBgmSources();
    // The background-music items of every scene of the current collection, the last scene first.
    BgmSourceVecType EnumAllBgmSource() const;
    BgmSourceVecType GetCurrentSceneBgmSourceList() const;
    obs_sceneitem_t *GetCurrentSceneItemBySourceName(QString name) const;
    obs_sceneitem_t *GetSceneItemBySourceName(QString name) const;
    // The top-most row of the source list whose background-music item is selected and visible.
    bool GetSelectBgmSourceName(QString &selectSourceName, quint64 &item) const;
    // A background-music source loses the dock's state, load and properties forwarders.
    static void DisconnectBgmMediaSignals(obs_source_t *source);

public slots:
    // Shows each queued alert from its own zero-delay call, one per turn of the event loop.
    void HandleAlertMsg();
    void OnPreviewAdjustResizeView(QLabel *screen, QLabel *view, bool &handled);
    void onSourceCreated(const QString &id);
    void onSourceDestroyed(const QString &id);
    void singletonWakeup();
    void onPopupSettingView(const QString &tab, const QString &group);
    void OnSideBarButtonClicked(int id);
    void on_actionTestModule_triggered();
    // Opens a new Edit Transform window over the selected item, closing one still open.
    void on_actionEditTransform_triggered();
    // Resets position, rotation, scale, alignment, bounds and crop of every selected item of the
    // current scene, inside groups too.
    void on_actionResetTransform_triggered() override;
    void on_actionRemux_triggered();

    // ---- the scene-collection file (TVCBasic_Collection.cpp)
    // A deferred save: requests in one turn of the event loop write once.
    void SaveProject() override;
    // Writes the current collection file when a save is pending and saving is enabled.
    void SaveProjectDeferred();
    // Bracket a burst of changes during which nothing is written; an end without a begin is
    // refused.
    void DeferSaveBegin();
    void DeferSaveEnd();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void addTestModuleMenuItem();

    // ---- members shared by the window's files
    // Saving of the scene collection is suppressed while this is not 0.
    int disableSaving = 1;
    bool loaded = false;
    // The start's own load runs (before the first show).
    bool startLoad = false;
    ConfigFile basicConfig;
    OBSService service;
    std::unique_ptr<BasicOutputHandler> outputHandler;
    std::vector<OBSSignal> signalHandlers;
    std::atomic<bool> studioMode{false};

    // ---- start-up members (TVCBasic_Init.cpp)
    // The preview's drawing primitives; destroyed with the window (DestroyPrimitives, in
    // TVCBasic_Teardown.cpp).
    void DestroyPrimitives();
    gs_vertbuffer_t *box = nullptr;
    gs_vertbuffer_t *boxLeft = nullptr;
    gs_vertbuffer_t *boxTop = nullptr;
    gs_vertbuffer_t *boxRight = nullptr;
    gs_vertbuffer_t *boxBottom = nullptr;
    gs_vertbuffer_t *circle = nullptr;
    // Made at the first draw that uses it, on the graphics thread.
    gs_effect_t *plainMainTexture = nullptr;
    bool plainMainTextureFailed = false;
    bool varnoInitialized = false;
    bool vcamEnabled = false;
    bool previewEnabled = true;
    QPointer<QMenu> multiviewProjectorMenu;

    // ---- signal-handler members (TVCBasic_Signals.cpp)

    // ---- teardown members (TVCBasic_Teardown.cpp)
    // Set once a close is accepted: its waits run events, and a second close must not start over.
    bool m_closeAccepted = false;
    // A termination signal came: no question. The close question while it is open.
    bool m_exitOrdered = false;
    QPointer<TVCAlertView> m_closeQuestion;

    // ---- scene-collection members (TVCBasic_Collection.cpp)
    friend class tst_collection;
    // The form's scene panel; null before the form exists.
    TVCSceneListView *scenePanel() const;
    struct ProjectorRecord {
        int type = 0;
        int monitor = 0;
        std::string geometry;
        std::string name;
    };
    void loadCollection(const char *file);
    // False only when the streamed elements failed, before anything of the load but its sources.
    bool loadCollectionData(const char *file, obs_data_t *data, CollectionFileReader::StreamedRead *read, bool cleared);
    void loadScenesAndProjectors(const char *sceneName, obs_data_t *data, const char *programSceneName,
                                 obs_data_array_t *sceneOrder, obs_data_array_t *sources, obs_data_array_t *groups,
                                 obs_data_t *modules);
    void LoadSceneOrder(obs_data_array_t *order, const char *file);
    void applyBeautyPresets(obs_data_t *beautyConfig);
    void reportSaveFailure(const char *file);
    bool saveRequested = false;
    bool loadingCollection = false;
    // Set while the current scene is made current at the end of a load.
    bool sceneLoading = false;
    bool collectionLoadRunning = false;
    // The DeferSaveBegin calls not yet ended.
    int deferSaveDepth = 0;
    // The user was told of the failing writes since the last good one.
    bool saveFailureShown = false;
    QPointer<TVCAlertView> saveFailureView;
    std::vector<ProjectorRecord> projectorRecords;
    // The mute-all state: unset until a collection or a mute command sets it.
    std::optional<bool> muteAllState;

    // ---- output members (TVCBasic_Outputs.cpp)
    uint32_t outputsDisabledCount = 0;
    bool streamingStopping = false;
    bool recordingStopping = false;
    // A started recording whose output has not reported its start yet (the FFmpeg output
    // connects on a thread of its own), and a stop asked for meanwhile: applied at the start.
    bool recordStartPending = false;
    bool recordStopPending = false;
    // Set by the close step: every later stop request is a forced stop (but see m_exitOrdered).
    bool closing = false;
    // Exists only while a recording that can be paused runs; a hidden child never placed in a
    // layout.
    QPointer<QPushButton> pauseControl;
    // When the recording last paused (os_gettime_ns): its unpause waits for the pause's frame.
    uint64_t recordingPausedAtNs = 0;
    QPointer<QAction> trayStreamAction;
    QPointer<QAction> trayRecordAction;
    bool virtualCameraClicked = false;
    // The effects of an active output (sleep inhibition, tray icon) are on.
    bool outputEffectsOn = false;
    friend class TVCOutputsTestAccess;

    // ---- mixer members (TVCBasic_Audio.cpp)
    // The action's "volControl" property: the row a menu was opened on.
    VolControl *menuControl() const;
    void rebuildMixerLayout();
    // Ordered by the controls' object names.
    std::vector<VolControl *> volumeControls;
    // Keyed by the source; each meter holds only a weak reference to it.
    std::map<obs_source_t *, std::shared_ptr<AudioMeter>> audioMeters;
    std::shared_ptr<OutputMeter> outputMeter;
    QString copiedFiltersName;

    // ---- preview members (TVCBasic_Preview.cpp)
    friend class tst_preview;
    void wirePreview();
    void publishPreviewGeometry();
    void OnPreviewDisplayCreated(TVCQTDisplay *display);
    // Adds the draw callback again when the display exists but has none (after a reset).
    void AttachPreviewDrawCallback();
    void ScaleSelected(float x, float y);
    void RotateSelected(float degrees);
    void ArrangeSelected(obs_bounds_type type);
    void CenterSelected(bool horizontal, bool vertical);
    // previewX, previewY and previewScale as one record for the graphics thread.
    mutable std::mutex previewGeometryMutex;
    PreviewGeometry previewGeometry;
    std::atomic<int> previewCX{0};
    std::atomic<int> previewCY{0};
    // Removes the draw callback from a display that still exists, before the window's members go.
    struct PreviewDrawCallback {
        QPointer<TVCQTDisplay> widget;
        obs_display_t *display = nullptr;
        void *data = nullptr;
        void reset();
        ~PreviewDrawCallback() { reset(); }
    };
    PreviewDrawCallback previewDrawCallback;

    // ---- context-menu members (TVCBasic_ContextMenus.cpp)
    QPointer<QMenu> previewProjector;
    QPointer<QMenu> sourceProjector;
    QPointer<QMenu> scaleFilteringMenu;
    QPointer<QMenu> colorMenu;
    QPointer<QWidgetAction> colorWidgetAction;
    QPointer<ColorSelect> colorSelect;
    QPointer<QMenu> deinterlaceMenu;
    QPointer<QMenu> sceneProjectorMenu;
    QPointer<QMenu> perSceneTransitionMenu;
    QPointer<QMenu> previewDisabledProjector;
    std::function<void(QMenu *)> contextMenuHook;
    void runContextMenu(QMenu *menu);

    // ---- scene members (TVCBasic_Scenes.cpp)
    friend class tst_scenes;
    mutable std::mutex sceneMutex;
    // Written and read only under sceneMutex; weak, so that a reader never keeps a removed scene.
    OBSWeakSource m_currentScene;
    OBSWeakSource programScene;
    OBSWeakSource lastScene;
    OBSWeakSource swapScene;
    bool sceneDuplicating = false;
    // Writes checked into the current scene's "show_in_multiview" when it is whenShown now.
    void setMultiviewFlag(bool whenShown, bool checked);
    QString m_lastExportFolder;

    // ---- scene-item and add-source members (TVCBasic_SceneItems.cpp, TVCBasic_AddSource.cpp)
    friend class tst_scene_items;
    // The item whose browser interaction the Interact action opened; compared only, never used.
    const obs_sceneitem_t *interactionItem = nullptr;
    // The item just added is a scene copy's current camera: the selection stays as it is.
    bool selectDuplicatedBeautySource = false;
    QPointer<TVCRegionCapture> regionCapture;

    // ---- statistics members (TVCBasic_Stats.cpp)
    friend class TVCStatsTestAccess;
    // ---- browser docks and panels (main/studio-api/TVCBasic_BrowserDocks.cpp)
    // The user's extra browser docks: position i of the three lists is one dock.
    QList<std::shared_ptr<BrowserDock>> extraDockWidgets;
    QList<std::shared_ptr<QAction>> extraDockActions;
    QList<QString> extraDockUrls;

private:
    // ---- replay-buffer members (TVCBasic_Replay.cpp)
    // From the replay buffer's "stopping" to its next start: a further stop is forced.
    bool replayBufferStopping = false;

    // ---- filters members (TVCBasic_Filters.cpp)
    QPointer<TVCBasicFilters> filters;
    // ---- mixer members (TVCBasic_Mixer.cpp)
    QPointer<QWidget> advAudio;
    // ---- properties members (TVCBasic_Properties.cpp)
    // The open properties windows: the settings one and the private-settings one.
    QPointer<QWidget> propertiesWindow;
    QPointer<QWidget> privatePropertiesWindow;

private:
    // ---- item actions members (TVCBasic_ItemActions.cpp, TVCBasic_Clipboard.cpp,
    // TVCBasic_ViewActions.cpp, TVCBasic_Notices.cpp)
    friend class tst_item_actions;
    friend class tst_clipboard;
    friend class tst_view_actions;
    friend class tst_source_notices;
    void wireItemActions();
    void wireClipboardActions();
    void wireViewActions();
    void wireNotices();
    void MoveCurrentItem(obs_order_movement movement, const char *control);
    QList<QDockWidget *> liveExtraDocks();
    void OnMainViewFirstShown(bool shown);
    // An alert whose button runs the update check again (Help > Check for Updates).
    void OfferUpdateAgain(const QString &message);
    QString copiedSourceName;
    bool copiedVisible = false;
    QList<QPointer<QDockWidget>> extraDocks;
    QPointer<QAction> logoutAction;
    // Set when the main frame is first shown; camera notices wait for it.
    bool mainViewShownOnce = false;
    // ---- stream buttons and actions members (TVCBasic_Actions.cpp, TVCBasic_SettingsRestart.cpp)
    bool m_restartPending = false;
    bool m_logoutPending = false;
    bool m_updateForceUpdate = false;
    QString m_updateVersion;
    QString m_updateFileUrl;
    QString m_updateInfoUrl;
    QString m_latestVersionText;
    bool m_latestVersion = false;
    int m_checkUpdateResult = 0;
    bool m_checkingUpdate = false;

    // ---- collections and profiles members (TVCBasic_SceneCollections.cpp, TVCBasic_Profiles.cpp)
    friend class tst_scene_collections;
    friend class tst_profiles;
    // The folder last used by a profile import or export.
    QString m_lastProfileFolder;
    // ---- transitions and studio mode members (TVCBasic_Transitions.cpp, TVCBasic_StudioMode.cpp)
    friend class tst_transitions;
    // True while a scene's own transition is in output channel 0.
    bool overridingTransition = false;
    // What the program showed before a fade to black.
    OBSSource fadeToBlackSource;
    // The default cut transition; the transitions dialog owns it.
    obs_source_t *cutTransition = nullptr;
    QPointer<TVCQTDisplay> program;
    // Written on the main thread, read by the program's draw callback.
    std::atomic<int> programX{0};
    std::atomic<int> programY{0};
    std::atomic<int> programCX{0};
    std::atomic<int> programCY{0};
    std::atomic<float> programScale{0.0f};
    // ---- exit members (TVCBasic_Teardown.cpp, TVCBasic_Events.cpp, TVCBasic_Docks.cpp)
    bool m_sessionExpired = false;
    // The monitoring notice was shown during this broadcast or recording.
    bool m_monitoringNoticeShown = false;
    QPointer<QAction> m_mixerDetachAction;
    QPointer<QTimer> m_vcamRetryTimer;
    // The waiting start was asked for by the user (a click), not only by programs opening the
    // camera: their leaving does not cancel it.
    bool m_vcamStartAskedByUser = false;
    // ---- side bar, tray and projectors members (TVCBasic_SideBar.cpp, TVCBasic_Tray.cpp, TVCBasic_Projectors.cpp,
    // TVCBasic_DockDetach.cpp, TVCBasic_Hotkeys.cpp)
    friend class tst_side_bar_actions;
    friend class tst_tray;
    friend class tst_projectors;
    friend class tst_hotkeys;
    friend class tst_dock_detach;
    QPointer<QMenu> trayMenu;
    QPointer<QAction> trayShowHideAction;
    QPointer<QAction> trayExitAction;
    QPointer<QAction> trayWizardAction;
    QPointer<QMenu> trayPreviewProjectorMenu;
    QPointer<QMenu> trayStudioProgramProjectorMenu;
    obs_hotkey_pair_id streamingHotkeys = OBS_INVALID_HOTKEY_PAIR_ID;
    obs_hotkey_pair_id recordingHotkeys = OBS_INVALID_HOTKEY_PAIR_ID;
    obs_hotkey_pair_id muteHotkeys = OBS_INVALID_HOTKEY_PAIR_ID;
    obs_hotkey_pair_id previewHotkeys = OBS_INVALID_HOTKEY_PAIR_ID;
    obs_hotkey_id forceStreamingStopHotkey = OBS_INVALID_HOTKEY_ID;
    obs_hotkey_id togglePreviewProgramHotkey = OBS_INVALID_HOTKEY_ID;
    obs_hotkey_id transitionHotkey = OBS_INVALID_HOTKEY_ID;
    obs_hotkey_id statsHotkey = OBS_INVALID_HOTKEY_ID;
    obs_hotkey_id regionCaptureHotkey = OBS_INVALID_HOTKEY_ID;
    std::vector<ProjectorSlot> fullscreenProjectors = std::vector<ProjectorSlot>(10);
    std::vector<ProjectorSlot> windowedProjectors;
    QList<QPointer<QDialog>> visibleDialogs;
    QList<QPointer<QDialog>> modalDialogs;
    QList<QPointer<TVCAlertView>> visibleAlerts;
    QList<QPoint> dialogPositions;
    QTimer m_showHideTimer;
    bool m_pendingShowing = false;
    // ---- beauty, stickers and notices members (TVCBasic_SourceNotify.cpp, TVCBasic_Reports.cpp, TVCBasic_Stickers.cpp)
    friend class tst_source_notify;
    friend class tst_beauty;
    QPointer<TVCBeautyFilterView> beautyView;
    QPointer<TVCVirtualBackgroundDialog> virtualBackgroundDialog;
    bool updateCheckRunning = false;
    bool isLatestVersion = false;
    // The last check's answer was neither an update nor "up to date".
    bool m_updateUndecided = false;
    QPointer<TVCGipyStickerView> giphyStickerView;
    QPointer<TVCTalvoSticker> talvoStickerView;
    // Sticker sources waiting for their file, by a weak reference: an address may be reused.
    std::map<obs_source_t *, OBSWeakSource> stickerDownloads;

    // ---- settings services members (TVCBasic_SettingsServices.cpp)
    int settingsDialogCount = 0;
    // ---- background music members (TVCBasic_Bgm.cpp)
    QPointer<TVCBackgroundMusicView> bgmView;

    // ---- construction and small services (TVCBasic.cpp)
    void setupForm();
    void wireSignals();
    void createAltShortcuts();
    void createStatsWindow();
    void configureTimers();
    void restoreGeometry();
    void logSourceCounts();
    void OnMainViewShown(bool shown);
    bool previewRect(const QSize &screen, uint32_t cx, uint32_t cy, int &x, int &y, float &scale) const;

    QWidget *mainView = nullptr;
    // Deleted where the form is complete, so that every file of the window may destroy it.
    struct FormDeleter {
        void operator()(TVCBasicForm *form) const;
    };
    std::unique_ptr<TVCBasicForm, FormDeleter> ui;
    QMap<QString, QIcon> m_icons;
    QList<QPair<QString, QString> *> alertQueue;
    QTimer alertTimer;
    std::vector<QPair<QString, QString>> pendingNotices;
    bool hasPendingNotices = false;
    int previewX = 0;
    int previewY = 0;
    float previewScale = 0.0f;
    QPointer<TVCDialogView> statsDialog;
    QPointer<TVCMediaController> mediaController;
    QPointer<TVCDrawPenView> drawPenView;
    QByteArray startingDockLayout;
    QPointer<QObject> shortcutFilter;
    QTimer *noticeTimer = nullptr;
    QTimer streamForceStopTimer;
    QTimer recordForceStopTimer;
    QTimer replayForceStopTimer;
    QTimer sourceCountTimer;
    QMap<QString, int> sourceCounts;
    // A change of the counts while a collection loads: the timer starts once, when the load ends.
    bool sourceCountChanged = false;
    void restartSourceCountTimer();
    // The types of the sources the running load created, with how many of each.
    struct LoadedTypeCount {
        QByteArray id;
        int count;
    };
    std::vector<LoadedTypeCount> loadedTypeCounts;
    void addLoadedTypeCounts();
    QTimer *diskFullTimer = nullptr;
    // The frontend API object lives until the process ends: plug-ins and frontkit keep it.
    TVCFrontendApi *m_api = nullptr;
    QPointer<TVCPopupMenu> m_mainMenu;
    QPointer<QSystemTrayIcon> m_trayIcon;
    QPointer<TVCBasicTransform> m_transformWindow;
    QPointer<TVCRemux> m_remux;
};

// Start-up (TVCBasic_Init.cpp): the NDI plug-in's runtime loader (0 ready, 1 no runtime, else
// failed), null while that plug-in is not loaded.
extern int (*loadNDIRuntime)();
