#pragma once
// The session record in "TalvoCast/crashDump/crash.json": this run's session at start-up, the
// clean-exit mark, and the report of a run that did not end cleanly.

#include <QJsonObject>
#include <QString>

// Replaces "currentTalvo" with this run's session. When the session recorded there belongs to a
// process that is gone and did not write its clean-exit mark, "actionEvent" is marked crashed
// for that session first, so that the report below finds it.
void WriteCrashSessionRecord();
// texts: event1, event2, event3, target, resourceID. Keeps other keys of "actionEvent".
void WriteCrashActionEvent(bool crashed, const QString texts[5]);
void RemoveChildProcessRecord();
// Sends the user action of a crashed last run and logs "Talvo crashed last time.".
void ReportLastCrash();
QJsonObject ReadCrashFile();
// name under the configuration folder (underConfig) or beside the program.
QJsonObject ReadJsonFile(const QString &name, bool underConfig);
