// The main window's File, View, Tools and Help entries that open a dialog, a folder or a web
// page, or toggle a tool window. Folders and pages open through the desktop's handlers.
#include "TVCBasic.h"
#include "profile-output.h"
#include "TVCAboutView.h"
#include "TVCContactView.h"
#include "TVCOpenSourceView.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCDialogView.h"
#include "TVCLaboratory.h"
#include "TVCMainView.h"
#include "TVCPopupMenu.h"
#include "frontkit.h"
#include "global-config.h"
#include "invoke-if-present.h"
#include "tracelog.h"
#include "link-opener.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <util/config-file.h>

namespace {

// Module label for the click records here, also handed to the folder and link openers.
const char *kMenuModule = "main/main-menu";

// __FILE__ and __LINE__ expand inside this helper, so each record carries the same position; only
// the control text tells the entries apart, and it should stay distinct.
void menuStep(const char *control)
{
    tvc_ui_step(false, kMenuModule, control, "Click", __FILE__, __LINE__);
}

// An empty path is dropped silently, so callers may pass on an unset configuration value without
// testing it.
void openLocalFolder(const QString &path)
{
    if (!path.isEmpty())
        tvc_open_local_folder(path, kMenuModule);
}

// The QPointer turns null by itself when the window is destroyed, so the next trigger builds a new
// one instead of using a dangling pointer.
QPointer<TVCLaboratory> g_laboratory;

} // namespace

// Needs a form that is already set up. Call it once: a second call would connect the slots twice,
// so one click would run them twice, and would add the licence and wizard entries again.
void TVCBasic::connectMenuActions()
{
    connect(ui->action_Settings, &QAction::triggered, this, &TVCBasic::on_action_Settings_triggered);
    connect(ui->actionShowAbout, &QAction::triggered, this, &TVCBasic::on_actionShowAbout_triggered);
    connect(ui->actionContactUs, &QAction::triggered, this, &TVCBasic::on_actionContactUs_triggered);
    connect(ui->actionCheckUpdate, &QAction::triggered, this, &TVCBasic::on_actionCheckUpdate_triggered);
    connect(ui->actionWebsite, &QAction::triggered, this, &TVCBasic::on_actionTalvoWebsite_triggered);
    connect(ui->actionFAQ, &QAction::triggered, this, &TVCBasic::on_actionTalvoFAQ_triggered);
    // ---- the Help menu's licence entry, before the update check
    auto *licence = new QAction(TVCApplication::LocaleText("Basic.MainMenu.Help.OpenSourceLicense"), this);
    licence->setObjectName(QStringLiteral("actionOpenSourceLicense"));
    ui->menuHelp->insertAction(ui->actionCheckUpdate, licence);
    connect(licence, &QAction::triggered, this, &TVCBasic::on_actionOpenSourceLicense_triggered);
    // ---- the Tools menu's entry to the auto-configuration wizard
    auto *autoConfigure = new QAction(TVCApplication::LocaleText("Basic.AutoConfig"), this);
    autoConfigure->setObjectName(QStringLiteral("autoConfigure"));
    ui->menuTools->addAction(autoConfigure);
    connect(autoConfigure, &QAction::triggered, this, &TVCBasic::on_autoConfigure_triggered);
}

void TVCBasic::on_actionShowAbout_triggered()
{
    // sender() is this action only when its signal runs the slot. Any other way in still shows the
    // view but records no menu click.
    if (sender() == ui->actionShowAbout)
        menuStep("Main Menu Help About");
    // ---- the about view
    TVCAboutView about(nullptr);
    // An accepted view leads to the update check. The queued call runs from the event loop, after
    // this method has returned and the local view is destroyed. The slot is found by its name, so
    // renaming it without this string fails only at run time.
    if (about.exec() == QDialog::Accepted)
        QMetaObject::invokeMethod(this, "on_actionCheckUpdate_triggered", Qt::QueuedConnection);
}

