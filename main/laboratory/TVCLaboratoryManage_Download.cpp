// Downloading, unpacking and installing a lab package. A lab already installed stays as it is
// until the new package is unpacked and in place: a failed or cancelled refresh keeps it working.
#include "TVCLaboratoryManage.h"

#include "TVCLabDownloadFile.h"
#include "frontkit-callbacks.h"
#include "frontkit-interface.h"
#include "libnetclient.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRunnable>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

bool TVCLaboratoryManage::isAllowedPackageUrl(const QString &url)
{
    const QUrl parsed = QUrl::fromUserInput(url);
    // Text without a host, such as an empty setting or a local file path, ends here, before its
    // scheme is looked at.
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = parsed.host().toLower();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

// The two containers cover the two phases of one download. The reply handler takes the id out of
// m_requests and startUnzipTask adds it to m_unzipping within the same main-thread call, so no
// second download can slip in between them.
bool TVCLaboratoryManage::isLabBusy(const QString &id) const
{
    return m_requests.contains(id) || m_unzipping.contains(id);
}

// Starts the chain that runs through startUnzipTask and installDownloadedLab to
// downloadLabSucceeded or downloadLabFailed. Refusals call the callback at once, before this
// method returns; other results arrive later. When the receiver is gone by the time a step
// finishes, the download is discarded and the callback is not called, so a caller must pass an
// object that lives as long as it wants the answer.
void TVCLaboratoryManage::downloadLab(TVCCancel *cancel, QObject *receiver, const QString &id,
                                      const TVCLaboratoryManage::LabDownloadCallback &callback)
{
    if (!hasLab(id)) {
        tvc_laboratory_log(QStringLiteral("download zip file failed because lab id is not valid, lab id is %1").arg(id));
        if (callback)
            callback(false, InvalidLabId);
        return;
    }
    tvc_laboratory_log(QStringLiteral("start download laboratory object , lab id is %1 , lab title is %2")
                           .arg(id, getLabString(id, QStringLiteral("title"))));
    const QString url = getLabSettingsString(id, QStringLiteral("downloadUrl"));
    const QString zipPath = getLabZipPath(id);
    // The busy test matters for the files too: two downloads of one lab would write to the same
    // ".download" path.
    if (isLabBusy(id) || !isAllowedPackageUrl(url) || getUrlFileName(url).isEmpty() || zipPath.isEmpty()) {
        tvc_laboratory_log(QStringLiteral("download laboratory object refused (busy or not an https or local address), lab id is %1").arg(id));
        if (callback)
            callback(false, DownloadFailed);
        return;
    }
    // The new package goes beside the old one under a name of its own.
    const QString downloadPath = zipPath + QStringLiteral(".download");
    auto request = std::make_shared<tvc::http::Request>();
    QPointer<QObject> asker(receiver);
    QPointer<TVCLaboratoryManage> self(this);
    // The connection is made only after the reply handler has been built, so both share this
    // holder. Without a cancel object it stays empty, and disconnecting an empty connection does
    // nothing.
    auto cancelConnection = std::make_shared<QMetaObject::Connection>();
    request->method(tvc::http::Method::Get)
        .url(QUrl::fromUserInput(url))
        .forDownload(true)
        .saveFilePath(downloadPath)
        .maxDownloadBytes(tvc::http::kPackageDownloadBytes)
        .workInMainThread()
        .timeout(getLabSettingsInt(id, QStringLiteral("timeoutMs")))
        .result([self, asker, id, downloadPath, callback, cancelConnection](const tvc::http::Reply &reply) {
            if (!self)
                return;
            // From here on the cancel signal no longer has an effect. During unpacking only the
            // disappearance of the receiver stops the installation.
            QObject::disconnect(*cancelConnection);
            self->m_requests.remove(id);
            if (!asker) {
                QFile::remove(downloadPath);
                return;
            }
            if (reply.isOk()) {
                self->startUnzipTask(asker, id, downloadPath, callback);
                return;
            }
            tvc_laboratory_log(QStringLiteral("download laboratory object failed, lab id is %1").arg(id));
            self->downloadLabFailed(id, callback, DownloadFailed, downloadPath, QString());
        });
    // Registered before the request is sent, so that the reply handler and the cancel handler both
    // find the entry.
    m_requests.insert(id, request);
    if (cancel) {
        *cancelConnection = connect(cancel, &TVCCancel::cancelSignal, this, [this, id](bool) {
            tvc_laboratory_log(QStringLiteral("The user clicks the close button on the installation page to cancel the request to download the laboratory object {id:%1}")
                                   .arg(id));
            // The local shared pointer keeps the request alive during abort, even if the reply
            // handler removes the map entry meanwhile.
            const auto running = m_requests.value(id);
            if (running)
                running->abort(false);
        });
    }
    tvc::http::request(*request);
}

// Collects on the main thread what the task needs from the catalogue and the records, then hands
// the check and the unpacking to the pool. Nothing of the installed lab is touched here; the work
// goes into a staging folder.
void TVCLaboratoryManage::startUnzipTask(QObject *receiver, const QString &id, const QString &zipPath,
                                         const TVCLaboratoryManage::LabDownloadCallback &callback)
{
    tvc_laboratory_log(QStringLiteral("download laboratory object success , lab id is %1").arg(id));
    LabUnzipJob job;
    job.labId = id;
    job.name = isDllTypeLab(id) ? getLabPluginName(id) : getLabString(id, QStringLiteral("title"));
    job.version = getLabString(id, QStringLiteral("version"));
    job.type = getLabString(id, QStringLiteral("type"));
    job.useState = getLabUseState(id);
    job.sha256 = getLabSettingsString(id, QStringLiteral("sha256"));
    job.signature = getLabSettingsString(id, QStringLiteral("signature"));
    job.downloadedZip = zipPath;
    job.zipFilePath = getLabZipPath(id);
    job.unzipFolderPath = getLabUnzipFolderPath(id);
    // The staging folder lies beside the lab's zip path and not in the system's temporary folder,
    // so that the finished folder can be moved by a rename instead of a copy.
    QTemporaryDir staging(QFileInfo(job.zipFilePath).absolutePath() + QStringLiteral("/.unpack-XXXXXX"));
    // The QTemporaryDir object dies at the end of this method while the task still needs the
    // folder. Whoever ends the job must therefore delete it.
    staging.setAutoRemove(false);
    job.stagingFolder = staging.isValid() ? staging.path() : QString();

    auto *task = new TVCLabDownloadFile(job);
    QPointer<QObject> asker(receiver);
    // Queued, never blocking: the task has finished its work when the main thread installs, so
    // the exit never waits on a task that waits on the main thread.
    connect(task, &TVCLabDownloadFile::taskSucceeded, this, [this, asker, id, job, callback](const QVariantMap &record) {
        // Cleared before anything else, so isLabBusy is already false for this lab when the
        // callback runs.
        m_unzipping.removeOne(id);
        if (!asker) {
            tvc_laboratory_log(QStringLiteral("The user clicks the close button on the installation page to cancel compress object the laboratory object {id:%1}")
                                   .arg(id));
            QFile::remove(job.downloadedZip);
            QDir(job.stagingFolder).removeRecursively();
            return;
        }
        installDownloadedLab(id, record, job.stagingFolder, callback);
        // Covers success and failure alike: installDownloadedLab passes an empty zip path to
        // downloadLabFailed and leaves this file to its caller.
        QFile::remove(job.downloadedZip);
    }, Qt::QueuedConnection);
    connect(task, &TVCLabDownloadFile::taskFailed, this, [this, id, job, callback]() {
        m_unzipping.removeOne(id);
        downloadLabFailed(id, callback, UnzipFailed, job.downloadedZip, job.stagingFolder);
    }, Qt::QueuedConnection);
    connect(task, &TVCLabDownloadFile::taskRelease, this, &TVCLaboratoryManage::saveDownloadLabJsonIfIdle,
            Qt::QueuedConnection);
    // The id is listed and the signals are connected before the task starts, since a short task
    // could finish before this method returns.
    m_unzipping.append(id);
    m_pool->start(task, 0);
}

// Swaps the unpacked folder in, then, for a plug-in lab whose module is not loaded, renews the
// copies in the plug-in folders. The files of a loaded module are left alone. The record is
// written last, by downloadLabSucceeded, so a failure on the way leaves the earlier record in
// force.
void TVCLaboratoryManage::installDownloadedLab(const QString &id, const QVariantMap &record, const QString &staging,
                                               const TVCLaboratoryManage::LabDownloadCallback &callback)
{
    tvc_laboratory_log(QStringLiteral("unzip laboratory zip file success, lab id is %1").arg(id));
    const QString unzipFolder = record.value(QStringLiteral("unzipFolderPath")).toString();
    // With an unzip folder ".../lab7" and staging ".../.unpack-Ab12Cd", the new files are expected
    // in ".../.unpack-Ab12Cd/lab7".
    const QString staged = staging + QLatin1Char('/') + QFileInfo(unzipFolder).fileName();
    // The old folder waits aside until the new one stands in its place.
    const QString aside = staging + QStringLiteral("/.previous");
    bool hadOld = false;
    if (!putFolderInPlace(staged, unzipFolder, aside, hadOld)) {
        tvc_laboratory_log(QStringLiteral("the unzipped lab cannot be put in place, lab id is %1").arg(id));
        downloadLabFailed(id, callback, UnzipFailed, QString(), staging);
        return;
    }
    if (!isDllTypeLab(id)) {
        tvc_laboratory_log(QStringLiteral("non-plugin type request lab task success, id is %1").arg(id));
    } else if (isLabPluginLoaded(id)) {
        tvc_laboratory_log(QStringLiteral("The current plugin has been loaded and the request lab id is %1 success").arg(id));
    } else {
        tvc_laboratory_log(QStringLiteral("start copying the downloaded ZIP plugin to the talvo-plugins directory, lab id is %1").arg(id));
        // The old copies must go first, because copyFolderFiles does not overwrite and would fail
        // on the first file that exists.
        deletePluginById(id);
        if (!copyLabPluginFiles(id)) {
            tvc_laboratory_log(QStringLiteral("copying plugin files, lab id is %1 failed").arg(id));
            // The lab goes back to what it was: its old folder and, from it, its old plug-in.
            deletePluginById(id);
            // The new folder has to be removed before the rename below, which does not replace an
            // existing folder. The old plug-in is copied again only if the old folder came back
            // and the lab has a record.
            QDir(unzipFolder).removeRecursively();
            if (hadOld && QDir().rename(aside, unzipFolder) && downloadLabCache.contains(id))
                copyLabPluginFiles(id);
            downloadLabFailed(id, callback, CopyPluginFailed, QString(), staging);
            return;
        }
        tvc_laboratory_log(QStringLiteral("copying the downloaded ZIP plugin to the talvo-plugins directory success, lab id is %1").arg(id));
        tvc_laboratory_log(QStringLiteral("plugin type request lab task success, id is %1").arg(id));
    }
    // This also deletes the previous folder that waited in staging, so it may happen only when no
    // way back is needed.
    QDir(staging).removeRecursively();
    downloadLabSucceeded(record, id, callback);
}

// Works by renames alone, so all three paths should lie on one file system. On success the old
// folder is still at aside, and the caller decides whether to delete it or bring it back. hadOld
// is set in either case and tells whether there was one.
bool TVCLaboratoryManage::putFolderInPlace(const QString &staged, const QString &target, const QString &aside,
                                           bool &hadOld)
{
    hadOld = QFileInfo::exists(target);
    if ((hadOld && !QDir().rename(target, aside)) || !QDir().rename(staged, target)) {
        // If the first rename failed, the target is still there and nothing is moved. If the
        // second failed, the target is missing and the old folder returns from aside.
        if (hadOld && !QFileInfo::exists(target))
            QDir().rename(aside, target);
        return false;
    }
    return true;
}

// Runs beside the lab download with busy lists of its own, so a page and a lab package may be
// fetched at the same time. It has no callback: results go to the log, and a call while the page
// is busy returns silently.
void TVCLaboratoryManage::downloadLabDetailPage(const QString &id)
{
    const QVariantMap package = m_catalogue.value(id).value(QStringLiteral("detailPackage")).toMap();
    const QString url = package.value(QStringLiteral("url")).toString();
    const QString page = getLabDetailPagePath(id);
    // A page is code the dialog shows: it comes from its signed package, over https or from this
    // machine, or not at all.
    if (page.isEmpty() || !isAllowedPackageUrl(url)) {
        tvc_laboratory_log(QStringLiteral("the lab has no detail page package to install, lab id is %1").arg(id));
        return;
    }
    if (isLabDetailPageBusy(id))
        return;
    const QString folder = getLabDetailPageFolder(id);
    // The download and the staging folder are both created in this parent folder, which may not
    // exist before the first page.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QString download = folder + QStringLiteral(".zip.download");
    // Hash and signature are read together with the address and travel with the request, so the
    // package is checked against the entry it was fetched for.
    const QString sha256 = package.value(QStringLiteral("sha256")).toString();
    const QString signature = package.value(QStringLiteral("signature")).toString();
    auto request = std::make_shared<tvc::http::Request>();
    QPointer<TVCLaboratoryManage> self(this);
    request->method(tvc::http::Method::Get)
        .url(QUrl::fromUserInput(url))
        .forDownload(true)
        .saveFilePath(download)
        .workInMainThread()
        .timeout(TALVO_NET_REQUEST_TIMEOUT)
        .result([self, id, download, sha256, signature](const tvc::http::Reply &reply) {
            if (!self) {
                QFile::remove(download);
                return;
            }
            self->m_pageRequests.remove(id);
            if (!reply.isOk()) {
                tvc_laboratory_log(QStringLiteral("download detail page package failed, lab id is %1").arg(id));
                QFile::remove(download);
                return;
            }
            QTemporaryDir staging(QFileInfo(download).absolutePath() + QStringLiteral("/.unpack-XXXXXX"));
            staging.setAutoRemove(false);
            const QString stagingFolder = staging.isValid() ? staging.path() : QString();
            // Only the last suffix is dropped: "page-1.2.zip.download" gives "page-1.2.zip".
            const QString zipName = QFileInfo(download).completeBaseName();
            self->m_pageUnpacking.append(id);
            // Checked and unpacked on the pool's thread, put in place on this one.
            TVCLaboratoryManage *manage = self.data();
            self->m_pool->start(QRunnable::create([manage, id, download, sha256, signature, stagingFolder, zipName] {
                const bool unpacked =
                    TVCLabDownloadFile::checkAndUnpack(id, download, sha256, signature, stagingFolder, zipName);
                QMetaObject::invokeMethod(manage, [manage, id, unpacked, download, stagingFolder] {
                    manage->installLabDetailPage(id, unpacked, download, stagingFolder);
                }, Qt::QueuedConnection);
            }));
        });
    m_pageRequests.insert(id, request);
    tvc_laboratory_log(QStringLiteral("start download detail page package, lab id is %1").arg(id));
    tvc::http::request(*request);
}

// Ends each unpacking, good or bad, and runs on the main thread, where the page lists are changed.
// The downloaded package is removed in both cases.
void TVCLaboratoryManage::installLabDetailPage(const QString &id, bool unpacked, const QString &download,
                                               const QString &staging)
{
    m_pageUnpacking.removeOne(id);
    QFile::remove(download);
    const QString folder = getLabDetailPageFolder(id);
    const QString staged = staging + QLatin1Char('/') + QFileInfo(folder).fileName();
    const QString page = QFileInfo(getLabDetailPagePath(id)).fileName();
    bool hadOld = false;
    // The order counts: the installed page is moved only after the package was unpacked and its
    // page file was found in staging. A package that lacks that file leaves the old page
    // untouched.
    if (!unpacked || folder.isEmpty() || !QFileInfo(staged + QLatin1Char('/') + page).isFile()
        || !putFolderInPlace(staged, folder, staging + QStringLiteral("/.previous"), hadOld)) {
        tvc_laboratory_log(QStringLiteral("the detail page package is not installed, lab id is %1").arg(id));
        // An empty path means the working folder to QDir, so it must not reach removeRecursively.
        if (!staging.isEmpty())
            QDir(staging).removeRecursively();
        return;
    }
    QDir(staging).removeRecursively();
    tvc_laboratory_log(QStringLiteral("detail page package installed, lab id is %1").arg(id));
}

void TVCLaboratoryManage::downloadLabSucceeded(const QVariantMap &record, const QString &id,
                                               const TVCLaboratoryManage::LabDownloadCallback &callback)
{
    deleteLocalPath(getLabZipPath(id));
    // A copy is changed because the record was filled when unpacking began. If the user switches
    // the lab off meanwhile, the record from the task still says on, and the cache gives the
    // current answer. A lab without an earlier record starts as not in use.
    QVariantMap stored = record;
    // The use state may have changed while the package was unpacked.
    stored.insert(QStringLiteral("useState"), getLabUseState(id));
    // Must follow the line that reads the use state, since it replaces the record that state comes
    // from. Cache and file are both up to date before the callback runs.
    downloadLabCache.insert(id, stored);
    saveDownloadLabJson();
    if (callback)
        callback(true, NoError);
}

// Common end of the failures after a download has started. An empty zipPath or staging means there
// is nothing of that kind to remove here. The callback comes last and receives the step that
// failed as its error.
void TVCLaboratoryManage::downloadLabFailed(const QString &id, const TVCLaboratoryManage::LabDownloadCallback &callback,
                                            DownloadZipErrorType error, const QString &zipPath, const QString &staging)
{
    // Only what this attempt brought is removed; an installed lab keeps its record and files.
    if (!zipPath.isEmpty())
        QFile::remove(zipPath);
    if (!staging.isEmpty())
        QDir(staging).removeRecursively();
    tvc_laboratory_log(QStringLiteral("download laboratory object ended with error %1, lab id is %2").arg(int(error)).arg(id));
    if (callback)
        callback(false, error);
}
