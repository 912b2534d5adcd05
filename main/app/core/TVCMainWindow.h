#pragma once
// The main window as the studio's folders see it, whatever builds it (TVCBasic, main/window, fills
// it in): the profile and its service, the scenes and transitions, the preview's geometry, the
// outputs, the mixer's devices and levels, and the notices and windows the folders ask it for.

#include <QMainWindow>
#include <QString>
#include <QSystemTrayIcon>

#include <obs.hpp>
#include <util/config-file.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Auth;
class BasicOutputHandler;
class QComboBox;
class QPoint;
class TVCDialogView;
class TVCDrawPenView;
class TVCFrontendApi;
class TVCSceneItemView;

class TVCMainWindow : public QMainWindow {
    Q_OBJECT

public:
    using QMainWindow::QMainWindow;

    // The application's main window; null before it exists, once it is gone and under another
    // application object.
    static TVCMainWindow *Get();

    // ---- the profile and its streaming service
    // The current profile's configuration (basic.ini).
    virtual config_t *GetProfileConfig() = 0;
    // The initialisation that follows construction.
    virtual bool TVCInit() = 0;
    // Writes the path of file inside the current profile folder; the length written, or 0 or
    // below on failure.
    virtual int GetProfilePath(char *buf, size_t size, const char *file) = 0;
    // The main frame given to the constructor.
    virtual QWidget *GetMainView() = 0;
    // The migrations and defaults of basic.ini for the primary screen; false when there is none.
    virtual bool InitBasicConfigDefaults() = 0;
    virtual void GetConfigFPS(uint32_t &num, uint32_t &den) const = 0;
    // libobs's result: 0 on success, -4 (OBS_VIDEO_CURRENTLY_ACTIVE) while an output runs.
    virtual int ResetVideo() = 0;
    virtual void ResetOutputs() = 0;
    // Re-lays out the studio-mode panes from [BasicWindow] "StudioPortraitLayout".
    virtual void ResetUI() = 0;
    // The streaming service, made on first use.
    virtual obs_service_t *GetService() = 0;
    // Keeps service (a null one is ignored) in place of the current one.
    virtual void SetService(obs_service_t *newService) = 0;
    // The service lives in memory only: a broadcast writes its own.
    virtual void SaveService() = 0;
    // The integration account of the profile; null while none is registered.
    std::shared_ptr<Auth> auth;
    // The frontend API object that plug-ins reach the window through.
    virtual TVCFrontendApi *api() const = 0;

    // ---- the scene collection
    // Writes the collection to the file (the previous file stays as file + ".bak"); false when
    // it could not be written.
    virtual bool Save(const char *file) = 0;
    // A deferred save: requests in one turn of the event loop write once.
    virtual void SaveProject() = 0;
    virtual bool savingDisabled() const = 0;

    // ---- scenes and transitions
    // The current scene, borrowed for the main thread.
    virtual obs_scene_t *currentScene() const = 0;
    // A new reference to the current scene's source; null without one.
    virtual obs_source_t *GetCurrentScene() const = 0;
    // The current scene with its own reference (any thread).
    virtual OBSScene GetSafeCurrentScene() const = 0;
    // Makes the scene current (its tile too) and puts it on air.
    virtual void SetCurrentScene(obs_source_t *scene, bool force = false) = 0;
    // The panel's tile became current: the weak current-scene reference follows it.
    virtual void SetSceneFromSceneView(obs_scene_t *scene) = 0;
    virtual OBSSource ProgramSceneSource() const = 0;
    // The program scene (a new reference) in studio mode; null outside it.
    virtual obs_source_t *GetProgramSource() const = 0;
    virtual void TransitionToScene(OBSScene scene, bool force = false) = 0;
    virtual void TransitionToScene(OBSSource scene, bool force = false, bool quickTransition = false,
                                   int quickDuration = 0, bool black = false) = 0;
    virtual bool IsPreviewProgramMode() const = 0;
    // The scene panel's transition, its selector and duration.
    virtual OBSSource GetCurrentTransition() const = 0;
    virtual QComboBox *GetTransitionCombobox() const = 0;
    virtual int GetTransitionDuration() const = 0;
    virtual void EnableTransitionWidgets(bool enable) = 0;
    // The transitions dialog's changes.
    virtual void OnTransitionAdded() = 0;
    virtual void OnTransitionRenamed() = 0;
    virtual void onTransitionRemoved(OBSSource source) = 0;
    virtual void OnTransitionSet() = 0;
    virtual void OnTransitionDurationValueChanged(int value) = 0;
    // The scene panel's tiles.
    virtual void OnScenesCurrentItemChanged() = 0;
    virtual void OnScenesCustomContextMenuRequested(TVCSceneItemView *item) = 0;
    virtual void OnScenesItemDoubleClicked() = 0;

