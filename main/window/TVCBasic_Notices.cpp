// What the main window shows of output and source events: why output settings are disabled, the
// virtual camera's side-bar state, toasts, the camera sources' notices, the chat source's
// parameters, and a few small source services.
#include "TVCBasic.h"

#include "BasicOutputHandler.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "app-state.h"
#include "TVCBasicForm.h"
#include "TVCBasicStatusBar.h"
#include "TVCBeautyHelper.h"
#include "TVCMainView.h"
#include "TVCPopupMenu.h"
#include "TVCUpdateCheck.h"
#include "VolControl.h"
#include "frontkit-callbacks.h"
#include "obs-ext.h"
#include "obs-test-ext.h"
#include "pixmap-helpers.h"
#include "tracelog.h"
#include "tvc-frontend-api.h"


#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>

#include <cstring>


namespace {

// Passes output, camera source, update and chat events on to the user or to the sources concerned.
// Text reaches the user as a toast, a tray message, a side-bar tip or a queued alert, depending on
// the event and on whether the main view has been shown. Two flags carry state between calls:
// virtualCameraClicked separates a start the user asked for from a background change, and
// mainViewShownOnce decides whether a camera notice is held back or queued. wireNotices must run
// once mainView is set, since it makes the connection that sets the second flag.
const char *kSourceModule = "main/source";
// The side bar's virtual camera button.
constexpr int kVirtualCameraButton = 9;

// Gives null both for a null mainView and for a widget of another type, so every use has to test
// the result.
TVCMainView *frameOf(QWidget *mainView)
{
    return qobject_cast<TVCMainView *>(mainView);
}

} // namespace

void TVCBasic::updateOutputTips()
{
    // State 1 leaves the settings enabled with an empty tip. State 16 disables them with the
    // virtual camera's text, and another state without the lowest bit, such as 4, disables them
    // with the general text.
    const int state = getCurrentOutputState();
    QString tips;
    if (!(state & 1))
        tips = state == 16 ? tr("Resolution.VirtualCamIsActived.SettingsDisabled.Tips")
                           : tr("OutputIsActived.SettingsDisabled.Tips");
    const bool enabled = state == 1;
    TVCBasicStatusBar *bar = frameOf(mainView) ? frameOf(mainView)->statusBar() : nullptr;
    if (bar) {
        bar->setOutputActive(enabled);
        bar->setOutputTips(tips);
    }
    QAction *profileAction = ui->profileMenu ? ui->profileMenu->menuAction() : nullptr;
    if (profileAction)
        profileAction->setEnabled(enabled);
    if (logoutAction) {
        logoutAction->setEnabled(enabled);
        logoutAction->setToolTip(tips);
    }
    // The tip goes through the popup menu when there is one; otherwise it is set on the action
    // itself.
    if (m_mainMenu && profileAction)
        m_mainMenu->setActionToolTip(profileAction, tips);
    else if (profileAction)
        profileAction->setToolTip(tips);
}

void TVCBasic::updateVirtualCameraRelatedTips()
{
    const bool active = VirtualCamActive();
    TVCMainView *frame = frameOf(mainView);
    if (frame) {
        frame->setSidebarButtonShowMode(kVirtualCameraButton, active);
        frame->setSidebarButtonToolTip(kVirtualCameraButton, active ? tr("sidebar.virtualcamera.active.tips")
                                                                    : tr("sidebar.virtualcamera.inactive.tips"));
    }
    if (active) {
        // The guide tip and the tray message are both skipped while the side-bar button is hidden,
        // as the tip would have nothing to point at.
        if (frame && frame->isSidebarButtonVisible(kVirtualCameraButton)) {
            frame->showVirtualCameraTips(tr("main.virtualcamera.guidetips"));
            SysTrayMessage(tr("main.virtualcamera.systray.tips"), QStringLiteral(":/images/talvologo.svg"));
        }
    } else {
        const char *lastError = nullptr;
        if (outputHandler && outputHandler->virtualCam)
            lastError = obs_output_get_last_error(outputHandler->virtualCam);
        // Both a null and an empty error text count as no failure.
        const bool failed = lastError && *lastError;
        // A failure is reported only after a click; one found during a background refresh stays
        // silent. The handler needs no second null check, because an error text can only have come
        // from an existing outputHandler.
        if (failed && virtualCameraClicked) {
            // What the user can do about it differs: trying again helps only the general case.
            const QString reason = outputHandler->VirtualCamStartFailure();
            // The general text stands unless the reason is one of the two queue cases below.
            QString text = tr("main.virtualcamera.guidetips.nouser");
            if (reason == QLatin1String("queue_other_user"))
                text = tr("main.virtualcamera.error.queueotheruser");
            else if (reason == QLatin1String("queue_busy"))
                text = tr("main.virtualcamera.error.queuebusy");
            QueueAlert(tr("Alert.Title"), text);
        }
        else if (!failed && !virtualCameraClicked && frame)
            frame->showVirtualCameraTips(QString());
    }
    // Each update uses up the click, so a later refresh that still finds the old error raises no
    // second alert.
    virtualCameraClicked = false;
}

