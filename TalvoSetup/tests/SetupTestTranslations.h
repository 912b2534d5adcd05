#pragma once
// Translation files for tests, made by lrelease from a few messages of one context.

#include <QFile>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtTest>

// Writes <folder>/TalvoSetup_<lang>.qm with the (source, translation) pairs of the context.
inline void writeTranslation(const QString &folder, const QString &lang, const char *context,
                             const QList<QPair<QString, QString>> &messages)
{
    const QString ts = folder + QStringLiteral("/TalvoSetup_%1.ts").arg(lang);
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE TS><TS version=\"2.1\" language=\""
                     + lang.toUtf8() + "\"><context><name>" + context + "</name>";
    for (const auto &message : messages)
        xml += "<message><source>" + message.first.toUtf8() + "</source><translation>" + message.second.toUtf8()
               + "</translation></message>";
    xml += "</context></TS>\n";
    QFile file(ts);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(xml);
    file.close();
    QProcess lrelease;
    lrelease.start(QStandardPaths::findExecutable(QStringLiteral("lrelease")), {QStringLiteral("-silent"), ts});
    QVERIFY(lrelease.waitForFinished(30000) && lrelease.exitCode() == 0);
    QFile::remove(ts);
}
