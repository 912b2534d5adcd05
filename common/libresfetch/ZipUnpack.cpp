#include "ZipUnpack.h"

#include "ResLog_p.h"
#include "ResSafePaths.h"
#include "ZipReader.h"
#include "file-helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <limits>
#include <memory>

#include <sys/statvfs.h>

namespace {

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

namespace tvc::zip {

bool unpack(const QString &destDir, const QString &zipFilePath, const QString &zipName, bool removeZip, bool strict)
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

} // namespace tvc::zip
