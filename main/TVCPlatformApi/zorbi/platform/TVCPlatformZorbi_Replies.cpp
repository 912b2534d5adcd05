// The video-service platform's reply handlers: region data, channels, profiles, boards,
// schedules, the saved choice, the started live and the statistics poll.
#include "TVCPlatformZorbi.h"

#include "ChannelPlatformHandlers.h"

#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCDateTime.h"
#include "TVCKeltoShoppingJson.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformRequests.h"
#include "TVCPlatformTalvo.h"
#include "TVCScheduleComboBox.h"
#include "channel-data.h"
#include "frontkit-masking.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>

namespace {

const char *kModule = "PlatformService";

// The keys are looked up in the TVCPlatformZorbi context; Qt returns the key itself when no
// translation is loaded.
QString text(const char *key)
{
    return QCoreApplication::translate("TVCPlatformZorbi", key);
}

QByteArray jsonText(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QByteArray jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Falls back to Normal when there is no coordinator, so callers can compare the status without a
// null test.
int liveStatus()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    return api ? api->getLiveStatus() : TVCPlatformApi::Normal;
}

} // namespace

// Flattens one schedule of the reply: title, times and picture come from the object itself, while
// channel, author and board are taken from its nested post.
ZorbiLiveData TVCPlatformZorbi::scheduleFromJson(const QJsonObject &object)
{
    ZorbiLiveData live;
    // Marks the record as a schedule. scheduleGetSucceed and dealStartLiveCallback tell schedules
    // from the new-live entry by this flag.
    live.isNewLive = false;
    const QJsonObject post = object.value(QStringLiteral("post")).toObject();
    // The service sends a number, but ids are kept and compared as text, so it is converted once
    // here.
    live.videoSeq = QString::number(tvc_json_longlong_value(object, QStringLiteral("videoSeq")));
    live.title = tvc_json_string_value(object, QStringLiteral("title"));
    live.channelCode = post.value(QStringLiteral("channel")).toObject().value(QStringLiteral("channelCode")).toString();
    live.thumb = tvc_json_string_value(object, QStringLiteral("thumb"));
    live.notEnded = !tvc_json_bool_value(object, QStringLiteral("ended"));
    const qint64 start = tvc_json_longlong_value(object, QStringLiteral("onAirStartAt"));
    const qint64 end = tvc_json_longlong_value(object, QStringLiteral("willEndAt"));
    // Milliseconds become seconds: 1700000000000 turns into 1700000000, which fits 32 bits where
    // the original would not. Zero and negative values pass through undivided.
    live.onAirStartAt = static_cast<qint32>(start > 0 ? start / 1000 : start);
    live.willEndAt = static_cast<qint32>(end > 0 ? end / 1000 : end);
    live.exposeStatus = tvc_json_string_value(object, QStringLiteral("exposeStatus"));
    // Both texts are made from the converted seconds, so they have to follow the division above.
    live.startTimeFull = tvc_format_time_utc(live.onAirStartAt);
    live.startTimeShort = tvc_format_time_short(live.onAirStartAt);
    live.author = ZorbiProfile(post.value(QStringLiteral("author")).toObject());
    // The second argument is false for a board and true for a group heading, as in
    // dealBoardListSucceed.
    live.board = ZorbiBoard(post.value(QStringLiteral("board")).toObject(), false);
    return live;
}

// For a live that has not ended, the start may lie up to 600 seconds back and 259200 seconds,
// three days, ahead, both ends included: with now at 1000000, from 999400 to 1259200. One that has
// ended passes whatever its start.
bool TVCPlatformZorbi::inScheduleWindow(const ZorbiLiveData &schedule, qint64 now)
{
    return !schedule.notEnded || (schedule.onAirStartAt >= now - 600 && schedule.onAirStartAt <= now + 259200);
}

