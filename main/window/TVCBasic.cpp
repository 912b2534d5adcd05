#include "TVCBasic.h"

#include "BasicOutputHandler.h"
#include "Registry.h"
#include "TVCAlertView.h"
#include "TVCApp.h"
#include "TVCBasicTransform.h"
#include "TVCBlockDump.h"
#include "TVCEventFilter.h"
#include "TVCGetPropertiesThread.h"
#include "TVCInfoCollector.h"
#include "TVCMainView.h"
#include "TVCPopupMenu.h"
#include "TVCRemux.h"
#include "TVCStudioAPI.h"
#include "app-state.h"
#include "frontkit.h"
#include "global-config.h"
#include "init-exception-code.h"
#include "load-library-hooks.h"
#include "log-setup.h"
#include "TVCLauncherHandle.h"
#include "paths.h"
#include "program-entry.h"
#include "tracelog.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

#include <util/config-file.h>
#include <util/dstr.h>

#include <atomic>

namespace {

const char *kModule = "main/main-window";
std::atomic<TVCBasic::TestModuleOpener> g_testModuleOpener{nullptr};

} // namespace

TVCBasic::TVCBasic(QWidget *parent, TVCDpiHelper dpiHelper)
    : QMainWindow(parent, Qt::Widget), m_api(std::make_unique<TVCStudioAPI>())
{
    Q_UNUSED(dpiHelper)
    qRegisterMetaType<OBSSceneItem>("OBSSceneItem");
    setObjectName(QStringLiteral("TVCBasic"));
    installEventFilter(CreateHotkeyEventFilter(this));
    auto *preview = new QLabel(this);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setAlignment(Qt::AlignCenter);
    preview->setMinimumSize(320, 180);
    setCentralWidget(preview);

    QMenu *file = menuBar()->addMenu(QStringLiteral("File"));
    QAction *exit = file->addAction(QStringLiteral("Exit"));
    exit->setObjectName(QStringLiteral("actionExit"));
    connect(exit, &QAction::triggered, this, []() {
        if (TVCApp *app = qobject_cast<TVCApp *>(qApp))
            TVCMainView::close(app->GetMainView());
    });

    if (tvc_is_test_mode())
        addTestModuleMenuItem();
}

TVCBasic *TVCBasic::Get()
{
    TVCApp *app = qobject_cast<TVCApp *>(qApp);
    return app ? app->GetMainWindow() : nullptr;
}

obs_source_t *TVCBasic::GetCurrentScene() const
{
    return m_scene ? obs_source_get_ref(obs_scene_get_source(m_scene)) : nullptr;
}

void TVCBasic::SetCurrentScene(obs_source_t *scene)
{
    obs_scene_t *next = obs_scene_from_source(scene);
    if (next == m_scene)
        return;
    if (next)
        obs_source_get_ref(scene); // the scene's own reference, released with obs_scene_release
    obs_scene_t *old = m_scene;
    m_scene = next;
    obs_set_output_source(0, scene);
    if (old)
        obs_scene_release(old);
}

namespace {

bool resetSelectedTransform(obs_scene_t *, obs_sceneitem_t *item, void *)
{
    if (obs_sceneitem_selected(item)) {
        obs_sceneitem_defer_update_begin(item);
        obs_transform_info info = {};
        vec2_set(&info.pos, 0.0f, 0.0f);
        vec2_set(&info.scale, 1.0f, 1.0f);
        info.rot = 0.0f;
        info.alignment = OBS_ALIGN_TOP | OBS_ALIGN_LEFT;
        info.bounds_type = OBS_BOUNDS_NONE;
        info.bounds_alignment = OBS_ALIGN_CENTER;
        vec2_set(&info.bounds, 0.0f, 0.0f);
        obs_sceneitem_set_info(item, &info);
        obs_sceneitem_crop crop = {};
        obs_sceneitem_set_crop(item, &crop);
        obs_sceneitem_defer_update_end(item);
    }
    if (obs_sceneitem_is_group(item))
        obs_sceneitem_group_enum_items(item, resetSelectedTransform, nullptr);
    return true;
}

} // namespace

void TVCBasic::on_actionEditTransform_triggered()
{
    TVC_UI_STEP("main/main-frame", "Edit Transform", "Click");
    if (m_transformWindow)
        m_transformWindow->close();
    m_transformWindow = new TVCBasicTransform(this, TVCDpiHelper());
    m_transformWindow->show();
    m_transformWindow->setAttribute(Qt::WA_DeleteOnClose, true);
}

void TVCBasic::on_actionResetTransform_triggered()
{
    TVC_UI_STEP("main/main-frame", "Reset Transform", "Click");
    if (m_scene)
        obs_scene_enum_items(m_scene, resetSelectedTransform, nullptr);
}

void TVCBasic::setMainMenu(TVCPopupMenu *menu)
{
    m_mainMenu = menu;
}

void TVCBasic::CreateHotkeys()
{
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "hotkeys created");
}

void TVCBasic::initMainMenu()
{
    if (!m_mainMenu)
        return;
    for (QAction *action : menuBar()->actions())
        m_mainMenu->addAction(action);
}

void TVCBasic::InitSideBarWindowVisible()
{
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "side bar windows restored");
}

