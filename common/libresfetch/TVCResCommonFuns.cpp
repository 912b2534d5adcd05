#include "TVCResCommonFuns.h"

#include "ResLog_p.h"
#include "ResSafePaths.h"
#include "ResServiceSettings.h"
#include "TVCResourceManager.h"
#include "ZipReader.h"

#include "file-helpers.h"
#include "libnetclient.h"
#include "live-objects.h"
#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <limits>
#include <memory>

#include <sys/statvfs.h>

QString TVCResCommonFuns::g_gcc = QStringLiteral("KR");

namespace {

const QString kProductFolder = QStringLiteral("TalvoCast");
const QString kOriginalUrl = QStringLiteral("originalUrl");

void countFinished(bool countDownloaded)
{
    if (countDownloaded) {
        QMetaObject::invokeMethod(TVCResourceManager::instance(), "appendResourceDownloadedNum",
                                  Qt::QueuedConnection, Q_ARG(qlonglong, 1));
    }
}

// Runs fn later on the application's thread, as a reply callback would come; at once without
// an application object.
void runLater(const std::function<void()> &fn)
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        tvc_async_invoke(app, fn);
    } else {
        fn();
    }
}

QString lastUrlSegment(const QString &url)
{
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

bool allTrue(const QMap<QString, bool> &results)
{
    for (const bool ok : results) {
        if (!ok) {
            return false;
        }
    }
    return true;
}

tvc::http::Request batchRequest(const QString &url, const QString &savePath)
{
    tvc::http::Request request;
    request.method(tvc::http::Method::Get)
        .url(QUrl(url))
        .rawHeader(QStringLiteral("gcc"), TVCResCommonFuns::g_gcc)
        .forDownload(true)
        .saveFilePath(savePath)
        .withLog(QString())
        .receiver(QCoreApplication::instance())
        .attr(kOriginalUrl, url);
    return request;
}

// True when a folder on the way from base to base/relative exists as something else.
bool passesFile(const QString &base, const QString &relative)
{
    QString path = base;
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (int i = 0; i + 1 < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        const QFileInfo info(path);
        if (!info.exists()) {
            return false;
        }
        if (!info.isDir()) {
            return true;
        }
    }
    return false;
}

// Bytes the caller may still write on the file system of path; unknown counts as enough.
quint64 freeBytes(const QString &path)
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0) {
        return std::numeric_limits<quint64>::max();
    }
    return quint64(info.f_bavail) * quint64(info.f_frsize);
}

// Makes base/relative folder by folder, adding each folder it made to made (outermost first).
bool makeFolders(const QString &base, const QString &relative, QStringList &made)
{
    QString path = base;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) {
            continue;
        }
        path += QLatin1Char('/') + part;
        if (QFileInfo(path).isDir()) {
            continue;
        }
        if (!QDir().mkdir(path)) {
            return false;
        }
        made.append(path);
    }
    return true;
}

} // namespace

QString TVCResCommonFuns::getAppLocationPath()
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation);
    if (locations.isEmpty()) {
        return QString();
    }
    QString path = locations.first();
    // Only the program's own folder is renamed: a parent folder may hold the same text.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString last = path.mid(slash + 1);
    const QString app = QCoreApplication::applicationName();
    if (!app.isEmpty() && last == app) {
        path = path.left(slash + 1) + kProductFolder;
    } else if (last != kProductFolder) {
        path += QLatin1Char('/') + kProductFolder;
    }
    if (!QDir(path).exists()) {
        QDir().mkpath(path);
    }
    return path;
}

QString TVCResCommonFuns::getUserSubPath(const QString &subPath)
{
    return getAppLocationPath() + QLatin1Char('/') + subPath;
}

bool TVCResCommonFuns::checkPath(const QString &subPath, bool create)
{
    const QString path = getUserSubPath(subPath);
    const bool existed = QFileInfo(path).isDir();
    if (!existed && create) {
        QDir().mkpath(path);
    }
    return existed;
}

bool TVCResCommonFuns::copyFile(const QString &srcFilePath, const QString &dstFilePath)
{
    const QFileInfo dst(dstFilePath);
    if (!dst.exists()) {
        TVCResourceManager::instance()->makePath(dst.absolutePath());
    }
    QString error;
    const bool ok = tvc_safe_copy(srcFilePath, dstFilePath, &error);
    const QByteArray outcome = ok ? QByteArray("Success") : error.toUtf8();
    RES_INFO(false, RES_MODULE_DOWNLOAD, "copy file  is %s", outcome.constData());
    RES_INFO(true, RES_MODULE_DOWNLOAD, "copy file  is %s,srcFile =%s,dstFile = %s", outcome.constData(),
             qUtf8Printable(srcFilePath), qUtf8Printable(dstFilePath));
    return ok;
}

