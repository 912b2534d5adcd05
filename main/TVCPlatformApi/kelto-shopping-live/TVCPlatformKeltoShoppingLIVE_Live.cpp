// The shopping-live broadcast while it runs: the status poll, the service's maximum live time,
// the scheduled-live notice, the push question; and the schedule lists, categories and scaled
// images around it.
#include "TVCPlatformKeltoShoppingLIVE.h"

#include "ChannelCommonFunctions.h"
#include "ChannelStatusHandling.h"
#include "KeltoShoppingLog_p.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCKeltoShoppingLIVEDataManager.h"
#include "TVCMainWindow.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformTalvo.h"
#include "TVCScheduledLiveNotice.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

#include <atomic>
#include <cstdlib>

using namespace keltoshopping;
using Type = TVCAPIKeltoShoppingType;

namespace {

// Runs a broadcast from its start to its end and feeds the schedule, category and image data
// around it. Two timers work side by side: the status timer asks the service how the broadcast
// stands, and the countdown measures the time since the start; both paths can stop the stream. A
// poll answer goes through the end check first and may then refresh prepareInfo, unless a local
// save could be newer. Schedule lists are fetched page by page under a string key, and the request
// number stored for that key decides which answers still count. Callbacks and dialogs can outlive
// the platform object, so a QPointer is tested before members are touched.
std::atomic<qint64> g_noticeRequests{0};
// The counters are static, so numbers stay unique across platform objects. The first number handed
// out is 1, which keeps it apart from the 0 that onScheduleListPage reads for a key without a
// request.
std::atomic<qint64> g_launcherRequests{0};

// A free function has no tr() of its own, so the translation context is named here. A key without
// a translation comes back as the key text itself.
QString text(const char *key)
{
    return QCoreApplication::translate("TVCPlatformKeltoShoppingLIVE", key);
}

// Receiver check for requests whose receiver is this object. It compares the pointer with null and
// cannot notice that the object was deleted, which is why the callbacks test their own QPointer as
// well.
bool notNull(const QObject *object)
{
    return object != nullptr;
}

// Returns the bytes by value. The log calls take constData() of this temporary within one full
// expression; a pointer kept beyond that statement would dangle.
QByteArray videoSeq()
{
    return TVCPlatformTalvo::instance()->getVideoSeq().toUtf8();
}

// Takes file and line from the caller so that the log entry points at the place of the event and
// not at this helper. The message travels as a "%s" argument, so a percent sign in a status text
// is not read as a format. A non-null abort selects the abort variant of the log call.
void flowInfo(const char *file, int line, const QByteArray &message, const char *abort = nullptr)
{
    if (abort)
        tvc_log_flow_video_seq_abort_args(false, TVC_LOG_INFO, kModule, "LiveStatus", videoSeq().constData(), abort,
                                          file, line, "%s", message.constData());
    else
        tvc_log_flow_video_seq_args(false, TVC_LOG_INFO, kModule, "LiveStatus", videoSeq().constData(), file, line,
                                    "%s", message.constData());
}

} // namespace

// ---- the live

void TVCPlatformKeltoShoppingLIVE::onAlLiveStarted(bool value)
{
    // A false value or an inactive platform changes nothing here; the end of a live is handled by
    // the status poll and the countdown.
    if (!value || !isActive)
        return;
    isScheduled = !prepareInfo.isInstantLiving;
    // Elapsed time counts from this restart. The flags must be cleared with it, or a second live
    // on the same object would skip the warnings and the time limit already used up by the first.
    liveStartTime.restart();
    endSoonShown10 = endSoonShown5 = endSoonShown1 = maxTimeReached = false;
    countdownTimer->setInterval(timing.ms(kCountdownMs));
    countdownTimer->start();
    setShareUrl(prepareInfo.broadcastEndUrl);
    // An earlier timer has to go before the pointer is overwritten, or it would keep polling
    // beside the new one. The running flag is cleared too, because a leftover true would make
    // onCheckStatus skip its ticks.
    stopStatusTimer();
    statusPollRunning = false;
    statusTimer = new QTimer(this);
    connect(statusTimer, &QTimer::timeout, this, &TVCPlatformKeltoShoppingLIVE::onCheckStatus);
    // The first poll goes out one full interval after the start, not at once.
    statusTimer->start(timing.ms(kStatusPollMs));
}

