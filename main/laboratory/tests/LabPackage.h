#pragma once
// Lab packages for the tests: real zip files written with minizip, and the catalogue entries
// that point at them.

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "PackageSigning.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

#include <zip.h>

namespace labtest {

struct ZipEntry {
    QByteArray name;
    QByteArray data;
    bool symLink = false; // data is the link's target
};

inline bool writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const ZipEntry &entry : entries) {
        zip_fileinfo info{};
        // Unix "made by", so the mode in the high bits is read as such.
        info.external_fa = (entry.symLink ? 0120777u : 0100644u) << 16;
        ok = ok && zipOpenNewFileInZip4(zip, entry.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                        Z_DEFAULT_STRATEGY, nullptr, 0, 3 << 8, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, entry.data.constData(), unsigned(entry.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A path in the test's user folder ($XDG_CONFIG_HOME/TalvoCast).
inline QString userPath(const QString &relative)
{
    return tvc::test::TestEnvironment::userFolder() + QLatin1Char('/') + relative;
}

inline QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// The entry with the package's digest and signature (the build's test key, or the key file given).
inline QJsonObject signedFor(QJsonObject lab, const QByteArray &package, const QString &keyFile = QString())
{
    QJsonObject settings = lab.value("settings").toObject();
    settings.insert("sha256", sha256Hex(package));
    settings.insert("signature", QString::fromLatin1(tvc::test::signPackage(package, keyFile).toHex()));
    lab.insert("settings", settings);
    return lab;
}

// Writes the file, making its folder.
inline bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// One catalogue entry: a lab with an English title, downloaded from url.
inline QJsonObject labEntry(const QString &id, const QString &type, const QString &version, const QString &url,
                            const QString &dllName = QString(), bool needInstall = true)
{
    QJsonObject settings{{"downloadUrl", url}, {"timeoutMs", 5000}};
    if (!dllName.isEmpty())
        settings.insert("dllName", dllName);
    return QJsonObject{{"id", id},
                       {"title", QJsonObject{{"en", id + " title"}, {"ko", id + " ko"}}},
                       {"version", version},
                       {"type", type},
                       {"needInstall", needInstall},
                       {"detailPage", QString()},
                       {"openRestart", false},
                       {"closeRestart", false},
                       {"talvoVersion", "3.0.0"},
                       {"settings", settings}};
}

inline QByteArray catalogue(const QList<QJsonObject> &entries)
{
    QJsonArray array;
    for (const QJsonObject &entry : entries)
        array.append(entry);
    return QJsonDocument(array).toJson();
}

} // namespace labtest