bool TVCResCommonFuns::moveDirectoryToDest(const QString &srcDir, const QString &dstDir, bool removeSrc)
{
    if (!QDir(dstDir).exists() && !QDir().mkpath(dstDir)) {
        RES_ERROR(false, RES_MODULE_FILTERS, "mkdir failed.");
        return false;
    }
    // Hidden files move with the rest: the source is removed afterwards.
    const QFileInfoList entries =
        QDir(srcDir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                   QDir::Name | QDir::IgnoreCase);
    const QDir dst(dstDir);
    bool allCopied = true;
    for (const QFileInfo &entry : entries) {
        const QString target = dst.filePath(entry.fileName());
        if (entry.isSymLink()) {
            // Links are not followed; the source keeps it.
            RES_WARN(false, RES_MODULE_FILTERS, "symbolic link %s is not moved", qUtf8Printable(entry.filePath()));
            allCopied = false;
        } else if (entry.isDir()) {
            allCopied = moveDirectoryToDest(entry.absoluteFilePath(), target + QLatin1Char('/'), false) && allCopied;
        } else {
            allCopied = copyFile(entry.absoluteFilePath(), target) && allCopied;
        }
    }
    if (removeSrc) {
        if (allCopied) {
            QDir(srcDir).removeRecursively();
        } else {
            RES_WARN(false, RES_MODULE_FILTERS, "not every file of %s was copied, the source is kept",
                     qUtf8Printable(srcDir));
        }
    }
    return allCopied;
}

void TVCResCommonFuns::findAllFiles(const QString &dirPath, QList<QFileInfo> &files)
{
    const QDir dir(dirPath);
    // Linked folders are not entered: a link loop would never end.
    const QFileInfoList folders =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &folder : folders) {
        findAllFiles(folder.absoluteFilePath(), files);
    }
    files.append(dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase));
}

QByteArray TVCResCommonFuns::readFile(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, "readFile  failed, error =%s", qUtf8Printable(file.errorString()));
        return QByteArray();
    }
    const QByteArray data = file.readAll();
    file.close();
    return data;
}

void TVCResCommonFuns::saveFile(const QString &filePath, const QByteArray &data)
{
    QString error;
    if (!tvc_safe_save(filePath, data, &error)) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, "saveFile failed, error =%s", qUtf8Printable(error));
    }
}

void TVCResCommonFuns::setGcc(const QString &gcc)
{
    g_gcc = gcc;
}

void TVCResCommonFuns::downloadResource(const QString &url,
                                        const std::function<void(TVCResEvents, const QString &)> &callback,
                                        const QString &savePath, bool countDownloaded, bool signUrl,
                                        bool waitForFinish, int timeoutMs)
{
    QByteArray key;
    bool usable = true;
    if (url.trimmed().isEmpty()) {
        RES_ERROR(false, RES_MODULE_DOWNLOAD, "download url is empty, save path = %s", qUtf8Printable(savePath));
        usable = false;
    } else if (signUrl) {
        const bool dev = tvc_talvo_is_dev();
        key = ResServiceSettings::downloadKey(dev);
        if (key.isEmpty()) {
            RES_ERROR(false, RES_MODULE_DOWNLOAD, "gateway download key is not set (%s, [resources] %s), url = %s",
                      qUtf8Printable(ResServiceSettings::filePath()),
                      qUtf8Printable(ResServiceSettings::downloadKeyKey(dev)), qUtf8Printable(url));
            usable = false;
        }
    }
    if (!usable) {
        const auto fail = [callback, url, countDownloaded] {
            if (callback) {
                callback(DownloadFailed, url);
            }
            countFinished(countDownloaded);
        };
        if (waitForFinish) {
            fail();
        } else {
            runLater(fail);
        }
        return;
    }

    std::unique_ptr<QEventLoop> loop;
    if (waitForFinish) {
        loop = std::make_unique<QEventLoop>();
    }
    QEventLoop *loopObject = loop.get();
    const auto finish = [callback, url, countDownloaded, loopObject](TVCResEvents event) {
        if (callback) {
            callback(event, url);
        }
        countFinished(countDownloaded);
        if (loopObject) {
            // The loop is the receiver: the callback runs only while it exists.
            QMetaObject::invokeMethod(loopObject, "quit", Qt::QueuedConnection);
        }
    };
    tvc::http::Request request;
    request.method(tvc::http::Method::Get)
        .hmacUrl(QUrl(url), key)
        .rawHeader(QStringLiteral("gcc"), g_gcc)
        .forDownload(true)
        .saveFilePath(savePath)
        .withLog(QString())
        .receiver(loopObject)
        .timeout(timeoutMs)
        .okResult([finish](tvc::http::Reply) { finish(DownloadSuccess); })
        .failResult([finish](tvc::http::Reply) { finish(DownloadFailed); });
    tvc::http::request(request);
    if (loop) {
        loop->exec();
    }
}