// Reads the region code and picks the language and locale that belong to it. On every failure the
// values already held stay untouched.
void TVCPlatformZorbi::dealInitZorbiGccData(const QByteArray &body, QNetworkReply::NetworkError error)
{
    ZorbiRegionData &region = ZorbiRegionData::instance();
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const int code = doc.object().value(QStringLiteral("code")).toInt(0);
    // A code of 1000, or none at all, means success. Any other positive code fails, and so does a
    // network error even if the body looks right.
    if ((doc.isObject() && code > 0 && code != 1000) || error != QNetworkReply::NoError) {
        TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::dealInitZorbiGccData failed");
        return;
    }
    if (!doc.isObject()) {
        TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::dealInitZorbiGccData failed, doc is not object");
        TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::dealInitZorbiGccData failed");
        return;
    }
    TVC_INFO(kModule, "%s", "TVCPlatformZorbi::dealInitZorbiGccDatasucceed");
    // Set as soon as a readable answer has come, before its content is checked, so an answer
    // without a region is final and refreshChannel stops asking.
    region.initRequested = true;
    const QJsonObject result = doc.object().value(QStringLiteral("result")).toObject();
    const QString gcc = result.value(QStringLiteral("gcc")).toString();
    if (gcc.isEmpty()) {
        TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::dealInitZorbiGccData failed, gcc is empty");
        return;
    }
    for (const QJsonValue &value : result.value(QStringLiteral("localeLabelList")).toArray()) {
        const QJsonObject entry = value.toObject();
        // The case is ignored, so a gcc of "KR" also finds an entry whose country is "kr".
        if (entry.value(QStringLiteral("country")).toString().compare(gcc, Qt::CaseInsensitive) != 0)
            continue;
        const QString language = entry.value(QStringLiteral("language")).toString();
        // The three values are set together or not at all, so they cannot come from different
        // answers. Without a language for the region they stay as they were.
        if (!language.isEmpty()) {
            region.gcc = gcc;
            region.lang = language;
            region.locale = entry.value(QStringLiteral("locale")).toString();
        }
        // Only the first entry of the country is used, even if its language was empty and a later
        // entry has one.
        break;
    }
}

// Turns the account's channels into one record each. A reply without channels gives a single
// failed record instead, so records never comes back empty.
void TVCPlatformZorbi::dealChannelInfoSucceed(QObject *, const QByteArray &body, const QVariantMap &record,
                                              QList<QVariantMap> &records)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // The failed record is a copy of the stored one with only the status changed, so the account's
    // other data survives.
    QVariantMap failed = record;
    failed.insert(channel_data::g_channelStatus, 4);
    // This refusal comes in the body of a request that otherwise succeeded, so it has to be found
    // here and not in dealChannelInfoFailed.
    if (doc.isObject() && doc.object().value(QStringLiteral("code")).toInt() == 3001) {
        TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::dealChannelInfoSucceed failed, code == 3001");
        records.append(failed);
        return;
    }
    if (!doc.isArray() || doc.array().isEmpty()) {
        TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::dealChannelInfoSucceed failed, doc is not array or empty");
        records.append(failed);
        return;
    }
    QJsonArray logged;
    for (const QJsonValue &value : doc.array()) {
        const QJsonObject channel = value.toObject();
        const QString code = channel.value(QStringLiteral("channelCode")).toString();
        const QString name = channel.value(QStringLiteral("channelName")).toString();
        const QString image = channel.value(QStringLiteral("channelProfileImage")).toString();
        // Built from nothing rather than copied from record: only the access token is carried over
        // and the counters restart at "0". Anything else that has to survive a refresh must be
        // added here.
        QVariantMap item{{channel_data::g_accessToken, record.value(channel_data::g_accessToken)},
                         {channel_data::g_channelName, QStringLiteral("ZORBI")},
                         {channel_data::g_channelStatus, 7},
                         {channel_data::g_subChannelId, code},
                         {channel_data::g_nickName, name},
                         {channel_data::g_zorbiNormalChannelName, name},
                         {channel_data::g_catogry, QString()},
                         {channel_data::g_shareUrl, QString()},
                         {channel_data::g_viewers, QStringLiteral("0")},
                         {channel_data::g_comments, QStringLiteral("0")},
                         {channel_data::g_likes, QStringLiteral("0")},
                         {channel_data::g_viewersPix, channel_data::g_keltoTvViewersIcon},
                         {channel_data::g_commentsPix, channel_data::g_defaultCommentsIcon},
                         {channel_data::g_likesPix, channel_data::g_keltoTvLikeIcon},
                         {channel_data::g_userIconThumbnailUrl, image}};
        // A picture not yet cached follows the refresh into the stored record.
        const QString cached = image.isEmpty() ? QString() : tvc_schedule_image_cache().value(image);
        if (!cached.isEmpty())
            item.insert(channel_data::g_userIconCachePath, cached);
        else
            TVCZorbiDataHandler::loadChannelIcon(code, image);
        records.append(item);
        logged.append(QJsonObject{{QStringLiteral("channelCode"), tvc_masking_user_id_info(code)},
                                  {QStringLiteral("channelName"), tvc_masking_person_info(name)}});
    }
    TVC_INFO(kModule, "TVCPlatformZorbi::dealChannelInfoSucceedsucceed with response: %s",
             jsonText(logged).constData());
}

