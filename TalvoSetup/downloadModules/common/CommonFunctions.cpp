#include "CommonFunctions.h"

#include "ProcessControl.h"

#include <tracelog.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTextStream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kModule[] = "TalvoSetup";

std::function<qint64(const QString &)> &freeBytesSeam()
{
    static std::function<qint64(const QString &)> seam;
    return seam;
}

std::function<bool(qint64)> &processFilter()
{
    static std::function<bool(qint64)> filter;
    return filter;
}

QString xdgFolder(const char *variable, const QString &fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QLatin1Char('/') + fallbackUnderHome;
}

// Field 22 of /proc/<pid>/stat (start time in clock ticks); 0 when unreadable. The command name
// in field 2 may hold spaces and parentheses, so fields are counted after its last ")".
quint64 processStartTime(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = file.readAll();
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // After ")" the first field is field 3 (state), so field 22 is index 19.
    return fields.size() > 19 ? fields.at(19).toULongLong() : 0;
}

bool ownedByThisUser(qint64 pid)
{
    struct stat info {};
    const QByteArray path = QStringLiteral("/proc/%1").arg(pid).toLocal8Bit();
    return ::stat(path.constData(), &info) == 0 && info.st_uid == ::getuid();
}

QList<qint64> userProcesses()
{
    QList<qint64> ids;
    const qint64 self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && pid > 0 && pid != self && ownedByThisUser(pid) && (!processFilter() || processFilter()(pid)))
            ids.append(pid);
    }
    return ids;
}

QString programName(qint64 pid)
{
    const QString exe = tvc::platform::processExecutablePath(pid);
    return exe.isEmpty() ? QStringLiteral("<unknown>") : QFileInfo(exe).fileName();
}

// Paths the process has open (fd) or mapped (maps), each once.
QStringList pathsUsedBy(qint64 pid)
{
    QStringList paths;
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList fds = QDir(fdDir).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &fd : fds) {
        const QString target = QFile::symLinkTarget(fdDir + QLatin1Char('/') + fd);
        if (target.startsWith(QLatin1Char('/')) && !paths.contains(target))
            paths.append(target);
    }
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    // Files of /proc report a size of 0: they are read whole, not up to atEnd().
    if (maps.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = maps.readAll().split('\n');
        for (const QByteArray &line : lines) {
            const int slash = line.indexOf(" /");
            if (slash < 0)
                continue;
            const QString path = QString::fromLocal8Bit(line.mid(slash + 1));
            if (!paths.contains(path))
                paths.append(path);
        }
    }
    return paths;
}

} // namespace

namespace CommonFunctions {

void writeLog(const QString &level, const QString &text)
{
    qDebug("%s", qUtf8Printable(QStringLiteral(" debug ") + level + QStringLiteral(" : ") + text));
    int tracelogLevel = -1;
    if (level.contains(QLatin1String("INFO"), Qt::CaseInsensitive))
        tracelogLevel = TVC_LOG_INFO;
    else if (level.contains(QLatin1String("Error"), Qt::CaseInsensitive))
        tracelogLevel = TVC_LOG_ERROR;
    else if (level.contains(QLatin1String("Warn"), Qt::CaseInsensitive))
        tracelogLevel = TVC_LOG_WARN;
    if (tracelogLevel < 0)
        return;
    // The text is the argument of "%s": a "%" in a path or an answer is never a directive.
    const QByteArray utf8 = text.toUtf8().left(1024);
    tvc_log(false, tvc_log_level_t(tracelogLevel), kModule, "CommonFunctions", __LINE__, 1, "%s", utf8.constData());
}

QString getUserPath(const QString &relative)
{
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QLatin1Char('/') + relative;
}

QString getUserConfigDir()
{
    return getUserPath(QStringLiteral("TalvoCast"));
}

QString getLocalDataBase()
{
    // The standard place of this program's own data, without the program's folder. Only that
    // last folder goes: a home folder that happens to bear the name keeps it.
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString name = QCoreApplication::applicationName();
    if (!name.isEmpty() && QFileInfo(base).fileName() == name)
        base = QFileInfo(base).absolutePath();
    if (base.isEmpty())
        base = xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
    return QDir::cleanPath(base) + QLatin1Char('/');
}

QString getDefaultInstallDir()
{
    return getLocalDataBase() + QStringLiteral("TalvoCast/");
}

QStringList getUpdateFolderNames()
{
    return {QStringLiteral("updates")};
}

qint64 freeBytesAt(const QString &path)
{
    if (freeBytesSeam())
        return freeBytesSeam()(path);
    QFileInfo info(path);
    while (!info.exists() && !info.isRoot() && info.absoluteFilePath() != info.absolutePath())
        info = QFileInfo(info.absolutePath());
    const QStorageInfo storage(info.absoluteFilePath());
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

void setFreeBytesSeam(std::function<qint64(const QString &)> seam)
{
    freeBytesSeam() = std::move(seam);
}

bool startedUnderOwnHome(qint64 pid)
{
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly))
        return false;
    return environ.readAll().split('\0').contains("HOME=" + qgetenv("HOME"));
}