void TVCBasic::on_actionContactUs_triggered()
{
    menuStep("Main Menu Help Contact Us");
    // ---- the contact-us dialog
    TVCContactView contact(this);
    contact.exec();
}

void TVCBasic::on_actionOpenSourceLicense_triggered()
{
    menuStep("Main Menu Help Open Source License");
    // ---- the licence view
    TVCOpenSourceView licence(this);
    licence.exec();
}

void TVCBasic::on_actionLaboratory_triggered()
{
    if (!g_laboratory) {
        // DialogInfo(820, 600, 5, 11) describes the laboratory window.
        const DialogInfo info(820, 600, 5, 11);
        g_laboratory = new TVCLaboratory(this);
        g_laboratory->resize(info.defaultWidth, info.defaultHeight);
    }
    g_laboratory->show();
    // show() does nothing for a window that is already visible, so activation is what brings an
    // open laboratory forward.
    g_laboratory->activateWindow();
}

void TVCBasic::on_actionAudioMasterControl_triggered()
{
    // Read before the toggle, because both calls change the state. If everything was muted, the
    // sources are unmuted and the step is recorded as "unchecked".
    const bool wasMuted = IsAllMuted();
    if (wasMuted)
        UnmuteAllAudio();
    else
        MuteAllAudio();
    const QByteArray step = QByteArrayLiteral("All Mute Control: ") + (wasMuted ? "unchecked" : "checked");
    tvc_ui_step(false, "audio-mixer-adv", step.constData(), "Click", __FILE__, __LINE__);
}

void TVCBasic::on_actionChat_triggered()
{
    menuStep("Main Menu View Show/Hide Chat");
    if (auto *frame = qobject_cast<TVCMainView *>(GetMainView()))
        frame->showChatView(false, false, false);
}

void TVCBasic::onUpdateChatActionText(bool shown)
{
    // The action is looked up by object name, not through the form, and nothing happens when there
    // is none. The text offers the opposite of the present state: a shown chat gives the ChatHide
    // text.
    if (auto *action = findChild<QAction *>(QStringLiteral("actionChat")))
        action->setText(tr(shown ? "Basic.MainMenu.View.ChatHide" : "Basic.MainMenu.View.ChatShow"));
}

void TVCBasic::on_actionAlwaysOnTop_triggered()
{
    menuStep("Main Menu View Always On Top");
    tvc_invoke_if_present(this, "ToggleAlwaysOnTop()", Qt::QueuedConnection);
}

void TVCBasic::on_actionExit_triggered()
{
    menuStep("Main Menu File Exit");
    // Exit closes the main view, which receives an ordinary close event and may refuse it; nothing
    // here ends the process itself.
    if (auto *frame = qobject_cast<TVCMainView *>(GetMainView()))
        frame->close();
}

void TVCBasic::on_actionLogout_triggered()
{
    menuStep("Main Menu File Logout");
    // Only an explicit Yes logs out; No or any other result leaves the session as it is.
    if (TVCAlertView::question(this, tr("Confirm"), tr("main.message.logout_alert"),
                               QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::NoButton)
        == QDialogButtonBox::Yes)
        TalvoLogout();
}

void TVCBasic::on_actionShowVideosFolder_triggered()
{
    menuStep("Main Menu File Show Videos Folder");
    config_t *profile = GetProfileConfig();
    if (!profile)
        return;
    // The menu's own rule: any advanced recording type but "Standard" opens the FFmpeg folder.
    const char *mode = config_get_string(profile, ProfileOutput::kOutput, ProfileOutput::kMode);
    const char *path = nullptr;
    if (mode && strcmp(mode, ProfileOutput::kAdvancedMode) == 0) {
        // With type "Standard" the folder comes from RecFilePath. Another type, or a null one,
        // takes FFFilePath, because the test needs both a value and a match.
        const char *type = config_get_string(profile, ProfileOutput::kAdvOut, AdvOutKey::RecType);
        path = config_get_string(profile, ProfileOutput::kAdvOut,
                                 type && strcmp(type, "Standard") == 0 ? AdvOutKey::RecFilePath : AdvOutKey::FFFilePath);
    } else {
        // Reached for any mode other than the advanced one, and also when the mode is null.
        path = config_get_string(profile, ProfileOutput::kSimpleOutput, SimpleOutputKey::FilePath);
    }
    openLocalFolder(QString::fromUtf8(path ? path : ""));
}