    // ---- sources and their windows
    // Adds a source of the type to the current scene, through the route the type takes.
    virtual void AddSource(const char *id) = 0;
    virtual void OnVisibleItemChanged(OBSSceneItem item, bool visible) = 0;
    // Closes the browser interaction of the removed item; false when another item holds it.
    virtual bool CheckItemRemoved(const OBSSceneItem &item) = 0;
    // Asks before a scene or item is deleted; the last scene of a collection is only emptied.
    virtual bool ConfirmSourceRemoval(obs_source_t *source, QWidget *parent) = 0;
    // Opens the properties window for the source (mode 1 edits the private settings).
    virtual void CreatePropertiesWindow(OBSSource source, bool newSource, QWidget *parent, int mode) = 0;
    // Closes the open properties window when it edits that source.
    virtual void ClosePropertiesWindowForSource(obs_source_t *source) = 0;
    // The camera's size and its properties window's end, for the virtual background.
    virtual void updateVirtualBgSource(OBSSource source, QSize size) = 0;
    virtual void onVirtualBgSourceResolutionChanged(OBSSource source, QSize previous, QSize current) = 0;
    virtual void onVirtualBgPropertyButtonClicked(OBSSource source, bool accepted, QSize first, QSize current) = 0;
    // Whether a chat platform is present.
    virtual bool hasChatPlatforms() const = 0;
    // Resets the transform of every selected item of the current scene.
    virtual void on_actionResetTransform_triggered() = 0;
    // The camera items of the current scene, topmost first (cameras), and the top selected row's
    // camera with its name.
    virtual void GetSelectDshowSourceAndList(QString &selectSourceName, OBSSceneItem &item,
                                             std::vector<std::pair<QString, OBSSceneItem>> &cameras) = 0;

    // ---- the preview
    // The program image's place and scale inside the preview, in device pixels.
    virtual int previewPosX() const = 0;
    virtual int previewPosY() const = 0;
    virtual float previewScaleValue() const = 0;
    // The preview's place and scale as the graphics thread last saw them published.
    struct PreviewGeometry {
        int x = 0;
        int y = 0;
        float scale = 0.0f;
    };
    virtual PreviewGeometry previewGeometrySnapshot() const = 0;
    virtual int previewCanvasCX() const = 0;
    virtual int previewCanvasCY() const = 0;
    // The preview widget of the window's form; null before the form exists.
    virtual QWidget *previewWidget() const = 0;
    virtual TVCDrawPenView *drawPenBar() const = 0;
    virtual TVCDialogView *statsWindow() const = 0;
    // Shows the statistics popup above pos (global), or hides it.
    virtual void popupStats(bool show, const QPoint &pos) = 0;
    // The open multiview projectors lay out their scenes again.
    virtual void RebuildMultiviewProjectors() = 0;
    // The canvas cx by cy fitted into an area of areaCX by areaCY: scale and top-left corner.
    static void GetScaleAndCenterPos(int areaCX, int areaCY, uint32_t cx, uint32_t cy, int &x, int &y, float &scale);
    // The per-item rule of a nudge (scene enumeration): param points to the offset (vec2).
    static bool MoveItemByOffset(obs_scene_t *scene, obs_sceneitem_t *item, void *param);

