/*
 * Runs on a worker thread to turn a downloaded lab zip into a download record. run() has the
 * package checked and unpacked into the staging folder, then builds the record from the job's own
 * copied values. It reports the outcome with taskSucceeded or taskFailed, and taskRelease follows
 * from the destructor. Nothing here moves the staged folder, although the record already names the
 * final paths, so the receiver has to put it in place.
 */
#include "TVCLabDownloadFile.h"

#include "TVCLaboratoryManage.h"
#include "TVCResCommonFuns.h"

#include "PackageSignature.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TVCLabDownloadFile::TVCLabDownloadFile(const LabUnzipJob &job) : m_job(job)
{
    // The thread pool deletes the task once run() returns, so a receiver must not keep a pointer
    // to it after the result signal.
    setAutoDelete(true);
}

TVCLabDownloadFile::~TVCLabDownloadFile()
{
    tvc_laboratory_log(QStringLiteral("the unzip file task class released, lab id is %1").arg(m_job.labId));
    emit taskRelease();
}

QString TVCLabDownloadFile::stagedPackageFolder(const LabUnzipJob &job)
{
    // With staging folder "/s" and unzipFolderPath "/labs/chat" this gives "/s/chat", so the zip
    // must hold a top folder of that name. A trailing slash in unzipFolderPath would make
    // fileName() empty.
    return job.stagingFolder + QLatin1Char('/') + QFileInfo(job.unzipFolderPath).fileName();
}

bool TVCLabDownloadFile::sha256Matches(const QString &path, const QString &expectedHex)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return false;
    // toHex() writes lower case, so the expected text is trimmed and lowered first: " AB12 "
    // matches "ab12".
    return hash.result().toHex() == expectedHex.trimmed().toLower().toLatin1();
}

bool TVCLabDownloadFile::checkAndUnpack(const QString &labId, const QString &zipPath, const QString &sha256,
                                        const QString &signature, const QString &stagingFolder, const QString &zipName)
{
    // Native code and pages of a lab run in the studio: only the maker's packages are unpacked.
    if (sha256.isEmpty() || signature.isEmpty()) {
        tvc_laboratory_log(QStringLiteral("the lab's entry names no digest and signature: refused, lab id is %1").arg(labId));
        return false;
    }
    if (!sha256Matches(zipPath, sha256)) {
        tvc_laboratory_log(QStringLiteral("the package digest does not match, lab id is %1").arg(labId));
        return false;
    }
    if (!tvc::platform::verifyPackageSignature(zipPath, QByteArray::fromHex(signature.trimmed().toLatin1()))) {
        tvc_laboratory_log(QStringLiteral("the package is not signed by its maker, lab id is %1").arg(labId));
        return false;
    }
    // Strict: a name leaving the folder, a link or a broken entry fails the whole package, and
    // the staging folder keeps nothing of a failed unpack.
    if (stagingFolder.isEmpty() || !TVCResCommonFuns::unZip(stagingFolder, zipPath, zipName, false, true)) {
        tvc_laboratory_log(QStringLiteral("unzip zip file error, lab id is %1").arg(labId));
        return false;
    }
    return true;
}

void TVCLabDownloadFile::run()
{
    const QString id = m_job.labId;
    tvc_laboratory_log(QStringLiteral("start run the unzip file task, lab id is %1").arg(id));
    if (!checkAndUnpack(id, m_job.downloadedZip, m_job.sha256, m_job.signature, m_job.stagingFolder,
                        QFileInfo(m_job.zipFilePath).fileName())) {
        emit taskFailed();
        return;
    }
    if (!writeDownloadMap()) {
        tvc_laboratory_log(QStringLiteral("write download map cache error , lab id is %1").arg(id));
        emit taskFailed();
        return;
    }
    tvc_laboratory_log(QStringLiteral("end run the unzip file task, lab id is %1").arg(id));
    emit taskSucceeded(downloadMap);
}

bool TVCLabDownloadFile::writeDownloadMap()
{
    // An empty field makes the record fail, since each of these values is required; useState alone
    // may hold its default.
    downloadMap.clear();
    if (m_job.labId.isEmpty() || m_job.name.isEmpty())
        return false;
    downloadMap.insert(QStringLiteral("id"), m_job.labId);
    downloadMap.insert(QStringLiteral("name"), m_job.name);
    const QList<QPair<QString, QString>> values{{QStringLiteral("zipFilePath"), m_job.zipFilePath},
                                                {QStringLiteral("unzipFolderPath"), m_job.unzipFolderPath},
                                                {QStringLiteral("version"), m_job.version},
                                                {QStringLiteral("type"), m_job.type}};
    for (const auto &value : values) {
        if (value.second.isEmpty())
            return false;
        downloadMap.insert(value.first, value.second);
    }
    // The files are listed where they will live once the staged folder is put in place.
    const QString staged = stagedPackageFolder(m_job);
    QStringList files;
    TVCLaboratoryManage::listFilesRecursively(staged, files);
    // No files means the package lacked the expected top folder or left it empty.
    if (files.isEmpty())
        return false;
    // Swaps the staging prefix for the final one: with "/s/chat" staged for "/labs/chat",
    // "/s/chat/a/b.dll" becomes "/labs/chat/a/b.dll". The listed paths must therefore begin with
    // the staged path exactly.
    for (QString &file : files)
        file = m_job.unzipFolderPath + file.mid(staged.size());
    downloadMap.insert(QStringLiteral("fileListPath"), files);
    downloadMap.insert(QStringLiteral("useState"), m_job.useState);
    return true;
}
