// The coordinator's end pages (what the user sees when a broadcast or a recording ends) and the
// schedule refresh of every platform with one signal at the end or after a time-out.

#include "TVCPlatformApi.h"

#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "TVCDpiHelper.h"
#include "TVCLiveEndDialog.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformTalvo.h"
#include "app-state.h"
#include "frontkit.h"
#include "log-setup.h"

#include <QMutexLocker>

#include <util/config-file.h>

namespace {

// Decides what the user sees when a broadcast or a recording ends, and refreshes the schedule
// lists of the platforms. showEndView gathers the state once and leads to the record page directly
// or to the live page through the event queue; both end in a toast, a modal dialog or nothing. The
// flag isIgnoreNextRecordShow links the two, so that one stop does not bring up two pages. For the
// schedules, startUpdateScheduleList starts a short timer, refreshScheduleLists asks the
// platforms, and a task counter, backed by a time-out, tells when allScheduleListUpdated is due.
const char *kEndModule = "main/end";
const char *kModule = "PlatformService";
const char *kScheduleTask = "updateScheduleListTask";
constexpr int kToastType = 3;
constexpr int kToastMs = 5000;
constexpr int kShoppingLive = 8;

const char *boolText(bool value)
{
    return value ? "true" : "false";
}

void toast(const QString &text)
{
    tvc_toast_message(static_cast<tvc_toast_info_type>(kToastType), text, kToastMs);
}

// Without a global config the answer is false, as for a setting that is off.
bool globalBool(const char *key)
{
    config_t *config = obs_frontend_get_global_config();
    return config && config_get_bool(config, "BasicWindow", key);
}

// False also while there is no main window or no view in it.
bool mainViewShown()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    QWidget *view = main ? main->GetMainView() : nullptr;
    return view && view->isVisible();
}

} // namespace

// ---- end pages

void TVCPlatformApi::showRecordEndViewSoon()
{
    // Queued to the timer's thread; dropped if the coordinator goes first.
    QMetaObject::invokeMethod(&recordEndViewTimer, [this]() { recordEndViewTimer.start(); }, Qt::QueuedConnection);
}

void TVCPlatformApi::showEndView(bool isRecord, bool isShowDialog)
{
    TVC_INFO(kEndModule, "show live end view isRecord(%s)", boolText(isRecord));
    if (tvc_get_app_exiting()) {
        TVC_INFO(kEndModule, "%s", "show live end view ignored, because app is exiting.");
        return;
    }
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    const bool clickToStop = store->clickToStopRecord;
    const int recordState = store->currentRecordState();
    const bool recordingNotStopping = recordState == ChannelData::RecordStarting || recordState == ChannelData::RecordStarted;
    // The other activity, the one that is not ending here: for a recording's end whether the
    // broadcast is still Living, for a broadcast's end whether a recording is active.
    const bool other = isRecord ? liveStatus == Living : recordingActive.load();
    const bool rehearsal = store->isRehearsal;
    // True when recordings start with the broadcast and also stop with it.
    const bool autoStop = globalBool("RecordWhenStreaming") && !globalBool("KeepRecordingWhenStreamStops");
    // Example: a broadcast ends with autoStop set, no click on stop and a recording that is
    // already stopping. The flag is set, the live page is shown and the recording's own end is
    // then passed over. If the recording still counts as started, the flag stays unset here, but
    // the recording's own call sets it and showRecordEndPage uses it up at once.
    if (autoStop && !clickToStop && (isRecord || (other && !recordingNotStopping)))
        isIgnoreNextRecordShow = true;
    TVC_INFO(kEndModule,
             "Show end with parameter \n\tisLivingAndRecording:%s, \n\tisShowRecordEnd:%s, \n\tisClickToStopRecord:%s, "
             "\n\tisStreamingRecordStopAuto:%s, \n\tisIgnoreNextRecordShow:%s, \n\tisRehaersaling:%s, "
             "\n\tisRecordingButNotToStop:%s, \n\tisShowDialog:%s",
             boolText(other), boolText(isRecord), boolText(clickToStop), boolText(autoStop),
             boolText(isIgnoreNextRecordShow), boolText(rehearsal), boolText(recordingNotStopping), boolText(isShowDialog));
    if (isRecord) {
        showRecordEndPage(isShowDialog, other, rehearsal);
        return;
    }
    // The store calls this from the coordinator's liveEnded: the modal page waits until that
    // signal has returned and the coordinator is back to Normal.
    QMetaObject::invokeMethod(
        this, [this, isShowDialog, other, rehearsal, autoStop]() { showLiveEndPage(isShowDialog, other, rehearsal, autoStop); },
        Qt::QueuedConnection);
}

