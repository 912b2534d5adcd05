/*
 * Imports files the user picks into the motion library and deletes the thumbnails made for them.
 * Each path taken from the add queue goes through addResource, which checks, probes and saves a
 * thumbnail, then reports a finished record by signal. Results are gathered per requesting object:
 * error bits are combined over a batch, and one record is held back so that the last can be
 * marked. The delete thread handles its queue one job at a time.
 */
#include "TVCMotionResourceThreads.h"

#include "TVCMotionFileManager.h"
#include "TVCMotionThumbnailCache.h"

#include "obs-ext.h"
#include "confined-delete.h"
#include "tracelog.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QUuid>

namespace {

const char *kModule = "MotionFileManager";

// The limit is on the product, not on each side: 3840 x 2160 = 8294400 is refused, while 7680 x
// 1000 = 7680000 passes.
constexpr qint64 kTooLargePixels = qint64(3840) * 2160;

} // namespace

int TVCAddMyResourcesProcessor::addResource(QObject *sourceUi, const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return NotAFile;
    static const QStringList stills{QStringLiteral("bmp"), QStringLiteral("tga"), QStringLiteral("png"),
                                    QStringLiteral("jpg"), QStringLiteral("psd"), QStringLiteral("jfif")};
    static const QStringList videos{QStringLiteral("mp4"), QStringLiteral("ts"),  QStringLiteral("mov"),
                                    QStringLiteral("flv"), QStringLiteral("mkv"), QStringLiteral("avi"),
                                    QStringLiteral("webm")};
    // Only the part after the last dot counts, in lower case, so "CLIP.MP4" is taken as mp4.
    const QString suffix = info.suffix().toLower();
    const bool gif = suffix == QLatin1String("gif");
    const bool still = stills.contains(suffix);
    int type = MotionType::None;
    if (still)
        type = MotionType::Static;
    else if (gif || videos.contains(suffix))
        type = MotionType::Motion;
    else
        return BadSuffix;

    media_info_t media{};
    // From here on, every return after a successful open has to call mi_free first.
    if (!mi_open(&media, path.toUtf8().constData(), MI_OPEN_PROBE))
        return ProbeFailed;
    // A picture whose size the probe cannot read was not opened either (a damaged file).
    if (mi_get_int(&media, "width") <= 0 || mi_get_int(&media, "height") <= 0) {
        mi_free(&media);
        return ProbeFailed;
    }
    // The frame count overrules the suffix: a gif of 3 frames or fewer becomes Static, a still
    // format with 4 or more becomes Motion. Video suffixes keep Motion whatever the count.
    const int64_t frames = mi_get_int(&media, "frame_count");
    if (gif && frames <= 3)
        type = MotionType::Static;
    else if (still && frames > 3)
        type = MotionType::Motion;
    const int64_t width = mi_get_int(&media, "width");
    const int64_t height = mi_get_int(&media, "height");
    if (width * height >= kTooLargePixels) {
        mi_free(&media);
        return TooLarge;
    }
    const auto *frame = static_cast<const mi_frame_obj_t *>(mi_get_obj(&media, "first_frame_obj"));
    if (!frame || !frame->data || frame->width == 0 || frame->height == 0) {
        mi_free(&media);
        return NoFirstFrame;
    }

    const QString itemId = QUuid::createUuid().toString(QUuid::Id128);
    const QString thumbnail = TVCMotionFileManager::thumbnailPathOf(itemId);
    // The frame wrapped without a copy; the fourth byte of each pixel is ignored.
    const QImage image(frame->data, int(frame->width), int(frame->height), int(frame->width) * 4,
                       QImage::Format_RGBX8888);
    // Must come before mi_free: the image only points into the probe's frame data, which belongs
    // to media.
    const bool saved = saveThumbnail(image, thumbnail);
    mi_free(&media);
    if (!saved) {
        tvc_error(false, kModule, __FILE__, __LINE__, 2, "save thumbnail image failed. src = %s, dst = %s",
                  path.toUtf8().constData(), thumbnail.toUtf8().constData());
        return ThumbnailFailed;
    }

    MotionData md;
    md.dataType = MotionDataType::My;
    md.type = type;
    md.itemId = itemId;
    md.title = info.fileName();
    md.resourcePath = path;
    md.staticImgPath = thumbnail;
    md.thumbnailPath = thumbnail;
    md.resourceState = MotionResourceState::Ready;
    md.staticImgState = MotionResourceState::Ready;
    md.thumbnailState = MotionResourceState::Ready;
    md.foregroundState = MotionResourceState::NotAvailable;
    md.foregroundStaticImgState = MotionResourceState::NotAvailable;
    md.canDelete = true;
    // Reads the saved PNG back, so the cache holds the same scaled picture that a later load from
    // disk would give.
    TVCMotionThumbnailCache::instance()->cacheSourceThumbnail(itemId, QImage(thumbnail));
    // isLast is true on the request's last record (the list view saves cache.json and selects
    // it then): a record with more files of its request queued waits for the next one, or for
    // the end of the batch when those files all fail.
    if (m_pending.contains(sourceUi))
        emit addResourceFinished(sourceUi, m_pending.take(sourceUi), false);
    // For files A, B and C where C fails: A is held; B sends A with false and is held; C returns
    // early, so finishRequest sends B with true.
    if (!isLastOf || isLastOf(sourceUi))
        emit addResourceFinished(sourceUi, md, true);
    else
        m_pending.insert(sourceUi, md);
    return 0;
}

