#pragma once
// The installer's free functions: its log, the folders it works on, and finding, ending and
// asking about the product's processes and the files they hold.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class QLocale;

namespace CommonFunctions {

// Level words of the log: "INFO", "WARN", "Error" (contained, case ignored); other words reach
// the debug output only. tracelog gets the first 1024 bytes of the UTF-8 text.
void writeLog(const QString &level, const QString &text);
// tracelog for this run: version, log name, the run's fields and those of an update session
// (whose file it deletes), the signed-in user.
void initLog();
void cleanupLog();

// A path under $XDG_CONFIG_HOME: "TalvoCast/updates/updateSession.ini".
QString getUserPath(const QString &relative);
// A top-level value of updateSession.ini; empty when the file is missing.
QString readUpdateSessionValue(const QString &key);
QString getUpdateSession();
QString getUpdateProjectVersion();
void removeUpdateSessionFile();
// "hashedUserCode" of the user cache, UTF-8; empty when missing.
QByteArray getHashedUserCode();

// 64-bit FNV-1a of the UTF-8 text as 16 lowercase hexadecimal digits.
QString fnv1a64Hex(const QString &text);
// The hash of the first hardware address of an interface that is up, running and not loopback;
// empty without one.
QString getHashMac();
QString getCpuName();
// The graphics devices' names, in order; software renderers are left out.
QStringList getGpuNames();
// Total memory as "<MiB>MB".
QString getMemorySize();
QString getOsInfo();
// The version of the product this installer carries (logged at every call).
QString getCurrentVersion();
// The version in the records of an earlier installation, or empty.
QString getInstalledVersion();

// $XDG_CONFIG_HOME/TalvoCast (the user configuration folder).
QString getUserConfigDir();
// The per-user local data folder without the program's own folder ($XDG_DATA_HOME/).
QString getLocalDataBase();
// getLocalDataBase + "TalvoCast/": where the product goes by default.
QString getDefaultInstallDir();
// Names of folders the writable check passes over.
QStringList getUpdateFolderNames();
// "TalvoCast/color_filter" of the user folder.
QString getColorFilterPath();
// The system locale's language code ("ko" of ko_KR); "en" when the locale names none (C, POSIX).
QString getDefaultLanguage();
QString getDefaultLanguage(const QLocale &locale);

// Desktops keep no pinned list an installer may edit: a logged no-op.
void unpinFromStartMenu(const QString &path);
// Each byte combined by exclusive or with the key's byte at that place, the key repeated; twice
// with the same key gives the bytes back. An empty key changes nothing.
QByteArray xorText(const QByteArray &data, const QByteArray &key);
// The product's icon as a PNG file (the entries show it); false when it could not be written.
bool writeProductIcon(const QString &path);

// Whole files: false leaves data untouched. writeFile makes the missing folders; false also when
// not every byte was written.
bool readFile(QByteArray &data, const QString &path);
bool writeFile(const QByteArray &data, const QString &path);
// JSON searches over a document's top-level object, keys in sorted order, depth first.
bool isValidJson(const QByteArray &data);
bool findValue(const QByteArray &data, const QString &key, QVariant &out);
bool findObject(const QByteArray &data, const QString &key, QJsonObject &out);
bool findArray(const QByteArray &data, const QString &key, QVariantList &out);
bool findMap(const QByteArray &data, const QString &key, QVariantMap &out);
QByteArray variantMapToJson(const QVariantMap &map);
// Free bytes on the volume of the path (or of its nearest existing parent); the seam lets
// tests stand in for the volume.
qint64 freeBytesAt(const QString &path);
void setFreeBytesSeam(std::function<qint64(const QString &)> seam);

// Narrows the processes looked at (tests: their own children only on a shared machine).
void setProcessFilterSeam(std::function<bool(qint64)> filter);
// Whether the process runs with this process's HOME. An installer started with
// TVC_SETUP_OWN_HOME_ONLY set looks only at such processes (tests share one user's machine).
bool startedUnderOwnHome(qint64 pid);

// Ids of this user's processes (never this one) whose program's file name equals the name,
// ignoring case.
QList<qint64> findProcesses(const QString &name);
bool isProcessRunning(const QString &name);
bool processNameEquals(const QString &name, qint64 pid);
// Whether the process's program file name contains the name, ignoring case.
bool processNameContains(const QString &name, qint64 pid);
// Ends each process of the name whose id is not in the list: SIGTERM, SIGKILL after 3 s.
void killProcessesExcept(const QString &name, const QList<qint64> &except);
void killProcesses(const QList<qint64> &pids);
void killProcess(qint64 pid);

// One entry per line, trimmed, only the file name of a path; empty when the file cannot be read.
QStringList readNameList(const QString &fileName);
// "TALVOLauncher", "TalvoCast", then old_app_list.txt and kill_list.txt beside the installer.
QStringList getKillList();

// Names of the programs (other than this one) that have the file open or mapped.
QStringList getFileLockers(const QString &filePath);

struct FileHolder {
    QString filePath;
    QString programName;
    qint64 pid = 0;
};
// Every file under the folder that another process of this user has open or mapped. A process
// whose start time changed while it was read (its id was reused) is left out.
QList<FileHolder> findHeldFiles(const QString &folder);

} // namespace CommonFunctions