void TVCResCommonFuns::downloadResources(const QMap<QString, QString> &urlToPath,
                                         const std::function<void(const QMap<QString, bool> &, TVCResEvents)> &callback,
                                         bool countDownloaded)
{
    if (urlToPath.isEmpty()) {
        return;
    }
    tvc::http::Requests batch;
    QMap<QString, bool> refused;
    QSet<QString> paths;
    for (auto it = urlToPath.cbegin(); it != urlToPath.cend(); ++it) {
        const QString &url = it.key();
        const QString &path = it.value();
        // Two requests writing one file would corrupt each other.
        if (paths.contains(path)) {
            RES_WARN(false, RES_MODULE_DOWNLOAD, "save path %s is taken by another item, %s not downloaded",
                     qUtf8Printable(path), qUtf8Printable(url));
            refused.insert(url, false);
            countFinished(countDownloaded);
            continue;
        }
        paths.insert(path);
        const auto done = [countDownloaded](tvc::http::Reply) { countFinished(countDownloaded); };
        batch.add(batchRequest(url, path).okResult(done).failResult(done));
    }
    if (batch.count() == 0) {
        runLater([callback, refused] {
            if (callback) {
                callback(refused, DownloadFailed);
            }
        });
        return;
    }
    batch.results([callback, refused](tvc::http::Replies replies) {
        QMap<QString, bool> results = refused;
        replies.replies([&results](tvc::http::Reply reply) {
            results.insert(reply.request().attr(kOriginalUrl).toString(), reply.isDownloadOk());
        });
        if (callback) {
            callback(results, allTrue(results) ? DownloadSuccess : DownloadFailed);
        }
    });
    tvc::http::requests(batch);
}

void TVCResCommonFuns::downloadResources(const QJsonArray &items,
                                         const std::function<void(const QMap<QString, bool> &, bool, const QJsonArray &)> &callback,
                                         bool countDownloaded, bool /*reservedFlag*/)
{
    if (items.isEmpty()) {
        RES_INFO(false, RES_MODULE_DOWNLOAD, "url is empty, stop donwload");
        return;
    }
    TVCResourceManager *manager = TVCResourceManager::instance();
    tvc::http::Requests batch;
    QMap<QString, bool> refused;
    QSet<QString> paths;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        const QString type = item.value(QStringLiteral("type")).toString();
        const QString url = item.value(QStringLiteral("resource_url")).toString();
        QString savePath = item.value(QStringLiteral("resource_path")).toString();
        const bool isZip = type == QLatin1String("zip");
        if (isZip) {
            const QString fileName = ResSafePaths::safeFileName(lastUrlSegment(url));
            if (fileName.isEmpty()) {
                RES_WARN(false, RES_MODULE_DOWNLOAD, "package url %s names no usable file, not downloaded",
                         qUtf8Printable(url));
                refused.insert(url, false);
                countFinished(countDownloaded);
                continue;
            }
            // Packages of the same name from other URLs go to numbered files. A name without "."
            // would be the very folder the package unpacks into, so it gets ".zip".
            const QString saveName = fileName.contains(QLatin1Char('.')) ? fileName : fileName + QStringLiteral(".zip");
            savePath = ResSafePaths::claimTempPath(QFileInfo(manager->getResourceTmpFilePath(saveName)).path(), saveName);
        } else if (paths.contains(savePath)) {
            RES_WARN(false, RES_MODULE_DOWNLOAD, "save path %s is taken by another item, %s not downloaded",
                     qUtf8Printable(savePath), qUtf8Printable(url));
            refused.insert(url, false);
            countFinished(countDownloaded);
            continue;
        }
        paths.insert(savePath);
        // A package is unpacked whether its type or its URL says so.
        const bool handOver = isZip || url.contains(QLatin1String(".zip"));
        const QJsonArray subFiles = item.value(QStringLiteral("resource_sub_files")).toArray();
        const auto ok = [countDownloaded, handOver, savePath, subFiles](tvc::http::Reply reply) {
            countFinished(countDownloaded);
            const QString original = reply.request().attr(kOriginalUrl).toString();
            if (handOver) {
                RES_INFO(false, RES_MODULE_DOWNLOAD, "this is zip file need uzip.");
                QMetaObject::invokeMethod(TVCResourceManager::instance(), "downloadedZipHandle", Qt::QueuedConnection,
                                          Q_ARG(QString, savePath), Q_ARG(QString, lastUrlSegment(original)),
                                          Q_ARG(QJsonArray, subFiles));
            }
        };
        const auto fail = [countDownloaded, isZip, savePath](tvc::http::Reply) {
            countFinished(countDownloaded);
            if (isZip) {
                ResSafePaths::releaseTempPath(savePath);
            }
        };
        batch.add(batchRequest(url, savePath).okResult(ok).failResult(fail));
    }
    if (batch.count() == 0) {
        runLater([callback, refused, items] {
            if (callback) {
                callback(refused, false, items);
            }
        });
        return;
    }
    batch.results([callback, refused, items](tvc::http::Replies replies) {
        QMap<QString, bool> results = refused;
        replies.replies([&results](tvc::http::Reply reply) {
            results.insert(reply.request().attr(kOriginalUrl).toString(), reply.isDownloadOk());
        });
        if (callback) {
            callback(results, allTrue(results), items);
        }
    });
    tvc::http::requests(batch);
}