void TVCBasic::toastClear()
{
    if (TVCMainView *frame = frameOf(mainView))
        frame->toastClear();
}

// The unnamed last argument is ignored, and without a TVCMainView the message is dropped.
void TVCBasic::toastMessage(tvc_toast_info_type type, const QString &message, int)
{
    if (TVCMainView *frame = frameOf(mainView))
        frame->toastMessage(type, message);
}

void TVCBasic::toastMessage(tvc_toast_info_type type, const QString &message, const QString &url,
                            const QString &replaceStr, int)
{
    if (TVCMainView *frame = frameOf(mainView))
        frame->toastMessageWithLink(type, message, url, replaceStr);
}

// The code matters only for message 1: code 3 gives the network text, while code 7 gives the
// general text followed by "(7).". An empty result means there is nothing to show, as for 16 to
// 18, which are only logged and signalled.
QString TVCBasic::CameraNoticeText(int msg, int code)
{
    switch (msg) {
    case 1:
        if (code == 3)
            return tr("login.check.note.network");
        return QStringLiteral("%1(%2).").arg(tr("main.beauty.exception.sensetime")).arg(code);
    case 2:
        return tr("main.beauty.exception.d3d");
    case 4:
    case 15:
        return tr("main.beauty.exception.noexe");
    case 10:
        return tr("main.beauty.exception.unstable");
    default:
        return QString();
    }
}

void TVCBasic::sourceNotifyAsyncDShowSource(OBSSource source, QString name, int msg, int code)
{
    const QString text = CameraNoticeText(msg, code);
    // Message 15 starts the download and still goes on to the notice below; 16, 17 and 18 end
    // after the log entry and the signal.
    if (msg == 15) {
        tvc_warn(false, kSourceModule, __FILE__, __LINE__, 0, "beauty preset lost, try to download json file");
        TVCBeautyHelper::DownloadBeautyJson();
    } else if (msg == 16 || msg == 17 || msg == 18) {
        tvc_warn(false, kSourceModule, __FILE__, __LINE__, 2, "Laboratory beauty error occurred. msg: %d, code: %d",
                 msg, code);
    }
    // Emitted for every message, with or without a text. The source travels as its address in a
    // number, which holds no reference, so a receiver may compare it but cannot rely on the source
    // still existing.
    emit beautyErroroccurred(qlonglong(reinterpret_cast<quintptr>(source.Get())), name, msg, code);

    if (msg == 1 || msg == 2 || msg == 4 || msg == 15) {
        // The beauty panel is not part of this program yet; it is told when it exists.
        if (metaObject()->indexOfMethod("OnBeautySourceFailed(OBSSource)") >= 0)
            QMetaObject::invokeMethod(this, "OnBeautySourceFailed", Q_ARG(OBSSource, source));
        if (text.isEmpty())
            return;
        // Until the main view has been shown, notices collect in pendingNotices without a check
        // for duplicates. After that they go through EnqueueSourceNotice, which drops repeats
        // still waiting.
        if (!mainViewShownOnce) {
            pendingNotices.emplace_back(name, text);
            hasPendingNotices = true;
        } else {
            EnqueueSourceNotice(name, text);
        }
    } else if (msg == 10 && !text.isEmpty()) {
        // While live or recording the warning is a toast in the main view; otherwise it goes to
        // the system tray.
        if (tvc_is_living_or_recording())
            tvc_toast_message(TVC_TOAST_WARNING, text, 5000);
        else
            SysTrayNotify(text, QSystemTrayIcon::Critical, false);
    }
}

