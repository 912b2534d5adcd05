#pragma once
// The contact-us mail: one multipart request to the maker's contact service, and the system
// report that goes with it.

#include <QFileInfo>
#include <QList>
#include <QString>

// 1 sent, 2 failed, 3 address refused (1001), 4 file type refused (1203), 5 file count refused
// (1200). Blocks in a local event loop until the request ends.
int tvc_contactus_send_email(const QString &replyEmail, const QString &question, const QList<QFileInfo> &files);

// Writes the system report (base info, scenes, default audio mixer, monitoring device, video and
// audio settings, hardware) into path; false when the file cannot be written.
bool tvc_contactus_write_report(const QString &path);
