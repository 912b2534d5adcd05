// The shopping-live platform's records and its steps of a broadcast: go-live, create, update,
// stop, the live start and chat parameters, the channel refresh and the handling of failures.
#include "TVCPlatformKeltoShoppingLIVE.h"

#include "ChannelOperations.h"
#include "ChannelPlatformHandlers.h"
#include "ChannelStatusHandling.h"
#include "KeltoShoppingLog_p.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCChannelDataAPI.h"
#include "TVCKeltoShoppingLIVEDataManager.h"
#include "TVCLiveInfoKeltoShoppingLIVE.h"
#include "TVCMainWindow.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKinds.h"
#include "TVCPlatformTalvo.h"
#include "UserDataProtection.h"
#include "app-state.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-shopping.h"
#include "frontkit.h"
#include "live-objects.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <QTimeZone>

#include <util/config-file.h>

using namespace keltoshopping;
using Type = TVCAPIKeltoShoppingType;

namespace {

// Used for the registration and again in onChannelRemoved, which compares it with the channel name
// in the removed record. A different spelling here would make that comparison fail and the
// clean-up be skipped.
const char *kPlatformName = "Kelto Shopping LIVE";
// Section of the cookies configuration shared by loadUserInfo and saveUserInfo. Renaming it would
// leave the user info saved so far unread.
const char *kCookieGroup = "keltoshoppingGroup";
const char *kPrepare = "prepare status: ";

// Built during static initialisation, before main runs. The 8 is the type number that
// getPlatformKeltoShoppingLIVEList asks for, so the two must change together; the two functions
// make a platform object and open the live-info dialog for a channel.
const TVCPlatformKindRegistrar g_shoppingKind(TVCPlatformKind{
    8, QString::fromLatin1(kPlatformName),
    [] { return static_cast<TVCPlatformBase *>(new TVCPlatformKeltoShoppingLIVE); },
    [](const QString &uuid, const QVariantMap &record, QWidget *parent) {
        return showLiveInfoKeltoShoppingLIVE(uuid, record, parent);
    }});

// The channel store's refresh of a shopping-live channel runs through its platform object.
const bool g_refreshRegistered = [] {
    // The bool exists so that a statement can run at namespace scope: initialising it calls this
    // lambda once and installs the refresh handler.
    TVCKeltoShoppingLIVEDataHandler::setRefresh(refreshThroughPlatform(&TVCPlatformKeltoShoppingLIVE::refreshUserInfo));
    return true;
}();

// Uses the platform's own translation context, which differs from the one the dialog's uiText
// uses. A key missing there comes back unchanged.
QString text(const char *key)
{
    return QCoreApplication::translate("TVCPlatformKeltoShoppingLIVE", key);
}

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

// Null while there is no application object; loadUserInfo and saveUserInfo then return without
// doing anything.
config_t *cookiesConfig()
{
    TVCApplication *app = TVCApplication::Get();
    return app ? app->CookiesConfig() : nullptr;
}

// The receiver check for requests where the platform itself is the receiver. It tests no more than
// the pointer, so the callbacks passed along with it hold a QPointer and test that the object
// still exists.
bool notNull(const QObject *object)
{
    return object != nullptr;
}

// Callers that go on working after the alert test their QPointer again, because the object may be
// gone by the time the alert returns.
void warn(const QString &message, QWidget *parent = nullptr)
{
    TVCAlertView::warning(parent, text("Alert.Title"), message, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

} // namespace

TVCPlatformKeltoShoppingLIVE::Timing TVCPlatformKeltoShoppingLIVE::timing;
const char *const TVCPlatformKeltoShoppingLIVE::kNoticeListKey = "NOTICE_GET_SCHEDULE_LIST";
const char *const TVCPlatformKeltoShoppingLIVE::kLiveInfoListKey = "LIVEINFO_GET_SCHEDULE_LIST";
const char *const TVCPlatformKeltoShoppingLIVE::kLauncherListKey = "LAUNCHER_GET_SCHEDULE_LIST";

// Casts each platform of type 8 and leaves out those of another class, so the list holds no null
// entries. It keeps the order of getPlatformsByType, and onChannelRemoved relies on its first
// entry.
QList<TVCPlatformKeltoShoppingLIVE *> TVCPlatformApi::getPlatformKeltoShoppingLIVEList()
{
    QList<TVCPlatformKeltoShoppingLIVE *> list;
    for (TVCPlatformBase *platform : getPlatformsByType(8))
        if (auto *shopping = qobject_cast<TVCPlatformKeltoShoppingLIVE *>(platform))
            list.append(shopping);
    return list;
}

// Restores the saved user before any request is made and prepares the countdown timer without
// starting it.
TVCPlatformKeltoShoppingLIVE::TVCPlatformKeltoShoppingLIVE()
{
    keepObject = true;
    if (TVCPlatformApi *api = TVCPlatformApi::instance())
        connect(api, &TVCPlatformApi::channelRemoved, this, &TVCPlatformKeltoShoppingLIVE::onChannelRemoved);
    loadUserInfo();
    deviceId = tvc_get_keltoshopping_deviceId();
    countdownTimer = new QTimer(this);
    // The interval is read once, here: a later change of the shared timing reaches only platforms
    // constructed after it.
    countdownTimer->setInterval(timing.ms(kCountdownMs));
    connect(countdownTimer, &QTimer::timeout, this, &TVCPlatformKeltoShoppingLIVE::endTimeCountdownCalculate);
    liveStartTime.start();
}

TVCPlatformKeltoShoppingLIVE::~TVCPlatformKeltoShoppingLIVE()
{
    // QPointer guards are cleared in QObject's own destructor, which runs after this body. The
    // mark is set first, so that the object counts as dying from the start of its destruction.
    tvc_object_mark_dying(this);
}

// ---- overrides

void TVCPlatformKeltoShoppingLIVE::onActive()
{
    isActive = true;
    activateCallback(true);
    // Set by onUserInfoReady at its first complete run. An activation before that shows no notice,
    // as the user info has not arrived yet.
    if (!noticeCheckArmed)
        return;
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    // Never inside the activation itself: the notice may run a modal dialog.
    tvc_async_invoke(this, [self]() {
        if (self)
            self->onShowScheLiveNotice();
    });
}

// Runs the dialog modally on the stack and returns its result, of which onPrepareLive accepts 1 as
// the go-ahead. A null parent is replaced by the main window.
int TVCPlatformKeltoShoppingLIVE::showLiveInfo(QWidget *parent)
{
    TVCLiveInfoKeltoShoppingLIVE dialog(this, syncChannelInfo(), parent ? parent : TVCMainWindow::Get());
    TVCDpiHelper::dpiDynamicUpdateBeforeFirstShow(TVCDpiHelper::getDpi(&dialog), &dialog);
    return dialog.exec();
}

// Entry for callers that know a channel but not its platform object. An unknown channel or one of
// another platform gives a null cast and the result 0, the same as a dialog that was cancelled.
int showLiveInfoKeltoShoppingLIVE(const QString &uuid, const QVariantMap &record, QWidget *parent)
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    auto *platform =
        qobject_cast<TVCPlatformKeltoShoppingLIVE *>(api ? api->getPlatformById(uuid, record, false) : nullptr);
    return platform ? platform->showLiveInfo(parent) : 0;
}

// On true, shows the live-info dialog and passes its outcome, not the original value, to the base
// step. After that it prepares the viewer and like counts in the channel record and announces a
// rehearsal if one was accepted. On false, the base step runs alone.
void TVCPlatformKeltoShoppingLIVE::onPrepareLive(bool value)
{
    if (!value) {
        TVCPlatformBase::onPrepareLive(false);
        return;
    }
    TVC_INFO(kLiveInfoModule, "%s %s show liveinfo value(%s)", kPrepare, "TVCPlatformKeltoShoppingLIVE::onPrepareLive",
             "true");
    // The dialog runs its own event loop, in which the platform can be deleted, so the pointer is
    // tested after the dialog and again after the base step.
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    const bool ok = showLiveInfo(TVCMainWindow::Get()) == 1;
    if (!self)
        return;
    TVC_INFO(kLiveInfoModule, "%s %s liveinfo closed value(%s)", kPrepare,
             "TVCPlatformKeltoShoppingLIVE::onPrepareLive", ok ? "true" : "false");
    TVCPlatformBase::onPrepareLive(ok);
    if (!self)
        return;
    QVariantMap record = store()->getChannelInfo(getChannelUUID());
    if (!record.isEmpty()) {
        // A rehearsal has no counts, so both keys are removed; a real broadcast starts with both
        // at "0". This happens whether or not the dialog was accepted, and only the rehearsal
        // signal below depends on ok.
        if (isRehearsal()) {
            record.remove(channel_data::g_viewers);
            record.remove(channel_data::g_likes);
        } else {
            record.insert(channel_data::g_viewers, QStringLiteral("0"));
            record.insert(channel_data::g_likes, QStringLiteral("0"));
        }
        store()->setChannelInfos(record, true, false);
    }
    if (ok && isRehearsal())
        emit store()->rehearsalBegin();
}

// Takes back a creation: when the joint preparation ends with false and this object has already
// made a broadcast, that broadcast is stopped on the service. With true, or with nothing created,
// there is nothing to do.
void TVCPlatformKeltoShoppingLIVE::onAllPrepareLive(bool value)
{
    if (value || !liveCreated)
        return;
    // Cleared before the request goes out, so a second call does not stop the same broadcast
    // again.
    liveCreated = false;
    API::stopLiving(this, !isRehearsal(), {}, this, notNull);
}

// Offers to write changes made for a rehearsal back to the schedule they came from. Each way
// through ends in the base step, unless the object is deleted meanwhile.
void TVCPlatformKeltoShoppingLIVE::onPrepareFinish()
{
    // All four conditions are needed. For example, a rehearsal of a REAL schedule whose title was
    // "A" in the backup and is now "B" leads to the question; with an unchanged form, an instant
    // broadcast or level TEST, it goes straight on.
    const bool ask = !prepareInfo.isInstantLiving && isRehearsal() && prepareInfo.releaseLevel == QLatin1String("REAL")
                     && isPrepareInfoChanged(prepareInfo, prepareInfoBackup);
    if (!ask) {
        TVCPlatformBase::onPrepareFinish();
        return;
    }
    const auto answer = TVCAlertView::warning(
        nullptr, text("Alert.Title"), text("keltoshopping.liveinfo.choose.schedule.changed.tip"),
        TVCAlertView::ButtonTexts{{QDialogButtonBox::Yes, text("Yes")}, {QDialogButtonBox::No, text("No")}});
    // An answer other than Yes counts as No: the schedule stays as it is and the preparation goes
    // on.
    if (answer != QDialogButtonBox::Yes) {
        TVCPlatformBase::onPrepareFinish();
        return;
    }
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    // The base step waits for the service's answer. A failed update is reported but does not hold
    // up the broadcast.
    updateScheduleInfo(
        [self](Type type) {
            if (!self)
                return;
            if (type == Type::Failed)
                warn(text("keltoshopping.liveinfo.choose.schedule.chaned.failed.tip"));
            // The qualified name calls the base version directly. A plain call would dispatch to
            // this override again and repeat the question. The pointer is tested once more because
            // the warning above may have outlived the object.
            if (self)
                self->TVCPlatformBase::onPrepareFinish();
        },
        prepareInfoBackup.scheduleId, this, notNull);
}

// Ends a broadcast in a fixed order: local timers first, then the stop request, then the base
// step, and the stored info last, so that the base step still sees the info of the broadcast that
// ended.
void TVCPlatformKeltoShoppingLIVE::onLiveEnded()
{
    stopStatusTimer();
    if (countdownTimer->isActive())
        countdownTimer->stop();
    liveCreated = false;
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    // Ignores its argument: a stop request that failed is followed by the same clean-up as one
    // that worked.
    const auto finish = [self](bool) {
        if (!self)
            return;
        self->TVCPlatformBase::onLiveEnded();
        if (!self)
            return;
        // A reference into the platform, not a copy. resetLiveInfo replaces the whole object
        // behind it, so nothing may read info after a reset expecting the old values.
        PrepareInfo &info = self->prepareInfo;
        // Decides what the next broadcast starts with. Mode 1 clears everything. In mode 2, an
        // instant broadcast loses its page address and keeps the form, level TEST clears
        // everything, and level REAL goes back to the address in the backup. The instant test
        // comes before the level tests, so for an instant broadcast the level does not count.
        if (info.liveStartMode == 1) {
            self->resetLiveInfo();
        } else if (info.liveStartMode == 2 && info.isInstantLiving) {
            store()->setValueOfChannel(self->getChannelUUID(), channel_data::g_shareUrl, QString());
            info.broadcastEndUrl.clear();
        } else if (info.liveStartMode == 2 && info.releaseLevel == QLatin1String("TEST")) {
            self->resetLiveInfo();
        } else if (info.liveStartMode == 2 && info.releaseLevel == QLatin1String("REAL")) {
            info.broadcastEndUrl = self->prepareInfoBackup.broadcastEndUrl;
            self->setShareUrl(info.broadcastEndUrl);
        }
    };
    // No broadcast on the service: nothing to stop, the chain goes on.
    if (livingInfo.id.isEmpty()) {
        TVC_INFO(kModule, "%s", "Kelto Shopping Live stop skipped, no living id");
        finish(false);
        return;
    }
    API::stopLiving(this, !isRehearsal(), finish, this, notNull);
}

QJsonObject TVCPlatformKeltoShoppingLIVE::getWebChatParams()
{
    QJsonObject params;
    // Read from the channel record rather than from userInfo, because setAccessToken writes a
    // renewed token to the record.
    params.insert(QStringLiteral("X-LIVE-COMMERCE-AUTH"), getAccessToken());
    params.insert(QStringLiteral("broadcastId"), livingInfo.id);
    params.insert(QStringLiteral("X-LIVE-COMMERCE-DEVICE-ID"), deviceId);
    params.insert(QStringLiteral("name"), QStringLiteral("keltoshopping"));
    params.insert(QStringLiteral("host"), tvc_get_varno_connection().gatewayUrl);
    params.insert(QStringLiteral("isRehearsal"), isRehearsal());
    params.insert(QStringLiteral("hmac"), TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT());
    // True for the broadcast type PLANNING and false for any other value, an empty one included.
    params.insert(QStringLiteral("isIIMS"), livingInfo.broadcastType == QLatin1String("PLANNING"));
    return params;
}

QJsonObject TVCPlatformKeltoShoppingLIVE::getLiveStartParams()
{
    // Starts from the base parameters; an insert below with a key that is already present replaces
    // the base value.
    QJsonObject params = TVCPlatformBase::getLiveStartParams();
    params.insert(QStringLiteral("liveId"), livingInfo.id);
    params.insert(QStringLiteral("authToken"), userInfo.accessToken);
    params.insert(QStringLiteral("deviceId"), QStringLiteral("TalvoCast"));
    params.insert(QStringLiteral("isRehearsal"), isRehearsal());
    params.insert(QStringLiteral("scheduled"), !prepareInfo.isInstantLiving);
    params.insert(QStringLiteral("simulcastChannel"),
                  store()->getChanelInfoRef(getChannelUUID()).value(channel_data::g_nickName).toString());
    return params;
}

void TVCPlatformKeltoShoppingLIVE::onInitDataChanged()
{
    TVC_INFO(kModule, "%s", "Kelto Shopping LIVE init data changed");
    TVCPlatformApi *api = TVCPlatformApi::instance();
    if (!api)
        return;
    for (TVCPlatformKeltoShoppingLIVE *other : api->getPlatformKeltoShoppingLIVEList())
        if (other != this && other->isUserInfoOwner()) {
            TVC_INFO(kModule, "%s", "Kelto Shopping LIVE synchronize user info");
            break;
        }
}

// ---- the broadcast

QJsonArray TVCPlatformKeltoShoppingLIVE::productsJson() const
{
    // Keeps the order of the chosen products and sends just the key and the represent flag of
    // each. With no products the result is an empty array, not a missing one.
    QJsonArray products;
    for (const API::ProductInfo &product : prepareInfo.shoppingProducts)
        products.append(QJsonObject{{QStringLiteral("key"), product.key}, {QStringLiteral("represent"), product.represent}});
    return products;
}

// Collects the full set of fields from prepareInfo and userInfo. updateBody and scheduleBody pick
// theirs from this result, so a value is worked out in one place.
QJsonObject TVCPlatformKeltoShoppingLIVE::createBody() const
{
    QJsonObject body;
    body.insert(QStringLiteral("title"), prepareInfo.title);
    body.insert(QStringLiteral("broadcasterId"), userInfo.broadcasterId);
    // Start mode 2 is sent as TEST whatever the form holds: a REAL schedule goes out as TEST in
    // mode 2 and as REAL in mode 1.
    body.insert(QStringLiteral("releaseLevel"),
                prepareInfo.liveStartMode == 2 ? QStringLiteral("TEST") : prepareInfo.releaseLevel);
    body.insert(QStringLiteral("serviceId"), userInfo.serviceId);
    body.insert(QStringLiteral("standByImage"), prepareInfo.standByImage);
    body.insert(QStringLiteral("description"), prepareInfo.description);
    body.insert(QStringLiteral("externalExposeAgreementStatus"), prepareInfo.externalExposeAgreementStatus);
    putDisplayCategoryId(body);
    body.insert(QStringLiteral("shoppingProducts"), productsJson());
    body.insert(QStringLiteral("searchable"), prepareInfo.searchable);
    return body;
}

// Copies seven named fields, leaving out the release level, the category and the expose agreement.
// A field added to createBody does not reach an update until its key is listed here too.
QJsonObject TVCPlatformKeltoShoppingLIVE::updateBody() const
{
    const QJsonObject all = createBody();
    QJsonObject body;
    for (const char *key :
         {"title", "broadcasterId", "serviceId", "standByImage", "shoppingProducts", "description", "searchable"})
        body.insert(QLatin1String(key), all.value(QLatin1String(key)));
    return body;
}

QJsonObject TVCPlatformKeltoShoppingLIVE::scheduleBody() const
{
    const QJsonObject all = createBody();
    QJsonObject body;
    for (const char *key : {"title", "broadcasterId", "serviceId", "standByImage", "externalExposeAgreementStatus",
                            "shoppingProducts", "description", "displayCategoryId", "searchable"})
        if (all.contains(QLatin1String(key)))
            body.insert(QLatin1String(key), all.value(QLatin1String(key)));
    // An instant broadcast has no planned start, so the date is added for the others alone. An
    // apIndex of 0 means morning and any other value afternoon.
    if (!prepareInfo.isInstantLiving)
        body.insert(QStringLiteral("expectedStartDate"),
                    expectedStartDate(prepareInfo.startDate, prepareInfo.hourText, prepareInfo.minuteText,
                                      prepareInfo.apIndex != 0));
    return body;
}

QString TVCPlatformKeltoShoppingLIVE::expectedStartDate(const QDate &date, const QString &hour,
                                                        const QString &minute, bool pm)
{
    // The picked instant in UTC+9 wall-clock time; the zone's offset is the one at that instant.
    const qint64 seconds = API::toTimeStamp(date, hour, minute, pm);
    // 32400 seconds are 9 hours. For example, the instant 0 becomes 09:00 on the first of January
    // 1970 and is written as 1970-01-01T09:00:00.000.
    const QDateTime seoul = QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, 32400);
    // Takes over date and time digit by digit without converting them. The text carries no offset,
    // so whoever reads it has to know that it is UTC+9.
    QDateTime wall(seoul.date(), seoul.time(), Qt::UTC);
    return wall.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

// Compares the fields a viewer sees plus the searchable flag; the start date, the category and the
// agreement status do not count. Products are compared position by position, so the same two
// products in swapped order are a change.
bool TVCPlatformKeltoShoppingLIVE::isPrepareInfoChanged(const PrepareInfo &a, const PrepareInfo &b)
{
    if (a.standByImage != b.standByImage || a.title != b.title || a.description != b.description
        || a.searchable != b.searchable || a.shoppingProducts.size() != b.shoppingProducts.size())
        return true;
    // Both lists have the same length here, since a difference in size has already returned;
    // otherwise the index could run past the end of b.
    for (int i = 0; i < a.shoppingProducts.size(); ++i)
        if (a.shoppingProducts.at(i).key != b.shoppingProducts.at(i).key
            || a.shoppingProducts.at(i).represent != b.shoppingProducts.at(i).represent)
            return true;
    return false;
}

// Creates the broadcast on one of two routes and stores the answer in livingInfo, streamUrl and
// streamKey before the callback hears of it. The callback gets Success once that is done, or the
// type of the failure together with the livingInfo held at that moment.
void TVCPlatformKeltoShoppingLIVE::createLiving(const API::LivingCallback &callback, QObject *receiver,
                                                const ReceiverCheck &check)
{
    // Cleared first, so that a creation that fails leaves nothing for onAllPrepareLive to stop.
    liveCreated = false;
    title = prepareInfo.title.toStdString();
    // True also for a REAL schedule in mode 2: it is not started itself but stands in as a new
    // instant broadcast, which createBody marks TEST. A schedule in mode 1, or a TEST one in mode
    // 2, is created from its scheduleId.
    const bool immediate = prepareInfo.isInstantLiving
                           || (prepareInfo.liveStartMode == 2 && prepareInfo.releaseLevel == QLatin1String("REAL"));
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    const auto completion = [self, callback, immediate, receiver, check](Type type,
                                                                        const API::KeltoShoppingLivingInfo &living) {
        // If the platform is gone, the callback is not called at all, so a caller must not depend
        // on an answer after deleting it.
        if (!self)
            return;
        if (type != Type::Success) {
            if (callback)
                callback(type, self->livingInfo);
            return;
        }
        // Set as soon as the service has the broadcast and before any callback, so a preparation
        // that fails later can still stop it.
        self->liveCreated = true;
        self->livingInfo = living;
        // Reads livingInfo.publishUrl, so it has to follow the assignment above.
        self->parsePublishUrl();
        if (!immediate) {
            if (callback)
                callback(Type::Success, self->livingInfo);
            return;
        }
        // The viewer page of a broadcast made now comes with its second reading.
        API::getLivingInfo(
            self, false,
            [self, callback](Type type2, const API::KeltoShoppingLivingInfo &living2) {
                if (!self)
                    return;
                // Takes the end address alone from the second reading; livingInfo stays as the
                // creation returned it. If this reading fails, the callback gets the failure, yet
                // liveCreated stays true because the broadcast does exist.
                if (type2 == Type::Success)
                    self->prepareInfo.broadcastEndUrl = living2.broadcastEndUrl;
                if (callback)
                    callback(type2, self->livingInfo);
            },
            receiver, check);
    };
    if (immediate)
        API::createInstantLiving(this, createBody(), completion, receiver, check);
    else
        API::createScheduleLiving(this, prepareInfo.scheduleId, completion, receiver, check);
}

// Sends the current form for a broadcast and keeps livingUpdatesOut equal to the number of updates
// not yet answered. For that reason the request gets the platform as its receiver, and the
// caller's own receiver is tested separately when the answer arrives.
void TVCPlatformKeltoShoppingLIVE::updateLiving(const API::TypeCallback &callback, const QString &id,
                                                QObject *receiver, const ReceiverCheck &check)
{
    // Counted to its answer whether or not the caller is still there to hear it.
    ++livingUpdatesOut;
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    // Taken now, while the receiver is known to be alive; after the answer the bare pointer alone
    // could not show that it had been deleted.
    const tvc::ObjectGuard caller = tvc_object_guard(receiver);
    API::updateLiving(
        this, id, updateBody(),
        [self, callback, receiver, caller, check](Type type) {
            // Lowered before the callback, so a callback that looks at the count does not find its
            // own update in it.
            if (self)
                --self->livingUpdatesOut;
            // The order of the tests matters: the guard comes before check, because check receives
            // the bare pointer and must not be given a deleted object.
            if (callback && tvc_object_is_valid(caller) && (!check || check(receiver)))
                callback(type);
        },
        this, notNull);
}

// Sends the form to a schedule and, on success, refreshes the copy in liveInfoScheduleList so that
// the list matches the service without being loaded again.
void TVCPlatformKeltoShoppingLIVE::updateScheduleInfo(const API::TypeCallback &callback, const QString &scheduleId,
                                                      QObject *receiver, const ReceiverCheck &check)
{
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    API::updateScheduleInfo(
        this, scheduleId, scheduleBody(),
        [self, callback, scheduleId](Type type, const API::ScheduleInfo &schedule) {
            // A reply without the schedule (an empty body) leaves the entry as it was.
            if (self && type == Type::Success && schedule.id == scheduleId) {
                // Iterates by reference, so the assignment changes the list itself. A schedule
                // that is not in the list is not added.
                for (API::ScheduleInfo &entry : self->liveInfoScheduleList)
                    if (entry.id == scheduleId) {
                        entry = schedule;
                        break;
                    }
            }
            // Runs even when the platform is gone, as it does not use it; the caller then has to
            // guard itself.
            if (callback)
                callback(type);
        },
        receiver, check);
}

// Reads the broadcast and then downloads its picture, and copies the result into prepareInfo after
// both have worked. The form is therefore not left half updated by a failed step.
void TVCPlatformKeltoShoppingLIVE::requestLivingInfo(bool silent, const API::LivingCallback &callback,
                                                     QObject *receiver, const ReceiverCheck &check)
{
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    API::getLivingInfo(
        this, silent,
        [self, callback, receiver, check](Type type, const API::KeltoShoppingLivingInfo &living) {
            if (type != Type::Success) {
                if (callback)
                    callback(type, living);
                return;
            }
            TVCKeltoShoppingLIVEDataManager::instance()->downloadImage(
                living.standByImage,
                [self, callback, living](bool ok, const QString &path) {
                    // A picture that cannot be loaded turns the whole request into Failed with
                    // empty info, even though the broadcast itself was read.
                    if (!ok || !self) {
                        if (callback)
                            callback(Type::Failed, API::KeltoShoppingLivingInfo());
                        return;
                    }
                    // Fields not assigned below, such as the schedule, the start mode and the
                    // category names, keep their values.
                    PrepareInfo &info = self->prepareInfo;
                    info.standByImagePath = path;
                    info.title = living.title;
                    info.standByImage = living.standByImage;
                    info.description = living.description;
                    info.searchable = living.searchable;
                    info.shoppingProducts = living.shoppingProducts;
                    info.externalExposeAgreementStatus = living.externalExposeAgreementStatus;
                    if (callback)
                        callback(Type::Success, living);
                },
                receiver, check, TALVO_NET_REQUEST_TIMEOUT);
        },
        receiver, check);
}

// ---- the channel refresh

void TVCPlatformKeltoShoppingLIVE::refreshUserInfo(const QString &platformName, const QVariantMap &channelRecord,
                                                   const ChannelsCallback &callback, bool resetAll)
{
    // The store's record and this object's copy meet on this object's thread.
    setInitData(channelRecord);
    TVC_INFO(kModule, "%s", "Kelto Shopping LIVE get userInfo");
    if (TVCPlatformApi *api = TVCPlatformApi::instance())
        for (TVCPlatformKeltoShoppingLIVE *platform : api->getPlatformKeltoShoppingLIVEList()) {
            // Ownership is taken from each platform, this one included, and given back to this one
            // after the loop, so just one owner is left. With resetAll, their live info is cleared
            // on the way, also in the stored records.
            platform->userInfoOwner = false;
            if (resetAll)
                platform->resetLiveInfo();
        }
    userInfoOwner = true;
    const Endpoint point =
        endpoint("KeltoShoppingUserPath", TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_REFRESH_TOKEN_ACT());
    // An incomplete configuration ends the refresh here with an error record, before a request is
    // sent. The callback then runs inside this call and not later, which a caller has to allow
    // for.
    if (!point.isValid()) {
        // The channel shows what is missing.
        QVariantMap record = channelRecord;
        record.insert(channel_data::g_channelStatus, 0);
        record.insert(channel_data::g_errorType, 6);
        record.insert(channel_data::g_errorString, API::notConfiguredText(point.missing));
        if (callback)
            callback({record});
        return;
    }
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    API::refreshTokenAndGetUserInfo(
        this,
        [self, callback, channelRecord, platformName](Type type, const API::KeltoShoppingUserInfo &user) {
            // Without the platform the answer is dropped and the callback is not called.
            if (!self)
                return;
            const QVariantMap record = self->makeUserInfoChannelRecord(type, user, channelRecord, platformName);
            if (callback)
                callback({record});
        },
        this, notNull);
}

// Turns the outcome of a refresh into the channel record for the store. It works on a copy of the
// old record, so keys not named in the matching case keep their former values. On success it also
// takes over and saves the user.
QVariantMap TVCPlatformKeltoShoppingLIVE::makeUserInfoChannelRecord(Type type, const API::KeltoShoppingUserInfo &user,
                                                                    const QVariantMap &channelRecord,
                                                                    const QString &platformName)
{
    QVariantMap record = channelRecord;
    switch (type) {
    case Type::Success: {
        setUserInfo(user);
        record.insert(channel_data::g_channelName, platformName);
        record.insert(QStringLiteral("access_token"), user.accessToken);
        record.insert(channel_data::g_nickName, user.nickname);
        // A user without a picture path keeps the icon already in the record.
        if (!user.profileImagePath.isEmpty())
            record.insert(channel_data::g_userIconCachePath, user.profileImagePath);
        record.insert(channel_data::g_shareUrl, QString());
        record.insert(channel_data::g_viewers, QStringLiteral("0"));
        record.insert(channel_data::g_likes, QStringLiteral("0"));
        record.insert(channel_data::g_viewersPix, channel_data::g_defaultViewerIcon);
        record.insert(channel_data::g_likesPix, channel_data::g_keltoTvLikeIcon);
        record.insert(channel_data::g_channelStatus, 7);
        const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
        // Queued rather than called, so the finished record goes back to the callback first;
        // onUserInfoReady may open dialogs, which would hold the record up.
        tvc_async_invoke(this, [self]() {
            if (self)
                self->onUserInfoReady();
        });
        break;
    }
    case Type::TokenExpired:
        record.insert(channel_data::g_channelStatus, 5);
        break;
    case Type::NetworkError:
        record.insert(channel_data::g_channelStatus, 0);
        record.insert(channel_data::g_errorType, 2);
        break;
    case Type::NoLiveRight:
        record.insert(channel_data::g_channelStatus, 0);
        record.insert(channel_data::g_errorString, text("keltoshopping.no.live.right"));
        record.insert(channel_data::g_errorType, 6);
        break;
    case Type::LoginFailed:
        record.insert(channel_data::g_channelStatus, 0);
        record.insert(channel_data::g_errorString, text("keltoshopping.login.fail"));
        record.insert(channel_data::g_errorType, 6);
        break;
    // Failures without a case of their own share one error type and carry no text from here.
    default:
        record.insert(channel_data::g_channelStatus, 0);
        record.insert(channel_data::g_errorType, 5);
        break;
    }
    return record;
}

// Runs the steps after a sign-in one by one: agreement, notice, resolution tip and, the first
// time, the check for scheduled broadcasts. The object and the exit state are tested between them,
// because a dialog may stay open while either changes.
void TVCPlatformKeltoShoppingLIVE::onUserInfoReady()
{
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    // The notice follows an accepted agreement only. A refused one skips the notice but not the
    // steps below.
    if (checkKeltoShoppingTermOfAgree(false) && self && !tvc_get_app_exiting())
        checkKeltoShoppingNotice(false);
    if (!self || tvc_get_app_exiting())
        return;
    showResolutionTip();
    if (!self || tvc_get_app_exiting())
        return;
    // Lets the queued check run once from here; later checks come from onActive, which waits for
    // this flag.
    if (!noticeCheckArmed) {
        noticeCheckArmed = true;
        tvc_async_invoke(this, [self]() {
            if (self)
                self->onShowScheLiveNotice();
        });
    }
}

// Leaves the decision to API::isShowAlert, so a failure can also pass without an alert, depending
// on its type and the request's properties.
void TVCPlatformKeltoShoppingLIVE::showApiErrorAlert(const char *key, Type type, const TVCKeltoShoppingApiProps &props)
{
    if (API::isShowAlert(type, props))
        warn(text(key));
}

// Chooses the message or the handler for each failure type. A type without a case is ignored
// without a message, so a new one needs its own line here to reach the user.
void TVCPlatformKeltoShoppingLIVE::onApiError(Type type, const TVCKeltoShoppingApiProps &props)
{
    switch (type) {
    case Type::CreateScheduleFailed: return showApiErrorAlert("keltoshopping.liveinfo.create.schedule.fail", type, props);
    case Type::RefreshLiveInfoFailed: return showApiErrorAlert("Live.Check.LiveInfo.Refresh.Failed", type, props);
    case Type::LoadCategoryListFailed:
        return showApiErrorAlert("keltoshopping.liveinfo.load.categorylist.failed", type, props);
    case Type::UpdateLiveFailed: return showApiErrorAlert("LiveInfo.live.error.update.failed", type, props);
    case Type::UpdateScheduleFailed:
        return showApiErrorAlert("keltoshopping.liveinfo.update.schedule.fail.tip", type, props);
    case Type::TokenExpired: return onTokenExpired(type, props);
    case Type::NetworkError: return onNetworkError(type, props);
    case Type::ReservationNotReached:
        return showApiErrorAlert("keltoshopping.liveinfo.reservation.not.reached", type, props);
    case Type::ReservationAlreadyLived:
        return showApiErrorAlert("keltoshopping.liveinfo.reservation.is.lived", type, props);
    case Type::ReservationDeleted: return showApiErrorAlert("broadcast.invalid.schedule", type, props);
    case Type::MinorPurchaseRestricted:
        return showApiErrorAlert("keltoshopping.liveinfo.age.restrict.product", type, props);
    case Type::SetPhotoFailed: return showApiErrorAlert("LiveInfo.live.error.set_photo_error", type, props);
    case Type::ScheduleExternalStream:
        return showApiErrorAlert("keltoshopping.create.schedule.external.stream", type, props);
    default: return;
    }
}

// Reports an expired sign-in on one of two ways: at once and without an alert during a broadcast,
// otherwise after an alert and after the open dialogs have been told to close.
void TVCPlatformKeltoShoppingLIVE::onTokenExpired(Type type, const TVCKeltoShoppingApiProps &props)
{
    if (!API::isHandleTokenExpire(type, props))
        return;
    const QString uuid = getChannelUUID();
    // A broadcast is not interrupted by a modal alert; the store is told directly.
    if (store()->isLiving()) {
        emit store()->channelExpired(uuid, false);
        return;
    }
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    emit showLiveinfoLoading();
    const auto answer = TVCAlertView::warning(nullptr, text("Alert.Title"), text("keltoshopping.liveinfo.account.expired"),
                                              QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    if (!self)
        return;
    emit hiddenLiveinfoLoading();
    // Sent before channelExpired, so the live-info dialog is asked to close before the store
    // starts handling the expired channel.
    emit closeDialogByExpired();
    if (answer == QDialogButtonBox::Ok)
        emit store()->channelExpired(uuid, false);
}

// Shows one alert for a burst of failures. While it is open other requests may fail as well;
// networkErrorActive makes those calls return at once instead of stacking alerts.
void TVCPlatformKeltoShoppingLIVE::onNetworkError(Type type, const TVCKeltoShoppingApiProps &props)
{
    if (networkErrorActive)
        return;
    networkErrorActive = true;
    const QPointer<TVCPlatformKeltoShoppingLIVE> self(this);
    if (API::isShowAlert(type, props)) {
        ChannelData::addDefaultChannel(2);
        ChannelData::showChannelErrorAlert();
    }
    // The flag is a member, so it may be written only if the platform outlived the alert.
    if (self)
        networkErrorActive = false;
}

// Writes the token to the channel record, where getAccessToken finds it; userInfo and the saved
// cookies are not touched. An empty record means the channel is not in the store, and nothing is
// written. During a broadcast the web side is notified as well.
void TVCPlatformKeltoShoppingLIVE::setAccessToken(const QString &token)
{
    QVariantMap record = store()->getChannelInfo(getChannelUUID());
    if (record.isEmpty())
        return;
    record.insert(QStringLiteral("access_token"), token);
    store()->setChannelInfos(record, true, false);
    TVCPlatformApi *api = TVCPlatformApi::instance();
    if (api && api->getLiveStatus() == TVCPlatformApi::Living)
        api->sendWebTalvoEvent();
}

QString TVCPlatformKeltoShoppingLIVE::getAccessToken() const
{
    return store()->getChannelInfo(getChannelUUID()).value(QStringLiteral("access_token")).toString();
}

// ---- records

void TVCPlatformKeltoShoppingLIVE::setPrepareInfo(const PrepareInfo &info)
{
    prepareInfo = info;
    ++prepareInfoSaves;
    // Without a first category the display line stays as it was; it is not cleared here but in
    // resetLiveInfo.
    if (info.firstCategoryName.isEmpty())
        return;
    // Joins the names with three middle dots: "Food" and "Fruit" give "Food···Fruit", and "Food"
    // alone stays "Food".
    QString line = info.firstCategoryName;
    if (!info.secondCategoryName.isEmpty())
        line += QString(3, QChar(0x00B7)) + info.secondCategoryName;
    store()->setValueOfChannel(getChannelUUID(), channel_data::g_displayLine2, line);
}

// Saves at once, so the stored copy and userInfo do not drift apart.
void TVCPlatformKeltoShoppingLIVE::setUserInfo(const API::KeltoShoppingUserInfo &user)
{
    userInfo = user;
    saveUserInfo();
}

// Puts broadcast and form back to their defaults and empties the two matching fields of the
// channel record. prepareInfoBackup and userInfo are left alone.
void TVCPlatformKeltoShoppingLIVE::resetLiveInfo()
{
    livingInfo = API::KeltoShoppingLivingInfo();
    prepareInfo = PrepareInfo();
    const QString uuid = getChannelUUID();
    store()->setValueOfChannel(uuid, channel_data::g_displayLine2, QString());
    store()->setValueOfChannel(uuid, channel_data::g_shareUrl, QString());
}

void TVCPlatformKeltoShoppingLIVE::setShareUrl(const QString &url)
{
    QVariantMap record = store()->getChannelInfo(getChannelUUID());
    // Without this test, a channel no longer in the store would be written back as a record that
    // holds nothing but the address.
    if (record.isEmpty())
        return;
    record.insert(channel_data::g_shareUrl, url);
    store()->setChannelInfos(record, true, false);
}

// Splits the address at its last slash into server and key: "server/app/key1" gives "server/app"
// and "key1". Without a slash the server is empty and the whole text is the key; a slash at the
// end gives an empty key.
void TVCPlatformKeltoShoppingLIVE::parsePublishUrl()
{
    const QString url = livingInfo.publishUrl;
    const int slash = url.lastIndexOf(QLatin1Char('/'));
    streamUrl = (slash < 0 ? QString() : url.left(slash)).toStdString();
    streamKey = (slash < 0 ? url : url.mid(slash + 1)).toStdString();
}

void TVCPlatformKeltoShoppingLIVE::loadUserInfo()
{
    config_t *config = cookiesConfig();
    if (!config)
        return;
    const auto read = [config](const char *key) {
        // config_get_string returns null for a missing key, which becomes an empty text here.
        const char *value = config_get_string(config, kCookieGroup, key);
        return QString::fromUtf8(value ? value : "");
    };
    userInfo.serviceId = read("serviceId");
    userInfo.broadcasterId = read("broadcasterId");
    userInfo.profileImageUrl = read("profileImageUrl");
    userInfo.profileImagePath = read("profileImagePath");
    userInfo.nickname = read("nickname");
    userInfo.storeAccountNo = read("storeAccountNo");
    // A token kept before protection reads as it is and is protected at the next save.
    const QString token = read("accessToken");
    // A token that cannot be unprotected is treated as absent, so the platform starts with an
    // empty one.
    userInfo.accessToken = token.isEmpty() ? QString() : tvc::platform::unprotectTextForUser(token).value_or(QString());
}

// Writes the same keys that loadUserInfo reads; a field added to one has to be added to the other
// or it is lost at the next start.
void TVCPlatformKeltoShoppingLIVE::saveUserInfo()
{
    config_t *config = cookiesConfig();
    if (!config)
        return;
    const auto write = [config](const char *key, const QString &value) {
        config_set_string(config, kCookieGroup, key, value.toUtf8().constData());
    };
    write("serviceId", userInfo.serviceId);
    write("broadcasterId", userInfo.broadcasterId);
    write("profileImageUrl", userInfo.profileImageUrl);
    write("profileImagePath", userInfo.profileImagePath);
    write("nickname", userInfo.nickname);
    write("storeAccountNo", userInfo.storeAccountNo);
    // Three outcomes: an empty token is stored as empty, one that could be protected is stored in
    // that form, and no value at all means that the protection failed.
    const std::optional<QString> token =
        userInfo.accessToken.isEmpty() ? std::optional<QString>(QString()) : tvc::platform::protectForUser(userInfo.accessToken);
    if (token) {
        write("accessToken", *token);
    } else {
        // Without a Secret Service the token is not kept: it lasts this run.
        TVC_WARN(kModule, "%s", "Kelto Shopping LIVE token not saved: no Secret Service to protect it");
        // Removes a token from an earlier save as well, which would otherwise be loaded at the
        // next start in place of the current one.
        config_remove_value(config, kCookieGroup, "accessToken");
    }
    // Writes to a temporary file with this extension and then replaces the real one, so an
    // interrupted save does not leave a half-written configuration. The null asks for no backup
    // copy.
    config_save_safe(config, "tmp", nullptr);
}

void TVCPlatformKeltoShoppingLIVE::onChannelRemoved(const QVariantMap &info)
{
    // A record without a data type counts as 3 and is ignored by the test below, which lets only
    // type 1 through.
    const int dataType = info.value(channel_data::g_data_type, 3).toInt();
    const QString token = info.value(QStringLiteral("access_token")).toString();
    if (dataType != 1 || info.value(channel_data::g_channelName).toString() != QLatin1String(kPlatformName)
        || token.isEmpty())
        return;
    // Every shopping-live object hears the removal; the one whose channel it was acts, so the
    // configuration, the caches and the token go once.
    const QString uuid = info.value(channel_data::g_channelUUID).toString();
    // With an id in the record, just the platform of that channel goes on. With two platforms and
    // the second one's channel removed, the first returns here.
    if (!uuid.isEmpty() && uuid != getChannelUUID())
        return;
    TVCPlatformApi *api = TVCPlatformApi::instance();
    // Without an id no platform can recognise its channel, so the first in the list acts for all
    // of them and the others return.
    if (uuid.isEmpty() && api && api->getPlatformKeltoShoppingLIVEList().value(0) != this)
        return;
    resetLiveInfo();
    if (TVCApplication *app = TVCApplication::Get())
        app->OpenShoppingConfig();
    TVCKeltoShoppingLIVEDataManager::instance()->clearAll();
    // Uses the token from the removed record, since the channel may already be gone from the store
    // and getAccessToken would then return an empty text.
    API::deleteToken(this, token);
}
