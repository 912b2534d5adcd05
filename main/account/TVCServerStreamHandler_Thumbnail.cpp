// The live thumbnail upload and the end request of a direct live.
#include "TVCServerStreamHandler.h"

#include "HttpFunctions.h"
#include "LoginUserInfo.h"
#include "Reply.h"
#include "Request.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformTalvo.h"
#include "account-urls.h"
#include "channel-data.h"
#include "frontkit.h"
#include "frontkit-callbacks.h"
#include "obs-ext-thumbnail.h"
#include "tracelog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>

#include <new>

namespace {

constexpr uint32_t kThumbnailWidth = 1280;
constexpr uint32_t kThumbnailHeight = 720;

// The fields hold raw char pointers, so line and videoSeq must stay alive as locals until
// tvc_logex returns. The text goes through "%s" because a URL may contain percent signs that would
// otherwise be read as format specifiers. The videoSeq field is left out while the sequence is
// empty.
void flowLog(const QString &text)
{
    const QByteArray line = text.toUtf8();
    const QByteArray videoSeq = TVCPlatformTalvo::instance()->getVideoSeq().toUtf8();
    tvc_log_fields_t fields{{"flow", "LiveStatus"}};
    if (!videoSeq.isEmpty())
        fields.emplace_back("videoSeq", videoSeq.constData());
    tvc_logex(false, TVC_LOG_INFO, "PlatformService", __FILE__, __LINE__, fields, 1, "%s", line.constData());
}

// A signed multipart POST with the session cookie; the replies are only logged.
tvc::http::Request liveRequest(const QString &url, const char *success, const char *failure)
{
    tvc::http::Request request;
    request.method(tvc::http::Method::Post)
        .hmacUrl(QUrl(url), tvc_account_gateway_key())
        // The user's token, as frontkit's tvc_get_talvo_token hands it out.
        .cookie(QStringLiteral("NEO_SES"), LoginUserInfo::instance()->getToken())
        .okResult([success](const tvc::http::Reply &) {
            tvc_info(false, "TVCHttpHelper", __FILE__, __LINE__, 1, "%s", success);
        })
        .failResult([failure](const tvc::http::Reply &reply) {
            const QByteArray body = reply.data();
            tvc_error(false, "TVCHttpHelper", __FILE__, __LINE__, 2, "%s, reason: %s", failure, body.constData());
        });
    return request;
}

} // namespace

TVCServerStreamHandler::~TVCServerStreamHandler() = default;

// Sets up the chain: a live that started requests a frame, the frame's arrival emits
// retriveImagefinished, and that runs uploadThumbnail. Call it once per object, because a second
// call would add duplicate connections and each live would be uploaded twice.
void TVCServerStreamHandler::connectThumbnail()
{
    connect(TVCPlatformApi::instance(), &TVCPlatformApi::liveStarted, this, [this](bool started) {
        if (started)
            requestThumbnail();
    });
    // The signal is emitted on a libobs thread. The queued connection moves the file writing and
    // the request to this object's own thread and lets the frame callback return without waiting
    // for them.
    connect(this, &TVCServerStreamHandler::retriveImagefinished, this, &TVCServerStreamHandler::uploadThumbnail,
            Qt::QueuedConnection);
}

void TVCServerStreamHandler::requestThumbnail()
{
    obs_thumbnail_request(kThumbnailWidth, kThumbnailHeight, &TVCServerStreamHandler::onThumbnailFrame, nullptr);
}

// Fetches the finished frame, copies it under the lock and only then announces it. The size comes
// from obs_thumbnail_retrieve, not from the callback's parameters. Both early returns come before
// there is a frame to hand back, so neither emits the signal nor calls obs_thumbnail_free.
bool TVCServerStreamHandler::onThumbnailFrame(void *, uint32_t, uint32_t, bool success)
{
    if (!success)
        return false;
    uint8_t *data = nullptr;
    uint32_t width = 0, height = 0;
    if (!obs_thumbnail_retrieve(&data, &width, &height))
        return false;
    TVCServerStreamHandler *self = instance();
    {
        // The main thread reads the frame under the same lock.
        std::lock_guard<std::mutex> lock(self->m_thumbnailLock);
        // Four bytes per RGBX pixel, widened to size_t before multiplying: 1280 x 720 x 4 is
        // 3,686,400 bytes. The buffer is reallocated only when this size changes, so later frames
        // of the same size reuse it.
        const size_t size = size_t(width) * height * 4;
        try {
            if (self->m_thumbnail.size() != size)
                self->m_thumbnail.assign(size, 0);
            std::copy(data, data + size, self->m_thumbnail.begin());
            self->m_thumbnailWidth = width;
            self->m_thumbnailHeight = height;
        } catch (const std::bad_alloc &) {
            // The frame is dropped; the previous one stays.
        }
    }
    emit self->retriveImagefinished();
    // Must follow the copy above, since data points into the buffer that is released here. The
    // signal's receiver reads m_thumbnail and never this buffer, so emitting first does no harm.
    obs_thumbnail_free();
    return true;
}

