// The video-service platform's lists: profiles, boards, schedules (each counting only its latest
// request), the thumbnail, the account's channels, the region data and country names, the
// channel refresh that chains them, and the notice of a scheduled live about to begin.
#include "TVCPlatformZorbi.h"

#include "ChannelPlatformHandlers.h"
#include "TVCChannelDataAPI.h"
#include "TVCDateTime.h"
#include "TVCMainWindow.h"
#include "TVCPlatformApi.h"
#include "TVCScheduledLiveNotice.h"
#include "channel-data.h"
#include "frontkit-channels.h"
#include "frontkit-masking.h"
#include "log-setup.h"

#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QPointer>

#include <algorithm>

namespace {

const char *kModule = "PlatformService";

// The generations of the five list requests, shared by every video-service platform.
struct Generations {
    quint64 schedule = 0;
    quint64 scheduleUpdate = 0;
    quint64 thumbnail = 0;
    quint64 board = 0;
    quint64 profile = 0;
};

// One set of counters serves every instance, so a request from one platform object also makes a
// pending request of the same kind from another object out of date.
Generations &generations()
{
    static Generations values;
    return values;
}

// Shared by every channel like the counters above: while one channel's notice request is waiting
// for its schedules, requestNoticeSchedules returns at once for the others.
bool &noticeBusy()
{
    static bool busy = false;
    return busy;
}

QByteArray jsonText(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

// Sends the request only. A good reply is parsed, sorted and reported to callback by
// dealProfileListSucceed, while a failed one is shown and reported here.
void TVCPlatformZorbi::requestProfileList(const Completion &callback, QObject *receiver)
{
    // The number is raised first and then kept by the lambdas. If two requests take 5 and 6, the
    // reply to 5 finds the counter at 6 and is dropped without running its callback, so a late
    // answer cannot overwrite the newer list.
    const quint64 generation = ++generations().profile;
    // The reply comes later, when this object may have been destroyed; the guard then reads as
    // null and the lambdas leave the object alone.
    const QPointer<TVCPlatformZorbi> guard(this);
    TVCAPIZorbi::zorbiRequestProfileList(
        getChannelUUID(), receiver,
        [guard, generation, callback](const QByteArray &body) {
            if (guard && generation == generations().profile)
                guard->dealProfileListSucceed(body, callback);
        },
        [guard, generation, callback](int status, const QByteArray &body, QNetworkReply::NetworkError error) {
            TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::requestProfileList failed");
            if (!guard || generation != generations().profile)
                return;
            guard->showErrorAlert(TVCAPIZorbi::getErrorKind(status, error, body, false));
            if (callback)
                callback(false);
        });
}

// Works as requestProfileList does, except that the reply is checked here and callback runs here,
// after dealBoardListSucceed has filled boardList, so the caller can read the new list from inside
// it.
void TVCPlatformZorbi::requestBoardList(const Completion &callback, QObject *receiver)
{
    const quint64 generation = ++generations().board;
    const QPointer<TVCPlatformZorbi> guard(this);
    TVCAPIZorbi::zorbiRequestBoardList(
        state(), receiver,
        [guard, generation, callback](const QByteArray &body) {
            if (!guard || generation != generations().board)
                return;
            const QJsonDocument doc = QJsonDocument::fromJson(body);
            // Text that is not JSON parses to a null document, which is not an array either, so
            // this one test covers broken and unexpected replies. The old boardList stays as it
            // was.
            if (!doc.isArray()) {
                TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::requestBoardList failed, doc is not object");
                guard->showErrorAlert(2);
                if (callback)
                    callback(false);
                return;
            }
            guard->dealBoardListSucceed(doc.array());
            if (callback)
                callback(true);
        },
        [guard, generation, callback](int status, const QByteArray &body, QNetworkReply::NetworkError error) {
            TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::requestBoardList failed");
            if (!guard || generation != generations().board)
                return;
            guard->showErrorAlert(TVCAPIZorbi::getErrorKind(status, error, body, false));
            if (callback)
                callback(false);
        });
}

// profileFilter does more than filter. When true, only the newest reply counts and errors raise an
// alert; when false, as for the notice, any reply is taken and failures go to callback alone. Both
// modes refill the same scheduleList.
void TVCPlatformZorbi::requestScheduleList(const Completion &callback, QObject *receiver, bool profileFilter,
                                           const QString &presetId)
{
    const quint64 generation = ++generations().schedule;
    const QPointer<TVCPlatformZorbi> guard(this);
    TVCAPIZorbi::zorbiRequestScheduleList(
        state(), receiver,
        [guard, generation, callback, profileFilter, presetId](const QByteArray &body) {
            // The generation matters only to the filtered mode. An unfiltered reply is used even
            // when a later request has raised the counter.
            if (!guard || (profileFilter && generation != generations().schedule))
                return;
            const QJsonDocument doc = QJsonDocument::fromJson(body);
            if (!doc.isArray()) {
                TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::requestScheduleList failed, doc is not array or empty");
                if (profileFilter)
                    guard->showErrorAlert(2);
                if (callback)
                    callback(false);
                return;
            }
            guard->scheduleGetSucceed(doc.array(), profileFilter, presetId, callback);
        },
        [guard, generation, callback, profileFilter](int status, const QByteArray &body,
                                                     QNetworkReply::NetworkError error) {
            TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::requestScheduleList failed");
            if (!guard)
                return;
            // A stale filtered failure ends here with neither alert nor callback, because the
            // newer request will report for itself. An unfiltered failure skips the alert but
            // still runs callback, which requestNoticeSchedules needs to release its busy flag.
            if (profileFilter) {
                if (generation != generations().schedule)
                    return;
                guard->showErrorAlert(TVCAPIZorbi::getErrorKind(status, error, body, false));
            }
            if (callback)
                callback(false);
        });
}

// Rebuilds scheduleList from the reply, keeps the present selection in it and then answers whether
// presetId, if one was asked for, is among the schedules offered.
void TVCPlatformZorbi::scheduleGetSucceed(const QJsonArray &array, bool profileFilter, const QString &presetId,
                                          const Completion &callback)
{
    // getSelectData returns a reference, so the selection is copied before scheduleList is cleared
    // and can still be compared and put back below.
    const ZorbiLiveData current = getSelectData();
    scheduleList.clear();
    const qint64 now = tvc_now_time_t();
    bool hasCurrent = false;
    bool hasPreset = false;
    QJsonArray logged;
    for (const QJsonValue &value : array) {
        const ZorbiLiveData schedule = scheduleFromJson(value.toObject());
        // With no profile chosen there is nothing to compare with, so schedules of every author
        // pass even in the filtered mode.
        if (profileFilter && selectedProfile.isChosen() && schedule.author.memberId != selectedProfile.memberId)
            continue;
        if (!inScheduleWindow(schedule, now))
            continue;
        scheduleList.append(schedule);
        // Both flags are raised only after the filters, so a schedule that the service sent but
        // the filters dropped counts as not found.
        hasCurrent = hasCurrent || schedule.videoSeq == current.videoSeq;
        hasPreset = hasPreset || schedule.videoSeq == presetId;
        // The log entries are built from masked ids and titles; the count logged with them is that
        // of the whole reply, so it can be larger than the number of entries.
        logged.append(QJsonObject{{QStringLiteral("videoSeq"), tvc_masking_user_id_info(schedule.videoSeq)},
                                  {QStringLiteral("title"), tvc_masking_person_info(schedule.title)},
                                  {QStringLiteral("isNewLive"),
                                   schedule.notEnded ? QStringLiteral("true") : QStringLiteral("false")},
                                  {QStringLiteral("onAirStartAt"), QString::number(schedule.onAirStartAt)},
                                  {QStringLiteral("willEndAt"), QString::number(schedule.willEndAt)}});
    }
    TVC_INFO(kModule, "TVCPlatformZorbi::scheduleGetSucceedsucceed with real itemCount:%i, response:%s",
             int(array.size()), jsonText(logged).constData());
    // A chosen schedule that was filtered out or is no longer sent goes back at the end of the
    // list, so a refresh does not take away the user's choice. The new-live entry is not a
    // schedule and is not added.
    if (!current.isNewLive && !hasCurrent)
        scheduleList.append(current);
    // An empty presetId asks for nothing and succeeds. With presetId "77" and a reply where 77
    // starts too late for the window, hasPreset stays false: alert 9 is shown and callback gets
    // false, though scheduleList has been filled with the rest.
    const bool ok = presetId.isEmpty() || hasPreset;
    if (!ok)
        showErrorAlert(9);
    if (callback)
        callback(ok);
}

// Refreshes the list and tells the caller whether the chosen schedule is still there. It has its
// own counter, so it and requestScheduleList do not make each other's replies stale.
void TVCPlatformZorbi::requestUpdateScheduleList(const UpdateCompletion &callback, QObject *receiver)
{
    const quint64 generation = ++generations().scheduleUpdate;
    const QPointer<TVCPlatformZorbi> guard(this);
    TVCAPIZorbi::zorbiRequestScheduleList(
        state(), receiver,
        [guard, generation, callback](const QByteArray &body) {
            if (!guard || generation != generations().scheduleUpdate)
                return;
            TVC_INFO(kModule, "%s", "TVCPlatformZorbi::requestUpdateScheduleList succeed");
            const QJsonDocument doc = QJsonDocument::fromJson(body);
            if (!doc.isArray()) {
                TVC_ERROR(kModule, "%s",
                          "TVCPlatformZorbi::requestUpdateScheduleList failed, doc is not array or empty");
                guard->showErrorAlert(2);
                // A reply that arrived but is no list is reported as ok with the selection
                // missing; ok is false only when the request itself failed.
                if (callback)
                    callback(true, true);
                return;
            }
            // Must start as true: dealScheduleListSucceed only ever sets it to false, on finding
            // the selection.
            bool missing = true;
            guard->dealScheduleListSucceed(doc.array(), missing);
            if (callback)
                callback(true, missing);
        },
        [guard, generation, callback](int status, const QByteArray &body, QNetworkReply::NetworkError error) {
            if (!guard || generation != generations().scheduleUpdate)
                return;
            TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::requestUpdateScheduleList failed");
            const int kind = static_cast<int>(TVCAPIZorbi::getErrorKind(status, error, body, false));
            // Kinds 1 and 3 keep their own alert and the rest share one: kind 10, for example, is
            // shown as 24.
            guard->showErrorAlert(kind == 1 || kind == 3 ? kind : 24);
            if (callback)
                callback(false, false);
        });
}

// Loads the selection's thumbnail through a downloaded file. callback runs only when the picture
// was set, so a caller must not wait for it after a failure or after a newer request.
void TVCPlatformZorbi::downloadThumbnail(const std::function<void()> &callback, QObject *receiver)
{
    const quint64 generation = ++generations().thumbnail;
    const QPointer<TVCPlatformZorbi> guard(this);
    TVCAPIZorbi::downloadImageAsync(receiver, getSelectData().thumb,
                                    [guard, generation, callback](bool ok, const QString &path) {
                                        if (guard && ok && generation == generations().thumbnail) {
                                            // The pixmap is read from the file here, before the
                                            // file is deleted below.
                                            guard->setSelectDataPixmap(QPixmap(path));
                                            if (callback)
                                                callback();
                                        }
                                        // The file is of no use after this reply, so it is deleted
                                        // also when the download is stale, has failed or the
                                        // platform is gone.
                                        if (!path.isEmpty() && QFile::exists(path))
                                            QFile::remove(path);
                                    });
}

// callback runs for success and failure alike. Both handlers add at least one record, so an empty
// list tells the caller that the platform was destroyed before the reply.
void TVCPlatformZorbi::requestChannelInfo(const QVariantMap &record, const RecordsCallback &callback)
{
    const QPointer<TVCPlatformZorbi> guard(this);
    TVCAPIZorbi::zorbiRequestUsersInfoAndChannel(
        this,
        [guard, record, callback](const QByteArray &body) {
            QList<QVariantMap> records;
            if (guard)
                guard->dealChannelInfoSucceed(guard.data(), body, record, records);
            if (callback)
                callback(records);
        },
        [guard, record, callback](int status, const QByteArray &body, QNetworkReply::NetworkError error) {
            QList<QVariantMap> records;
            if (guard)
                guard->dealChannelInfoFailed(status, error, body, record, records);
            if (callback)
                callback(records);
        });
}

// callback runs whether or not the region data could be read, so that refreshChannel goes on to
// the next step; success shows in ZorbiRegionData, not in an argument.
void TVCPlatformZorbi::requestGccAndLanguage(QObject *receiver, const std::function<void()> &callback)
{
    const QPointer<TVCPlatformZorbi> guard(this);
    TVCAPIZorbi::zorbiRequestGccAndLanguage(
        receiver, [guard, callback](int, const QByteArray &body, QNetworkReply::NetworkError error) {
            if (guard)
                guard->dealInitZorbiGccData(body, error);
            if (callback)
                callback();
        });
}

// Needs no guard, because the reply touches only the shared region data and callback.
void TVCPlatformZorbi::getCountryCodes(QObject *receiver, const std::function<void()> &callback)
{
    TVCAPIZorbi::zorbiRequestCountryCodes(receiver, [callback](int, const QByteArray &body, QNetworkReply::NetworkError) {
        // A failed or malformed reply gives an empty array through this chain, so the loop adds
        // nothing and the names already held remain.
        const QJsonArray result = QJsonDocument::fromJson(body).object().value(QStringLiteral("result")).toArray();
        // The names are stored in one language, picked when the reply arrives: Korean for a Korean
        // interface, English for the others.
        const QString nameKey =
            tvc_is_match_current_language(QLocale::Korean) ? QStringLiteral("name") : QStringLiteral("nameEn");
        QMap<QString, QString> &countries = ZorbiRegionData::instance().countries;
        for (const QJsonValue &value : result) {
            const QJsonObject country = value.toObject();
            countries.insert(country.value(QStringLiteral("countryCode")).toString(),
                             country.value(nameKey).toString());
        }
        // Tests the whole map, not this reply, so names held from an earlier answer also count as
        // success.
        if (!countries.isEmpty())
            TVC_INFO(kModule, "%s", "TVCPlatformZorbi::getCountryCodes succeed");
        else
            TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::getCountryCodes failed, doc is not object");
        if (callback)
            callback();
    });
}

// Resets the selections first, then runs up to three requests in turn: region data, country names,
// channels. Each step starts in the callback of the one before, and the first two are skipped when
// their data is already held.
void TVCPlatformZorbi::refreshChannel(const QVariantMap &record, const RecordsCallback &callback, bool refreshAll)
{
    TVCPlatformApi *coordinator = TVCPlatformApi::instance();
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    for (const QVariantMap &stored : store->getChanelInfosByPlatformName(QStringLiteral("ZORBI"))) {
        if (stored.value(channel_data::g_data_type).toInt() != 1 || !coordinator)
            continue;
        // The cast gives null both for a channel without a platform object and for a platform of
        // another class; such channels are passed over.
        if (auto *zorbi = qobject_cast<TVCPlatformZorbi *>(
                coordinator->findPlatformByUuid(stored.value(channel_data::g_channelUUID).toString())))
            zorbi->resetSelection(refreshAll, true);
    }
    const QString uuid = record.value(channel_data::g_channelUUID).toString();
    // A record without the flag counts as updated, so only an explicit false leads to the removal
    // below.
    const bool updated = record.value(channel_data::g_isUpdated, true).toBool();
    const QPointer<TVCPlatformZorbi> guard(this);
    const auto channels = [guard, record, callback, uuid, updated]() {
        if (!guard)
            return;
        guard->requestChannelInfo(record, [callback, uuid, updated](const QList<QVariantMap> &records) {
            // The old channel is removed only once the answer is in and before callback receives
            // the new records, so the receiver works on a store without the outdated entry.
            if (!updated && TVCPlatformApi::instance())
                TVCPlatformApi::instance()->onRemoveChannel(uuid);
            if (callback)
                callback(records);
        });
    };
    // An empty map is what asks for the names, so after a failed request the next refresh tries
    // again.
    const auto countries = [guard, channels]() {
        if (!guard)
            return;
        if (ZorbiRegionData::instance().countries.isEmpty())
            guard->getCountryCodes(guard.data(), channels);
        else
            channels();
    };
    // Asked again by every refresh until one answer was read: a dropped request is no answer.
    if (!ZorbiRegionData::instance().initRequested)
        requestGccAndLanguage(this, countries);
    else
        countries();
}

// ---- the scheduled-live notice

void TVCPlatformZorbi::requestNoticeSchedules(const QString &uuid)
{
    QMap<QString, bool> &notices = ZorbiRegionData::instance().notices;
    if (notices[uuid] || noticeBusy())
        return;
    const ZorbiProfile stored =
        TVCZorbiDataHandler::readProfileFromRecord(TVCChannelDataAPI::getInstance()->getChannelInfo(uuid));
    // A channel without a saved profile has not been set up for a live, so no request is made. The
    // busy flag is raised only after these early returns, which would otherwise leave it set.
    if (stored.memberId.trimmed().isEmpty())
        return;
    noticeBusy() = true;
    const QPointer<TVCPlatformZorbi> guard(this);
    requestScheduleList(
        [guard, uuid](bool ok) {
            // Released before the check, because the notice is a dialog that can stay open for
            // long and other channels should be able to ask meanwhile.
            noticeBusy() = false;
            if (guard && ok && !guard->scheduleList.isEmpty())
                guard->checkScheLiveNotice(uuid);
        },
        this, false, QString());
}

// Looks for the earliest schedule about to begin and shows its notice, once per channel for as
// long as the program runs.
void TVCPlatformZorbi::checkScheLiveNotice(const QString &uuid)
{
    const qint64 now = tvc_now_time_t();
    // The copy leaves the order of scheduleList alone and also keeps the record alive while the
    // dialog is open, when a new reply may clear scheduleList.
    QList<ZorbiLiveData> sorted = scheduleList;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ZorbiLiveData &a, const ZorbiLiveData &b) {
        return a.onAirStartAt < b.onAirStartAt;
    });
    for (const ZorbiLiveData &schedule : sorted) {
        // Both ends are excluded: with now at 10000, starts from 10001 to 10599 qualify, while
        // 10000 and 10600 do not.
        if (!schedule.notEnded || schedule.onAirStartAt <= now || schedule.onAirStartAt >= now + 600)
            continue;
        QMap<QString, bool> &notices = ZorbiRegionData::instance().notices;
        if (!notices.value(uuid)) {
            // Marked before the dialog opens, since events still run while it is open and a second
            // check would otherwise show the notice again.
            notices[uuid] = true;
            showScheLiveNotice(schedule);
        }
        // Only the earliest match is considered, even when its notice was already shown; later
        // schedules get none.
        return;
    }
}

// Blocks in exec until the user closes the dialog, so code after a call to this runs only then.
void TVCPlatformZorbi::showScheLiveNotice(const ZorbiLiveData &record)
{
    TVC_INFO(kModule, "%s", "TVCPlatformZorbi::showScheLiveNotice");
    QWidget *main = tvc_get_main_view();
    TVCScheLiveNotice notice(record.title, record.startTimeFull, main, TVCDpiHelper());
    notice.exec();
}