// Turns a failed request into one record whose status and error fields say what went wrong;
// nothing is shown to the user here.
void TVCPlatformZorbi::dealChannelInfoFailed(int statusCode, QNetworkReply::NetworkError error, const QByteArray &body,
                                             const QVariantMap &record, QList<QVariantMap> &records)
{
    TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::dealChannelInfoFailedfailed");
    const int kind = static_cast<int>(TVCAPIZorbi::getErrorKind(statusCode, error, body, false));
    QVariantMap failed = record;
    // Status 0 is the default for a failure; only kind 3 replaces it, below.
    failed.insert(channel_data::g_channelStatus, 0);
    // The four refusals differ only in their text; all of them carry error type 6 with the status
    // left at 0.
    const auto refused = [&failed](const char *key) {
        failed.insert(channel_data::g_errorString, text(key));
        failed.insert(channel_data::g_errorType, 6);
    };
    // Kind 1, for example, gives status 0 with error type 2, kind 3 gives status 5 with no error
    // type added, and a kind not listed gives status 0 with type 5.
    switch (kind) {
    case 1: failed.insert(channel_data::g_errorType, 2); break;
    case 3: failed.insert(channel_data::g_channelStatus, 5); break;
    case 4: refused("Live.Check.message.mutilive.failed.normal"); break;
    case 10: refused("Live.Check.LiveInfo.account.forbidden"); break;
    case 11: refused("Live.Check.LiveInfo.channel.no.permission"); break;
    case 20: refused("Live.Check.LiveInfo.channel.no.avaiable.channel.705"); break;
    default: failed.insert(channel_data::g_errorType, 5); break;
    }
    records.append(failed);
}

// Replaces profileList and reports through callback. The check comes before the clear, so an
// unreadable reply leaves the former profiles in place.
void TVCPlatformZorbi::dealProfileListSucceed(const QByteArray &body, const Completion &callback)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isArray()) {
        TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::dealProfileListSucceed failed, doc is not object");
        showErrorAlert(2);
        if (callback)
            callback(false);
        return;
    }
    profileList.clear();
    QJsonArray logged;
    for (const QJsonValue &value : doc.array()) {
        const ZorbiProfile profile(value.toObject());
        profileList.append(profile);
        logged.append(QJsonObject{{QStringLiteral("memberId"), tvc_masking_user_id_info(profile.memberId)},
                                  {QStringLiteral("nickname"), tvc_masking_name_info(profile.nickname)}});
    }
    TVC_INFO(kModule, "TVCPlatformZorbi::dealProfileListSucceedsucceed with response: %s",
             jsonText(logged).constData());
    // Ordered by nickname as the user's locale sorts it, with memberId deciding between equal
    // names, so two profiles called "Anna" keep the same places whatever order the service sends.
    std::sort(profileList.begin(), profileList.end(), [](const ZorbiProfile &a, const ZorbiProfile &b) {
        const int byName = QString::localeAwareCompare(a.nickname, b.nickname);
        return byName != 0 ? byName < 0 : QString::localeAwareCompare(a.memberId, b.memberId) < 0;
    });
    if (callback)
        callback(true);
}

