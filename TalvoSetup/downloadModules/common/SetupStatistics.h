#pragma once
// The installer's reports to the maker's services: the usage event of a run ("analog") and the
// region label read from the connections document.

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace CommonFunctions {

// Builds and posts one event with the step key set to the value; returns at once, true when it
// was posted (`done` runs once it is answered or failed). Nothing is sent, and one line is logged,
// when the statistics address or the gateway key is not configured.
bool sendAnalog(const QString &stepValue, const QString &stepKey, const std::function<void()> &done = {});
QVariantMap getAnalogCommonFields();
// Indented JSON of the map; empty when it makes no document.
QByteArray mapToJson(const QVariantMap &map);

// The region label; the first call of a run starts the one connections request.
QString getVarnoString();
// Forgets the label and the request, as a new run would (tests).
void resetVarnoString();

// (status value, step key) of a run's report from its exit code, mode (0 install or update,
// 1 uninstall) and the version installed before it ran (empty: none).
QPair<QString, QString> getSetupResult(int exitCode, int mode, const QString &installedVersion);
// Sends that report and waits until it has left, at most 5 s, before the process ends.
void sendSetupResult(int exitCode, int mode, const QString &installedVersion);

} // namespace CommonFunctions
