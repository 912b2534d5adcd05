#pragma once
// Hashes of variants across the link: JSON on the wire, QVariantHash (not QVariantMap) for every
// object read back, so that a value put in as a hash converts back with QVariant::toHash().

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QVariant>

namespace tvc::task {

QJsonObject toWire(const QHash<QString, QVariant> &hash);
QHash<QString, QVariant> fromWire(const QJsonObject &object);

} // namespace tvc::task
