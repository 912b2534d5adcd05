// The TV platform's lives: the schedule list and its notice, saving the dialog's choice, the
// stream information, the quick start of a new live, the opening of a scheduled one once the
// service sees the stream, the live status, and the modification and close of a live.
#include "TVCPlatformKeltoTV.h"

#include "KeltoTVLog_p.h"
#include "TVCChannelDataAPI.h"
#include "TVCDateTime.h"
#include "TVCMainWindow.h"
#include "TVCPlatformApi.h"
#include "TVCScheduledLiveNotice.h"
#include "channel-data.h"
#include "frontkit-platforms.h"
#include "live-objects.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cstdlib>

using namespace keltotv;

namespace {

QString jsonText(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

qint64 jsonCount(const QJsonObject &object, const char *key)
{
    return qint64(object.value(QLatin1String(key)).toDouble());
}

// A request's failure as the operation's own callback reports it.
TVCPlatformKeltoTV::FailCallback failsAs(const std::function<void(bool)> &callback)
{
    return [callback](bool, int) {
        if (callback)
            callback(false);
    };
}

TVCPlatformKeltoTV::FailCallback failsWithCode(const TVCPlatformKeltoTV::ResultCallback &callback)
{
    return [callback](bool, int code) {
        if (callback)
            callback(false, code);
    };
}

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

// The service's own time zone, whatever the machine's; no process locale is touched.
QString serviceTime(qint64 secs)
{
    return QLocale::c().toString(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC), QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
           + QStringLiteral("+09:00");
}

} // namespace

// ---- the schedule

QPair<QString, QString> TVCPlatformKeltoTV::scheduleWindow(qint64 nowSecs, int secondsBefore, int secondsAfter)
{
    const qint64 t = nowSecs + 32400;
    return {serviceTime(t - secondsBefore), serviceTime(t + secondsAfter)};
}

void TVCPlatformKeltoTV::getScheduleList(const ListCallback &callback, QObject *receiver, bool showAlert,
                                         bool alertOther, bool notifyExpired)
{
    KTV_INFO("Kelto TV get schedule live list, channel: %s", personal(getDisplayName()));
    getScheduleList(1800, 259200, callback, receiver, showAlert, alertOther, notifyExpired);
}

void TVCPlatformKeltoTV::getScheduleList(const CodeListCallback &callback, QObject *receiver, bool showAlert,
                                         bool alertOther, bool notifyExpired)
{
    KTV_INFO("Kelto TV get schedule live list, channel: %s", personal(getDisplayName()));
    sendScheduleList(1800, 259200, callback, receiver, showAlert, alertOther, notifyExpired);
}

void TVCPlatformKeltoTV::getScheduleList(int secondsBefore, int secondsAfter, const ListCallback &callback,
                                         QObject *receiver, bool showAlert, bool alertOther, bool notifyExpired)
{
    sendScheduleList(
        secondsBefore, secondsAfter,
        [callback](bool ok, int, const QList<LiveInfo> &list) {
            if (callback)
                callback(ok, list);
        },
        receiver, showAlert, alertOther, notifyExpired);
}

void TVCPlatformKeltoTV::sendScheduleList(int secondsBefore, int secondsAfter, const CodeListCallback &callback,
                                          QObject *receiver, bool showAlert, bool alertOther, bool notifyExpired)
{
    const QPair<QString, QString> window =
        scheduleWindow(QDateTime::currentSecsSinceEpoch(), secondsBefore, secondsAfter);
    const QString pattern = TVCNetUrlValues::CHANNEL_KELTOTV_GET_LIVES_ACT();
    const QPointer<TVCPlatformKeltoTV> self(this);
    const tvc::ObjectGuard platformGuard = tvc_object_guard(this);
    const tvc::ObjectGuard target = tvc_object_guard(receiver);
    // The answer comes once more through the main thread, while everything it needs still exists.
    const auto deliver = [platformGuard, target, callback](bool ok, int code, const QList<LiveInfo> &list) {
        QObject *app = QCoreApplication::instance();
        const tvc::ObjectGuard appGuard = tvc_object_guard(app);
        const auto alive = [appGuard, platformGuard, target]() {
            return tvc_object_is_valid(appGuard) && tvc_object_is_valid(platformGuard)
                   && tvc_object_is_null_or_valid(target, nullptr);
        };
        if (!alive())
            return;
        tvc_async_invoke(app, [alive, callback, ok, code, list]() {
            if (alive() && callback)
                callback(ok, code, list);
        });
    };
    const FailCallback fail = [deliver](bool, int code) { deliver(false, code, {}); };
    if (pattern.isEmpty()) {
        failNotConfigured("KeltoTvLivesUrl", receiver, showAlert, fail);
        return;
    }
    postJson(serviceUrl(pattern, getSubChannelId(), true, true),
             {{QStringLiteral("fromDate"), window.first}, {QStringLiteral("toDate"), window.second}},
             "Kelto TV get schedule live list",
             [self, receiver, deliver](const QJsonDocument &doc) {
                 if (!self)
                     return;
                 QList<LiveInfo> list;
                 QStringList thumbnails;
                 for (const QJsonValue &value : doc.object().value(QStringLiteral("meta")).toArray()) {
                     list.append(LiveInfo(value.toObject()));
                     thumbnails.append(list.last().thumbnailImageUrl);
                 }
                 if (list.isEmpty()) {
                     deliver(true, 0, list);
                     return;
                 }
                 self->downloadImages(thumbnails, receiver,
                                      [list, deliver](const QList<QPair<bool, QString>> &files) mutable {
                                          for (int i = 0; i < files.size() && i < list.size(); ++i)
                                              if (files.at(i).first)
                                                  list[i].thumbnailPath = files.at(i).second;
                                          deliver(true, 0, list);
                                      });
             },
             fail, receiver, 1, {}, notifyExpired, showAlert, alertOther);
}

void TVCPlatformKeltoTV::checkScheduleLiveValid(int oliveId, const std::function<void(bool ok, bool valid)> &callback)
{
    KTV_INFO("Kelto TV check schedule live is valid, channel: %s", personal(getDisplayName()));
    getScheduleList(
        [oliveId, callback](bool ok, const QList<LiveInfo> &list) {
            const bool valid = ok && std::any_of(list.cbegin(), list.cend(),
                                                 [oliveId](const LiveInfo &live) { return live.oliveId == oliveId; });
            if (callback)
                callback(ok, valid);
        },
        this, true, true, true);
}

void TVCPlatformKeltoTV::onShowScheLiveNotice()
{
    if (scheduleNoticeShown)
        return;
    KTV_INFO("Kelto TV check schedule live notice, channel: %s", personal(getDisplayName()));
    const QPointer<TVCPlatformKeltoTV> self(this);
    getScheduleList(
        0, 1800,
        [self](bool ok, const QList<LiveInfo> &list) {
            if (!self || !ok || list.isEmpty())
                return;
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            const LiveInfo *chosen = &list.first();
            for (const LiveInfo &live : list)
                if (std::llabs(now - live.startDate) < std::llabs(now - chosen->startDate))
                    chosen = &live;
            self->showScheduleLiveNotice(*chosen);
        },
        this, false, false, true);
}

void TVCPlatformKeltoTV::showScheduleLiveNotice(const LiveInfo &entry)
{
    KTV_INFO("Kelto TV show schedule live notice, channel: %s", personal(getDisplayName()));
    scheduleNoticeShown = true;
    TVCScheLiveNotice notice(entry.title, tvc_format_time_utc(entry.startDate / 1000), TVCMainWindow::Get());
    notice.exec();
}

// ---- the dialog's choice and the stream

void TVCPlatformKeltoTV::saveLiveInfo(const QList<LiveInfo> &list, int oliveId, bool rehearsal, const QString &title,
                                      const QString &thumbnailPath, const ResultCallback &callback)
{
    if (oliveId != selectedLiveId) {
        selectedLiveId = oliveId;
        liveInfos = list;
    }
    LiveInfo &live = resetPrepareLiveInfo();
    live.isRehearsal = rehearsal;
    live.title = isBlank(title) ? getNewLiveInfo().title : title;
    if (live.thumbnailPath != thumbnailPath) {
        // A new image is uploaded before the quick start.
        live.thumbnailPath = thumbnailPath;
        live.thumbnailImageUrl.clear();
    }
    setTitle(live.title.toStdString());

    TVCPlatformApi *api = TVCPlatformApi::instance();
    if (!api || api->getLiveStatus() != TVCPlatformApi::PrepareLive) {
        if (callback)
            callback(true, 0);
        return;
    }
    const QPointer<TVCPlatformKeltoTV> self(this);
    getStreamInfo(
        [self, callback](bool ok, bool, int code) {
            if (!self)
                return;
            if (!ok) {
                if (callback)
                    callback(false, code);
                return;
            }
            LiveInfo &prepared = self->getPrepareLiveInfo();
            if (prepared.isScheduled) {
                self->getOpenedLiveInfo().liveId = prepared.oliveId;
                if (callback)
                    callback(true, 0);
                return;
            }
            self->immediateLive(
                [self, callback](bool ok2, int code2) {
                    if (!ok2 && self)
                        self->clearLive();
                    if (callback)
                        callback(ok2, ok2 ? 0 : code2);
                },
                false, false, false);
        },
        "Kelto TV get stream key", false);
}

void TVCPlatformKeltoTV::getStreamInfo(const StreamCallback &callback, const char *logName, bool alertOther)
{
    KTV_INFO("%s, channel: %s", logName, personal(getDisplayName()));
    const FailCallback fail = [callback](bool, int code) {
        if (callback)
            callback(false, false, code);
    };
    const QString pattern = TVCNetUrlValues::CHANNEL_KELTOTV_GET_STREAM_INFO_ACT();
    if (pattern.isEmpty()) {
        failNotConfigured("KeltoTvStreamInfoUrl", this, true, fail);
        return;
    }
    const QPointer<TVCPlatformKeltoTV> self(this);
    getJson(serviceUrl(pattern, getSubChannelId(), true, true), logName,
            [self, callback](const QJsonDocument &doc) {
                if (!self)
                    return;
                const QJsonObject root = doc.object();
                const QString key = jsonText(root, "streamKey");
                const QString server = jsonText(root, "serverUrl");
                const bool publishing = root.value(QStringLiteral("publishing")).toBool();
                KTV_INFO("Kelto TV stream info, stream key: %s, server url: %s, publishing: %s channel: %s",
                         tvc_masking_person_info(key).toUtf8().constData(), server.toUtf8().constData(),
                         publishing ? "true" : "false", personal(self->getDisplayName()));
                self->streamUrl = server.toStdString();
                self->streamKey = key.toStdString();
                if (TVCPlatformApi *api = TVCPlatformApi::instance())
                    api->checkPresetRtmpDirectPush();
                if (callback)
                    callback(true, publishing, 0);
            },
            fail, this, 1, {}, true, true, alertOther);
}

void TVCPlatformKeltoTV::checkStreamPublishing(const StreamCallback &callback)
{
    KTV_INFO("Kelto TV check stream publishing, channel: %s", personal(getDisplayName()));
    getStreamInfo(callback, "Kelto TV check stream publishing", true);
}

// ---- a new live

void TVCPlatformKeltoTV::immediateLive(const ResultCallback &callback, bool share1, bool share2, bool alertOther)
{
    KTV_INFO("Kelto TV immediate live, channel: %s", personal(getDisplayName()));
    const QPointer<TVCPlatformKeltoTV> self(this);
    const ResultCallback polling = [self, callback](bool ok, int code) {
        if (ok && self)
            self->startStatusPolling();
        if (callback)
            callback(ok, ok ? 0 : code);
    };
    LiveInfo &live = getPrepareLiveInfo();
    if (!live.thumbnailPath.isEmpty() && live.thumbnailImageUrl.isEmpty()) {
        uploadImage(live.thumbnailPath, [self, polling, callback, share1, share2, alertOther](bool ok,
                                                                                             const QString &imageUrl) {
            if (!self)
                return;
            if (!ok) {
                if (callback)
                    callback(false, -10000);
                return;
            }
            self->getPrepareLiveInfo().thumbnailImageUrl = imageUrl;
            self->quickStart(polling, share1, share2, alertOther);
        });
        return;
    }
    quickStart(polling, share1, share2, alertOther);
}

void TVCPlatformKeltoTV::quickStart(const ResultCallback &callback, bool share1, bool share2, bool alertOther)
{
    KTV_INFO("Kelto TV quick start, channel: %s", personal(getDisplayName()));
    const FailCallback fail = failsWithCode(callback);
    const QString pattern = TVCNetUrlValues::CHANNEL_KELTOTV_QUICK_START_ACT();
    if (pattern.isEmpty()) {
        failNotConfigured("KeltoTvQuickStartUrl", this, true, fail);
        return;
    }
    const LiveInfo &live = getPrepareLiveInfo();
    QJsonObject body{{QStringLiteral("title"), live.title},
                     {QStringLiteral("rehearsalYn"), live.isRehearsal ? QStringLiteral("Y") : QStringLiteral("N")},
                     {QStringLiteral("thumbnailImageUrl"), stringOrNull(live.thumbnailImageUrl)}};
    if (!live.isRehearsal && (share1 || share2))
        body.insert(QStringLiteral("share"), QJsonObject());
    const QPointer<TVCPlatformKeltoTV> self(this);
    postJson(serviceUrl(pattern, getSubChannelId(), true, true), body, "Post Kelto TV quick start",
             [self, callback](const QJsonDocument &doc) {
                 if (!self)
                     return;
                 const QJsonObject root = doc.object();
                 const QJsonObject comments = root.value(QStringLiteral("liveCommentOptions")).toObject();
                 const QJsonObject model = root.value(QStringLiteral("oliveModel")).toObject();
                 const QJsonObject link = model.value(QStringLiteral("link")).toObject();
                 OpenedLiveInfo &opened = self->getOpenedLiveInfo();
                 opened.readCommentOptions(comments);
                 opened.liveId = model.value(QStringLiteral("id")).toInt();
                 self->takeLiveLinks(link);
                 if (callback)
                     callback(true, 0);
             },
             fail, this, 1, {}, true, true, alertOther);
}

void TVCPlatformKeltoTV::takeLiveLinks(const QJsonObject &link)
{
    OpenedLiveInfo &opened = getOpenedLiveInfo();
    opened.pcLiveUrl = jsonText(link, "pcLiveUrl");
    opened.mobileLiveUrl = jsonText(link, "mobileLiveUrl");
    store()->setValueOfChannel(getChannelUUID(), channel_data::g_shareUrl, opened.pcLiveUrl);
}

// ---- a scheduled live

void TVCPlatformKeltoTV::startScheduledLive(const ResultCallback &callback, bool share1, bool share2)
{
    KTV_INFO("Kelto TV schedule live, channel: %s", personal(getDisplayName()));
    publishingRetryCount = 0;
    stopTimers();
    openWhenPublishing(callback, share1, share2);
}

void TVCPlatformKeltoTV::openWhenPublishing(const ResultCallback &callback, bool share1, bool share2)
{
    const QPointer<TVCPlatformKeltoTV> self(this);
    checkStreamPublishing([self, callback, share1, share2](bool ok, bool publishing, int code) {
        if (!self)
            return;
        if (!ok) {
            if (callback)
                callback(false, code);
            return;
        }
        if (publishing) {
            self->openLive(
                [self, callback](bool opened, int openCode) {
                    if (!self)
                        return;
                    if (!opened) {
                        if (callback)
                            callback(false, openCode);
                        return;
                    }
                    self->getLiveCommentOptions([self, callback](bool read, int readCode) {
                        if (!self)
                            return;
                        if (read) {
                            self->startStatusPolling();
                            if (callback)
                                callback(true, 0);
                            return;
                        }
                        store()->setValueOfChannel(self->getChannelUUID(), channel_data::g_shareUrl, QString());
                        self->closeLive([callback, readCode](bool) {
                            if (callback)
                                callback(false, readCode);
                        });
                        self->publishingRetryCount = 0;
                        self->stopTimers();
                    });
                },
                share1, share2);
            return;
        }
        if (self->publishingRetryCount >= kMaxPublishingRetries) {
            if (callback)
                callback(false, -10000);
            return;
        }
        KTV_INFO("Kelto TV stream is not publishing, wait 5s and retry, channel: %s",
                 personal(self->getDisplayName()));
        delete self->publishingRetryTimer;
        self->publishingRetryTimer = new QTimer(self.data());
        self->publishingRetryTimer->setSingleShot(true);
        TVCPlatformKeltoTV *tv = self.data();
        connect(self->publishingRetryTimer, &QTimer::timeout, tv,
                [tv, callback, share1, share2]() { tv->openWhenPublishing(callback, share1, share2); });
        self->publishingRetryTimer->start(tvc_platform_timer_ms(intervals.publishingRetryMs));
        ++self->publishingRetryCount;
    });
}

void TVCPlatformKeltoTV::openLive(const ResultCallback &callback, bool share1, bool share2)
{
    KTV_INFO("Kelto TV open live, channel: %s", personal(getDisplayName()));
    const int id = getOpenedLiveId();
    if (id < 0) {
        KTV_ERROR("Kelto TV open live failed, live id invalid, channel: %s", personal(getDisplayName()));
        if (callback)
            callback(false, 0);
        return;
    }
    const FailCallback fail = failsWithCode(callback);
    const QString pattern = TVCNetUrlValues::CHANNEL_KELTOTV_OPEN_ACT();
    if (pattern.isEmpty()) {
        failNotConfigured("KeltoTvOpenUrl", this, true, fail);
        return;
    }
    QJsonObject body;
    if (share1 || share2)
        body.insert(QStringLiteral("share"), QJsonObject());
    const QPointer<TVCPlatformKeltoTV> self(this);
    postJson(serviceUrl(pattern, QString::number(id), false, false), body, "Post Kelto TV live open",
             [self, callback](const QJsonDocument &doc) {
                 if (!self)
                     return;
                 const QJsonObject root = doc.object();
                 const QJsonObject link = root.value(QStringLiteral("link")).toObject();
                 OpenedLiveInfo &opened = self->getOpenedLiveInfo();
                 opened.pv = jsonCount(root.value(QStringLiteral("currentStat")).toObject(), "pv");
                 self->takeLiveLinks(link);
                 if (callback)
                     callback(true, 0);
             },
             fail, this, 0, {}, true, true, true);
}

// ---- a live that runs

void TVCPlatformKeltoTV::modifyLiveInfo(const QString &title, const QString &thumbnailImageUrl,
                                        const std::function<void(bool)> &callback)
{
    KTV_INFO("Kelto TV modify live info, channel: %s", personal(getDisplayName()));
    const FailCallback fail = failsAs(callback);
    const QString pattern = TVCNetUrlValues::CHANNEL_KELTOTV_MODIFY_ACT();
    if (pattern.isEmpty()) {
        failNotConfigured("KeltoTvModifyUrl", nullptr, true, fail);
        return;
    }
    const QPointer<TVCPlatformKeltoTV> self(this);
    postJson(serviceUrl(pattern, QString::number(getOpenedLiveId()), false, true),
             {{QStringLiteral("title"), title}, {QStringLiteral("thumbnailImageUrl"), thumbnailImageUrl}},
             "Kelto TV modify live info",
             [self, callback](const QJsonDocument &doc) {
                 if (!self)
                     return;
                 LiveInfo &live = self->getPrepareLiveInfo();
                 live.title = jsonText(doc.object(), "title");
                 live.thumbnailImageUrl = jsonText(doc.object(), "thumbnail");
                 if (callback)
                     callback(true);
             },
             fail, nullptr, 1, {}, true, true, true);
}

void TVCPlatformKeltoTV::closeLive(const std::function<void(bool)> &callback)
{
    KTV_INFO("Kelto TV close live, channel: %s", personal(getDisplayName()));
    const int id = getOpenedLiveId();
    if (id < 0) {
        KTV_ERROR("Kelto TV close live failed, live id invalid, channel: %s", personal(getDisplayName()));
        if (callback)
            callback(true);
        return;
    }
    const FailCallback fail = failsAs(callback);
    const QString pattern = TVCNetUrlValues::CHANNEL_KELTOTV_CLOSE_ACT();
    if (pattern.isEmpty()) {
        failNotConfigured("KeltoTvCloseUrl", this, false, fail);
        return;
    }
    const QPointer<TVCPlatformKeltoTV> self(this);
    postJson(serviceUrl(pattern, QString::number(id), false, false), QJsonObject(), "Kelto TV close live",
             [self, callback](const QJsonDocument &) {
                 if (!self)
                     return;
                 self->clearLive();
                 if (callback)
                     callback(true);
             },
             fail, this, 1, {}, true, false, true);
}

void TVCPlatformKeltoTV::getLiveStatus(const StatusCallback &callback)
{
    KTV_INFO("Kelto TV get live status, channel: %s", personal(getDisplayName()));
    const int id = getOpenedLiveId();
    if (id < 0) {
        KTV_ERROR("Kelto TV get live status failed, live id invalid, channel: %s", personal(getDisplayName()));
        if (callback)
            callback(false, 0, 0, 0, false);
        return;
    }
    const FailCallback fail = [callback](bool, int) {
        if (callback)
            callback(false, 0, 0, 0, false);
    };
    const QString pattern = TVCNetUrlValues::CHANNEL_KELTOTV_STATUS_ACT();
    if (pattern.isEmpty()) {
        failNotConfigured("KeltoTvStatusUrl", this, false, fail);
        return;
    }
    const OpenedLiveInfo &opened = *openedLiveInfo;
    const QVariantMap headers{{QStringLiteral("ticket"), opened.ticketId},
                              {QStringLiteral("objectId"), opened.objectId},
                              {QStringLiteral("templateId"), opened.templateId},
                              {QStringLiteral("lang"), QStringLiteral("ko")}};
    const QPointer<TVCPlatformKeltoTV> self(this);
    getJson(serviceUrl(pattern, QString::number(id), false, true), "Kelto TV get live status",
            [self, callback](const QJsonDocument &doc) {
                if (!self)
                    return;
                const QJsonObject root = doc.object();
                const qint64 pv = jsonCount(root, "pv");
                const qint64 likes = jsonCount(root, "likeCount");
                const qint64 comments = jsonCount(root, "commentCount");
                // The records may have gone meanwhile: then nothing is stored.
                if (self->openedLiveInfo) {
                    self->openedLiveInfo->pv = pv;
                    self->openedLiveInfo->likeCount = likes;
                    self->openedLiveInfo->commentCount = comments;
                }
                store()->setValueOfChannel(self->getChannelUUID(), channel_data::g_viewers, QString::number(pv));
                const bool closed = jsonText(root, "status") == QLatin1String("CLOSED");
                if (callback)
                    callback(true, pv, likes, comments, closed);
            },
            fail, this, 1, headers, true, false, false);
}
