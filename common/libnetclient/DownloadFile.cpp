/*
 * Streams a reply's body into a ".temp" file beside its target and gives it the target's name only
 * when the download ends well. write opens the file on first use through open, which gets the path
 * from targetPath, and then appends whatever bytes have arrived, up to the limit. complete writes
 * the remainder and either commits the file or removes it. All state sits in the reply's record,
 * so a failed open is remembered there and not tried again.
 */
#include "DownloadFile_p.h"

#include "HttpFunctions.h"
#include "ReplyImpl_p.h"
#include "RequestImpl_p.h"

#include "file-helpers.h"
#include "paths.h"
#include "text-helpers.h"

#include <QNetworkReply>

#include <algorithm>

namespace tvc::http {

namespace {

bool isDotName(const QString &name)
{
    // An empty name counts as well, since none of the three names a file inside the folder.
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..");
}

QString withoutSeparators(QString text)
{
    text.remove(QLatin1Char('/'));
    text.remove(QLatin1Char('\\'));
    return text;
}

} // namespace

QString DownloadFile::safeFileName(const QString &name)
{
    // lastIndexOf gives -1 when nothing is found, so a plain name is kept whole. "a/b\c.txt"
    // becomes "c.txt", while "dir/" and ".." become empty.
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const QString last = name.mid(cut + 1);
    return isDotName(last) ? QString() : last;
}

QString DownloadFile::targetPath(const ReplyImpl &record)
{
    const RequestImpl &r = *record.request.m_impl;
    // A full path from the request wins and is used as it stands; the name rules below apply only
    // to a folder.
    if (r.saveFilePath) {
        return *r.saveFilePath;
    }
    if (!r.saveDir) {
        return QString();
    }
    // The name stays inside the folder, whoever supplied it.
    const QString prefix = withoutSeparators(r.saveFileNamePrefix.value_or(QString()));
    const QString given = r.saveFileName ? safeFileName(*r.saveFileName) : QString();
    QString name = prefix + given;
    if (given.isEmpty() || isDotName(name)) {
        QString suffix;
        if (record.reply) {
            suffix = contentType2Suffix(record.reply->header(QNetworkRequest::ContentTypeHeader).toString());
        }
        // Without a usable name a unique one is made: prefix "img_" and type "image/png" give
        // "img_", a UUID and ".png". With no reply the suffix stays empty.
        name = prefix + tvc_gen_uuid() + suffix;
    }
    return *r.saveDir + QLatin1Char('/') + name;
}

bool DownloadFile::open(ReplyImpl &record)
{
    if (record.downloadFile) {
        return true;
    }
    if (record.downloadOpenFailed) {
        return false;
    }
    RequestImpl &r = *record.request.m_impl;
    const QString target = targetPath(record);
    if (target.isEmpty()) {
        r.addError(QStringLiteral("file save path not specified"));
        record.downloadOpenFailed = true;
        return false;
    }
    const QString temp = target + QStringLiteral(".temp");
    QString error;
    if (!tvc_remove_file(temp, &error)) {
        r.addError(QStringLiteral("remove temp file failed. file name: %1, reason: %2")
                       .arg(tvc_get_path_file_name(temp), error));
        record.downloadOpenFailed = true;
        return false;
    }
    if (!tvc_open_file(record.downloadFile, temp, QIODevice::WriteOnly | QIODevice::Truncate, error)) {
        r.addError(error);
        record.downloadOpenFailed = true;
        return false;
    }
    // The paths are recorded only after a successful open, so complete can tell from them whether
    // there is a file to place or remove.
    record.downloadFilePath = target;
    record.downloadTempFilePath = temp;
    return true;
}

bool DownloadFile::write(const std::shared_ptr<ReplyImpl> &record)
{
    if (!open(*record)) {
        return false;
    }
    if (!record->reply || !record->reply->isOpen()) {
        return true;
    }
    RequestImpl &r = *record->request.m_impl;
    const qint64 limit = r.maxDownloadBytes;
    // An announced length beyond the limit was refused when the headers came (Exchange).
    const QByteArray bytes = record->reply->readAll();
    if (bytes.isEmpty()) {
        return true;
    }
    // Checked before writing, and the limit itself is allowed: with a limit of 100 and 90 bytes on
    // disk, 10 more pass and 11 stop the download.
    if (record->downloadFile->size() + bytes.size() > limit) {
        // Stopped as the bytes arrive: an endless, lying or expanding body never fills the disk.
        r.addError(QStringLiteral("download stopped: more than %1 bytes").arg(limit));
        record->tooLarge = record->isPending();
        return false;
    }
    if (record->downloadFile->write(bytes) != bytes.size()) {
        // A short write would leave a truncated file that the byte counts call complete.
        r.addError(record->downloadFile->errorString());
        // Without this flag the next call would find no open file, open the temp file again with
        // Truncate and carry on from the middle of the body.
        record->downloadOpenFailed = true;
        record->downloadFile.reset();
        return false;
    }
    return true;
}

bool DownloadFile::isComplete(const ReplyImpl &record)
{
    // An unknown or zero total never counts as complete, even if the byte counts agree.
    return record.downloadTotalBytes && *record.downloadTotalBytes > 0 && record.downloadedBytes
           && *record.downloadedBytes == *record.downloadTotalBytes;
}

void DownloadFile::complete(const std::shared_ptr<ReplyImpl> &record, bool good)
{
    // Collects bytes still waiting in the reply, and creates the file even for an empty body. A
    // failure here turns a good ending into a bad one, so the temp file is discarded.
    if (!write(record)) {
        record->setStatus(ReplyStatus::Failed);
        good = false;
    }
    std::optional<QFile> &file = record->downloadFile;
    if (!record->downloadFilePath || !record->downloadTempFilePath) {
        file.reset();
        return;
    }
    const QString &temp = *record->downloadTempFilePath;
    const QString &target = *record->downloadFilePath;
    if (!good) {
        // Closed before the removal, because Windows does not normally delete a file that is still
        // open.
        file.reset();
        tvc_remove_file(temp);
        return;
    }
    QString error;
    // The body is on disk (flushed and synced) before it takes the target's name.
    const bool placed = file ? tvc_safe_commit(*file, target, &error) : tvc_rename_file(temp, target, &error);
    file.reset();
    if (!placed) {
        record->setStatus(ReplyStatus::RenameFailed);
        record->request->addError(QStringLiteral("rename file from %1 to %2 failed, reason: %3")
                                      .arg(tvc_get_path_file_name(temp), tvc_get_path_file_name(target), error));
    }
}

} // namespace tvc::http
