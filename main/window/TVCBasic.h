#pragma once
// The studio's main window, as far as start-up and shutdown use it: libobs module loading,
// audio and video reset with a first scene, the close step and the wake-up of a running instance;
// beside them the test module entry of test mode, tray balloons and the source notice queue.

#include "TVCDpiHelper.h"
#include "TVCPopupMenu.h"

#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QPointer>
#include <QSystemTrayIcon>

#include <obs.hpp>
#include <util/util.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCloseEvent;
class QPushButton;
class QTimer;
class TVCAlertView;
class TVCBasicTransform;
class TVCRemux;
class TVCStudioAPI;
class BasicOutputHandler;

class TVCBasic : public QMainWindow {
    Q_OBJECT

public:
    explicit TVCBasic(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCBasic() override;

    // The application's main window; null once it is gone.
    static TVCBasic *Get();

    // Loads the libobs modules, resets audio and video and makes the first scene. Throws an
    // init_exception_code or the text "Failed to create device".
    virtual bool TVCInit();

    void mainViewClose(QCloseEvent *event);
    void CreateHotkeys();
    void initMainMenu();
    void InitSideBarWindowVisible();
    void setTabletNear(bool near) { m_tabletNear = near; }
    bool tabletNear() const { return m_tabletNear; }

    TVCPopupMenu *mainMenu() const { return m_mainMenu; }
    void setMainMenu(TVCPopupMenu *menu);
    TVCStudioAPI *api() const { return m_api.get(); }
    obs_scene_t *currentScene() const { return m_scene; }
    // A new reference to the current scene's source; null without one.
    obs_source_t *GetCurrentScene() const;
    // Makes the scene current and puts it on the main output channel.
    void SetCurrentScene(obs_source_t *scene);

    // The tray balloon titled "Talvo Cast" for 10 s, with the product logo when logo is set;
    // without a tray icon (or tray messages) the text is only logged.
    void SysTrayNotify(const QString &text, QSystemTrayIcon::MessageIcon type, bool logo);
    void setTrayIcon(QSystemTrayIcon *trayIcon) { m_trayIcon = trayIcon; }
    // Queues a notice unless the same pair is queued already; notices are shown one at a time,
    // each until the user closes it.
    void EnqueueSourceNotice(const QString &source, const QString &message);
    // The notices not yet closed, the one on screen first.
    QList<QPair<QString, QString>> sourceNotices() const { return m_sourceNotices; }

    // The one-shot test switch "CreateDeviceFailPop" of test mode: true when "TestMode" and it are
    // both "true"; it is removed then, so that only the next start fails.
    static bool TakeCreateDeviceFailPop();

    // The developer test module sits above the main window; it registers here how its dialog
    // opens from the Help menu's item.
    using TestModuleOpener = void (*)(TVCBasic *main);
    static void setTestModuleOpener(TestModuleOpener opener);

    // The remux window while it is open; null otherwise.
    TVCRemux *remuxWindow() const;
    // The current profile's recording folder: "AdvOut" "RecFilePath" in the advanced output
    // mode, "SimpleOutput" "FilePath" otherwise; empty without a readable profile.
    static std::string ProfileRecordingFolder();

    // ---- start-up: profile, audio and video, modules, service (TVCBasic_Init.cpp)

    // ---- libobs signal handlers (TVCBasic_Signals.cpp)

    // ---- teardown and the exit watchdog (TVCBasic_Teardown.cpp)

    // ---- the scene-collection file (TVCBasic_Collection.cpp)

    // ---- streaming and recording (TVCBasic_Outputs.cpp)
    // The go-live coordinator asks it before a broadcast.
    bool CheckStreamEncoder();
    // The recording folder of the profile's output mode.
    std::string GetCurrentOutputPath();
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
    BasicOutputHandler *GetOutputHandler() const { return outputHandler.get(); }
    // While not 0, streaming, recording and the replay buffer refuse to start.
    void IncrementOutputsDisabled() { ++outputsDisabledCount; }
    void DecrementOutputsDisabled()
    {
        if (outputsDisabledCount > 0)
            --outputsDisabledCount;
    }
    // least form until startup lands
    config_t *GetProfileConfig() const;
    // least form until startup lands
    obs_service_t *GetService();
    // least form until startup lands
    void SetService(obs_service_t *newService);
    // least form until startup lands
    void ResetOutputs();
    // least form until collection lands
    void SaveProject();
    // least form until the replay buffer lands
    void StartReplayBufferOutput();
    // least form until the replay buffer lands
    void StopReplayBuffer();
    // least form until the replay buffer lands
    void ShowReplayBufferPauseWarning();
    // least form until winobj lands: the constructor's force-stop and disk timers
    void EnsureOutputTimers();
    // least form until winobj lands
    QWidget *GetMainView() const;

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
    void StopVirtualCam();
    void OnVirtualCamStart();
    void OnVirtualCamStop(int code);
    void OnVirtualCameraClicked();
    void CheckOutputState();
    void CheckDiskSpaceRemaining();
    void OnLiveStateChanged(int state);
    void OnRecordStateChanged(int state);
    bool StreamingActive();
    bool RecordingActive();
    bool VirtualCamActive();

public slots:
    void singletonWakeup();
    void onPopupSettingView(const QString &tab, const QString &group);
    void OnSideBarButtonClicked(int id);
    void on_actionTestModule_triggered();
    // Opens a new Edit Transform window over the selected item, closing one still open.
    void on_actionEditTransform_triggered();
    // Resets position, rotation, scale, alignment, bounds and crop of every selected item of the
    // current scene, inside groups too.
    void on_actionResetTransform_triggered();
    void on_actionRemux_triggered();

private:
    void loadModules();
    void resetAudio();
    void resetVideo();
    void addTestModuleMenuItem();
    void showNextSourceNotice();

    // ---- members shared by the window's files
    // Saving of the scene collection is suppressed while this is not 0.
    int disableSaving = 1;
    bool loaded = false;
    ConfigFile basicConfig;
    OBSService service;
    std::unique_ptr<BasicOutputHandler> outputHandler;
    std::vector<OBSSignal> signalHandlers;
    std::atomic<bool> studioMode{false};

    // ---- start-up members (TVCBasic_Init.cpp)

    // ---- signal-handler members (TVCBasic_Signals.cpp)

    // ---- teardown members (TVCBasic_Teardown.cpp)

    // ---- scene-collection members (TVCBasic_Collection.cpp)

    // ---- output members (TVCBasic_Outputs.cpp)
    uint32_t outputsDisabledCount = 0;
    bool streamingStopping = false;
    bool recordingStopping = false;
    // Set by the close step: every later stop request is a forced stop.
    bool closing = false;
    // Exists only while a recording that can be paused runs; a hidden child never placed in a
    // layout.
    QPointer<QPushButton> pauseControl;
    QPointer<QAction> trayStreamAction;
    QPointer<QAction> trayRecordAction;
    bool virtualCameraClicked = false;
    // The effects of an active output (sleep inhibition, tray icon) are on.
    bool outputEffectsOn = false;
    // least form until winobj lands
    QTimer *streamForceStopTimer = nullptr;
    QTimer *recordForceStopTimer = nullptr;
    QTimer *replayForceStopTimer = nullptr;
    QTimer *diskFullTimer = nullptr;
    friend class TVCOutputsTestAccess;

    // ---- construction and small services (TVCBasic.cpp)
    std::unique_ptr<TVCStudioAPI> m_api;
    QPointer<TVCPopupMenu> m_mainMenu;
    obs_scene_t *m_scene = nullptr;
    bool m_tabletNear = false;
    QPointer<QSystemTrayIcon> m_trayIcon;
    QList<QPair<QString, QString>> m_sourceNotices;
    QTimer *m_noticeTimer = nullptr;
    QPointer<TVCAlertView> m_noticeView;
    QPointer<TVCBasicTransform> m_transformWindow;
    QPointer<TVCRemux> m_remux;
};