// The signal may come again each time the view is shown or hidden. Only the first call with true
// passes, so the update notes are taken once per run.
void TVCBasic::OnMainViewFirstShown(bool shown)
{
    if (!shown || mainViewShownOnce)
        return;
    mainViewShownOnce = true;
    // An update whose new version failed: the user learns why this version is back, or, with no
    // earlier version kept, is offered the update again.
    QString failedVersion;
    QString restoredVersion;
    QString restoredReason;
    bool earlierKept = true;
    if (tvc_update_take_restored_note(failedVersion, restoredVersion, restoredReason, earlierKept)) {
        // Three outcomes: no earlier version kept leads to the offer, a restored version without a
        // reason gets the short text, and one with a reason gets the longer text that includes it.
        if (!earlierKept)
            OfferUpdateAgain(tr("main.update.broken").arg(failedVersion, restoredReason));
        else if (restoredReason.isEmpty())
            QueueAlert(tr("Alert.Title"), tr("main.update.restored").arg(failedVersion, restoredVersion));
        else
            QueueAlert(tr("Alert.Title"), tr("main.update.restored.reason").arg(failedVersion, restoredVersion, restoredReason));
    }
    // An update that was not installed: why, and that this version runs again.
    QString refusedVersion;
    QString refusedReason;
    // Checked independently of the restored note, so one call can queue both alerts, the restored
    // one first.
    if (tvc_update_take_refused_note(refusedVersion, refusedReason))
        QueueAlert(tr("Alert.Title"), refusedReason.isEmpty()
                                          ? tr("main.update.refused").arg(refusedVersion)
                                          : tr("main.update.failed").arg(refusedVersion, refusedReason));
}

void TVCBasic::OfferUpdateAgain(const QString &message)
{
    QPointer<TVCBasic> self = this;
    // The zero timer lets the current signal handling finish before the alert is built; the exit
    // check is made then because closing may have begun in between.
    QTimer::singleShot(0, this, [self, message]() {
        if (!self || tvc_get_app_exiting())
            return;
        auto *view = new TVCAlertView(self->mainView, TVCAlertView::Warning, tr("Alert.Title"), message, QString(),
                                      TVCAlertView::ButtonTexts{{QDialogButtonBox::Yes, tr("Basic.MainMenu.Help.CheckForUpdates")},
                                                                {QDialogButtonBox::No, tr("Close")}},
                                      QDialogButtonBox::Yes);
        view->setObjectName(QStringLiteral("updateAgainAlert"));
        // show() returns at once, so the alert lives on the heap and deletes itself when closed.
        // The answer arrives through the finished signal.
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->setWindowModality(Qt::ApplicationModal);
        // The update the user already knows: Help > Check for Updates, once the alert is gone.
        connect(view, &QDialog::finished, self, [self](int button) {
            if (button == QDialogButtonBox::Yes && self)
                QTimer::singleShot(0, self, [self]() {
                    if (self)
                        self->on_actionCheckUpdate_triggered();
                });
        });
        view->show();
    });
}

// Types 0 to 2 send the full settings, and type 3 sends the bare liveStart event, only while
// streaming. For other types, or a null source, nothing is sent.
void TVCBasic::UpdateChatSourceParams(obs_source_t *source, int type)
{
    if (!source)
        return;
    tvc_frontend_callbacks *frontend = tvc_frontend_get_callbacks();
    if (type >= 0 && type <= 2) {
        const bool streaming = obs_frontend_streaming_active();
        // Without frontend callbacks the object is still sent: singlePlatform is false, the cookie
        // value is empty and videoSeq is left out.
        QJsonObject data;
        data.insert(QStringLiteral("singlePlatform"),
                    streaming && frontend && frontend->tvc_get_actived_chat_channel_count() == 1);
        // The number is sent as a string and only when positive: 42 becomes "42", while 0 leaves
        // the key out altogether.
        const int videoSeq = frontend ? frontend->tvc_get_talvo_live_seq() : 0;
        if (videoSeq > 0)
            data.insert(QStringLiteral("videoSeq"), QString::number(videoSeq));
        // The preview value is the string "1" only when no source is being created and no stream
        // is running.
        const bool loading = frontend && frontend->tvc_is_create_souce_in_loading();
        data.insert(QStringLiteral("preview"), loading || streaming ? QStringLiteral("0") : QStringLiteral("1"));
        data.insert(QStringLiteral("NEO_SES"),
                    frontend ? QString::fromUtf8(frontend->tvc_get_talvo_cookie_value()) : QString());
        data.insert(QStringLiteral("userCode"), tvc_get_talvo_usercode());
        const QJsonObject params{{QStringLiteral("type"), QStringLiteral("setting")}, {QStringLiteral("data"), data}};
        // The named byte array keeps the text alive for the whole call below, which receives only
        // a pointer into it.
        const QByteArray text = QJsonDocument(params).toJson(QJsonDocument::Compact);
        obs_source_chat_update_extern_params(source, text.constData(), type);
    } else if (type == 3 && obs_frontend_streaming_active()) {
        obs_source_chat_update_extern_params(source, "{\"type\":\"liveStart\"}", 3);
    }
}

