#include "SubtaskValues.h"

#include <QJsonArray>
#include <QJsonValue>

namespace tvc::task {

namespace {

QVariant fromWireValue(const QJsonValue &value)
{
    if (value.isObject())
        return fromWire(value.toObject());
    if (value.isArray()) {
        QVariantList list;
        for (const QJsonValue &item : value.toArray())
            list.append(fromWireValue(item));
        return list;
    }
    return value.toVariant();
}

} // namespace

QJsonObject toWire(const QHash<QString, QVariant> &hash)
{
    return QJsonObject::fromVariantHash(hash);
}

QHash<QString, QVariant> fromWire(const QJsonObject &object)
{
    QHash<QString, QVariant> hash;
    for (auto it = object.begin(); it != object.end(); ++it)
        hash.insert(it.key(), fromWireValue(it.value()));
    return hash;
}

} // namespace tvc::task
