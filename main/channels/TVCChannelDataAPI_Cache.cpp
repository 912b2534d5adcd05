// The channel cache file and the avatar image cache of the channel store.

#include "TVCChannelDataAPI.h"

#include "ChannelCommonFunctions.h"
#include "ChannelSecretStore.h"
#include "channel-data.h"
#include "file-helpers.h"
#include "log-setup.h"
#include "paths.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTimer>

using namespace ChannelData;

namespace {

// Persists the channel records in a cache file and keeps avatar pixmaps in memory by file name. A
// save copies the records, takes the secrets out of the copy, passes changed ones to
// ChannelSecretStore and writes the rest; a load reads the file and merges the secrets back in.
// secretsOrderMutex puts the storing and removing of secrets in sequence, cacheFileLock guards
// storedSecrets and forgottenSecrets, and channelsLock guards the records and imageCache.
const char *kModule = "Channels";

// The key of imageCache. The folder does not count: /a/x.png and /b/x.png share the entry x.png.
QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

void TVCChannelDataAPI::saveData()
{
    if (!initialized)
        return;
    // The Secret Service answers over D-Bus, perhaps slowly: its calls run under no lock that a
    // reader, a change of the records or a removal waits for.
    QMutexLocker order(&secretsOrderMutex);
    ChannelsMap toWrite;
    {
        QReadLocker locker(&channelsLock);
        // From here the save works on this copy, so taking the secrets out below leaves the live
        // records complete.
        toWrite = ownCopy(channels);
    }
    // Secrets go to the Secret Service; without one they stay in memory only.
    QMap<QString, QVariantMap> toStore;
    QStringList toRemove;
    {
        QWriteLocker fileLocker(&cacheFileLock);
        for (auto it = toWrite.begin(); it != toWrite.end(); ++it) {
            const QVariantMap secrets = ChannelSecretStore::takeSecrets(it.value());
            auto stored = storedSecrets.constFind(it.key());
            // storedSecrets holds what was last stored with success or found at load, so unchanged
            // secrets cost no call to the service.
            if (stored == storedSecrets.constEnd() || stored.value() != secrets)
                toStore.insert(it.key(), secrets);
        }
        for (auto it = storedSecrets.cbegin(); it != storedSecrets.cend(); ++it) {
            if (!toWrite.contains(it.key()))
                toRemove << it.key();
        }
    }
    for (auto it = toStore.cbegin(); it != toStore.cend(); ++it) {
        // A failed store leaves storedSecrets as it was, so the next save sees a difference and
        // tries again.
        if (!ChannelSecretStore::store(it.key(), it.value()))
            continue;
        QWriteLocker fileLocker(&cacheFileLock);
        // A channel removed meanwhile has its secrets removed below, after this write.
        if (!forgottenSecrets.contains(it.key()))
            storedSecrets.insert(it.key(), it.value());
    }
    for (const QString &uuid : qAsConst(toRemove)) {
        ChannelSecretStore::remove(uuid);
        QWriteLocker fileLocker(&cacheFileLock);
        storedSecrets.remove(uuid);
    }
    // Has to follow the store loop: a channel removed while its secrets were being stored would
    // otherwise leave them behind in the service.
    removeForgottenSecrets();
    {
        QWriteLocker fileLocker(&cacheFileLock);
        writeChannelCache(toWrite, getChannelCacheFilePath());
    }
    // Unlock first, then look. forgetSecrets adds its ids before it tries the mutex, so if it
    // found the mutex held by this save, its ids are already visible to the check below. With the
    // check before the unlock, ids added between the two would wait for a later save.
    order.unlock();
    // A removal that came while the file was written left its secrets to this save.
    bool forgotten = false;
    {
        QReadLocker fileLocker(&cacheFileLock);
        forgotten = !forgottenSecrets.isEmpty();
    }
    if (forgotten) {
        QMutexLocker again(&secretsOrderMutex);
        removeForgottenSecrets();
    }
}

void TVCChannelDataAPI::delaySave()
{
    if (!initialized)
        return;
    // The timer may only be started from its own thread, so a call from elsewhere is queued to the
    // store's thread.
    if (!isOnStoreThread()) {
        QMetaObject::invokeMethod(this, &TVCChannelDataAPI::delaySave, Qt::QueuedConnection);
        return;
    }
    // Starting a running timer restarts it, which gathers bursts: calls at 0 ms and 600 ms give
    // one timeout at 1600 ms.
    saveTimer->start(1000);
}

// Writes the map exactly as given, so the caller must have taken the secrets out before.
bool TVCChannelDataAPI::writeChannelCache(const ChannelsMap &channelsMap, const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The new file replaces the old one only once it is whole and on disk, also across a power loss.
    QString error;
    const bool saved = tvc_safe_save(
        path,
        [&channelsMap](QIODevice &out, QString &reason) {
            // Set before the first record is written, so the content is at no moment readable by
            // other users.
            static_cast<QFileDevice &>(out).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QDataStream stream(&out);
            // Must match the version in readChannelCache; the default format follows the Qt
            // release in use.
            stream.setVersion(QDataStream::Qt_5_12);
            stream << channelsMap;
            // QDataStream reports a failed write only through its status, so without this test a
            // full disk could pass for success.
            if (stream.status() == QDataStream::Ok)
                return true;
            reason = QStringLiteral("the records could not be written");
            return false;
        },
        &error);
    if (!saved)
        TVC_WARN(kModule, "Channels :%s %s", "saving the channel cache failed; the old file is kept:",
                 error.toUtf8().constData());
    return saved;
}

// True means only that the file could be opened. A damaged file also gives true, with an empty
// map, so callers have to test the map itself.
bool TVCChannelDataAPI::readChannelCache(ChannelsMap &channelsMap, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_5_12);
    stream >> channelsMap;
    if (stream.status() != QDataStream::Ok)
        channelsMap.clear();
    return true;
}