// Can be called repeatedly, since a null pointer means there is nothing to stop. The null also
// serves as a mark: a poll answer that finds no timer is dropped by onCheckStatus. deleteLater
// leaves the object alive until control is back in the event loop, so a signal of the timer still
// being delivered does not lose its sender.
void TVCPlatformKeltoShoppingLIVE::stopStatusTimer()
{
    if (!statusTimer)
        return;
    statusTimer->stop();
    statusTimer->deleteLater();
    statusTimer = nullptr;
}

// Keeps one poll out at a time: a tick that comes while an answer is awaited is skipped, so slow
// answers do not pile up.
void TVCPlatformKeltoShoppingLIVE::onCheckStatus()
{
    if (statusPollRunning)
        return;
    statusPollRunning = true;
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    // Both values are taken before the request leaves, to be compared when the answer arrives.
    // With 4 saves now and 5 on arrival, the answer may describe the state before the fifth save
    // and must not overwrite it.
    const quint64 saves = prepareInfoSaves;
    const bool updateOut = livingUpdatesOut > 0;
    API::getLivingInfo(
        this, true,
        [self, saves, updateOut](Type type, const API::KeltoShoppingLivingInfo &living) {
            if (!self)
                return;
            // Released ahead of the other exits, so a failed poll is logged and the next tick asks
            // again.
            self->statusPollRunning = false;
            if (type != Type::Success) {
                tvc_log_flow_video_seq_args(false, TVC_LOG_ERROR, kModule, "LiveStatus", videoSeq().constData(),
                                            __FILE__, __LINE__, "Kelto Shopping Live call living polling failed, apiType: %d",
                                            int(type));
                return;
            }
            // A broadcast the service ended answers no later poll.
            if (!self->statusTimer)
                return;
            // Upper case makes the comparison independent of how the service writes the words. The
            // end check comes before the staleness check because an ended broadcast counts even
            // when a save is under way. It shows a dialog on the way, so nothing of self is used
            // after a true result.
            if (self->checkLiveStatus(living.status.toUpper(), living.displayType.toUpper()))
                return;
            // The answer may be older than a save made since it was asked, or than a save whose
            // update was out meanwhile.
            if (updateOut || self->livingUpdatesOut > 0 || self->prepareInfoSaves != saves)
                return;
            // Just the fields below follow the service; the rest of prepareInfo, such as the
            // chosen category names, keeps its local value.
            PrepareInfo &info = self->prepareInfo;
            info.title = living.title;
            info.standByImage = living.standByImage;
            info.description = living.description;
            info.searchable = living.searchable;
            info.shoppingProducts = living.shoppingProducts;
            info.externalExposeAgreementStatus = living.externalExposeAgreementStatus;
        },
        this, notNull);
}