// Runs after the batch's last addResource. The held record goes out before the summary, so the
// receiver has all records when the error bits arrive; error 0 means that every file was added.
void TVCAddMyResourcesProcessor::finishRequest(QObject *sourceUi, int error)
{
    if (m_pending.contains(sourceUi))
        emit addResourceFinished(sourceUi, m_pending.take(sourceUi), true);
    emit addResourcesFinished(sourceUi, error);
}

bool TVCAddMyResourcesProcessor::saveThumbnail(const QImage &frame, const QString &thumbnailPath)
{
    // Scaling by the side that falls short makes the result cover 600 x 337 without cropping: 800
    // x 600 (1.33) becomes 600 x 450, 2000 x 1000 (2.0) becomes 674 x 337.
    if (frame.isNull())
        return false;
    const QImage scaled = double(frame.width()) / double(frame.height()) < 600.0 / 337.0
                              ? frame.scaledToWidth(600, Qt::FastTransformation)
                              : frame.scaledToHeight(337, Qt::FastTransformation);
    return scaled.save(thumbnailPath, "PNG");
}

// The user's own media file at resourcePath is left alone. The cached pictures go even when the
// path check keeps the thumbnail file.
void TVCDeleteMyResourcesProcessor::deleteResource(QObject *, const MotionData &md)
{
    if (TVCMotionFileManager::isOwnThumbnailPath(md.thumbnailPath, md.itemId)) {
        tvc_debug(false, kModule, __FILE__, __LINE__, 1, "remove thumbnail file: %s",
                  md.thumbnailPath.toUtf8().constData());
        tvc_remove_file_inside(md.thumbnailPath, {TVCMotionFileManager::motionFolder()});
    }
    TVCMotionThumbnailCache::instance()->removeCachedThumbnails(md.itemId);
}

TVCAddMyResourcesThread::TVCAddMyResourcesThread()
{
    processor()->isLastOf = [this](QObject *sourceUi) { return !hasJobOf(sourceUi); };
}

bool TVCAddMyResourcesThread::hasJobOf(QObject *sourceUi) const
{
    // The queue is shared with the threads that post jobs, so it is walked under its mutex.
    QMutexLocker lock(&mutex);
    for (const auto &job : jobs) {
        if (job.first == sourceUi)
            return true;
    }
    return false;
}

void TVCAddMyResourcesThread::process()
{
    while (running) {
        // Starts empty for each batch. A batch runs until takeJob has nothing more, and may mix
        // several requesters, so errors are kept per object: a ProbeFailed and a BadSuffix give 2
        // | 8 = 10.
        QMap<QObject *, int> errors;
        std::pair<QObject *, QString> job;
        if (!takeJob(job))
            continue;
        do {
            errors[job.first] |= processor()->addResource(job.first, job.second);
        } while (takeJob(job) && running);
        // On a stop, neither held records nor summaries are sent.
        if (!running)
            break;
        for (auto it = errors.cbegin(); it != errors.cend(); ++it)
            processor()->finishRequest(it.key(), it.value());
    }
}

void TVCDeleteResourcesThread::process()
{
    while (running) {
        std::pair<QObject *, MotionData> job;
        if (takeJob(job) && running)
            processor()->deleteResource(job.first, job.second);
    }
}