    // ---- outputs
    virtual BasicOutputHandler *GetOutputHandler() const = 0;
    virtual bool IsOutputActive() const = 0;
    // Bits of what runs: 2 streaming (or a platform live), 4 recording, 8 replay buffer,
    // 16 virtual camera; 1 when nothing runs.
    virtual int getCurrentOutputState() const = 0;
    virtual bool StreamingActive() = 0;
    virtual bool RecordingActive() = 0;
    virtual bool VirtualCamActive() = 0;
    virtual void StopVirtualCam() = 0;
    virtual void StopReplayBuffer() = 0;
    // The libobs private data's "vcamEnabled", read at start-up.
    virtual bool IsVcamEnabled() const = 0;
    // While not 0, streaming, recording and the replay buffer refuse to start.
    virtual void IncrementOutputsDisabled() = 0;
    virtual void DecrementOutputsDisabled() = 0;
    // Whether the profile's encoder suits the broadcast; asked before one starts.
    virtual bool CheckStreamEncoder() = 0;
    // The recording folder of the profile's output mode.
    virtual std::string GetCurrentOutputPath() = 0;
    virtual void SetSceneDisplayMethod(int method) = 0;
    virtual void setStatusBarVideoInfo() = 0;
    // Settings dialogs and wizards alive now; no second settings dialog opens while one exists.
    virtual void RaiseSettingsDialogCount() = 0;
    // Never below 0.
    virtual void LowerSettingsDialogCount() = 0;
    // The resolution guide over parent, for the folders below it: confirm is asked before a
    // resolution is written, applied runs after.
    using ResolutionConfirm = std::function<bool(const QString &platformName, const QString &resolution)>;
    virtual void showResolutionGuide(QWidget *parent, const std::function<void()> &applied,
                                     const ResolutionConfirm &confirm) = 0;
    // The guide's own question before a resolution is written; true to apply.
    virtual bool confirmApplyResolution(const QString &platformName, const QString &resolution) = 0;

    // ---- the mixer
    virtual void ApplyMeterDecayRate() = 0;
    virtual void ApplyPeakMeterType() = 0;
    // Fills, empties or re-points an output channel's device; deviceId "disabled" means off.
    virtual void SetChannelDevice(const char *sourceType, const char *deviceId, const char *name, int channel) = 0;
    struct AudioPeak {
        int peak = 0;
        QString name;
        OBSSource source;
    };
    virtual void GetAudioPeaks(std::vector<AudioPeak> &peaks) = 0;
    virtual int GetOutputPeak() = 0;

    // ---- notices, updates and the main frame's parts
    // The tray balloon titled "Talvo Cast" for 10 s, with the product logo when logo is set;
    // without a tray icon (or tray messages) the text is only logged.
    virtual void SysTrayNotify(const QString &text, QSystemTrayIcon::MessageIcon type, bool logo) = 0;
    virtual bool ShowUpdateView(QObject *parent) = 0;
    // The last update check: 0 none or failed, 1 an update exists, 2 up to date.
    virtual int getCheckUpdateResult() const = 0;
    // The stored update offer of the last check.
    virtual QString getUpdateFileUrl() const = 0;
    virtual QString getUpdateVersion() const = 0;
    // The main frame's logo button: the update check, then the update view or the about view.
    virtual void logoCheckUpdate() = 0;
    // The main frame's widget that hosts the channel strip; null without a main frame.
    virtual QWidget *getChannelsContainer() const = 0;
    // The close step skips the broadcasting confirmation.
    bool noExitConfirmation = false;

    // ---- the web pages
    // The web pages' language code of a locale name ("en-US" gives "en_us").
    static QString supportLanguageOf(const QString &locale);
    // That of the application's locale.
    static QString getSupportLanguage();

signals:
    void mainClosing();
    void outputStateChanged();
    // The scene items and their sources as the source list changes; item and source are the
    // pointers' values.
    void sceneItemAdded(qlonglong item, qlonglong source, QString sourceId);
    void sourceRenmame(qlonglong source, QString sourceId, QString newName, QString prevName);
    void sourceTreeItemRemoved(qlonglong item, qlonglong source, QString sourceId);
    void sceneItemVisibleChanged(qlonglong item, qlonglong source, QString sourceId, bool visible);
    void selectItemChanged(qlonglong item, qlonglong source, QString sourceId, bool selected);
    void itemsReorderd();
    // A camera item's device became usable or not; a camera's beauty effect failed.
    void talvoDShowCameraSourceStatusChanged(qlonglong item, qlonglong source, QString sourceId, bool valid);
    void beautyErroroccurred(qlonglong source, QString name, int msg, int code);
};