void TVCBasic::singletonWakeup()
{
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "singleton instance wakeup");
    if (tvc_get_app_exiting())
        return;
    TVCApp *app = qobject_cast<TVCApp *>(qApp);
    if (!app || !app->IsStarted()) {
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "application is starting, don't wakeup");
        return;
    }
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "wakeup main window");
    if (TVCMainView *view = app->GetMainView()) {
        if (view->isMinimized())
            view->showNormal();
        view->show();
        view->raise();
        view->activateWindow();
    }
}

void TVCBasic::onPopupSettingView(const QString &tab, const QString &group)
{
    tvc_info(false, kModule, __FILE__, __LINE__, 2, "settings view requested: %s %s",
             tab.toUtf8().constData(), group.toUtf8().constData());
}

void TVCBasic::OnSideBarButtonClicked(int id)
{
    tvc_info(false, kModule, __FILE__, __LINE__, 1, "side bar button %d", id);
}

void TVCBasic::addTestModuleMenuItem()
{
    QMenu *help = menuBar()->findChild<QMenu *>(QStringLiteral("menuHelp"));
    if (!help) {
        help = menuBar()->addMenu(tr("Help"));
        help->setObjectName(QStringLiteral("menuHelp"));
    }
    // The item's text comes from the locale texts, like the rest of the menus.
    TVCApp *app = qobject_cast<TVCApp *>(qApp);
    QAction *testModule = help->addAction(QString::fromUtf8(app ? app->GetString("Test Module") : "Test Module"));
    testModule->setObjectName(QStringLiteral("actionTestModule"));
    connect(testModule, &QAction::triggered, this, &TVCBasic::on_actionTestModule_triggered);
}

void TVCBasic::on_actionTestModule_triggered()
{
    tvc_ui_step(false, "main/main-menu", "Main Menu Help Test Module", "Click", __FILE__, __LINE__);
    if (const TestModuleOpener opener = g_testModuleOpener.load())
        opener(this);
}

std::string TVCBasic::ProfileRecordingFolder()
{
    const char *profileDir = config_get_string(GetGlobalConfig(), "Basic", "ProfileDir");
    if (!profileDir || !*profileDir)
        return std::string();
    char root[512];
    if (GetConfigPath(root, sizeof(root), "TalvoCast/basic/profiles") <= 0)
        return std::string();
    const std::string file = std::string(root) + "/" + profileDir + "/basic.ini";
    config_t *basic = nullptr;
    if (config_open(&basic, file.c_str(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS)
        return std::string();
    const char *mode = config_get_string(basic, "Output", "Mode");
    const bool advanced = mode && astrcmpi(mode, "Advanced") == 0;
    const char *path = advanced ? config_get_string(basic, "AdvOut", "RecFilePath")
                                : config_get_string(basic, "SimpleOutput", "FilePath");
    std::string folder = path ? path : "";
    config_close(basic);
    return folder;
}

TVCRemux *TVCBasic::remuxWindow() const
{
    return m_remux;
}

void TVCBasic::on_actionRemux_triggered()
{
    tvc_ui_step(false, "main/main-menu", "Remux", "Click", __FILE__, __LINE__);
    if (m_remux) {
        m_remux->show();
        m_remux->raise();
        return;
    }
    const std::string folder = ProfileRecordingFolder();
    m_remux = new TVCRemux(folder.c_str(), this);
    m_remux->show();
}

void TVCBasic::setTestModuleOpener(TestModuleOpener opener)
{
    g_testModuleOpener.store(opener);
}

void TVCBasic::SysTrayNotify(const QString &text, QSystemTrayIcon::MessageIcon type, bool logo)
{
    if (!m_trayIcon || !QSystemTrayIcon::supportsMessages()) {
        tvc_info(false, kModule, __FILE__, __LINE__, 1, "no tray icon for the notice: %s", text.toUtf8().constData());
        return;
    }
    const QString title = QStringLiteral("Talvo Cast");
    if (logo)
        m_trayIcon->showMessage(title, text, QIcon(QStringLiteral(":/images/talvologo.svg")), 10000);
    else
        m_trayIcon->showMessage(title, text, type, 10000);
}

void TVCBasic::EnqueueSourceNotice(const QString &source, const QString &message)
{
    const QPair<QString, QString> notice(source, message);
    if (!m_sourceNotices.contains(notice))
        m_sourceNotices.append(notice);
    if (!m_noticeTimer) {
        m_noticeTimer = new QTimer(this);
        m_noticeTimer->setSingleShot(true);
        m_noticeTimer->setInterval(0);
        connect(m_noticeTimer, &QTimer::timeout, this, &TVCBasic::showNextSourceNotice);
    }
    m_noticeTimer->start();
}

void TVCBasic::showNextSourceNotice()
{
    if (m_noticeView || m_sourceNotices.isEmpty())
        return;
    const QPair<QString, QString> notice = m_sourceNotices.first();
    auto *view = new TVCAlertView(this, TVCAlertView::Information, notice.first, notice.second, QString(),
                                  QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    view->setObjectName(QStringLiteral("sourceNoticeView"));
    m_noticeView = view;
    connect(view, &QDialog::finished, this, [this, view]() {
        view->deleteLater();
        if (!m_sourceNotices.isEmpty())
            m_sourceNotices.removeFirst();
        m_noticeView = nullptr;
        if (!m_sourceNotices.isEmpty())
            m_noticeTimer->start();
    });
    view->show();
}