// Works on the caller's map before it becomes the live one, so the lookups need no channelsLock.
void TVCChannelDataAPI::acceptSecrets(ChannelsMap &loaded)
{
    QMap<QString, QVariantMap> found;
    for (auto it = loaded.begin(); it != loaded.end(); ++it) {
        bool present = false;
        const QVariantMap secrets = ChannelSecretStore::lookup(it.key(), &present);
        if (present) {
            found.insert(it.key(), secrets);
            for (auto secret = secrets.cbegin(); secret != secrets.cend(); ++secret)
                it.value().insert(secret.key(), secret.value());
        } else if (getInfo(it.value(), channel_data::g_data_type, 0) == PlatformChannel) {
            // Without its tokens a platform channel signs in again.
            it.value().insert(channel_data::g_channelStatus, static_cast<int>(Expired));
        }
    }
    QWriteLocker fileLocker(&cacheFileLock);
    // Noting the found secrets as stored keeps the next save from sending the same values again.
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        storedSecrets.insert(it.key(), it.value());
}

void TVCChannelDataAPI::reloadData()
{
    const QString path = getChannelCacheFilePath();
    if (!QFile::exists(path))
        return;
    ChannelsMap loaded;
    readChannelCache(loaded, path);
    // A missing, damaged or empty file leaves the records in memory in place; only a file with
    // records replaces them.
    if (!loaded.isEmpty()) {
        // Records of the file come back whole; a status of the last session is not kept.
        for (auto it = loaded.begin(); it != loaded.end(); ++it)
            it.value().insert(channel_data::g_channelStatus, static_cast<int>(Valid));
        // Done before channelsLock is taken, as the lookups may be slow and readers would wait.
        acceptSecrets(loaded);
    }
    QWriteLocker locker(&channelsLock);
    if (!loaded.isEmpty())
        channels = loaded;
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        // Loaded records already have their status, perhaps Expired from acceptSecrets, which a
        // second reset would wipe out.
        if (loaded.isEmpty())
            it.value().insert(channel_data::g_channelStatus, static_cast<int>(Valid));
        it.value().remove(channel_data::g_shareUrlTemp);
    }
}

void TVCChannelDataAPI::forgetSecrets(const QStringList &uuids)
{
    {
        QWriteLocker fileLocker(&cacheFileLock);
        for (const QString &uuid : uuids) {
            storedSecrets.remove(uuid);
            // The id must be noted before the mutex is tried, since a running save looks for it
            // after its own unlock.
            forgottenSecrets.insert(uuid);
        }
    }
    // A save that talks to the Secret Service now removes them once its writes are done; the
    // caller (the main thread's removal or sign-out) does not wait for it.
    if (!secretsOrderMutex.tryLock())
        return;
    removeForgottenSecrets();
    secretsOrderMutex.unlock();
}

