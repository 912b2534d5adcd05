/*
 * Checks and rewrites names by text alone, except for passesSymLink(), which looks at the disk.
 * Temporary paths are shared out through one process-wide set behind a mutex: a claimed path stays
 * taken until it is released with the same text.
 */
#include "ResSafePaths.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>

namespace {

QMutex &claimMutex()
{
    static QMutex mutex;
    return mutex;
}

// Read or change this set only while holding claimMutex(); the function itself does not lock.
QSet<QString> &claims()
{
    static QSet<QString> set;
    return set;
}

} // namespace

QString ResSafePaths::safeFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) {
        return QString();
    }
    return name;
}

QString ResSafePaths::namePart(const QString &text)
{
    QString part = text;
    part.replace(QLatin1Char('/'), QLatin1Char('_'));
    part.replace(QLatin1Char('\\'), QLatin1Char('_'));
    part.replace(QChar(0), QLatin1Char('_'));
    return part;
}

QString ResSafePaths::numberedName(const QString &name, int n)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers a name without a dot and one whose only dot comes first: ".profile" with 1 becomes
    // ".profile_1". Otherwise the last dot counts, so "a.tar.gz" with 2 becomes "a.tar_2.gz".
    if (dot <= 0) {
        return QStringLiteral("%1_%2").arg(name).arg(n);
    }
    return QStringLiteral("%1_%2%3").arg(name.left(dot)).arg(n).arg(name.mid(dot));
}

QString ResSafePaths::confineEntryName(const QString &stored, bool *changed)
{
    // A name with a NUL byte names another file on disk than the one checked here: unusable.
    if (stored.contains(QChar(0))) {
        if (changed) {
            *changed = true;
        }
        return QString();
    }
    QString name = stored;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    bool altered = false;
    // "C:\x\y" is "C:/x/y" by now; cutting two characters leaves "/x/y", and the split below turns
    // that into "x/y".
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter()) {
        name.remove(0, 2);
        altered = true;
    }
    if (name.startsWith(QLatin1Char('/'))) {
        altered = true;
    }
    QStringList kept;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) {
            continue;
        }
        if (part == QLatin1String("..")) {
            // Drops everything collected so far instead of one level: "a/b/../c" becomes "c".
            kept.clear();
            altered = true;
            continue;
        }
        kept << part;
    }
    if (changed) {
        *changed = altered;
    }
    return kept.join(QLatin1Char('/'));
}

bool ResSafePaths::passesSymLink(const QString &base, const QString &relative)
{
    QString path = base;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        // Asked before exists(), which follows the link and is false for one with a missing
        // target.
        if (info.isSymLink()) {
            return true;
        }
        if (!info.exists()) {
            return false; // nothing further down exists either
        }
    }
    return false;
}

QString ResSafePaths::claimTempPath(const QString &folder, const QString &fileName)
{
    QMutexLocker locker(&claimMutex());
    QString path = folder + QLatin1Char('/') + fileName;
    // Only claims are compared, not files on disk. With "a.zip" held, the next caller gets
    // "a_1.zip", then "a_2.zip".
    for (int n = 1; claims().contains(path); ++n) {
        path = folder + QLatin1Char('/') + numberedName(fileName, n);
    }
    claims().insert(path);
    return path;
}

void ResSafePaths::releaseTempPath(const QString &path)
{
    QMutexLocker locker(&claimMutex());
    claims().remove(path);
}
