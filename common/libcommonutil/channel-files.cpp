#include "channel-files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThreadPool>
#include <QVector>

#include <mutex>

namespace ChannelData {

namespace {

struct TreeEntry {
    QString name;
    QString path;
};

// Every entry below the folder, depth first in name order, each folder before its contents.
void listTree(const QString &dirPath, QVector<TreeEntry> &out)
{
    // Hidden entries are told by their name here: asking each entry is most of a listing's cost.
    const QFileInfoList entries = QDir(dirPath).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        out.append({entry.fileName(), entry.absoluteFilePath()});
        if (entry.isDir())
            listTree(entry.absoluteFilePath(), out);
    }
}

// The program's resources never change while it runs: their trees are listed once.
QVector<TreeEntry> resourceTree(const QString &dirPath)
{
    static std::mutex mutex;
    static QHash<QString, QVector<TreeEntry>> trees;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = trees.find(dirPath);
    if (found == trees.end()) {
        QVector<TreeEntry> entries;
        listTree(dirPath, entries);
        found = trees.insert(dirPath, entries);
    }
    return found.value();
}

} // namespace

void listResourceTreeAhead(const QString &dirPath)
{
    if (dirPath.startsWith(QLatin1Char(':')))
        QThreadPool::globalInstance()->start([dirPath]() { resourceTree(dirPath); });
}

namespace {

QString firstMatch(const QVector<TreeEntry> &entries, const QString &pattern)
{
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    for (const TreeEntry &entry : entries) {
        if (expression.match(entry.name).hasMatch())
            return entry.path;
    }
    return QString();
}

// A search of the resources gives the same answer all along: each is made once.
QString resourceMatch(const QString &dirPath, const QString &pattern)
{
    static std::mutex mutex;
    static QHash<QString, QString> found;
    const QString key = dirPath + QLatin1Char('\n') + pattern;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto known = found.constFind(key);
        if (known != found.cend())
            return known.value();
    }
    const QString path = firstMatch(resourceTree(dirPath), pattern);
    std::lock_guard<std::mutex> lock(mutex);
    found.insert(key, path);
    return path;
}

} // namespace

QString findFileInDir(const QString &dirPath, const QString &pattern)
{
    if (dirPath.startsWith(QLatin1Char(':')))
        return resourceMatch(dirPath, pattern);
    QVector<TreeEntry> entries;
    listTree(dirPath, entries);
    return firstMatch(entries, pattern);
}

bool writeFileData(const QByteArray &data, const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(data);
    file.close();
    return true;
}

void formatJson(QByteArray &json)
{
    json = QJsonDocument::fromJson(json).toJson(QJsonDocument::Indented);
}

} // namespace ChannelData
