// The save sequence of the YouTube dialog's OK: a new broadcast is created, given a stream and
// bound while the live prepares; a scheduled one is updated, its latency adjusted, and its
// stream checked before it is used. Each failed step shows its alert and ends the sequence with
// one false answer; what earlier steps created stays on YouTube (there is no delete request).
#include "TVCPlatformYoutube.h"

#include "TVCAPIYoutube.h"
#include "TVCPlatformApi.h"
#include "frontkit-masking.h"
#include "log-setup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <memory>

namespace {

const char *kModule = "PlatformService";

// An array or text that is not JSON sets ok to false and returns an empty object, while "{}"
// counts as readable. Callers must test ok, since the returned object alone does not tell the two
// apart.
QJsonObject objectOf(const QByteArray &body, bool *ok)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    *ok = doc.isObject();
    return doc.object();
}

// A stream without "cdn" or "ingestionInfo" gives an empty object, from which the key and the
// address then read as empty texts.
QJsonObject ingestionOf(const QJsonObject &stream)
{
    return stream.value(QStringLiteral("cdn")).toObject().value(QStringLiteral("ingestionInfo")).toObject();
}

} // namespace

// Every step reads and writes workData, and the selection takes it over only in finishSave after
// success, so a failed save leaves the previous selection in place. A broadcast the program
// creates itself goes through createSequence; a scheduled one goes through the video update, the
// latency update and the stream check, each reached only when the one before it succeeded.
void TVCPlatformYoutube::saveSettings(const ResultCallback &callback, bool isNeedUpdate,
                                      const TVCYoutubeBroadcastData &data, QObject *receiver)
{
    // The flag belongs to one save. Left over from the previous one, it would make finishSave
    // replace the cached thumbnail though nothing was uploaded.
    thumbnailUploaded = false;
    workData = data;
    TVC_INFO(kModule, "%s", "Youtube call saveSettings");
    // The answer comes once, and only while the receiver that asked still lives.
    auto answered = std::make_shared<bool>(false);
    // The QPointer becomes null when the receiver is destroyed, while the raw pointer keeps its
    // value. The two together tell a receiver that has died, which gets no answer, from a call
    // made without one, which does.
    const QPointer<QObject> guard(receiver);
    const ResultCallback reply = [callback, answered, guard, receiver](bool ok) {
        if (*answered || (receiver && !guard))
            return;
        *answered = true;
        if (callback)
            callback(ok);
    };
    // All branches end through this callback, so the thumbnail upload and the change of selection
    // sit in one place.
    const ResultCallback finish = [this, reply, receiver](bool ok) { finishSave(ok, reply, receiver); };
    const int status = liveStatusNow();
    // While the live prepares, the broadcast is created. While it runs, the video is updated if it
    // has an id and something changed. In any other state no broadcast request goes out, and the
    // data is simply kept for the moment the live starts.
    if (workData.isNormalLive) {
        if (status == TVCPlatformApi::PrepareLive)
            createSequence(finish, receiver);
        else if (status == TVCPlatformApi::Living && !workData.id.isEmpty() && isNeedUpdate)
            requestUpdateVideoData(workData, finish, receiver);
        else
            finish(true);
        return;
    }
    // The status is read when the step runs, not when the save began, because the requests before
    // it take time and the live may have moved on. Outside PrepareLive the stream is not needed
    // yet, so the result passes straight through.
    const ResultCallback streamStep = [this, finish, receiver](bool ok) {
        if (ok && liveStatusNow() == TVCPlatformApi::PrepareLive)
            checkDuplicateStreamKey(finish, receiver);
        else
            finish(ok);
    };
    // Unchanged data still goes through the stream step: a broadcast about to start needs its key
    // checked even when nothing was edited.
    if (!isNeedUpdate) {
        streamStep(true);
        return;
    }
    requestUpdateVideoData(
        workData,
        [this, finish, streamStep](bool ok) {
            if (!ok) {
                finish(false);
                return;
            }
            // The latency belongs to the broadcast, not the video, so it takes a second request,
            // left out while the live runs. The timer has this object as its context, so the
            // delayed call is dropped if the object is destroyed first.
            if (liveStatusNow() != TVCPlatformApi::Living && isLatencyChanged())
                QTimer::singleShot(latencyUpdateDelayMs, this, [this, streamStep]() { requestLiveBroadcastsUpdate(streamStep); });
            else
                streamStep(true);
        },
        receiver);
}