void TVCBasic::on_actionShowSettingsFolder_triggered()
{
    menuStep("Main Menu File Show Settings Folder");
    char path[512];
    // The buffer is uninitialised until GetConfigPath fills it, so a result of zero or less must
    // return before path is read.
    if (GetConfigPath(path, sizeof(path), "TalvoCast") <= 0)
        return;
    openLocalFolder(QString::fromUtf8(path));
}

// Works only as a slot of an action that carries a "file_name" property. Called directly, sender()
// is null, the name stays empty and no folder opens.
void TVCBasic::on_actionShowProfileFolder_triggered()
{
    menuStep("Main Menu Profile Show Profile Folder");
    QObject *action = sender();
    const QString file = action ? action->property("file_name").toString() : QString();
    if (file.isEmpty())
        return;
    // Keeps what follows the last slash: "a/Main" has it at 1, so mid(2) gives "Main". Without a
    // slash lastIndexOf gives -1, the start becomes 0 and the whole value is kept.
    const QString name = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    openLocalFolder(QDir(tvc_get_user_path(QStringLiteral("TalvoCast/basic/profiles/"))).filePath(name));
}

// Joins a configured address with path. When there is no address, the user sees a warning that
// names the missing key and the caller gets an empty string, which it must test before opening a
// link.
QString TVCBasic::helpPageUrl(const char *settingKey, const QString &path)
{
    const QString url = tvc_get_page_url(QString::fromLatin1(settingKey), path);
    if (url.isEmpty())
        tvc_toast_message(TVC_TOAST_WARNING,
                          tr("The address of this page is not configured ([Services] %1 of services.ini).")
                              .arg(QString::fromLatin1(settingKey)),
                          5000);
    return url;
}

void TVCBasic::on_actionTalvoFAQ_triggered()
{
    menuStep("Main Menu Help Talvo FAQ");
    // The language fills the first path part: with "en" the path is "/en/faq/faq.html?app=pcapp".
    const QString url = helpPageUrl("TalvoWebsiteUrl", QStringLiteral("/%1/faq/faq.html?app=pcapp").arg(getSupportLanguage()));
    if (!url.isEmpty())
        tvc_open_web_link(url, kMenuModule);
}

void TVCBasic::on_actionTalvoWebsite_triggered()
{
    menuStep("Main Menu Help Talvo Website");
    const QString url = helpPageUrl("TalvoWebsiteUrl", QStringLiteral("/%1/pcapp/").arg(getSupportLanguage()));
    if (!url.isEmpty())
        tvc_open_web_link(url, kMenuModule);
}

void TVCBasic::on_actionTalvoBlog_triggered()
{
    menuStep("Main Menu Help Talvo Blog");
    TVCApplication *app = TVCApplication::Get();
    // The match is exact, so a locale of "ko" or a missing application object takes the general
    // blog key.
    const bool korean = app && strcmp(app->GetLocale(), "ko-KR") == 0;
    const QString url = helpPageUrl(korean ? "TalvoBlogKoreanUrl" : "TalvoBlogUrl", QString());
    if (!url.isEmpty())
        tvc_open_web_link(url, kMenuModule);
}

void TVCBasic::on_actionObsFAQPortal_triggered()
{
    menuStep("Main Menu Help OBS FAQ Portal");
    const QString url = helpPageUrl("LibobsHelpPortalUrl", QString());
    if (!url.isEmpty())
        tvc_open_web_link(url, kMenuModule);
}