// The caller must hold secretsOrderMutex.
void TVCChannelDataAPI::removeForgottenSecrets()
{
    QSet<QString> uuids;
    {
        QWriteLocker fileLocker(&cacheFileLock);
        // The swap empties the shared set in one step, so the slow removals run without the lock;
        // ids added meanwhile wait for the next pass.
        uuids.swap(forgottenSecrets);
    }
    for (const QString &uuid : qAsConst(uuids))
        ChannelSecretStore::remove(uuid);
}

// A cached name wins over the content of the file. The path goes to removeAvatarFile in every
// case, even when loading fails, so afterwards the pixmap in memory is the source for other sizes.
QPixmap TVCChannelDataAPI::getUserImage(const QString &path, const QSize &size)
{
    const QString name = fileNameOf(path);
    bool cached = false;
    {
        QReadLocker locker(&channelsLock);
        cached = imageCache.contains(name);
    }
    if (cached) {
        removeAvatarFile(path);
        return getCachedImage(path, size);
    }
    QPixmap loaded;
    loadPixmap(loaded, path, size);
    removeAvatarFile(path);
    if (loaded.isNull())
        return loaded;
    return cacheImage(path, loaded, size);
}

QPixmap TVCChannelDataAPI::cacheImage(const QString &path, const QPixmap &loaded, const QSize &size)
{
    ImagesContainer images;
    QPixmap result = loaded;
    if (loaded.size() != size) {
        result = loaded.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The key is the requested size, not the resulting one: a 200x100 image asked for as 50x50
        // becomes 50x25 but is stored under 50x50, so the same request hits next time.
        images.insert(size, result);
    }
    // The unscaled image stays too, and g_imageSize records its key, so new sizes are scaled from
    // full quality.
    images.insert(loaded.size(), loaded);
    QWriteLocker locker(&channelsLock);
    imageCache.insert(fileNameOf(path), QVariantMap{{channel_data::g_imageSize, loaded.size()},
                                                    {channel_data::g_imageCache, QVariant::fromValue(images)}});
    return result;
}

QPixmap TVCChannelDataAPI::getCachedImage(const QString &path, const QSize &size)
{
    const QString name = fileNameOf(path);
    QVariantMap record;
    {
        QReadLocker locker(&channelsLock);
        record = imageCache.value(name);
    }
    // An unknown name gives an empty record and so an empty container; both lookups below then
    // yield null pixmaps, and so does the method.
    ImagesContainer images = record.value(channel_data::g_imageCache).value<ImagesContainer>();
    const QPixmap exact = images.value(size);
    if (!exact.isNull())
        return exact;
    const QPixmap full = images.value(record.value(channel_data::g_imageSize).toSize());
    if (full.isNull())
        return QPixmap();
    const QPixmap scaled = full.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    images.insert(size, scaled);
    record.insert(channel_data::g_imageCache, QVariant::fromValue(images));
    // Scaling ran on a copy without the lock; only putting the extended record back needs it.
    QWriteLocker locker(&channelsLock);
    imageCache.insert(name, record);
    return scaled;
}

QPixmap TVCChannelDataAPI::updateUserImage(const QString &oldPath, const QString &newPath, const QSize &size)
{
    Q_UNUSED(oldPath)
    if (newPath.isEmpty())
        return QPixmap();
    return getUserImage(newPath, size);
}

// Dropping the entry makes the next getUserImage for this name read the file again instead of
// returning the old picture.
void TVCChannelDataAPI::removeImageCache(const QString &path)
{
    {
        QWriteLocker locker(&channelsLock);
        imageCache.remove(fileNameOf(path));
    }
    removeAvatarFile(path);
}

void TVCChannelDataAPI::removeCachedImages()
{
    QStringList patterns;
    // Each readable format becomes a pattern, such as *.png, so files with other extensions stay.
    // Entries in imageCache are not touched.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    QDir dir(getChannelCacheDir());
    for (const QFileInfo &file : dir.entryInfoList(patterns, QDir::Files | QDir::NoDotAndDotDot))
        QFile::remove(file.absoluteFilePath());
}
