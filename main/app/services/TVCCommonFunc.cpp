/*
 * Keeps update messages in an ini file below the application location and builds the paths of
 * folders there. Reading and saving share one file path and one group name, so what one writes the
 * other finds. Each call opens its own QSettings object, and nothing is held in memory between
 * calls.
 */
#include "TVCCommonFunc.h"

#include "TVCResCommonFuns.h"

#include <QDir>
#include <QSettings>

namespace {

const char kUpdateGroup[] = "UpdateMessageInfo";

QString updateFilePath()
{
    return tvc_app_location_sub_path(QStringLiteral("updates")) + QStringLiteral("/update.ini");
}

} // namespace

QString tvc_app_location_sub_path(const QString &folder, const QString &sub)
{
    QString path = TVCResCommonFuns::getAppLocationPath() + QLatin1Char('/') + folder;
    QDir dir(path);
    if (!dir.exists()) {
        // mkpath also creates missing parent folders.
        dir.mkpath(path);
        path = dir.path();
    }
    if (!path.isEmpty() && !sub.isEmpty())
        path += QLatin1Char('/') + sub;
    return path;
}

QVariantMap tvc_read_update_messages(const QStringList &keys)
{
    QSettings settings(updateFilePath(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kUpdateGroup));
    QVariantMap result;
    for (const QString &key : keys)
        result.insert(key, settings.value(key));
    settings.endGroup();
    return result;
}

void tvc_save_update_messages(const QVariantMap &messages)
{
    QSettings settings(updateFilePath(), QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kUpdateGroup));
    // Only the given keys are overwritten; other keys already in the group keep their values.
    for (auto it = messages.cbegin(); it != messages.cend(); ++it)
        settings.setValue(it.key(), it.value());
    settings.endGroup();
    settings.sync();
}
