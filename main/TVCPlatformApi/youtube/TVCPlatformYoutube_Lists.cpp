// The channel's upcoming broadcasts (for the dialog and for the schedule overview), the video
// categories, the selected broadcast read again, and the thumbnails with their cache.
#include "TVCPlatformYoutube.h"

#include "ChannelCommonFunctions.h"
#include "ChannelStatusHandling.h"
#include "TVCAPIYoutube.h"
#include "TVCAPIZorbi.h"
#include "TVCChannelDataAPI.h"
#include "TVCDateTime.h"
#include "channel-data.h"
#include "log-setup.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>

namespace {

const char *kModule = "PlatformService";

// The latest thumbnail download of the process; only its result is taken.
int64_t g_thumbnailDownloads = 0;

QJsonArray itemsOf(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("items")).toArray();
}

} // namespace

TVCPlatformYoutube::FailureCallback TVCPlatformYoutube::failureOf(const ResultCallback &callback, int requestType,
                                                                  bool showAlert, int64_t generation)
{
    return [this, callback, requestType, showAlert, generation](int status, const QByteArray &body,
                                                                QNetworkReply::NetworkError error) {
        if (generation >= 0 && generation != scheduleRequestGeneration)
            return;
        if (showAlert)
            showApiErrorAlert(status, int(error), body, requestType);
        if (callback)
            callback(false);
    };
}

bool TVCPlatformYoutube::readItems(const QByteArray &body, const char *caller, bool showAlert,
                                   const ResultCallback &callback, QJsonArray &items)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject())
        items = itemsOf(doc.object());
    if (doc.isObject() && !items.isEmpty())
        return true;
    TVC_ERROR(kModule, "TVCPlatformYoutube::%s failed, %s", caller, doc.isObject() ? "item count is zero" : "doc is not object");
    if (!doc.isObject() && showAlert)
        showApiErrorAlert(int(TVCPlatformApiResult::Failed));
    if (callback)
        callback(false);
    return false;
}

// ---- the upcoming broadcasts

void TVCPlatformYoutube::requestScheduleList(const ResultCallback &callback, QObject *receiver, bool showAlert)
{
    const int64_t generation = ++scheduleRequestGeneration;
    TVCAPIYoutube::requestScheduleList(
        receiver,
        [this, generation, callback, receiver, showAlert](const QByteArray &body) {
            if (generation != scheduleRequestGeneration)
                return;
            dealScheduleListSucceed(body, callback, receiver, showAlert);
        },
        failureOf(callback, 0, showAlert, generation),
        1);
}

void TVCPlatformYoutube::readScheduleItems(const QJsonArray &items, QList<TVCYoutubeBroadcastData> &into,
                                           TVCYoutubeBroadcastData *saved, bool *found, const char *caller)
{
    TVC_INFO(kModule, "TVCPlatformYoutube::%ssucceed with itemCount:%i", caller, int(items.size()));
    QString ignored;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        if (item.value(QStringLiteral("snippet")).toObject().value(QStringLiteral("isDefaultBroadcast")).toBool())
            continue;
        const TVCYoutubeBroadcastData data = TVCYoutubeBroadcastData::fromBroadcastJson(item);
        if (data.boundStreamId.isEmpty()) {
            ignored += data.title + QStringLiteral(",   ");
            continue;
        }
        into.append(data);
        if (saved && data.id == saved->id) {
            *found = true;
            if (thumbnailCache.contains(saved->id))
                saved->thumbnail = thumbnailCache.value(saved->id).first;
        }
    }
    if (!ignored.isEmpty())
        TVC_INFO(kModule, "TVCPlatformYoutube::%ssucceed with ignore titles:%s", caller, ignored.toUtf8().constData());
}

void TVCPlatformYoutube::dealScheduleListSucceed(const QByteArray &body, const ResultCallback &callback,
                                                 QObject *receiver, bool showAlert)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject()) {
        TVC_ERROR(kModule, "%s", "TVCPlatformYoutube::dealScheduleListSucceed failed, doc is not object");
        if (showAlert)
            showApiErrorAlert(int(TVCPlatformApiResult::Failed));
        if (callback)
            callback(false);
        return;
    }
    TVCYoutubeBroadcastData saved = currentBroadcastData();
    scheduleDatas.clear();
    bool found = false;
    readScheduleItems(itemsOf(doc.object()), scheduleDatas, &saved, &found, "dealScheduleListSucceed");
    // The selected scheduled broadcast stays offered when YouTube no longer lists it.
    if (!found && !saved.isNormalLive)
        scheduleDatas.append(saved);
    sortScheduleList();
    if (scheduleDatas.isEmpty()) {
        if (callback)
            callback(true);
        return;
    }
    requestCategoryID(callback, true, receiver, showAlert);
}