// The wanted latency is compared with the one in the schedule list, which still holds the value
// last read. With 0 in the list and 2 in workData the answer is true; a broadcast that is not in
// the list counts as unchanged.
bool TVCPlatformYoutube::isLatencyChanged() const
{
    const TVCYoutubeBroadcastData *found = nullptr;
    for (const TVCYoutubeBroadcastData &entry : scheduleDatas)
        if (entry.id == workData.id)
            found = &entry;
    return found && found->latency != workData.latency;
}

// Success means no more than that YouTube answered with a JSON object; the returned fields are not
// compared with those sent. The callback is called without a null test, so callers must pass a
// real one.
void TVCPlatformYoutube::requestUpdateVideoData(const TVCYoutubeBroadcastData &data, const ResultCallback &callback,
                                                QObject *receiver)
{
    TVCAPIYoutube::requestUpdateVideoData(
        receiver,
        [this, callback](const QByteArray &body) {
            bool ok = false;
            objectOf(body, &ok);
            if (!ok) {
                TVC_ERROR(kModule, "%s", "TVCPlatformYoutube::requestUpdateVideoData failed, doc is not object");
                // The alert is shown before the callback, since the callback may end the whole
                // save.
                showApiErrorAlert(int(TVCPlatformApiResult::UpdateFailed));
            } else {
                TVC_INFO(kModule, "%s", "TVCPlatformYoutube::requestUpdateVideoData succeed");
            }
            callback(ok);
        },
        failureOf(callback, 2),
        1, data);
}

void TVCPlatformYoutube::requestLiveBroadcastsUpdate(const ResultCallback &callback)
{
    // The request is tied to this object and not to the receiver that asked for the save; the
    // reply in saveSettings still keeps the answer from a receiver that is gone.
    TVCAPIYoutube::requestLiveBroadcastsUpdate(
        this, [this, callback](const QByteArray &body) { dealLiveBroadcastsUpdateSucceed(body, callback); },
        failureOf(callback, 2),
        1);
}

// A readable answer is not enough here: the latency it reports must be the one asked for. With 2
// wanted and "low" returned, latencyFromText gives 0, the alert is LatencyChangeFailed and the
// save ends with false.
void TVCPlatformYoutube::dealLiveBroadcastsUpdateSucceed(const QByteArray &body, const ResultCallback &callback)
{
    bool ok = false;
    const QJsonObject reply = objectOf(body, &ok);
    if (!ok) {
        TVC_ERROR(kModule, "%s", "TVCPlatformYoutube::dealLiveBroadcastsUpdateSucceed failed, doc is not object");
        showApiErrorAlert(int(TVCPlatformApiResult::UpdateFailed));
        callback(false);
        return;
    }
    const QJsonObject details = reply.value(QStringLiteral("contentDetails")).toObject();
    const int received = TVCYoutubeBroadcastData::latencyFromText(details.value(QStringLiteral("latencyPreference")).toString());
    if (received == workData.latency) {
        TVC_INFO(kModule, "%s", "TVCPlatformYoutube::dealLiveBroadcastsUpdateSucceed succeed");
        // YouTube's own copy is taken over only once the latency matches, because later update
        // bodies are built from contentDetails.
        workData.contentDetails = details;
        callback(true);
        return;
    }
    TVC_ERROR(kModule, "TVCPlatformYoutube::dealLiveBroadcastsUpdateSucceed failed, latency not change succeed, want to %s, but is %s",
              TVCYoutubeBroadcastData::latencyText(workData.latency).toUtf8().constData(),
              TVCYoutubeBroadcastData::latencyText(received).toUtf8().constData());
    showApiErrorAlert(int(TVCPlatformApiResult::LatencyChangeFailed));
    callback(false);
}

// ---- creating a new broadcast

void TVCPlatformYoutube::createSequence(const ResultCallback &finish, QObject *receiver)
{
    requestStartToInsertLiveBroadcasts(finish, receiver);
}

// This is the first of the steps that create a broadcast: insert the broadcast, insert a stream,
// bind the two, update the video. Each starts the next from its success handler, so a failure
// leaves the rest unsent.
void TVCPlatformYoutube::requestStartToInsertLiveBroadcasts(const ResultCallback &finish, QObject *receiver)
{
    TVCAPIYoutube::requestLiveBroadcastsInsert(
        receiver,
        [this, finish, receiver](const QByteArray &body) {
            bool ok = false;
            const QJsonObject reply = objectOf(body, &ok);
            if (!ok) {
                TVC_ERROR(kModule, "%s", "TVCPlatformYoutube::requestStartToInsertLiveBroadcasts failed, doc is not object");
                showApiErrorAlert(int(TVCPlatformApiResult::CreateFailed));
                finish(false);
                return;
            }
            TVC_INFO(kModule, "%s", "TVCPlatformYoutube::requestStartToInsertLiveBroadcasts succeed");
            // The id is stored before the next request because the bind and the video update both
            // address the broadcast through workData.id.
            workData.id = reply.value(QStringLiteral("id")).toString();
            workData.parseThumbnails(reply.value(QStringLiteral("snippet")).toObject());
            requestStartToInsertLiveStreams(finish, receiver);
        },
        failureOf(finish, 1),
        1);
}

