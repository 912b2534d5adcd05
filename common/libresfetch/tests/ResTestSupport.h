#pragma once
// Helpers of the library's tests: the service settings file, file reads and writes, and waits
// that keep this thread's events going.

#include "TestEnvironment.h"
#include "TestFiles.h"
#include "TestWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QThread>

#include <functional>

namespace tvc::test {

// 64 letters and digits, as a deployment's gateway key is.
inline const QByteArray kGatewayKey = "k3yF0rTh3L00pbackGat3wayT3sts0nlyAbCdEfGhIjKlMnOpQrStUvWxYz0123";

// Writes "[resources]" of TalvoCast/services.ini; empty values remove the key.
inline void writeServiceSettings(const QString &base, const QByteArray &key = kGatewayKey)
{
    QSettings settings(TestEnvironment::userFolder() + "/services.ini", QSettings::IniFormat);
    settings.beginGroup("resources");
    base.isEmpty() ? settings.remove("gateway_base") : settings.setValue("gateway_base", base);
    key.isEmpty() ? settings.remove("gateway_key") : settings.setValue("gateway_key", QString::fromLatin1(key));
    settings.endGroup();
    settings.sync();
}

inline QByteArray jsonText(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

inline QByteArray jsonText(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace tvc::test