void TVCPlatformYoutube::sortScheduleList()
{
    QList<TVCYoutubeBroadcastData> sorted = scheduleDatas;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TVCYoutubeBroadcastData &a, const TVCYoutubeBroadcastData &b) {
        return a.startTime > b.startTime;
    });
    // Those still to start, the soonest first, then those whose start has passed, the latest first.
    const int64_t now = tvc_now_time_t();
    scheduleDatas.clear();
    for (const TVCYoutubeBroadcastData &entry : qAsConst(sorted)) {
        if (entry.startTime >= now)
            scheduleDatas.prepend(entry);
        else
            scheduleDatas.append(entry);
    }
}

void TVCPlatformYoutube::requestCategoryID(const ResultCallback &callback, bool forAll, QObject *receiver, bool showAlert)
{
    const int64_t generation = scheduleRequestGeneration;
    TVCAPIYoutube::requestCategoryID(
        receiver,
        [this, generation, callback, forAll, showAlert](const QByteArray &body) {
            if (generation != scheduleRequestGeneration)
                return;
            dealCategoriesRequestDatas(body, callback, forAll, showAlert);
        },
        failureOf(callback, 0, showAlert, generation),
        1, forAll);
}

void TVCPlatformYoutube::dealCategoriesRequestDatas(const QByteArray &body, const ResultCallback &callback,
                                                    bool forAll, bool showAlert)
{
    QJsonArray items;
    if (!readItems(body, "dealCategoriesRequestDatas", showAlert, callback, items))
        return;
    if (!forAll) {
        const QJsonObject video = items.first().toObject();
        selectData.categoryId = video.value(QStringLiteral("snippet")).toObject().value(QStringLiteral("categoryId")).toString();
        selectData.setVideoExtras(video);
        setSelectData(selectData);
        if (callback)
            callback(true);
        return;
    }
    for (const QJsonValue &value : items) {
        const QJsonObject video = value.toObject();
        const QString id = video.value(QStringLiteral("id")).toString();
        for (TVCYoutubeBroadcastData &entry : scheduleDatas) {
            if (entry.id != id)
                continue;
            entry.categoryId = video.value(QStringLiteral("snippet")).toObject().value(QStringLiteral("categoryId")).toString();
            entry.setVideoExtras(video);
        }
    }
    if (callback)
        callback(true);
}

void TVCPlatformYoutube::requestCategoryList(const ResultCallback &callback, QObject *receiver)
{
    if (!categories.isEmpty()) {
        emit onGetCategorys();
        if (callback)
            callback(true);
        return;
    }
    TVCAPIYoutube::requestCategoryList(
        receiver,
        [this, callback](const QByteArray &body) {
            categories.clear();
            const QJsonDocument doc = QJsonDocument::fromJson(body);
            if (!doc.isObject()) {
                TVC_ERROR(kModule, "%s", "TVCPlatformYoutube::dealCategoriesSucceed failed, doc is not object");
                showApiErrorAlert(int(TVCPlatformApiResult::Failed));
            } else {
                for (const QJsonValue &value : itemsOf(doc.object())) {
                    const QJsonObject item = value.toObject();
                    const QJsonObject snippet = item.value(QStringLiteral("snippet")).toObject();
                    if (snippet.value(QStringLiteral("assignable")).toBool())
                        categories.append({item.value(QStringLiteral("id")).toString(),
                                           snippet.value(QStringLiteral("title")).toString()});
                }
                if (categories.isEmpty())
                    TVC_ERROR(kModule, "%s", "TVCPlatformYoutube::dealCategoriesSucceed failed, item count is zero");
                emit onGetCategorys();
            }
            if (callback)
                callback(!categories.isEmpty());
        },
        failureOf(callback, 0),
        1);
}

void TVCPlatformYoutube::requestCurrentSelectData(const ResultCallback &callback, QObject *receiver)
{
    TVCAPIYoutube::requestCurrentSelectData(
        receiver,
        [this, callback, receiver](const QByteArray &body) {
            TVC_INFO(kModule, "%s", "TVCPlatformYoutube::dealCurrentSelectDataSucceedsucceed");
            QJsonArray items;
            if (!readItems(body, "dealCurrentSelectDataSucceed", true, callback, items))
                return;
            const bool wasNormal = selectData.isNormalLive;
            const QPixmap thumbnail = selectData.thumbnail;
            const QString oldPrivacy = selectData.privacyStatus;
            selectData = TVCYoutubeBroadcastData::fromBroadcastJson(items.first().toObject());
            selectData.isNormalLive = wasNormal;
            selectData.thumbnail = thumbnail;
            if (oldPrivacy.compare(QLatin1String("private"), Qt::CaseInsensitive) == 0
                && oldPrivacy.compare(selectData.privacyStatus, Qt::CaseInsensitive) != 0)
                emit privateChangedToOther();
            // Called back once: after the video's fields, or with its failure.
            requestCategoryID(
                [callback](bool ok) {
                    if (callback)
                        callback(ok);
                },
                false, receiver, true);
        },
        failureOf(callback, 0),
        1);
}

