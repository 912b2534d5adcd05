#pragma once
// The studio's main window, as far as start-up and shutdown use it: libobs module loading,
// audio and video reset with a first scene, the close step and the wake-up of a running instance.

#include "TVCDpiHelper.h"
#include "TVCPopupMenu.h"
#include "TVCStudioAPI.h"

#include <QMainWindow>
#include <QPointer>

#include <obs.h>

#include <memory>

class QCloseEvent;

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

public slots:
    void singletonWakeup();
    void onPopupSettingView(const QString &tab, const QString &group);
    void OnSideBarButtonClicked(int id);

private:
    void loadModules();
    void resetAudio();
    void resetVideo();

    std::unique_ptr<TVCStudioAPI> m_api;
    QPointer<TVCPopupMenu> m_mainMenu;
    obs_scene_t *m_scene = nullptr;
    bool m_tabletNear = false;
};
