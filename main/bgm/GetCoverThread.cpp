/*
 * Takes songs through a queue and turns each embedded cover into a preview image and a PNG file.
 * GetCoverImage() appends a song and posts NextTask(), which empties the queue in one run. For a
 * song that opens, the preview signal goes out before the file is written, and Finished follows
 * with the new path. A song without an address, or one that does not open, gets an empty preview
 * and no Finished signal.
 */
#include "GetCoverThread.h"

#include "log-setup.h"
#include "obs-ext-mediainfo.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstring>

namespace {
const char kModule[] = "main/bgm";
constexpr int kMaxCoverSide = 390;
std::atomic<qint64> g_lastCoverNumber{0};
} // namespace

GetCoverThread::~GetCoverThread() = default;

QString GetCoverThread::CoverFolder()
{
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                               .filePath(QStringLiteral("TalvoCast/musicImages"));
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

// Compares resolved folders, so a path through a symbolic link still matches. A file in a
// subfolder fails because its parent is a different folder, and the name must also carry the cover
// prefix.
bool GetCoverThread::IsInCoverFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    return QFileInfo(file.absolutePath()).canonicalFilePath() == QFileInfo(CoverFolder()).canonicalFilePath() &&
           file.fileName().startsWith(QLatin1String("musicImages-"));
}

QString GetCoverThread::NewCoverPath()
{
    qint64 number = QDateTime::currentMSecsSinceEpoch();
    qint64 last = g_lastCoverNumber.load();
    // If the clock gives 1000 and 1000 was already taken, 1001 is used. When another thread gets
    // in first, the failed exchange reloads last and the number is tested again.
    do {
        if (number <= last)
            number = last + 1;
    } while (!g_lastCoverNumber.compare_exchange_weak(last, number));
    return QDir(CoverFolder()).filePath(QStringLiteral("musicImages-%1.png").arg(number));
}

QImage GetCoverThread::CoverImageFromData(const void *coverObj)
{
    const auto *cover = static_cast<const mi_cover_obj_t *>(coverObj);
    if (!cover || !cover->data)
        return {};
    // Widened to 64 bits before multiplying, so large sides cannot wrap to a small size and pass
    // the check below. A buffer larger than needed is just logged.
    const quint64 needed = quint64(cover->width) * cover->height * 4u;
    if (needed != cover->size)
        TVC_WARN(kModule, "cover image size was not correct, width=[%d], height=[%d], size=[%d].", int(cover->width),
                 int(cover->height), int(cover->size));
    // A short buffer would be read past its end: the default cover stands in.
    if (needed == 0 || cover->size < needed)
        return {};
    QImage image(int(cover->width), int(cover->height), QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    const int rowBytes = int(cover->width) * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), cover->data + qint64(y) * rowBytes, size_t(rowBytes));
    return image;
}

void GetCoverThread::GetCoverImage(TVCBgmItemData data)
{
    // A filled queue means a NextTask() is already posted, and that run will take this song too.
    if (queue.isEmpty())
        QTimer::singleShot(0, this, &GetCoverThread::NextTask);
    queue.append(std::make_shared<TVCBgmItemData>(data));
}

void GetCoverThread::NextTask()
{
    while (!queue.isEmpty()) {
        // The dock is going: the songs still queued are dropped, not opened one by one.
        if (QThread::currentThread()->isInterruptionRequested()) {
            queue.clear();
            return;
        }
        const std::shared_ptr<TVCBgmItemData> song = queue.takeFirst();
        const QString url = song->GetUrl();
        QImage image;
        media_info_t info{};
        if (url.isEmpty() || !mi_open(&info, url.toUtf8().constData(), MI_OPEN_TAGS)) {
            emit GetPreviewImage(QImage(), *song);
            continue;
        }
        // The pixels are copied into the image here, because the cover object belongs to info and
        // ends with mi_free().
        if (const void *cover = mi_get_obj(&info, "cover_obj"))
            image = CoverImageFromData(cover);
        mi_free(&info);
        // The longer side is brought to 390 and the other follows in proportion: 780 by 400
        // becomes 390 by 200.
        if (image.width() > kMaxCoverSide || image.height() > kMaxCoverSide)
            image = image.width() > image.height()
                        ? image.scaledToWidth(kMaxCoverSide, Qt::SmoothTransformation)
                        : image.scaledToHeight(kMaxCoverSide, Qt::SmoothTransformation);
        emit GetPreviewImage(image, *song);
        SaveCoverToLocalPath(*song, image);
    }
}

void GetCoverThread::SaveCoverToLocalPath(TVCBgmItemData data, QImage image)
{
    data.cover_path = NewCoverPath();
    if (!image.isNull())
        image.save(data.cover_path);
    emit Finished(data);
}
