#pragma once
// Static helpers of the resource download library: the shared application location and paths
// below it, file copies and reads, downloads through libnetclient and unpacking zip packages.
//
// The helpers never throw; they report failure by their results and by log lines. Callbacks may
// be empty and are then skipped.
//
// Signed downloads use the API-gateway download key of the current server kind, read from the
// user folder's "TalvoCast/services.ini", group "[resources]": "gateway_key" (production) and
// "gateway_key_dev" (development, while tvc_talvo_is_dev()). The same group holds the gateway
// origins "gateway_base" and "gateway_base_dev" that TVCResourceManager builds its service
// addresses from. Nothing is built in: without a key a signed download fails with a log line.
//
// Every file that a helper replaces is replaced in one step once its new content is complete,
// so a failed copy, save, download or unpack keeps what was there.

#include "libresfetch_global.h"
#include "TVCResEvents.h"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class LIBRESFETCH_API TVCResCommonFuns {
public:
    TVCResCommonFuns() = default;
    TVCResCommonFuns(const TVCResCommonFuns &) = default;
    // Assignment exists and does nothing: the class has no instance data.
    TVCResCommonFuns &operator=(const TVCResCommonFuns &) { return *this; }
    TVCResCommonFuns &operator=(TVCResCommonFuns &&) noexcept { return *this; }

    // The country code sent as header "gcc" with every download. Set before downloads start.
    static QString g_gcc;

    // The product folder "TalvoCast" beside the running program's configuration folder, made
    // when missing; the same for every program of the system. Empty when there is none.
    static QString getAppLocationPath();
    static QString getUserSubPath(const QString &subPath);
    // Whether the folder existed before the call; with create, a missing one is made.
    static bool checkPath(const QString &subPath, bool create);
    // Replaces dstFilePath with a copy of srcFilePath (its folder is made); on failure the
    // destination keeps its old content.
    static bool copyFile(const QString &srcFilePath, const QString &dstFilePath);
    // Copies the tree into dstDir, replacing files of the same names; with removeSrc the source
    // is removed only when every file was copied. False when the destination folder cannot be
    // made or a file could not be copied.
    static bool moveDirectoryToDest(const QString &srcDir, const QString &dstDir, bool removeSrc);
    // Appends every non-hidden file below dirPath, the files of sub-folders first.
    static void findAllFiles(const QString &dirPath, QList<QFileInfo> &files);
    static QByteArray readFile(const QString &filePath);
    // Writes the whole file (its folder must exist); a failed write keeps the old file.
    static void saveFile(const QString &filePath, const QByteArray &data);
    static void setGcc(const QString &gcc);

    // Downloads url to savePath. The callback gets the outcome and url as given. With
    // waitForFinish the call returns after the callback; otherwise before it.
    static void downloadResource(const QString &url,
                                 const std::function<void(TVCResEvents, const QString &)> &callback,
                                 const QString &savePath, bool countDownloaded, bool signUrl,
                                 bool waitForFinish, int timeoutMs);
    // Downloads every URL to its path (unsigned); the callback gets, per original URL, whether the
    // file was stored, and DownloadSuccess only when all were.
    static void downloadResources(const QMap<QString, QString> &urlToPath,
                                  const std::function<void(const QMap<QString, bool> &, TVCResEvents)> &callback,
                                  bool countDownloaded);
    // Downloads a download list: plain files to their "resource_path", zip packages to the temp
    // folder, handed to TVCResourceManager::downloadedZipHandle. reservedFlag is ignored.
    static void downloadResources(const QJsonArray &items,
                                  const std::function<void(const QMap<QString, bool> &, bool, const QJsonArray &)> &callback,
                                  bool countDownloaded, bool reservedFlag);
    // Extracts the zip into destDir. Entry names stay inside destDir ("..", absolute names and
    // drive prefixes are confined; symbolic links and repeated names are refused, with log
    // lines). True only when every entry was extracted; then the zip is deleted when removeZip
    // is set. When an entry fails, nothing in destDir is replaced and the zip is kept.
    static bool unZip(const QString &destDir, const QString &zipFilePath, const QString &zipName, bool removeZip);
    // The same, but with strict an entry that had to be confined, a link, a repeated name or an
    // entry without a usable name fails the whole unpack (for packages whose code is run).
    static bool unZip(const QString &destDir, const QString &zipFilePath, const QString &zipName, bool removeZip,
                      bool strict);
};