// Flattens the groups into one list in which each group heading is followed by its boards. Only
// boards of type STAR, in any case, are kept.
void TVCPlatformZorbi::dealBoardListSucceed(const QJsonArray &groups)
{
    const QString star = QStringLiteral("STAR");
    const auto isStar = [&star](const QJsonValue &board) {
        return board.toObject().value(QStringLiteral("boardType")).toString().compare(star, Qt::CaseInsensitive) == 0;
    };
    boardList.clear();
    for (const QJsonValue &value : groups) {
        const QJsonObject group = value.toObject();
        const QJsonArray boards = group.value(QStringLiteral("boards")).toArray();
        // A group without such a board is left out, so no heading stands alone. If group A has a
        // STAR and a FREE board and group B only a FREE one, the list holds A's heading and its
        // STAR board, two entries in all.
        if (std::none_of(boards.begin(), boards.end(), isStar))
            continue;
        boardList.append(ZorbiBoard(group, true));
        for (const QJsonValue &board : boards)
            if (isStar(board))
                boardList.append(ZorbiBoard(board.toObject(), false));
    }
    QJsonArray logged;
    for (const ZorbiBoard &board : boardList)
        logged.append(QJsonObject{{QStringLiteral("groupTitle"), tvc_masking_person_info(board.groupTitle)},
                                  {QStringLiteral("title"), tvc_masking_person_info(board.title)},
                                  {QStringLiteral("boardId"), tvc_masking_user_id_info(QString::number(board.boardId))}});
    TVC_INFO(kModule, "TVCPlatformZorbi::dealBoardListSucceedsucceed with response: %s", jsonText(logged).constData());
}

// Unlike scheduleGetSucceed, this does not put a missing selection back; it reports it. The caller
// must pass selectionMissing as true, because the loop only clears it.
void TVCPlatformZorbi::dealScheduleListSucceed(const QJsonArray &array, bool &selectionMissing)
{
    // Copied before the clear, since getSelectData returns a reference.
    const ZorbiLiveData current = getSelectData();
    scheduleList.clear();
    const qint64 now = tvc_now_time_t();
    for (const QJsonValue &value : array) {
        const ZorbiLiveData schedule = scheduleFromJson(value.toObject());
        if (selectedProfile.isChosen() && selectedProfile.memberId != schedule.author.memberId)
            continue;
        if (!inScheduleWindow(schedule, now))
            continue;
        // Reached only by schedules that passed both filters, so a selection by another author or
        // outside the window counts as missing although the service still sent it.
        if (schedule.videoSeq == current.videoSeq)
            selectionMissing = false;
        scheduleList.append(schedule);
    }
    TVC_INFO(kModule, "TVCPlatformZorbi::dealScheduleListSucceedsucceed with itemCount:%i", int(array.size()));
    if (selectionMissing)
        showErrorAlert(12);
}

