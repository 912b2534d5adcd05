/*
 * Packs name and bytes pairs into a deflated archive on disk, then reads the finished file back
 * into memory, so a test can serve or store an archive without keeping one as a fixture.
 */
#pragma once
// A zip archive of named entries, made with minizip in the test's folder, as its bytes.

#include "TestEnvironment.h"

#include <QFile>
#include <QList>
#include <QPair>

#include <minizip/zip.h>

inline QByteArray zipOf(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    const QString path = tvc::test::TestEnvironment::root() + QStringLiteral("/build.zip");
    QFile::remove(path);
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    for (const auto &[name, bytes] : entries) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size()));
        zipCloseFileInZip(zip);
    }
    // The zip's central directory is written on closing, so the file is read only after this.
    zipClose(zip, nullptr);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}