bool TVCResCommonFuns::unZip(const QString &destDir, const QString &zipFilePath, const QString &zipName, bool removeZip)
{
    return unZip(destDir, zipFilePath, zipName, removeZip, false);
}

bool TVCResCommonFuns::unZip(const QString &destDir, const QString &zipFilePath, const QString &zipName, bool removeZip,
                             bool strict)
{
    const QByteArray name = zipName.toUtf8();
    if (!QFileInfo(zipFilePath).isFile()) {
        RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s not exist", name.constData());
        return false;
    }
    ZipReader reader(zipFilePath);
    if (!reader.open()) {
        RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s uzip error", name.constData());
        RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s: %s", name.constData(), qUtf8Printable(reader.errorString()));
        return false;
    }
    const QString base = QDir(destDir).absolutePath();
    // Entries are unpacked beside their targets first and put in place only when all succeeded.
    std::unique_ptr<QTemporaryDir> staging;
    if (QDir().mkpath(base)) {
        // Checked first: a disk filled up half-way would fail the package after all that writing.
        const quint64 available = freeBytes(base);
        if (available < reader.totalSize()) {
            reader.close();
            RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s needs %llu bytes, %llu are free", name.constData(),
                     static_cast<unsigned long long>(reader.totalSize()), static_cast<unsigned long long>(available));
            RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s uzip error", name.constData());
            return false;
        }
        staging = std::make_unique<QTemporaryDir>(base + QStringLiteral("/.unzip-XXXXXX"));
    }
    if (!staging || !staging->isValid()) {
        reader.close();
        RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s uzip error", name.constData());
        return false;
    }

    struct Unpacked {
        QString relative;
        bool folder;
    };
    QList<Unpacked> unpacked;
    QSet<QString> names;
    bool ok = true;
    for (int i = 0; ok && i < reader.count(); ++i) {
        const ZipReader::Entry &entry = reader.entry(i);
        const QByteArray stored = entry.name.toUtf8();
        bool confined = false;
        const QString relative = ResSafePaths::confineEntryName(entry.name, &confined);
        if (relative.isEmpty()) {
            if (!entry.isDir()) {
                RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s, entry %s has no usable name, refused",
                         name.constData(), stored.constData());
                ok = !strict;
            }
            continue;
        }
        if (confined) {
            RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s, entry %s confined to %s", name.constData(),
                     stored.constData(), qUtf8Printable(relative));
            if (strict) {
                ok = false;
                continue;
            }
        }
        if (entry.isSymLink()) {
            RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s, entry %s is a symbolic link, refused",
                     name.constData(), stored.constData());
            ok = !strict;
            continue;
        }
        if (names.contains(relative)) {
            // Two entries of one name would overwrite each other: the first one stands.
            if (!entry.isDir()) {
                RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s, entry %s repeats an earlier name, refused",
                         name.constData(), stored.constData());
                ok = !strict;
            }
            continue;
        }
        names.insert(relative);
        const QString staged = staging->filePath(relative);
        if (entry.isDir()) {
            if (!QDir().mkpath(staged)) {
                RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s, entry %s: cannot make the folder",
                         name.constData(), stored.constData());
                ok = false;
            }
            unpacked.append({relative, true});
            continue;
        }
        QFile out(staged);
        if (!QDir().mkpath(QFileInfo(staged).path()) || !out.open(QIODevice::WriteOnly)) {
            RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s, entry %s: %s", name.constData(), stored.constData(),
                     qUtf8Printable(out.errorString()));
            ok = false;
            continue;
        }
        if (!reader.extract(i, out)) {
            RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s, entry %s: %s", name.constData(), stored.constData(),
                     qUtf8Printable(reader.errorString()));
            ok = false;
            continue;
        }
        out.close();
        unpacked.append({relative, false});
    }
    reader.close();

    // Checked before anything moves, so that a refusal leaves destDir as it was.
    for (int i = 0; ok && i < unpacked.size(); ++i) {
        const Unpacked &u = unpacked.at(i);
        const QFileInfo target(base + QLatin1Char('/') + u.relative);
        if (ResSafePaths::passesSymLink(base, u.relative)) {
            RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s, entry %s would be written through a symbolic link",
                     name.constData(), qUtf8Printable(u.relative));
            ok = false;
        } else if ((target.exists() && target.isDir() != u.folder) || passesFile(base, u.relative)) {
            RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s, entry %s clashes with what is there", name.constData(),
                     qUtf8Printable(u.relative));
            ok = false;
        }
    }
    // Put in place entry by entry. A file that is replaced is kept aside until all are in place, so
    // a failure part-way puts every earlier entry back and destDir is as it was.
    std::unique_ptr<QTemporaryDir> aside;
    if (ok) {
        aside = std::make_unique<QTemporaryDir>(base + QStringLiteral("/.unzip-old-XXXXXX"));
        ok = aside->isValid();
    }
    struct Placed {
        QString target;
        QString kept; // where the replaced file waits; empty when there was none
    };
    QList<Placed> placed;
    QStringList madeFolders;
    for (int i = 0; ok && i < unpacked.size(); ++i) {
        const Unpacked &u = unpacked.at(i);
        const QString target = base + QLatin1Char('/') + u.relative;
        QString error;
        ok = makeFolders(base, u.folder ? u.relative : QFileInfo(u.relative).path(), madeFolders);
        if (ok && !u.folder) {
            Placed step{target, QString()};
            const QFileInfo existing(target);
            if (existing.exists() || existing.isSymLink()) {
                step.kept = aside->filePath(QString::number(i));
                ok = tvc_rename_file(target, step.kept, &error);
            }
            if (ok) {
                ok = tvc_rename_file(staging->filePath(u.relative), target, &error);
                if (ok) {
                    placed.append(step);
                } else if (!step.kept.isEmpty()) {
                    tvc_rename_file(step.kept, target);
                }
            }
        }
        if (!ok) {
            RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s, entry %s cannot be put in place %s", name.constData(),
                     qUtf8Printable(u.relative), qUtf8Printable(error));
        }
    }
    if (!ok) {
        for (int i = placed.size() - 1; i >= 0; --i) {
            const Placed &step = placed.at(i);
            const bool back = step.kept.isEmpty() ? QFile::remove(step.target)
                                                  : tvc_rename_file(step.kept, step.target);
            if (!back) {
                RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s, %s could not be put back", name.constData(),
                         qUtf8Printable(step.target));
                // An old file that could not return stays where it waits rather than go with the folder.
                if (!step.kept.isEmpty()) {
                    aside->setAutoRemove(false);
                }
            }
        }
        for (int i = madeFolders.size() - 1; i >= 0; --i) {
            QDir().rmdir(madeFolders.at(i));
        }
    }
    if (!ok) {
        RES_WARN(false, RES_MODULE_ZIP, "zip file name = %s uzip error", name.constData());
        return false;
    }
    RES_INFO(false, RES_MODULE_ZIP, "zip file name = %s uzip success", name.constData());
    if (removeZip) {
        QFile::remove(zipFilePath);
    }
    return true;
}