// Makes the confirmed choice the current one, with the address of the uploaded picture, and then
// either starts the live or just reports back, depending on the live status.
void TVCPlatformZorbi::dealSaveSettingSucceed(const ZorbiLiveData &given, const QString &imageUrl,
                                              const Completion &callback, bool success)
{
    ZorbiLiveData record = given;
    record.thumb = imageUrl;
    // Only a new live updates normalData. Saving a chosen schedule leaves the new-live entry as
    // the user last had it.
    if (!isScheduleSelected)
        normalData = record;
    setLiveData(record, true);
    // Reads liveData and not record, so it has to run after setLiveData. One builder serves both
    // log lines, with and without masking, to keep their fields the same.
    const auto saved = [this](bool masked) {
        const auto id = [masked](const QString &value) { return masked ? tvc_masking_user_id_info(value) : value; };
        return jsonText(QJsonObject{
            {QStringLiteral("isSchedule"), liveData.isNewLive ? QStringLiteral("false") : QStringLiteral("true")},
            {QStringLiteral("scheduleID"), id(liveData.videoSeq)},
            {QStringLiteral("profileID"), id(liveData.author.memberId)},
            {QStringLiteral("profileName"),
             masked ? tvc_masking_person_info(liveData.author.nickname) : liveData.author.nickname},
            {QStringLiteral("boardID"), id(QString::number(liveData.board.boardId))},
            {QStringLiteral("channelUuid"), getChannelUUID()},
            {QStringLiteral("channelID"), id(liveData.channelCode)}});
    };
    TVC_INFO(kModule, "TVCPlatformZorbi::dealSaveSettingSucceed with save data: %s", saved(true).constData());
    TVC_INFO_KR(kModule, "TVCPlatformZorbi::dealSaveSettingSucceed with save data: %s", saved(false).constData());
    // When the dialog was confirmed as part of going live, saving leads straight into the start
    // request, and callback is handed on to applyStartResult with its outcome. Otherwise callback
    // is run at once.
    if (liveStatus() == TVCPlatformApi::PrepareLive) {
        const QPointer<TVCPlatformZorbi> guard(this);
        requestStartLive([guard, callback](bool ok) {
            if (guard)
                guard->applyStartResult(ok, callback);
        });
        return;
    }
    if (callback)
        callback(success);
}

// Checks the start reply, stores the live's number and stream address, and goes on to the post
// where one is needed.
void TVCPlatformZorbi::dealStartLiveCallback(const QByteArray &body, int statusCode,
                                             QNetworkReply::NetworkError error, const Completion &callback)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    int kind = static_cast<int>(TVCAPIZorbi::getErrorKind(statusCode, error, body, true));
    const QJsonObject reply = doc.object();
    const QString publishUrl = reply.value(QStringLiteral("publishUrl")).toString();
    // Both tests apply only when no error was found yet, so a specific error kind is not replaced
    // by the general 16.
    if (kind == 0 && !doc.isObject()) {
        // Not a live: a started live always answers with its record.
        TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::dealStartLiveCallback failed, reply is not an object");
        kind = 16;
    } else if (kind == 0 && publishUrl.isEmpty()) {
        TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::dealStartLiveCallback failed, pushUrl is empty");
        kind = 16;
    }
    if (kind != 0) {
        TVC_ERROR(kModule, "%s", "TVCPlatformZorbi::dealStartLiveCallback failed");
        showErrorAlert(kind);
        if (callback)
            callback(false);
        return;
    }
    // A rehearsal is numbered under a field of its own, so the flag must still have the value the
    // request was sent with.
    const QString seq = QString::number(
        tvc_json_longlong_value(reply, isRehearsal ? QStringLiteral("rehearsalSeq") : QStringLiteral("videoSeq")));
    TVC_INFO(kModule, "TVCPlatformZorbi::dealStartLiveCallbacksucceed with videoSeq: %s",
             tvc_masking_person_info(seq).toUtf8().constData());
    liveData.liveVideoSeq = seq;
    QStringList parts = publishUrl.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    liveData.streamKey = parts.takeLast();
    liveData.streamUrl = parts.join(QLatin1Char('/'));
    // The same values go to the inherited members as well, so both copies have to be changed
    // together.
    streamKey = liveData.streamKey.toStdString();
    streamUrl = liveData.streamUrl.toStdString();
    // Set before the post is requested: the live exists on the service from now on, even if
    // posting it fails.
    isLiveCreated = true;
    // A new live needs a post, and so does a schedule that has already ended. A schedule still
    // open goes on without another one, and a rehearsal is not announced.
    if (!isRehearsal && (liveData.isNewLive || !liveData.notEnded)) {
        // callback now belongs to requestPostLive, hence the return, which keeps it from also
        // running below.
        requestPostLive(callback);
        return;
    }
    if (callback)
        callback(true);
}

