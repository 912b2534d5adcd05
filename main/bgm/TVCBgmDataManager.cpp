/*
 * Keeps the music library's groups in order, and beside them a list of picked songs, both as plain
 * members of one shared object without a lock. Loading the catalogue only hands back its raw
 * bytes; the groups are filled through separate calls. The static helpers hold no state and decide
 * which paths and URLs count as music.
 */
#include "TVCBgmDataManager.h"

#include "account-helpers.h"
#include "frontkit-callbacks.h"
#include "log-setup.h"

#include <QFileInfo>
#include <QTime>

namespace {
const char kModule[] = "main/bgm";
const char kMusicFile[] = "music.json";
} // namespace

TVCBgmDataManager *TVCBgmDataManager::Instance()
{
    static TVCBgmDataManager instance;
    return &instance;
}

bool TVCBgmDataManager::LoadMusicJson(QByteArray &out)
{
    const QString path = tvc_get_user_path(QStringLiteral("TalvoCast/music/") + QString::fromUtf8(kMusicFile));
    if (tvc_read_file_data(out, path))
        return true;
    TVC_ERROR(kModule, "Load %s Failed", kMusicFile);
    return false;
}

void TVCBgmDataManager::AddLibraryGroup(const QString &groupId, const Songs &songs)
{
    groups.append(qMakePair(groupId, songs));
}

void TVCBgmDataManager::InsertLibraryGroupFront(const QString &groupId, const Songs &songs)
{
    groups.prepend(qMakePair(groupId, songs));
}

// The first group with this id wins, so one inserted at the front hides a later one with the same
// id. An unknown id gives an empty map.
TVCBgmDataManager::Songs TVCBgmDataManager::GetLibraryGroup(const QString &groupId) const
{
    if (groupId.isEmpty())
        return {};
    for (const auto &group : groups)
        if (group.first == groupId)
            return group.second;
    return {};
}

QString TVCBgmDataManager::GetFirstLibraryGroupName() const
{
    return groups.isEmpty() ? QString() : groups.first().first;
}

int TVCBgmDataManager::CacheIndex(const TVCBgmItemData &item) const
{
    // Title and duration type together identify a picked song, so two cuts of one title can both
    // be listed.
    for (int i = 0; i < cachePlayList.size(); ++i)
        if (cachePlayList[i].title == item.title && cachePlayList[i].duration_type == item.duration_type)
            return i;
    return -1;
}

void TVCBgmDataManager::InsertCachePlayList(const TVCBgmItemData &item)
{
    // A song already listed keeps its place and its stored data.
    if (!IsInCachePlayList(item))
        cachePlayList.prepend(item);
}

bool TVCBgmDataManager::IsInCachePlayList(const TVCBgmItemData &item) const
{
    return CacheIndex(item) >= 0;
}

void TVCBgmDataManager::RemoveCachePlayList(const TVCBgmItemData &item)
{
    const int index = CacheIndex(item);
    if (index >= 0)
        cachePlayList.remove(index);
}

void TVCBgmDataManager::ClearCachePlayList()
{
    cachePlayList.clear();
}

bool TVCBgmDataManager::IsSupportAudioFormat(const QString &path)
{
    const QString suffix = path.toLower().right(3);
    return suffix == QLatin1String("mp3") || suffix == QLatin1String("aac") || suffix == QLatin1String("ogg") ||
           suffix == QLatin1String("wav");
}

// Tests only the text of each path, so a folder or a remote URL can pass here and still be left
// out by SupportAudioFiles.
bool TVCBgmDataManager::HasSupportAudioFile(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        if (IsSupportAudioFormat(url.path(QUrl::FullyDecoded)))
            return true;
    return false;
}

QString TVCBgmDataManager::FormatDuration(int seconds)
{
    // 3725 s gives 1, 2 and 5, shown as "01:02:05"; 90000 s gives hour 25, an invalid QTime, whose
    // text is empty.
    const QTime time((seconds / 3600) % 60, (seconds / 60) % 60, seconds % 60);
    return time.toString(seconds >= 3600 ? QStringLiteral("hh:mm:ss") : QStringLiteral("mm:ss"));
}

QStringList TVCBgmDataManager::SupportAudioFiles(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        // Empty for a URL that does not name a local file.
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && QFileInfo(path).isFile() && IsSupportAudioFormat(path))
            paths << path;
    }
    return paths;
}
