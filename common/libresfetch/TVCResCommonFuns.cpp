/*
 * Downloads resources singly or in batches, and offers the path, copy and unpack helpers that go
 * with them. A single download may be signed and may block in a local event loop; batches are
 * unsigned and answer through the application object. Batch items that cannot be fetched are
 * recorded as false up front and merged with the replies, so the caller gets one result map.
 * Finished downloads can be counted on the resource manager, which is also handed each fetched
 * package for unpacking.
 */
#include "TVCResCommonFuns.h"

#include "ResLog_p.h"
#include "ResSafePaths.h"
#include "ResServiceSettings.h"
#include "TVCResourceManager.h"
#include "ZipUnpack.h"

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
#include <QUrl>

#include <memory>

// Sent as the "gcc" header of each download. It is read while a request is being built, so
// setGcc() affects later requests only.
QString TVCResCommonFuns::g_gcc = QStringLiteral("KR");

namespace {

const QString kProductFolder = QStringLiteral("TalvoCast");
// The attribute that carries the caller's URL text through a batch request. Result maps are keyed
// by that text, which may differ from what QUrl makes of it.
const QString kOriginalUrl = QStringLiteral("originalUrl");

// Counts an item as finished whether it succeeded or failed, so refused items have to pass here as
// well. The call is queued and found by name, so the argument type given here must match the one
// the manager declares.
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

// Without a slash the whole text is returned, and a URL ending in a slash gives an empty name. A
// query stays attached: "p/a.zip?v=1" gives "a.zip?v=1".
QString lastUrlSegment(const QString &url)
{
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

// An empty map counts as true, so call it only when there is at least one result; the callers here
// use it after a batch that held a request.
bool allTrue(const QMap<QString, bool> &results)
{
    for (const bool ok : results) {
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The common part of both batch downloads; callers add their own callbacks. With the application
// as receiver, a batch does not depend on an object of the caller.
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
    // With the program name "tool", "/cfg/tool" becomes "/cfg/TalvoCast". A path that ends in
    // neither name gets the product folder appended, and one that already ends in it stays as it
    // is.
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

// Tells whether the folder was there before the call, so it returns false even when the folder has
// just been created.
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
    // An existing target implies its folder, so only a new file needs the folder made;
    // absolutePath() is the folder without the file name.
    if (!dst.exists()) {
        TVCResourceManager::instance()->makePath(dst.absolutePath());
    }
    QString error;
    const bool ok = tvc_safe_copy(srcFilePath, dstFilePath, &error);
    // Kept in a local so that the pointer from constData() stays valid for both log calls. The
    // file paths go only into the second one.
    const QByteArray outcome = ok ? QByteArray("Success") : error.toUtf8();
    RES_INFO(false, RES_MODULE_DOWNLOAD, "copy file  is %s", outcome.constData());
    RES_INFO(true, RES_MODULE_DOWNLOAD, "copy file  is %s,srcFile =%s,dstFile = %s", outcome.constData(),
             qUtf8Printable(srcFilePath), qUtf8Printable(dstFilePath));
    return ok;
}

// Copies the whole tree first and deletes the source only when every entry was copied. After a
// failure the source is complete and the destination may hold part of the files.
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
        // Tested before isDir(), which is also true for a link to a folder. One link is enough to
        // keep the whole source, since removing it would lose the link.
        if (entry.isSymLink()) {
            // Links are not followed; the source keeps it.
            RES_WARN(false, RES_MODULE_FILTERS, "symbolic link %s is not moved", qUtf8Printable(entry.filePath()));
            allCopied = false;
        } else if (entry.isDir()) {
            // The call stands left of && so that it runs even after an earlier failure; the other
            // way round, the remaining entries would be skipped. Subfolders pass false for
            // removeSrc, because only the outermost call knows whether everything was copied.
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

// Appends to files without clearing it. Files of subfolders come before those of the folder
// itself, in name order at each level; hidden entries are left out.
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

// A failed read and an empty file both give an empty array; only the log tells them apart.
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

// A failure is only logged; the caller is not told.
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

// Calls back with the URL and one event, success or failure, and then counts the item. With
// waitForFinish it returns only after that; otherwise it returns at once and the result comes
// later.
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
        // The key belongs to the server kind in use. A missing key fails the download here, before
        // any request is made, and the log names the file and the setting to fill in.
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
        // Captures by value because runLater() may run it after this function has returned and its
        // arguments are gone.
        const auto fail = [callback, url, countDownloaded] {
            if (callback) {
                callback(DownloadFailed, url);
            }
            countFinished(countDownloaded);
        };
        // A waiting caller expects the callback before the return. Any other caller gets it from
        // the event loop, as with a real reply, and so is not called back in the middle of its own
        // call.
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
    // A plain pointer, since a lambda holding the unique_ptr could not be copied into the
    // request's callbacks. It is null when nobody waits, and finish then skips the quit.
    QEventLoop *loopObject = loop.get();
    // The order matters to a waiting caller: callback and count come first, and only then is the
    // loop told to end. The quit is queued because one made before exec() has started would have
    // no effect, while a queued one is delivered once the loop runs.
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
        // Blocks this function but goes on handling events of the thread, so other slots of the
        // caller can run before it returns.
        loop->exec();
    }
}

// An empty map returns without calling back. Otherwise the callback comes once, with an entry for
// each URL, and reports success only if all entries are true.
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
            // The map is walked in URL order, so the first URL keeps the path. With a and b both
            // saved to p, a is fetched, b is reported as false, and the overall event is
            // DownloadFailed.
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
        // Starts from the refused items, so URLs that were never requested still appear in the
        // result.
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

// Takes items with "type", "resource_url", "resource_path" and "resource_sub_files". For type
// "zip" the given path is ignored and a claimed temporary file is used instead. The items are
// passed back unchanged with the results; an empty array returns without calling back.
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
            // The name comes from the URL and becomes a file in the temporary folder, so it must
            // be a single plain name. A URL ending in a slash or in ".." is refused here.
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
            // The manager is asked for a path only to learn its folder; the claim then settles the
            // file name. While "pack.zip" is held, a second package of that name is saved as
            // "pack_1.zip".
            savePath = ResSafePaths::claimTempPath(QFileInfo(manager->getResourceTmpFilePath(saveName)).path(), saveName);
        } else if (paths.contains(savePath)) {
            RES_WARN(false, RES_MODULE_DOWNLOAD, "save path %s is taken by another item, %s not downloaded",
                     qUtf8Printable(savePath), qUtf8Printable(url));
            refused.insert(url, false);
            countFinished(countDownloaded);
            continue;
        }
        // Packages skip the check above because claims are distinct, but their paths are recorded
        // too, so that a later plain item cannot write to the same file.
        paths.insert(savePath);
        // A package is unpacked whether its type or its URL says so.
        const bool handOver = isZip || url.contains(QLatin1String(".zip"));
        const QJsonArray subFiles = item.value(QStringLiteral("resource_sub_files")).toArray();
        // Counts the item and queues the unpacking, so the reply callback does not wait for it.
        // The manager gets both the saved path, which may be numbered, and the package's name from
        // its URL, which is not. The claim is kept, since the file at that path is still to be
        // read.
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
                // After a failed download nothing will read the file, so its path is given back
                // for other downloads. Plain items hold no claim.
                ResSafePaths::releaseTempPath(savePath);
            }
        };
        // Packages and a module's own files (music, motion videos) may be large.
        batch.add(batchRequest(url, savePath).maxDownloadBytes(tvc::http::kPackageDownloadBytes).okResult(ok).failResult(fail));
    }
    // Reached when every item was refused, for instance when no package URL gives a usable name.
    // No reply will come, so the callback is run from here.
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
            // Keyed by URL, so items that share a URL also share one entry.
            results.insert(reply.request().attr(kOriginalUrl).toString(), reply.isDownloadOk());
        });
        if (callback) {
            callback(results, allTrue(results), items);
        }
    });
    tvc::http::requests(batch);
}

// The short form: the same unpacking with strict off.
bool TVCResCommonFuns::unZip(const QString &destDir, const QString &zipFilePath, const QString &zipName, bool removeZip)
{
    return unZip(destDir, zipFilePath, zipName, removeZip, false);
}

bool TVCResCommonFuns::unZip(const QString &destDir, const QString &zipFilePath, const QString &zipName, bool removeZip,
                             bool strict)
{
    return tvc::zip::unpack(destDir, zipFilePath, zipName, removeZip, strict);
}
