#pragma once
// The update messages shared with the launcher ("updates/update.ini" in the application
// location) and the paths of folders in the application location.

#include <QString>
#include <QStringList>
#include <QVariantMap>

// Application location + "/" + folder (created when missing), with "/" + sub appended when sub
// is not empty; the sub-folder itself is not created.
QString tvc_app_location_sub_path(const QString &folder, const QString &sub = QString());
// One entry per key of the group "UpdateMessageInfo": the stored value, or an invalid variant.
QVariantMap tvc_read_update_messages(const QStringList &keys);
// Writes every entry into the group "UpdateMessageInfo" and flushes the file at once.
void tvc_save_update_messages(const QVariantMap &messages);