// path is set even when the result is false, and requestLiveDirectEnd relies on that to fill its
// form part. The file has one fixed name, so each save replaces the one before.
bool TVCServerStreamHandler::saveThumbnailFile(QString &path)
{
    path = tvc_get_user_path(QStringLiteral("TalvoCast/library/library_Policy_PC/thumbnail.png"));
    QImage image;
    {
        // The QImage built here only borrows the vector's memory, with rows of width x 4 bytes
        // (5120 for a width of 1280). copy() detaches it while the lock is held, so the slow
        // encoding and disk write below run unlocked and don't hold up the libobs thread.
        std::lock_guard<std::mutex> lock(m_thumbnailLock);
        if (!m_thumbnail.empty())
            image = QImage(m_thumbnail.data(), int(m_thumbnailWidth), int(m_thumbnailHeight), int(m_thumbnailWidth) * 4,
                           QImage::Format_RGBX8888)
                        .copy();
    }
    // Without a frame of this run a file left by an earlier run must not go out.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (image.isNull() || !image.save(path)) {
        QFile::remove(path);
        return false;
    }
    return true;
}

void TVCServerStreamHandler::uploadThumbnail()
{
    // With no frame there is nothing to send, so the upload is dropped. requestLiveDirectEnd
    // differs here: it sends its request with or without a picture.
    QString file;
    if (!saveThumbnailFile(file))
        return;
    const QString url = tvc_account_url("TALVO_API_BASE_ACT") + QStringLiteral("/live/thumbnail");
    tvc::http::Request request = liveRequest(url, "upload thumnail success", "upload thumnail failed");
    request.form(QStringLiteral("thumbnailFile"), file, true);

    QJsonObject live;
    TVCPlatformTalvo::instance()->fillVideoInfo(live);
    request.form(QStringLiteral("video.title"), live.value(QStringLiteral("video.title")).toString());
    request.form(QStringLiteral("video.channel"), live.value(QStringLiteral("video.channel")).toString());
    // Going through QVariant accepts the sequence as a JSON number or as a numeric string. A
    // missing value becomes 0.
    request.form(QStringLiteral("video.videoSeq"),
                 QString::number(live.value(QStringLiteral("video.videoSeq")).toVariant().toLongLong()));

    flowLog(QStringLiteral("upload thumnail request url:%1").arg(url));
    tvc::http::request(request);
}

void TVCServerStreamHandler::requestLiveDirectEnd()
{
    if (TVCChannelDataAPI::getInstance()->isRehearsal.load())
        return;
    QString file;
    saveThumbnailFile(file);
    // The number serves both the URL path and the videoSeq field. toInt gives 0 for an empty or
    // non-numeric sequence.
    const qint32 videoSeq = TVCPlatformTalvo::instance()->getVideoSeq().toInt();
    const QString url =
        tvc_account_url("TALVO_API_BASE_ACT") + QStringLiteral("/live/direct/%1/end").arg(videoSeq);
    tvc::http::Request request = liveRequest(url, "upload live end thumnail success", "upload live end thumnail failed");
    // Without a frame of this run there is no file: the form stays multipart without that part.
    request.form(QStringLiteral("thumbnailFile"), file, true);
    request.form(QStringLiteral("videoSeq"), QString::number(videoSeq));
    // Milliseconds at whole-second precision: 1700000000 seconds is sent as 1700000000000.
    request.form(QStringLiteral("endAt"), QString::number(QDateTime::currentSecsSinceEpoch() * 1000));
    request.form(QStringLiteral("reason"), TVCPlatformApi::instance()->getLiveEndReason());

    // A direct live runs on one platform, so only the first active one supplies the counts, the
    // link and its own extra fields. If none is active any more, the end request still goes out
    // without them.
    const QList<TVCPlatformBase *> platforms = TVCPlatformApi::instance()->getActivePlatforms();
    if (!platforms.isEmpty()) {
        const TVCPlatformBase *platform = platforms.first();
        const QVariantMap record = platform->getInitData();
        request.form(QStringLiteral("viewCount"), QString::number(record.value(channel_data::g_viewers).toInt()));
        request.form(QStringLiteral("likeCount"), QString::number(record.value(channel_data::g_likes).toInt()));
        const QString vod = platform->getVodUrl();
        if (!vod.isEmpty())
            request.form(QStringLiteral("serviceLiveLink"), vod);
        const QMap<QString, QString> extra = platform->getDirectEndParams();
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            request.form(it.key(), it.value());
    }

    flowLog(QStringLiteral("stop living request url:%1").arg(url));
    tvc::http::request(request);
    if (tvc_is_dev_server())
        if (TVCMainWindow *main = TVCMainWindow::Get())
            main->SysTrayNotify(url, QSystemTrayIcon::Information, false);
}
