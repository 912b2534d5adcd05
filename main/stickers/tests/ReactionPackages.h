/*
 * Writes the fixtures that sticker tests load: plain files, zips and PNG frame lists. pngSequence
 * returns its frames as pairs of name and bytes, the form writeZip takes, so the two chain
 * directly. Failures come back as false or an empty list, which the caller has to check.
 */
#pragma once
// Reaction packages for the sticker tests: files, zips written with minizip's zip.h, and
// ffmpeg-made PNG sequences as zip entries.

#include "MediaProbe.h"

#include <minizip/zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>

namespace {

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Opening truncates an older file, and a partial write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A zip of (entry name, bytes) made with minizip.
inline bool writeZip(const QString &path, const QList<QPair<QByteArray, QByteArray>> &entries)
{
    zipFile zip = zipOpen64(path.toUtf8().constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto &[name, bytes] : entries) {
        zip_fileinfo info = {};
        ok = ok && zipOpenNewFileInZip(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK;
        // The close stands before ok so that it runs for a failed entry too; ok then keeps the
        // first failure to the end.
        ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// ffmpeg-made RGBA frames as zip entries "<prefix>frame_NNN.png".
inline QList<QPair<QByteArray, QByteArray>> pngSequence(const QString &work, const QByteArray &prefix, int count,
                                                  const QString &size)
{
    QList<QPair<QByteArray, QByteArray>> entries;
    // A prefix such as "a/b/" becomes the flat folder name "a_b_".
    const QString dir = work + QLatin1Char('/') + QString::fromLatin1(prefix).replace(QLatin1Char('/'), QLatin1Char('_'));
    QDir().mkpath(dir);
    if (!tvc::test::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=10,format=rgba", "-frames:v",
                               QString::number(count), dir + "/frame_%03d.png"}))
        return entries;
    // Name order is frame order, thanks to the zero-padded three-digit numbers.
    for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        QFile file(dir + QLatin1Char('/') + name);
        file.open(QIODevice::ReadOnly);
        entries.append({prefix + name.toUtf8(), file.readAll()});
    }
    return entries;
}

} // namespace