// Two paths lead here: a new broadcast that has no stream yet, and a scheduled one whose key is
// shared with another. In both, the stream just made replaces whatever workData held.
void TVCPlatformYoutube::requestStartToInsertLiveStreams(const ResultCallback &finish, QObject *receiver)
{
    TVCAPIYoutube::requestLiveStreamsInsert(
        receiver,
        [this, finish, receiver](const QByteArray &body) {
            bool ok = false;
            const QJsonObject reply = objectOf(body, &ok);
            if (!ok) {
                TVC_ERROR(kModule, "%s", "TVCPlatformYoutube::requestStartToInsertLiveStreams failed, doc is not object");
                showApiErrorAlert(int(TVCPlatformApiResult::CreateFailed));
                finish(false);
                return;
            }
            TVC_INFO(kModule, "%s", "TVCPlatformYoutube::requestStartToInsertLiveStreams succeed");
            const QJsonObject ingestion = ingestionOf(reply);
            // The bind request takes its stream id from workData, so this has to be set before
            // requestStartToBindTwo is called.
            workData.boundStreamId = reply.value(QStringLiteral("id")).toString();
            workData.streamName = ingestion.value(QStringLiteral("streamName")).toString();
            workData.ingestionAddress = ingestion.value(QStringLiteral("ingestionAddress")).toString();
            // The whole resource is kept, because the insert body for a scheduled broadcast's
            // stream is copied from the stream held here.
            workData.liveStream = reply;
            requestStartToBindTwo(finish, receiver);
        },
        failureOf(finish, 1),
        1);
}

// A new broadcast goes on to its video update. A scheduled one is finished here, since
// saveSettings updated its video before the stream was looked at, or had nothing to update.
void TVCPlatformYoutube::requestStartToBindTwo(const ResultCallback &finish, QObject *receiver)
{
    TVCAPIYoutube::requestLiveBroadcastsBind(
        receiver,
        [this, finish, receiver](const QByteArray &body) {
            bool ok = false;
            objectOf(body, &ok);
            if (!ok) {
                TVC_ERROR(kModule, "%s", "TVCPlatformYoutube::requestStartToBindTwo failed, doc is not object");
                showApiErrorAlert(int(TVCPlatformApiResult::CreateFailed));
                finish(false);
                return;
            }
            TVC_INFO(kModule, "%s", "TVCPlatformYoutube::requestStartToBindTwo succeed");
            // The broadcast insert carries neither the description nor the category.
            if (workData.isNormalLive)
                requestUpdateVideoData(workData, finish, receiver);
            else
                finish(true);
        },
        failureOf(finish, 1),
        1);
}

// ---- the stream of a scheduled broadcast

void TVCPlatformYoutube::checkDuplicateStreamKey(const ResultCallback &callback, QObject *receiver)
{
    // The request asks for the bound streams of the whole schedule list, not just the chosen one,
    // because the comparison of keys afterwards needs the others' keys too.
    TVCAPIYoutube::requestLiveStreamKey(
        receiver,
        [this, callback, receiver](const QByteArray &body) {
            // This test keeps an unreadable body apart from a readable one without streams: the
            // first gives the general Failed alert, the second is judged in dealStreamKeySucceed.
            if (!QJsonDocument::fromJson(body).isObject()) {
                TVC_ERROR(kModule, "%s", "TVCPlatformYoutube::dealStreamKeySucceed failed, doc is not object");
                showApiErrorAlert(int(TVCPlatformApiResult::Failed));
                callback(false);
                return;
            }
            // dealStreamKeySucceed has already shown its alert when it returns false, so a second
            // one here would double it.
            if (!dealStreamKeySucceed(body)) {
                callback(false);
                return;
            }
            // The comparison is meaningful only now, after dealStreamKeySucceed has filled in the
            // keys of the schedule entries and of workData.
            if (isDuplicateStreamKey()) {
                // A key shared with another scheduled broadcast would push to both: a stream of its own.
                TVC_INFO(kModule, "TVCPlatformYoutube::checkDuplicateStreamKey shared stream %s, a new one is bound",
                         tvc_masking_person_info(workData.boundStreamId).toUtf8().constData());
                requestStartToInsertLiveStreams(callback, receiver);
            } else {
                callback(true);
            }
        },
        failureOf(callback, 0),
        1);
}

