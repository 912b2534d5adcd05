#pragma once
// What a process of the studio wrote into its tracelog files, for tests that run it as a child
// process with its own user folder.

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace tvc::test {

// The bytes of every file under the folder and its subfolders: what a log folder (with its
// restricted one) holds.
inline qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// Every line of the process's files under configFolder/TalvoCast/tracelog, in order.
inline QList<QJsonObject> tracelogLines(const QString &configFolder, qint64 pid)
{
    QList<QJsonObject> found;
    QDirIterator it(configFolder + QStringLiteral("/TalvoCast/tracelog"), {QStringLiteral("*-%1.jsonl").arg(pid)});
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QJsonObject line = QJsonDocument::fromJson(raw).object();
            if (!line.isEmpty())
                found << line;
        }
    }
    return found;
}

// The "message" of every line of the process's files, in order.
inline QStringList tracelogMessages(const QString &configFolder, qint64 pid)
{
    QStringList found;
    for (const QJsonObject &line : tracelogLines(configFolder, pid))
        found << line.value(QStringLiteral("message")).toString();
    return found;
}

} // namespace tvc::test