// Returns true once the broadcast is over, after stopping the poll and the stream and telling the
// user. END is logged as a normal finish, even together with CLOSE. BLOCK, ABORT, or CLOSE with a
// status other than END is logged as an abort and also reported as a failed live.
bool TVCPlatformKeltoShoppingLIVE::checkLiveStatus(const QString &status, const QString &displayType)
{
    const bool ended = status == QLatin1String("END") || status == QLatin1String("BLOCK")
                       || status == QLatin1String("ABORT") || displayType == QLatin1String("CLOSE");
    if (!ended)
        return false;
    TVCPlatformApi *api = TVCPlatformApi::instance();
    if (status == QLatin1String("END")) {
        flowInfo(__FILE__, __LINE__,
                 QStringLiteral("FinishedBy keltoshopping because live status:%1,live displayType:%2")
                     .arg(status, displayType)
                     .toUtf8());
    } else {
        flowInfo(__FILE__, __LINE__,
                 QStringLiteral("live abort keltoshopping because live status:%1,live displayType:%2")
                     .arg(status, displayType)
                     .toUtf8(),
                 "live abort because live platform stop");
        if (api)
            api->sendLiveResultLog(false, QStringLiteral("live abort because keltoshopping stop streaming"), 9017);
    }
    // Stopped before the alert, because timers can still fire while a dialog waits for its answer,
    // and another poll could then bring up the same alert again.
    stopStatusTimer();
    // The stream stops first; the alert follows.
    if (api)
        api->stopStreamingWithReason(
            QStringLiteral("end live because keltoshopping web server stop live, live status is %1 , live displayType is %2")
                .arg(status, displayType),
            3);
    TVCAlertView::warning(nullptr, text("Alert.Title"), text("keltoshopping.liveinfo.delete.permission"),
                          QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    return true;
}

// Does at most one thing per call, so it relies on being called repeatedly. If a late call finds
// both the 10 and the 5 minute marks passed, it shows the 10 minute toast and leaves the 5 minute
// one to the next call. The limit is tested first, so a call after the limit shows no outdated
// warning.
void TVCPlatformKeltoShoppingLIVE::endTimeCountdownCalculate()
{
    const qint64 elapsed = timing.elapsedMs(liveStartTime);
    // The mark itself counts as passed: elapsed time equal to the threshold is enough.
    const auto past = [elapsed](qint64 seconds) { return elapsed >= timing.msOfSeconds(seconds); };
    const auto toast = [](int minutes) {
        TVC_INFO(kModule, "Kelto Shopping LIVE live ends in %d minutes", minutes);
        tvc_toast_message(tvc_toast_info_type(3),
                          text("keltoshopping.live.time.end.soon").replace(QStringLiteral("%1"), QString::number(minutes)),
                          5000);
    };
    // Timer and flag are settled before the alert opens, so a call made while it is open cannot
    // enter this branch again.
    if (past(kMaxLiveSeconds) && !maxTimeReached) {
        countdownTimer->stop();
        maxTimeReached = true;
        TVCPlatformApi *api = TVCPlatformApi::instance();
        // The stream is stopped and a successful result reported just when it is still living; the
        // alert below appears in either case.
        if (api && api->getLiveStatus() == TVCPlatformApi::Living) {
            flowInfo(__FILE__, __LINE__, "FinishedBy keltoshopping because reach max live time");
            api->stopStreamingWithReason(QStringLiteral("end live because keltoshopping live reach max live time"), 3);
            api->sendLiveResultLog(true, QString(), 0);
        }
        TVCAlertView::warning(TVCMainWindow::Get(), text("Alert.Title"), text("keltoshopping.live.time.end.now"),
                              QDialogButtonBox::Ok, QDialogButtonBox::Ok);
        // Leaves without a look at the warnings, which have no meaning once the limit is reached.
        return;
    }
    if (past(kWarn10Seconds) && !endSoonShown10) {
        endSoonShown10 = true;
        toast(10);
        return;
    }
    if (past(kWarn5Seconds) && !endSoonShown5) {
        endSoonShown5 = true;
        toast(5);
        return;
    }
    if (past(kWarn1Seconds) && !endSoonShown1) {
        endSoonShown1 = true;
        toast(1);
    }
}

// ---- the scheduled-live notice

void TVCPlatformKeltoShoppingLIVE::onShowScheLiveNotice()
{
    if (!isActive || scheduleNoticeShown)
        return;
    TVC_INFO(kModule, "%s", "Kelto Shopping LIVE check schedule live notice");
    const qint64 number = ++g_noticeRequests;
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    // A failed request is dropped without a message. The shown flag is still false then, so a
    // later call can ask again.
    requestScheduleList(
        [self](Type type, const QList<API::ScheduleInfo> &list, int, int) {
            if (self && type == Type::Success)
                self->onNoticeScheduleList(list);
        },
        1, number, QString::fromLatin1(kNoticeListKey), this, notNull);
}

// Picks the schedule whose start lies nearest to now, whether before or after it. With now at 1000
// and starts at 1300 and 900, the distances are 300 and 100, so the second wins. On equal
// distances the earlier entry in the list stays, because the comparison is strict.
void TVCPlatformKeltoShoppingLIVE::onNoticeScheduleList(const QList<API::ScheduleInfo> &list)
{
    // Milliseconds are cut to seconds to match the unit of timeStamp.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    const API::ScheduleInfo *best = nullptr;
    qint64 bestDistance = 0;
    for (const API::ScheduleInfo &schedule : list) {
        if (!schedule.checkStartTime(0, 900) || schedule.expectedStartDate.isEmpty() || schedule.timeStamp == 0)
            continue;
        // Going through uint makes the stamp non-negative before it is widened, and the
        // subtraction then runs in 64 bits.
        const qint64 distance = std::llabs(now - qint64(uint(schedule.timeStamp)));
        if (!best || distance < bestDistance) {
            best = &schedule;
            bestDistance = distance;
        }
    }
    if (best)
        showScheduleLiveNotice(*best);
}

// Repeats the test of onShowScheLiveNotice, because the platform may have been deactivated or a
// notice shown while the list was on its way.
void TVCPlatformKeltoShoppingLIVE::showScheduleLiveNotice(const API::ScheduleInfo &schedule)
{
    if (!isActive || scheduleNoticeShown)
        return;
    TVC_INFO(kModule, "%s", "Kelto Shopping LIVE show schedule live notice");
    // Set before exec(), which runs its own event loop; another list answer arriving there would
    // otherwise open a second notice.
    scheduleNoticeShown = true;
    TVCApplication *app = TVCApplication::Get();
    QWidget *parent = app ? app->GetMainView() : nullptr;
    TVCScheLiveNotice notice(schedule.title, schedule.startTimeUTC, parent);
    notice.exec();
}

// ---- push question and copyright reminder

void TVCPlatformKeltoShoppingLIVE::showCopyrightReminder()
{
    TVCAlertView::warning(nullptr, text("Alert.Title"), text("keltoshopping.copyright.alert.title"),
                          QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

void TVCPlatformKeltoShoppingLIVE::showGoLiveAlerts(const std::function<void()> &callback)
{
    if (isRehearsal()) {
        if (callback)
            callback();
        return;
    }
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    const auto answer = TVCAlertView::warning(
        nullptr, text("Alert.Title"), text("keltoshopping.push.notification.alert.title"),
        TVCAlertView::ButtonTexts{{QDialogButtonBox::Yes, text("Yes")}, {QDialogButtonBox::No, text("No")}});
    // The object can be destroyed while the question is open. In that case the callback is not
    // called either, and going live does not continue.
    if (!self)
        return;
    // With Yes, the reminder and the callback wait until the push request is settled. Any other
    // answer counts as No and goes straight to the reminder.
    if (answer == QDialogButtonBox::Yes) {
        sendPushNotification([self, callback]() {
            if (self)
                self->showCopyrightReminder();
            if (callback)
                callback();
        });
        return;
    }
    showCopyrightReminder();
    if (callback)
        callback();
}

// Ends by calling the callback on success and on failure alike, so a push that cannot be sent does
// not hold up the live. The user is asked just for Type::Failed; other errors go on silently.
void TVCPlatformKeltoShoppingLIVE::sendPushNotification(const std::function<void()> &callback)
{
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    API::sendPushNotification(
        this, this,
        [callback](const QJsonDocument &) {
            if (callback)
                callback();
        },
        [self, callback](Type type) {
            if (type == Type::Failed && self) {
                const auto answer = TVCAlertView::warning(
                    nullptr, text("Alert.Title"), text("keltoshopping.liveinfo.notify.fail.alert"),
                    TVCAlertView::ButtonTexts{{QDialogButtonBox::Retry, text("keltoshopping.liveinfo.notify.fail.retry")},
                                              {QDialogButtonBox::Ignore,
                                               text("keltoshopping.liveinfo.notify.fail.directStart")}});
                if (answer == QDialogButtonBox::Retry && self) {
                    // The callback is handed to the new attempt, and the return keeps it from
                    // running here too. There is no limit on attempts; each new failure of this
                    // type asks again.
                    self->sendPushNotification(callback);
                    return;
                }
            }
            if (callback)
                callback();
        },
        notNull);
}

// ---- schedule lists

void TVCPlatformKeltoShoppingLIVE::requestScheduleList(const API::ScheduleListCallback &callback, int page,
                                                       qint64 requestNumber, const QString &key, QObject *receiver,
                                                       const ReceiverCheck &check)
{
    // Page 1 opens a new collection: it takes over the key and discards what an earlier request
    // had gathered. Later pages carry the same number and leave both entries alone. Different keys
    // do not disturb each other.
    if (page == 1) {
        scheduleRequestSeq[key] = requestNumber;
        scheduleListPages[key] = {};
    }
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    API::getScheduleList(
        this, page, key != QLatin1String(kLiveInfoListKey),
        [self, requestNumber, callback, page, key, receiver, check](Type type, const QList<API::ScheduleInfo> &list,
                                                                    int answeredPage, int totalCount) {
            if (self)
                self->onScheduleListPage(requestNumber, type, callback, answeredPage, totalCount, list, page, key,
                                         receiver, check);
        },
        receiver, check);
}

// Settles one page: it drops the answer, reports a failure, asks for the next page or delivers the
// whole list. A later page that fails delivers an empty list with the error, not the pages
// gathered so far.
void TVCPlatformKeltoShoppingLIVE::onScheduleListPage(qint64 requestNumber, Type type,
                                                      const API::ScheduleListCallback &callback, int answeredPage,
                                                      int totalCount, const QList<API::ScheduleInfo> &list, int page,
                                                      const QString &key, QObject *receiver,
                                                      const ReceiverCheck &check)
{
    // A newer request for the same key has taken over. The callback of the older one is not called
    // at all, so a caller must not count on an answer to each request.
    if (scheduleRequestSeq.value(key, 0) != requestNumber)
        return;
    if (type != Type::Success) {
        if (callback)
            callback(type, {}, answeredPage, totalCount);
        return;
    }
    QList<API::ScheduleInfo> &collected = scheduleListPages[key];
    // A page past the end, an empty page or the total reached completes the list.
    const bool pageValid = answeredPage > 0;
    if (pageValid)
        collected.append(list);
    // A full page holds 20 entries. With a total of 45, pages 1 and 2 give 20 and 40 and lead on,
    // while page 3 gives 60 and ends the list. An answer numbered below the page asked for also
    // ends it, which prevents endless requests. The product is formed in 64 bits so that a large
    // page number cannot overflow.
    const bool more = pageValid && !list.isEmpty() && answeredPage >= page && qint64(answeredPage) * 20 < totalCount;
    if (more) {
        requestScheduleList(callback, page + 1, requestNumber, key, receiver, check);
        return;
    }
    // A copy is needed because collected refers into the map: a callback that starts a new request
    // for this key would empty the list while it is being read.
    const QList<API::ScheduleInfo> result = collected;
    // The live-info list is kept in a member for findSchedule and gets its image files before
    // delivery; lists under other keys go straight to the callback.
    if (key == QLatin1String(kLiveInfoListKey)) {
        liveInfoScheduleList = result;
        downloadScheduleImages(callback, answeredPage, totalCount, receiver, check);
        return;
    }
    if (callback)
        callback(Type::Success, result, answeredPage, totalCount);
}

// Delivers the live-info list once the downloads are finished. Entries without an image or marked
// "noImage" add no address.
void TVCPlatformKeltoShoppingLIVE::downloadScheduleImages(const API::ScheduleListCallback &callback, int page,
                                                          int totalCount, QObject *receiver,
                                                          const ReceiverCheck &check)
{
    QStringList urls;
    for (const API::ScheduleInfo &schedule : liveInfoScheduleList)
        if (!schedule.standByImage.isEmpty() && schedule.standByImage != QLatin1String("noImage"))
            urls.append(schedule.standByImage);
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    TVCKeltoShoppingLIVEDataManager::instance()->downloadImages(
        urls,
        [self, callback, page, totalCount](const QMap<QString, QString> &files) {
            if (!self)
                return;
            // Files are matched by image address, so schedules sharing an image share its file. An
            // address missing from the map gives an empty path, and the list is still delivered as
            // a success.
            for (API::ScheduleInfo &schedule : self->liveInfoScheduleList)
                schedule.standByImagePath = files.value(schedule.standByImage);
            if (callback)
                callback(Type::Success, self->liveInfoScheduleList, page, totalCount);
        },
        receiver, check, TALVO_NET_REQUEST_TIMEOUT);
}

void TVCPlatformKeltoShoppingLIVE::updateScheduleList()
{
    const qint64 number = ++g_launcherRequests;
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    requestScheduleList(
        [self](Type type, const QList<API::ScheduleInfo> &list, int, int) {
            if (!self)
                return;
            emit self->scheduleListUpdateFinished();
            // Tested a second time because a slot connected to the signal may have destroyed the
            // platform.
            if (!self)
                return;
            if (type == Type::Success) {
                self->launcherScheduleList = list;
                return;
            }
            // Any failure empties the launcher list. A network error or an expired token also
            // replaces the selected schedule with a default entry; other failures leave the
            // selection as it was.
            self->launcherScheduleList.clear();
            if (type == Type::NetworkError)
                self->selectedSchedule = ChannelData::createDefaultChannelInfo(self->getChannelName(), 2);
            else if (type == Type::TokenExpired)
                self->selectedSchedule = ChannelData::createDefaultChannelInfo(self->getChannelName(), 1);
        },
        1, number, QString::fromLatin1(kLauncherListKey), this, notNull);
}

// Rebuilds the entries from the list last stored by updateScheduleList and sends no request
// itself. All entries carry this channel's UUID, so they differ by time stamp and title.
void TVCPlatformKeltoShoppingLIVE::fillScheduleList()
{
    scheduleList.clear();
    for (const API::ScheduleInfo &schedule : launcherScheduleList)
        scheduleList.append(QVariantMap{{channel_data::g_timeStamp, uint(schedule.timeStamp)},
                                        {channel_data::g_nickName, schedule.title},
                                        {channel_data::g_channelUUID, getChannelUUID()},
                                        {channel_data::g_channelName, QStringLiteral("Kelto Shopping LIVE")}});
}

// Searches the live-info list alone, so a schedule known just from the launcher or the notice is
// not found. No match gives a default entry; callers recognise it by its empty id.
TVCKeltoShoppingLIVEAPI::ScheduleInfo TVCPlatformKeltoShoppingLIVE::findSchedule(const QString &id) const
{
    for (const API::ScheduleInfo &schedule : liveInfoScheduleList)
        if (schedule.id == id)
            return schedule;
    return {};
}

// An unknown or empty id gives false, as does a schedule that is not of type PLANNING, whatever
// its quality flag says.
bool TVCPlatformKeltoShoppingLIVE::isScheduleHighQuality(const QString &scheduleId) const
{
    const API::ScheduleInfo schedule = findSchedule(scheduleId);
    return !schedule.id.isEmpty() && schedule.broadcastType == QLatin1String("PLANNING")
           && schedule.highQualityAvailable;
}

// ---- categories

void TVCPlatformKeltoShoppingLIVE::requestCategoryList(const API::CategoryCallback &callback, QObject *receiver,
                                                       const ReceiverCheck &check)
{
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    API::getCategoryList(
        this,
        [self, callback](Type type, const QList<API::LiveCategory> &list) {
            // The names must change together with the categories, because resolveCategoryNames
            // checks against the names and then reads the children from the categories. A failed
            // request keeps both as they were, and the callback still learns of the failure.
            if (self && type == Type::Success) {
                self->categoryList = list;
                self->firstCategoryNames.clear();
                for (const API::LiveCategory &category : list)
                    self->firstCategoryNames.append(category.displayName);
            }
            if (callback)
                callback(type, list);
        },
        receiver, check);
}

// Matches by display name, and the first of equal names wins. An unknown name gives a default
// category.
TVCKeltoShoppingLIVEAPI::LiveCategory TVCPlatformKeltoShoppingLIVE::getFirstCategory(const QString &displayName) const
{
    for (const API::LiveCategory &category : categoryList)
        if (category.displayName == displayName)
            return category;
    return {};
}

QStringList TVCPlatformKeltoShoppingLIVE::getSecondCategoryNames(const QString &firstDisplayName) const
{
    QStringList names;
    // The loop binds to a member of the returned temporary, which keeps that whole temporary alive
    // until the loop ends.
    for (const API::LiveCategory &child : getFirstCategory(firstDisplayName).children)
        names.append(child.displayName);
    return names;
}

// Turns the parent id of a second-level category into the first-level name. An unknown id gives an
// empty string.
QString TVCPlatformKeltoShoppingLIVE::getFirstCategoryNameById(const QString &id) const
{
    for (const API::LiveCategory &category : categoryList)
        if (category.id == id)
            return category.displayName;
    return {};
}

// Sends the most specific id there is. A first category without children is sent by its own id;
// one with children needs the chosen child. If no child bears the chosen name, the body stays
// without displayCategoryId.
void TVCPlatformKeltoShoppingLIVE::putDisplayCategoryId(QJsonObject &body) const
{
    const API::LiveCategory first = getFirstCategory(prepareInfo.firstCategoryName);
    if (first.children.isEmpty()) {
        body.insert(QStringLiteral("displayCategoryId"), first.id);
        return;
    }
    for (const API::LiveCategory &child : first.children)
        if (child.displayName == prepareInfo.secondCategoryName) {
            body.insert(QStringLiteral("displayCategoryId"), child.id);
            return;
        }
}

// ---- scaled images

QString TVCPlatformKeltoShoppingLIVE::getScaledImagePath(const QString &path)
{
    // Derives the path from the argument without a look into scaledImages, so a result does not
    // mean that an entry was added for it.
    return TVCKeltoShoppingScaledImages::scaledPathOf(path);
}

bool TVCPlatformKeltoShoppingLIVE::findScaledImagePath(QString &out, const QString &path)
{
    // The return value tells whether out holds a result; the entries come from addScaledImage.
    return scaledImages.find(out, path);
}

void TVCPlatformKeltoShoppingLIVE::addScaledImage(const QString &sourcePath, const QString &scaledPath)
{
    scaledImages.add(sourcePath, scaledPath);
}
