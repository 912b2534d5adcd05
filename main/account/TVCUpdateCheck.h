#pragma once
// The update check against the maker's update service, the latest-version page, and the
// launcher's restart with the update's arguments when the application object goes away.

#include <QString>
#include <QVariantMap>

class QWidget;

// 1 no update, 2 failed, 17 an update is offered (the out-values are then filled). -1 without an
// update address in the service settings: nothing was asked. Blocks in a local event loop.
int tvc_update_check_app_version(bool &forced, QString &version, QString &fileUrl, QString &updateInfoUrl);
// Sets updateInfoUrl only from a reply for this platform. Blocks in a local event loop.
void tvc_update_get_latest_info(QString &updateInfoUrl);
// At the application object's tear-down the launcher starts again ("update" with the file URL,
// version and country code of the main window's stored offer when withUpdate, else "restart").
void tvc_update_start_on_exit(bool withUpdate);
// Runs the update view modally; true when the user took the update.
bool tvc_update_show_view(bool flag, bool forced, const QString &version, const QString &fileUrl,
                          const QString &updateInfoUrl, QWidget *parent);

// The note the launcher leaves when an update's new version failed: its version, the earlier
// version put back and why it failed, in plain words (no reason in an earlier launcher's note),
// read once (the note is removed). earlierKept is false when no earlier version was kept to go
// back to (restoredVersion is then empty). False without a note.
bool tvc_update_take_restored_note(QString &failedVersion, QString &restoredVersion, QString &reason,
                                   bool &earlierKept);
// The note the launcher or the update installer leaves when an update was not installed: the
// version offered and why, in plain words (empty in an earlier launcher's note, written only when
// the signature did not verify), read once (the note is removed). False without a note.
bool tvc_update_take_refused_note(QString &version, QString &reason);

namespace tvc::update {
// "%1.%2.%3" of the program's version.
QString programVersion();
// Whether offered names an older version than current, both dotted numbers; false when either
// does not parse, so that only equality decides.
bool isOlderVersion(const QString &offered, const QString &current);
// The "kr" entry for the locale "ko-KR", else the "en" entry.
QString chooseInfoUrl(const QVariantMap &urls, const QString &locale);
} // namespace tvc::update
