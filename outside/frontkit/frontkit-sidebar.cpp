#include "frontkit-sidebar.h"

#include <QMetaEnum>

QString WindowConfigEnum::featureName(int id)
{
    return QString::fromLatin1(QMetaEnum::fromType<FeatureId>().valueToKey(id));
}
