// The way into the settings dialog with the handling of its result codes, the program's restart
// after a setting or an update needs one, and the check-for-update action.
#include "TVCBasic.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCBasicSettings.h"
#include "TVCLauncherHandle.h"
#include "TVCMainView.h"
#include "TVCMessageBox.h"
#include "TVCNoticeView.h"
#include "TVCUpdateCheck.h"
#include "app-state.h"
#include "frontkit.h"
#include "qt-wrappers.h"
#include "tracelog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

const char *kFrameModule = "main/main-frame";

enum SettingsResult { LogoutResult = 3, SignoutResult = 4, RestartNowResult = 1280, NeedRestartResult = 1281 };

} // namespace

void TVCBasic::on_action_Settings_triggered()
{
    if (sender() == ui->action_Settings)
        tvc_ui_step(false, "main/main-menu", "Main Menu File Settings", "Click", __FILE__, __LINE__);
    QMetaObject::invokeMethod(this, "onPopupSettingView", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("General")),
                              Q_ARG(QString, QString()));
}

void TVCBasic::on_settingsButton_clicked()
{
    on_action_Settings_triggered();
}

void TVCBasic::showSettingVideo()
{
    onPopupSettingView(QStringLiteral("Output"), QString());
}

void TVCBasic::onPopupSettingView(const QString &tab, const QString &group)
{
    const int code = showSettingView(tab, group);
    switch (code) {
    case LogoutResult:
        m_logoutPending = true;
        TalvoLogout();
        break;
    case SignoutResult:
        m_logoutPending = true;
        tvc_talvo_signout();
        break;
    case RestartNowResult:
        restartTalvoApp(false);
        break;
    case NeedRestartResult:
        if (TVCMessageBox::question(this, TVCApplication::LocaleText("Confirm"), TVCApplication::LocaleText("Basic.Settings.NeedRestart"))
            == QDialogButtonBox::Yes)
            restartTalvoApp(false);
        break;
    default:
        break;
    }
}

int TVCBasic::showSettingView(const QString &tab, const QString &group)
{
    // Never inside a blocking wait: the request comes again each second until the wait is over.
    if (GetBlockingCallCount() != 0) {
        QTimer::singleShot(1000, this, [this, tab, group]() { onPopupSettingView(tab, group); });
        return -1;
    }
    // One settings dialog at a time: the dialog counts itself while it exists.
    if (SettingsDialogCount() != 0)
        return -1;

    QPointer<TVCBasicSettings> settings = new TVCBasicSettings(GetMainView());
    connect(this, &TVCBasic::mainClosing, settings, [settings]() {
        if (!settings)
            return;
        // ---- closes without the question about unsaved changes
        settings->closeOnMainClosing();
    });
    settings->SetCurrentPage(tab, group);
    const int code = settings->exec();
    if (tvc_get_app_exiting())
        return -1;
    delete settings.data();

    // ---- the tray icon shows again, with its show/hide text up to date
    SystemTray(false);
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    return code;
}

void TVCBasic::restartTalvoApp(bool isUpdated)
{
    QWidget *frame = GetMainView();
    if (!frame) {
        tvc_info(false, kFrameModule, __FILE__, __LINE__, 0, "mainview pointer is nullptr");
        return;
    }
    tvc_info(false, kFrameModule, __FILE__, __LINE__, 0, "talvo app start restart.");
    // Set before the close, so that it does not ask while live; a close that did not happen
    // registers no restart for a later exit.
    m_restartPending = true;
    auto *mainFrame = qobject_cast<TVCMainView *>(frame);
    if (!(mainFrame ? mainFrame->close() : frame->close())) {
        m_restartPending = false;
        tvc_info(false, kFrameModule, __FILE__, __LINE__, 0, "restart cancelled: the main view stays open");
        return;
    }
    // ---- the update module registers the launcher's restart
    tvc_update_start_on_exit(isUpdated);
    tvc_info(false, kFrameModule, __FILE__, __LINE__, 1, "restart registered at exit (update %d)", isUpdated ? 1 : 0);
}

void TVCBasic::startForceUpdate()
{
    if (VirtualCamActive()) {
        TVCAlertView::warning(nullptr, TVCApplication::LocaleText("Alert.Title"),
                              TVCApplication::LocaleText("update.force.tooltip.virtual.camera.active"), QDialogButtonBox::Ok,
                              QDialogButtonBox::Ok);
        return;
    }
    if (m_trayIcon)
        m_trayIcon->hide();
    restartTalvoApp(true);
}

void TVCBasic::on_actionCheckUpdate_triggered()
{
    tvc_ui_step(false, "main/main-menu", "Check Update", "Click", __FILE__, __LINE__);
    CheckAppUpdate();
    if (tvc_get_app_exiting())
        return;
    if (m_checkUpdateResult == 1) {
        tvc_info(false, "main/main-menu", __FILE__, __LINE__, 0, "on_actionCheckUpdate_triggered ShowUpdateView");
        if (ShowUpdateView(GetMainView()))
            startForceUpdate();
    } else if (m_checkUpdateResult == 2 && m_latestVersion) {
        tvc_info(false, "main/main-menu", __FILE__, __LINE__, 0,
                 "on_actionCheckUpdate_triggered Show Lastest Version View");
        TVCNoticeView view(m_latestVersionText, tr("update.lastest.version.title"), QString(), this);
        view.exec();
        tvc_info(false, "main/main-menu", __FILE__, __LINE__, 0,
                 "on_actionCheckUpdate_triggered Finished Show Lastest Version View");
    }
}

void TVCBasic::setAboutUpdateMark(bool show)
{
    if (!m_mainMenu) {
        QPointer<TVCBasic> self = this;
        QMetaObject::invokeMethod(
            this,
            [self, show]() {
                if (self && self->m_mainMenu)
                    self->setAboutUpdateMark(show);
            },
            Qt::QueuedConnection);
        return;
    }
    m_mainMenu->setHasIcon(ui->actionShowAbout, show);
}