void setProcessFilterSeam(std::function<bool(qint64)> filter)
{
    processFilter() = std::move(filter);
}

bool processNameEquals(const QString &name, qint64 pid)
{
    return programName(pid).compare(name, Qt::CaseInsensitive) == 0;
}

bool processNameContains(const QString &name, qint64 pid)
{
    return programName(pid).contains(name, Qt::CaseInsensitive);
}

QList<qint64> findProcesses(const QString &name)
{
    QList<qint64> found;
    for (qint64 pid : userProcesses()) {
        if (processNameEquals(name, pid)) {
            found.append(pid);
            writeLog(QStringLiteral("INFO"), QStringLiteral("found pro :%1pid :%2").arg(name).arg(pid));
        }
    }
    return found;
}

bool isProcessRunning(const QString &name)
{
    return !findProcesses(name).isEmpty();
}

void killProcess(qint64 pid)
{
    const QString exe = tvc::platform::processExecutablePath(pid);
    if (exe.isEmpty()) {
        writeLog(QStringLiteral("WARN"), QStringLiteral("not found proc, kill task failed %1").arg(pid));
        return;
    }
    const auto result = tvc::platform::terminateProcess(pid, QFileInfo(exe).fileName(), 3000);
    if (result != tvc::platform::TerminateResult::Ended && result != tvc::platform::TerminateResult::NotRunning)
        writeLog(QStringLiteral("WARN"), QStringLiteral(" kill task failed %1").arg(pid));
}

void killProcesses(const QList<qint64> &pids)
{
    for (qint64 pid : pids)
        killProcess(pid);
}

void killProcessesExcept(const QString &name, const QList<qint64> &except)
{
    for (qint64 pid : findProcesses(name)) {
        if (!except.contains(pid))
            killProcess(pid);
    }
}

QStringList readNameList(const QString &fileName)
{
    QStringList names;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return names;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QString name = QFileInfo(QString(line).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QStringList getKillList()
{
    QStringList list{QStringLiteral("TALVOLauncher"), QStringLiteral("TalvoCast")};
    const QString dir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    for (const char *file : {"old_app_list.txt", "kill_list.txt"}) {
        for (const QString &name : readNameList(dir + QLatin1String(file))) {
            if (!list.contains(name))
                list.append(name);
        }
    }
    return list;
}

QList<FileHolder> findHeldFiles(const QString &folder)
{
    QList<FileHolder> held;
    const QString prefix = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    for (qint64 pid : userProcesses()) {
        const quint64 started = processStartTime(pid);
        const QString name = programName(pid);
        QList<FileHolder> ofThis;
        for (const QString &path : pathsUsedBy(pid)) {
            if (path.startsWith(prefix))
                ofThis.append({path, name, pid});
        }
        // A process that ended and whose id went to another one meanwhile is not trusted.
        if (!ofThis.isEmpty() && started != 0 && processStartTime(pid) == started)
            held += ofThis;
    }
    return held;
}

QStringList getFileLockers(const QString &filePath)
{
    QStringList names;
    const QString absolute = QFileInfo(filePath).absoluteFilePath();
    for (const FileHolder &holder : findHeldFiles(QFileInfo(absolute).absolutePath())) {
        if (holder.filePath != absolute)
            continue;
        writeLog(QStringLiteral("INFO"), QStringLiteral("The locked file: %1").arg(absolute));
        writeLog(QStringLiteral("INFO"), QStringLiteral("Who lock this file: %1").arg(holder.programName));
        writeLog(QStringLiteral("INFO"), QStringLiteral("ID  : %1").arg(holder.pid));
        names.append(holder.programName);
    }
    if (names.isEmpty())
        writeLog(QStringLiteral("INFO"), QStringLiteral("This file is not in locked!"));
    return names;
}

} // namespace CommonFunctions