// Handles one poll: it either updates the channel's figures or, when the service says the live is
// over, stops the stream and tells the user, once.
void TVCPlatformZorbi::dealStatisticsInfo(const QByteArray &body, QNetworkReply::NetworkError error)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    QString remoteStop;
    int code = 0;
    // The body is examined before the network error, because a failed request can still carry the
    // code that says the live has ended.
    if (doc.isObject()) {
        const QJsonObject object = doc.object();
        code = object.value(QStringLiteral("code")).toInt(0);
        const QString status = object.value(QStringLiteral("status")).toString();
        if (status == QLatin1String("ENDED") || status == QLatin1String("CANCELED") || code == 9100 || code == 9102
            || code == 9115)
            remoteStop = text("LiveInfo.live.error.stoped.byRemote").replace(QStringLiteral("%1"), QStringLiteral("ZORBI"));
    }
    if (remoteStop.isEmpty()) {
        // A failed poll keeps the figures it has.
        if (error != QNetworkReply::NoError || !doc.isObject())
            return;
        const QJsonObject object = doc.object();
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        const QString uuid = getChannelUUID();
        const QVariantMap record = store->getChannelInfo(uuid);
        // Viewers and likes are updated only if the stored record already has these fields;
        // comments are written regardless. A count missing from the reply is stored as "0".
        if (record.contains(channel_data::g_viewers))
            store->setValueOfChannel(uuid, channel_data::g_viewers,
                                     QString::number(object.value(QStringLiteral("playCount")).toInt()));
        if (record.contains(channel_data::g_likes))
            store->setValueOfChannel(uuid, channel_data::g_likes,
                                     QString::number(object.value(QStringLiteral("likeCount")).toInt()));
        store->setValueOfChannel(uuid, channel_data::g_comments,
                                 QString::number(object.value(QStringLiteral("commentCount")).toInt()));
        return;
    }
    // Polls can go on reporting the end after the first one; these return here without a second
    // stop or alert.
    if (isStoppedByRemote)
        return;
    // Set before the stop and the alert, so that a poll answered in the meantime is caught by the
    // check above.
    isStoppedByRemote = true;
    TVC_INFO(kModule, "TVCPlatformZorbi::dealStatisticsInfo stop by remote errorCode, errorCode:%d, responseCode:%d",
             int(error), code);
    const int status = liveStatus();
    // Relies on the order of the status values: everything from LiveStarted to ToStop counts as a
    // running live. Outside that range there is nothing to stop and only the alert is shown.
    if (status >= TVCPlatformApi::LiveStarted && status <= TVCPlatformApi::ToStop) {
        TVCPlatformTalvo *talvo = TVCPlatformTalvo::instance();
        // Held in a local so that the pointer given to the log stays valid during the call;
        // without a number the log gets a null pointer.
        const QByteArray seq = talvo ? talvo->getVideoSeq().toUtf8() : QByteArray();
        TVC_LOG_FLOW_VIDEO_SEQ_ABORT(TVC_LOG_INFO, kModule, "LiveStatus", seq.isEmpty() ? nullptr : seq.constData(),
                                     "live abort because live platform stop",
                                     "Finished because zorbi stop by remote errorCode, errorCode:%d, responseCode:%d",
                                     int(error), code);
        TVCPlatformApi::instance()->stopStreamingWithReason(
            QStringLiteral("end live because zorbi stop by remote zorbi server end live, errorCode is %1, "
                           "responseCode is %2")
                .arg(int(error))
                .arg(code),
            3);
    }
    // Comes after the stop, so ending the stream does not wait for the user to answer the message.
    TVCAlertView::warning(getAlertParent(), text("Alert.Title"), remoteStop, QDialogButtonBox::Ok);
}