// Works with the values taken when the broadcast ended, as recording and rehearsal may have
// changed before this queued call runs.
void TVCPlatformApi::showLiveEndPage(bool isShowDialog, bool recording, bool rehearsal, bool autoStop)
{
    // Queued: the exit may have begun since, and a modal page would hold its teardown.
    if (tvc_get_app_exiting()) {
        TVC_INFO(kEndModule, "%s", "show live end page ignored, because app is exiting.");
        return;
    }
    const QList<TVCPlatformBase *> active = getActivePlatforms();
    const bool shoppingFirst = !active.isEmpty() && active.first()->getServiceType() == kShoppingLive;
    // The recording goes on after the broadcast, so a toast is enough and no modal page gets in
    // its way.
    if (recording && !autoStop) {
        if (!rehearsal) {
            toast(TVCApplication::LocaleText("broadcast.end.live"));
        } else if (active.isEmpty()) {
            TVC_INFO(kEndModule, "%s", "show rehearsal page active platform list is empty");
            return;
        } else if (shoppingFirst) {
            toast(QStringLiteral("%1\n%2").arg(TVCApplication::LocaleText("broadcast.endpage.rehearsal.title"),
                                               TVCApplication::LocaleText("keltoshopping.liveinfo.rehearsal.endpage.content")));
        } else {
            toast(TVCApplication::LocaleText("broadcast.end.rehearsal"));
        }
        emit liveEndPageShowComplected(false);
        return;
    }
    tvc_toast_clear();
    if (TVCMainWindow::Get() && mainViewShown() && isShowDialog) {
        if (active.isEmpty()) {
            TVC_INFO(kEndModule, "%s", "show end page active platform list is empty");
            return;
        }
        // 3 is the live page and 2 the rehearsal page. A rehearsal whose first platform is not of
        // type 8 gets no page, but the signal below is still sent.
        if (!rehearsal)
            showEndViewForLive(3);
        else if (shoppingFirst)
            showEndViewForLive(2);
        // The dialog runs its own event loop, so the exit may have begun while it was open.
        if (tvc_get_app_exiting())
            return;
    }
    // false stands for the end of a broadcast; showRecordEndPage sends true.
    emit liveEndPageShowComplected(false);
}

void TVCPlatformApi::showRecordEndPage(bool isShowDialog, bool living, bool rehearsal)
{
    // Used up by one record end: the flag is cleared here, so the next recording shows its page
    // again.
    if (isIgnoreNextRecordShow) {
        TVC_INFO(kEndModule, "%s", "Show end with parameter ignore this record end page");
        isIgnoreNextRecordShow = false;
    } else if (living) {
        toast(TVCApplication::LocaleText(rehearsal ? "Live.Toast.Rehaersal.Record.Ended" : "main.message.error.recordwhenbroadcasting"));
    } else {
        tvc_toast_clear();
        if (mainViewShown() && isShowDialog)
            showEndViewForLive(1);
        if (tvc_get_app_exiting())
            return;
    }
    // The click belongs to the recording that has just ended; left set, it would count for the
    // next one in showEndView.
    TVCChannelDataAPI::getInstance()->clickToStopRecord = false;
    emit liveEndPageShowComplected(true);
}

// Shows the modal page and returns when it is closed. type is 1 for a recording, 2 for a rehearsal
// and 3 for a broadcast.
void TVCPlatformApi::showEndViewForLive(int type)
{
    const char *suffix = type == 1 ? " - record" : type == 2 ? " - rehearsal" : " - live";
    const QByteArray seq = TVCPlatformTalvo::instance()->getVideoSeq().toUtf8();
    TVC_LOG_FLOW_VIDEO_SEQ(TVC_LOG_INFO, kModule, "LiveStatus", seq.constData(), "show live end view%s", suffix);
    TVCMainWindow *main = TVCMainWindow::Get();
    auto *dialog = new TVCLiveEndDialog(type, main, TVCDpiHelper());
    // The dialog can be destroyed while exec runs; the guard then turns null, and both the closing
    // handler and the delete at the end rely on that.
    QPointer<TVCLiveEndDialog> guard(dialog);
    QMetaObject::Connection closing;
    if (main) {
        closing = connect(main, &TVCMainWindow::mainClosing, dialog, [guard]() {
            TVC_INFO(kEndModule, "%s", "TVCEnd Dialog disbind and force to close");
            if (!guard)
                return;
            // Taken from its parent first, so that the main window's destruction does not delete a
            // dialog whose exec is still on the stack.
            guard->setParent(nullptr);
            guard->close();
        });
    }
    dialog->exec();
    TVC_INFO(kEndModule, "%s", "TVCEnd Dialog closed");
    disconnect(closing);
    // Does nothing if the dialog is already gone, as deleting a null pointer has no effect.
    delete guard.data();
}