// ---- the schedule overview

void TVCPlatformYoutube::requestScheduleListByGuidePage(const ResultCallback &callback, QObject *receiver)
{
    TVCAPIYoutube::requestScheduleList(
        receiver,
        [this, callback](const QByteArray &body) {
            guideScheduleDatas.clear();
            const QJsonDocument doc = QJsonDocument::fromJson(body);
            if (!doc.isObject()) {
                TVC_ERROR(kModule, "%s", "TVCPlatformYoutube::dealScheduleListGuidePageSucceed failed, doc is not object");
                if (callback)
                    callback(false);
                return;
            }
            readScheduleItems(itemsOf(doc.object()), guideScheduleDatas, nullptr, nullptr,
                              "dealScheduleListGuidePageSucceed");
            if (callback)
                callback(true);
        },
        [this, callback](int status, const QByteArray &body, QNetworkReply::NetworkError error) {
            guideScheduleDatas.clear();
            TVC_ERROR(kModule, "TVCPlatformYoutube::requestScheduleListByGuidePage failed: statusCode = %d, networkError = %d",
                      status, int(error));
            const int kind = classifyApiError(status, int(error), body, 0);
            if (kind == int(TVCPlatformApiResult::TokenExpired))
                selectedSchedule = ChannelData::createDefaultChannelInfo(getChannelName(), 1);
            else if (kind == int(TVCPlatformApiResult::NetworkError))
                selectedSchedule = ChannelData::createDefaultChannelInfo(getChannelName(), 2);
            if (callback)
                callback(false);
        },
        1);
}

void TVCPlatformYoutube::updateScheduleList()
{
    requestScheduleListByGuidePage([this](bool) { emit scheduleListUpdateFinished(); }, this);
}

void TVCPlatformYoutube::fillScheduleList()
{
    scheduleList.clear();
    for (const TVCYoutubeBroadcastData &entry : qAsConst(guideScheduleDatas))
        scheduleList.append(QVariantMap{{channel_data::g_timeStamp, qint64(entry.startTime)},
                                        {channel_data::g_nickName, entry.title},
                                        {channel_data::g_channelUUID, getChannelUUID()},
                                        {channel_data::g_channelName, QStringLiteral("YouTube")}});
}

// ---- thumbnails

void TVCPlatformYoutube::downloadThumbnail(const std::function<void()> &callback, const QString &url, QObject *receiver,
                                           bool keepCachedPixmap)
{
    if (url.isEmpty() || currentBroadcastData().id.isEmpty())
        return;
    const int64_t download = ++g_thumbnailDownloads;
    TVCAPIZorbi::downloadImageAsync(
        receiver, url,
        [this, download, callback, keepCachedPixmap](bool ok, const QString &path) {
            if (download == g_thumbnailDownloads) {
                onThumbnailDownloaded(ok, path, keepCachedPixmap);
                if (callback)
                    callback();
            }
            if (!path.isEmpty() && QFile::exists(path))
                QFile::remove(path);
        },
        true);
}

void TVCPlatformYoutube::onThumbnailDownloaded(bool ok, const QString &path, bool keepCachedPixmap)
{
    if (!ok)
        return;
    const QString id = currentBroadcastData().id;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    const bool seen = !id.isEmpty() && thumbnailCache.contains(id) && thumbnailCache.value(id).second.contains(digest);
    if (!seen) {
        QPixmap loaded;
        loaded.loadFromData(bytes);
        QPair<QPixmap, QString> &entry = thumbnailCache[id];
        entry.second += QStringLiteral(", ") + digest;
        if (!keepCachedPixmap) {
            entry.first = loaded;
            currentBroadcastData().thumbnail = loaded;
        }
    } else if (currentBroadcastData().thumbnail.isNull()) {
        currentBroadcastData().thumbnail = thumbnailCache.value(id).first;
    }
}

void TVCPlatformYoutube::requestUploadImage(const QPixmap &pixmap, const ResultCallback &callback, QObject *receiver)
{
    const QString path = ChannelData::getTmpCacheDir() + QStringLiteral("/%1.png").arg(QUuid::createUuid().toString());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        pixmap.save(&file, "PNG");
        file.close();
    }
    TVC_INFO(kModule, "%s", "TVCPlatformYoutube::requestUploadImage start");
    const QString id = workData.id;
    TVCAPIYoutube::uploadImage(receiver, path, [this, path, pixmap, id, callback](TVCPlatformApiResult result, const QString &) {
        if (QFile::exists(path))
            QFile::remove(path);
        if (result != TVCPlatformApiResult::Success)
            showApiErrorAlert(int(result));
        thumbnailCache[id].first = pixmap;
        if (callback)
            callback(result == TVCPlatformApiResult::Success);
    });
}