// The answer is spread over the schedule entries and workData by stream id, then the stream of the
// chosen broadcast is judged. "ready" with "rtmp" passes, "active" with "rtmp" gives
// StreamAlreadyLive, and "ready" with "hls" gives BroadcastTypeNotSupported.
bool TVCPlatformYoutube::dealStreamKeySucceed(const QByteArray &body)
{
    const QJsonArray items = QJsonDocument::fromJson(body).object().value(QStringLiteral("items")).toArray();
    if (items.isEmpty())
        TVC_ERROR(kModule, "%s", "TVCPlatformYoutube::dealStreamKeySucceed failed, item count is zero");
    // These starting values make a bound stream that is not in the answer fail. The state stays
    // "active" and the type empty, so the check below ends with BroadcastTypeNotSupported and
    // false.
    QString state = QStringLiteral("active");
    QString ingestionType;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const QString id = item.value(QStringLiteral("id")).toString();
        const QJsonObject ingestion = ingestionOf(item);
        // The loop does not stop at the first match, because several broadcasts can be bound to
        // one stream and each needs the key for the duplicate check.
        for (TVCYoutubeBroadcastData &entry : scheduleDatas) {
            if (entry.boundStreamId != id)
                continue;
            entry.streamName = ingestion.value(QStringLiteral("streamName")).toString();
            entry.ingestionAddress = ingestion.value(QStringLiteral("ingestionAddress")).toString();
            entry.liveStream = item;
        }
        if (id == workData.boundStreamId) {
            ingestionType = item.value(QStringLiteral("cdn")).toObject().value(QStringLiteral("ingestionType")).toString();
            state = item.value(QStringLiteral("status")).toObject().value(QStringLiteral("streamStatus")).toString();
            workData.streamName = ingestion.value(QStringLiteral("streamName")).toString();
            workData.ingestionAddress = ingestion.value(QStringLiteral("ingestionAddress")).toString();
            workData.liveStream = item;
        }
    }
    TVC_INFO(kModule, "TVCPlatformYoutube::dealStreamKeySucceed stream status:%s, ingestionType:%s",
             state.toUtf8().constData(), ingestionType.toUtf8().constData());
    const bool rtmp = ingestionType.toLower() == QLatin1String("rtmp");
    if (state == QLatin1String("active") || state == QLatin1String("error")) {
        showApiErrorAlert(int(rtmp ? TVCPlatformApiResult::StreamAlreadyLive : TVCPlatformApiResult::BroadcastTypeNotSupported));
        return false;
    }
    if (!rtmp) {
        showApiErrorAlert(int(TVCPlatformApiResult::BroadcastTypeNotSupported));
        return false;
    }
    // Reached only by a stream that is RTMP and neither active nor in error.
    needEndBroadcast = true;
    return true;
}

// The broadcast's own entry is left out by its id, since it would match itself. Key and address
// must both agree; the same key at another address is a different target.
bool TVCPlatformYoutube::isDuplicateStreamKey() const
{
    for (const TVCYoutubeBroadcastData &entry : scheduleDatas)
        if (entry.id != workData.id && entry.streamName == workData.streamName
            && entry.ingestionAddress == workData.ingestionAddress)
            return true;
    return false;
}

// ---- the end of a save

void TVCPlatformYoutube::finishSave(bool ok, const ResultCallback &callback, QObject *receiver)
{
    // Only a successful result changes the selection. After an upload the cached picture for this
    // broadcast is replaced by the new one, and the thumbnail is fetched again from its URL, so
    // the cache does not go on showing the old one.
    const ResultCallback complete = [this, callback](bool result) {
        if (result) {
            setSelectData(workData);
            if (thumbnailUploaded) {
                thumbnailCache[selectData.id].first = selectData.thumbnail;
                downloadThumbnail(nullptr, selectData.thumbnailUrl, this, true);
            }
        }
        callback(result);
    };
    // A broadcast created by this save has no picture on YouTube yet, so its thumbnail goes up
    // even when the user did not change it since the last selection.
    const bool preparingNew = workData.isNormalLive && liveStatusNow() == TVCPlatformApi::PrepareLive;
    // QPixmap copies share a cacheKey until one is altered, so an untouched picture is recognised
    // without comparing pixels. An empty id or a null pixmap means there is nothing to upload to
    // or from.
    if (ok && !workData.id.isEmpty() && !workData.thumbnail.isNull()
        && (preparingNew || workData.thumbnail.cacheKey() != currentBroadcastData().thumbnail.cacheKey())) {
        // The flag is set before the request because complete reads it when the upload answers.
        thumbnailUploaded = true;
        requestUploadImage(workData.thumbnail, complete, receiver);
        return;
    }
    complete(ok);
}
