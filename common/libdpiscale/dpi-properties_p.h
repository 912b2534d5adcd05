#pragma once
// Names and readers of the dynamic properties that keep 96-DPI base values and "sized by the
// owner" marks on layouts and widgets.

#include "TVCDpiHelper.h"

#include <QByteArray>
#include <QMargins>
#include <QObject>
#include <QSize>
#include <QVariant>

#include <cstdio>

namespace tvc::dpi {

constexpr const char *kContentsMargins = "__hdpi_original_contentsMargins";
constexpr const char *kSpacing = "__hdpi_original_spacing";
constexpr const char *kHorizontalSpacing = "__hdpi_original_horizontalSpacing";
constexpr const char *kVerticalSpacing = "__hdpi_original_verticalSpacing";
constexpr const char *kRowMinimumHeight = "__hdpi_original_rowMinimumHeight";
constexpr const char *kColumnMinimumWidth = "__hdpi_original_columnMinimumHeight";
constexpr const char *kSpacer = "__hdpi_original_spacer_";
constexpr const char *kSpacerDynamic = "__hdpi_original_spacer_dynamic_";
constexpr const char *kDynamicContentsMargins = "__hdpi_original_dynamic_contentsMargins";
constexpr const char *kDynamicMinimumWidth = "__hdpi_original_dynamic_minimumWidth";
constexpr const char *kDynamicMinimumHeight = "__hdpi_original_dynamic_minimumHeight";
constexpr const char *kDynamicMaximumWidth = "__hdpi_original_dynamic_maximumWidth";
constexpr const char *kDynamicMaximumHeight = "__hdpi_original_dynamic_maximumHeight";
constexpr const char *kEventFilterRemoved = "__hdpi_original_eventFilterRemoved_";

// The prefix followed by the address as the C library prints a pointer.
inline QByteArray addressPropertyName(const char *prefix, const void *address)
{
    char name[128];
    std::snprintf(name, sizeof(name), "%s%p", prefix, address);
    return QByteArray(name);
}

// A missing mark reads as false and is not created.
inline bool readBool(const QObject *object, const char *name)
{
    const QVariant value = object->property(name);
    return value.isValid() && value.toBool();
}

// Get or remember: an existing value (converted; 0 when it cannot be), else the current value,
// which is stored.
inline int rememberInt(QObject *object, const char *name, int current)
{
    const QVariant value = object->property(name);
    if (!value.isValid()) {
        object->setProperty(name, current);
        return current;
    }
    bool ok = false;
    const int stored = value.toInt(&ok);
    return ok ? stored : 0;
}

inline QSize rememberSize(QObject *object, const char *name, const QSize &current)
{
    const QVariant value = object->property(name);
    if (!value.isValid()) {
        object->setProperty(name, QVariant::fromValue(current));
        return current;
    }
    return value.canConvert<QSize>() ? value.value<QSize>() : QSize();
}

inline QMargins rememberMargins(QObject *object, const char *name, const QMargins &current)
{
    const QVariant value = object->property(name);
    if (!value.isValid()) {
        object->setProperty(name, QVariant::fromValue(current));
        return current;
    }
    return value.canConvert<QMargins>() ? value.value<QMargins>() : QMargins();
}

} // namespace tvc::dpi
