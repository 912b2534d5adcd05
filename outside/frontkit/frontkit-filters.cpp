#include "frontkit-filters.h"

#include "frontkit-callbacks.h"
#include "frontkit-dpi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString tvc_get_color_filter_dir_path()
{
    if (tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks()) {
        return callbacks->tvc_get_color_filter_dir_path();
    }
    return tvc_get_user_path(QStringLiteral("TalvoCast/color_filter/"));
}

bool tvc_copy_file(const QString &source, const QString &destination, bool overwrite, bool createDir)
{
    if (createDir && !QDir().mkpath(QFileInfo(destination).absolutePath())) {
        return false;
    }
    if (QFileInfo::exists(destination)) {
        if (!overwrite) {
            return false;
        }
        QFile::remove(destination);
    }
    return QFile::copy(source, destination);
}

int tvc_show_download_failed_alert(QWidget *parent)
{
    const TVCAlertView::ButtonTexts buttons{
        {QDialogButtonBox::Ok, QCoreApplication::translate("frontkit", "Retry")},
        {QDialogButtonBox::Cancel, QCoreApplication::translate("frontkit", "Cancel")}};
    return TVCAlertView::warning(parent, QCoreApplication::translate("frontkit", "Alert.Title"),
                                 QCoreApplication::translate("frontkit", "The download failed. Try again?"),
                                 buttons, QDialogButtonBox::Ok);
}

QString tvc_get_analog_filter_id(const char *id)
{
    return id ? QString::fromUtf8(id) : QString();
}