// ---- schedule lists

int TVCPlatformApi::startUpdateScheduleList()
{
    const int running = taskCounters.value(QString::fromLatin1(kScheduleTask), 0);
    if (running > 0)
        return running;
    if (!scheduleStartTimer) {
        scheduleStartTimer = new QTimer(this);
        scheduleStartTimer->setSingleShot(true);
        // Each call restarts the timer, so a burst becomes one refresh: calls at 0 and 100 ms lead
        // to a single one at about 300 ms.
        scheduleStartTimer->setInterval(200);
        connect(scheduleStartTimer, &QTimer::timeout, this, &TVCPlatformApi::refreshScheduleLists, Qt::QueuedConnection);
    }
    // Queued, because a timer has to be started in its own thread.
    QMetaObject::invokeMethod(scheduleStartTimer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    return taskCounters.value(QString::fromLatin1(kScheduleTask), 0);
}

void TVCPlatformApi::setScheduleTimeout(bool start)
{
    if (!scheduleTimeoutTimer) {
        scheduleTimeoutTimer = new QTimer(this);
        scheduleTimeoutTimer->setSingleShot(true);
        scheduleTimeoutTimer->setInterval(15000);
        connect(scheduleTimeoutTimer, &QTimer::timeout, this, &TVCPlatformApi::onScheduleTimeout, Qt::QueuedConnection);
    }
    if (start)
        scheduleTimeoutTimer->start();
    else
        scheduleTimeoutTimer->stop();
}

// Starts the time-out first, so that a platform that never answers cannot hold up the result for
// good.
void TVCPlatformApi::refreshScheduleLists()
{
    setScheduleTimeout(true);
    QMutexLocker locker(&platformsMutex);
    if (platforms.empty()) {
        emit allScheduleListUpdated();
        return;
    }
    // Set before any platform is asked, so that the first answer already finds the full count.
    taskCounters.insert(QString::fromLatin1(kScheduleTask), int(platforms.size()));
    for (TVCPlatformBase *platform : platforms) {
        // Queued, so a platform that answers within reloadScheduleList is counted after the loop.
        // Unique, because a second connection from an earlier refresh would count each answer
        // twice.
        connect(platform, &TVCPlatformBase::scheduleListUpdateFinished, this,
                &TVCPlatformApi::onUpdateScheduleListFinished, Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        platform->reloadScheduleList();
    }
}

void TVCPlatformApi::onUpdateScheduleListFinished()
{
    // Without a platform as sender nothing is counted; the time-out then has to end the refresh.
    auto *platform = qobject_cast<TVCPlatformBase *>(sender());
    if (!platform)
        return;
    const QString key = QString::fromLatin1(kScheduleTask);
    // With three platforms the count goes 3, 2, 1, 0, and the signal goes out with the third
    // answer.
    const int left = qMax(0, taskCounters.value(key, 0) - 1);
    taskCounters.insert(key, left);
    if (left <= 0)
        emit allScheduleListUpdated();
}

void TVCPlatformApi::onScheduleTimeout()
{
    const QString key = QString::fromLatin1(kScheduleTask);
    // The timer is not stopped when the last answer comes, so a finished refresh gets here too and
    // is recognised by its count of 0.
    if (taskCounters.value(key, 0) <= 0)
        return;
    TVC_INFO(kModule, "%s", "force finished update schedule list for time out");
    // Removing the count lets startUpdateScheduleList begin a new refresh although some platforms
    // have not answered.
    taskCounters.remove(key);
    emit allScheduleListUpdated();
}

// Reads what the platforms hold at the moment and does not refresh anything; call it after
// allScheduleListUpdated for new lists. Platforms without a valid channel status are left out.
QVariantList TVCPlatformApi::getAllScheduleList()
{
    QMutexLocker locker(&platformsMutex);
    QVariantList all;
    for (TVCPlatformBase *platform : platforms)
        if (platform->isValidChannelStatus())
            all.append(platform->getScheduleList());
    return all;
}

// Gives at most one entry per platform: those with nothing selected are left out, so positions in
// the result do not match the list of platforms.
QVariantList TVCPlatformApi::getAllSelectedSchedules()
{
    QMutexLocker locker(&platformsMutex);
    QVariantList all;
    for (TVCPlatformBase *platform : platforms)
        if (platform->isValidChannelStatus() && !platform->getSelectedSchedule().isEmpty())
            all.append(QVariant(platform->getSelectedSchedule()));
    return all;
}