void TVCBasic::SendChatLiveEndEvent()
{
    const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("liveEnd")}})
                                .toJson(QJsonDocument::Compact);
    // The frontend API's event dispatch to the browser sources comes with the browser docks;
    // until then the event is only logged.
    tvc_info(false, "Chat-Source", __FILE__, __LINE__, 1, "chatEvent: %s", text.constData());
    // The lookup is by exact signature, so a slot or invokable method DispatchJsEvent taking two
    // QStrings is called from here as soon as the class has one.
    if (metaObject()->indexOfMethod("DispatchJsEvent(QString,QString)") >= 0)
        QMetaObject::invokeMethod(this, "DispatchJsEvent", Q_ARG(QString, QStringLiteral("chatEvent")),
                                  Q_ARG(QString, QString::fromUtf8(text)));
}

bool TVCBasic::InitSideBarUserThumbnail()
{
    tvc_frontend_callbacks *frontend = tvc_frontend_get_callbacks();
    const QString path = frontend ? frontend->tvc_talvo_user_thumbnail_path() : QString();
    QPixmap picture;
    // The tests run from cheap to costly, and an empty path, a missing file and an unreadable
    // picture all end with the default image.
    if (path.isEmpty() || !QFileInfo::exists(path) || !picture.load(path)) {
        tvc_warn(false, "launcher/login", __FILE__, __LINE__, 0, "use talvo default thumbnail");
        picture.load(QStringLiteral(":/images/img-setting-profile-blank.svg"));
    }
    // Applied after the choice, so the default picture is masked just as the user's own is. The
    // result is true whichever was used.
    tvc_shared_circle_mask_image(picture);
    if (frontend)
        frontend->tvc_set_main_view_side_bar_user_button_icon(QIcon(picture));
    return true;
}

QString TVCBasic::GetSourceTypeDisplayName(const char *id, bool &found) const
{
    return SourceTypeMenuText(id, found);
}

// Handles waiting events for at most 100 ms so that painting and timers go on during loading.
// Clicks and key presses are not lost: they stay queued until events are next processed without
// this flag.
bool TVCBasic::PumpEventsWhileLoading()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 100);
    return true;
}

void TVCBasic::SetVisualizerDefaultAudioSource(obs_source_t *source, bool apply)
{
    // Takes over the caller's reference without adding one and releases it on every return, the
    // early one included. The caller must therefore hand over a reference it owns.
    OBSSourceAutoRelease owned = source;
    const char *id = obs_source_get_id(source);
    if (!apply || !id || strcmp(id, "talvo_audio_visualizer_source") != 0)
        return;
    OBSDataAutoRelease command = obs_data_create();
    obs_data_set_string(command, "method", "set_default_audio_source");
    // The default is the source of the first mixer row; with no rows an empty name is sent.
    const QString first = volumeControls.empty() ? QString() : volumeControls.front()->GetName();
    obs_data_set_string(command, "default_audio_source", first.toUtf8().constData());
    obs_source_set_private_data(source, command);
}

// If mainView is not yet a TVCMainView at this point, no connection is made and
// OnMainViewFirstShown is not reached through it.
void TVCBasic::wireNotices()
{
    if (TVCMainView *frame = frameOf(mainView))
        connect(frame, &TVCMainView::isshowSignal, this, &TVCBasic::OnMainViewFirstShown);
}

// Source and text must both match a waiting alert for the new one to be dropped. The same text
// from two cameras gives two alerts, and a notice whose alert has left the queue can be queued
// again.
void TVCBasic::EnqueueSourceNotice(const QString &source, const QString &message)
{
    for (const QPair<QString, QString> *queued : alertQueue)
        if (queued->first == source && queued->second == message)
            return;
    QueueAlert(source, message);
}

// Returns copies of the pairs, so the list stays valid when the queue later lets go of its
// entries.
QList<QPair<QString, QString>> TVCBasic::sourceNotices() const
{
    QList<QPair<QString, QString>> waiting;
    for (const QPair<QString, QString> *queued : alertQueue)
        waiting.append(*queued);
    return waiting;
}
