#include "StorageFolder.h"

#include <QCryptographicHash>
#include <QUrl>

namespace {

// Longer names would pass the file system's limit for one folder name.
constexpr int kMaxFolderName = 200;

} // namespace

QString StorageFolder::nameOf(const QString &storageKey)
{
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(storageKey, " ", "."));
    if (encoded.size() <= kMaxFolderName) {
        return encoded;
    }
    return QString::fromLatin1(QCryptographicHash::hash(storageKey.toUtf8(), QCryptographicHash::Sha1).toHex());
}
